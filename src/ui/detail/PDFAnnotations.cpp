/*
 * Adds highlights or a text note to a PDF by changing its object tree in memory and writing the
 * document out anew. Both entry points take the same path: open, find the page, build an
 * annotation dictionary, attach it with addToPage() and end in writeBack(), which writes a
 * temporary file and commits it over the original. Until that commit the file at the URL is only
 * read, so a failure before it leaves the file as it was. Exceptions derived from std::exception
 * in these steps become an empty Outcome.
 */
#include "ui/detail/PDFAnnotations.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <memory>
#include <optional>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <string>
#include <vector>

#include "platform/Leftovers.h"
#include "platform/PDFRewriting.h"
#include "platform/TemporaryFile.h"

namespace tessora::PDFAnnotations {

namespace {

// The desktop's yellow, as red, green and blue from 0 to 1.
constexpr double yellow[3] = {1.0, 0.8, 0.0};
constexpr double highlightOpacity = 0.35;
// The side of the note's square in page units, 1/72 inch unless the page sets another unit.
constexpr double noteSize = 24;
// The Print bit of an annotation's /F entry: the annotation is also printed.
constexpr int printFlag = 4;

// One hook for the whole process, made at first use; while it is empty writeBack() skips it.
std::function<void(const QString&)>& beforeReplace() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// Fixed-point with at most four decimals, because PDF syntax has no exponent notation.
std::string number(double value) { return QUtil::double_to_string(value, 4); }
QPDFObjectHandle real(double value) { return QPDFObjectHandle::newReal(value, 4); }

QPDFObjectHandle yellowColour() {
    return QPDFObjectHandle::newArray(
        std::vector<QPDFObjectHandle>{real(yellow[0]), real(yellow[1]), real(yellow[2])});
}

// The document at `url`, or null when it cannot be read as a PDF (also one locked by a password).
std::unique_ptr<QPDF> openDocument(const QString& url) {
    try {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        // qpdf keeps this file open and fetches objects from it as they are needed, also during
        // the later write, so the output must not go straight over it.
        pdf->processFile(QFile::encodeName(url).constData());
        return pdf;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Adds an annotation dictionary to a page's /Annots, keeping those already there.
void addToPage(QPDF& pdf, QPDFPageObjectHelper& page, QPDFObjectHandle annotation) {
    // Object handles share the dictionary they stand for, so replacing a key here changes the page
    // in the document.
    QPDFObjectHandle pageObject = page.getObjectHandle();
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/P", pageObject);
    annotation.replaceKey("/F", QPDFObjectHandle::newInteger(printFlag));
    QPDFObjectHandle annotations = pageObject.getKey("/Annots");
    // A missing /Annots reads as null and gets a new array too. The array is attached before it is
    // filled, which works because the page and this handle share it.
    if (!annotations.isArray()) {
        annotations = QPDFObjectHandle::newArray();
        pageObject.replaceKey("/Annots", annotations);
    }
    // An indirect object gives the annotation a number of its own, so other objects can refer to
    // it.
    annotations.appendItem(pdf.makeIndirectObject(annotation));
}

// The rectangle with its corners ordered, or absent when it marks nothing.
std::optional<QPDFObjectHandle::Rectangle> usable(const QRectF& bounds) {
    // PDF's y axis points up, so top(), the smaller y, becomes the lower edge: x 50, y 700, width
    // 100, height 12 gives the corners (50, 700) and (150, 712).
    const QRectF rect = bounds.normalized();
    // This test is needed beside the one for zero size, as a NaN width is not equal to 0 and would
    // pass it.
    if (!(std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.right()) &&
          std::isfinite(rect.bottom())))
        return std::nullopt;
    if (rect.width() == 0 || rect.height() == 0) return std::nullopt;
    return QPDFObjectHandle::Rectangle(rect.left(), rect.top(), rect.right(), rect.bottom());
}

// Builds the highlight twice over: as an appearance stream that draws the rectangle, and as the
// plain entries /QuadPoints, /C and /CA for readers that draw highlights themselves. Colour and
// opacity come from the same constants in both, so a change reaches both.
QPDFObjectHandle highlight(QPDF& pdf, const QPDFObjectHandle::Rectangle& r) {
    // Drawn multiplied onto the page, so the text below stays as dark as it was.
    QPDFObjectHandle resources =
        QPDFObjectHandle::parse("<< /ExtGState << /GS0 << /Type /ExtGState /BM /Multiply /CA " +
                                number(highlightOpacity) + " /ca " + number(highlightOpacity) + " >> >> >>");
    // The "re" operator takes a corner with width and height, not two corners: (50, 700) to (150,
    // 712) is written as "50 700 100 12 re". "/GS0 gs" must come before the fill for the blend
    // mode and opacity to apply to it.
    const std::string content = "/GS0 gs " + number(yellow[0]) + ' ' + number(yellow[1]) + ' ' +
                                number(yellow[2]) + " rg " + number(r.llx) + ' ' + number(r.lly) + ' ' +
                                number(r.urx - r.llx) + ' ' + number(r.ury - r.lly) + " re f\n";
    QPDFObjectHandle appearance = pdf.newStream(content);
    QPDFObjectHandle form = appearance.getDict();
    form.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    form.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    // The box equals the annotation's /Rect, so the stream can draw in page coordinates and is
    // neither moved nor scaled.
    form.replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(r));
    form.replaceKey("/Resources", resources);

    QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Highlight"));
    annotation.replaceKey("/Rect", QPDFObjectHandle::newFromRectangle(r));
    // Upper left, upper right, lower left, lower right: the order every reader expects.
    annotation.replaceKey("/QuadPoints", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                             real(r.llx), real(r.ury), real(r.urx), real(r.ury), real(r.llx),
                                             real(r.lly), real(r.urx), real(r.lly)}));
    annotation.replaceKey("/C", yellowColour());
    annotation.replaceKey("/CA", real(highlightOpacity));
    QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
    appearances.replaceKey("/N", appearance);
    annotation.replaceKey("/AP", appearances);
    return annotation;
}

// Hands what qpdf writes straight to the temporary file: a large scan is never held twice in memory.
class ToFile : public Pipeline {
public:
    // The null pointer means that no further pipeline follows; this one is the end of the chain.
    // It holds the file by reference, so the file must outlive it.
    explicit ToFile(TemporaryFile& file) : Pipeline("temporary file", nullptr), file_(file) {}
    void write(unsigned char const* data, size_t size) override {
        file_.write(reinterpret_cast<const char*>(data), size);
    }
    // Nothing is left to do at the end of the data; writeBack() commits the file itself after the
    // writer has returned.
    void finish() override {}

private:
    TemporaryFile& file_;
};

// Writes the whole document into `workFolder` (beside `url` when empty) and renames it over the file.
Outcome writeBack(QPDF& pdf, const QString& url, const QString& workFolder) {
    // Writing a signed document anew would invalidate its signature, so it is reported and left
    // alone. The annotations added in memory are dropped with the QPDF object.
    if (PDFRewriting::isSigned(pdf)) return {.signedPDF = true};
    try {
        TemporaryFile file(workFolder.isEmpty() ? QFileInfo(url).absolutePath() : workFolder,
                           leftovers::annotatedFile.newName(QStringLiteral(".pdf")));
        ToFile output(file);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&output);
        // Nothing but the new annotations changes.
        PDFRewriting::writeAsRead(writer, pdf);
        writer.write();
        // At this point the new document has been written out, while the URL still names the old
        // one. A std::exception thrown by the hook skips the commit.
        if (beforeReplace()) beforeReplace()(file.path());
        file.commit(url);
        return {.written = true};
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// Takes requests one by one: one with a page out of range or an unusable rectangle is skipped and
// the others still go in. With three pages, indices 0 to 2 are accepted, -1 and 3 are not. All
// accepted highlights share a single write at the end.
Outcome addHighlights(const QString& url, const QList<Highlight>& highlights, const QString& workFolder) {
    std::unique_ptr<QPDF> pdf = openDocument(url);
    if (!pdf) return {};
    try {
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
        int added = 0;
        for (const Highlight& request : highlights) {
            if (request.pageIndex < 0 || size_t(request.pageIndex) >= pages.size()) continue;
            const auto rect = usable(request.bounds);
            if (!rect) continue;
            addToPage(*pdf, pages[size_t(request.pageIndex)], highlight(*pdf, *rect));
            ++added;
        }
        // Without a usable request the file is not rewritten.
        if (added == 0) return {};
    } catch (const std::exception&) {
        return {};
    }
    return writeBack(*pdf, url, workFolder);
}

Outcome addNote(const QString& url, int pageIndex, const QString& text, const QString& workFolder) {
    std::unique_ptr<QPDF> pdf = openDocument(url);
    if (!pdf) return {};
    try {
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
        if (pageIndex < 0 || size_t(pageIndex) >= pages.size()) return {};
        QPDFPageObjectHelper& page = pages[size_t(pageIndex)];
        QPDFObjectHandle mediaBox = page.getMediaBox();
        // Without a proper media box there is no centre to place the note at, so nothing is
        // written.
        if (!mediaBox.isRectangle()) return {};
        const QPDFObjectHandle::Rectangle box = mediaBox.getArrayAsRectangle();
        // The note's lower left corner lies at the centre of the page: a media box of 0 0 595 842
        // gives x 297.5 and y 421, and with noteSize the rectangle ends at 321.5 and 445.
        const double x = (box.llx + box.urx) / 2;
        const double y = (box.lly + box.ury) / 2;

        QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
        annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Text"));
        annotation.replaceKey("/Rect",
                              QPDFObjectHandle::newFromRectangle({x, y, x + noteSize, y + noteSize}));
        // Both sides use UTF-8 here, and qpdf picks the PDF string encoding that can hold the
        // text, so umlauts and other scripts survive.
        annotation.replaceKey("/Contents", QPDFObjectHandle::newUnicodeString(text.toStdString()));
        annotation.replaceKey("/C", yellowColour());
        // The note has no appearance stream, unlike a highlight; the reader draws its own icon for
        // this name.
        annotation.replaceKey("/Name", QPDFObjectHandle::newName("/Note"));
        addToPage(*pdf, page, annotation);
    } catch (const std::exception&) {
        return {};
    }
    return writeBack(*pdf, url, workFolder);
}

namespace detail {

// Replaces the hook set before; an empty function removes it.
void setBeforeReplace(std::function<void(const QString&)> hook) { beforeReplace() = std::move(hook); }

}  // namespace detail

}  // namespace tessora::PDFAnnotations
