#include "ocr/SearchablePDF.h"

#include <poppler-qt6.h>

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <utility>

#include "ocr/InvisibleText.h"
#include "ocr/VisionOCR.h"
#include "platform/PDFText.h"
#include "platform/Unicode.h"
#include "text/PDFReading.h"

namespace tessora::SearchablePDF {

namespace {

using Rectangle = QPDFObjectHandle::Rectangle;

// A page with fewer characters of its own text than this is recognised.
constexpr qsizetype recognitionThreshold = 20;
// Rendering: at most this many pixels on the longer side, at most 300 pixels per inch.
constexpr double maximumPixels = 5000;
constexpr double maximumScale = 300.0 / 72.0;
// Outline levels below the root that are carried over.
constexpr int outlineDepthLimit = 32;

// Resource names on the new pages.
const std::string pageFormName = "TessoraPage";
const std::string fontName = "TessoraOCR";

// How a source page lands on its new page: upright, with its media box from (0, 0).
struct PageGeometry {
    QPDFMatrix matrix;  // source user space → new page
    double width = 0;   // new page size in points
    double height = 0;
};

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

Rectangle normalised(const Rectangle& r) {
    return Rectangle(std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
                     std::max(r.lly, r.ury));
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
    QPDFPageDocumentHelper(*pdf).pushInheritedAttributesToPage();
    return pdf;
}

// The new page of each source page, by the source page's object.
using PageMap = std::map<QPDFObjGen, QPDFObjectHandle>;

// A value of the source as a value of `out`. Indirect objects go through qpdf's copy, which leaves
// references to the source's pages and page tree inside them null, as those are not part of `out`; a
// direct reference to a page becomes its new page (null when it has none), one to a node of the page
// tree becomes null; direct arrays and dictionaries are rebuilt around their copied items.
// A node of the page tree never reaches qpdf's copy: it answers one with no object at all, which the
// writer cannot write and the document cannot even free, and later copies that refer to the node get
// that same nothing.
QPDFObjectHandle copiedValue(QPDF& out, QPDFObjectHandle value, const PageMap& pages = {}) {
    if (value.isIndirect()) {
        if (value.isPageObject()) {
            const auto found = pages.find(value.getObjGen());
            return found == pages.end() ? QPDFObjectHandle::newNull() : found->second;
        }
        if (value.isPagesObject()) return QPDFObjectHandle::newNull();
        QPDFObjectHandle copy = out.copyForeignObject(value);
        return copy.isInitialized() ? copy : QPDFObjectHandle::newNull();
    }
    if (value.isArray()) {
        std::vector<QPDFObjectHandle> items;
        for (QPDFObjectHandle item : value.aitems()) items.push_back(copiedValue(out, item, pages));
        return QPDFObjectHandle::newArray(items);
    }
    if (value.isDictionary()) {
        QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
        for (const auto& [key, item] : value.ditems()) copy.replaceKey(key, copiedValue(out, item, pages));
        return copy;
    }
    return value.unsafeShallowCopy();
}

// --- destinations, for outline items and links ---

std::optional<double> numberOf(QPDFObjectHandle value) {
    if (value.isNumber()) return value.getNumericValue();
    return std::nullopt;
}

QPDFObjectHandle numberOrNull(std::optional<double> value) {
    return value ? QPDFObjectHandle::newReal(*value, 4, true) : QPDFObjectHandle::newNull();
}

// A point through an axis-aligned matrix, where either coordinate may be unspecified.
std::pair<std::optional<double>, std::optional<double>> transformPoint(const QPDFMatrix& m,
                                                                       std::optional<double> x,
                                                                       std::optional<double> y) {
    const bool swapped = m.a == 0;
    std::optional<double> nx, ny;
    if (swapped) {
        if (y) nx = m.c * *y + m.e;
        if (x) ny = m.b * *x + m.f;
    } else {
        if (x) nx = m.a * *x + m.e;
        if (y) ny = m.d * *y + m.f;
    }
    return {nx, ny};
}

class Destinations {
public:
    Destinations(QPDF& source, std::vector<QPDFObjectHandle>& newPages,
                 const std::vector<PageGeometry>& geometry)
        : outlines_(source), newPages_(newPages), geometry_(geometry) {
        int index = 0;
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(source).getAllPages())
            pageIndex_.emplace(page.getObjectHandle().getObjGen(), index++);
    }

    QPDFOutlineDocumentHelper& outlines() { return outlines_; }

    // The explicit destination of a /Dest value or a go-to action, on the new pages; null when it
    // has none or its page is not among them.
    QPDFObjectHandle translate(QPDFObjectHandle dest) {
        if (dest.isName() || dest.isString()) dest = outlines_.resolveNamedDest(dest);
        if (dest.isDictionary()) dest = dest.getKey("/D");
        if (!dest.isArray() || dest.getArrayNItems() < 2) return QPDFObjectHandle::newNull();
        QPDFObjectHandle page = dest.getArrayItem(0);
        if (!page.isIndirect()) return QPDFObjectHandle::newNull();
        const auto found = pageIndex_.find(page.getObjGen());
        if (found == pageIndex_.end() || found->second >= int(newPages_.size()))
            return QPDFObjectHandle::newNull();
        const QPDFMatrix& m = geometry_[size_t(found->second)].matrix;
        const bool swapped = m.a == 0;
        QPDFObjectHandle kind = dest.getArrayItem(1);
        const std::string type = kind.isName() ? kind.getName() : "/Fit";
        auto arg = [&](int i) { return numberOf(dest.getArrayItem(i)); };
        std::vector<QPDFObjectHandle> items{newPages_[size_t(found->second)]};
        if (type == "/XYZ") {
            const auto [x, y] = transformPoint(m, arg(2), arg(3));
            items.push_back(QPDFObjectHandle::newName("/XYZ"));
            items.push_back(numberOrNull(x));
            items.push_back(numberOrNull(y));
            items.push_back(dest.getArrayNItems() > 4 && dest.getArrayItem(4).isNumber()
                                ? dest.getArrayItem(4)
                                : QPDFObjectHandle::newNull());
        } else if (type == "/FitH" || type == "/FitBH" || type == "/FitV" || type == "/FitBV") {
            const bool bounded = type.size() == 6;
            const bool horizontal = type.back() == 'H';
            const auto [x, y] = horizontal ? transformPoint(m, std::nullopt, arg(2))
                                           : transformPoint(m, arg(2), std::nullopt);
            const bool nowHorizontal = horizontal != swapped;
            items.push_back(QPDFObjectHandle::newName(std::string(bounded ? "/FitB" : "/Fit") +
                                                      (nowHorizontal ? "H" : "V")));
            items.push_back(numberOrNull(nowHorizontal ? y : x));
        } else if (type == "/FitR" && dest.getArrayNItems() >= 6 && arg(2) && arg(3) && arg(4) && arg(5)) {
            const Rectangle r =
                normalised(m.transformRectangle(Rectangle(*arg(2), *arg(3), *arg(4), *arg(5))));
            items.push_back(QPDFObjectHandle::newName("/FitR"));
            for (double v : {r.llx, r.lly, r.urx, r.ury})
                items.push_back(QPDFObjectHandle::newReal(v, 4, true));
        } else {
            items.push_back(QPDFObjectHandle::newName(type == "/FitB" ? "/FitB" : "/Fit"));
        }
        return QPDFObjectHandle::newArray(items);
    }

    // The destination of an outline item or link annotation (/Dest, else a go-to action's /D).
    QPDFObjectHandle of(QPDFObjectHandle item) {
        if (item.hasKey("/Dest")) return translate(item.getKey("/Dest"));
        QPDFObjectHandle action = item.getKey("/A");
        if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
            return translate(action.getKey("/D"));
        return QPDFObjectHandle::newNull();
    }

private:
    QPDFOutlineDocumentHelper outlines_;
    std::vector<QPDFObjectHandle>& newPages_;
    const std::vector<PageGeometry>& geometry_;
    std::map<QPDFObjGen, int> pageIndex_;
};

// --- outline ---

class OutlineCopier {
public:
    OutlineCopier(QPDF& out, Destinations& destinations) : out_(out), destinations_(destinations) {}

    // Copies the children of `source` below `parent`, up to the depth limit; an item met a second
    // time (a loop through /Next or /First) ends its chain. Returns the number of copied items that
    // show when `parent` is open.
    int copyChildren(QPDFObjectHandle source, QPDFObjectHandle parent, int depth) {
        if (depth >= outlineDepthLimit) return 0;
        int visible = 0;
        QPDFObjectHandle last;
        for (QPDFObjectHandle child = source.getKey("/First"); child.isDictionary();
             child = child.getKey("/Next")) {
            if (child.isIndirect() && !visited_.insert(child.getObjGen()).second) break;
            QPDFObjectHandle item = out_.makeIndirectObject(QPDFObjectHandle::newDictionary());
            QPDFObjectHandle title = child.getKey("/Title");
            item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(
                                          title.isString() ? title.getUTF8Value() : std::string()));
            QPDFObjectHandle dest = destinations_.of(child);
            if (!dest.isNull()) item.replaceKey("/Dest", dest);
            item.replaceKey("/Parent", parent);
            if (last.isInitialized()) {
                last.replaceKey("/Next", item);
                item.replaceKey("/Prev", last);
            } else {
                parent.replaceKey("/First", item);
            }
            parent.replaceKey("/Last", item);
            last = item;
            QPDFObjectHandle count = child.getKey("/Count");
            const bool open = count.isInteger() && count.getIntValue() > 0;
            const int below = copyChildren(child, item, depth + 1);
            if (below > 0) item.replaceKey("/Count", QPDFObjectHandle::newInteger(open ? below : -below));
            visible += 1 + (open ? below : 0);
        }
        return visible;
    }

private:
    QPDF& out_;
    Destinations& destinations_;
    std::set<QPDFObjGen> visited_;
};

// --- annotations ---

void transformCoordinates(QPDFObjectHandle annotation, const char* key, const QPDFMatrix& m) {
    QPDFObjectHandle values = annotation.getKey(key);
    if (!values.isArray()) return;
    std::vector<QPDFObjectHandle> items = values.getArrayAsVector();
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        if (!items[i].isNumber() || !items[i + 1].isNumber()) return;
        double x = 0, y = 0;
        m.transform(items[i].getNumericValue(), items[i + 1].getNumericValue(), x, y);
        items[i] = QPDFObjectHandle::newReal(x, 4, true);
        items[i + 1] = QPDFObjectHandle::newReal(y, 4, true);
    }
    annotation.replaceKey(key, QPDFObjectHandle::newArray(items));
}

void copyAnnotations(QPDF& source, QPDF& out, std::vector<QPDFObjectHandle>& newPages,
                     const std::vector<PageGeometry>& geometry, Destinations& destinations) {
    QPDFAcroFormDocumentHelper sourceForms(source);
    QPDFAcroFormDocumentHelper outForms(out);
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(source).getAllPages();
    const size_t count = std::min(pages.size(), newPages.size());
    for (size_t i = 0; i < count; ++i) {
        QPDFObjectHandle listed = pages[i].getObjectHandle().getKey("/Annots");
        if (!listed.isArray()) continue;
        // Only annotations: a list that names a page or the page tree would have qpdf copy it.
        std::vector<QPDFObjectHandle> kept;
        for (QPDFObjectHandle item : listed.aitems())
            if (item.isDictionary() && !item.isPageObject() && !item.isPagesObject()) kept.push_back(item);
        if (kept.empty()) continue;
        QPDFObjectHandle oldAnnotations = QPDFObjectHandle::newArray(kept);
        std::vector<QPDFObjectHandle> newAnnotations, newFields;
        std::set<QPDFObjGen> oldFields;
        outForms.transformAnnotations(oldAnnotations, newAnnotations, newFields, oldFields,
                                      geometry[i].matrix, &source, &sourceForms);
        std::vector<QPDFObjectHandle> old = oldAnnotations.getArrayAsVector();
        for (size_t k = 0; k < newAnnotations.size(); ++k) {
            QPDFObjectHandle annotation = newAnnotations[k];
            annotation.replaceKey("/P", newPages[i]);
            for (const char* key : {"/QuadPoints", "/Vertices", "/L", "/CL"})
                transformCoordinates(annotation, key, geometry[i].matrix);
            QPDFObjectHandle ink = annotation.getKey("/InkList");
            if (ink.isArray()) {
                std::vector<QPDFObjectHandle> paths;
                for (QPDFObjectHandle path : ink.aitems()) {
                    QPDFObjectHandle holder = QPDFObjectHandle::newDictionary();
                    holder.replaceKey("/Path", path);
                    transformCoordinates(holder, "/Path", geometry[i].matrix);
                    paths.push_back(holder.getKey("/Path"));
                }
                annotation.replaceKey("/InkList", QPDFObjectHandle::newArray(paths));
            }
            // Links point into the new pages, at the transformed place.
            if (k < old.size() && old[k].isDictionary() &&
                annotation.getKey("/Subtype").isNameAndEquals("/Link")) {
                QPDFObjectHandle dest = destinations.of(old[k]);
                const bool wasGoTo = !old[k].hasKey("/Dest") && old[k].getKey("/A").isDictionary() &&
                                     old[k].getKey("/A").getKey("/S").isNameAndEquals("/GoTo");
                if (old[k].hasKey("/Dest") || wasGoTo) {
                    annotation.removeKey("/A");
                    annotation.removeKey("/Dest");
                    if (!dest.isNull()) annotation.replaceKey("/Dest", dest);
                }
            }
        }
        newPages[i].replaceKey("/Annots", QPDFObjectHandle::newArray(newAnnotations));
        if (!newFields.empty()) outForms.addAndRenameFormFields(newFields);
    }
}

void copyDocumentAttributes(QPDF& source, QPDF& out) {
    QPDFObjectHandle info = source.getTrailer().getKey("/Info");
    if (!info.isDictionary()) return;
    QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
    for (const auto& [key, value] : info.ditems()) {
        QPDFObjectHandle v = value;
        if (v.isString() || v.isName() || v.isNumber() || v.isBool())
            copy.replaceKey(key, v.unsafeShallowCopy());
    }
    out.getTrailer().replaceKey("/Info", out.makeIndirectObject(copy));
}

void copyOutline(QPDF& source, QPDF& out, Destinations& destinations) {
    QPDFObjectHandle root = source.getRoot().getKey("/Outlines");
    if (!root.isDictionary() || !root.getKey("/First").isDictionary()) return;
    QPDFObjectHandle newRoot = out.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    OutlineCopier copier(out, destinations);
    const int visible = copier.copyChildren(root, newRoot, 0);
    if (!newRoot.hasKey("/First")) return;
    newRoot.replaceKey("/Count", QPDFObjectHandle::newInteger(visible));
    out.getRoot().replaceKey("/Outlines", newRoot);
}

// --- document-level entries ---

// Catalog entries that are built for the new pages (page tree, outline, form, names, destinations), and
// those that describe the source's own pages and content streams and would be wrong on the new ones:
// the structure tree with its marked-content claim, article threads and the signatures' permissions.
const std::set<std::string>& rebuiltEntries() {
    static const std::set<std::string> entries = {"/Type",     "/Pages",   "/Outlines",   "/AcroForm",
                                                  "/Names",    "/Dests",   "/OpenAction", "/StructTreeRoot",
                                                  "/MarkInfo", "/Threads", "/Perms",      "/Legal"};
    return entries;
}

// A name tree of destinations with each destination moved onto the new pages; one whose page is gone
// is left out.
QPDFObjectHandle translatedDestinationTree(QPDF& source, QPDF& out, QPDFObjectHandle tree,
                                           Destinations& destinations) {
    QPDFNameTreeObjectHelper translated = QPDFNameTreeObjectHelper::newEmpty(out);
    for (const auto& [name, dest] : QPDFNameTreeObjectHelper(tree, source)) {
        QPDFObjectHandle moved = destinations.translate(dest);
        if (!moved.isNull()) translated.insert(name, moved);
    }
    return out.makeIndirectObject(translated.getObjectHandle());
}

// Carries the source catalog's entries over that the new document can still use: embedded files and
// every other name tree, page labels (the pages keep their order), XMP metadata, the language,
// viewer preferences, optional content, the form's own entries beside its fields, and the named and
// opening destinations, moved onto the new pages.
void copyDocumentEntries(QPDF& source, QPDF& out, Destinations& destinations, const PageMap& pages) {
    QPDFObjectHandle from = source.getRoot();
    QPDFObjectHandle to = out.getRoot();
    for (const auto& [key, value] : from.ditems())
        if (!rebuiltEntries().count(key)) to.replaceKey(key, copiedValue(out, value, pages));

    QPDFObjectHandle names = from.getKey("/Names");
    if (names.isDictionary()) {
        QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
        for (const auto& [key, value] : names.ditems()) {
            copy.replaceKey(key, key == "/Dests" ? translatedDestinationTree(source, out, value, destinations)
                                                 : copiedValue(out, value, pages));
        }
        to.replaceKey("/Names", copy);
    }
    QPDFObjectHandle dests = from.getKey("/Dests");
    if (dests.isDictionary()) {
        QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
        for (const auto& [key, value] : dests.ditems()) {
            QPDFObjectHandle moved = destinations.translate(value);
            if (!moved.isNull()) copy.replaceKey(key, moved);
        }
        to.replaceKey("/Dests", out.makeIndirectObject(copy));
    }
    QPDFObjectHandle opening = from.getKey("/OpenAction");
    if (opening.isArray()) {
        QPDFObjectHandle moved = destinations.translate(opening);
        if (!moved.isNull()) to.replaceKey("/OpenAction", moved);
    } else if (opening.isDictionary()) {
        if (opening.getKey("/S").isNameAndEquals("/GoTo")) {
            QPDFObjectHandle moved = destinations.translate(opening.getKey("/D"));
            if (!moved.isNull()) {
                QPDFObjectHandle action = QPDFObjectHandle::parse("<< /S /GoTo >>");
                action.replaceKey("/D", moved);
                to.replaceKey("/OpenAction", action);
            }
        } else {
            to.replaceKey("/OpenAction", copiedValue(out, opening, pages));
        }
    }

    // The fields came over with their widgets; the form's defaults (resources, appearance) follow.
    QPDFObjectHandle form = from.getKey("/AcroForm");
    if (form.isDictionary()) {
        QPDFObjectHandle newForm = to.getKey("/AcroForm");
        if (!newForm.isDictionary()) {
            newForm = out.makeIndirectObject(QPDFObjectHandle::parse("<< /Fields [] >>"));
            to.replaceKey("/AcroForm", newForm);
        }
        for (const auto& [key, value] : form.ditems())
            if (key != "/Fields" && key != "/CO" && !newForm.hasKey(key))
                newForm.replaceKey(key, copiedValue(out, value, pages));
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
    }
}

// The shown part of the page (its crop box, upright) at `scale` pixels per point, annotations hidden,
// drawn by the PDF reader (PDFReading.h), so that a page built to blow up ends the document within the
// reader's limits rather than taking this process's time and memory. `stopWanted` as for
// PDFReading::draw.
QImage render(const QString& path, int pageIndex, const Rectangle& shown, double scale,
              const std::function<bool()>& stopWanted = {}) {
    PDFDrawing drawing;
    drawing.page = pageIndex;
    drawing.look = PDFDrawing::Look::recognition;
    drawing.dpi = 72.0 * scale;
    drawing.area =
        QRect(0, 0, int(pixels(shown.urx - shown.llx, scale)), int(pixels(shown.ury - shown.lly, scale)));
    QImage image;
    readWithinLimits(PDFReading::draw(path, drawing, image, PDFReading::defaultLimits(), stopWanted));
    if (image.isNull()) throw OCRError::writeFailed();
    const int dotsPerMetre = int(std::lround(72.0 * scale / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

// What the OCR does with one page: its geometry on the new page, the part of it that is shown, and
// whether it is recognised (it has too little text of its own) and at what scale.
struct PagePlan {
    Rectangle media, shown;
    PageGeometry g;
    bool recognised = false;
    double scale = 1.0;
};

PagePlan planOf(const Poppler::Document& document, std::vector<QPDFPageObjectHelper>& sourcePages, int i) {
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
    const double longer = std::max(plan.g.width, plan.g.height);
    plan.scale = longer > 0 ? std::min(maximumPixels / longer, maximumScale) : 1.0;
    return plan;
}

// The source page's crop, trim, bleed and art boxes and its user unit on the new page, the boxes moved
// with the content. A box that does not overlap the media box is left out, as viewers ignore it.
void copyPageBoxes(QPDFPageObjectHelper& sourcePage, const Rectangle& media, const PageGeometry& geometry,
                   QPDFObjectHandle page) {
    QPDFObjectHandle source = sourcePage.getObjectHandle();
    for (const char* key : {"/CropBox", "/TrimBox", "/BleedBox", "/ArtBox"}) {
        QPDFObjectHandle box = source.getKey(key);
        if (!box.isRectangle()) continue;
        const Rectangle r = normalised(box.getArrayAsRectangle());
        const Rectangle inside(std::max(r.llx, media.llx), std::max(r.lly, media.lly),
                               std::min(r.urx, media.urx), std::min(r.ury, media.ury));
        if (inside.urx <= inside.llx || inside.ury <= inside.lly) continue;
        page.replaceKey(
            key, QPDFObjectHandle::newFromRectangle(normalised(geometry.matrix.transformRectangle(inside))));
    }
    QPDFObjectHandle unit = source.getKey("/UserUnit");
    if (unit.isNumber()) page.replaceKey("/UserUnit", unit.unsafeShallowCopy());
}

// A dictionary entry of `dictionary` that may be changed without changing the source: a direct copy of
// the one there, else a new one.
QPDFObjectHandle subDictionary(QPDFObjectHandle dictionary, const std::string& key) {
    QPDFObjectHandle existing = dictionary.getKey(key);
    QPDFObjectHandle own =
        existing.isDictionary() ? existing.shallowCopy() : QPDFObjectHandle::newDictionary();
    dictionary.replaceKey(key, own);
    return own;
}

QPDFObjectHandle pageResources(QPDF& out, QPDFPageObjectHelper& sourcePage) {
    QPDFObjectHandle source = sourcePage.getObjectHandle().getKey("/Resources");
    if (!source.isDictionary()) return QPDFObjectHandle::newDictionary();
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    for (const auto& [key, value] : source.ditems()) resources.replaceKey(key, copiedValue(out, value));
    return resources;
}

QPDFObjectHandle makePage(QPDF& out, QPDFPageObjectHelper& sourcePage, const Rectangle& media,
                          const PageGeometry& geometry, const std::vector<OCRTextLine>& lines,
                          QPDFObjectHandle& font, std::set<char16_t>& codes) {
    QPDFObjectHandle form = sourcePage.getFormXObjectForPage(false);
    form.getDict().replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(media));
    form.getDict().removeKey("/Matrix");

    // The source page's resources stay on the new page beside the two of its own, for annotations whose
    // appearance draws with them.
    QPDFObjectHandle resources = pageResources(out, sourcePage);
    QPDFObjectHandle forms = subDictionary(resources, "/XObject");
    forms.replaceKey(std::string(1, '/').append(pageFormName), out.copyForeignObject(form));

    std::string content = "q\n";
    content.append(geometry.matrix.unparse()).append(" cm\n/").append(pageFormName).append(" Do\nQ\n");
    const QByteArray text = InvisibleText::content(lines, QSizeF(geometry.width, geometry.height),
                                                   QByteArray::fromStdString(fontName));
    if (!text.isEmpty()) {
        if (!font.isInitialized()) font = InvisibleText::makeFont(out);
        InvisibleText::addCodes(lines, codes);
        subDictionary(resources, "/Font").replaceKey(std::string(1, '/').append(fontName), font);
        content.append(text.constData(), size_t(text.size()));
    }

    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox",
                    QPDFObjectHandle::newFromRectangle(Rectangle(0, 0, geometry.width, geometry.height)));
    copyPageBoxes(sourcePage, media, geometry, page);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", out.newStream(content));
    QPDFPageObjectHelper helper(out.makeIndirectObject(page));
    QPDFPageDocumentHelper(out).addPage(helper, false);
    return helper.getObjectHandle();
}

// The lines' and words' boxes, normalised to the shown part of the page, normalised to the whole new page.
std::vector<OCRTextLine> onPage(std::vector<OCRTextLine> lines, const Rectangle& shown,
                                const PageGeometry& g) {
    const double sw = shown.urx - shown.llx, sh = shown.ury - shown.lly;
    const auto point = [&](QPointF p) {
        return QPointF((shown.llx + p.x() * sw) / g.width, (shown.lly + p.y() * sh) / g.height);
    };
    const auto place = [&](QRectF& b) {
        b = QRectF((shown.llx + b.x() * sw) / g.width, (shown.lly + b.y() * sh) / g.height,
                   b.width() * sw / g.width, b.height() * sh / g.height);
    };
    for (OCRTextLine& line : lines) {
        place(line.box);
        for (OCRTextWord& word : line.words) place(word.box);
        if (!line.baseline.isNull())
            line.baseline = QLineF(point(line.baseline.p1()), point(line.baseline.p2()));
    }
    return lines;
}

}  // namespace

SearchablePDFResult makeSearchable(const QString& path, const QStringList& languages,
                                   const Progress& progress, const IsCancelled& isCancelled) {
    return detail::makeSearchable(path, languages, progress, isCancelled, VisionOCR::recognize);
}

SearchablePDFResult detail::makeSearchable(const QString& path, const QStringList& languages,
                                           const Progress& progress, const IsCancelled& isCancelled,
                                           const Recognizer& recognize) {
    QElapsedTimer clock;
    clock.start();
    // One reader checks the file and draws its pages, unless the thread has one for a whole run.
    const PDFReading::ReaderSession readers;

    // A file poppler does not get through in bounded time could not be rendered either.
    readWithinLimits(PDFReading::checkOpening(path));
    const std::unique_ptr<Poppler::Document> document = PDFText::openReadable(path);
    if (!document && PDFText::lockedPageCount(path)) throw OCRError::passwordProtected();
    // Its pages are read here for their text only; the reader draws them.
    if (!document || document->numPages() <= 0) throw OCRError::unreadablePDF();
    std::unique_ptr<QPDF> source;
    std::vector<QPDFPageObjectHelper> sourcePages;
    try {
        source = openSource(path);
        sourcePages = QPDFPageDocumentHelper(*source).getAllPages();
    } catch (const QPDFExc& error) {
        // Poppler opened the file without a password, so what qpdf cannot decrypt without one is what
        // poppler does not read: the embedded files (a file encrypted for its attachments only).
        if (error.getErrorCode() == qpdf_e_password) throw OCRError::attachmentsLocked();
        throw OCRError::unreadablePDF();
    } catch (const std::exception&) {
        throw OCRError::unreadablePDF();
    }
    const int pageCount = document->numPages();
    // A damaged page tree (a wrong /Count) makes the two readers see different pages: writing the
    // pages of one while walking those of the other would drop pages.
    if (sourcePages.size() != size_t(pageCount)) throw OCRError::unreadablePDF();

    try {
        QPDF out;
        out.emptyPDF();
        out.setSuppressWarnings(true);
        QPDFObjectHandle font;
        std::set<char16_t> codes;  // the code units drawn in the font
        std::vector<QPDFObjectHandle> newPages;
        std::vector<PageGeometry> geometry;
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
        for (int i = 0; i < pageCount; ++i) {
            if (isCancelled && isCancelled()) throw OCRError::cancelled();
            const PagePlan plan = next ? *std::exchange(next, std::nullopt) : planOf(*document, sourcePages, i);
            std::vector<OCRTextLine> lines;
            if (plan.recognised) {
                ++pagesWithoutText;
                const QImage image =
                    drawnAhead.valid() ? drawnAhead.get() : render(path, i, plan.shown, plan.scale);
                if (shared && i + 1 < pageCount && (next = planOf(*document, sourcePages, i + 1))->recognised)
                    drawnAhead = std::async(std::launch::async, [&, page = i + 1, plan = *next] {
                        const PDFReading::SharedReader::Use use(*shared);
                        return render(path, page, plan.shown, plan.scale, [&] { return aheadUnwanted.load(); });
                    });
                const OCRPageText recognized = recognize(image, languages);
                if (!recognized.text.isEmpty()) {
                    recognizedTexts << recognized.text;
                    confidenceSum += recognized.confidence;
                }
                lines = onPage(recognized.lines, plan.shown, plan.g);
            }
            newPages.push_back(makePage(out, sourcePages[size_t(i)], plan.media, plan.g, lines, font, codes));
            geometry.push_back(plan.g);
            if (progress) progress(i + 1, pageCount);
        }
        if (newPages.empty()) throw OCRError::unreadablePDF();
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
        if (!font.isInitialized()) {
            // No page received a text layer: there is nothing to write, the file stays as it is.
            result.pageCount = pageCount;
            return finished(*document);
        }
        InvisibleText::mapCodes(font, codes);

        copyDocumentAttributes(*source, out);
        Destinations destinations(*source, newPages, geometry);
        copyAnnotations(*source, out, newPages, geometry, destinations);
        copyOutline(*source, out, destinations);
        PageMap pages;
        for (size_t i = 0; i < newPages.size(); ++i)
            pages.emplace(sourcePages[i].getObjectHandle().getObjGen(), newPages[i]);
        copyDocumentEntries(*source, out, destinations, pages);

        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        result.data =
            QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));

        const std::unique_ptr<Poppler::Document> written = PDFText::openData(result.data);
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
