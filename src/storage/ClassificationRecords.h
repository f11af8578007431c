#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "storage/DocumentRecords.h"

namespace tessora {

// Where a suggestion's reason comes from.
enum class SuggestionReasonKind { rule, keyword, similar, folderName };

namespace suggestionReasonKind {
QString text(SuggestionReasonKind kind);  // "rule", "keyword", "similar", "folderName"
std::optional<SuggestionReasonKind> fromText(const QString& text);
}  // namespace suggestionReasonKind

// The hash of a kind is the hash of its stored text.
size_t qHash(SuggestionReasonKind kind, size_t seed = 0) noexcept;

// One reason shown under a suggestion.
struct SuggestionReason {
    QString text;
    SuggestionReasonKind kind = SuggestionReasonKind::keyword;
    double weight = 0;
    // Text (by canonical equivalence), kind and weight.
    bool operator==(const SuggestionReason& other) const;
};

// The text, the kind's stored text and the weight.
size_t qHash(const SuggestionReason& reason, size_t seed = 0) noexcept;

// One proposed group.
struct FilingSuggestion {
    qint64 folderID = 0;
    QString folderName;
    QString folderPath;  // names from the top joined by " › "
    double confidence = 0;
    qint64 documentCount = 0;               // the group's documents in the model
    std::vector<SuggestionReason> reasons;  // at most six
    // All six fields; texts by canonical equivalence, reasons element by element.
    bool operator==(const FilingSuggestion& other) const;
};

// All six fields in order, the reasons as their number and each reason's hash.
size_t qHash(const FilingSuggestion& suggestion, size_t seed = 0) noexcept;

// The classifier's answer for one document under one model generation.
struct ClassificationResult {
    qint64 generation = 0;
    std::vector<FilingSuggestion> suggestions;  // at most four, best first
    qint64 modelDocumentCount = 0;
};

// The classifier model's figures.
struct ModelStats {
    qint64 documents = 0;
    qint64 folders = 0;
    qint64 terms = 0;
    qint64 generation = 0;
    bool isBuilding = false;
};

// What is needed to undo the last filing of a single document.
struct FilingUndo {
    qint64 documentID = 0;
    QString documentName;
    std::optional<qint64> previousFolderID;
    DocumentState previousState = DocumentState::inbox;
    std::optional<qint64> targetFolderID;
};

}  // namespace tessora
