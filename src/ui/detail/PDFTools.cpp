/*
 * Offers the actions on the PDF shown in the pane (bookmarks, reader, highlight, note, zoom) in
 * one row that drops its titles when space runs short. Both forms of the row are built once, and
 * the width decides which is visible. Each action finds the stored file anew and then asks whether
 * the pane's viewer has that very file loaded, so that a page or selection never comes from
 * another file. Highlights and notes are written into the file through the application state,
 * after which the viewer reloads it. A prompt lets the application go on meanwhile, so what was
 * known before it is checked again or kept by value.
 */
#include "ui/detail/PDFTools.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "platform/UserError.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/PDFAnnotations.h"
#include "ui/detail/PDFReaderSheet.h"
#include "ui/detail/PDFViewer.h"
#include "ui/detail/PDFZoomControls.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr int symbolSize = 16;
// Between the buttons of a row; twice this lies between the row and the zoom.
constexpr int spacing = 6;

const QString selectFirstText = QStringLiteral("Markieren Sie zuerst Text im PDF.");
const QString highlightFailedText = QStringLiteral("Die Markierung konnte nicht gespeichert werden.");
const QString noteFailedText = QStringLiteral("Die PDF-Notiz konnte nicht gespeichert werden.");
const QString signedText = QStringLiteral(
    "Das PDF ist digital signiert. Eine Markierung oder Notiz würde die Signatur ungültig machen, deshalb "
    "bleibt es unverändert.");

QString pageLabel(const QString& number) { return QStringLiteral("Seite ") + number; }

// A label as a menu entry's text, where "&" would mark a shortcut letter.
QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

// The order matters: makeRow hands the bookmark menu to a button in each row, so the menu comes
// first, and arrange asks both rows and the zoom for their sizes, so it comes last.
PDFTools::PDFTools(AppState& state, DocumentDetailView& pane, QWidget* parent)
    : QWidget(parent), state_(state), pane_(pane) {
    setObjectName(QStringLiteral("pdfToolsRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bookmarkMenu_ = new QMenu(this);
    bookmarkMenu_->setObjectName(QStringLiteral("bookmarkMenu"));
    // Built as it opens, so it lists the bookmarks as the pane holds them then.
    connect(bookmarkMenu_, &QMenu::aboutToShow, this, &PDFTools::fillBookmarkMenu);
    titled_ = makeRow(true);
    icons_ = makeRow(false);
    zoom_ = new PDFZoomControls(this);
    // The connection below tells only of later changes, so the present viewer is handed over here.
    zoom_->setViewer(pane_.pdfView());
    connect(&pane_, &DocumentDetailView::pdfViewChanged, this, [this] { zoom_->setViewer(pane_.pdfView()); });
    arrange();
}

PDFTools::~PDFTools() = default;

// Called once for each form. The buttons bear the same object names in both rows, so a lookup by
// name has to start from the row meant.
QWidget* PDFTools::makeRow(bool titled) {
    auto* row = new QWidget(this);
    row->setObjectName(titled ? QStringLiteral("titledTools") : QStringLiteral("iconTools"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    const QFont small = TextStyle::callout();
    const auto prepare = [&](QAbstractButton* control, const char* name, const QString& title,
                             const char* symbol, const QString& help) {
        control->setObjectName(QLatin1String(name));
        control->setFont(small);
        // Without titles the button shows its symbol alone; the title then still reaches assistive
        // technology as the accessible name below.
        if (titled) control->setText(title);
        control->setIcon(Symbols::icon(QLatin1String(symbol)));
        control->setIconSize({symbolSize, symbolSize});
        control->setToolTip(help);
        control->setAccessibleName(title);
        control->setAccessibleDescription(help);
        // Reached with the Tab key, while a click leaves the keyboard focus where it was.
        control->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(control);
    };
    // The menu is a borderless button; the actions are bordered buttons.
    auto* bookmarks = new QToolButton(row);
    prepare(bookmarks, "bookmarkButton", QStringLiteral("Lesezeichen"), "bookmark",
            QStringLiteral("Lesezeichen"));
    bookmarks->setToolButtonStyle(titled ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    bookmarks->setAutoRaise(true);
    bookmarks->setPopupMode(QToolButton::InstantPopup);
    // Both rows share the one menu. A tool button does not take ownership of its menu, which stays
    // a child of this widget.
    bookmarks->setMenu(bookmarkMenu_);
    const auto button = [&](const char* name, const QString& title, const char* symbol, const QString& help) {
        auto* control = new QPushButton(row);
        // Inside a dialog a push button would otherwise answer the Enter key.
        control->setAutoDefault(false);
        prepare(control, name, title, symbol, help);
        return control;
    };
    connect(button("readerButton", QStringLiteral("Lesemodus"), "book",
                   QStringLiteral("PDF im Lesemodus öffnen")),
            &QPushButton::clicked, this, &PDFTools::showReader);
    connect(button("highlightButton", QStringLiteral("Markieren"), "highlighter",
                   QStringLiteral("Ausgewählten PDF-Text markieren")),
            &QPushButton::clicked, this, &PDFTools::addPDFHighlight);
    connect(button("noteButton", QStringLiteral("Notiz"), "note.text",
                   QStringLiteral("PDF-Notiz auf der aktuellen Seite hinzufügen")),
            &QPushButton::clicked, this, &PDFTools::addPDFNote);
    return row;
}

PDFReaderSheet* PDFTools::readerSheet() const { return reader_; }

// Asks for the explicit hiding done by arrange, not for visibility: isVisible would be false for
// both rows as long as the window is not shown.
bool PDFTools::showsTitles() const { return !titled_->isHidden(); }

// The wish is the titled form. The height is the greatest of all three parts, so changing the form
// does not change it.
QSize PDFTools::sizeHint() const {
    const int height =
        std::max({titled_->sizeHint().height(), icons_->sizeHint().height(), zoom_->sizeHint().height()});
    return {titled_->sizeHint().width() + zoomRoom(), height};
}

// The width of the icon form, so a parent layout may shrink the row past the point where the
// titles go.
QSize PDFTools::minimumSizeHint() const {
    return {icons_->sizeHint().width() + zoomRoom(), sizeHint().height()};
}

int PDFTools::zoomRoom() const { return 2 * spacing + zoom_->sizeHint().width(); }

void PDFTools::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool PDFTools::event(QEvent* event) {
    // A row whose size changed (another font or style) asks its parent, which has no layout, to
    // arrange it again.
    if (event->type() == QEvent::LayoutRequest) {
        // The parent layout learns of the new size hints, but it may leave this widget at its
        // size, and then no resize event follows; so the parts are placed here as well.
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

// With hints of 400 for the titled row, 150 for the icons and 100 for the zoom, the zoom needs 112
// with its gap: at a width of 512 the titles show, at 511 the icons do and the zoom starts at 162.
void PDFTools::arrange() {
    // The first form that fits beside the zoom; the icons also when neither does.
    const bool titled = titled_->sizeHint().width() + zoomRoom() <= width();
    QWidget* shown = titled ? titled_ : icons_;
    titled_->setVisible(titled);
    icons_->setVisible(!titled);
    // Below the icons' own width the row is cut to the width there is, and the zoom then starts
    // past the right edge.
    const int shownWidth = std::min(shown->sizeHint().width(), std::max(width(), 0));
    shown->setGeometry(0, 0, shownWidth, height());
    const QSize zoom = zoom_->sizeHint();
    zoom_->setGeometry(shownWidth + 2 * spacing, (height() - zoom.height()) / 2, zoom.width(), zoom.height());
}

void PDFTools::fillBookmarkMenu() {
    bookmarkMenu_->clear();
    bookmarkMenu_->addAction(QStringLiteral("Lesezeichen auf aktueller Seite setzen …"), this,
                             &PDFTools::addBookmark);
    const std::vector<DocumentBookmark>& bookmarks = pane_.bookmarks();
    if (bookmarks.empty()) return;
    bookmarkMenu_->addSeparator();
    // Each entry holds its own copy of the bookmark, as the entries live until the menu opens
    // again while the pane may reload its list before that. Page indices count from 0, the shown
    // numbers from 1.
    for (const DocumentBookmark& bookmark : bookmarks)
        bookmarkMenu_->addAction(
            menuText(bookmark.label + QStringLiteral(" · Seite ") + QString::number(bookmark.pageIndex + 1)),
            this, [this, bookmark] { goToBookmark(bookmark); });
    bookmarkMenu_->addSeparator();
    for (const DocumentBookmark& bookmark : bookmarks)
        bookmarkMenu_->addAction(
            menuText(QStringLiteral("Lesezeichen „") + bookmark.label + QStringLiteral("“ löschen")), this,
            [this, bookmark] { deleteBookmark(bookmark); });
}

// Absent without an open library; otherwise what the library finds for the document the pane shows
// at this moment, so two calls around a prompt can differ.
std::optional<QString> PDFTools::storedFile() const {
    const auto& library = state_.library();
    if (!library) return std::nullopt;
    const LibraryDocument& document = pane_.document();
    return library->files().existingFile(document.uuid, document.filename);
}

QString PDFTools::workFolder() const {
    const auto& library = state_.library();
    if (!library) return {};
    try {
        return library->files().workFolder();
    } catch (const UserError&) {
        return {};  // written beside the file then
    }
}

// Null when the pane has no viewer or its viewer has another file loaded; the paths must be equal
// as strings.
PDFViewer* PDFTools::viewerOf(const QString& url) const {
    PDFViewer* viewer = pane_.pdfView();
    return viewer && viewer->loadedURL() == url ? viewer : nullptr;
}

void PDFTools::addBookmark() {
    const std::optional<QString> url = storedFile();
    PDFViewer* viewer = url ? viewerOf(*url) : nullptr;
    if (!viewer || !viewer->hasDocument()) return;
    const int page = std::max(viewer->currentPage(), 0);
    const QString number = QString::number(page + 1);
    // Taken before the prompt, like the page, so the bookmark goes to the document the user was
    // looking at even if the pane has moved on.
    const qint64 documentID = pane_.document().id;

    const QPointer<PDFTools> self(this);
    const std::optional<QString> answer = state_.panels().prompt(
        {QStringLiteral("Lesezeichen"), QStringLiteral("Bezeichnung für Seite ") + number + QLatin1Char(':'),
         QStringLiteral("Speichern"), pageLabel(number), QSize(300, 24),
         QStringLiteral("Lesezeichen hinzufügen")});
    // This widget may be destroyed while the prompt is open, so `self` is checked before any
    // member is touched.
    if (!self || !answer) return;

    QString label = answer->trimmed();
    // A blank answer is still a yes: on page index 2 the bookmark is called "Seite 3". Only an
    // absent answer sets none.
    if (label.isEmpty()) label = pageLabel(number);
    if (const auto& library = state_.library()) {
        try {
            library->addBookmark(documentID, page, label);
        } catch (const UserError& error) {
            state_.setErrorMessage(error.errorDescription());
        }
    }
    pane_.reloadBookmarks();
}

void PDFTools::goToBookmark(const DocumentBookmark& bookmark) {
    const std::optional<QString> url = storedFile();
    PDFViewer* viewer = url ? viewerOf(*url) : nullptr;
    // A bookmark may point past the end of the file as it is now. The range check also makes the
    // narrowing to int below lossless.
    if (!viewer || bookmark.pageIndex < 0 || bookmark.pageIndex >= viewer->pageCount()) return;
    viewer->goToPage(int(bookmark.pageIndex));
}

void PDFTools::deleteBookmark(const DocumentBookmark& bookmark) {
    // The bookmark is the document's own row, whatever the viewer shows.
    state_.deleteBookmark(bookmark);
    pane_.reloadBookmarks();
}

void PDFTools::addPDFHighlight() {
    const std::optional<QString> url = storedFile();
    if (!url) return;
    PDFViewer* viewer = viewerOf(*url);
    const QList<PDFAnnotations::Highlight> highlights =
        viewer ? viewer->selectionHighlights() : QList<PDFAnnotations::Highlight>();
    // Covers a missing viewer too, so `viewer` is not null from here on.
    if (highlights.isEmpty()) {
        state_.showNotice(selectFirstText);
        return;
    }
    PDFAnnotations::Outcome outcome;
    // The result tells only whether the writing succeeded; `outcome` is filled by reference to
    // tell a signed PDF from other failures.
    const bool written = state_.writeIntoStoredFile(pane_.document().id, [&] {
        outcome = PDFAnnotations::addHighlights(*url, highlights, workFolder());
        return outcome.written;
    });
    if (!written) {
        state_.setErrorMessage(outcome.signedPDF ? signedText : highlightFailedText);
        return;
    }
    viewer->reloadDocument();
    state_.showToast(QStringLiteral("Text markiert."), false);
}

void PDFTools::addPDFNote() {
    if (pane_.document().ext.toLower() != u"pdf") return;
    const std::optional<QString> url = storedFile();
    if (!url) {
        state_.setErrorMessage(
            QStringLiteral("Die PDF-Notiz kann nicht hinzugefügt werden: Die Datei des "
                           "Dokuments fehlt im Bestand."));
        return;
    }
    // The viewer's page where it shows the file; else the first page, which the writer finds or not.
    int page = 0;
    if (PDFViewer* viewer = viewerOf(*url); viewer && viewer->hasDocument()) {
        page = std::max(viewer->currentPage(), 0);
    } else if (viewer && viewer->isOpening()) {
        state_.showNotice(
            QStringLiteral("Das PDF wird noch geöffnet. Bitte fügen Sie die Notiz hinzu, sobald "
                           "es angezeigt wird."));
        return;
    } else if (viewer) {
        // The viewer has the file but neither shows nor opens it: its own message gives the
        // reason, and without one the PDF is said to have no page.
        state_.setErrorMessage(
            QStringLiteral("Die PDF-Notiz kann nicht hinzugefügt werden: ") +
            (viewer->message().isEmpty() ? QStringLiteral("Das PDF hat keine Seite.") : viewer->message()));
        return;
    }
    const QPointer<PDFTools> self(this);
    const std::optional<QString> answer = state_.panels().prompt(
        {QStringLiteral("PDF-Notiz"),
         QStringLiteral("Notiz für Seite ") + QString::number(page + 1) + QLatin1Char(':'),
         QStringLiteral("Hinzufügen"), QString(), QSize(320, 24), QStringLiteral("PDF-Notiz hinzufügen")});
    // Unlike a bookmark's label, a blank note has no substitute and ends the action quietly.
    // Trimming serves this test only; the note is written as typed.
    if (!self || !answer || answer->trimmed().isEmpty()) return;

    // While the prompt was open the model went on: the pane may show another document by now.
    const qint64 documentID = pane_.document().id;
    PDFAnnotations::Outcome outcome;
    // The path is compared first, so nothing is written when the pane's document now has another
    // file or none; the page was chosen for the old one.
    if (storedFile() != url || !state_.writeIntoStoredFile(documentID, [&] {
            outcome = PDFAnnotations::addNote(*url, page, *answer, workFolder());
            return outcome.written;
        })) {
        state_.setErrorMessage(outcome.signedPDF ? signedText : noteFailedText);
        return;
    }
    // Looked up again, because the viewer from before the prompt may have gone or loaded another
    // file.
    if (PDFViewer* viewer = viewerOf(*url)) viewer->reloadDocument();
    state_.showToast(QStringLiteral("PDF-Notiz hinzugefügt."), false);
}

void PDFTools::showReader() {
    if (reader_) {
        reader_->raise();
        reader_->activateWindow();
        return;
    }
    const std::optional<QString> url = storedFile();
    if (!url) return;
    const PDFViewer* viewer = viewerOf(*url);
    QWidget* over = window();
    // Starts on the page the viewer is at, or on the first when the viewer does not have this
    // file.
    reader_ = new PDFReaderSheet(*url, viewer ? std::max(viewer->currentPage(), 0) : 0, over);
    reader_->setAttribute(Qt::WA_DeleteOnClose);
    reader_->setWindowModality(Qt::WindowModal);
    // Covers the window from its top left corner, each side at least the minimum: with a minimum
    // of 800 by 600, a window of 1000 by 500 would give 1000 by 600.
    reader_->setGeometry(
        QRect(over->geometry().topLeft(), over->size().expandedTo(PDFReaderSheet::minimumSheetSize)));
    reader_->open();
}

}  // namespace tessora
