// Replacing a document's stored content from its grown source, in place.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "import/ImportService.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "storage/FileStore.h"
#include "storage/FileStoreError.h"
#include "storage/Library.h"
#include "text/PDFVerdicts.h"
#include "text/TextExtractor.h"
#include "text/Tokenizer.h"

namespace tessora {

namespace {

QByteArray native(const QString& path) { return paths::native(path); }

// Deletes a staged file when the scope is left, unless it was handed on.
class DiscardedUnlessTaken {
public:
    explicit DiscardedUnlessTaken(QString path) : path_(std::move(path)) {}
    ~DiscardedUnlessTaken() {
        if (!taken_) FileStore::discard(path_);
    }
    DiscardedUnlessTaken(const DiscardedUnlessTaken&) = delete;
    DiscardedUnlessTaken& operator=(const DiscardedUnlessTaken&) = delete;
    void take() { taken_ = true; }

private:
    QString path_;
    bool taken_ = false;
};

}  // namespace

void ImportService::refuseUnsuitableSize(qint64 size, const QString& ext, const QString& name) {
    if (size > maximumFileSize) throw FileStoreError::tooLarge(name);
    if (ext == QLatin1String("pdf") && size == 0) throw FileStoreError::empty(name);
}

ReplaceOutcome ImportService::replaceContent(qint64 documentID, const QString& source,
                                             const StoredFileGuard& guard,
                                             const std::function<bool()>& stopWanted) {
    Library& library = *library_;
    const auto document = library.document(documentID);
    if (!document) return ReplaceOutcome::missing;

    const QString name = nameOf(source);
    const QString resolved = paths::canonical(source).value_or(QString());  // empty when the source is gone
    FileStore& store = library.files();

    // Read from one descriptor, tested without blocking: a folder, a FIFO or a device in the source's
    // place is refused, and so is what the import itself would refuse. The stored copy stays.
    const QString path = resolved.isEmpty() ? source : resolved;
    const RegularFile file(path);
    if (!file.isOpen()) throw FileStoreError::unreadable(name, file.error());
    const ImportFileSignature first = ImportFileSignature::of(file.status());
    refuseUnsuitableSize(first.size, document->ext, name);

    // A hidden staged copy; the extension lets the text extraction read it.
    const QString suffix = document->ext.isEmpty() ? QString() : QLatin1Char('.') + document->ext;
    const QString staged = store.stage(file, name, suffix, stopWanted);
    DiscardedUnlessTaken stagedCopy(staged);
    try {
        if (signature(path) != first) throw FileStoreError::unstable(name);
    } catch (const FileStoreError&) {
        throw FileStoreError::unstable(name);
    }

    const QString hash = FileStore::hash(staged, stopWanted);
    // The text extraction need not hash it again.
    PDFVerdicts::rememberContentHash(staged, hash);
    if (document->contentHash && *document->contentHash == hash) return ReplaceOutcome::unchanged;
    const auto others = library.db().scalarInt(
        QStringLiteral(
            "SELECT COUNT(*) FROM documents WHERE content_hash = ? AND state <> 'trash' AND id <> ?"),
        {hash, documentID});
    if (others && *others > 0) return ReplaceOutcome::duplicateOfOther;

    struct stat stagedStatus {};
    const qint64 size =
        ::stat(native(staged).constData(), &stagedStatus) == 0 ? qint64(stagedStatus.st_size) : 0;
    TextExtractor::Outcome read = TextExtractor::Outcome::read;
    const ExtractedText extracted = TextExtractor::extract(staged, &read);
    const FeatureMap features = Tokenizer::features(extracted.text, document->name);

    // The copy taken before an OCR rewrite belongs to content that is gone now: it goes too. A new
    // content whose text could not be read keeps the text stored, to be read again.
    stagedCopy.take();
    const bool replaced = library.replaceStoredFile(
        documentID, {document->uuid, document->filename}, staged, /*dropBackup=*/true,
        [&] {
            if (read == TextExtractor::Outcome::read)
                library.replaceContent(documentID, size, hash, extracted.pageCount, extracted.text,
                                       extracted.source, features.terms, features.tokenCount);
            else
                library.replaceContentUnread(documentID, size, hash);
        },
        guard);
    return replaced ? ReplaceOutcome::replaced : ReplaceOutcome::keptUsersWrite;
}

}  // namespace tessora
