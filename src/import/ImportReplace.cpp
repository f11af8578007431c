// Replacing a document's stored content from its grown source, in place.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "import/ImportService.h"
#include "platform/RegularFile.h"
#include "platform/Uuid.h"
#include "storage/FileStore.h"
#include "storage/FileStoreError.h"
#include "storage/Library.h"
#include "text/TextExtractor.h"
#include "text/Tokenizer.h"

namespace tessora {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool existsAt(const QString& path) {
    struct stat status {};
    return ::lstat(native(path).constData(), &status) == 0;
}

// Removes a file when the scope is left, whatever the outcome; errors are ignored.
class RemovedOnExit {
public:
    explicit RemovedOnExit(QString path) : path_(std::move(path)) {}
    ~RemovedOnExit() { ::unlink(native(path_).constData()); }
    RemovedOnExit(const RemovedOnExit&) = delete;
    RemovedOnExit& operator=(const RemovedOnExit&) = delete;

private:
    QString path_;
};

}  // namespace

void ImportService::refuseUnsuitableSize(qint64 size, const QString& ext, const QString& name) {
    if (size > maximumFileSize) throw FileStoreError::unreadable(name);
    if (ext == QLatin1String("pdf") && size == 0) throw FileStoreError::unreadable(name);
}

ReplaceOutcome ImportService::replaceContent(qint64 documentID, const QString& source) {
    Library& library = *library_;
    const auto document = library.document(documentID);
    if (!document) return ReplaceOutcome::missing;

    const QString name = QFileInfo(source).fileName();
    const QString resolved = QFileInfo(source).canonicalFilePath();  // empty when the source is gone
    FileStore& store = library.files();
    const QString current = store.url(document->uuid, document->filename);
    const QString folder = QFileInfo(current).path();
    // Hidden neighbours of the stored file; the extension lets the text extraction read the staged copy.
    const QString suffix = document->ext.isEmpty() ? QString() : QLatin1Char('.') + document->ext;
    const QString stagingName = QStringLiteral(".tessora-replace-") + uuid::newText() + suffix;
    const QString previous = folder + QStringLiteral("/.tessora-previous-") + uuid::newText() + suffix;
    const RemovedOnExit staging(store.url(document->uuid, stagingName));

    // Read from one descriptor, tested without blocking: a folder, a FIFO or a device in the source's
    // place is refused, and so is what the import itself would refuse. The stored copy stays.
    const QString path = resolved.isEmpty() ? source : resolved;
    const RegularFile file(path);
    if (!file.isOpen()) throw FileStoreError::unreadable(name);
    const ImportFileSignature first = ImportFileSignature::of(file.status());
    refuseUnsuitableSize(first.size, document->ext, name);

    const QString staged = store.store(file, name, document->uuid, stagingName);
    try {
        if (signature(path) != first) throw FileStoreError::unstable(name);
    } catch (const FileStoreError&) {
        throw FileStoreError::unstable(name);
    }

    const QString hash = FileStore::hash(staged);
    if (document->contentHash && *document->contentHash == hash) return ReplaceOutcome::unchanged;
    const auto others = library.db().scalarInt(
        QStringLiteral(
            "SELECT COUNT(*) FROM documents WHERE content_hash = ? AND state <> 'trash' AND id <> ?"),
        {hash, documentID});
    if (others && *others > 0) return ReplaceOutcome::duplicateOfOther;

    struct stat stagedStatus {};
    const qint64 size =
        ::stat(native(staged).constData(), &stagedStatus) == 0 ? qint64(stagedStatus.st_size) : 0;
    const ExtractedText extracted = TextExtractor::extract(staged);
    const FeatureMap features = Tokenizer::features(extracted.text, document->name);

    // The current file steps aside under its previous name, so that a failure can put it back.
    const bool movedAside = existsAt(current);
    if (movedAside && ::rename(native(current).constData(), native(previous).constData()) != 0)
        throw FileStoreError::createFailed(document->filename);
    const auto putBack = [&] {
        ::unlink(native(current).constData());
        if (movedAside) ::rename(native(previous).constData(), native(current).constData());
    };
    try {
        if (::rename(native(staged).constData(), native(current).constData()) != 0)
            throw FileStoreError::createFailed(document->filename);
        library.db().transaction([&] {
            library.replaceContent(documentID, size, hash, extracted.pageCount, extracted.text,
                                   extracted.source, features.terms, features.tokenCount);
        });
    } catch (...) {
        putBack();
        throw;
    }

    ::unlink(native(previous).constData());
    // The copy taken before an OCR rewrite belongs to content that is gone now.
    store.removeBackup(document->uuid, document->filename);
    return ReplaceOutcome::replaced;
}

}  // namespace tessora
