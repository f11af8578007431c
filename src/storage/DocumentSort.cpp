#include "storage/DocumentSort.h"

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
    return {};
}

std::optional<DocumentSort> fromText(const QString& text) {
    for (DocumentSort sort : all())
        if (documentSort::text(sort) == text) return sort;
    return std::nullopt;
}

const std::vector<DocumentSort>& all() {
    static const std::vector<DocumentSort> cases{DocumentSort::addedDesc, DocumentSort::nameAsc,
                                                 DocumentSort::modifiedDesc};
    return cases;
}

}  // namespace tessora::documentSort
