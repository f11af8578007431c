#include "platform/PDFText.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QStringList>
#include <QTransform>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/Paths.h"
#include "platform/Unicode.h"

namespace tessora::PDFText {

namespace {

void dropMessage(const QString&, const QVariant&) {}

// The pages of the PDF read into `pdf` by qpdf, each holding the entries it inherits.
std::vector<QPDFPageObjectHelper> pagesHoldingInherited(QPDF& pdf) {
    QPDFPageDocumentHelper pages(pdf);
    pages.pushInheritedAttributesToPage();
    return pages.getAllPages();
}

// The pages of the file at `path`, read into `pdf` by qpdf, each holding the entries it inherits.
std::vector<QPDFPageObjectHelper> pagesOf(QPDF& pdf, const QString& path) {
    pdf.setSuppressWarnings(true);
    pdf.processFile(paths::native(path).constData());
    return pagesHoldingInherited(pdf);
}

// The operators a page may use beside drawing its one image and still show nothing but that image:
// graphics state, colours, paths that only clip, marked content and text state without text.
const std::set<std::string>& harmlessOperators() {
    static const std::set<std::string> operators = {
        "q",   "Q",  "cm",  "gs", "w",  "J",  "j",  "M",  "d",  "ri",  "i",   "CS",  "cs", "SC",
        "SCN", "sc", "scn", "G",  "g",  "RG", "rg", "K",  "k",  "m",   "l",   "c",   "v",  "y",
        "h",   "re", "W",   "W*", "n",  "BX", "EX", "MP", "DP", "BMC", "BDC", "EMC", "BT", "ET",
        "Tf",  "Td", "TD",  "Tm", "T*", "Tc", "Tw", "Tz", "TL", "Tr",  "Ts"};
    return operators;
}

// Whether a graphics state parameter dictionary (gs) leaves the pixels of an image as they are: it sets
// nothing but line, text and device parameters, which an image drawn on screen does not use, and no soft
// mask, constant alpha below 1, blend mode or transfer function that would hide or change them.
bool keepsPixels(QPDFObjectHandle state) {
    if (!state.isDictionary()) return false;
    static const std::set<std::string> unused = {"/Type", "/LW",  "/LC",  "/LJ",  "/ML",  "/D",  "/RI",
                                                 "/FL",   "/SM",  "/SA",  "/Font", "/OP", "/op", "/OPM",
                                                 "/AIS",  "/TK",  "/HT",  "/BG",  "/BG2", "/UCR", "/UCR2"};
    for (auto [key, value] : state.ditems()) {
        if (unused.count(key)) continue;
        if ((key == "/CA" || key == "/ca") && value.isNumber() && value.getNumericValue() >= 1) continue;
        if (key == "/SMask" && value.isNameAndEquals("/None")) continue;
        if (key == "/BM" && (value.isNameAndEquals("/Normal") || value.isNameAndEquals("/Compatible")))
            continue;
        if ((key == "/TR" || key == "/TR2") &&
            (value.isNameAndEquals("/Identity") || value.isNameAndEquals("/Default")))
            continue;
        return false;
    }
    return true;
}

// A clip that leaves this much of the image outside, in points, still shows it whole: producers round the
// page's size that they clip to.
constexpr double clipTolerance = 0.1;

// Follows a page's content for the one image it draws: the image's matrix at the moment it is drawn,
// its size in pixels; nothing once the content paints anything else, or a second image. It also notes
// whether the page shows that image whole and unaltered: not cut by a clip, not under a graphics state
// that could hide or change its pixels, not in optional content.
class OneImage : public QPDFObjectHandle::ParserCallbacks {
public:
    explicit OneImage(QPDFObjectHandle resources)
        : images_(resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull()),
          states_(resources.isDictionary() ? resources.getKey("/ExtGState") : QPDFObjectHandle::newNull()) {}

    // The image drawn: its matrix at that moment, its size in pixels, its stream and whether the page
    // shows all of its pixels as they are.
    struct Drawn {
        QTransform matrix;
        QSize pixels;
        QPDFObjectHandle stream;
        bool shownWhole = false;
    };
    std::optional<Drawn> image() const {
        if (failed_ || !image_) return std::nullopt;
        return image_;
    }

    void handleObject(QPDFObjectHandle object) override {
        if (failed_) return;
        if (!object.isOperator()) {
            operands_.push_back(object);
            // No operator of those allowed takes more.
            if (operands_.size() > 32) fail();
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "q") {
            if (saved_.size() > 64) return fail();
            saved_.push_back(state_);
        } else if (op == "Q") {
            if (!saved_.empty()) {
                state_ = saved_.back();
                saved_.pop_back();
            }
        } else if (op == "cm") {
            if (operands_.size() != 6) return fail();
            double m[6];
            for (int i = 0; i < 6; ++i) {
                if (!operands_[size_t(i)].isNumber()) return fail();
                m[i] = operands_[size_t(i)].getNumericValue();
            }
            state_.matrix = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) * state_.matrix;
        } else if (op == "re") {
            addRectangle();
        } else if (op == "m" || op == "l" || op == "c" || op == "v" || op == "y" || op == "h") {
            pathIsRectangles_ = false;
        } else if (op == "W" || op == "W*") {
            clips_ = true;
        } else if (op == "n") {
            endPath();
        } else if (op == "gs") {
            if (operands_.size() != 1 || !operands_[0].isName() || !states_.isDictionary() ||
                !keepsPixels(states_.getKey(operands_[0].getName())))
                state_.altered = true;
        } else if (op == "BDC" || op == "BMC") {
            if (marks_.size() > 64) return fail();
            marks_.push_back(op == "BDC" && !operands_.empty() && operands_[0].isNameAndEquals("/OC"));
        } else if (op == "EMC") {
            if (!marks_.empty()) marks_.pop_back();
        } else if (op == "Do") {
            if (image_ || operands_.size() != 1 || !operands_[0].isName() || !images_.isDictionary())
                return fail();
            QPDFObjectHandle xobject = images_.getKey(operands_[0].getName());
            if (!xobject.isStream()) return fail();
            QPDFObjectHandle dict = xobject.getDict();
            QPDFObjectHandle width = dict.getKey("/Width"), height = dict.getKey("/Height");
            if (!dict.getKey("/Subtype").isNameAndEquals("/Image") || !width.isInteger() ||
                !height.isInteger() || width.getIntValue() <= 0 || height.getIntValue() <= 0 ||
                width.getIntValue() > 1'000'000 || height.getIntValue() > 1'000'000)
                return fail();
            image_ = Drawn{state_.matrix, QSize(int(width.getIntValue()), int(height.getIntValue())), xobject,
                           showsWhole(dict)};
        } else if (!harmlessOperators().count(op)) {
            return fail();
        }
        operands_.clear();
    }

    void handleEOF() override {}

private:
    // What of the graphics state decides whether the image shows whole: the matrix, the clip as a
    // rectangle in the page's space (none: nothing clipped), whether a clip of another shape cuts into
    // what is drawn, and whether a graphics state set could hide or change pixels.
    struct State {
        QTransform matrix;
        std::optional<QRectF> clip;
        bool clippedOtherwise = false;
        bool altered = false;
    };

    void fail() {
        failed_ = true;
        terminateParsing();
    }

    static bool axisAligned(const QTransform& m) {
        return (m.m12() == 0 && m.m21() == 0) || (m.m11() == 0 && m.m22() == 0);
    }

    void addRectangle() {
        if (operands_.size() != 4 || !axisAligned(state_.matrix)) {
            pathIsRectangles_ = false;
            return;
        }
        double r[4];
        for (int i = 0; i < 4; ++i) {
            if (!operands_[size_t(i)].isNumber()) {
                pathIsRectangles_ = false;
                return;
            }
            r[i] = operands_[size_t(i)].getNumericValue();
        }
        path_.push_back(state_.matrix.mapRect(QRectF(r[0], r[1], r[2], r[3]).normalized()));
    }

    // A path ended without painting: where it was marked as a clip, the clip becomes its intersection with
    // the path, which is kept as a rectangle where the path is one.
    void endPath() {
        if (clips_) {
            if (pathIsRectangles_ && path_.size() == 1)
                state_.clip = state_.clip ? state_.clip->intersected(path_[0]) : path_[0];
            else
                state_.clippedOtherwise = true;
        }
        path_.clear();
        pathIsRectangles_ = true;
        clips_ = false;
    }

    bool showsWhole(QPDFObjectHandle dict) const {
        if (state_.altered || state_.clippedOtherwise || !dict.getKey("/OC").isNull()) return false;
        if (std::find(marks_.begin(), marks_.end(), true) != marks_.end()) return false;
        if (!state_.clip) return true;
        const QRectF area = state_.matrix.mapRect(QRectF(0, 0, 1, 1));
        return state_.clip->adjusted(-clipTolerance, -clipTolerance, clipTolerance, clipTolerance)
            .contains(area);
    }

    QPDFObjectHandle images_, states_;
    std::vector<QPDFObjectHandle> operands_;
    State state_;
    std::vector<State> saved_;
    std::vector<QRectF> path_;
    bool pathIsRectangles_ = true, clips_ = false;
    // For each marked-content sequence open, whether it is optional content, which may be hidden.
    std::vector<bool> marks_;
    std::optional<Drawn> image_;
    bool failed_ = false;
};

// The one image the page draws and nothing else (OneImage); none where qpdf cannot read its content.
std::optional<OneImage::Drawn> oneImageOf(QPDFPageObjectHelper& page) {
    try {
        OneImage content(page.getObjectHandle().getKey("/Resources"));
        page.parseContents(&content);
        return content.image();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Takes a stream's decoded bytes up to a bound, and throws beyond it: an image's data that inflates to
// more than its pixels is not held whole.
class BoundedBuffer : public Pipeline {
public:
    explicit BoundedBuffer(size_t bound) : Pipeline("bounded", nullptr), bound_(bound) {}
    void write(const unsigned char* data, size_t length) override {
        if (length > bound_ - bytes.size()) throw std::length_error("more data than pixels");
        bytes.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    std::string bytes;

private:
    size_t bound_;
};

// The pixels of an image XObject of `size` pixels where the file holds them plainly: unfiltered,
// Flate-compressed or a JPEG, in DeviceGray or DeviceRGB with 8 bits per component, without a decode
// array, a mask or a soft mask; a null image otherwise, which only drawing the page shows as it is.
QImage plainPixels(QPDFObjectHandle stream, QSize size) {
    QPDFObjectHandle dict = stream.getDict();
    for (const char* key : {"/Decode", "/Mask", "/SMask", "/SMaskInData", "/DecodeParms"})
        if (!dict.getKey(key).isNull()) return {};
    if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue()) return {};
    QPDFObjectHandle bits = dict.getKey("/BitsPerComponent"), space = dict.getKey("/ColorSpace");
    const bool grey = space.isNameAndEquals("/DeviceGray");
    if (!bits.isInteger() || bits.getIntValue() != 8 || (!grey && !space.isNameAndEquals("/DeviceRGB")))
        return {};
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
    if (filter.isNameAndEquals("/DCTDecode")) {
        const std::shared_ptr<Buffer> data = stream.getRawStreamData();
        const QImage image = QImage::fromData(data->getBuffer(), int(data->getSize()), "JPG");
        const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
        return image.size() == size && image.format() == format ? image : QImage();
    }
    if (!filter.isNull() && !filter.isNameAndEquals("/FlateDecode")) return {};
    const size_t row = size_t(size.width()) * (grey ? 1 : 3);
    BoundedBuffer data(row * size_t(size.height()));
    if (!stream.pipeStreamData(&data, 0, qpdf_dl_generalized, true) ||
        data.bytes.size() < row * size_t(size.height()))
        return {};
    QImage image(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull()) return {};
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), data.bytes.data() + row * size_t(y), row);
    return image;
}

std::unique_ptr<Poppler::Document> unlessLocked(std::unique_ptr<Poppler::Document> document) {
    if (document && document->isLocked()) return nullptr;
    return document;
}

// Poppler sets up its global parameters (font and encoding tables) with the first open document and
// drops them with the last one. One small document held for the whole run keeps them, so that opening
// one PDF after another does not set them up anew each time (about 15 % of the time of reading a short
// PDF's text). It is never released, as poppler's own state may be gone by the end of the process.
void keepPopplerSetUp() {
    static const Poppler::Document* const kept =
        Poppler::Document::loadFromData(
            QByteArrayLiteral("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                              "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                              "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>endobj\n"
                              "trailer<</Root 1 0 R>>\n%%EOF\n"))
            .release();
    Q_UNUSED(kept);
}

void silencePoppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        Poppler::setDebugErrorFunction(dropMessage, QVariant());
        keepPopplerSetUp();
    });
}

// A box as a rectangle with its corners ordered; null when it is no rectangle.
QRectF ordered(QPDFObjectHandle box) {
    if (!box.isRectangle()) return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                  QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

}  // namespace

std::unique_ptr<Poppler::Document> open(const QString& path) {
    silencePoppler();
    return unlessLocked(Poppler::Document::load(path));
}

namespace {

// `document` as openReadable gives it, `read` reading the same PDF into qpdf.
std::unique_ptr<Poppler::Document> readable(std::unique_ptr<Poppler::Document> document,
                                            const std::function<void(QPDF&)>& read) {
    if (!document || !needsRewrite(*document)) return document;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        read(pdf);
        const std::vector<QPDFPageObjectHelper> all = pagesHoldingInherited(pdf);
        if (all.empty()) return document;
        // One flat page tree that counts the pages qpdf found (their inherited entries are on them now).
        QPDFObjectHandle tree = pdf.getRoot().getKey("/Pages");
        std::vector<QPDFObjectHandle> kids;
        for (QPDFPageObjectHelper page : all) {
            QPDFObjectHandle object = page.getObjectHandle();
            object.replaceKey("/Parent", tree);
            kids.push_back(object);
            QPDFObjectHandle crop = object.getKey("/CropBox");
            if (!crop.isRectangle()) continue;
            const QPDFObjectHandle::Rectangle c = crop.getArrayAsRectangle();
            const QPDFObjectHandle::Rectangle m = page.getMediaBox().getArrayAsRectangle();
            const bool overlaps = std::max(c.llx, c.urx) > std::min(m.llx, m.urx) &&
                                  std::min(c.llx, c.urx) < std::max(m.llx, m.urx) &&
                                  std::max(c.lly, c.ury) > std::min(m.lly, m.ury) &&
                                  std::min(c.lly, c.ury) < std::max(m.lly, m.ury);
            if (!overlaps) object.removeKey("/CropBox");
        }
        tree.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
        tree.replaceKey("/Count", QPDFObjectHandle::newInteger(qlonglong(kids.size())));
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        std::unique_ptr<Poppler::Document> rewritten = openData(
            QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize())));
        return rewritten && rewritten->numPages() > 0 ? std::move(rewritten) : std::move(document);
    } catch (const std::exception&) {
        return document;
    }
}

}  // namespace

std::unique_ptr<Poppler::Document> openReadable(const QString& path) {
    return readable(open(path), [&](QPDF& pdf) { pdf.processFile(paths::native(path).constData()); });
}

std::unique_ptr<Poppler::Document> openReadable(const QByteArray& data) {
    return readable(openData(data), [&](QPDF& pdf) {
        pdf.processMemoryFile("data", data.constData(), size_t(data.size()));
    });
}

bool needsRewrite(const Poppler::Document& document, int pages) {
    const int count = document.numPages();
    if (count <= 0) return true;
    for (int index = 0; index < (pages < 0 ? count : std::min(count, pages)); ++index) {
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        if (page && page->pageSizeF().isEmpty()) return true;
    }
    return false;
}

std::unique_ptr<Poppler::Document> openData(const QByteArray& data) {
    silencePoppler();
    return unlessLocked(Poppler::Document::loadFromData(data));
}

std::optional<int> lockedPageCount(const QString& path) {
    silencePoppler();
    const std::unique_ptr<Poppler::Document> locked(Poppler::Document::load(path));
    if (!locked || !locked->isLocked()) return std::nullopt;
    // Without the password poppler reads nothing of the file, yet the page tree's dictionaries are not
    // encrypted, only strings and streams are. Read with the trailer's encryption entry renamed, the
    // file shows its page tree unless that lies inside an (encrypted) object stream.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    QByteArray bytes = file.readAll();
    const qsizetype entry = bytes.lastIndexOf("/Encrypt");
    if (entry < 0) return 0;
    bytes[entry + 7] = '_';
    const std::unique_ptr<Poppler::Document> plain(Poppler::Document::loadFromData(bytes));
    if (!plain || plain->isLocked()) return 0;
    return std::max(0, plain->numPages());
}

std::vector<QRectF> cropBoxes(const QString& path) {
    std::vector<QRectF> boxes;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(paths::native(path).constData());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            const QRectF media = ordered(page.getMediaBox());
            QRectF crop = ordered(page.getCropBox(false, false));
            if (!crop.isValid() || !media.isValid()) {
                boxes.push_back(media);
                continue;
            }
            // As poppler takes it: along an axis where the crop box is longer than the media box, the
            // media box's extent; then cut to the media box.
            if (crop.width() > media.width()) crop.setLeft(media.left()), crop.setRight(media.right());
            if (crop.height() > media.height()) crop.setTop(media.top()), crop.setBottom(media.bottom());
            boxes.push_back(crop.intersected(media));
        }
    } catch (const std::exception&) {
        boxes.clear();
    }
    return boxes;
}

std::vector<std::optional<PageImage>> pageImages(const QString& path) {
    std::vector<std::optional<PageImage>> images;
    try {
        QPDF pdf;
        for (QPDFPageObjectHelper& page : pagesOf(pdf, path)) {
            std::optional<PageImage> found;
            if (const std::optional<OneImage::Drawn> image = oneImageOf(page)) {
                const QTransform& matrix = image->matrix;
                // The image's own axes lie along the page's (mirrored or not), or turned by a quarter.
                const bool straight = matrix.m12() == 0 && matrix.m21() == 0;
                const bool turned = matrix.m11() == 0 && matrix.m22() == 0;
                if (straight || turned)
                    found = PageImage{turned ? image->pixels.transposed() : image->pixels,
                                      matrix.mapRect(QRectF(0, 0, 1, 1)).normalized()};
            }
            images.push_back(found);
        }
    } catch (const std::exception&) {
        images.clear();
    }
    return images;
}

QImage storedPageImage(const QString& path, int pageIndex) {
    try {
        QPDF pdf;
        std::vector<QPDFPageObjectHelper> pages = pagesOf(pdf, path);
        if (pageIndex < 0 || size_t(pageIndex) >= pages.size()) return {};
        QPDFPageObjectHelper& page = pages[size_t(pageIndex)];
        const std::optional<OneImage::Drawn> image = oneImageOf(page);
        // Upright (its first row at the top, its first column on the left) and shown whole: pixels the page
        // hides are not the page's to read.
        if (!image || !image->shownWhole || image->matrix.m12() != 0 || image->matrix.m21() != 0 ||
            !(image->matrix.m11() > 0) || !(image->matrix.m22() > 0))
            return {};
        const QImage pixels = plainPixels(image->stream, image->pixels);
        QPDFObjectHandle rotate = page.getObjectHandle().getKey("/Rotate");
        const long long turn = rotate.isInteger() ? (rotate.getIntValue() % 360 + 360) % 360 : 0;
        if (pixels.isNull() || turn % 90 != 0) return {};
        return turn == 0 ? pixels : pixels.transformed(QTransform().rotate(double(turn)));
    } catch (const std::exception&) {
        return {};
    }
}

QString pageText(const Poppler::Page& page) {
    // Poppler keeps a line of the page's text only where the middle of its box lies inside the
    // rectangle asked for. In vertical writing it gives each character a box half a character to the
    // right of its glyph (and a character above it), so a column whose glyphs reach the page's right
    // edge went missing whole. The rectangle therefore reaches far beyond the right edge: poppler has
    // already left out every character that starts beyond the page, so what it adds is such a column
    // (and, in horizontal writing, a last character cut by the edge). An empty rectangle would read the
    // crop box in the page's own coordinates, which loses text on turned pages and on offset media boxes.
    constexpr double beyondRightEdge = 1e6;
    const QSizeF size = page.pageSizeF();
    return page.text(QRectF(0, 0, size.width() + beyondRightEdge, size.height()));
}

QString pagesText(const Poppler::Document& document, qsizetype maxCharacters) {
    QStringList texts;
    qsizetype characters = 0;
    const int pages = document.numPages();
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        if (!page) continue;
        QString text = pageText(*page);
        if (text.isEmpty()) continue;
        characters += unicode::graphemeCount(text);
        texts << std::move(text);
        if (characters >= maxCharacters) break;
    }
    return unicode::leftGraphemes(texts.join(QStringLiteral("\n\n")), maxCharacters);
}

}  // namespace tessora::PDFText
