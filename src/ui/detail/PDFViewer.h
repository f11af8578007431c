#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "model/ModelValues.h"
#include "ui/detail/PDFAnnotations.h"
#include "ui/detail/PDFPageCache.h"
#include "ui/detail/PDFRenderWorker.h"
#include "ui/detail/PDFTextSelection.h"

class QAction;
class QKeyEvent;
class QPainter;

namespace tessora {

// Shows a stored PDF file as one continuous column of pages, top to bottom, with page breaks and
// shadows on the text background colour, scaled so that the widest page fills the width until the
// user zooms. The matches of a search term are marked, and text can be selected with the mouse (and
// copied).
//
// Zoom: Strg++ (also Strg+=) and Strg+− step through the zoom levels about the middle of the view, so
// that the page in view stays, and Strg with the mouse wheel does so about the point under the pointer.
// Strg+0 goes back to fitting the width ("Seitenbreite"),
// where a new viewer starts unless it is told otherwise (choose()); "Ganze Seite" fits the largest page
// whole into the view, at the current page. The zoom is told against the pages' size on paper at the
// screen's resolution (1 = "100 %").
// A zoom holds for the files shown after it. Pages are drawn anew at the new size (shown stretched
// until then); marks and the selection are kept in the pages' own points, so they stay on their words.
//
// The file is read on threads of the viewer's own (PDFRenderWorker): while it opens, the view says so
// ("Wird geöffnet …" over a progress indicator) until the first page has come; the pages appear as white
// placeholders of their size as soon as the file is open, and only the pages in view plus the one
// after them are drawn, at the screen's pixel ratio, into a bounded cache; nothing the viewer does
// holds the GUI thread for longer than a page's worth of bookkeeping. Poppler works on the file only in
// the worker's PDF readers, processes of their own held to the PDF reader's limits: a page it does not
// draw within them shows "Diese Seite kann nicht angezeigt werden.", a file that cannot be opened as a
// PDF leaves the view empty but for a message in its centre ("Diese Datei kann nicht als PDF angezeigt
// werden.", or for a file beyond the limits "Das PDF konnte innerhalb der Grenzen des Programms nicht
// gelesen werden."). Nothing throws. GUI thread only.
//
// For the PDF tools: loadedURL() is the file the view holds (to compare with the current document's
// stored file before acting on it), hasDocument() and pageCount() what it shows, currentPage() and
// goToPage() the page in view; hasSelection(), selectedText() and selectionHighlights() the user's text
// selection, the latter ready to pass to PDFAnnotations::addHighlights; after writing an annotation
// into the loaded file, reloadDocument() shows it.
class PDFViewer : public QAbstractScrollArea {
    Q_OBJECT

public:
    // What the view remembers across updates, so that repeated updates cost two comparisons: the file
    // whose document the view holds and the trimmed term it marked last.
    class Coordinator {
    public:
        // Absent until the first file is shown.
        std::optional<QString> loadedURL;
        // Absent until a term is applied and after every opening of another file.
        std::optional<QString> lastSearch;

        // Marks the matches of the trimmed term (absent counts as empty) unless it was the last one
        // applied: an empty term, or a view without a document, clears the marks.
        void apply(const std::optional<QString>& searchTerm, PDFViewer& view);
    };

    explicit PDFViewer(QWidget* parent = nullptr);
    ~PDFViewer() override;

    // Shows `url` with the matches of `searchTerm` marked (absent or blank: none). The file is opened
    // only when `url` differs from loadedURL(), and searched only when the trimmed term differs from
    // the one marked last (or the file was opened anew); the view is never scrolled to a match, and the
    // user's selection is left alone.
    void showFile(const QString& url, const std::optional<QString>& searchTerm = std::nullopt);
    // showFile() with the current url and another term.
    void setSearchTerm(const std::optional<QString>& searchTerm);

    const QString& url() const { return url_; }
    const std::optional<QString>& searchTerm() const { return searchTerm_; }
    const Coordinator& coordinator() const { return coordinator_; }
    // The file whose document the view holds; empty before the first showFile().
    QString loadedURL() const { return coordinator_.loadedURL.value_or(QString()); }

    // How the pages are scaled: to fit the width of the widest page into the view, to fit the largest
    // page whole into it, or at a zoom the user chose (the values the model keeps of the user's choice).
    using Fit = PreviewZoom::Fit;
    Fit fit() const { return fit_; }
    // The zoom shown: for a fit, what it comes to at the view's size now (1 = "100 %").
    double zoom() const;
    // The zoom levels that Strg++ and Strg+− step through, lowest first.
    static const std::vector<double>& zoomLevels();
    // A zoom of the user's, within the lowest and the highest level, about the middle of the view.
    void setZoom(double zoom);
    void setFit(Fit fit);
    // The fit or zoom the user chose, to be chosen again in another viewer.
    PreviewZoom chosenZoom() const { return {fit_, zoom_}; }
    // setFit(), or setZoom() for a zoom of the user's own.
    void choose(const PreviewZoom& chosen);
    // The next zoom level above or below the zoom shown, about the point of the viewport given (else
    // the middle of the view); nothing at the highest or lowest level.
    void zoomIn(std::optional<QPoint> about = std::nullopt);
    void zoomOut(std::optional<QPoint> about = std::nullopt);
    // The zoom's actions, with their keys while the keyboard is in the view: "Vergrößern",
    // "Verkleinern" and "Seitenbreite" (Strg+0).
    QAction* zoomInAction() const { return zoomIn_; }
    QAction* zoomOutAction() const { return zoomOut_; }
    QAction* fitWidthAction() const { return fitWidth_; }

    // True while the view says that the file is being opened.
    bool isOpening() const;
    // The width in device pixels at which the page shown now was drawn; 0 while it has not been drawn
    // (or cannot be).
    int drawnPixelWidth(int page) const;

    // True once the loaded file has been opened as a PDF with at least one page (false while it opens
    // and when it cannot be).
    bool hasDocument() const { return !pages_.empty(); }
    // The message shown in place of a file that was not opened; empty while it opens and once it is open.
    const QString& message() const { return message_; }
    // The pages of the document; 0 without one.
    int pageCount() const { return int(pages_.size()); }
    // The page that takes up most of the view (the one gone to last, until the view moves); -1
    // without a document.
    int currentPage() const { return currentPage_; }
    // Where the page is drawn in the viewport, in pixels; an empty rectangle for a page the document
    // does not have.
    QRectF pageRectInView(int index) const;
    // Scrolls the page's top into view and makes it the current page; false (nothing happens) when the
    // document has no page at `index`.
    bool goToPage(int index);

    // True when the mouse has selected at least one character.
    bool hasSelection() const { return !selection_.empty(); }
    // The selected text: words joined by their blank, lines and pages by line breaks.
    QString selectedText() const;
    // For each page the selection touches, in page order: its index and the bounding rectangle of the
    // selected characters in the page's own coordinate space; empty without a selection.
    QList<PDFAnnotations::Highlight> selectionHighlights() const;

    // Opens the loaded file again, after annotations were written into it, keeping the place in the
    // document and the marks (the text did not change) but dropping the selection. The coordinator's
    // fields stay, so the next update neither reopens the file nor searches again.
    void reloadDocument();

    // The marked matches by page, in points on the page as shown.
    const QHash<int, QList<QRectF>>& searchMarks() const { return marks_; }
    // True while a search for the marked term is under way.
    bool isSearching() const { return searchId_ != 0; }

signals:
    // The loaded file has been opened and its pages are laid out as they are (ok), or it cannot be
    // opened as a PDF. Until then the pages shown may all have the first page's size.
    void loadFinished(bool ok);
    // A page's image has arrived and is about to be shown, or the page cannot be drawn and is about
    // to be shown as unavailable.
    void pageRendered(int pageIndex);
    // The marks were replaced: a search has finished, or they were cleared.
    void marksChanged();
    void selectionChanged();
    void currentPageChanged(int pageIndex);
    // The zoom shown or the fit changed.
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A point on a page as shown, in points.
    struct PagePoint {
        int page = 0;
        QPointF point;
    };
    // Where the view stands, kept across a relayout: a page and how far down it the top of the view is.
    struct Place {
        int page = 0;
        double fraction = 0;
    };

    void open(const QString& url, bool keepPlace);
    void markMatches(const QString& term);

    void opened(int generation, std::optional<PDFPages> pages, bool beyondLimits);
    void located(int generation, PDFPages pages);
    void rendered(int generation, int page, int pixelWidth, QImage image);
    void wordsArrived(int generation, int page, std::vector<PDFWord> words);
    void matchesFound(int search, int page, QList<QRectF> matches);
    void searchFinished(int search);

    // Page layout, in pixels of the scroll area's content.
    void relayout();
    // The pixels a point takes at the zoom 1: the screen's resolution.
    double pointPixels() const;
    // Applies the fit or zoom, keeping the place of the document under `about` (a point of the
    // viewport) where it is.
    void rezoom(Fit fit, double zoom, QPoint about);
    void stepZoom(int direction, std::optional<QPoint> about);
    // Tells a zoom or fit other than the one told last, and enables the steps that are left.
    void tellZoom();
    // The zoom action whose keys these are; null for other keys.
    QAction* zoomActionFor(const QKeyEvent& event) const;
    void setOpening(bool opening);
    void placeOpening();
    QPoint scrollOffset() const;
    QRectF pageRect(int page) const;
    int pageAtY(double contentY) const;
    std::pair<int, int> visiblePages() const;
    std::optional<Place> place() const;
    void restore(const Place& place);
    int pixelWidth(int page) const;

    // The text centred in the part of `area` that is in view.
    void drawMessage(QPainter& painter, const QRectF& area, const QString& text) const;

    void updateCurrentPage();
    void setCurrentPage(int page);
    void requestRenders();
    QSet<int> wantedPages() const;

    std::optional<PagePoint> pagePointAt(QPoint viewportPosition) const;
    const std::vector<PDFWord>* wordsOf(int page);
    void updateSelection();
    void clearSelection();

    QString url_;
    std::optional<QString> searchTerm_;
    Coordinator coordinator_;

    std::unique_ptr<PDFRenderWorker> worker_;
    int generation_ = 0;
    bool loading_ = false;
    // Shown in place of a file that was not opened.
    QString message_;
    PDFPages pages_;
    std::optional<Place> placeAfterOpen_;

    Fit fit_ = Fit::width;
    // The user's zoom, while `fit_` is none.
    double zoom_ = 1;
    // Pixels of the view per point of a page as shown.
    double scale_ = 1;
    std::vector<double> pageTops_;
    double contentWidth_ = 0;
    double contentHeight_ = 0;
    // What the wheel turned with Strg held, not yet a whole step.
    int zoomWheel_ = 0;
    double toldZoom_ = 0;
    Fit toldFit_ = Fit::width;
    QAction* zoomIn_;
    QAction* zoomOut_;
    QAction* fitWidth_;
    QWidget* opening_;

    PDFPageCache cache_;
    std::vector<PDFRenderWorker::RenderRequest> requested_;

    QHash<int, QList<QRectF>> marks_;
    int searchId_ = 0;

    QHash<int, std::vector<PDFWord>> words_;
    QSet<int> wordsRequested_;
    std::optional<PagePoint> anchor_;
    std::optional<PagePoint> focus_;
    bool selecting_ = false;
    std::vector<PDFSelectedPage> selection_;

    int currentPage_ = -1;
};

}  // namespace tessora
