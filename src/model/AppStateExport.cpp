// The export of the library into a new dated folder that needs no application (LibraryExport). The
// working folder, the copies and the table are made (and after a failure removed) on a pool thread
// while the GUI thread waits, so the toast or the error follows the finished export.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/DatedFolderName.h"
#include "model/LibraryExport.h"
#include "platform/Paths.h"

namespace tessora {

namespace {

// Whether a spreadsheet would take the text for a formula or a command.
bool startsLikeFormula(const QString& text) {
    if (text.isEmpty()) return false;
    static const QString starts = QStringLiteral("=+-@\t\r");
    return starts.contains(text.front());
}

}  // namespace

// One line of the export table: every field quoted, joined by ";", ended by a line feed.
QString AppState::csvRow(const QStringList& fields) {
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields) {
        QString text = field;
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // Opened in a spreadsheet, the table must show a name or a title as text, never run it.
        if (startsLikeFormula(field)) text.prepend(QLatin1Char('\''));
        quoted << QLatin1Char('"') + text + QLatin1Char('"');
    }
    return quoted.join(QLatin1Char(';')) + QLatin1Char('\n');
}

// Writes group folders with copies of the stored files and "metadaten.csv" into a new dated folder,
// while the GUI thread waits under the panels' progress notice.
void AppState::exportLibrary() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || blockingWork_.active || closeIfLibraryGone()) return;
    if (importState_) {
        setErrorMessage(QStringLiteral("Bitte den Import abwarten, bevor die Bibliothek exportiert wird."));
        return;
    }
    const QString chosen = chooseFolder(*this, QStringLiteral("Zielordner für den Bibliotheksexport wählen"),
                                        QStringLiteral("Exportieren"));
    if (chosen.isEmpty()) return;
    const QString folder =
        QDir::cleanPath(chosen + QLatin1Char('/') +
                        datedFolderName(QStringLiteral("tessora-Export-"), QDateTime::currentDateTime()));
    if (paths::existsAt(folder)) {
        setErrorMessage(QStringLiteral("Im Zielordner existiert bereits ein Export mit diesem Namen."));
        return;
    }
    if (paths::isSameOrInside(paths::resolved(folder), paths::resolved(library_->rootURL()))) {
        setErrorMessage(QStringLiteral("Der Export darf nicht innerhalb der Bibliothek liegen."));
        return;
    }

    QStringList withoutFile;
    try {
        // The working folder is made, and removed after a failure (with all it holds), on the pool
        // thread too: both take as long as the library is large.
        // Stopped by the program's end: its working folder is left to the next start, and nothing is
        // said.
        if (!waitForBlockingWork(QStringLiteral("Bibliothek wird exportiert …"),
                                 [library = library_, paths = folderPaths_, folder,
                                  &withoutFile](const StopWanted& stopWanted) {
                                     LibraryExport::make(
                                         folder,
                                         [&](const QString& into) {
                                             withoutFile =
                                                 LibraryExport::writeInto(*library, paths, into, stopWanted);
                                         },
                                         stopWanted);
                                 }))
            return;
    } catch (const UserError& error) {
        // A library folder that went meanwhile is what the failure comes from.
        if (closeIfLibraryGone()) return;
        setErrorMessage(QStringLiteral("Export fehlgeschlagen: ") + error.errorDescription());
        return;
    }
    const QString done = QStringLiteral("Bibliothek exportiert: ") + QFileInfo(folder).fileName();
    showToast(done, false);
    reportDocumentsWithoutFile(*this, done, withoutFile, QStringLiteral("im Export"));
}

}  // namespace tessora
