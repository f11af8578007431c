#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUuid>
#include <vector>

#include "storage/DocumentRecords.h"
#include "storage/LibraryScope.h"

namespace tessora {

// The notice shown at the bottom of the library window. Every toast gets a new id, so two toasts with
// the same text are still two toasts.
struct Toast {
    // What the toast reports: a success, or a run in which something failed or needs a look (failed
    // files, warnings), which the view marks as such instead of with the check mark.
    enum class Outcome { succeeded, failures };

    QUuid id;
    QString message;
    // The toast offers to undo what it reports, an undoable document command recorded together with
    // it, while that command is the newest of the open library (AppState::lastUndoable()).
    bool canUndo = false;
    Outcome outcome = Outcome::succeeded;
    bool operator==(const Toast&) const = default;
};

// The document commands that can be undone: a single filing and a trashing.
enum class UndoableCommand { filing, trash };

// A trashing of one or several documents, for its undo: each document that went to the trash, with its
// name then and where it lay before.
struct TrashUndo {
    struct Trashed {
        qint64 documentID = 0;
        QString documentName;
        DocumentPlacement previous;
    };
    std::vector<Trashed> documents;
};

// Progress of the running import-like run (a file import, a folder tree, the text index rebuild).
struct ImportState {
    QString title;  // heading of the run
    qint64 completed = 0;
    qint64 total = 0;
    QString detail;  // the current step
    bool operator==(const ImportState&) const = default;
};

// Progress of the OCR queue.
struct OCRState {
    QString detail;
    qint64 completedPages = 0;
    qint64 totalPages = 0;
    qint64 completedDocs = 0;
    qint64 totalDocs = 0;
    bool cancelling = false;
    bool operator==(const OCRState&) const = default;
};

// How the document pane's PDF preview scales its pages, as the user chose last: to fit the width of the
// widest page into the view, to fit the largest page whole into it, or at a zoom of the user's own
// (1 = "100 %"). It holds for every PDF the pane shows after it, until the program ends.
struct PreviewZoom {
    enum class Fit { width, page, none };
    Fit fit = Fit::width;
    double zoom = 1;  // the user's zoom, while `fit` is none
    bool operator==(const PreviewZoom&) const = default;
};

// A tag with the number of documents outside the trash that carry it.
struct TagCount {
    QString name;
    qint64 count = 0;
    bool operator==(const TagCount&) const = default;
};

// One group of the tree flattened for menus and pickers.
struct FolderMenuItem {
    qint64 id = 0;
    QString name;
    QString path;      // the group's path, names from the top joined by " › "
    qint64 depth = 0;  // 0 for a top-level group, one more per level
    bool operator==(const FolderMenuItem&) const = default;
};

// An entry of the sidebar: the scope of the document list. Maps one to one onto LibraryScope.
struct SidebarItem {
    enum class Kind { inbox, all, recent, trash, folder, tag };

    Kind kind = Kind::inbox;
    qint64 folderID = 0;  // Kind::folder only
    QString tagName;      // Kind::tag only

    static SidebarItem inbox() { return {Kind::inbox, 0, {}}; }
    static SidebarItem all() { return {Kind::all, 0, {}}; }
    static SidebarItem recent() { return {Kind::recent, 0, {}}; }
    static SidebarItem trash() { return {Kind::trash, 0, {}}; }
    static SidebarItem folder(qint64 id) { return {Kind::folder, id, {}}; }
    static SidebarItem tag(QString name) { return {Kind::tag, 0, std::move(name)}; }

    // The library's scope of the same case and payload.
    LibraryScope scope() const;

    // By case and payload; groups by id, tags by their exact text.
    bool operator==(const SidebarItem& other) const;
};

size_t qHash(const TagCount& value, size_t seed = 0) noexcept;
size_t qHash(const FolderMenuItem& value, size_t seed = 0) noexcept;
size_t qHash(const SidebarItem& value, size_t seed = 0) noexcept;

}  // namespace tessora
