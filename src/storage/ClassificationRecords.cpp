/*
 * Turns reason kinds into text and back, and gives reasons and suggestions value equality and
 * hashes. Each level builds on the one below: a suggestion uses its reasons, a reason its kind.
 * Each hash takes in the same fields as the matching operator==, so a new field belongs in both.
 */
#include "storage/ClassificationRecords.h"

#include "platform/EnumText.h"
#include "storage/RecordComparison.h"

namespace tessora {

namespace suggestionReasonKind {

QString text(SuggestionReasonKind kind) {
    switch (kind) {
        case SuggestionReasonKind::rule:
            return QStringLiteral("rule");
        case SuggestionReasonKind::keyword:
            return QStringLiteral("keyword");
        case SuggestionReasonKind::similar:
            return QStringLiteral("similar");
        case SuggestionReasonKind::folderName:
            return QStringLiteral("folderName");
    }
    // Reached only by a value outside the enumeration, for instance one cast from an integer.
    return QStringLiteral("keyword");
}

std::optional<SuggestionReasonKind> fromText(const QString& text) {
    // The search sees only these cases, so a new kind must be added here as well as in text().
    static const SuggestionReasonKind cases[] = {SuggestionReasonKind::rule, SuggestionReasonKind::keyword,
                                                 SuggestionReasonKind::similar,
                                                 SuggestionReasonKind::folderName};
    return caseForText(cases, suggestionReasonKind::text, text);
}

}  // namespace suggestionReasonKind

size_t qHash(SuggestionReasonKind kind, size_t seed) noexcept {
    return ::qHash(suggestionReasonKind::text(kind), seed);
}

bool SuggestionReason::operator==(const SuggestionReason& o) const {
    // Weights compare exactly: 0.1 + 0.2 differs from 0.3.
    return record::same(text, o.text) && kind == o.kind && weight == o.weight;
}

size_t qHash(const SuggestionReason& reason, size_t seed) noexcept {
    return record::Hash(seed).add(reason.text).addHash(qHash(reason.kind)).add(reason.weight).value();
}

bool FilingSuggestion::operator==(const FilingSuggestion& o) const {
    // Order counts: reasons {a, b} and {b, a} make unequal suggestions.
    return folderID == o.folderID && record::same(folderName, o.folderName) &&
           record::same(folderPath, o.folderPath) && confidence == o.confidence &&
           documentCount == o.documentCount && reasons == o.reasons;
}

size_t qHash(const FilingSuggestion& s, size_t seed) noexcept {
    record::Hash hash(seed);
    hash.add(s.folderID).add(s.folderName).add(s.folderPath).add(s.confidence).add(s.documentCount);
    // With the count included, an empty list still contributes a 0.
    hash.add(qint64(s.reasons.size()));
    for (const SuggestionReason& reason : s.reasons) hash.addHash(qHash(reason));
    return hash.value();
}

}  // namespace tessora
