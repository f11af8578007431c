#pragma once

#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <vector>

// What the searchable-PDF writer (SearchablePDF.h) carries over from the source document into the new
// one beside its pages: the document attributes, the pages' annotations, the outline and the catalog's
// entries that still apply, each moved with its page's content onto the new, upright page.
namespace tessora::SearchablePDF::detail {

using Rectangle = QPDFObjectHandle::Rectangle;

// How a source page lands on its new page: upright, with its media box from (0, 0).
struct PageGeometry {
    QPDFMatrix matrix;  // source user space → new page
    double width = 0;   // new page size in points
    double height = 0;
};

// The rectangle with its corners in order (lower left first).
Rectangle normalised(const Rectangle& r);

// The new page of each source page, by the source page's object.
using PageMap = std::map<QPDFObjGen, QPDFObjectHandle>;

// A value of the source as a value of `out`. Indirect objects go through qpdf's copy, which leaves
// references to the source's pages and page tree inside them null, as those are not part of `out`; a
// direct reference to a page becomes its new page (null when it has none), one to a node of the page
// tree becomes null; direct arrays and dictionaries are rebuilt around their copied items.
QPDFObjectHandle copiedValue(QPDF& out, QPDFObjectHandle value, const PageMap& pages = {});

// The source's destinations (of outline items, links, named and opening destinations) on the new pages.
class Destinations {
public:
    Destinations(QPDF& source, std::vector<QPDFObjectHandle>& newPages,
                 const std::vector<PageGeometry>& geometry);

    QPDFOutlineDocumentHelper& outlines() { return outlines_; }

    // The explicit destination of a /Dest value or a go-to action, on the new pages; null when it
    // has none or its page is not among them.
    QPDFObjectHandle translate(QPDFObjectHandle dest);
    // The destination of an outline item or link annotation (/Dest, else a go-to action's /D).
    QPDFObjectHandle of(QPDFObjectHandle item);

private:
    QPDFOutlineDocumentHelper outlines_;
    std::vector<QPDFObjectHandle>& newPages_;
    const std::vector<PageGeometry>& geometry_;
    std::map<QPDFObjGen, int> pageIndex_;
};

// The source's document attributes (its /Info strings, names, numbers and truth values).
void copyDocumentAttributes(QPDF& source, QPDF& out);
// Every annotation of each source page onto its new page, moved with the content, links pointing into
// the new pages and form fields joined to the new document's form.
void copyAnnotations(QPDF& source, QPDF& out, std::vector<QPDFObjectHandle>& newPages,
                     const std::vector<PageGeometry>& geometry, Destinations& destinations);
// Up to 32 levels of the outline below its root.
void copyOutline(QPDF& source, QPDF& out, Destinations& destinations);
// The catalog's entries that the new document can still use (DocumentCarryOver.cpp).
void copyDocumentEntries(QPDF& source, QPDF& out, Destinations& destinations, const PageMap& pages);

}  // namespace tessora::SearchablePDF::detail
