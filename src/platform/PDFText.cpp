#include "platform/PDFText.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <mutex>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/Paths.h"
#include "platform/Unicode.h"

namespace tessora::PDFText {

namespace {

void dropMessage(const QString&, const QVariant&) {}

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

// Whether poppler sees no page, or a page of no size.
bool needsRewrite(const Poppler::Document& document) {
    const int pages = document.numPages();
    if (pages <= 0) return true;
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        if (page && page->pageSizeF().isEmpty()) return true;
    }
    return false;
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

std::unique_ptr<Poppler::Document> openReadable(const QString& path) {
    std::unique_ptr<Poppler::Document> document = open(path);
    if (!document || !needsRewrite(*document)) return document;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(paths::native(path).constData());
        QPDFPageDocumentHelper pages(pdf);
        pages.pushInheritedAttributesToPage();
        const std::vector<QPDFPageObjectHelper> all = pages.getAllPages();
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
