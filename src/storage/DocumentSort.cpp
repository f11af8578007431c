/*
 * Converts list orders to and from texts equal to the enumerator names. A new order needs an entry
 * in both text() and all(), since fromText works from the two.
 */
#include "storage/DocumentSort.h"

#include "platform/EnumText.h"

namespace tessora::documentSort {

QString text(DocumentSort sort) {
    switch (sort) {
        case DocumentSort::addedDesc:
            return QStringLiteral("addedDesc");
        case DocumentSort::nameAsc:
            return QStringLiteral("nameAsc");
        case DocumentSort::modifiedDesc:
            return QStringLiteral("modifiedDesc");
    }
    // A value outside the enumerators gives a null string, not a default order.
    return {};
}

std::optional<DocumentSort> fromText(const QString& text) {
    return caseForText(all(), documentSort::text, text);
}

const std::vector<DocumentSort>& all() {
    static const std::vector<DocumentSort> cases{DocumentSort::addedDesc, DocumentSort::nameAsc,
                                                 DocumentSort::modifiedDesc};
    return cases;
}

}  // namespace tessora::documentSort
