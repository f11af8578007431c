#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace tessora {
class Library;
}

namespace tessora::bench {

// The size of a generated library.
struct LibraryShape {
    int documents = 100000;
    int groups = 500;  // a tenth top-level groups, each with nine subgroups
    int tags = 20;     // every fifth document carries one of them
    // An empty stored file for every document (in its place in the file store), so that tests of the
    // stored files find them.
    bool storedFiles = false;
    // Every inboxEvery-th document (the first included) lies in the inbox, and of the others every
    // trashEvery-th (the second included; 0: none) in the trash.
    int inboxEvery = 10;
    int trashEvery = 20;
    // A library the classifier can learn: each group holds the text windows of one manual page, and
    // the inbox documents (windows of the same pages) have their features too.
    bool learnable = false;
};

// A library filled with documents of real text (windows of the system's manual pages, English and
// German): by default a tenth in the inbox, a twentieth in the trash, the rest filed into the groups,
// with term features for the filed ones, then analysed and checkpointed. Prints one line on what it
// holds.
struct GeneratedLibrary {
    std::shared_ptr<Library> library;
    QStringList queryWords;  // words of four or more letters from the texts, for search queries
};

// Fills a new library in the folder `root`; absent library when no manual pages were found.
GeneratedLibrary generateLibrary(const QString& root, const LibraryShape& shape);

}  // namespace tessora::bench
