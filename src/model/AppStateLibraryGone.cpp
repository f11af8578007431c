// A library folder that goes while its library is open: deleted, moved away, or on a drive that was
// removed. The database and the lock still answer through the descriptors they hold, so nothing fails at
// once, and what fails later would seem to be something else: an unreadable database, missing files to
// be deleted, a backup or an export with nothing in it, an import folder to be made anew. So wherever
// the model meets what a gone folder explains, it first asks the library whether its folder is still the
// one it opened; when it is not, the library is closed and the setup view names the folder and what the
// user can do, and nothing is made again at the old place.
#include <QPointer>
#include <QThread>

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
// setup view shows the folder with closedBecauseGone(); false with no library open.
bool AppState::libraryGone() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || library_->folderIsThere()) return false;
    postToGuiThread(QPointer<QObject>(this), [this, library = library_] {
        if (library != library_) return;
        closeLibrary();
        setSetupSelectedPath(library->rootURL());
        setSetupMessage(closedBecauseGone(library->goneText()));
    });
    return true;
}

}  // namespace tessora
