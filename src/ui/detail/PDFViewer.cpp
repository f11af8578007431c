#include "ui/detail/PDFViewer.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/window/BusyIndicator.h"
#include "ui/window/Commands.h"
#include "ui/window/ShortcutText.h"
#include "ui/window/Symbols.h"

namespace tessora {

namespace {

// Around the pages and between two of them (the page break), in pixels.
constexpr double margin = 12;
constexpr double pageGap = 12;
constexpr double minimumScale = 0.05;
// Bytes of rendered pages kept beyond those in view.
constexpr qint64 cacheBudget = 64LL * 1024 * 1024;
// Words are kept for this many pages besides those of the selection.
constexpr qsizetype wordPagesKept = 64;
// Poppler draws nothing wider than this; larger pages are shown scaled up.
constexpr int maximumPixelWidth = 8000;

const QColor markColour(255, 214, 0);
const QColor placeholderColour(Qt::white);
// Shown on a page that poppler cannot draw.
const QString unavailableText = QStringLiteral("Diese Seite kann nicht angezeigt werden.");
// Shown while a file is being opened.
const QString openingText = QStringLiteral("Wird geöffnet …");
// Shown in place of a file that poppler cannot open, and of one it does not open within the PDF
// reader's limits.
const QString notPDFText = QStringLiteral("Diese Datei kann nicht als PDF angezeigt werden.");
const QString beyondLimitsText =
    QStringLiteral("Das PDF konnte innerhalb der Grenzen des Programms nicht gelesen werden.");

// The page's shadow on the background `base`: four steps about it, one pixel each and a pixel lower
// than wide, darker towards the page, as four translucent black rectangles under the page would give
// it. Each step is filled opaque where it shows, beside the page: a translucent fill of many lines Qt
// blends on threads of its own and waits for, which on a busy machine holds every paint.
void drawShadow(QPainter& painter, const QRectF& page, const QColor& base) {
    const auto stepRect = [&page](int step) { return page.adjusted(-step, -step + 1, step, step + 1); };
    // What of the background shows through the steps from the outermost to this one.
    double through = 1;
    for (int step = 4; step >= 1; --step) {
        through *= 1 - (28 - 6 * step) / 255.0;
        const QColor shade = QColor::fromRgbF(float(base.redF() * through), float(base.greenF() * through),
                                              float(base.blueF() * through));
        const QRectF outer = stepRect(step);
        const QRectF inner = step > 1 ? stepRect(step - 1) : page;
        painter.fillRect(QRectF(outer.left(), outer.top(), outer.width(), inner.top() - outer.top()), shade);
        painter.fillRect(QRectF(outer.left(), inner.bottom(), outer.width(), outer.bottom() - inner.bottom()),
                         shade);
        painter.fillRect(QRectF(outer.left(), inner.top(), inner.left() - outer.left(), inner.height()), shade);
        painter.fillRect(QRectF(inner.right(), inner.top(), outer.right() - inner.right(), inner.height()),
                         shade);
    }
}

}  // namespace

void PDFViewer::Coordinator::apply(const std::optional<QString>& searchTerm, PDFViewer& view) {
    const QString trimmed = searchTerm.value_or(QString()).trimmed();
    if (lastSearch && *lastSearch == trimmed) return;
    lastSearch = trimmed;
    view.markMatches(trimmed);
}

PDFViewer::PDFViewer(QWidget* parent) : QAbstractScrollArea(parent), cache_(cacheBudget) {
    PDFRenderWorker::Callbacks callbacks;
    callbacks.opened = [this](int generation, std::optional<PDFPages> pages, bool beyondLimits) {
        opened(generation, std::move(pages), beyondLimits);
    };
    callbacks.located = [this](int generation, PDFPages pages) { located(generation, std::move(pages)); };
    callbacks.rendered = [this](int generation, int page, int width, QImage image) {
        rendered(generation, page, width, std::move(image));
    };
    callbacks.words = [this](int generation, int page, std::vector<PDFWord> words) {
        wordsArrived(generation, page, std::move(words));
    };
    callbacks.matches = [this](int search, int page, QList<QRectF> matches) {
        matchesFound(search, page, std::move(matches));
    };
    callbacks.searchFinished = [this](int search) { searchFinished(search); };
    worker_ = std::make_unique<PDFRenderWorker>(this, std::move(callbacks));

    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Always there, so that fitting the width never makes it come and go; the pages are wider than
    // the view only when zoomed in.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);

    const auto action = [this](const Command& command, const char* symbol,
                               const std::function<void()>& zoom) {
        auto* made = new QAction(Symbols::icon(QLatin1String(symbol)), command.item, this);
        made->setShortcuts(command.keys);
        // The keys belong to the view while it has the keyboard.
        made->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        made->setToolTip(command.item + QStringLiteral(" (") + shortcutText(command.shortcut()) +
                         QLatin1Char(')'));
        connect(made, &QAction::triggered, this, zoom);
        addAction(made);
        return made;
    };
    zoomIn_ = action(commands::zoomIn, "plus.magnifyingglass", [this] { zoomIn(); });
    zoomOut_ = action(commands::zoomOut, "minus.magnifyingglass", [this] { zoomOut(); });
    fitWidth_ = action(commands::fitWidth, "arrow.left.and.right", [this] { setFit(Fit::width); });

    // While a file is opened: a progress indicator over the words that say so, in the middle of the view.
    opening_ = new QWidget(viewport());
    opening_->setObjectName(QStringLiteral("openingIndicator"));
    auto* busy = new BusyIndicator(BusyIndicator::paneSize, opening_);
    auto* words = new QLabel(openingText, opening_);
    words->setForegroundRole(QPalette::PlaceholderText);
    auto* stack = new QVBoxLayout(opening_);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(8);
    stack->addWidget(busy, 0, Qt::AlignHCenter);
    stack->addWidget(words, 0, Qt::AlignHCenter);
    opening_->hide();
}

PDFViewer::~PDFViewer() {
    // The thread goes first: nothing may post to a viewer that is half gone.
    worker_.reset();
}

void PDFViewer::showFile(const QString& url, const std::optional<QString>& searchTerm) {
    url_ = url;
    searchTerm_ = searchTerm;
    if (coordinator_.loadedURL != url_) {
        coordinator_.loadedURL = url_;
        open(url_, false);
        coordinator_.lastSearch.reset();
    }
    coordinator_.apply(searchTerm_, *this);
}

void PDFViewer::setSearchTerm(const std::optional<QString>& searchTerm) { showFile(url_, searchTerm); }

void PDFViewer::reloadDocument() {
    if (!coordinator_.loadedURL) return;
    const bool searching = isSearching();
    open(*coordinator_.loadedURL, true);
    // Opening drops a search under way; the one for the marked term starts again.
    if (searching) searchId_ = worker_->search(*coordinator_.lastSearch);
}

void PDFViewer::open(const QString& url, bool keepPlace) {
    placeAfterOpen_ = keepPlace ? place() : std::nullopt;
    clearSelection();
    words_.clear();
    wordsRequested_.clear();
    requested_.clear();
    if (!keepPlace) {
        // Another file: nothing of the old one may show. A reopened file keeps its old images (drawn
        // from an older generation, so they are drawn again) until the new ones arrive.
        cache_.clear();
        marks_.clear();
        pages_.clear();
        relayout();
        viewport()->update();
    }
    searchId_ = 0;
    loading_ = true;
    message_.clear();
    // A new file shows its first page at the top, as wide as the view when it fits the width: it can
    // be drawn at once.
    const double available = viewport()->width() - 2 * margin;
    const int firstWidth =
        !keepPlace && fit_ == Fit::width && isVisible() && available > 0
            ? std::clamp(int(std::lround(available * devicePixelRatioF())), 1, maximumPixelWidth)
            : 0;
    generation_ = worker_->open(url, firstWidth);
    // A reopened file shows its pages as they were meanwhile.
    if (!keepPlace) setOpening(true);
}

bool PDFViewer::isOpening() const { return !opening_->isHidden(); }

void PDFViewer::setOpening(bool opening) {
    if (opening == isOpening()) return;
    opening_->setVisible(opening);
    if (opening) placeOpening();
}

void PDFViewer::placeOpening() {
    opening_->adjustSize();
    opening_->move((viewport()->width() - opening_->width()) / 2,
                   (viewport()->height() - opening_->height()) / 2);
}

void PDFViewer::markMatches(const QString& term) {
    worker_->cancelSearch();
    searchId_ = 0;
    const bool hadMarks = !marks_.isEmpty();
    marks_.clear();
    if (hadMarks) viewport()->update();
    if (!term.isEmpty() && (loading_ || hasDocument())) {
        searchId_ = worker_->search(term);
        return;
    }
    emit marksChanged();
}

void PDFViewer::opened(int generation, std::optional<PDFPages> pages, bool beyondLimits) {
    if (generation != generation_) return;
    if (!pages) message_ = beyondLimits ? beyondLimitsText : notPDFText;
    if (!pages || pages->empty()) setOpening(false);
    const bool same = pages && pages->size() == pages_.size();
    // Reopened after an annotation, the pages stay as they are rather than provisional.
    const bool reopened = same && placeAfterOpen_;
    if (!reopened) pages_ = pages ? std::move(*pages) : PDFPages();
    if (!same) {
        cache_.clear();
        marks_.clear();
    }
    relayout();
    if (reopened) restore(*placeAfterOpen_);
    placeAfterOpen_.reset();
    viewport()->setCursor(hasDocument() ? Qt::IBeamCursor : Qt::ArrowCursor);
    updateCurrentPage();
    requestRenders();
    viewport()->update();
    // A document without pages is told no more.
    if (!pages || pages_.empty()) {
        loading_ = false;
        emit loadFinished(pages.has_value());
    }
}

void PDFViewer::located(int generation, PDFPages pages) {
    if (generation != generation_ || pages.size() != pages_.size()) return;
    const bool moved = !std::equal(
        pages.begin(), pages.end(), pages_.begin(),
        [](const PDFPageGeometry& a, const PDFPageGeometry& b) { return a.shownSize() == b.shownSize(); });
    const std::optional<Place> before = place();
    pages_ = std::move(pages);
    if (moved) {
        relayout();
        if (before) restore(*before);
        updateCurrentPage();
        requestRenders();
        viewport()->update();
    }
    // Told again once the crop boxes are read, with the same sizes.
    if (!loading_) return;
    loading_ = false;
    emit loadFinished(true);
}

void PDFViewer::rendered(int generation, int page, int pixelWidth, QImage image) {
    if (generation != generation_ || page < 0 || page >= pageCount()) return;
    image.setDevicePixelRatio(devicePixelRatioF());
    cache_.insert(page, PDFPageCache::Entry{std::move(image), pixelWidth, generation}, wantedPages());
    std::erase(requested_, PDFRenderWorker::RenderRequest{page, pixelWidth});
    setOpening(false);
    emit pageRendered(page);
    viewport()->update(pageRectInView(page).toAlignedRect());
}

void PDFViewer::wordsArrived(int generation, int page, std::vector<PDFWord> words) {
    if (generation != generation_) return;
    wordsRequested_.remove(page);
    if (words_.size() >= wordPagesKept) {
        // Only the words of the pages in view and of those the selection spans are kept.
        auto [low, high] = visiblePages();
        for (const std::optional<PagePoint>& end : {anchor_, focus_}) {
            if (!end) continue;
            low = std::min(low, end->page);
            high = std::max(high, end->page);
        }
        for (auto it = words_.begin(); it != words_.end();)
            it = it.key() < low || it.key() > high ? words_.erase(it) : std::next(it);
    }
    words_.insert(page, std::move(words));
    updateSelection();
}

void PDFViewer::matchesFound(int search, int page, QList<QRectF> matches) {
    if (search != searchId_) return;
    marks_.insert(page, std::move(matches));
    viewport()->update();
}

void PDFViewer::searchFinished(int search) {
    if (search != searchId_) return;
    searchId_ = 0;
    emit marksChanged();
}

void PDFViewer::relayout() {
    pageTops_.clear();
    double widest = 0, tallest = 0;
    for (const PDFPageGeometry& page : pages_) {
        widest = std::max(widest, page.shownSize().width());
        tallest = std::max(tallest, page.shownSize().height());
    }
    const double width = viewport()->width() - 2 * margin, height = viewport()->height() - 2 * margin;
    switch (fit_) {
        case Fit::width:
            scale_ = widest > 0 ? width / widest : 1;
            break;
        case Fit::page:
            scale_ = widest > 0 && tallest > 0 ? std::min(width / widest, height / tallest) : 1;
            break;
        case Fit::none:
            scale_ = zoom_ * pointPixels();
            break;
    }
    scale_ = std::max(scale_, minimumScale);
    double y = margin;
    for (const PDFPageGeometry& page : pages_) {
        pageTops_.push_back(y);
        y += page.shownSize().height() * scale_ + pageGap;
    }
    contentHeight_ = pages_.empty() ? 0 : y - pageGap + margin;
    contentWidth_ = std::max(double(viewport()->width()), widest * scale_ + 2 * margin);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, int(std::ceil(contentHeight_)) - viewport()->height()));
    QScrollBar* across = horizontalScrollBar();
    across->setPageStep(viewport()->width());
    // Fitting the width, the content is as wide as the view to the last fraction of a pixel.
    across->setRange(0, std::max(0, int(std::lround(contentWidth_)) - viewport()->width()));
    // A fit comes to another zoom at another size, and with other pages.
    tellZoom();
}

QPoint PDFViewer::scrollOffset() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRectF PDFViewer::pageRect(int page) const {
    const QSizeF size = pages_[size_t(page)].shownSize() * scale_;
    return QRectF(QPointF((contentWidth_ - size.width()) / 2, pageTops_[size_t(page)]), size);
}

int PDFViewer::pageAtY(double contentY) const {
    // The last page whose top lies above the point.
    const auto after = std::upper_bound(pageTops_.begin(), pageTops_.end(), contentY);
    return std::max(0, int(after - pageTops_.begin()) - 1);
}

std::pair<int, int> PDFViewer::visiblePages() const {
    if (pages_.empty()) return {0, -1};
    const double top = verticalScrollBar()->value();
    int first = pageAtY(top);
    if (pageRect(first).bottom() <= top && first + 1 < pageCount()) ++first;
    const int last = pageAtY(top + viewport()->height());
    return {first, std::max(first, last)};
}

std::optional<PDFViewer::Place> PDFViewer::place() const {
    if (pages_.empty()) return std::nullopt;
    const double top = verticalScrollBar()->value();
    const int page = pageAtY(top);
    const QRectF rect = pageRect(page);
    return Place{page, rect.height() > 0 ? (top - rect.top()) / rect.height() : 0};
}

void PDFViewer::restore(const Place& place) {
    if (place.page >= pageCount()) return;
    const QRectF rect = pageRect(place.page);
    verticalScrollBar()->setValue(int(std::lround(rect.top() + place.fraction * rect.height())));
}

int PDFViewer::pixelWidth(int page) const {
    // Fitting the width, the widest page gets exactly the view's width, as the first page is drawn
    // right after opening.
    const double width = pages_[size_t(page)].shownSize().width() * scale_ * devicePixelRatioF();
    return std::clamp(int(std::lround(width)), 1, maximumPixelWidth);
}

int PDFViewer::drawnPixelWidth(int page) const {
    const PDFPageCache::Entry* entry = cache_.find(page);
    return entry && !entry->image.isNull() && entry->generation == generation_ ? entry->pixelWidth : 0;
}

QSet<int> PDFViewer::wantedPages() const {
    QSet<int> pages;
    const auto [first, last] = visiblePages();
    for (int page = first; page <= last; ++page) pages.insert(page);
    if (last >= 0 && last + 1 < pageCount()) pages.insert(last + 1);
    return pages;
}

void PDFViewer::requestRenders() {
    // Hidden, the viewport has no size of its own yet: the pages would be drawn at the wrong width.
    if (pages_.empty() || !isVisible()) return;
    const auto [first, last] = visiblePages();
    std::vector<PDFRenderWorker::RenderRequest> wanted;
    // The pages in view first, then the one after them.
    for (int page = first; page <= std::min(last + 1, pageCount() - 1); ++page) {
        const int width = pixelWidth(page);
        const PDFPageCache::Entry* entry = cache_.find(page);
        if (entry && entry->pixelWidth == width && entry->generation == generation_) continue;
        wanted.push_back({page, width});
    }
    if (wanted == requested_) return;
    requested_ = wanted;
    worker_->render(wanted);
}

void PDFViewer::updateCurrentPage() {
    if (pages_.empty()) return setCurrentPage(-1);
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    const auto [first, last] = visiblePages();
    int best = first;
    double bestShown = -1;
    for (int page = first; page <= last; ++page) {
        const QRectF rect = pageRect(page);
        const double shown = std::min(rect.bottom(), bottom) - std::max(rect.top(), top);
        if (shown > bestShown + 0.5) {
            best = page;
            bestShown = shown;
        }
    }
    setCurrentPage(best);
}

void PDFViewer::setCurrentPage(int page) {
    if (page == currentPage_) return;
    currentPage_ = page;
    emit currentPageChanged(page);
}

QRectF PDFViewer::pageRectInView(int index) const {
    if (index < 0 || index >= pageCount()) return {};
    return pageRect(index).translated(-scrollOffset());
}

bool PDFViewer::goToPage(int index) {
    if (index < 0 || index >= pageCount()) return false;
    verticalScrollBar()->setValue(int(std::ceil(pageRect(index).top() - margin)));
    // Also when the view cannot move that far (near the end), the page gone to is the current one.
    setCurrentPage(index);
    return true;
}

QString PDFViewer::selectedText() const { return tessora::selectedText(selection_); }

QList<PDFAnnotations::Highlight> PDFViewer::selectionHighlights() const {
    // The worker tells the pages as they are before any words, so a selection never lies on a
    // provisional page.
    QList<PDFAnnotations::Highlight> highlights;
    for (const PDFSelectedPage& page : selection_)
        highlights.append({page.page, pages_[size_t(page.page)].toPageSpace(page.bounds)});
    return highlights;
}

std::optional<PDFViewer::PagePoint> PDFViewer::pagePointAt(QPoint viewportPosition) const {
    if (pages_.empty()) return std::nullopt;
    const double x = viewportPosition.x() + horizontalScrollBar()->value();
    const double y = viewportPosition.y() + verticalScrollBar()->value();
    int page = pageAtY(y);
    // In the break below a page, the nearer of the two pages.
    if (y > pageRect(page).bottom() && page + 1 < pageCount() &&
        y - pageRect(page).bottom() > pageRect(page + 1).top() - y)
        ++page;
    const QRectF rect = pageRect(page);
    return PagePoint{page, QPointF((x - rect.left()) / scale_, (y - rect.top()) / scale_)};
}

const std::vector<PDFWord>* PDFViewer::wordsOf(int page) {
    const auto found = words_.constFind(page);
    if (found != words_.constEnd()) return &*found;
    if (!wordsRequested_.contains(page)) {
        wordsRequested_.insert(page);
        worker_->requestWords(page);
    }
    return nullptr;
}

void PDFViewer::updateSelection() {
    std::vector<PDFSelectedPage> selection;
    if (anchor_ && focus_) {
        const std::vector<PDFWord>* anchorWords = wordsOf(anchor_->page);
        const std::vector<PDFWord>* focusWords = wordsOf(focus_->page);
        if (anchorWords && focusWords) {
            const PDFTextPosition a = caretAt(anchor_->page, *anchorWords, anchor_->point);
            const PDFTextPosition b = caretAt(focus_->page, *focusWords, focus_->point);
            selection = selectedPages(a, b, [this](int page) { return wordsOf(page); });
        }
    }
    const bool changed = selection.size() != selection_.size() ||
                         !std::equal(selection.begin(), selection.end(), selection_.begin(),
                                     [](const PDFSelectedPage& x, const PDFSelectedPage& y) {
                                         return x.page == y.page && x.boxes == y.boxes;
                                     });
    if (!changed) return;
    selection_ = std::move(selection);
    viewport()->update();
    emit selectionChanged();
}

void PDFViewer::clearSelection() {
    anchor_.reset();
    focus_.reset();
    selecting_ = false;
    updateSelection();
}

void PDFViewer::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    if (pages_.empty()) {
        if (!message_.isEmpty()) drawMessage(painter, QRectF(viewport()->rect()), message_);
        return;
    }
    const QPoint offset = scrollOffset();
    const auto [first, last] = visiblePages();
    for (int page = first; page <= last; ++page) {
        const QRectF rect = pageRect(page).translated(-offset);
        if (!rect.intersects(event->rect().adjusted(-8, -8, 8, 8))) continue;
        drawShadow(painter, rect, palette().color(QPalette::Base));
        const PDFPageCache::Entry* entry = cache_.find(page);
        if (entry && !entry->image.isNull()) {
            cache_.touch(page);
            if (entry->pixelWidth == pixelWidth(page)) {
                painter.drawImage(rect.topLeft(), entry->image);
            } else {
                // Drawn for another width: shown stretched until the new image arrives.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(rect, entry->image);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            }
        } else {
            painter.fillRect(rect, placeholderColour);
        }
        if (entry && entry->image.isNull()) drawMessage(painter, rect, unavailableText);

        const auto toView = [&](const QRectF& points) {
            return QRectF(rect.topLeft() + points.topLeft() * scale_, points.size() * scale_);
        };
        // Multiplied, so the text under a mark or the selection stays as dark as it was.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        for (const QRectF& match : marks_.value(page)) painter.fillRect(toView(match), markColour);
        for (const PDFSelectedPage& selected : selection_) {
            if (selected.page != page) continue;
            QColor colour = palette().color(QPalette::Highlight);
            colour.setAlpha(110);
            for (const QRectF& box : selected.boxes) painter.fillRect(toView(box), colour);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void PDFViewer::drawMessage(QPainter& painter, const QRectF& area, const QString& text) const {
    // In the part of the area that is in view, so that it shows on a page taller than the view.
    const QRectF shown = area.intersected(QRectF(viewport()->rect())).adjusted(8, 8, -8, -8);
    if (shown.isEmpty()) return;
    painter.save();
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(shown, Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

void PDFViewer::resizeEvent(QResizeEvent* event) {
    const std::optional<Place> before = place();
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    if (before) restore(*before);
    updateCurrentPage();
    requestRenders();
    placeOpening();
}

void PDFViewer::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    requestRenders();
}

void PDFViewer::scrollContentsBy(int, int) {
    viewport()->update();
    updateCurrentPage();
    requestRenders();
}

void PDFViewer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    clearSelection();
    anchor_ = pagePointAt(event->position().toPoint());
    focus_ = anchor_;
    selecting_ = anchor_.has_value();
    if (selecting_) updateSelection();
}

void PDFViewer::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint position = event->position().toPoint();
    // Dragging past an edge scrolls along.
    QScrollBar* bar = verticalScrollBar();
    if (position.y() < 0)
        bar->setValue(bar->value() + position.y());
    else if (position.y() > viewport()->height())
        bar->setValue(bar->value() + position.y() - viewport()->height());
    QScrollBar* across = horizontalScrollBar();
    if (position.x() < 0)
        across->setValue(across->value() + position.x());
    else if (position.x() > viewport()->width())
        across->setValue(across->value() + position.x() - viewport()->width());
    focus_ = pagePointAt(position);
    updateSelection();
}

void PDFViewer::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    selecting_ = false;
}

QAction* PDFViewer::zoomActionFor(const QKeyEvent& event) const {
    Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // "+" takes Umschalt on some layouts.
    if (event.key() == Qt::Key_Plus) modifiers &= ~Qt::ShiftModifier;
    const QKeySequence keys(QKeyCombination(modifiers, Qt::Key(event.key())));
    for (QAction* action : {zoomIn_, zoomOut_, fitWidth_})
        if (action->shortcuts().contains(keys)) return action;
    return nullptr;
}

bool PDFViewer::event(QEvent* event) {
    // Copying the selection and the zoom keys win over a window's own shortcut for the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (zoomActionFor(*key) || (hasSelection() && key->matches(QKeySequence::Copy))) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void PDFViewer::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && hasSelection()) {
        QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    if (QAction* zoom = zoomActionFor(*event)) {
        zoom->trigger();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace tessora
