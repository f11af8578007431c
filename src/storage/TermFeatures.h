#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace tessora {

// A document's term features as the tokenizer counts them: term text to weight.
using TermCounts = QHash<QString, int>;

// One stored feature of a document.
struct TermFrequency {
    qint32 termID = 0;
    qint64 tf = 0;
    bool operator==(const TermFrequency&) const = default;
};

// The id of a term as it is kept in memory; absent when the stored id does not fit into 32 bits.
std::optional<qint32> termIDFromStored(qint64 stored);
// The same, failing with LibraryError::database when the id does not fit.
qint32 memoryTermID(qint64 stored);

}  // namespace tessora
