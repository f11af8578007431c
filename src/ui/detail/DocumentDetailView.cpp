#include "ui/detail/DocumentDetailView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/DocumentReads.h"
#include "platform/UserError.h"
#include "storage/Formatting.h"
#include "ui/detail/DocumentActionsMenu.h"
#include "ui/detail/DocumentInfoView.h"
#include "ui/detail/ImagePreview.h"
#include "ui/detail/PDFTools.h"
#include "ui/detail/PDFViewer.h"
#include "ui/detail/PaneSlot.h"
#include "ui/detail/ScanBanner.h"
#include "ui/detail/SuggestionBanner.h"
#include "ui/detail/TextFilePreview.h"
#include "ui/detail/UnsupportedPreview.h"
#include "ui/window/Color.h"
#include "ui/window/DocumentContextMenu.h"
#include "ui/window/DocumentIcon.h"
#include "ui/window/Symbols.h"
#include "ui/window/TagChips.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"
#include "ui/window/UnavailableView.h"

namespace tessora {

namespace {

constexpr int symbolSize = 16;
constexpr int captionSymbolSize = 12;

QLabel* secondaryLabel(const QFont& font, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Secondary text is the palette's placeholder colour, so it follows a change of the theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

QToolButton* iconButton(const QString& name, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setIconSize({symbolSize, symbolSize});
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The bar under the preview: the window colour with a faint shade of the text colour over it.
class MetadataBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.fillRect(rect(), Color::withOpacity(palette().color(QPalette::WindowText), 0.04));
    }
};

QString pageText(qint64 pages) {
    return pages == 1 ? QStringLiteral("1 Seite") : QString::number(pages) + QStringLiteral(" Seiten");
}

// "Hinzugefügt 25.11.2023 · Dokumentdatum 17.12.2026 · 23.456 Wörter", with the date and the word count
// only when the document has them. No line breaks inside a fact, nor before a "·".
QString factsText(const LibraryDocument& document) {
    QStringList facts{QStringLiteral("Hinzugefügt ") + Formatting::date(document.addedAt)};
    if (document.docDate) facts << QStringLiteral("Dokumentdatum ") + Formatting::date(*document.docDate);
    if (document.tokenCount >= 1)
        facts << Formatting::count(document.tokenCount) +
                     (document.tokenCount == 1 ? QStringLiteral(" Wort") : QStringLiteral(" Wörter"));
    for (QString& fact : facts) fact.replace(QLatin1Char(' '), QChar::Nbsp);
    return facts.join(QString(QChar::Nbsp) + QStringLiteral("· "));
}

}  // namespace

DocumentDetailView::DocumentDetailView(AppState& state, const LibraryDocument& document, QWidget* parent)
    : QWidget(parent), state_(state), document_(document) {
    suggestionSource_ = [&state](const LibraryDocument& d, QObject* context, SuggestionAnswer answer) {
        state.suggestionResult(d, context, std::move(answer));
    };

    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("documentColumn"));
    column->setMinimumWidth(documentColumnMinimumWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader());
    stack->addWidget(new PaneDivider(Qt::Horizontal, column));
    scanBanner_ = new PaneSlot(QStringLiteral("scanBanner"), PaneSlot::Divider::below, column);
    scanBannerView_ = new ScanBanner(state_, document_);
    scanBanner_->setContent(scanBannerView_);
    // An OCR that ends while the document is shown takes the banner away; the viewer and the suggestion's
    // buttons below stay where they are until another document is shown.
    scanBanner_->setHoldsRoom(true);
    stack->addWidget(scanBanner_);
    suggestionBanner_ = new PaneSlot(QStringLiteral("suggestionBanner"), PaneSlot::Divider::below, column);
    suggestionBannerView_ = new SuggestionBanner(state_, document_);
    suggestionBanner_->setContent(suggestionBannerView_);
    stack->addWidget(suggestionBanner_);
    auto* content = new QWidget(column);
    content->setObjectName(QStringLiteral("content"));
    content_ = new QStackedLayout(content);
    missing_ = new UnavailableView(QStringLiteral("exclamationmark.triangle"),
                                   QStringLiteral("Datei nicht gefunden"),
                                   QStringLiteral("Die Datei fehlt im Bestand. Prüfen Sie den Datenordner "
                                                  "oder löschen Sie den Eintrag."),
                                   content);
    missing_->setObjectName(QStringLiteral("missingFile"));
    content_->addWidget(missing_);
    stack->addWidget(content, 1);
    stack->addWidget(new PaneDivider(Qt::Horizontal, column));
    stack->addWidget(makeMetadataBar());

    inspector_ = new PaneSlot(QStringLiteral("inspector"), PaneSlot::Divider::leading, this);
    inspector_->setKeepsRoom(true);
    inspector_->setFixedWidth(inspectorWidth + 1);  // the divider and the inspector's own width
    inspectorView_ = new DocumentInfoView(state_, document_);
    inspector_->setContent(inspectorView_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(column, 1);
    row->addWidget(inspector_);

    connect(&state_, &AppState::modelGenerationChanged, this, &DocumentDetailView::restartSuggestionOnNewKey);
    connect(this, &DocumentDetailView::suggestionResultChanged, this,
            [this] { suggestionBannerView_->setResult(suggestionResult_); });
    connect(&state_, &AppState::showInspectorChanged, this, &DocumentDetailView::refreshInspector);
    connect(&state_, &AppState::searchTextChanged, this, &DocumentDetailView::refreshSearchTerm);
    connect(&state_, &AppState::folderPathsChanged, this, &DocumentDetailView::refreshHeader);
    connect(&state_, &AppState::flatFoldersChanged, this, &DocumentDetailView::refreshHeader);

    refreshInspector();
    refreshHeader();
    refreshMetadata();
    refreshContent();
    reloadBookmarks();
    restartSuggestionOnNewKey();
}

DocumentDetailView::~DocumentDetailView() = default;

QWidget* DocumentDetailView::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));

    icon_ = new DocumentIcon(document_.ext, 38, header);
    name_ = new TextLabel(QString(), TextStyle::title3(QFont::DemiBold), TextLabel::Tone::primary, header);
    name_->clamp(2);
    name_->setObjectName(QStringLiteral("documentName"));
    name_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const QFont caption = TextStyle::caption();
    locationSymbol_ = new QLabel(header);
    location_ = new TextLabel(QString(), caption, TextLabel::Tone::secondary, header);
    location_->clamp(1);
    location_->setObjectName(QStringLiteral("location"));
    QLabel* sizeDot = secondaryLabel(caption, header);
    sizeDot->setText(QStringLiteral("·"));
    size_ = secondaryLabel(caption, header, QStringLiteral("fileSize"));
    pagesDot_ = secondaryLabel(caption, header);
    pagesDot_->setText(QStringLiteral("·"));
    pages_ = secondaryLabel(caption, header, QStringLiteral("pageCount"));
    auto* locationLine = new QHBoxLayout;
    locationLine->setSpacing(5);
    locationLine->addWidget(locationSymbol_);
    locationLine->addWidget(location_);
    locationLine->addWidget(sizeDot);
    locationLine->addWidget(size_);
    locationLine->addWidget(pagesDot_);
    locationLine->addWidget(pages_);
    locationLine->addStretch(1);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(name_);
    texts->addLayout(locationLine);

    restore_ = iconButton(QStringLiteral("restoreButton"), QStringLiteral("Wiederherstellen"), header);
    restore_->setIcon(Symbols::icon(QStringLiteral("arrow.uturn.backward")));
    connect(restore_, &QToolButton::clicked, this, &DocumentDetailView::restore);
    flag_ = iconButton(QStringLiteral("flagButton"), QStringLiteral("Markieren"), header);
    flag_->setAutoRaise(true);
    connect(flag_, &QToolButton::clicked, this, &DocumentDetailView::toggleFlag);
    actions_ = iconButton(QStringLiteral("actionsButton"), QStringLiteral("Weitere Aktionen"), header);
    actions_->setAutoRaise(true);
    actions_->setIcon(Symbols::icon(QStringLiteral("ellipsis.circle")));
    actions_->setPopupMode(QToolButton::InstantPopup);
    actionsMenu_ = new QMenu(actions_);
    actions_->setMenu(actionsMenu_);
    // Built as it opens, so it offers what fits the document at that moment.
    connect(actionsMenu_, &QMenu::aboutToShow, this,
            [this] { fillDocumentActions(*actionsMenu_, state_, document_, [this] { restore(); }); });
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    actions->addWidget(restore_);
    actions->addWidget(flag_);
    actions->addWidget(actions_);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(icon_, 0, Qt::AlignTop);
    titleRow->addLayout(texts, 1);
    titleRow->addSpacing(8);
    titleRow->addLayout(actions);
    titleRow->setAlignment(actions, Qt::AlignTop);
    titleRow->setAlignment(texts, Qt::AlignTop);

    pdfTools_ = new PaneSlot(QStringLiteral("pdfTools"), PaneSlot::Divider::none, header);
    pdfTools_->setContent(new PDFTools(state_, *this));

    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    layout->addLayout(titleRow);
    layout->addWidget(pdfTools_);
    return header;
}

QWidget* DocumentDetailView::makeMetadataBar() {
    auto* bar = new MetadataBar(this);
    bar->setObjectName(QStringLiteral("metadataBar"));
    tags_ = new TagChips({}, bar);
    const QFont caption2 = TextStyle::caption2();
    // The dates and the word count on one line as long as it has room, else on more, broken only
    // between two of them, so that none is ever cut short (a date cut short says nothing).
    facts_ = new TextLabel(QString(), caption2, TextLabel::Tone::secondary, bar);
    facts_->setObjectName(QStringLiteral("facts"));
    facts_->wrap(Qt::AlignLeft);
    source_ = secondaryLabel(caption2, bar, QStringLiteral("source"));
    comment_ = new TextLabel(QString(), TextStyle::caption(), TextLabel::Tone::secondary, bar);
    comment_->clamp(2);
    comment_->setObjectName(QStringLiteral("comment"));

    auto* facts = new QHBoxLayout;
    facts->setSpacing(8);
    facts->addWidget(facts_, 1);
    facts->addWidget(source_, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(6);
    layout->addWidget(tags_);
    layout->addLayout(facts);
    layout->addWidget(comment_);
    return bar;
}

bool DocumentDetailView::showsScanBanner(const LibraryDocument& document) {
    return document.ext.toLower() == u"pdf" && document.charCount <= 99 && document.ocrStatus != u"done";
}

bool DocumentDetailView::showsSuggestionBanner(const LibraryDocument& document) {
    return document.state == DocumentState::inbox;
}

QString DocumentDetailView::suggestionKey(qint64 documentID, qint64 generation) {
    return QString::number(documentID) + QLatin1Char('-') + QString::number(generation);
}

void DocumentDetailView::setDocument(const LibraryDocument& document) {
    const bool otherDocument = document.id != document_.id;
    document_ = document;
    if (otherDocument) scanBanner_->releaseRoom();
    scanBannerView_->setDocument(document_);
    suggestionBannerView_->setDocument(document_);
    // Another document: the inspector first saves the pending edits of the previous one.
    if (inspectorView_) inspectorView_->setDocument(document);
    refreshHeader();
    refreshMetadata();
    refreshContent();
    if (otherDocument) reloadBookmarks();
    restartSuggestionOnNewKey();
}

void DocumentDetailView::setSuggestionSource(SuggestionSource source) {
    suggestionSource_ = std::move(source);
    // The running computation asked the previous source; the next key asks this one.
    suggestionKey_.clear();
    restartSuggestionOnNewKey();
}

void DocumentDetailView::restartSuggestionOnNewKey() {
    const QString key = suggestionKey(document_.id, state_.modelGeneration());
    if (key == suggestionKey_) return;
    suggestionKey_ = key;
    const int request = ++suggestionRequest_;
    if (suggestionResult_) {
        suggestionResult_.reset();
        emit suggestionResultChanged();
    }
    if (document_.state != DocumentState::inbox || state_.modelGeneration() <= 0) return;
    suggestionSource_(document_, this, [this, request](std::optional<ClassificationResult> result) {
        // An answer for an earlier key (another document or generation) would stand in the wrong
        // banner.
        if (request != suggestionRequest_) return;
        suggestionResult_ = std::move(result);
        emit suggestionResultChanged();
    });
}

// Read on a pool: the pane comes up at the start, while the activation's runs hold the library's
// connection. Those of a document shown before go at once; an answer for one shown before, or older than
// the last question, is dropped.
void DocumentDetailView::reloadBookmarks() {
    const int request = ++bookmarksRequest_;
    if (bookmarksDocumentID_ != document_.id) bookmarks_.clear();
    bookmarksDocumentID_ = document_.id;
    if (!state_.library()) {
        bookmarks_.clear();
        emit bookmarksChanged();
        return;
    }
    readBookmarks(state_, document_.id, this,
                  [this, request](std::vector<DocumentBookmark> bookmarks) {
                      if (request != bookmarksRequest_) return;
                      bookmarks_ = std::move(bookmarks);
                      emit bookmarksChanged();
                  });
}

QWidget* DocumentDetailView::preview() const { return content_->currentWidget(); }

void DocumentDetailView::toggleFlag() {
    if (const auto& library = state_.library()) {
        try {
            library->setFlag(document_.id, !document_.flagged);
            // Shown at once, so that a second click before the lists come back toggles it again.
            document_.flagged = !document_.flagged;
            refreshFlag();
        } catch (const UserError&) {
            // The reload shows the stored flag.
        }
    }
    state_.reloadOnPool();
}

void DocumentDetailView::restore() { DocumentContextMenu::restore(state_, document_.id); }

void DocumentDetailView::refreshHeader() {
    const bool inTrash = document_.state == DocumentState::trash;
    icon_->setExt(document_.ext);
    name_->setText(document_.name);
    locationSymbol_->setPixmap(Symbols::tinted(inTrash ? QStringLiteral("trash") : QStringLiteral("folder"),
                                               captionSymbolSize, Color::secondary(palette()),
                                               devicePixelRatioF()));
    location_->setText(inTrash ? QStringLiteral("Papierkorb") : state_.folderPath(document_.folderID));
    size_->setText(Formatting::fileSize(document_.size));
    const bool hasPages = document_.pageCount >= 1;
    pagesDot_->setVisible(hasPages);
    pages_->setVisible(hasPages);
    if (hasPages) pages_->setText(pageText(document_.pageCount));
    restore_->setVisible(inTrash);
    refreshFlag();
    pdfTools_->setWanted(document_.ext.toLower() == u"pdf");
    scanBanner_->setWanted(showsScanBanner(document_));
    suggestionBanner_->setWanted(showsSuggestionBanner(document_));
}

void DocumentDetailView::refreshFlag() {
    const bool flagged = document_.flagged;
    flag_->setIcon(flagged ? QIcon(Symbols::tinted(QStringLiteral("flag.fill"), symbolSize,
                                                   Color::brakkaOrange(palette()), devicePixelRatioF()))
                           : QIcon(Symbols::tinted(QStringLiteral("flag"), symbolSize,
                                                   Color::secondary(palette()), devicePixelRatioF())));
    flag_->setAccessibleDescription(flagged ? QStringLiteral("markiert") : QStringLiteral("nicht markiert"));
}

void DocumentDetailView::refreshMetadata() {
    tags_->setTags(document_.tags);
    facts_->setText(factsText(document_));
    source_->setText(document_.source == u"legacy" ? QStringLiteral("Bisherige App")
                                                   : QStringLiteral("Import"));
    comment_->setVisible(!document_.comment.isEmpty());
    comment_->setText(document_.comment);
}

std::optional<QString> DocumentDetailView::searchTerm() const {
    if (!state_.isSearchActive()) return std::nullopt;
    return state_.searchText();
}

void DocumentDetailView::refreshSearchTerm() {
    if (pdfView_ && preview_ == pdfView_) pdfView_->setSearchTerm(searchTerm());
}

void DocumentDetailView::refreshContent() {
    std::optional<QString> url;
    if (const auto& library = state_.library())
        url = library->files().existingFile(document_.uuid, document_.filename);
    if (!url) {
        dropPreview();
        content_->setCurrentWidget(missing_);
        // A file missing because the whole library folder is gone is no entry to delete: the model then
        // closes the library and says so before this is drawn.
        state_.closeIfLibraryGone();
        return;
    }
    const PreviewKind kind = previewKind(document_.ext);
    if (!preview_ || previewKind_ != kind) {
        dropPreview();
        switch (kind) {
            case PreviewKind::pdf: {
                auto* viewer = new PDFViewer;
                // The fit or zoom the user chose last, in this pane or one before it, holds here too, and
                // what the user chooses here holds for the viewers after this one.
                viewer->choose(state_.previewZoom());
                connect(viewer, &PDFViewer::zoomChanged, viewer,
                        [state = &state_, viewer] { state->setPreviewZoom(viewer->chosenZoom()); });
                viewer->showFile(*url, searchTerm());
                pdfView_ = viewer;
                preview_ = viewer;
                break;
            }
            case PreviewKind::image:
                preview_ = new ImagePreview(*url);
                break;
            case PreviewKind::text:
                preview_ = new TextFilePreview(*url);
                break;
            case PreviewKind::unsupported:
                preview_ = new UnsupportedPreview(state_, document_);
                break;
        }
        previewKind_ = kind;
        content_->addWidget(preview_);
        content_->setCurrentWidget(preview_);
        if (kind == PreviewKind::pdf) emit pdfViewChanged();
        return;
    }
    switch (kind) {
        case PreviewKind::pdf:
            static_cast<PDFViewer*>(preview_.data())->showFile(*url, searchTerm());
            break;
        case PreviewKind::image:
            static_cast<ImagePreview*>(preview_.data())->setURL(*url);
            break;
        case PreviewKind::text:
            static_cast<TextFilePreview*>(preview_.data())->setURL(*url);
            break;
        case PreviewKind::unsupported:
            static_cast<UnsupportedPreview*>(preview_.data())->setDocument(document_);
            break;
    }
    content_->setCurrentWidget(preview_);
}

void DocumentDetailView::dropPreview() {
    const bool wasPDF = pdfView_ && preview_ == pdfView_;
    delete preview_;
    previewKind_.reset();
    if (wasPDF) emit pdfViewChanged();
}

void DocumentDetailView::refreshInspector() { inspector_->setWanted(state_.showInspector()); }

void DocumentDetailView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshHeader();
}

}  // namespace tessora
