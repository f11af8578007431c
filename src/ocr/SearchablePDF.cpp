#include "ocr/SearchablePDF.h"

#include <poppler-qt6.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <utility>

#include "ocr/InvisibleText.h"
#include "ocr/OwnText.h"
#include "ocr/VisionOCR.h"
#include "platform/PDFRewriting.h"
#include "platform/PDFText.h"
#include "platform/Unicode.h"
#include "text/PDFReading.h"
#include "text/PDFVerdicts.h"

// The text layer is written into the source document itself: each page that receives one gets a content
// stream of its own after its content, which is wrapped in q/Q so that its graphics state cannot reach the
// layer, and the layer's fonts in resources of its own; nothing else of the document is touched, so that
// its form, structure, outline, annotations and every other part stay its own objects, as they were.
namespace tessora::SearchablePDF {

namespace {

using Rectangle = QPDFObjectHandle::Rectangle;

// How a page's own space lands on the upright page: the page as shown, with its media box from (0, 0),
// on which it is recognised and its layer laid out (also called the new page).
struct PageGeometry {
    QPDFMatrix matrix;  // the page's space → the upright page
    double width = 0;   // the upright page's size in points
    double height = 0;
};

// The rectangle with its corners in order (lower left first).
Rectangle normalised(const Rectangle& r) {
    return Rectangle(std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
                     std::max(r.lly, r.ury));
}

// A page with fewer characters of its own text than this is recognised.
constexpr qsizetype recognitionThreshold = 20;
// Rendering: at most this many pixels on the longer side, at most drawingResolution pixels per inch.
constexpr double maximumPixels = 5000;
constexpr double maximumScale = SearchablePDF::drawingResolution / 72.0;
// The resource name of the layer's font on a page, unless the page uses it already.
const QByteArray fontName = "TessoraOCR";

int normalisedRotation(long long rotation) {
    long long r = rotation % 360;
    if (r < 0) r += 360;
    return int(r);
}

PageGeometry geometryOf(const Rectangle& media, int rotation) {
    const double w = media.urx - media.llx, h = media.ury - media.lly;
    PageGeometry g;
    switch (rotation) {
        case 90:  // shown turned clockwise: the top edge becomes the right edge
            g.matrix = QPDFMatrix(0, -1, 1, 0, -media.lly, media.urx);
            g.width = h;
            g.height = w;
            break;
        case 180:
            g.matrix = QPDFMatrix(-1, 0, 0, -1, media.urx, media.ury);
            g.width = w;
            g.height = h;
            break;
        case 270:
            g.matrix = QPDFMatrix(0, 1, -1, 0, media.ury, -media.llx);
            g.width = h;
            g.height = w;
            break;
        default:
            g.matrix = QPDFMatrix(1, 0, 0, 1, -media.llx, -media.lly);
            g.width = w;
            g.height = h;
            break;
    }
    return g;
}

Rectangle intersection(const Rectangle& a, const Rectangle& b) {
    Rectangle r(std::max(a.llx, b.llx), std::max(a.lly, b.lly), std::min(a.urx, b.urx),
                std::min(a.ury, b.ury));
    if (r.urx <= r.llx || r.ury <= r.lly) return a;
    return r;
}

long long pixels(double points, double scale) { return std::max(1LL, std::llround(points * scale)); }

std::unique_ptr<QPDF> openSource(const QString& path) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processFile(QFile::encodeName(path).constData());
    return pdf;
}

// Whether the file's encryption locks nothing but its embedded files: its streams and strings in the
// clear (crypt filter /Identity, also where none is named), its embedded files' filter another. The
// encryption dictionary is read without a password: its own entries are never encrypted.
bool encryptsAttachmentsOnly(const QString& path) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // A key taken as given is not checked against the file; nothing else is decrypted with it here.
        pdf.setPasswordIsHexKey(true);
        pdf.processFile(QFile::encodeName(path).constData(), "00");
        QPDFObjectHandle encryption = pdf.getTrailer().getKey("/Encrypt");
        if (!encryption.isDictionary()) return false;
        // Before version 4 the whole file is encrypted with one key.
        QPDFObjectHandle version = encryption.getKey("/V");
        if (!version.isInteger() || version.getIntValue() < 4) return false;
        const auto inTheClear = [&](const char* key) {
            QPDFObjectHandle filter = encryption.getKey(key);
            return filter.isNull() || filter.isNameAndEquals("/Identity");
        };
        QPDFObjectHandle files = encryption.getKey("/EFF");
        return inTheClear("/StmF") && inTheClear("/StrF") && files.isName() && !inTheClear("/EFF");
    } catch (const std::exception&) {
        return false;
    }
}

// --- pages ---

// Throws unless the PDF reader got through its work on the file.
void readWithinLimits(PDFReading::Outcome outcome) {
    switch (outcome) {
        case PDFReading::Outcome::read:
            return;
        case PDFReading::Outcome::beyondLimits:
            throw OCRError::beyondLimits();
        case PDFReading::Outcome::notStarted:
            throw OCRError::unreadablePDF();
        // The program ends: the document is cut off as by a cancel, not judged.
        case PDFReading::Outcome::stopped:
            throw OCRError::cancelled();
    }
}

// How one page is drawn for the recogniser: the part of the upright page that the drawing covers, the
// request to the PDF reader and the resolution the recogniser is told.
struct PageDrawing {
    Rectangle covered;
    PDFDrawing drawing;
    double dpiX = 300, dpiY = 300;
};

// What the OCR does with one page: its geometry on the upright page, the part of it that is shown, and
// whether it is recognised (it has too little text of its own) and how it is drawn for that, with the
// page's own words.
struct PagePlan {
    Rectangle media, shown;
    PageGeometry g;
    bool recognised = false;
    PageDrawing drawing;
    std::vector<OwnText::Word> ownText;
};

// The page drawn by the PDF reader as the plan says, annotations hidden, so that a page built to blow up
// ends the document within the reader's limits rather than taking this process's time and memory.
// `stopWanted` as for PDFReading::draw; a draw it stopped ends with OCRError::cancelled, no verdict on the
// file.
QImage render(const QString& path, const PageDrawing& page, const std::function<bool()>& stopWanted = {}) {
    QImage image;
    const PDFReading::Outcome drawn =
        PDFReading::draw(path, page.drawing, image, PDFReading::defaultLimits(), stopWanted);
    if (stopWanted && stopWanted()) throw OCRError::cancelled();
    readWithinLimits(drawn);
    if (image.isNull()) throw OCRError::writeFailed();
    image.setDotsPerMeterX(int(std::lround(page.dpiX / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(page.dpiY / 0.0254)));
    return image;
}

// The shown part of the page (its crop box, upright) at `scale` pixels per point.
PageDrawing rendering(int pageIndex, const Rectangle& shown, double scale) {
    PageDrawing page;
    page.covered = shown;
    page.drawing.page = pageIndex;
    page.drawing.look = PDFDrawing::Look::recognition;
    page.drawing.dpi = page.dpiX = page.dpiY = 72.0 * scale;
    page.drawing.area =
        QRect(0, 0, int(pixels(shown.urx - shown.llx, scale)), int(pixels(shown.ury - shown.lly, scale)));
    return page;
}

// An image of fewer pixels per inch than SearchablePDF::leastImageResolution is recognised from the page
// drawn at drawingResolution instead: the recogniser reads small type better enlarged.
using SearchablePDF::leastImageResolution;

// The page's one image (PDFText::pageImages) drawn pixel for pixel as the file holds it, where its pixels
// are square and fine enough: the part of it that is shown, at the image's own resolution. Poppler draws
// an image of n pixels that spans n device pixels onto n + 1 of them, blending its pixels; spanning a
// quarter of a pixel less it puts each of the image's pixels onto one pixel of its own.
std::optional<PageDrawing> imageDrawing(int pageIndex, const PDFText::PageImage& image, const PagePlan& plan,
                                        int rotation) {
    const Rectangle area = normalised(plan.g.matrix.transformRectangle(
        Rectangle(image.area.left(), image.area.top(), image.area.right(), image.area.bottom())));
    const QSize grid = rotation % 180 == 0 ? image.pixels : image.pixels.transposed();
    const double width = area.urx - area.llx, height = area.ury - area.lly;
    const Rectangle& shown = plan.shown;
    const Rectangle covered(std::max(area.llx, shown.llx), std::max(area.lly, shown.lly),
                            std::min(area.urx, shown.urx), std::min(area.ury, shown.ury));
    if (!(width > 0) || !(height > 0) || covered.urx <= covered.llx || covered.ury <= covered.lly)
        return std::nullopt;
    const double dpiX = 72.0 * grid.width() / width, dpiY = 72.0 * grid.height() / height;
    if (std::min(dpiX, dpiY) < leastImageResolution || std::abs(dpiX / dpiY - 1) > 0.01) return std::nullopt;
    PageDrawing page;
    page.covered = covered;
    page.dpiX = dpiX;
    page.dpiY = dpiY;
    page.drawing.page = pageIndex;
    page.drawing.look = PDFDrawing::Look::recognition;
    page.drawing.dpi = 72.0 * (grid.width() - 0.25) / width;
    page.drawing.dpiY = 72.0 * (grid.height() - 0.25) / height;
    // The part shown, in whole pixels of the image (a quarter pixel is given for rounding).
    const double perPointX = page.drawing.dpi / 72, perPointY = page.drawing.dpiY / 72;
    const int across =
        std::min(grid.width(), int(std::lround((covered.urx - covered.llx) * perPointX + 0.25)));
    const int down =
        std::min(grid.height(), int(std::lround((covered.ury - covered.lly) * perPointY + 0.25)));
    if (across <= 0 || down <= 0 || std::max(across, down) > maximumPixels) return std::nullopt;
    page.drawing.area = QRect(int(std::lround((covered.llx - shown.llx) * perPointX)),
                              int(std::lround((shown.ury - covered.ury) * perPointY)), across, down);
    // Where the part shown is the whole image, the reader takes it as the file holds it where it can.
    page.drawing.asStored = page.drawing.area == QRect(QPoint(0, 0), grid);
    return page;
}

// The pages' one images, asked of the PDF reader when a page first needs them.
class PageImages {
public:
    explicit PageImages(const QString& path) : path_(path) {}

    std::optional<PDFText::PageImage> of(int pageIndex) {
        if (!images_) {
            images_.emplace();
            // A file whose pages the reader does not get through is drawn at 300 dpi as any other.
            if (PDFReading::pageImages(path_, *images_) != PDFReading::Outcome::read) images_->clear();
        }
        return size_t(pageIndex) < images_->size() ? (*images_)[size_t(pageIndex)] : std::nullopt;
    }

private:
    QString path_;
    std::optional<std::vector<std::optional<PDFText::PageImage>>> images_;
};

PagePlan planOf(const Poppler::Document& document, std::vector<QPDFPageObjectHelper>& sourcePages,
                PageImages& images, int i) {
    const std::unique_ptr<Poppler::Page> page = document.page(i);
    if (!page || size_t(i) >= sourcePages.size()) throw OCRError::pageUnavailable(i);
    QPDFPageObjectHelper& sourcePage = sourcePages[size_t(i)];
    PagePlan plan;
    int rotation = 0;
    try {
        plan.media = normalised(sourcePage.getMediaBox().getArrayAsRectangle());
        plan.shown =
            intersection(normalised(sourcePage.getCropBox(false, false).getArrayAsRectangle()), plan.media);
        QPDFObjectHandle rotate = sourcePage.getAttribute("/Rotate", false);
        rotation = normalisedRotation(rotate.isInteger() ? rotate.getIntValue() : 0);
    } catch (const std::exception&) {
        throw OCRError::pageUnavailable(i);
    }
    if (rotation % 90 != 0) rotation = 0;
    plan.g = geometryOf(plan.media, rotation);
    if (!std::isfinite(plan.g.width) || !std::isfinite(plan.g.height)) throw OCRError::pageUnavailable(i);
    plan.shown = normalised(plan.g.matrix.transformRectangle(plan.shown));
    // The whole page in poppler's device space: a null rectangle would be taken in the page's own
    // coordinates and miss text on turned pages and those not based at (0, 0).
    const QString ownText = PDFText::pageText(*page).trimmed();
    plan.recognised = unicode::graphemeCount(ownText) < recognitionThreshold;
    if (!plan.recognised) return plan;
    if (!ownText.isEmpty())
        plan.ownText = OwnText::wordsOf(*page, QPointF(plan.shown.llx, plan.shown.ury),
                                        QSizeF(plan.g.width, plan.g.height));
    std::optional<PageDrawing> drawing;
    if (const std::optional<PDFText::PageImage> image = images.of(i))
        drawing = imageDrawing(i, *image, plan, rotation);
    const double longer = std::max(plan.g.width, plan.g.height);
    plan.drawing =
        drawing ? *drawing
                : rendering(i, plan.shown, longer > 0 ? std::min(maximumPixels / longer, maximumScale) : 1.0);
    return plan;
}

// --- the text layer ---

// The invisible text's fonts in the document, one for each reach its words need, made when a page first
// needs it, the code units drawn in them and the content streams of the layer.
struct InvisibleFonts {
    QPDFObjectHandle standard;
    std::map<InvisibleText::GlyphReach, QPDFObjectHandle> reaching;
    std::set<char16_t> codes;
    std::vector<QPDFObjectHandle> layers;

    QPDFObjectHandle of(QPDF& pdf, InvisibleText::GlyphReach reach) {
        if (!standard.isInitialized()) standard = InvisibleText::makeFont(pdf);
        if (reach == InvisibleText::GlyphReach()) return standard;
        QPDFObjectHandle& font = reaching[reach];
        if (!font.isInitialized()) font = InvisibleText::makeFont(pdf, standard, reach);
        return font;
    }
};

// How a page's content leaves the graphics state: how many saves it leaves open at its end (`depth`), how
// far below its start its restores reach (`lowest`, from restores without a save) and whether it ends
// inside a text object.
class ContentBalance : public QPDFObjectHandle::ParserCallbacks {
public:
    int depth = 0, lowest = 0;
    bool inText = false;

    void handleObject(QPDFObjectHandle object) override {
        if (!object.isOperator()) return;
        const std::string op = object.getOperatorValue();
        if (op == "q") {
            ++depth;
        } else if (op == "Q") {
            lowest = std::min(lowest, --depth);
        } else if (op == "BT") {
            inText = true;
        } else if (op == "ET") {
            inText = false;
        }
    }
    void handleEOF() override {}
};

// The page's content streams as its /Contents lists them.
std::vector<QPDFObjectHandle> contentsOf(QPDFObjectHandle page) {
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray()) return contents.getArrayAsVector();
    if (contents.isStream()) return {contents};
    return {};
}

// The inverse of a matrix that turns a page by quarters (never singular).
QPDFMatrix inverse(const QPDFMatrix& m) {
    const double det = m.a * m.d - m.b * m.c;
    return QPDFMatrix(m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det,
                      (m.b * m.e - m.a * m.f) / det);
}

// The name of the layer's fonts on a page whose fonts are `fonts`: one that no font of the page starts
// with, so that a text layer the page has already keeps its own.
QByteArray freeFontName(QPDFObjectHandle fonts) {
    const auto taken = [&](const QByteArray& name) {
        if (!fonts.isDictionary()) return false;
        const std::string prefix = '/' + name.toStdString();
        for (const std::string& key : fonts.getKeys())
            if (key.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    };
    QByteArray name = fontName;
    for (int n = 1; taken(name); ++n) name = fontName + QByteArray::number(n);
    return name;
}

// Lays the lines (on the upright page) over the page as invisible text in the page's own space, so that
// the page keeps its boxes and its turn: a content stream after the page's content, which is wrapped in
// q/Q so that nothing it sets reaches the layer, and the layer's fonts in resources of the page's own,
// copied from those it has (its own, shared with other pages or inherited) so that no other page changes.
// Nothing else of the page changes; where no line gives text, nothing at all.
void addLayer(QPDF& pdf, QPDFPageObjectHelper& page, const PageGeometry& g,
              const std::vector<OCRTextLine>& lines, InvisibleFonts& fonts) {
    QPDFObjectHandle shared = page.getAttribute("/Resources", false);
    QPDFObjectHandle resources =
        shared.isDictionary() ? shared.shallowCopy() : QPDFObjectHandle::newDictionary();
    QPDFObjectHandle sharedFonts = resources.getKey("/Font");
    const QByteArray name = freeFontName(sharedFonts);
    std::set<InvisibleText::GlyphReach> reaches;
    const QByteArray text = InvisibleText::content(lines, QSizeF(g.width, g.height), name, &reaches);
    if (text.isEmpty()) return;
    InvisibleText::addCodes(lines, fonts.codes);

    QPDFObjectHandle pageFonts =
        sharedFonts.isDictionary() ? sharedFonts.shallowCopy() : QPDFObjectHandle::newDictionary();
    for (const InvisibleText::GlyphReach reach : reaches)
        pageFonts.replaceKey('/' + InvisibleText::fontNameFor(name, reach).toStdString(),
                             fonts.of(pdf, reach));
    resources.replaceKey("/Font", pageFonts);

    // Saves before the content, one more than its restores without a save take back, and after it as many
    // restores as it leaves open, so that the layer starts from the page's initial state. Content that
    // cannot be read counts as balanced.
    ContentBalance balance;
    try {
        page.parseContents(&balance);
    } catch (const std::exception&) {
        balance = ContentBalance();
    }
    const int saves = 1 - balance.lowest;
    std::string before, after = "\n";
    for (int i = 0; i < saves; ++i) before += "q\n";
    if (balance.inText) after += "ET\n";
    for (int i = 0; i < saves + balance.depth; ++i) after += "Q\n";
    after += "q\n";
    const QPDFMatrix toPage = inverse(g.matrix);
    if (toPage != QPDFMatrix()) after += toPage.unparse() + " cm\n";
    after.append(text.constData(), size_t(text.size())).append("Q\n");

    QPDFObjectHandle object = page.getObjectHandle();
    std::vector<QPDFObjectHandle> contents = contentsOf(object);
    contents.insert(contents.begin(), pdf.newStream(before));
    contents.push_back(pdf.newStream(after));
    fonts.layers.push_back(contents.back());
    object.replaceKey("/Contents", QPDFObjectHandle::newArray(contents));
    object.replaceKey("/Resources", resources);
}

// Compresses every stream reachable from `object` that is stored unfiltered: the writer keeps each stream
// of the file as it is stored, so the layer's own are compressed here.
void compressStreams(QPDFObjectHandle object, std::set<QPDFObjGen>& seen) {
    if (object.isIndirect() && !seen.insert(object.getObjGen()).second) return;
    if (object.isStream()) {
        QPDFObjectHandle dict = object.getDict();
        if (dict.getKey("/Filter").isNull()) {
            const std::shared_ptr<Buffer> data = object.getRawStreamData();
            std::string deflated;
            Pl_String out("deflated", nullptr, deflated);
            Pl_Flate flate("deflate", &out, Pl_Flate::a_deflate);
            flate.write(data->getBuffer(), data->getSize());
            flate.finish();
            object.replaceStreamData(deflated, QPDFObjectHandle::newName("/FlateDecode"),
                                     QPDFObjectHandle::newNull());
        }
        object = dict;
    }
    if (object.isDictionary())
        for (const auto& [key, value] : object.ditems()) compressStreams(value, seen);
    else if (object.isArray())
        for (QPDFObjectHandle item : object.aitems()) compressStreams(item, seen);
}

// The lines' and words' boxes, normalised to the part of the upright page that the recognised image
// covers, normalised to the whole upright page.
std::vector<OCRTextLine> onPage(std::vector<OCRTextLine> lines, const Rectangle& covered,
                                const PageGeometry& g) {
    const double cw = covered.urx - covered.llx, ch = covered.ury - covered.lly;
    const auto point = [&](QPointF p) {
        return QPointF((covered.llx + p.x() * cw) / g.width, (covered.lly + p.y() * ch) / g.height);
    };
    const auto place = [&](QRectF& b) {
        b = QRectF((covered.llx + b.x() * cw) / g.width, (covered.lly + b.y() * ch) / g.height,
                   b.width() * cw / g.width, b.height() * ch / g.height);
    };
    for (OCRTextLine& line : lines) {
        place(line.box);
        for (OCRTextWord& word : line.words) place(word.box);
        if (!line.baseline.isNull())
            line.baseline = QLineF(point(line.baseline.p1()), point(line.baseline.p2()));
        line.ascent *= ch / g.height;
        line.descent *= ch / g.height;
    }
    return lines;
}

}  // namespace

SearchablePDFResult makeSearchable(const QString& path, const QStringList& languages,
                                   const Progress& progress, const IsCancelled& isCancelled,
                                   const IsCancelled& stopWanted) {
    return detail::makeSearchable(
        path, languages, progress, isCancelled,
        [&stopWanted](const QImage& image, const QStringList& languages) {
            return VisionOCR::recognize(image, languages, stopWanted);
        },
        stopWanted);
}

SearchablePDFResult detail::makeSearchable(const QString& path, const QStringList& languages,
                                           const Progress& progress, const IsCancelled& isCancelled,
                                           const Recognizer& recognize, const IsCancelled& stopWanted) {
    const auto stopped = [&stopWanted] { return stopWanted && stopWanted(); };
    QElapsedTimer clock;
    clock.start();
    // One reader checks the file and draws its pages, unless the thread has one for a whole run.
    const PDFReading::ReaderSession readers;

    // The check hashes the file first, which takes as long as the file is large: hashed here, the hash
    // ends with a stop, and the check finds it remembered.
    if (stopWanted) {
        PDFVerdicts::contentHash(path, stopWanted);
        if (stopped()) throw OCRError::cancelled();
    }
    // A file poppler does not get through in bounded time could not be rendered either.
    readWithinLimits(PDFReading::checkOpening(path));
    const std::unique_ptr<Poppler::Document> document = PDFText::openReadable(path);
    if (!document && PDFText::lockedPageCount(path)) throw OCRError::passwordProtected();
    // Its pages are read here for their text only; the reader draws them. What is not there may come
    // back; what is there and no PDF with pages stays so.
    if (!document || document->numPages() <= 0)
        throw QFileInfo(path).isFile() ? OCRError::damagedPDF() : OCRError::unreadablePDF();
    std::unique_ptr<QPDF> source;
    std::vector<QPDFPageObjectHelper> sourcePages;
    try {
        source = openSource(path);
        sourcePages = QPDFPageDocumentHelper(*source).getAllPages();
    } catch (const QPDFExc& error) {
        // Poppler opened the file without a password. What qpdf cannot decrypt without one is either what
        // poppler does not read, the embedded files of a file encrypted for its attachments only, or the
        // whole file, which poppler then read as empty pages.
        if (error.getErrorCode() == qpdf_e_password)
            throw encryptsAttachmentsOnly(path) ? OCRError::attachmentsLocked()
                                                : OCRError::passwordProtected();
        throw OCRError::damagedPDF();
    } catch (const std::exception&) {
        throw OCRError::damagedPDF();
    }
    const int pageCount = document->numPages();
    // A damaged page tree (a wrong /Count) makes the two readers see different pages: writing the
    // pages of one while walking those of the other would drop pages.
    if (sourcePages.size() != size_t(pageCount)) throw OCRError::damagedPDF();
    if (PDFRewriting::isSigned(*source)) throw OCRError::signedPDF();

    try {
        QPDF& pdf = *source;
        InvisibleFonts fonts;
        QStringList recognizedTexts;
        double confidenceSum = 0;
        int pagesWithoutText = 0;

        // With a shared reader, which any thread may ask, the next page that is recognised is drawn
        // on a thread of its own while the recogniser, which works on one thread, reads the page
        // before. A session's reader answers only the thread that made it: there, one after the other.
        // A page drawn ahead is no longer wanted once the loop has ended, also by a cancellation or
        // an error: its reader is stopped then, so that the loop never waits for the reader's limit.
        PDFReading::SharedReader* const shared = PDFReading::SharedReader::current();
        std::optional<PagePlan> next;
        std::atomic<bool> aheadUnwanted = false;
        std::future<QImage> drawnAhead;
        const struct EndOfLoop {
            std::atomic<bool>& unwanted;
            ~EndOfLoop() { unwanted = true; }
        } endOfLoop{aheadUnwanted};
        PageImages images(path);
        for (int i = 0; i < pageCount; ++i) {
            if ((isCancelled && isCancelled()) || stopped()) throw OCRError::cancelled();
            const PagePlan plan =
                next ? *std::exchange(next, std::nullopt) : planOf(*document, sourcePages, images, i);
            std::vector<OCRTextLine> lines;
            if (plan.recognised) {
                const QImage image =
                    drawnAhead.valid() ? drawnAhead.get() : render(path, plan.drawing, stopWanted);
                if (shared && i + 1 < pageCount &&
                    (next = planOf(*document, sourcePages, images, i + 1))->recognised)
                    drawnAhead = std::async(std::launch::async, [&, drawing = next->drawing] {
                        const PDFReading::SharedReader::Use use(*shared);
                        return render(path, drawing, [&] { return aheadUnwanted.load() || stopped(); });
                    });
                OCRPageText recognized = recognize(image, languages);
                lines = OwnText::withoutOwnText(
                    onPage(std::move(recognized.lines), plan.drawing.covered, plan.g), plan.ownText);
                if (!plan.ownText.empty()) recognized = VisionOCR::pageText(lines);
                // A page whose own text is all the recogniser finds has its text.
                if (plan.ownText.empty() || !lines.empty()) ++pagesWithoutText;
                if (!recognized.text.isEmpty()) {
                    recognizedTexts << recognized.text;
                    confidenceSum += recognized.confidence;
                }
            }
            // A page that gives no text stays as it is.
            if (!lines.empty()) addLayer(pdf, sourcePages[size_t(i)], plan.g, lines, fonts);
            if (progress) progress(i + 1, pageCount);
        }
        // Writing and reading back the whole file grows with it.
        if (stopped()) throw OCRError::cancelled();
        SearchablePDFResult result;
        result.recognizedPages = int(recognizedTexts.size());
        result.pagesWithoutText = pagesWithoutText;
        result.confidence = result.recognizedPages > 0 ? confidenceSum / result.recognizedPages : 0.0;
        const auto finished = [&](const Poppler::Document& readBack) {
            result.text = PDFText::pagesText(readBack, std::numeric_limits<qsizetype>::max()).trimmed();
            if (result.text.isEmpty()) result.text = recognizedTexts.join(QStringLiteral("\n\n"));
            result.duration = double(clock.nsecsElapsed()) / 1e9;
            return result;
        };
        if (!fonts.standard.isInitialized()) {
            // No page received a text layer: there is nothing to write, the file stays as it is.
            result.pageCount = pageCount;
            return finished(*document);
        }
        InvisibleText::mapCodes(fonts.standard, fonts.codes);
        std::set<QPDFObjGen> compressed;
        compressStreams(fonts.standard, compressed);
        for (const auto& [reach, font] : fonts.reaching) compressStreams(font, compressed);
        for (const QPDFObjectHandle& layer : fonts.layers) compressStreams(layer, compressed);

        // The document as it was read, with its layer.
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        PDFRewriting::writeAsRead(writer, pdf);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        result.data =
            QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));

        const std::unique_ptr<Poppler::Document> written = PDFText::openReadable(result.data);
        if (!written) throw OCRError::writeFailed();
        result.pageCount = written->numPages();
        return finished(*written);
    } catch (const UserError&) {
        throw;
    } catch (const std::exception&) {
        throw OCRError::writeFailed();
    }
}

}  // namespace tessora::SearchablePDF
