#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "import/ImportRecords.h"

namespace tessora {
class Library;
}

namespace tessora::bench {

// The import corpus: 2,000 real files, 500 PDFs set with groff from the system's manual pages and 1,500
// plain texts of other pages (a few dozen pages have the content of another, so a run also meets known
// contents). Made once into the cache folder (setting the PDFs takes a while) and reused; its path.
QString importCorpus();

// The files directly in a folder, by name, as absolute paths.
QStringList filesOf(const QString& folder);

// A fresh library in `root` whose import folder holds copies of the files, all of them older than the
// import's quiet window (this waits for it), with everything written so far flushed to the disk.
std::shared_ptr<Library> libraryWithImportFolder(const QString& root, const QStringList& files);

// The bare import of the library's import folder: listing, the test of known contents and the batch
// into the inbox, without a follow-up list.
ImportReport importFolderContents(const std::shared_ptr<Library>& library);

// Runs a program with arguments and input; its standard output, empty when it failed.
QByteArray runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {});

}  // namespace tessora::bench
