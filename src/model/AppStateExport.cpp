// The export of the library into a new dated folder that needs no application: one folder per group
// path with copies of the stored files, "Posteingang" for documents without a group, and the table
// "metadaten.csv". The list is read on the GUI thread; the copies and the table are written on a pool
// thread while the GUI thread waits, so the toast or the error follows the finished export.
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <cerrno>

#include "model/AppState.h"
#include "model/DatedFolderName.h"
#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/TemporaryFile.h"
#include "platform/Uuid.h"
#include "storage/Formatting.h"

namespace tessora {

namespace {

constexpr qint64 exportDocumentLimit = 100000;

const QString inboxFolder = QStringLiteral("Posteingang");
const QString pathSeparator = QStringLiteral(" › ");
const QString tableName = QStringLiteral("metadaten.csv");
const QString tableHeader =
    QStringLiteral("Name;Gruppe;Dokumentdatum;Absender;Typ;Stichwörter;Bewertung;Kommentar\n");

// The first name in `folder` that nothing uses: the name itself, else base-2.ext, base-3.ext, …
QString freeName(const QString& folder, const QString& name) {
    if (!paths::existsAt(folder + QLatin1Char('/') + name)) return folder + QLatin1Char('/') + name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    for (qint64 n = 2;; ++n) {
        const QString candidate =
            folder + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(n) + extension;
        if (!paths::existsAt(candidate)) return candidate;
    }
}

struct ExportRun {
    AppState::LibraryPtr library;
    AppState::FolderPaths folderPaths;
    QString folder;  // the new export folder, already made

    // Lists the documents outside the trash, newest first, and copies every one whose stored file exists,
    // in that order, then writes the table. Throws the first failure; what was written before it stays,
    // the table is then not written.
    void operator()() const {
        QString table = tableHeader;
        QSet<QString> madeFolders;
        for (const LibraryDocument& document :
             library->documents(LibraryScope::all(), DocumentSort::addedDesc, exportDocumentLimit)) {
            const auto stored = library->files().existingFile(document.uuid, document.filename);
            if (!stored) continue;
            const auto path =
                document.folderID ? folderPaths.constFind(*document.folderID) : folderPaths.cend();
            const bool grouped = path != folderPaths.cend();
            const QString group = grouped ? *path : inboxFolder;

            QString target = folder;
            for (const QString& level : grouped ? group.split(pathSeparator) : QStringList{inboxFolder})
                target += QLatin1Char('/') + FileStore::sanitize(level);
            if (!madeFolders.contains(target)) {
                paths::createFolders(target);
                madeFolders.insert(target);
            }
            paths::copyEntry(*stored, freeName(target, FileStore::sanitize(document.filename)));

            table += AppState::csvRow(
                {document.name, group,
                 document.docDate ? Formatting::date(*document.docDate) : QStringLiteral("–"),
                 document.correspondent, document.documentType, document.tags.join(QLatin1Char(' ')),
                 QString::number(document.rating), document.comment});
        }
        const QByteArray bytes = table.toUtf8();
        TemporaryFile file(folder, QStringLiteral(".tessora-table-") + uuid::newText());
        file.write(bytes.constData(), std::size_t(bytes.size()));
        file.commit(folder + QLatin1Char('/') + tableName);
    }
};

// Whether a spreadsheet would take the text for a formula or a command.
bool startsLikeFormula(const QString& text) {
    if (text.isEmpty()) return false;
    static const QString starts = QStringLiteral("=+-@\t\r");
    return starts.contains(text.front());
}

}  // namespace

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

void AppState::exportLibrary() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || blockingWorkActive_) return;
    if (importState_) {
        setErrorMessage(QStringLiteral("Bitte den Import abwarten, bevor die Bibliothek exportiert wird."));
        return;
    }
    const QString chosen = chooseFolder(QStringLiteral("Zielordner für den Bibliotheksexport wählen"),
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

    try {
        paths::createFolders(QFileInfo(folder).path());
        // Made here and nowhere else: a folder of that name that appeared meanwhile is not written into.
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
            throw FileSystemError::folderNotCreated(folder, errno);
        ExportRun run{library_, folderPaths_, folder};
        waitForBlockingWork(QStringLiteral("Bibliothek wird exportiert …"), std::move(run));
    } catch (const UserError& error) {
        setErrorMessage(QStringLiteral("Export fehlgeschlagen: ") + error.errorDescription());
        return;
    }
    showToast(QStringLiteral("Bibliothek exportiert: ") + QFileInfo(folder).fileName(), false);
}

}  // namespace tessora
