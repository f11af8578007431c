// The migration run: export script, exchange file, group paths and the import of each record.
#include "migration/LegacyImportService.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "platform/FileSystemError.h"
#include "platform/Leftovers.h"
#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/ScriptRunner.h"
#include "platform/Unicode.h"
#include "storage/Library.h"
#include "text/PDFReading.h"

namespace tessora {

namespace {

constexpr QChar levelSeparator(0x1C);
constexpr qsizetype keptErrors = 20;

// The whole file's text, or absent when it cannot be read or is not valid UTF-8 (also when it ends
// inside a character).
std::optional<QString> readUTF8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return unicode::strictUtf8(file.readAll(), /*cut=*/false);
}

QStringList pathComponents(const QString& folderPath) {
    QStringList components;
    for (const QString& piece : folderPath.split(levelSeparator)) {
        const QString level = piece.trimmed();
        if (!level.isEmpty()) components << level;
    }
    return components;
}

}  // namespace

QString LegacyImportService::defaultScriptPath() { return QStringLiteral(":/migration/LegacyExport.sh"); }

LegacyImportService::LegacyImportService(std::shared_ptr<Library> library, QString scriptPath,
                                         const ImportClock& clock)
    : library_(library),
      importer_(std::move(library), {}, clock),
      scriptPath_(std::move(scriptPath)),
      clock_(clock) {}

MigrationReport LegacyImportService::run(const QString& sourceAppName, const Progress& progress,
                                         const IsCancelled& isCancelled, const IsCancelled& stopWanted) {
    const auto stopped = [&] { return stopWanted && stopWanted(); };
    QElapsedTimer started;
    started.start();
    MigrationReport report;

    // Only this process can reach the exchange file; the folder goes with every way out.
    std::optional<PrivateFolder> folder;
    try {
        folder.emplace(leftovers::migrationFolder.prefixText());
    } catch (const FileSystemError& error) {
        throw MigrationError::workFolder(error.errorDescription());
    }
    const QString exchangePath = folder->file(leftovers::exchangeFile.newName(QStringLiteral(".tsv")));

    progress(MigrationPhase::reading());
    try {
        executeExport(exchangePath, sourceAppName, stopWanted);
    } catch (const MigrationError&) {
        // A stopped script is no failure of the run.
        if (!stopped()) throw;
        report.cancelled = true;
        report.duration = double(started.nsecsElapsed()) / 1e9;
        return report;
    }
    // One PDF reader for every document taken over rather than one per file.
    const PDFReading::ReaderSession readers;

    const std::optional<QString> text = readUTF8(exchangePath);
    if (!text) throw MigrationError::unreadableExport(MigrationError::emptyOrNotUTF8Detail());

    progress(MigrationPhase::parsing());
    const std::vector<Row> rows = parse(*text);
    if (rows.empty()) throw MigrationError::noDocuments();

    QHash<QString, qint64> cache;
    std::vector<qint64> created;
    QSet<QString> seen;
    const qint64 total = qint64(rows.size());
    for (qint64 i = 0; i < total; ++i) {
        const Row& row = rows[size_t(i)];
        if (isCancelled() || stopped()) {
            report.cancelled = true;
            break;
        }
        progress(MigrationPhase::importing(i, total, row.name));

        if (seen.contains(row.uuid)) {
            ++report.duplicates;
            continue;
        }
        seen.insert(row.uuid);
        // As the record names it; a folder counts as existing (its import then fails), and so does what
        // is there but cannot be reached (links in a circle, a folder that may not be entered), whose
        // import then fails with that reason. Nothing there, also behind a link, is a missing file.
        int unreachable = 0;
        if (!paths::canonical(row.filePath, &unreachable) &&
            (unreachable == ENOENT || unreachable == ENOTDIR)) {
            ++report.skipped;
            continue;
        }

        ImportMetadata metadata;
        metadata.name = row.displayName();
        metadata.folderID = resolveFolder(pathComponents(row.folderPath), cache, created);
        metadata.state = DocumentState::filed;
        metadata.source = QStringLiteral("legacy");
        metadata.sourceID = row.uuid;
        metadata.tags = row.tags;
        metadata.comment = row.comment;
        metadata.url = row.url;
        metadata.addedAt = row.creationDate       ? row.creationDate
                           : row.modificationDate ? row.modificationDate
                                                  : std::optional<double>(clock_.now());
        metadata.docDate = row.creationDate;
        metadata.trainingExcluded = false;
        metadata.extractText = true;
        metadata.rating = std::clamp<qint64>(row.rating, 0, 5);
        try {
            const ImportFileResult result =
                importer_.importOne(row.filePath, metadata, false, false, stopWanted);
            if (result.kind == ImportFileResult::Kind::imported) {
                ++report.imported;
                report.importedIDs.push_back(result.documentID);
            } else {
                ++report.duplicates;
            }
        } catch (const std::exception& error) {
            // The file the stop ended is left for another run.
            if (stopped()) {
                report.cancelled = true;
                break;
            }
            ++report.failed;
            if (report.errors.size() < keptErrors)
                report.errors << row.name + QStringLiteral(": ") + describe(error);
        }
    }

    // The groups this run created, in the order of the group list. Taken from the run's own creations
    // rather than by comparing two listings, so that a group the user adds meanwhile, or a listing
    // that fails, never makes a group count as the migration's.
    report.foldersCreated = qint64(created.size());
    const std::unordered_set<qint64> createdSet(created.begin(), created.end());
    for (const LibraryFolder& group : library_->allFolders())
        if (createdSet.contains(group.id)) report.createdFolderIDs.push_back(group.id);
    if (report.createdFolderIDs.size() != created.size()) report.createdFolderIDs = created;

    report.duration = double(started.nsecsElapsed()) / 1e9;
    progress(MigrationPhase::importing(total, total, {}));
    return report;
}

void LegacyImportService::executeExport(const QString& exchangePath, const QString& sourceAppName,
                                        const IsCancelled& stopWanted) {
    const std::optional<QString> script = readUTF8(scriptPath_);
    if (!script) throw MigrationError::scriptMissing();
    try {
        ScriptRunner::run(
            *script,
            {{QStringLiteral("__OUTPUT_PATH__"), QStringLiteral("TESSORA_OUTPUT_PATH"), exchangePath},
             {QStringLiteral("__SOURCE_APP__"), QStringLiteral("TESSORA_SOURCE_APP"), sourceAppName}},
            ScriptRunner::defaultTimeLimit, stopWanted);
    } catch (const ScriptError& error) {
        throw MigrationError::appleScript(error.code(), error.message(), error.explained());
    } catch (const FileSystemError& error) {
        throw MigrationError::workFolder(error.errorDescription());
    }
}

std::optional<qint64> LegacyImportService::resolveFolder(const QStringList& components,
                                                         QHash<QString, qint64>& cache,
                                                         std::vector<qint64>& created) {
    std::optional<qint64> parent;
    QString key;
    for (const QString& component : components) {
        key += levelSeparator + component;
        if (const auto cached = cache.constFind(key); cached != cache.constEnd()) {
            parent = *cached;
            continue;
        }
        std::optional<qint64> id;
        if (const auto existing = library_->findFolder(component, parent)) {
            id = existing->id;
        } else {
            try {
                id = library_->createFolder(component, parent);
                created.push_back(*id);
            } catch (const std::exception&) {
                // Perhaps made meanwhile by someone else; otherwise the record stays one level up.
                if (const auto again = library_->findFolder(component, parent)) id = again->id;
            }
        }
        if (!id) return parent;
        cache.insert(key, *id);
        parent = id;
    }
    return parent;
}

}  // namespace tessora
