#include "storage/ClassificationRecords.h"

#include "platform/EnumText.h"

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
    static const SuggestionReasonKind cases[] = {SuggestionReasonKind::rule, SuggestionReasonKind::keyword,
                                                 SuggestionReasonKind::similar,
                                                 SuggestionReasonKind::folderName};
    return caseForText(cases, suggestionReasonKind::text, text);
}

}  // namespace tessora::suggestionReasonKind
