/*
 * Carries what belongs to a source PDF besides its page content over to a new PDF with its own
 * pages: annotations and form fields, outline, document information and catalog entries.
 * Destinations ties these together: it finds a source page's index and uses that page's matrix to
 * move a target onto the new page at the same index, or answers null when it cannot. New pages and
 * geometry must therefore be in source page order. copiedValue() brings over the other values
 * without dragging in the old page tree. Annotations come before the catalog entries, which
 * complete the form that the copied fields have started.
 */
#include "ocr/DocumentCarryOver.h"

#include <algorithm>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <string>
#include <utility>

namespace tessora::SearchablePDF::detail {

namespace {

// Outline levels below the root that are carried over.
constexpr int outlineDepthLimit = 32;

// --- destinations, for outline items and links ---

std::optional<double> numberOf(QPDFObjectHandle value) {
    // Null and other non-numbers become an absent value, which in a destination means that the
    // viewer keeps its current setting.
    if (value.isNumber()) return value.getNumericValue();
    return std::nullopt;
}

QPDFObjectHandle numberOrNull(std::optional<double> value) {
    // At most four decimals, trailing zeros trimmed: 12.5 stays 12.5. An absent value turns back
    // into null.
    return value ? QPDFObjectHandle::newReal(*value, 4, true) : QPDFObjectHandle::newNull();
}

// A point through an axis-aligned matrix, where either coordinate may be unspecified.
std::pair<std::optional<double>, std::optional<double>> transformPoint(const QPDFMatrix& m,
                                                                       std::optional<double> x,
                                                                       std::optional<double> y) {
    // With a = 0 the page is turned by a quarter, and each new coordinate comes from the other old
    // one. For a = 0, b = 1, c = -1, d = 0, e = 842, f = 0 the point (50, 100) becomes (742, 50).
    // An absent x then leaves the new y absent, not the new x.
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

// --- outline ---

class OutlineCopier {
public:
    // Both references are kept, so the document and the destinations must outlive the copier.
    OutlineCopier(QPDF& out, Destinations& destinations) : out_(out), destinations_(destinations) {}

    // Copies the children of `source` below `parent`, up to the depth limit; an item met a second
    // time (a loop through /Next or /First) ends its chain. Returns the number of copied items that
    // show when `parent` is open.
    int copyChildren(QPDFObjectHandle source, QPDFObjectHandle parent, int depth) {
        // The root's children are at depth 0, so levels 0 to 31 are copied. An item at level 31
        // gets neither /First nor /Count, since nothing below it is carried over.
        if (depth >= outlineDepthLimit) return 0;
        int visible = 0;
        QPDFObjectHandle last;
        for (QPDFObjectHandle child = source.getKey("/First"); child.isDictionary();
             child = child.getKey("/Next")) {
            // Only indirect objects have an identity to remember. The items copied before the loop
            // was met stay, correctly linked, because /Last is set anew for each item.
            if (child.isIndirect() && !visited_.insert(child.getObjGen()).second) break;
            QPDFObjectHandle item = out_.makeIndirectObject(QPDFObjectHandle::newDictionary());
            QPDFObjectHandle title = child.getKey("/Title");
            item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(
                                          title.isString() ? title.getUTF8Value() : std::string()));
            QPDFObjectHandle dest = destinations_.of(child);
            // An item whose target cannot be moved keeps its title, its place and its children,
            // and only leads nowhere.
            if (!dest.isNull()) item.replaceKey("/Dest", dest);
            item.replaceKey("/Parent", parent);
            if (last.isInitialized()) {
                last.replaceKey("/Next", item);
                // The siblings form a doubly linked list: each later item is tied to the one
                // before it, and only the first hangs on the parent's /First.
                item.replaceKey("/Prev", last);
            } else {
                parent.replaceKey("/First", item);
            }
            parent.replaceKey("/Last", item);
            last = item;
            QPDFObjectHandle count = child.getKey("/Count");
            // The sign of /Count tells whether the item is open; its amount is not taken over,
            // since loops and the depth limit can leave fewer items than the source claims.
            const bool open = count.isInteger() && count.getIntValue() > 0;
            const int below = copyChildren(child, item, depth + 1);
            // For an item with three closed children `below` is 3. Open, it gets /Count 3 and adds
            // 4 to its parent's visible items; closed, it gets -3 and adds only itself.
            if (below > 0) item.replaceKey("/Count", QPDFObjectHandle::newInteger(open ? below : -below));
            visible += 1 + (open ? below : 0);
        }
        return visible;
    }

private:
    QPDF& out_;
    Destinations& destinations_;
    // Shared by the whole walk and not kept per level, so that a /First leading back to an
    // ancestor is caught as well.
    std::set<QPDFObjGen> visited_;
};

// --- annotations ---

void transformCoordinates(QPDFObjectHandle annotation, const char* key, const QPDFMatrix& m) {
    // The array is read as x, y pairs. A missing key gives null and ends here, so callers may try
    // keys the annotation does not have.
    QPDFObjectHandle values = annotation.getKey(key);
    if (!values.isArray()) return;
    std::vector<QPDFObjectHandle> items = values.getArrayAsVector();
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        // The changes go into a local vector that is put back only at the end, so an array with a
        // non-number among its pairs stays wholly untransformed instead of half moved.
        if (!items[i].isNumber() || !items[i + 1].isNumber()) return;
        double x = 0, y = 0;
        m.transform(items[i].getNumericValue(), items[i + 1].getNumericValue(), x, y);
        items[i] = QPDFObjectHandle::newReal(x, 4, true);
        items[i + 1] = QPDFObjectHandle::newReal(y, 4, true);
    }
    annotation.replaceKey(key, QPDFObjectHandle::newArray(items));
}

// --- document-level entries ---

// Catalog entries that are built for the new pages (page tree, outline, form, names, destinations), and
// those that describe the source's own pages and content streams and would be wrong on the new ones:
// the structure tree with its marked-content claim, article threads and the signatures' permissions.
const std::set<std::string>& rebuiltEntries() {
    // copyDocumentEntries() copies every catalog key not listed here, so a key that needs its own
    // treatment or must not come over has to be added.
    static const std::set<std::string> entries = {"/Type",     "/Pages",   "/Outlines",   "/AcroForm",
                                                  "/Names",    "/Dests",   "/OpenAction", "/StructTreeRoot",
                                                  "/MarkInfo", "/Threads", "/Perms",      "/Legal"};
    return entries;
}

// A name tree of destinations with each destination moved onto the new pages; one whose page is gone
// is left out.
QPDFObjectHandle translatedDestinationTree(QPDF& source, QPDF& out, QPDFObjectHandle tree,
                                           Destinations& destinations) {
    // A new tree is built instead of copying the old one, whose values refer to the source's
    // pages. The names stay the same, so whatever refers to a destination by name still finds it.
    QPDFNameTreeObjectHelper translated = QPDFNameTreeObjectHelper::newEmpty(out);
    for (const auto& [name, dest] : QPDFNameTreeObjectHelper(tree, source)) {
        QPDFObjectHandle moved = destinations.translate(dest);
        if (!moved.isNull()) translated.insert(name, moved);
    }
    return out.makeIndirectObject(translated.getObjectHandle());
}

}  // namespace

// A PDF rectangle may name any two opposite corners: (300, 700, 100, 500) becomes (100, 500, 300,
// 700).
Rectangle normalised(const Rectangle& r) {
    return Rectangle(std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
                     std::max(r.lly, r.ury));
}

// A node of the page tree never reaches qpdf's copy: it answers one with no object at all, which the
// writer cannot write and the document cannot even free, and later copies that refer to the node get
// that same nothing.
QPDFObjectHandle copiedValue(QPDF& out, QPDFObjectHandle value, const PageMap& pages) {
    if (value.isIndirect()) {
        if (value.isPageObject()) {
            // A reference to a page becomes one to its new counterpart, or null when the map has
            // none, so the old page with its content is not pulled in.
            const auto found = pages.find(value.getObjGen());
            return found == pages.end() ? QPDFObjectHandle::newNull() : found->second;
        }
        if (value.isPagesObject()) return QPDFObjectHandle::newNull();
        // qpdf remembers what it has copied from a source, so an object referred to from several
        // places is still one object in the new document.
        QPDFObjectHandle copy = out.copyForeignObject(value);
        return copy.isInitialized() ? copy : QPDFObjectHandle::newNull();
    }
    // copyForeignObject() takes only indirect objects, so direct arrays and dictionaries are
    // rebuilt here. Each reference inside them thereby passes the page checks above.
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
    // What is left is a direct scalar; the copy is an object of its own, which can be put into the
    // new document.
    return value.unsafeShallowCopy();
}

Destinations::Destinations(QPDF& source, std::vector<QPDFObjectHandle>& newPages,
                           const std::vector<PageGeometry>& geometry)
    : outlines_(source), newPages_(newPages), geometry_(geometry) {
    // Keyed by the object identity in the source, so only references read from the source can be
    // looked up, not those already copied to the new document.
    int index = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(source).getAllPages())
        pageIndex_.emplace(page.getObjectHandle().getObjGen(), index++);
}

// The order of the steps matters: a name can resolve to an array or to a dictionary, and the
// dictionary holds the array under /D. Anything that does not end as an array with a page and a
// kind gives null, which callers take as no destination.
QPDFObjectHandle Destinations::translate(QPDFObjectHandle dest) {
    if (dest.isName() || dest.isString()) dest = outlines_.resolveNamedDest(dest);
    if (dest.isDictionary()) dest = dest.getKey("/D");
    if (!dest.isArray() || dest.getArrayNItems() < 2) return QPDFObjectHandle::newNull();
    QPDFObjectHandle page = dest.getArrayItem(0);
    // A page given by its number, as destinations in other files have it, is not looked up.
    if (!page.isIndirect()) return QPDFObjectHandle::newNull();
    const auto found = pageIndex_.find(page.getObjGen());
    // The source may have more pages than were made anew; a target among the surplus ones is
    // dropped.
    if (found == pageIndex_.end() || found->second >= int(newPages_.size()))
        return QPDFObjectHandle::newNull();
    // Indexed without a check of its own, so the geometry needs an entry for every new page.
    const QPDFMatrix& m = geometry_[size_t(found->second)].matrix;
    const bool swapped = m.a == 0;
    QPDFObjectHandle kind = dest.getArrayItem(1);
    // A kind that is no name is treated as /Fit, so the target at least shows its page.
    const std::string type = kind.isName() ? kind.getName() : "/Fit";
    // An argument the array does not have reads as null, hence as absent.
    auto arg = [&](int i) { return numberOf(dest.getArrayItem(i)); };
    std::vector<QPDFObjectHandle> items{newPages_[size_t(found->second)]};
    if (type == "/XYZ") {
        const auto [x, y] = transformPoint(m, arg(2), arg(3));
        items.push_back(QPDFObjectHandle::newName("/XYZ"));
        items.push_back(numberOrNull(x));
        items.push_back(numberOrNull(y));
        // The zoom is taken over as it is; the matrix moves only the position.
        items.push_back(dest.getArrayNItems() > 4 && dest.getArrayItem(4).isNumber()
                            ? dest.getArrayItem(4)
                            : QPDFObjectHandle::newNull());
    } else if (type == "/FitH" || type == "/FitBH" || type == "/FitV" || type == "/FitBV") {
        // The bounding-box kinds have six characters ("/FitBH"), the plain ones five ("/FitH").
        const bool bounded = type.size() == 6;
        const bool horizontal = type.back() == 'H';
        const auto [x, y] =
            horizontal ? transformPoint(m, std::nullopt, arg(2)) : transformPoint(m, arg(2), std::nullopt);
        // A quarter turn makes a horizontal line vertical, so the kind changes with it. With a =
        // 0, c = -1 and e = 842, /FitH 700 becomes /FitV 142, since -700 + 842 = 142.
        const bool nowHorizontal = horizontal != swapped;
        items.push_back(
            QPDFObjectHandle::newName(std::string(bounded ? "/FitB" : "/Fit") + (nowHorizontal ? "H" : "V")));
        items.push_back(numberOrNull(nowHorizontal ? y : x));
    } else if (type == "/FitR" && dest.getArrayNItems() >= 6 && arg(2) && arg(3) && arg(4) && arg(5)) {
        const Rectangle r = normalised(m.transformRectangle(Rectangle(*arg(2), *arg(3), *arg(4), *arg(5))));
        items.push_back(QPDFObjectHandle::newName("/FitR"));
        for (double v : {r.llx, r.lly, r.urx, r.ury}) items.push_back(QPDFObjectHandle::newReal(v, 4, true));
    } else {
        // Also reached by a /FitR that lacks one of its four numbers and by unknown kinds: the
        // page stays the target, without the detail.
        items.push_back(QPDFObjectHandle::newName(type == "/FitB" ? "/FitB" : "/Fit"));
    }
    return QPDFObjectHandle::newArray(items);
}

// /Dest goes before /A. Other actions than /GoTo, such as a web address, give null here.
QPDFObjectHandle Destinations::of(QPDFObjectHandle item) {
    if (item.hasKey("/Dest")) return translate(item.getKey("/Dest"));
    QPDFObjectHandle action = item.getKey("/A");
    if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
        return translate(action.getKey("/D"));
    return QPDFObjectHandle::newNull();
}

void copyAnnotations(QPDF& source, QPDF& out, std::vector<QPDFObjectHandle>& newPages,
                     const std::vector<PageGeometry>& geometry, Destinations& destinations) {
    // One helper per document serves all pages, so that the form is looked at as a whole and not
    // page by page.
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
        // qpdf copies the annotations with their appearances and fields and moves their /Rect and
        // appearance matrix. It leaves the other coordinate arrays alone, which is why they are
        // transformed below.
        outForms.transformAnnotations(oldAnnotations, newAnnotations, newFields, oldFields,
                                      geometry[i].matrix, &source, &sourceForms);
        std::vector<QPDFObjectHandle> old = oldAnnotations.getArrayAsVector();
        // Old and new annotations are matched by position, which the links below rely on;
        // filtering the list to dictionaries beforehand keeps the two in step.
        for (size_t k = 0; k < newAnnotations.size(); ++k) {
            QPDFObjectHandle annotation = newAnnotations[k];
            // The back reference has to name the new page instead of the source's.
            annotation.replaceKey("/P", newPages[i]);
            for (const char* key : {"/QuadPoints", "/Vertices", "/L", "/CL"})
                transformCoordinates(annotation, key, geometry[i].matrix);
            QPDFObjectHandle ink = annotation.getKey("/InkList");
            if (ink.isArray()) {
                std::vector<QPDFObjectHandle> paths;
                // /InkList is an array of coordinate arrays, while transformCoordinates() works on
                // a key of a dictionary. Each path is therefore put into a temporary dictionary
                // and taken out again.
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
                // Read from the old annotation, because the destinations know only the source's
                // page objects.
                QPDFObjectHandle dest = destinations.of(old[k]);
                const bool wasGoTo = !old[k].hasKey("/Dest") && old[k].getKey("/A").isDictionary() &&
                                     old[k].getKey("/A").getKey("/S").isNameAndEquals("/GoTo");
                // Links with other actions keep them as copied. A link into the document always
                // loses its old target, and gets a new one only when the page could be found.
                if (old[k].hasKey("/Dest") || wasGoTo) {
                    annotation.removeKey("/A");
                    annotation.removeKey("/Dest");
                    if (!dest.isNull()) annotation.replaceKey("/Dest", dest);
                }
            }
        }
        newPages[i].replaceKey("/Annots", QPDFObjectHandle::newArray(newAnnotations));
        // Fields of this page whose names the new form already uses are renamed, so that they do
        // not merge with fields added before.
        if (!newFields.empty()) outForms.addAndRenameFormFields(newFields);
    }
}

void copyDocumentAttributes(QPDF& source, QPDF& out) {
    QPDFObjectHandle info = source.getTrailer().getKey("/Info");
    if (!info.isDictionary()) return;
    QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
    for (const auto& [key, value] : info.ditems()) {
        QPDFObjectHandle v = value;
        // Only simple values are taken: an array, dictionary or stream here could refer to further
        // objects of the source.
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
    // The new root joins the catalog only when it has an item, so no empty outline is left.
    if (!newRoot.hasKey("/First")) return;
    // At the root /Count is the number of items that show when the outline is opened, which
    // copyChildren() has just counted.
    newRoot.replaceKey("/Count", QPDFObjectHandle::newInteger(visible));
    out.getRoot().replaceKey("/Outlines", newRoot);
}

// Carries the source catalog's entries over that the new document can still use: embedded files and
// every other name tree, page labels (the pages keep their order), XMP metadata, the language,
// viewer preferences, optional content, the form's own entries beside its fields, and the named and
// opening destinations, moved onto the new pages.
void copyDocumentEntries(QPDF& source, QPDF& out, Destinations& destinations, const PageMap& pages) {
    QPDFObjectHandle from = source.getRoot();
    QPDFObjectHandle to = out.getRoot();
    // This comes first; the entries it skips are then built one by one below or left out.
    for (const auto& [key, value] : from.ditems())
        if (!rebuiltEntries().count(key)) to.replaceKey(key, copiedValue(out, value, pages));

    QPDFObjectHandle names = from.getKey("/Names");
    if (names.isDictionary()) {
        QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
        for (const auto& [key, value] : names.ditems()) {
            // Only the /Dests tree holds page targets as its values and needs translating.
            copy.replaceKey(key, key == "/Dests" ? translatedDestinationTree(source, out, value, destinations)
                                                 : copiedValue(out, value, pages));
        }
        to.replaceKey("/Names", copy);
    }
    // The older form of named destinations, a plain dictionary in the catalog beside the name
    // tree. Both are carried over, as a document may use either.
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
    // An array is a destination, a dictionary an action. A destination that cannot be moved leaves
    // the new document without an opening entry, so that it opens at the viewer's default.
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
        // A form is already there when copyAnnotations() has added fields. Its own entries win, so
        // this must run after it; otherwise the form starts with an empty field list.
        QPDFObjectHandle newForm = to.getKey("/AcroForm");
        if (!newForm.isDictionary()) {
            newForm = out.makeIndirectObject(QPDFObjectHandle::parse("<< /Fields [] >>"));
            to.replaceKey("/AcroForm", newForm);
        }
        // /Fields and /CO list the source's field objects, not the copies made with the widgets,
        // so neither is taken over.
        for (const auto& [key, value] : form.ditems())
            if (key != "/Fields" && key != "/CO" && !newForm.hasKey(key))
                newForm.replaceKey(key, copiedValue(out, value, pages));
    }
}

}  // namespace tessora::SearchablePDF::detail
