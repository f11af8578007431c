#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

// What the PDF reader (PDFReaderProtocol.h) tells of one page of the document it keeps open, and how it
// is asked to draw one. Plain values; any thread.
namespace tessora {

// A page as poppler shows it: its clockwise turn (0, 90, 180 or 270) and its size turned so, in points.
struct PDFPageShape {
    int rotation = 0;
    QSizeF size;
    bool operator==(const PDFPageShape&) const = default;
};

// One word of a page's text layer, in points on the page as shown.
struct PDFWord {
    QString text;
    QRectF box;
    // One box per UTF-16 unit of `text`; an empty rectangle where poppler gave none.
    QList<QRectF> glyphs;
    bool spaceAfter = false;
    // The last word of its line.
    bool lineEnd = false;
};

// A page to draw, on white.
struct PDFDrawing {
    // How the page looks: as the viewer shows it (hinted text, with its annotations) or as the OCR
    // reads it (plain antialiasing, annotations hidden).
    enum class Look { viewer, recognition };

    int page = 0;
    Look look = Look::viewer;
    // Drawn this many pixels wide (the resolution follows from the page's width); 0: at `dpi`.
    int pixelWidth = 0;
    double dpi = 72;
    // The vertical resolution where it is not `dpi`; 0: `dpi`.
    double dpiY = 0;
    // The part drawn, in pixels at that resolution from the shown page's top left; null: the whole page.
    QRect area;
    // The page shows one image and nothing else, and the part drawn is that image, pixel for pixel: where
    // the file holds its pixels plainly (PDFText::storedPageImage) they are taken as they are, as drawing
    // them would give them, without drawing.
    bool asStored = false;
};

}  // namespace tessora
