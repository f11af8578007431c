#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace Poppler {
class Document;
class Page;
}  // namespace Poppler

namespace tessora::PDFText {

// Opens a PDF file with poppler (whose own messages are silenced); null when the file cannot be
// opened as a PDF or is locked by a password.
std::unique_ptr<Poppler::Document> open(const QString& path);
// The same, except for a file in which poppler would see no page while qpdf reads pages from its page
// tree (a /Count of 0 or none at all), or a page of no size (a crop box outside the media box, which
// poppler cuts down to nothing): then qpdf's rewrite of the file is opened, with a sound page tree
// and without such crop boxes, so that those pages show their media box.
std::unique_ptr<Poppler::Document> openReadable(const QString& path);
// The same for PDF bytes held in memory.
std::unique_ptr<Poppler::Document> openReadable(const QByteArray& data);
// Whether openReadable opens qpdf's rewrite in place of the file that poppler opened as `document`:
// poppler sees no page in it, or a page of no size among its first `pages` pages (all of them when
// negative).
bool needsRewrite(const Poppler::Document& document, int pages = -1);
// The same for PDF bytes held in memory.
std::unique_ptr<Poppler::Document> openData(const QByteArray& data);
// For a PDF file that a password locks (it opens, but nothing in it can be decrypted): its page
// count as far as the page tree stands outside encrypted object streams, else 0. Absent for every
// other file.
std::optional<int> lockedPageCount(const QString& path);

// The crop box of every page of the PDF at `path`, in page order, read with qpdf and fitted into the
// media box as poppler fits it: the part of each page's own space that is shown (x, y its lower left
// corner). A page without a usable box gives an empty rectangle; empty when qpdf cannot read the file.
// qpdf reads the whole file, as long as it takes: only the PDF reader calls it on a stored file.
std::vector<QRectF> cropBoxes(const QString& path);

// The one image a page shows and nothing else: its pixels along the page's x and y axes (turned with
// the image where it is drawn turned by a quarter) and the rectangle it covers in the page's own
// coordinates (x, y its lower left corner).
struct PageImage {
    QSize pixels;
    QRectF area;
};
// For every page of the PDF at `path`, in page order, its one image, read with qpdf: where the page's
// content does nothing but draw one image XObject with its axes along the page's (besides setting the
// graphics state, clipping and marking content); nothing for any other page. Empty when qpdf cannot read
// the file. qpdf reads each page's content, as long as that takes: only the PDF reader calls it.
std::vector<std::optional<PageImage>> pageImages(const QString& path);

// The page's one image (as pageImages() finds it), drawn upright and shown whole, with the pixels the file
// holds: where they are stored plainly (unfiltered, Flate-compressed or a JPEG, grey or RGB with 8 bits,
// without a decode array or mask), turned as the page's /Rotate shows them; a null image otherwise, and
// for every other page. Shown whole means that no clip cuts into the image, no graphics state set before
// it could hide or change its pixels (a soft mask, an alpha below 1, a blend mode, a transfer function)
// and it lies in no optional content: only then is what a viewer draws of the image at its own resolution
// these pixels. qpdf reads the page's content, as long as that takes: only the PDF reader calls it.
QImage storedPageImage(const QString& path, int pageIndex);

// The text layer of one page, read across the whole page as it is shown (also when it is turned or
// its media box does not start at the origin).
QString pageText(const Poppler::Page& page);

// The text layers of the document's pages in page order, joined by "\n\n". Pages that cannot be
// read and pages without text are skipped (a page of white space only counts as text). The walk
// stops after the page with which the pages' user-perceived characters add up to at least
// `maxCharacters`; the joined text is then cut to its first `maxCharacters` characters.
QString pagesText(const Poppler::Document& document, qsizetype maxCharacters);

}  // namespace tessora::PDFText
