#pragma once

#include <poppler-annotation.h>
#include <poppler-qt6.h>

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

#include "platform/PDFText.h"

namespace tessora::test {

// One annotation as poppler reads it back, in points on the page as shown.
struct ReadAnnotation {
    Poppler::Annotation::SubType type;
    QRectF boundary;
    QList<QPointF> quadPoints;
    QString contents;
    QString icon;
    QColor colour;
    double opacity = 0;
};

inline std::vector<ReadAnnotation> annotationsOf(const QString& path, int pageIndex) {
    std::vector<ReadAnnotation> found;
    const auto document = PDFText::open(path);
    if (!document) return found;
    const auto page = document->page(pageIndex);
    if (!page) return found;
    const QSizeF size = page->pageSizeF();
    const auto toPoints = [&](QPointF normalized) {
        return QPointF(normalized.x() * size.width(), normalized.y() * size.height());
    };
    for (const auto& annotation : page->annotations()) {
        const QRectF box = annotation->boundary();
        ReadAnnotation read{annotation->subType(),
                            QRectF(toPoints(box.topLeft()), toPoints(box.bottomRight())),
                            {},
                            annotation->contents(),
                            {},
                            annotation->style().color(),
                            annotation->style().opacity()};
        if (annotation->subType() == Poppler::Annotation::AHighlight) {
            for (const auto& quad : static_cast<Poppler::HighlightAnnotation&>(*annotation).highlightQuads())
                for (const QPointF& point : quad.points) read.quadPoints.append(toPoints(point));
        }
        if (annotation->subType() == Poppler::Annotation::AText)
            read.icon = static_cast<Poppler::TextAnnotation&>(*annotation).textIcon();
        found.push_back(read);
    }
    return found;
}

}  // namespace tessora::test
