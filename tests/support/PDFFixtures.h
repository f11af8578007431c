#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QPDF;

namespace tessora::test {

// One page of a scanned fixture: lines of text drawn in DejaVu Sans (at 300 dpi) onto a white image
// that fills the media box.
struct ScanPage {
    QSizeF size{400, 120};  // the page as shown, in points
    QStringList lines;      // drawn from the top left, one below the other
    double fontPoints = 20;
    int rotate = 0;  // the page's /Rotate; the image is stored turned so the page shows upright
    double dpi = 300;
};

// The page as a viewer shows it.
QImage drawScan(const ScanPage& page);

// A PDF whose pages are the scans, each one image over the whole media box.
QByteArray scannedPDF(const std::vector<ScanPage>& pages);
// A one-page PDF of the given size in points that the image covers whole, stored in greyscale.
QByteArray scannedPDF(const QImage& image, QSizeF size);

// One page of the given size in points that shows the image, stored in greyscale, over `placement` (x, y
// its lower left corner; the whole media box where it is null), then draws `moreContent`.
struct ImagePage {
    QImage image;
    QSizeF size;
    QRectF placement;
    std::string moreContent;
    std::optional<QRectF> cropBox;  // x, y its lower left corner
    int rotate = 0;                 // the page's /Rotate
    QByteArray jpeg;                // stored as this JPEG of the image (DCTDecode) instead of its pixels
    bool inverted = false;          // its pixels stored inverted, with a decode array that turns them back
};
QByteArray imagePagePDF(const ImagePage& page);

// The PDF as a scanner writes it to PDF/A-1b: XMP metadata that claims it, document information in step
// with it, an output intent; no object streams, a line end before each "endstream".
QByteArray claimingPDFA1b(const QByteArray& pdf);

// The PDF with a signature field "Unterschrift" on its first page, whose value, if `signatureValue`, is a
// signature over the bytes it names; `flags` are the form's /SigFlags (none where 0).
QByteArray signedPDF(const QByteArray& pdf, bool signatureValue, int flags);
// The PDF signed in each way a signature shows: a signature value and a form that says it holds
// signatures, the value alone, the form's word alone.
struct SignedVersion {
    const char* name;
    QByteArray pdf;
};
std::vector<SignedVersion> signedVersions(const QByteArray& pdf);

// One page of a text fixture: lines drawn in Helvetica (WinAnsi), the first one's baseline starting at
// `start` in the page's own coordinates, each further line 1.5 font sizes lower. Boxes are given as
// x, y of the lower left corner, width and height.
struct TextPage {
    QRectF mediaBox{0, 0, 200, 200};
    std::optional<QRectF> cropBox;
    int rotate = 0;  // the page's /Rotate
    QStringList lines;
    QPointF start{20, 150};
    double fontPoints = 10;
};

QByteArray textPagesPDF(const std::vector<TextPage>& pages);

// An A4 page whose lines start near its top left corner, as a letter's.
TextPage letterPage(const QStringList& lines);

// A PDF with one page of 200 × 200 points per text, each drawn in Helvetica (WinAnsi).
QByteArray textPDF(const QStringList& pageTexts);

// A one-page PDF of `size` points whose content, a text object's operators (the font /F1 to be set), draws
// in Helvetica (WinAnsi); each code of `readAs` reads back as its text, as from a font whose text map
// names other letters than it draws.
QByteArray mappedTextPDF(const QByteArray& textContent, const std::map<char, QString>& readAs,
                         QSizeF size = QSizeF(200, 200));

// The pages of the PDFs one after the other, in one PDF whose document information holds the creation
// date `created` (a PDF date such as "D:20220403120000Z") when it is given.
QByteArray joinedPDF(const std::vector<QByteArray>& pdfs, const QByteArray& created = {});

// The bytes qpdf writes for the document.
QByteArray written(QPDF& pdf);

// A PDF of the given objects, numbered from 1 (the first is the catalog), with a cross-reference table.
QByteArray handWrittenPDF(const std::vector<QByteArray>& objects);
// A stream object of handWrittenPDF holding the bytes.
QByteArray streamObject(const QByteArray& bytes);

// A one-page PDF of 200 × 200 points with the line in Helvetica, of at least `bytes` bytes: most of them
// a stream that nothing uses, which poppler never reads, while a hash of the file reads them all.
QByteArray paddedPDF(const QByteArray& line, qint64 bytes);

// A valid one-page PDF whose form-field tree lists the same kid twice on each of `levels` levels, so
// that a walk over every path visits 2^levels fields; poppler does not get through it.
QByteArray duplicateKidsPDF(int levels = 30);

// A valid one-page PDF whose page draws the form XObject of the first level `fanOut` times, each form
// that of the next level as often, `levels` levels deep, the last one the line in Helvetica: the page
// shows fanOut^levels copies of the line, all in one place, which poppler reads one by one, taking
// longer and more memory with each level (a few seconds for four levels of ten). A few hundred bytes.
QByteArray nestedFormsPDF(int fanOut, int levels, const QByteArray& line);

// A PDF of `pages` pages of 200 × 200 points, each filled with red but the page `endlessPage`, whose
// content draws a greyscale image of 4,000 × 4,000 pixels (16 MB, stored in a few KB) 5,000 times:
// poppler opens the file and reads the page's text at once, but does not draw the page in any time a
// test waits.
QByteArray endlessImagePDF(int pages = 1, int endlessPage = 0);
// The same with every page of `endlessPages` drawing that image, and every page holding the line
// "Seite <n>" (counted from 1) in Helvetica, whose text poppler reads at once also on those pages.
QByteArray endlessImagePDF(int pages, const std::vector<int>& endlessPages);

// A PDF of `pages` pages of 200 × 200 points, red with the line "Seite <n>", in a flat page tree, whose
// pages each name as their parent the first of a chain of `chain` page tree nodes outside the tree.
// Poppler opens, draws and reads it at once; qpdf, which looks for a page's crop box up its parents,
// takes pages × chain steps: a minute and more with 500 pages and a chain of 40,000.
QByteArray longParentChainPDF(int pages, int chain);

}  // namespace tessora::test
