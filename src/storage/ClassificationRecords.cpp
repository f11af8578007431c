#include "storage/ClassificationRecords.h"

namespace tessora::suggestionReasonKind {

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
    return QStringLiteral("keyword");
}

std::optional<SuggestionReasonKind> fromText(const QString& text) {
    for (auto k : {SuggestionReasonKind::rule, SuggestionReasonKind::keyword, SuggestionReasonKind::similar,
                   SuggestionReasonKind::folderName})
        if (suggestionReasonKind::text(k) == text) return k;
    return std::nullopt;
}

}  // namespace tessora::suggestionReasonKind
