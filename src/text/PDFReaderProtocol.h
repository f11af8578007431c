#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "platform/PDFText.h"
#include "text/ExtractedText.h"
#include "text/PDFPageParts.h"

// What the PDF reader (the program "tessora-pdf-reader", PDFReading.h) and the program say to each
// other, and the reading itself. Built into the reader and into the text library; the reader links
// nothing of the library, so nothing here may use it.
//
// The reader started with "serve" reads requests from its standard input, one a line, and answers each
// on its standard output before it reads the next:
//   "text <maxCharacters> <path in base64>": the attribute lines ("source pdf", "pages <n>",
//     "title <base64>", "created <seconds>") as soon as they are read, then "text <bytes>" and the text
//     in UTF-8, then "end"; only "end" for a file that gave nothing;
//   "preview <maxCharacters> <path in base64>": the same for the preview PDF of the Pages document at
//     the path (TextConversion::pagesPreview), only "end" for one without a preview poppler opens;
//   "pages <path in base64>": "pages <n>" once poppler has opened every page (and the first page's
//     annotations), then "first <rotation> <width> <height>" (the first page as shown, when there is
//     one) or "unopened" (poppler cannot open the file), then "end". The file stays open for the
//     requests below, which name it again: one that names another file, or the same file changed,
//     opens that one (without going through its pages first).
//   "open <path in base64>": the same for the viewer, which asks for the other pages as it shows them:
//     of the pages only the first is opened (with its annotations);
//   "shapes <path>": "shapes <n>", then "<rotation> <width> <height>" for each page, then "end";
//   "boxes <path>": "boxes <n>", then "<x> <y> <width> <height>" for each page (its crop box as qpdf
//     reads it, PDFText::cropBoxes; all 0 for a page without one), then "end" ("boxes 0" for a file
//     qpdf cannot read);
//   "images <path>": "images <n>", then for each page its one image (PDFText::pageImages) as "<pixels
//     across> <pixels down> <x> <y> <width> <height>", or "-" for a page that shows more, then "end"
//     ("images 0" for a file qpdf cannot read);
//   "draw <path> <page> <look> <pixelWidth> <dpi> <dpiY> <x> <y> <width> <height> <asStored>" (PDFDrawing:
//     look 0 for the viewer's, 1 for the OCR's; the part drawn, all 0 for the whole page; asStored 1 for
//     an image taken as the file holds it where it can be, else 0): "image <width> <height>
//     <bytesPerLine> <QImage::Format> <bytes>", the image's bytes, "end"; only "end" for a page that
//     cannot be drawn;
//     a reader started with "serve <descriptor>" keeps the image and answers "drawn <width> <height>
//     <bytesPerLine> <QImage::Format> <bytes>", "end" instead; "put <offset>" then writes its bytes at
//     that offset of that memory and answers "shared" with the same numbers, "end" ("put -", or a
//     write that fails, sends them through the pipe as "image" does). A draw request that ends in
//     "<offset> <room>" gives it room there at once: an image of at most `room` bytes is written at
//     that offset and answered as "shared" without a "put", a larger one as "drawn";
//   "warm": sets poppler up for a first page, "end";
//   "words <path> <page>", "search <path> <page> <term in base64>": "data <bytes>", the page's words or
//     the matches of the term (QDataStream, Qt 6.0), "end"; only "end" for a file that does not open.
// A malformed request ends it with status 2. "text <maxCharacters> <path>" and "pages <path>" as
// arguments answer one file and end (the latter without "end").
namespace tessora::PDFReaderProtocol {

QByteArray textRequest(const QString& path, qsizetype maxCharacters);
QByteArray previewRequest(const QString& path, qsizetype maxCharacters);
QByteArray pagesRequest(const QString& path);
QByteArray openRequest(const QString& path);
QByteArray shapesRequest(const QString& path);
QByteArray boxesRequest(const QString& path);
QByteArray imagesRequest(const QString& path);
// With `room` bytes at `offset` of the shared memory for the image, unless `offset` is negative.
QByteArray drawRequest(const QString& path, const PDFDrawing& drawing, qint64 offset = -1, qint64 room = 0);
QByteArray wordsRequest(const QString& path, int page);
QByteArray searchRequest(const QString& path, int page, const QString& term);

// Where an answer ends in the output read so far; -1 while it is incomplete.
qsizetype answerEnd(const QByteArray& output);

// The answer read back; the text only when the answer is `complete`, the attributes in any case.
ExtractedText parse(const QByteArray& output, bool complete);

QByteArray putRequest(qint64 offset);
QByteArray warmRequest();

// The shape of an image told by a "drawn" or "shared" answer.
struct ImageShape {
    int width = 0;
    int height = 0;
    qsizetype bytesPerLine = 0;
    QImage::Format format = QImage::Format_Invalid;
    qint64 bytes = 0;
};
// The shape of a "drawn" (`kind` "drawn") or "shared" answer; absent for any other answer.
std::optional<ImageShape> parseShape(const QByteArray& output, const QByteArray& kind);

// The complete answers to the other requests read back.
struct PagesAnswer {
    bool opened = true;
    int pageCount = 0;
    std::optional<PDFPageShape> first;
};
PagesAnswer parsePages(const QByteArray& output);
std::vector<PDFPageShape> parseShapes(const QByteArray& output);
std::vector<QRectF> parseBoxes(const QByteArray& output);
std::vector<std::optional<PDFText::PageImage>> parseImages(const QByteArray& output);
// The image holds the answer's bytes (no copy); null for a page that could not be drawn.
QImage parseImage(QByteArray output);
std::vector<PDFWord> parseWords(const QByteArray& output);
QList<QRectF> parseMatches(const QByteArray& output);

// The PDF path of the text extraction read in this process: page count, title, creation date and the
// pages' text, at most `maxCharacters` characters.
ExtractedText readInProcess(const QString& path, qsizetype maxCharacters);
// The same for the preview PDF of the Pages document at `path`.
ExtractedText readPreviewInProcess(const QString& path, qsizetype maxCharacters);

// The reader program's entry.
int readerMain(int argc, char** argv);

}  // namespace tessora::PDFReaderProtocol
