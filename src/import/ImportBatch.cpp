// Import batches: listing the import folder, the import order, known content, preparation and the run.
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>
#include <limits>
#include <optional>

#include "import/ImportNameOrder.h"
#include "import/ImportService.h"
#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/SystemTrash.h"
#include "storage/FileStoreError.h"

namespace tessora {

namespace {

// The content modification time, following symbolic links; the distant past when there is none.
double modifiedAt(const QString& path) {
    struct stat status {};
    if (::stat(paths::native(path).constData(), &status) != 0)
        return std::numeric_limits<double>::lowest();
    return static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
}

bool before(double firstDate, const QString& firstName, double secondDate, const QString& secondName) {
    if (firstDate == secondDate) return fileNameOrder().compare(firstName, secondName) < 0;
    return firstDate < secondDate;
}

// What the name's extension promises, after "ist": "keine PDF-Datei".
QString notOfItsType(const QString& ext) {
    if (ext == QLatin1String("png")) return QStringLiteral("kein PNG-Bild");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("kein JPEG-Bild");
    return QStringLiteral("keine PDF-Datei");
}

// The content's type in words that follow "sondern"; empty for a type without words here.
QString contentInWords(const QMimeType& type) {
    const auto is = [&](const char* name) { return type.inherits(QLatin1String(name)); };
    if (is("text/html") || is("application/xhtml+xml")) return QStringLiteral("eine Webseite (HTML)");
    if (is("application/pdf")) return QStringLiteral("eine PDF-Datei");
    if (is("image/png")) return QStringLiteral("ein PNG-Bild");
    if (is("image/jpeg")) return QStringLiteral("ein JPEG-Bild");
    if (type.name().startsWith(QLatin1String("image/"))) return QStringLiteral("ein Bild");
    if (is("application/zip")) return QStringLiteral("ein ZIP-Archiv");
    if (is("text/plain")) return QStringLiteral("eine Textdatei");
    return {};
}

const QMimeDatabase& mimeTypes() {
    static const QMimeDatabase types;
    return types;
}

// The warning for a file whose content is of another type than its name says (a web page saved under
// a ".pdf" name, the usual remains of a failed download), which is named as what it is.
QString ofAnotherType(const QString& path, const QString& name) {
    const QString what = contentInWords(mimeTypes().mimeTypeForFile(path, QMimeDatabase::MatchContent));
    return QStringLiteral("„%1“ ist %2%3 und wurde trotzdem übernommen. Bitte prüfen Sie, woher die Datei "
                          "stammt, und laden Sie sie gegebenenfalls erneut herunter.")
        .arg(name, notOfItsType(QFileInfo(path).suffix().toLower()),
             what.isEmpty() ? QString() : QStringLiteral(", sondern ") + what + QLatin1Char(','));
}

// The warning for a file taken without its end marker: a file of its name's type that looks cut off,
// or one whose content is of another type altogether.
QString takenWithoutEnd(const QString& path, const QString& name) {
    const QMimeType named = mimeTypes().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QMimeType content = mimeTypes().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (content.inherits(named.name()))
        return QStringLiteral("„%1“ wirkt unvollständig (fehlendes Dateiende) und wurde trotzdem übernommen.")
            .arg(name);
    return ofAnotherType(path, name);
}

// The signature a file of the type starts with, where one is needed; the position it may start at the
// latest (a PDF may have bytes before its header).
struct Signature {
    QByteArray bytes;
    qsizetype latestStart = 0;
};

std::optional<Signature> signatureOf(const QString& ext) {
    if (ext == QLatin1String("pdf")) return Signature{QByteArrayLiteral("%PDF-"), 1019};
    if (ext == QLatin1String("png")) return Signature{QByteArrayLiteral("\x89PNG\r\n\x1a\n"), 0};
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return Signature{QByteArrayLiteral("\xff\xd8\xff"), 0};
    return std::nullopt;
}

}  // namespace

bool ImportService::contradictsItsName(const QString& path) {
    const std::optional<Signature> signature = signatureOf(QFileInfo(path).suffix().toLower());
    if (!signature) return false;
    const RegularFile file(path);
    if (!file.isOpen()) return false;
    const qsizetype wanted = signature->latestStart + signature->bytes.size();
    QByteArray head(wanted, Qt::Uninitialized);
    const ssize_t got = ::pread(file.descriptor(), head.data(), size_t(wanted), 0);
    if (got <= 0) return false;  // empty, or unreadable: said elsewhere
    head.truncate(got);
    if (head.indexOf(signature->bytes) >= 0) return false;
    // A beginning shorter than the signature may still grow into it; with the room for it read, the
    // signature can no longer come.
    if (got < wanted) return !signature->bytes.startsWith(head);
    return true;
}

bool ImportService::importOrder(const QString& first, const QString& second) {
    return before(modifiedAt(first), nameOf(first), modifiedAt(second), nameOf(second));
}

void ImportService::sortForImport(QStringList& files) {
    struct Keyed {
        double date;
        QString name;
        QString path;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(files.size());
    for (const QString& path : files) keyed.push_back({modifiedAt(path), nameOf(path), path});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return before(a.date, a.name, b.date, b.name); });
    for (qsizetype i = 0; i < files.size(); ++i) files[i] = keyed[static_cast<size_t>(i)].path;
}

QStringList ImportService::filesInImportFolder(const QString& folder) {
    // Read with readdir, not QDir, which leaves out names that are not valid UTF-8.
    QStringList names;
    try {
        names = paths::entries(folder);
    } catch (const FileSystemError&) {
        return {};
    }
    QStringList files;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.'))) continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat status {};
        if (::lstat(paths::native(path).constData(), &status) != 0) continue;
        if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) files << path;
    }
    sortForImport(files);
    return files;
}

std::optional<double> ImportService::seenSince(const QString& resolved) const {
    if (!sightings_) return std::nullopt;
    try {
        return sightings_->unchangedSince(resolved, signature(resolved), clock_.now());
    } catch (const FileStoreError&) {
        return std::nullopt;
    }
}

QStringList ImportService::prepareBatch(const QStringList& files, ImportReport& report,
                                        const Progress& progress, QSet<QString>* givenUp,
                                        const std::function<bool()>& stopWanted) {
    const qint64 total = files.size();
    const QSet<QString> changing = waitForBatch(
        files, {},
        [&](const QString& message) {
            if (progress) progress(0, total, message);
        },
        clock_, stopWanted);
    // Left for later, unless it has waited long enough: then it fails as still being written.
    const auto leave = [&](const QString& file, const QString& resolved) {
        if (sightings_ && sightings_->leaveForLater(resolved.isEmpty() ? file : resolved, clock_.now())) {
            report.failed.push_back(
                {nameOf(file), FileStoreError::unstable(nameOf(file)).errorDescription()});
            if (givenUp) givenUp->insert(file);
            return;
        }
        report.deferred << nameOf(file);
    };
    QStringList ready;
    for (const QString& file : files) {
        const QString resolved = paths::canonical(file).value_or(QString());
        if (changing.contains(file)) {
            leave(file, resolved);
            continue;
        }
        if (!resolved.isEmpty() && contradictsItsName(resolved)) {
            // It waits for no end: an end would not make it what its name says.
            report.warnings << ofAnotherType(resolved, nameOf(file));
        } else if (!resolved.isEmpty() && looksIncomplete(resolved)) {
            const auto changed = lastChange(resolved, clock_, seenSince(resolved));
            if (!changed || clock_.now() - *changed < incompleteGrace) {
                leave(file, resolved);
                continue;
            }
            report.warnings << takenWithoutEnd(resolved, nameOf(file));
        }
        if (sightings_) sightings_->forget(resolved.isEmpty() ? file : resolved);
        ready << file;
    }
    return ready;
}

void ImportService::trashOriginal(const QString& path, ImportReport& report) {
    if (!SystemTrash::moveToTrash(path))
        report.warnings << QStringLiteral("Original %1 konnte nicht in den Papierkorb verschoben werden.")
                               .arg(nameOf(path));
}

}  // namespace tessora
