// The import of one file and the batch run.
#include "import/ImportService.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/Uuid.h"
#include "storage/FileStore.h"
#include "storage/FileStoreError.h"
#include "storage/Library.h"
#include "storage/SQLiteError.h"
#include "text/PDFReading.h"
#include "text/PDFVerdicts.h"
#include "text/TextExtractor.h"
#include "text/Tokenizer.h"

namespace tessora {

namespace {

constexpr int constraintViolation = 19;

// The extension after the last dot; a leading dot of a name separates no extension.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.mid(dot + 1) : QString();
}

QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

// The MIME type registered for an extension; "" when there is none (the generic octet stream).
QString mimeTypeFor(const QString& ext) {
    if (ext.isEmpty()) return {};
    static const QMimeDatabase database;
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QString();
}

// The refusal of a path that leads to no file, by why the resolution failed: nothing there, a link to
// nothing (named with its target), links in a circle, a folder that may not be entered, ….
FileStoreError unreachableSource(const QString& path, const QString& name, int error) {
    if (error == ENOENT) {
        struct stat entry {};
        if (::lstat(paths::native(path).constData(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
            // Through a chain of links to the one that leads nowhere (it has no circle: that is ELOOP).
            QString target = paths::linkTarget(path);
            for (int step = 0; step < 40 && ::lstat(paths::native(target).constData(), &entry) == 0 &&
                               S_ISLNK(entry.st_mode);
                 ++step)
                target = paths::linkTarget(target);
            return FileStoreError::linkToNothing(name, target);
        }
    }
    return FileStoreError::unreadable(name, error);
}

}  // namespace

QString ImportService::nameOf(const QString& path) {
    return paths::readable(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

ImportFileResult ImportService::importOne(const QString& path, const ImportMetadata& metadata,
                                          bool skipStabilityCheck, bool removeOriginal,
                                          const std::function<bool()>& stopWanted) {
    const QString name = nameOf(path);
    Library& library = *library_;

    // The source is the file behind any symbolic links; the path as passed names it for the user.
    int unreachable = 0;
    const QString source = paths::canonical(path, &unreachable).value_or(QString());
    struct stat status {};
    if (source.isEmpty()) throw unreachableSource(path, name, unreachable);
    if (::stat(paths::native(source).constData(), &status) != 0)
        throw FileStoreError::unreadable(name, errno);
    if (S_ISDIR(status.st_mode)) throw FileStoreError::unreadable(name, EISDIR);
    if (!S_ISREG(status.st_mode)) throw FileStoreError::notRegular(name);

    if (!skipStabilityCheck) {
        if (!waitForBatch({source}, {}, {}, clock_, stopWanted).isEmpty())
            throw FileStoreError::unstable(name);
        if (looksIncomplete(source)) {
            const double now = clock_.now();
            const auto changed = lastChange(source, clock_, seenSince(source));
            if (!changed || now - *changed < incompleteGrace) throw FileStoreError::incomplete(name);
        }
    }

    // From here on everything reads the one descriptor opened now: it is tested to be a regular file
    // without blocking on a FIFO or device, and hashing and copying see the same file.
    const RegularFile file(source);
    if (!file.isOpen()) throw FileStoreError::sourceNotOpened(name, file.error());
    const ImportFileSignature firstSignature = ImportFileSignature::of(file.status());

    if (nameOf(source).startsWith('.')) return ImportFileResult::duplicate();
    const qint64 size = file.status().st_size;
    const QString ext = extensionOf(name).toLower();
    refuseUnsuitableSize(size, ext, name);

    const QString hash = FileStore::hash(file, source, stopWanted);
    if (library.contentHashExists(hash)) return ImportFileResult::duplicate();
    if (metadata.sourceID && library.sourceExists(metadata.source, *metadata.sourceID))
        return ImportFileResult::duplicate();

    const QString uuid = uuid::newText();
    const QString filename = FileStore::portableName(name);
    FileStore& store = library.files();
    qint64 id = 0;
    // Until the row is committed the document folder is marked as unsettled: a kill on the way leaves
    // a folder that the next opening takes away and that never makes the library look incomplete.
    if (const int error = store.beginAdding(uuid, source); error != 0)
        throw FileStoreError::createFailed(name, error);
    try {
        store.store(file, name, uuid, filename, stopWanted);

        // The copy must be complete and equal to the source, and the source unchanged since it was opened.
        bool proven = false;
        try {
            const auto copy = store.existingFile(uuid, filename);
            proven = copy && QFileInfo(*copy).size() == size && FileStore::hash(*copy, stopWanted) == hash &&
                     signature(source) == firstSignature;
        } catch (const std::exception&) {
            proven = false;
        }
        if (!proven) throw FileStoreError::unstable(filename);
        // The text extraction, and whatever reads the stored file in this run, need not hash it again.
        PDFVerdicts::rememberContentHash(store.url(uuid, filename), hash);

        ExtractedText extracted;
        TextExtractor::Outcome read = TextExtractor::Outcome::read;
        if (metadata.extractText) extracted = TextExtractor::extract(store.url(uuid, filename), &read);
        const QString documentName =
            metadata.name ? *metadata.name : FileStore::sanitize(withoutExtension(name));
        const auto features = Tokenizer::features(extracted.text, documentName);

        DocumentDraft draft;
        const double now = clock_.now();
        draft.uuid = uuid;
        draft.name = documentName;
        draft.filename = filename;
        draft.ext = ext;
        draft.mime = mimeTypeFor(ext);
        draft.size = size;
        draft.pageCount = extracted.pageCount;
        draft.contentHash = hash;
        draft.folderID = metadata.folderID;
        draft.state = metadata.state;
        draft.addedAt = metadata.addedAt.value_or(now);
        draft.modifiedAt = now;
        draft.docDate = metadata.docDate ? metadata.docDate : extracted.creationDate;
        draft.text = extracted.text;
        // A file not read through comes in without text, to be read again.
        draft.textSource =
            read == TextExtractor::Outcome::read ? extracted.source : Library::unreadTextSource();
        draft.comment = metadata.comment;
        draft.url = metadata.url;
        draft.source = metadata.source;
        draft.sourceID = metadata.sourceID;
        draft.rating = metadata.rating;
        draft.trainingExcluded = metadata.trainingExcluded;
        draft.tags = metadata.tags;

        id = library.db().transaction(
            [&] { return library.addDocument(draft, features.terms, features.tokenCount); });
    } catch (const SQLiteError& error) {
        store.remove(uuid);
        if ((error.code() & 0xff) == constraintViolation) return ImportFileResult::duplicate();
        throw;
    } catch (...) {
        // Nothing of a failed import stays in the store; the transaction left no row.
        store.remove(uuid);
        throw;
    }
    store.finishAdding(uuid);

    if (followUp_) {
        followUp_->append({id, source, firstSignature, clock_.now() + ImportFollowUp::watchDuration,
                           removeOriginal ? std::optional<QString>(path) : std::nullopt});
    }
    return ImportFileResult::imported(id);
}

ImportService::DuplicateFilter ImportService::filterExistingDuplicates(const QStringList& files,
                                                                       Library& library) {
    DuplicateFilter result;
    for (const QString& path : files) {
        // A file that cannot be opened as a regular file, hashed or tested stays in the list.
        bool known = false;
        const RegularFile file(paths::canonical(path).value_or(QString()));
        if (file.isOpen()) {
            try {
                known = library.contentHashExists(FileStore::hash(file, path));
            } catch (const std::exception&) {
                known = false;
            }
        }
        if (known)
            ++result.duplicates;
        else
            result.kept << path;
    }
    return result;
}

void ImportService::importInto(ImportReport& report, const QString& file, const ImportMetadata& metadata,
                               bool removeOriginals, const std::function<bool()>& stopWanted) {
    const auto stopped = [&] {
        if (!stopWanted || !stopWanted()) return false;
        report.cancelled = true;
        return true;
    };
    try {
        const ImportFileResult result =
            importOne(file, metadata, true, removeOriginals && followUp_, stopWanted);
        if (result.kind == ImportFileResult::Kind::duplicate) {
            ++report.duplicates;
            return;
        }
        report.importedIDs.push_back(result.documentID);
        // With a follow-up list the original goes to the trash when its watch ends.
        if (removeOriginals && !followUp_) trashOriginal(file, report);
    } catch (const FileStoreError& error) {
        if (stopped()) return;
        if (error.kind() == FileStoreError::Kind::unstable)
            defer(report, file, metadata);
        else
            report.failed.push_back({nameOf(file), error.errorDescription(), file});
    } catch (const std::exception& error) {
        if (stopped()) return;
        report.failed.push_back({nameOf(file), describe(error), file});
    }
}

void ImportService::defer(ImportReport& report, const QString& file, const ImportMetadata& metadata) {
    report.deferred << nameOf(file);
    report.retries.push_back({file, metadata.folderID, metadata.state});
}

void ImportService::noteRetries(ImportReport& report, const QStringList& files, const QStringList& ready,
                                const QSet<QString>& givenUp,
                                const std::function<ImportMetadata(const QString&)>& metadataOf) {
    const QSet<QString> taken(ready.begin(), ready.end());
    for (const QString& file : files) {
        if (taken.contains(file) || givenUp.contains(file)) continue;
        const ImportMetadata metadata = metadataOf(file);
        report.retries.push_back({file, metadata.folderID, metadata.state});
    }
}

ImportReport ImportService::importBatch(const QStringList& files, std::optional<qint64> folderID,
                                        DocumentState state, bool removeOriginals, const Progress& progress,
                                        const std::function<bool()>& isCancelled,
                                        const std::function<bool()>& stopWanted) {
    ImportReport report;
    const qint64 total = files.size();
    QSet<QString> givenUp;
    const QStringList ready = prepareBatch(files, report, progress, &givenUp, stopWanted);
    const ImportMetadata metadata = ImportMetadata::forImport(folderID, state);
    noteRetries(report, files, ready, givenUp, [&](const QString&) { return metadata; });
    // One PDF reader for the whole run rather than one per file.
    const PDFReading::ReaderSession readers;
    for (qsizetype i = 0; i < ready.size(); ++i) {
        if ((isCancelled && isCancelled()) || (stopWanted && stopWanted())) {
            report.cancelled = true;
            break;
        }
        if (progress) progress(i, total, nameOf(ready[i]));
        importInto(report, ready[i], metadata, removeOriginals, stopWanted);
        if (report.cancelled) break;
    }
    if (progress) progress(total, total, QString());
    return report;
}

}  // namespace tessora
