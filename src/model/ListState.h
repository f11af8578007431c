#pragma once

#include <optional>

#include "model/AppStateTypes.h"
#include "model/TaskHandle.h"

namespace tessora {

// The model's lists and search (AppStateLists.cpp). The lists are read again after every change, never
// patched; after a change they are read on a pool and written on the GUI thread only while nothing was
// read since they were asked for (`reads`, ListsRead::basis) and they were read for what is shown now,
// else read again there. The count of the missing stored files and the search started by typing run on
// a pool too, one of each kind at a time: each is the one whose handle is here, a newer reload or search
// (and closing) cancels and replaces it, and an answer whose handle was replaced, or that finds another
// library open, or another search text or filter, is dropped. The GUI thread's.
struct ListState {
    std::optional<TaskHandle> missingFileTask;  // the count of missing stored files under way
    std::optional<TaskHandle> searchTask;       // the search under way
    // Counts every write of the lists (reloads, search hits, patches), so that lists read on a pool can
    // tell whether they are still the newest.
    quint64 reads = 0;
};

// What the lists are read for: the scope, the order, the search text and its filter.
struct ListInputs {
    AppStateTypes::SidebarItem scope;
    DocumentSort sort = DocumentSort::addedDesc;
    QString searchText;
    SearchFilter searchFilter = SearchFilter::all;
    // The hits are listed rather than the scope's documents.
    bool searchActive() const { return !searchText.trimmed().isEmpty(); }
    bool operator==(const ListInputs&) const = default;
};

// Everything a reload reads, read in one go on any thread: the hits of the search while its text is not
// blank, else the scope's documents. `basis` is ListState::reads when the read was asked for.
struct ListsRead {
    ListInputs inputs;
    quint64 basis = 0;
    LibraryCounts counts;
    AppStateTypes::FolderNodes folderNodes;
    AppStateTypes::Folders flatFolders;
    AppStateTypes::FolderPaths folderPaths;
    qint64 ocrCandidates = 0;
    AppStateTypes::TagCounts tags;
    AppStateTypes::FilingRules rules;
    AppStateTypes::SearchHits hits;
    bool hitsCut = false;
    AppStateTypes::Documents documents;
    qint64 documentTotal = 0;
};

// Every list of a reload, read on any thread (AppStateLists.cpp).
ListsRead readLists(Library& library, ListInputs inputs, quint64 basis);

}  // namespace tessora
