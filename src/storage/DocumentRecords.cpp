/*
 * Converts document states and search filters to and from text, and defines equality and hashing
 * for documents and search hits. Each fromText works from the list in all() and the texts from
 * text(), so a new case has to be entered in both. Equality and hash cover the same fields,
 * because values that compare equal must also hash equally; a field added to one belongs in the
 * other.
 */
#include "storage/DocumentRecords.h"

#include "platform/EnumText.h"
#include "storage/RecordComparison.h"

namespace tessora {

namespace documentState {

QString text(DocumentState state) {
    switch (state) {
        case DocumentState::inbox:
            return QStringLiteral("inbox");
        case DocumentState::filed:
            return QStringLiteral("filed");
        case DocumentState::trash:
            return QStringLiteral("trash");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it is written as
    // inbox.
    return QStringLiteral("inbox");
}

std::optional<DocumentState> fromText(const QString& text) {
    // Qualified because the parameter `text` hides the function of that name.
    return caseForText(all(), documentState::text, text);
}

const std::vector<DocumentState>& all() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<DocumentState> cases{DocumentState::inbox, DocumentState::filed,
                                                  DocumentState::trash};
    return cases;
}

}  // namespace documentState

namespace searchFilter {

QString text(SearchFilter filter) {
    switch (filter) {
        case SearchFilter::all:
            return QStringLiteral("all");
        case SearchFilter::pdf:
            return QStringLiteral("pdf");
        case SearchFilter::inbox:
            return QStringLiteral("inbox");
        case SearchFilter::filed:
            return QStringLiteral("filed");
    }
    // A value outside the enumerators reads as no restriction.
    return QStringLiteral("all");
}

std::optional<SearchFilter> fromText(const QString& text) {
    return caseForText(all(), searchFilter::text, text);
}

const std::vector<SearchFilter>& all() {
    static const std::vector<SearchFilter> cases{SearchFilter::all, SearchFilter::pdf, SearchFilter::inbox,
                                                 SearchFilter::filed};
    return cases;
}

}  // namespace searchFilter

// The extension is compared without regard to case, the status exactly. A "PDF" with 99 characters
// and an empty status needs OCR; with 100 characters it does not, whatever the status.
bool LibraryDocument::needsOCR() const {
    if (ext.toLower() != QLatin1String("pdf")) return false;
    if (charCount >= 100) return false;
    return ocrStatus != QLatin1String("done") && ocrStatus != QLatin1String("empty");
}

using record::same;

// Numbers, dates and flags compare exactly, and an absent date differs from a present 0.
bool LibraryDocument::operator==(const LibraryDocument& o) const {
    return id == o.id && same(uuid, o.uuid) && same(name, o.name) && same(filename, o.filename) &&
           same(ext, o.ext) && same(mime, o.mime) && size == o.size && pageCount == o.pageCount &&
           same(contentHash, o.contentHash) && folderID == o.folderID && state == o.state &&
           addedAt == o.addedAt && modifiedAt == o.modifiedAt && docDate == o.docDate &&
           same(correspondent, o.correspondent) && same(documentType, o.documentType) &&
           same(comment, o.comment) && same(url, o.url) && same(source, o.source) &&
           same(sourceID, o.sourceID) && rating == o.rating && flagged == o.flagged &&
           trainingExcluded == o.trainingExcluded && tokenCount == o.tokenCount && charCount == o.charCount &&
           same(tags, o.tags) && same(ocrStatus, o.ocrStatus) && ocrUpdatedAt == o.ocrUpdatedAt &&
           ocrConfidence == o.ocrConfidence && same(ocrError, o.ocrError);
}

// The leading :: picks Qt's hash for QString instead of the overloads of this namespace.
size_t qHash(DocumentState state, size_t seed) noexcept { return ::qHash(documentState::text(state), seed); }

// The caller's seed enters once, through record::Hash; the state is hashed with the default seed
// and then mixed in. The order of the calls is part of the result.
size_t qHash(const LibraryDocument& d, size_t seed) noexcept {
    return record::Hash(seed)
        .add(d.id)
        .add(d.uuid)
        .add(d.name)
        .add(d.filename)
        .add(d.ext)
        .add(d.mime)
        .add(d.size)
        .add(d.pageCount)
        .add(d.contentHash)
        .add(d.folderID)
        .addHash(qHash(d.state))
        .add(d.addedAt)
        .add(d.modifiedAt)
        .add(d.docDate)
        .add(d.correspondent)
        .add(d.documentType)
        .add(d.comment)
        .add(d.url)
        .add(d.source)
        .add(d.sourceID)
        .add(d.rating)
        .add(d.flagged)
        .add(d.trainingExcluded)
        .add(d.tokenCount)
        .add(d.charCount)
        .add(d.tags)
        .add(d.ocrStatus)
        .add(d.ocrUpdatedAt)
        .add(d.ocrConfidence)
        .add(d.ocrError)
        .value();
}

bool SearchHit::operator==(const SearchHit& other) const {
    return document == other.document && same(snippet, other.snippet);
}

// The document's hash, already seeded by the caller, is the seed for the snippet, so hits in the
// same document with different snippets normally hash apart.
size_t qHash(const SearchHit& hit, size_t seed) noexcept {
    return record::Hash(qHash(hit.document, seed)).add(hit.snippet).value();
}

}  // namespace tessora
