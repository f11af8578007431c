#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <functional>

namespace tessora::PDFAnnotations {

// Writes highlight and note annotations permanently into a stored PDF file. The library database is
// never touched: the annotations live only inside the file. The new file is written as a hidden
// temporary file ".tessora-annotation-…" (mode 0600) into `workFolder`, which must lie on the file's
// file system (the library's work folder, whose leftovers the next opening removes), or beside the file
// when none is given; it replaces the file by rename once it is complete and on the disk, so an
// interrupted write leaves the old file as it was. A signed document is never written: that would
// invalidate its signature. Nothing throws; every failure gives a false Outcome. Any thread, one write per
// file at a time; a viewer that holds the file open keeps reading the old content until it reopens the
// file.

// What a write came to: true when the file was written. When it was not, `signedPDF` says whether that
// was because the document is signed; the file is then left byte for byte as it was.
struct Outcome {
    bool written = false;
    bool signedPDF = false;
    explicit operator bool() const { return written; }
};

// One highlight request: the page's index from 0 and a rectangle in that page's own coordinate space
// (PDF user space in points, as its media box is given: origin and axes of the page, not of the page
// as it is shown turned or cropped).
struct Highlight {
    int pageIndex = 0;
    QRectF bounds;
};

// Adds one Highlight annotation per usable request, in the given order, to the PDF at `url`: yellow at
// an opacity of 0.35, the whole rectangle marked (its four corners as QuadPoints) and drawn by an
// appearance stream of its own. A request is skipped when its rectangle is empty (zero width or
// height, or not finite) or the document has no page at its index. True when the file was written
// with at least one new highlight; false when it cannot be read as a PDF, when it is signed, when no
// request is usable (then the file is not written at all) or when writing fails.
Outcome addHighlights(const QString& url, const QList<Highlight>& highlights, const QString& workFolder = {});

// Adds a Text annotation with the note icon to the page at `pageIndex`: 24 × 24 points whose lower left
// corner is the middle of the page's media box, in yellow, holding `text` unchanged as its contents.
// True when the file was written with the note; false, with the file unchanged, when it cannot be read
// as a PDF, is signed, has no page at that index or cannot be written.
Outcome addNote(const QString& url, int pageIndex, const QString& text, const QString& workFolder = {});

namespace detail {

// Called with the temporary file's path once it holds the complete new content, just before it
// replaces the stored file; for tests that interrupt a write. Empty by default.
void setBeforeReplace(std::function<void(const QString& temporaryPath)> hook);

}  // namespace detail

}  // namespace tessora::PDFAnnotations
