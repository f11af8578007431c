// The export of a library: one folder per group path with copies of the stored files, "Posteingang"
// for documents without a group, and the table "metadaten.csv", written into a hidden folder that takes
// the export's name when complete.
#include "model/LibraryExport.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>

#include "model/AppState.h"
#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/TemporaryFile.h"
#include "platform/UserError.h"
#include "platform/WorkFolder.h"
#include "storage/FileStore.h"
#include "storage/Formatting.h"
#include "storage/Library.h"

namespace tessora::LibraryExport {

namespace {

constexpr qint64 exportDocumentLimit = 100000;

const QString inboxFolder = QStringLiteral("Posteingang");

// The process's file mode mask, read without changing it (umask(2) would change it for every thread
// for a moment); 022 when the system does not tell.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    return 022;
}

const QString pathSeparator = QStringLiteral(" › ");
const QString tableName = QStringLiteral("metadaten.csv");
const QString tableHeader =
    QStringLiteral("Name;Gruppe;Dokumentdatum;Absender;Typ;Stichwörter;Bewertung;Kommentar;Datei\n");
// The last column of a document whose file the library lacks.
const QString missingFile = QStringLiteral("– (fehlt in der Bibliothek)");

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

}  // namespace

void make(const QString& folder, const std::function<void(const QString& into)>& write,
          const std::function<bool()>& stopWanted) {
    const QString parent = QFileInfo(folder).path();
    paths::createFolders(parent);
    WorkFolder work(parent, leftovers::exportFolder);
    // The export's own mode, as a folder made for it would have.
    ::chmod(paths::native(work.contents()).constData(), 0777 & ~currentUmask());
    try {
        write(work.contents());
    } catch (const FileSystemError& error) {
        if (stopWanted && stopWanted()) work.leave();
        // A full target is named as such, never by the library's file that did not fit.
        if (error.isDiskFull()) throw FileSystemError::targetFull(parent, QStringLiteral("den Export"));
        throw;
    } catch (...) {
        if (stopWanted && stopWanted()) work.leave();
        throw;
    }
    // Never over a folder of that name that appeared meanwhile.
    if (const int error = work.moveTo(folder); error != 0)
        throw FileSystemError::folderNotCreated(folder, error);
}

QStringList writeInto(Library& library, const QHash<qint64, QString>& folderPaths, const QString& into,
                      const std::function<bool()>& stopWanted) {
    // A library folder gone has no file left to export.
    if (!library.folderIsThere()) throw UserError(library.goneText());
    QString table = tableHeader;
    QStringList withoutFile;
    QSet<QString> madeFolders;
    for (const LibraryDocument& document :
         library.documents(LibraryScope::all(), DocumentSort::addedDesc, exportDocumentLimit)) {
        if (stopWanted && stopWanted()) throw FileSystemError::notCopied(into, ECANCELED);
        const auto path = document.folderID ? folderPaths.constFind(*document.folderID) : folderPaths.cend();
        const bool grouped = path != folderPaths.cend();
        const QString group = grouped ? *path : inboxFolder;

        QString copy = missingFile;
        if (const auto stored = library.files().existingFile(document.uuid, document.filename)) {
            QString target = into;
            for (const QString& level : grouped ? group.split(pathSeparator) : QStringList{inboxFolder})
                target += QLatin1Char('/') + FileStore::portableName(level);
            if (!madeFolders.contains(target)) {
                paths::createFolders(target);
                madeFolders.insert(target);
            }
            const QString written = freeName(target, FileStore::portableName(document.filename));
            paths::copyEntry(*stored, written, stopWanted);
            copy = written.mid(into.size() + 1);
        } else {
            withoutFile << document.name;
        }

        table += AppState::csvRow(
            {document.name, group,
             document.docDate ? Formatting::date(*document.docDate) : QStringLiteral("–"),
             document.correspondent, document.documentType, document.tags.join(QLatin1Char(' ')),
             QString::number(document.rating), document.comment, copy});
    }
    if (!library.folderIsThere()) throw UserError(library.goneText());
    const QByteArray bytes = table.toUtf8();
    TemporaryFile file(into, leftovers::exportTable.newName());
    file.write(bytes.constData(), std::size_t(bytes.size()));
    file.commit(into + QLatin1Char('/') + tableName);
    return withoutFile;
}

}  // namespace tessora::LibraryExport
