// A library folder that goes while its library is open: deleted, moved away, or on a drive that was
// removed. The database and the lock still answer through the descriptors they hold, so nothing fails at
// once, and what fails later would seem to be something else: an unreadable database, missing files to
// be deleted, a backup or an export with nothing in it, an import folder to be made anew. So wherever
// the model meets what a gone folder explains, it first asks the library whether its folder is still the
// one it opened; when it is not, the library is closed and the setup view names the folder and what the
// user can do, and nothing is made again at the old place. The import folder's watcher tells at once when
// that folder's path stops leading to it, which a library folder moved away or deleted brings.
//
// What is handed in once the folder went is kept for that library, never for whatever is opened next:
// see LibraryGoneState.h.
#include <QDir>
#include <QPointer>
#include <QThread>

#include "import/ImportService.h"
#include "model/AppState.h"
#include "model/ModelTasks.h"

namespace tessora {

namespace {

// The setup view's message after the library of `gone` (Library::goneText) was closed.
QString closedBecauseGone(const QString& gone) {
    return gone + QStringLiteral(
                      " tessora hat die Bibliothek geschlossen und an der alten Stelle nichts neu angelegt. "
                      "Wurde der Ordner verschoben, öffnen Sie ihn an seinem neuen Ort mit „Bestehende "
                      "Bibliothek suchen …“; liegt er auf einem entfernten Datenträger, schließen Sie diesen "
                      "wieder an und öffnen Sie die Bibliothek erneut; wurde er gelöscht, öffnen Sie den "
                      "Ordner einer Sicherung mit „Bestehende Bibliothek suchen …“.");
}

}  // namespace

// Whether the open library's folder is gone (Library::folderIsThere). Then the library is closed from
// the event loop, once what runs now has returned (the caller stops what it was about to do), and the
// setup view shows the folder with closedBecauseGone() and what waits for it (showLibraryGone()); false
// with no library open.
bool AppState::closeIfLibraryGone() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || library_->folderIsThere()) return false;
    postToGuiThread(QPointer<QObject>(this), [this, library = library_] {
        if (library != library_) return;
        // Known before the closing, whose wait for the runs may take up a run's end that keeps its files.
        gone_ = {library->rootURL(), library->goneText(), library->rootIdentity(), {}};
        closeLibrary();
        setSetupSelectedPath(library->rootURL());
        showLibraryGone();
    });
    return true;
}

// Whether the setup view shows the library closed for want of its folder as that closing left it: its
// folder proposed, its message on show. Then its primary action is the opening of that folder.
bool AppState::setupShowsGoneLibrary() const {
    return !gone_.root.isEmpty() && !library_ && folderURL(setupSelectedPath_) == gone_.root &&
           setupMessage_ == gone_.shownMessage;
}

// The setup message of the gone library, after `lead` when given: what became of its folder, what the
// user can do, and what was handed in for it and waits (up to five named, the others counted).
void AppState::showLibraryGone(const QString& lead) {
    QStringList names;
    const auto nameWaiting = [&](const auto& steps) {
        for (const ImportStep& step : steps) {
            if (step.libraryRoot != gone_.root) continue;
            if (!step.folder.isEmpty()) names << ImportService::nameOf(QDir::cleanPath(step.folder));
            for (const QString& file : step.files) names << ImportService::nameOf(file);
        }
    };
    nameWaiting(importRuns_.steps);
    nameWaiting(importRuns_.retries);
    QString message = lead + closedBecauseGone(gone_.goneText);
    if (!names.isEmpty()) {
        constexpr qsizetype named = 5;
        QStringList quoted;
        for (const QString& name : names.mid(0, named))
            quoted << QStringLiteral("„") + name + QStringLiteral("“");
        message +=
            QStringLiteral("\n\nVorgemerkt für diese Bibliothek: ") + quoted.join(QStringLiteral(", "));
        if (names.size() > named) message += QStringLiteral(" und %1 weitere").arg(names.size() - named);
        message += QStringLiteral(". Der Import beginnt, sobald sie wieder geöffnet ist.");
    }
    gone_.shownMessage = message;
    setSetupMessage(message);
}

// At the end of a run of files or a folder that were chosen or handed in, in `ranIn`: when that
// library's folder went (before or after its closing), the step waits for it again, first in line, and
// true; what it brought in before the folder went is then a known content at its next run.
bool AppState::keepForGoneLibrary(const LibraryPtr& ranIn, ImportStep step) {
    if (!ranIn) return false;
    const bool gone = ranIn == library_ ? closeIfLibraryGone() : ranIn->rootURL() == gone_.root;
    if (!gone) return false;
    step.request = 0;
    step.libraryRoot = ranIn->rootURL();
    importRuns_.steps.push_front(std::move(step));
    if (!library_ && !gone_.shownMessage.isEmpty()) showLibraryGone();
    return true;
}

// At an activation: what waits for the library closed for want of its folder comes into the one opened
// now when that is its folder, at its path or where it was moved to; otherwise it stays meant for the
// gone one, and startNextImportStep() drops it with its alert. The gone library is forgotten.
void AppState::takeUpGoneLibrary() {
    if (gone_.root.isEmpty()) return;
    const QString root = library_->rootURL();
    const std::optional<FolderIdentity>& folder = library_->rootIdentity();
    if (root == gone_.root || (gone_.folder && folder && gone_.folder->sameFolder(*folder))) {
        const auto takeUp = [&](auto& steps) {
            for (ImportStep& step : steps)
                if (step.libraryRoot == gone_.root) step.libraryRoot = root;
        };
        takeUp(importRuns_.steps);
        takeUp(importRuns_.retries);
    }
    gone_ = {};
}

}  // namespace tessora
