#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tessora {

// The order of a document list.
enum class DocumentSort { addedDesc, nameAsc, modifiedDesc };

namespace documentSort {
// "addedDesc", "nameAsc", "modifiedDesc".
QString text(DocumentSort sort);
// Only exactly one of the three raw texts yields a sort.
std::optional<DocumentSort> fromText(const QString& text);
// All cases in declaration order.
const std::vector<DocumentSort>& all();
}  // namespace documentSort

}  // namespace tessora
