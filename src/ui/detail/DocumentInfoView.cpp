// The inspector's sections, their controls and what they show. The editing copies, the saves and the
// autosave are in DocumentInfoSaving.cpp.
#include "ui/detail/DocumentInfoView.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>
#include <utility>

#include "storage/Formatting.h"
#include "ui/detail/DetailControls.h"
#include "ui/detail/DocumentFacts.h"
#include "ui/window/FolderMenuItems.h"
#include "ui/window/LinkButton.h"
#include "ui/window/TagChips.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;

// The comment editor grows with its text between these heights.
constexpr int commentMinimumHeight = 64;
// Beyond this height the editor scrolls its text instead of pushing the sections below further
// down.
constexpr int commentMaximumHeight = 110;

QLineEdit* lineEdit(const QString& objectName, const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(false);
    return field;
}

// A small button of the platform's default style.
QPushButton* smallButton(const QString& objectName, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setFont(TextStyle::caption());
    return button;
}

// A link as wide as its title with the style's margins, without the least width of a push button, so
// that the titles of links one below the other line up at their leading edge.
void fitToTitle(QPushButton& link) {
    // The option carries the link's state, font metrics and palette to the style, which adds its
    // margins to the bare title size. The width is fixed once, so call this after the font is set,
    // as buildActions() does; a later change of title or font needs another call.
    QStyleOptionButton option;
    option.initFrom(&link);
    option.features = QStyleOptionButton::Flat;
    // With this flag an ampersand that marks a shortcut is not measured as a visible character.
    const QSize title = link.fontMetrics().size(Qt::TextShowMnemonic, link.text());
    link.setFixedWidth(link.style()->sizeFromContents(QStyle::CT_PushButton, &option, title, &link).width());
}

// The object name goes to the button inside the row, which is also what the click connections use.
// The row around it is what showSaveButtons() shows and hides.
TrailingButton* trailingButton(const QString& objectName, const QString& title, QWidget* parent) {
    auto* row = new TrailingButton(title, parent);
    row->button()->setObjectName(objectName);
    return row;
}

// A metadata value: right-aligned, on at most two lines, selectable for copying.
TextLabel* metadataValue(QWidget* parent) {
    auto* value = new TextLabel(QString(), TextStyle::caption(), TextLabel::Tone::primary, parent);
    value->clamp(2, Qt::AlignRight);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return value;
}

}  // namespace

// The initialisers run in the header's declaration order: origin_ comes from a member function
// called on the half-built object, so state_ has to stay declared before it. live_ is still false
// at the end; the first showEvent() takes the document's values into the copies.
DocumentInfoView::DocumentInfoView(AppState& state, const LibraryDocument& document, QWidget* parent)
    : QScrollArea(parent),
      state_(state),
      document_(document),
      origin_(currentOrigin()),
      copies_(FieldCopies::initial(FieldCopies::now())) {
    setObjectName(QStringLiteral("inspectorView"));
    setFixedWidth(columnWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content takes the viewport's width, so the sections wrap or shrink to the fixed column;
    // there is no horizontal scroll bar to reach anything wider.
    setWidgetResizable(true);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("inspectorContent"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(18);
    // The controls have to exist before connectCopies() and the show functions below, which use
    // their pointers without checking for null.
    buildSections(column);
    // The stretch takes up spare height, so that in a tall window the sections stay at the top at
    // their own height.
    column->addStretch(1);
    // Set last because a scroll area needs the widget's layout in place by then; it also takes
    // ownership of the content.
    setWidget(content);

    connectCopies();
    connect(&state_, &AppState::libraryWillClose, this, &DocumentInfoView::libraryWillClose);
    // A changed folder path alters only the placement shown, not document_, so the stored values
    // are shown again and the user's edits stay in the copies.
    connect(&state_, &AppState::folderPathsChanged, this, &DocumentInfoView::showStoredValues);
    // This fills the fields from the initial copies, not yet from the document. The stored values
    // on the next line already come from document_.
    showCopies();
    showStoredValues();
    showTextDisplay();
}

DocumentInfoView::~DocumentInfoView() {
    // Taken out of the window without being hidden first: what it holds unsaved is saved now.
    cancelAutosave();
    // After an ordinary hideEvent() live_ is false and the edits have been dealt with, so they are
    // not saved a second time here.
    if (live_ && !savingEdits_) {
        // Cleared before the save, so that a hide or document change set off by it finds nothing
        // left to save.
        live_ = false;
        savePendingEdits(document_, origin_, PendingEdits::all);
    }
}

void DocumentInfoView::setDocument(const LibraryDocument& document) {
    const Origin origin = currentOrigin();
    // An id identifies a document only within its library: the same id given in another library
    // takes the path below, as a different document.
    if (document.id == document_.id && sameOrigin(origin, origin_)) {
        // follow() needs both states: comparing the copies with the old stored values tells which
        // fields the user has edited, and the new ones replace the rest.
        const LibraryDocument before = std::exchange(document_, document);
        // Kept so that showCopies() can tell which copies follow() changed and leave the other
        // fields alone, with their cursor, selection and undo history.
        const FieldCopies shown = copies_;
        copies_.follow(before, document_);
        showCopies(&shown);
        showStoredValues();
        return;
    }
    LibraryDocument previous = std::exchange(document_, document);
    const Origin previousOrigin = std::exchange(origin_, origin);
    // A running autosave belongs to the previous document. It is dropped because the save below
    // covers all of that document's differing copies.
    cancelAutosave();
    // The copies still hold the previous document's edits: they are saved for it, and only then does
    // the new document's state replace them.
    const bool wasLive = std::exchange(live_, false);
    if (wasLive && !savingEdits_) savePendingEdits(std::move(previous), previousOrigin, PendingEdits::all);
    // While hidden, the copies stay as they are and live_ stays false; the next showEvent() syncs
    // them with the document held by then. Setting live_ here without a sync would let the old
    // copies be saved into the new document.
    if (isVisible()) {
        sync();
        live_ = true;
    }
    showStoredValues();
}

void DocumentInfoView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. The inspector was not hidden by the program then, and a sync would overwrite edits
    // still in progress.
    if (event->spontaneous() || live_) return;
    sync();
    // Set only after sync(), when the copies belong to document_ and may be saved for it.
    live_ = true;
}

void DocumentInfoView::hideEvent(QHideEvent* event) {
    // Minimising the window sends a spontaneous hide: the edits, live_ and a running autosave are
    // left as they are, matching the early return in showEvent().
    if (!event->spontaneous()) {
        cancelAutosave();
        // live_ is cleared before the save, so a nested hide or document change caused by the
        // reload does not start another one.
        const bool wasLive = std::exchange(live_, false);
        if (wasLive && !savingEdits_) savePendingEdits(document_, origin_, PendingEdits::all);
    }
    QScrollArea::hideEvent(event);
}

// ---- Building ----

InspectorSection* DocumentInfoView::section(QVBoxLayout* column, const QString& title) {
    // The column's widget becomes its parent.
    auto* made = new InspectorSection(title);
    column->addWidget(made);
    return made;
}

// The call order is the order on screen. The builders create and connect the controls;
// showCopies(), showStoredValues() and showTextDisplay() fill them afterwards.
void DocumentInfoView::buildSections(QVBoxLayout* column) {
    buildPlacement(column);
    buildTextFields(column);
    buildRating(column);
    buildDocumentData(column);
    buildMetadata(column);
    buildOCRQuality(column);
    buildText(column);
    buildActions(column);
}

void DocumentInfoView::buildPlacement(QVBoxLayout* column) {
    InspectorSection* placement = section(column, QStringLiteral("Ablage"));
    placement_ = new PlacementButton(placement);
    placement_->setObjectName(QStringLiteral("placement"));
    placementMenu_ = new QMenu(placement_);
    placementMenu_->setObjectName(QStringLiteral("placementMenu"));
    placement_->setMenu(placementMenu_);
    // Built each time it opens, so that it lists the groups as they are then.
    connect(placementMenu_, &QMenu::aboutToShow, this, &DocumentInfoView::fillPlacementMenu);
    placement->content()->addWidget(placement_);
}

void DocumentInfoView::fillPlacementMenu() {
    // The menu owns the actions it created for the last opening, so clearing it deletes them along
    // with their connections, and entries do not pile up.
    placementMenu_->clear();
    connect(placementMenu_->addAction(QStringLiteral("Posteingang")), &QAction::triggered, this,
            &DocumentInfoView::moveToInbox);
    placementMenu_->addSeparator();
    FolderMenuItems::add(*placementMenu_, state_, [this](qint64 folderID) { fileInto(folderID); });
}

void DocumentInfoView::buildTextFields(QVBoxLayout* column) {
    InspectorSection* name = section(column, QStringLiteral("Name"));
    nameField_ = lineEdit(QStringLiteral("name"), QStringLiteral("Name"), name);
    saveNameRow_ = trailingButton(QStringLiteral("saveName"), QStringLiteral("Namen speichern"), name);
    name->content()->addWidget(nameField_);
    name->content()->addWidget(saveNameRow_);
    // Return reaches the same slot as the button, and does so even while the button is hidden, so
    // saveName() can be called with a name that has not changed. The same holds for the tags and
    // the document data.
    connect(nameField_, &QLineEdit::returnPressed, this, &DocumentInfoView::saveName);
    connect(saveNameRow_->button(), &QPushButton::clicked, this, &DocumentInfoView::saveName);

    InspectorSection* tags = section(column, QStringLiteral("Stichwörter"));
    tagsField_ = lineEdit(QStringLiteral("tags"), QStringLiteral("durch Kommas getrennt"), tags);
    saveTagsRow_ = trailingButton(QStringLiteral("saveTags"), QStringLiteral("Stichwörter speichern"), tags);
    // The chips' row keeps its room while there are no tags, so that the first saved tag moves nothing
    // below it.
    auto* chipsRow = new QWidget(tags);
    // The height is measured from a sample tag with the current palette and rounded up, so that a
    // fractional height does not cut off the chips' lower edge.
    chipsRow->setFixedHeight(int(std::ceil(TagChips::rowSize({QStringLiteral("Tag")}, palette()).height())));
    tagChips_ = new TagChips({}, chipsRow);
    tagChips_->setObjectName(QStringLiteral("tagChips"));
    auto* chipsLine = new QHBoxLayout(chipsRow);
    chipsLine->setContentsMargins(0, 0, 0, 0);
    // One row that is cut at the column's edge rather than widening it.
    tagChips_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    chipsLine->addWidget(tagChips_);
    tags->content()->addWidget(tagsField_);
    tags->content()->addWidget(saveTagsRow_);
    tags->content()->addWidget(chipsRow);
    connect(tagsField_, &QLineEdit::returnPressed, this, &DocumentInfoView::saveTags);
    connect(saveTagsRow_->button(), &QPushButton::clicked, this, &DocumentInfoView::saveTags);

    InspectorSection* comment = section(column, QStringLiteral("Kommentar"));
    commentEditor_ = new QPlainTextEdit;
    commentEditor_->setObjectName(QStringLiteral("comment"));
    commentEditor_->setFont(TextStyle::body());
    commentEditor_->setFrameShape(QFrame::NoFrame);
    commentEditor_->viewport()->setAutoFillBackground(false);
    commentEditor_->setBackgroundVisible(false);
    // Tab moves on to the next control instead of putting a tab character into the comment.
    commentEditor_->setTabChangesFocus(true);
    commentEditor_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A starting height only; fitCommentEditor() sets a new one whenever the copies are shown.
    commentEditor_->setFixedHeight(commentMinimumHeight);
    auto* commentBox = new FilledBox(commentEditor_, 0.04, 4, comment);
    saveCommentRow_ =
        trailingButton(QStringLiteral("saveComment"), QStringLiteral("Kommentar speichern"), comment);
    comment->content()->addWidget(commentBox);
    comment->content()->addWidget(saveCommentRow_);
    // There is no Return shortcut here as for the single-line fields, because Return starts a new
    // line in this editor.
    connect(saveCommentRow_->button(), &QPushButton::clicked, this, &DocumentInfoView::saveComment);
}

void DocumentInfoView::buildRating(QVBoxLayout* column) {
    InspectorSection* rating = section(column, QStringLiteral("Bewertung"));
    rating_ = new RatingStars(rating);
    rating_->setObjectName(QStringLiteral("rating"));
    rating->content()->addWidget(rating_);
    // The rating has no editing copy and no save button: a press goes straight to rate(), and the
    // stars show the stored value through showStoredValues().
    connect(rating_, &RatingStars::starPressed, this, &DocumentInfoView::rate);
}

void DocumentInfoView::buildDocumentData(QVBoxLayout* column) {
    InspectorSection* data = section(column, QStringLiteral("Dokumentdaten"));
    correspondentField_ =
        lineEdit(QStringLiteral("correspondent"), QStringLiteral("Absender / Korrespondent"), data);
    documentTypeField_ = lineEdit(QStringLiteral("documentType"), QStringLiteral("Dokumenttyp"), data);
    hasDocDateToggle_ = new QCheckBox(QStringLiteral("Dokumentdatum"), data);
    hasDocDateToggle_->setObjectName(QStringLiteral("hasDocDate"));
    datePicker_ = new QDateEdit(data);
    datePicker_->setObjectName(QStringLiteral("docDate"));
    datePicker_->setCalendarPopup(true);
    datePicker_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The date edit's own default minimum lies in 1752; without this, an earlier document date
    // would be out of its range and could not be shown.
    datePicker_->setMinimumDate(QDate(1, 1, 1));
    datePicker_->setAccessibleName(QStringLiteral("Dokumentdatum"));
    QSizePolicy datePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Its room stays while the document has no date, so that ticking "Dokumentdatum" moves nothing below.
    datePolicy.setRetainSizeWhenHidden(true);
    datePicker_->setSizePolicy(datePolicy);
    saveDocumentDataRow_ =
        trailingButton(QStringLiteral("saveDocumentData"), QStringLiteral("Dokumentdaten speichern"), data);
    for (QWidget* control : std::initializer_list<QWidget*>{
             correspondentField_, documentTypeField_, hasDocDateToggle_, datePicker_, saveDocumentDataRow_})
        data->content()->addWidget(control);
    connect(saveDocumentDataRow_->button(), &QPushButton::clicked, this, &DocumentInfoView::saveDocumentData);
    for (QLineEdit* field : {correspondentField_, documentTypeField_})
        connect(field, &QLineEdit::returnPressed, this, &DocumentInfoView::saveDocumentData);
}

void DocumentInfoView::buildMetadata(QVBoxLayout* column) {
    InspectorSection* metadata = section(column, QStringLiteral("Metadaten"));
    metadata->content()->setSpacing(4);
    // Seven rows always, the eighth ("Quell-ID") for documents with a source id.
    for (int index = 0; index < 8; ++index) {
        // The rows are created once with empty labels. showStoredValues() fills them by position,
        // so their order here is the order of DocumentFacts::metadataRows().
        auto* row = new QWidget(metadata);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* label = new TextLabel(QString(), TextStyle::caption(), Tone::secondary, row);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        TextLabel* value = metadataValue(row);
        line->addWidget(label, 0, Qt::AlignTop);
        line->addSpacing(6);  // at least this much room between label and value
        line->addWidget(value, 1);
        metadata->content()->addWidget(row);
        metadataRows_.emplace_back(label, value);
        // This has to be the last row: showStoredValues() hides metadataSourceIDRow_ according to
        // the last index of metadataRows_. Another number of rows means changing this 7 and the
        // loop's 8 together.
        if (index == 7) metadataSourceIDRow_ = row;
    }
}

void DocumentInfoView::buildOCRQuality(QVBoxLayout* column) {
    ocrSection_ = section(column, QStringLiteral("OCR-Qualität"));
    // The bar and the percentage share this wrapper, so that one call switches both when
    // showStoredValues() chooses between them and the note.
    ocrMeasured_ = new QWidget(ocrSection_);
    auto* measured = new QHBoxLayout(ocrMeasured_);
    measured->setContentsMargins(0, 0, 0, 0);
    ocrConfidenceBar_ = new QProgressBar(ocrMeasured_);
    ocrConfidenceBar_->setObjectName(QStringLiteral("ocrConfidence"));
    // Thousandths give the bar steps of a tenth of a percent, finer than the default range of 0 to
    // 100.
    ocrConfidenceBar_->setRange(0, 1000);
    ocrConfidenceBar_->setTextVisible(false);
    // The bar is kept to about half a caption line: a line height of 15 gives 15 / 2 + 2 = 9
    // pixels.
    ocrConfidenceBar_->setMaximumHeight(QFontMetrics(TextStyle::caption()).height() / 2 + 2);
    ocrPercent_ = new TextLabel(QString(), TextStyle::caption(), Tone::primary, ocrMeasured_);
    ocrPercent_->setObjectName(QStringLiteral("ocrPercent"));
    measured->addWidget(ocrConfidenceBar_, 1);
    measured->addWidget(ocrPercent_);
    ocrNote_ = new TextLabel(QStringLiteral("Textlayer vorhanden – keine OCR-Qualitätsmessung"),
                             TextStyle::caption(), Tone::secondary, ocrSection_);
    ocrNote_->setObjectName(QStringLiteral("ocrNote"));
    ocrNote_->setWordWrap(true);
    ocrCharacters_ = new TextLabel(QString(), TextStyle::caption(), Tone::secondary, ocrSection_);
    ocrCharacters_->setObjectName(QStringLiteral("ocrCharacters"));
    ocrSection_->content()->addWidget(ocrMeasured_);
    ocrSection_->content()->addWidget(ocrNote_);
    ocrSection_->content()->addWidget(ocrCharacters_);
}

void DocumentInfoView::buildText(QVBoxLayout* column) {
    InspectorSection* text = section(column, QStringLiteral("Text"));
    showTextToggle_ = new QCheckBox(QStringLiteral("Extrahierten Text anzeigen"), text);
    showTextToggle_->setObjectName(QStringLiteral("showText"));
    textDisplay_ = new FullTextView;
    textDisplay_->setObjectName(QStringLiteral("fullText"));
    textDisplay_->setFont(TextStyle::monospaced(TextStyle::system(10)));
    textBox_ = new FilledBox(textDisplay_, 0.04, 6, text);
    auto* reextract =
        smallButton(QStringLiteral("reextractText"), QStringLiteral("Text neu extrahieren"), text);
    text->content()->addWidget(showTextToggle_);
    text->content()->addWidget(textBox_);
    text->content()->addWidget(reextract, 0, Qt::AlignLeft);
    connect(showTextToggle_, &QCheckBox::toggled, this, [this](bool on) {
        // showCopies() also sets this toggle, for example when sync() switches it off for another
        // document. That is not a choice of the user's and must not start a read.
        if (showingCopies_) return;
        showText_ = on;
        // The text is read in the background, so showTextDisplay() keeps the box hidden until
        // fullTextLoaded_ is set, even though the toggle is already on.
        if (on) loadFullText();
        showTextDisplay();
    });
    // Capturing this rather than a document means the click acts on the document shown at that
    // moment, not on the one the inspector was built with.
    connect(reextract, &QPushButton::clicked, this, [this] { state_.reextractText(document_); });
}

void DocumentInfoView::buildActions(QVBoxLayout* column) {
    InspectorSection* actions = section(column, QStringLiteral("Aktionen"));
    const struct {
        const char* objectName;
        QString title;
        void (AppState::*action)(const LibraryDocument&);
    } entries[] = {
        {"reveal", QStringLiteral("Im Dateimanager zeigen"), &AppState::revealInFinder},
        {"open", QStringLiteral("Öffnen"), &AppState::openExternally},
        {"export", QStringLiteral("Exportieren …"), &AppState::exportDocument},
    };
    for (const auto& entry : entries) {
        auto* link = new LinkButton(entry.title, actions);
        link->setObjectName(QLatin1String(entry.objectName));
        link->setFont(TextStyle::callout());
        // The caption is measured in the link's own font, so this has to follow setFont().
        fitToTitle(*link);
        actions->content()->addWidget(link, 0, Qt::AlignLeft);
        // The member pointer is copied into the lambda, because the table of entries ends with
        // this function while the connection lives on. document_ is read at the click.
        connect(link, &QPushButton::clicked, this,
                [this, action = entry.action] { (state_.*action)(document_); });
    }
}

// ---- What it shows ----

void DocumentInfoView::sync() {
    copies_.sync(document_);
    // These are reset before showCopies(), which sets the toggle from showText_, so another
    // document starts with its text switched off.
    showText_ = false;
    fullText_.clear();
    fullTextLoaded_ = false;
    // A read still running for the previous text now carries an old number, so its answer is
    // dropped instead of appearing under this document.
    ++textRead_;
    showCopies();
    showTextDisplay();
}

// Without `shown` every field is written, as sync() needs. With it, each field is compared by its
// former and its new copy, so a reload of the same document does not disturb a field the user is
// typing in.
void DocumentInfoView::showCopies(const FieldCopies* shown) {
    showingCopies_ = true;
    // Long texts show from their start.
    for (const auto& [field, text, before] :
         {std::tuple{nameField_, &copies_.name, shown ? &shown->name : nullptr},
          std::tuple{tagsField_, &copies_.tagsText, shown ? &shown->tagsText : nullptr},
          std::tuple{correspondentField_, &copies_.correspondent, shown ? &shown->correspondent : nullptr},
          std::tuple{documentTypeField_, &copies_.documentType, shown ? &shown->documentType : nullptr}}) {
        // Setting even the same text would move the cursor and clear the selection and the undo
        // history.
        if (before && *before == *text) continue;
        field->setText(*text);
        field->setCursorPosition(0);
    }
    if (!shown || shown->comment != copies_.comment) {
        commentEditor_->setPlainText(copies_.comment);
        // Both sides are recorded right after the text is set, because toPlainText() may differ
        // from the copy without any typing. Comparing the editor with commentAsShown_ later tells
        // a real edit from such a conversion.
        shownComment_ = copies_.comment;
        commentAsShown_ = commentEditor_->toPlainText();
    }
    // The toggle, the date and the picker's visibility depend on each other, so a change in either
    // value refreshes all three.
    if (!shown || shown->hasDocDate != copies_.hasDocDate || shown->docDate != copies_.docDate) {
        hasDocDateToggle_->setChecked(copies_.hasDocDate);
        datePicker_->setDate(copies_.day());
        datePicker_->setVisible(copies_.hasDocDate);
    }
    // The toggle is not part of the copies, so a reload of the same document leaves the user's
    // choice alone.
    if (!shown) showTextToggle_->setChecked(showText_);
    showingCopies_ = false;
    // The change signals had no effect while showingCopies_ was set, so the editor's height and
    // the save buttons are brought up to date here.
    fitCommentEditor();
    showSaveButtons();
}

// This reads the stored document and not the copies, apart from the save buttons at the end, so it
// can run after a reload or a folder change without losing an edit.
void DocumentInfoView::showStoredValues() {
    placement_->setPlacement(
        document_.state == DocumentState::inbox ? QStringLiteral("tray") : QStringLiteral("folder"),
        state_.folderPath(document_.folderID));
    tagChips_->setTags(document_.tags);
    rating_->setRating(document_.rating);

    const auto rows = DocumentFacts::metadataRows(document_);
    for (size_t index = 0; index < metadataRows_.size(); ++index) {
        // With seven facts, index 7 is not below 7 and the last row is hidden; with eight it is
        // filled and shown.
        const bool present = index < rows.size();
        if (present) {
            metadataRows_[index].first->setText(rows[index].first);
            metadataRows_[index].second->setText(rows[index].second);
        }
        if (index == metadataRows_.size() - 1) metadataSourceIDRow_->setVisible(present);
    }

    // While the document's OCR runs, its quality has its room already, and keeps it until another
    // document is shown, so that the sections below stay where they are when the OCR ends: the room of a
    // measured quality, which a scan's recognition gives.
    if (ocrRoomFor_ != document_.id) ocrRoomFor_.reset();
    // The id stays set when a later reload brings another status, so the room is held across the
    // end of the OCR. For another document the line above has emptied it first.
    if (document_.ocrStatus == QLatin1String("pending")) ocrRoomFor_ = document_.id;
    const bool ocrShown = DocumentFacts::showsOCRQuality(document_);
    // Room is held only while the section is hidden: if document 5 was pending and its quality is
    // not shown, its space is reserved; once the quality is shown, the section takes up that space
    // itself.
    const bool ocrRoomHeld = !ocrShown && ocrRoomFor_ == document_.id;
    const std::optional<double> confidence = DocumentFacts::measuredConfidence(document_);
    // Exactly one of the bar's wrapper and the note is visible. Held room counts as measured, so
    // that the hidden section is as high as it will be with a bar.
    ocrMeasured_->setVisible(confidence.has_value() || ocrRoomHeld);
    ocrNote_->setVisible(!confidence && !ocrRoomHeld);
    // A progress bar ignores values outside its range, so the confidence is limited first: 0.8734
    // becomes 873, 1.2 becomes 1000, and a missing value 0.
    ocrConfidenceBar_->setValue(qRound(qBound(0.0, confidence.value_or(0), 1.0) * 1000));
    ocrPercent_->setText(Formatting::percent(confidence.value_or(0)));
    // Without a measured value the bar is not on screen: its wrapper is hidden, or the whole
    // section is while its room is held. Its old description can therefore stay.
    if (confidence) {
        ocrConfidenceBar_->setAccessibleName(QStringLiteral("OCR-Qualität"));
        ocrConfidenceBar_->setAccessibleDescription(Formatting::spokenPercent(*confidence));
    }
    ocrCharacters_->setText(DocumentFacts::recognisedCharacters(document_));
    // Hidden, the section measures its content anew only once told that it changed.
    ocrSection_->content()->invalidate();
    QSizePolicy ocrPolicy = ocrSection_->sizePolicy();
    // Set before the visibility changes, so that a hidden section keeps its space from the start
    // if the room is held and gives it up if not.
    ocrPolicy.setRetainSizeWhenHidden(ocrRoomHeld);
    ocrSection_->setSizePolicy(ocrPolicy);
    ocrSection_->setVisible(ocrShown);
    // The buttons compare the copies with document_, so a new stored state can change them even
    // when no field was touched.
    showSaveButtons();
}

// Called after the copies or the stored values change. The name has its own test because a blank
// name differs from the stored one and still cannot be saved.
void DocumentInfoView::showSaveButtons() {
    saveNameRow_->setVisible(copies_.nameCanBeSaved(document_));
    saveTagsRow_->setVisible(copies_.tagsChanged(document_));
    saveCommentRow_->setVisible(copies_.commentChanged(document_));
    saveDocumentDataRow_->setVisible(copies_.metadataChanged(document_));
}

void DocumentInfoView::showTextDisplay() {
    // Both flags are needed: the toggle alone would show an empty box, or the notice about missing
    // text, while the read is still running.
    const bool shown = showText_ && fullTextLoaded_;
    if (shown)
        textDisplay_->setText(fullText_.isEmpty()
                                  ? QStringLiteral("Für dieses Dokument wurde kein Text extrahiert.")
                                  : fullText_);
    textBox_->setVisible(shown);
}

void DocumentInfoView::fitCommentEditor() {
    // With the plain text layout a wrapped paragraph counts as several lines, so a long comment
    // without line breaks makes the editor grow too.
    const int lines = qMax(1, commentEditor_->document()->lineCount());
    const QMargins margins = commentEditor_->contentsMargins();
    const int height = lines * commentEditor_->fontMetrics().lineSpacing() +
                       2 * int(commentEditor_->document()->documentMargin()) + margins.top() +
                       margins.bottom();
    // With a line spacing of 16, a document margin of 4 and no contents margins, three lines need
    // 56 and get 64, five get 88, and eight need 136 and get 110.
    commentEditor_->setFixedHeight(qBound(commentMinimumHeight, height, commentMaximumHeight));
}

}  // namespace tessora
