// Backup and restore of the whole library. A backup is the library's own verified copy, made on the
// utility priority while the user goes on working. A restore copies the chosen backup into a hidden folder
// beside its new dated place, opens and checks that copy there, and only then gives it its name and
// switches to it; the backup itself is never opened. Whatever fails, only a folder that this run created
// itself is removed, never one that existed before.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/DatedFolderName.h"
#include "model/ModelTasks.h"
#include "model/RestoreCopy.h"
#include "platform/FileSystemError.h"
#include "platform/Paths.h"

namespace tessora {

namespace {

const QString databaseName = QStringLiteral("tessora.sqlite");

// The folder the last backup was made in, where the backup and restore panels start; absent before
// the first.
std::optional<QString> lastBackupFolder(const AppSettings& settings) {
    const QString folder = settings.lastBackupFolder();
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

}  // namespace

// Copies the library into a new dated folder in a chosen place, on the utility pool (backupInProgress).
void AppState::createBackup() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || backupInProgress_ || closeIfLibraryGone()) return;
    if (importState_ || ocrQueueState_.ocrTask) {
        setErrorMessage(QStringLiteral("Import oder OCR läuft gerade. Bitte die Sicherung danach starten."));
        return;
    }
    const QString chosen =
        chooseFolder(*this, QStringLiteral("Zielordner für die Sicherung wählen"),
                     QStringLiteral("Sicherung hier ablegen"), lastBackupFolder(*settings_));
    if (chosen.isEmpty()) return;
    const QString target =
        QDir::cleanPath(chosen + QLatin1Char('/') +
                        datedFolderName(QStringLiteral("tessora-Sicherung-"), QDateTime::currentDateTime()));
    if (paths::isSameOrInside(target, QDir::cleanPath(library_->rootURL()))) {
        setErrorMessage(QStringLiteral("Die Sicherung darf nicht innerhalb der Bibliothek liegen."));
        return;
    }
    if (paths::existsAt(target)) {
        setErrorMessage(QStringLiteral("Im Zielordner existiert bereits eine Sicherung mit diesem Namen."));
        return;
    }

    setBackupInProgress(true);
    showToast(QStringLiteral("Sicherung läuft …"), false);
    const TaskHandle task;
    backupTask_ = task;
    // The copy removes its own working folder when it fails, so nothing is left to remove here; one that
    // closing stopped leaves it to the next start.
    runInBackground(
        TaskPriority::utility, TaskLength::run, this,
        [library = library_, target, task]() -> std::variant<QStringList, QString> {
            try {
                return library->makeBackup(target, [task] { return task.isCancelled(); });
            } catch (const UserError& error) {
                return error.errorDescription();
            }
        },
        [this, target, chosen, task](const std::variant<QStringList, QString>& outcome) {
            if (backupTask_ == task) backupTask_.reset();
            setBackupInProgress(false);
            // Stopped by closing: the library it was made of is no longer open.
            if (task.isCancelled()) return;
            if (const QString* failure = std::get_if<QString>(&outcome)) {
                // A library folder that went meanwhile is what the failure comes from.
                if (closeIfLibraryGone()) return;
                setErrorMessage(QStringLiteral("Sicherung fehlgeschlagen: ") + *failure);
                return;
            }
            // Where a restore looks first.
            settings_->setLastBackupFolder(chosen);
            const QString done = QStringLiteral("Sicherung erstellt: ") + QFileInfo(target).fileName();
            showToast(done, false);
            reportDocumentsWithoutFile(*this, done, std::get<QStringList>(outcome),
                                       QStringLiteral("in der Sicherung"));
        });
}

// Copies a chosen backup into a new dated folder in a chosen place, checks the copy and switches to
// it. The copy runs while the GUI thread waits under the panels' progress notice.
void AppState::restoreBackup() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || blockingWork_.active) return;
    const QString chosenSource =
        chooseFolder(*this, QStringLiteral("Sicherungsordner auswählen"),
                     QStringLiteral("Sicherung auswählen"), lastBackupFolder(*settings_));
    if (chosenSource.isEmpty()) return;
    if (!paths::existsAt(chosenSource + QLatin1Char('/') + databaseName)) {
        setErrorMessage(QStringLiteral("Im gewählten Ordner liegt keine vollständige Sicherung."));
        return;
    }
    const QString source = paths::resolved(chosenSource);
    const QString root = paths::resolved(library_->rootURL());
    if (paths::isSameOrInside(source, root)) {
        setErrorMessage(QStringLiteral("Die aktive Bibliothek kann nicht als Sicherung verwendet werden."));
        return;
    }
    const QString chosenTarget =
        chooseFolder(*this, QStringLiteral("Zielordner für die Wiederherstellung wählen"),
                     QStringLiteral("Wiederherstellen"));
    if (chosenTarget.isEmpty()) return;
    const QString target = paths::resolved(
        chosenTarget + QLatin1Char('/') +
        datedFolderName(QStringLiteral("tessora-Wiederherstellung-"), QDateTime::currentDateTime()));
    if (paths::existsAt(target) || paths::isSameOrInside(target, source) ||
        paths::isSameOrInside(source, target) || paths::isSameOrInside(target, root)) {
        setErrorMessage(QStringLiteral("Der Zielordner ist ungültig oder existiert bereits."));
        return;
    }

    try {
        // Stopped by the program's end: the library stays the open one, and a copy that was finished
        // meanwhile stays where it is.
        if (!waitForBlockingWork(QStringLiteral("Sicherung wird wiederhergestellt …"),
                                 [source, target](const StopWanted& stopWanted) {
                                     copyBackupForRestore(source, target, stopWanted);
                                 }))
            return;
    } catch (const UserError& error) {
        setErrorMessage(QStringLiteral("Wiederherstellung fehlgeschlagen: ") + error.errorDescription());
        return;
    }
    // Closed meanwhile (the application is ending): the checked copy stays where it is.
    if (!library_) return;

    switchLibrary(target, [this](const LibrarySwitch& result) {
        if (result.openError)
            setErrorMessage(QStringLiteral("Wiederherstellung konnte nicht geöffnet werden: ") +
                            *result.openError);
        else
            showToast(QStringLiteral("Sicherung wiederhergestellt."), false);
    });
}

}  // namespace tessora
