#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tessora {

// A document's state, stored as its text.
enum class DocumentState { inbox, filed, trash };

namespace documentState {
// "inbox", "filed", "trash".
QString text(DocumentState state);
// Only exactly one of the three stored texts yields a state.
std::optional<DocumentState> fromText(const QString& text);
// All cases in declaration order.
const std::vector<DocumentState>& all();
}  // namespace documentState

// The hash of a state is the hash of its stored text.
size_t qHash(DocumentState state, size_t seed = 0) noexcept;

// One stored document as the lists and the detail pane see it.
struct LibraryDocument {
    qint64 id = 0;
    QString uuid;
    QString name;
    QString filename;
    QString ext;
    QString mime;
    qint64 size = 0;
    qint64 pageCount = 0;
    std::optional<QString> contentHash;
    std::optional<qint64> folderID;
    DocumentState state = DocumentState::inbox;
    double addedAt = 0;
    double modifiedAt = 0;
    std::optional<double> docDate;
    QString correspondent;
    QString documentType;
    QString comment;
    QString url;
    QString source;
    std::optional<QString> sourceID;
    qint64 rating = 0;
    bool flagged = false;
    bool trainingExcluded = false;
    qint64 tokenCount = 0;
    qint64 charCount = 0;
    QStringList tags;
    QString ocrStatus;
    std::optional<double> ocrUpdatedAt;
    std::optional<double> ocrConfidence;
    QString ocrError;

    // A PDF with fewer than 100 characters of text whose OCR status is neither "done" nor "empty".
    bool needsOCR() const;

    // All 30 fields in order; texts compare by canonical equivalence.
    bool operator==(const LibraryDocument& other) const;
};

// Combines all 30 fields in order, texts by their canonical form.
size_t qHash(const LibraryDocument& document, size_t seed = 0) noexcept;

// The values of a document about to be inserted.
struct DocumentDraft {
    QString uuid;
    QString name;
    QString filename;
    QString ext;
    QString mime;
    qint64 size = 0;
    qint64 pageCount = 0;
    std::optional<QString> contentHash;
    std::optional<qint64> folderID;
    DocumentState state = DocumentState::inbox;
    double addedAt = 0;
    double modifiedAt = 0;
    std::optional<double> docDate;
    QString correspondent;
    QString documentType;
    QString text;
    std::optional<QString> textSource;
    QString comment;
    QString url;
    QString source = QStringLiteral("import");
    std::optional<QString> sourceID;
    qint64 rating = 0;
    bool flagged = false;
    bool trainingExcluded = false;
    QStringList tags;
};

// Where a document lies: its group (absent for none) and its state.
struct DocumentPlacement {
    std::optional<qint64> folderID;
    DocumentState state = DocumentState::inbox;
    bool operator==(const DocumentPlacement&) const = default;
};

// The stored file of a document: the UUID that names its store folder and the file's name in it.
struct StoredDocumentFile {
    QString uuid;
    QString filename;
    bool operator==(const StoredDocumentFile&) const = default;
};

// One result of a full-text search.
struct SearchHit {
    LibraryDocument document;
    QString snippet;  // matches between "⟦" and "⟧", cuts as " … "
    // The documents are equal and the snippets canonically equivalent.
    bool operator==(const SearchHit& other) const;
};

// The document's fields, then the snippet.
size_t qHash(const SearchHit& hit, size_t seed = 0) noexcept;

// The restriction of a full-text search.
enum class SearchFilter { all, pdf, inbox, filed };

namespace searchFilter {
QString text(SearchFilter filter);
std::optional<SearchFilter> fromText(const QString& text);
const std::vector<SearchFilter>& all();
}  // namespace searchFilter

// A page bookmark of a PDF document.
struct DocumentBookmark {
    qint64 id = 0;
    qint64 documentID = 0;
    qint64 pageIndex = 0;
    QString label;
    double createdAt = 0;
};

// Documents not in the trash that share one content hash, oldest addition first.
struct DuplicateGroup {
    QString hash;
    std::vector<LibraryDocument> documents;
};

}  // namespace tessora
