/*
 * Fills the head of the document list from the state and sends menu choices back to it. The
 * constructor builds the widgets once; refresh() then sets texts, visibility and menu indexes, and
 * fitMenus() divides the width of the title's line. A choice goes from a menu's activated signal
 * straight into the state, and nothing here listens for the state's changes, so the owner has to
 * call refresh() after them. Menu indexes double as enum values, so the text tables, the entries
 * and the enums must keep one order.
 */
#include "ui/window/DocumentListHeader.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

// The menus' width while the title has room; in a narrower column they give way first, down to the
// width their entries need, before the title is shortened.
constexpr int menuWidth = 138;

// A label on one line that a narrow column shortens with "…" instead of growing wider.
class OneLineLabel : public TextLabel {
public:
    OneLineLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent)
        : TextLabel(text, font, tone, parent) {
        elide(Qt::ElideRight);
    }
    // The preferred width is 0, so a long text does not raise the width the layout asks for; the
    // title gets its room from its stretch factor. The height still follows the font.
    QSize sizeHint() const override { return {0, TextLabel::sizeHint().height()}; }
};

// Indexed by the enum's integer value: the enumerators must count from 0 in the order of these
// texts, and a new one needs its text here, or the lookup reads past the array.
const QString& filterText(SearchFilter filter) {
    static const QString texts[] = {QStringLiteral("Alle"), QStringLiteral("Nur PDFs"),
                                    QStringLiteral("Posteingang"), QStringLiteral("Abgelegt")};
    return texts[int(filter)];
}

const QString& sortText(DocumentSort sort) {
    static const QString texts[] = {QStringLiteral("Hinzugefügt"), QStringLiteral("Name"),
                                    QStringLiteral("Geändert")};
    return texts[int(sort)];
}

QComboBox* popUpMenu(const QString& name, const QString& toolTip, const QStringList& entries,
                     QWidget* parent) {
    auto* menu = new QComboBox(parent);
    menu->addItems(entries);
    menu->setFixedWidth(menuWidth);
    menu->setSizePolicy(QSizePolicy::Fixed, menu->sizePolicy().verticalPolicy());
    menu->setAccessibleName(name);
    menu->setToolTip(toolTip);
    return menu;
}

}  // namespace

DocumentListHeader::DocumentListHeader(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    title_ = new OneLineLabel({}, TextStyle::title2(QFont::DemiBold), TextLabel::Tone::primary, this);
    title_->setObjectName(QStringLiteral("documentListTitle"));
    subtitle_ = new OneLineLabel({}, TextStyle::caption(), TextLabel::Tone::secondary, this);
    subtitle_->setObjectName(QStringLiteral("documentListSubtitle"));
    spinner_ = new BusyIndicator(16, this);
    spinner_->setObjectName(QStringLiteral("modelSpinner"));
    spinner_->setToolTip(QStringLiteral("Klassifikationsmodell wird aktualisiert"));

    QStringList filters, sorts;
    // Entries are added in the order of all(), because the handlers below turn a chosen index back
    // into a value through the same all().
    for (SearchFilter filter : searchFilter::all()) filters << filterText(filter);
    for (DocumentSort sort : documentSort::all()) sorts << sortText(sort);
    filter_ = popUpMenu(QStringLiteral("Filter"), QStringLiteral("Suchergebnisse filtern"), filters, this);
    filter_->setObjectName(QStringLiteral("filterMenu"));
    sort_ = popUpMenu(QStringLiteral("Sortierung"), QStringLiteral("Sortierung"), sorts, this);
    sort_->setObjectName(QStringLiteral("sortMenu"));

    // activated fires for a user's choice only, not for setCurrentIndex() in refresh(), so showing
    // the state cannot start a search. It also fires when the current entry is chosen again.
    connect(filter_, &QComboBox::activated, this, [this](int index) {
        const SearchFilter filter = searchFilter::all()[size_t(index)];
        if (filter != state_.searchFilter()) state_.setSearchFilter(filter);
        state_.performSearch();
    });
    connect(sort_, &QComboBox::activated, this,
            [this](int index) { state_.setSort(documentSort::all()[size_t(index)]); });

    // The menus sit on the title's line, centred on it; the subtitle below has the whole width.
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(10);
    titleLine->addWidget(title_, 1);
    titleLine->addWidget(spinner_, 0, Qt::AlignVCenter);
    titleLine->addWidget(filter_, 0, Qt::AlignVCenter);
    titleLine->addWidget(sort_, 0, Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(2);
    layout->addLayout(titleLine);
    layout->addWidget(subtitle_);
    refresh();
}

void DocumentListHeader::refresh() {
    const bool searching = state_.isSearchActive();
    title_->setText(searching ? QStringLiteral("Suchergebnisse") : state_.scopeTitle());
    const QString subtitle = searching
                                 ? QStringLiteral("Treffer für „") + state_.searchText() + QStringLiteral("“")
                                 : state_.scopeSubtitle();
    subtitle_->setText(subtitle);
    // A long search text is shortened inside its quotes.
    subtitle_->keepEnd(searching ? 1 : 0);
    subtitle_->setVisible(!subtitle.isEmpty());
    spinner_->setVisible(state_.isBuildingModel());
    filter_->setVisible(searching);
    sort_->setVisible(!searching);
    filter_->setCurrentIndex(int(state_.searchFilter()));
    sort_->setCurrentIndex(int(state_.sort()));
    // Until it is shown the header has no width of its own yet; its first resize fits them.
    if (isVisible()) fitMenus();
}

void DocumentListHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitMenus();
}

void DocumentListHeader::fitMenus() {
    const QMargins margins = layout()->contentsMargins();
    // Must equal the spacing of the title's line set in the constructor. It is subtracted once
    // here, as only one of the two menus shows at a time.
    const int spacing = 10;
    // Measures the title's full text, not the shortened one on screen. With no label margins, a
    // 430 wide header and a 200 wide title leave 430 - 32 - 10 - 200 = 188, so the menu gets its
    // full 138; at 300 wide only 58 is left and the menu shrinks to its minimum.
    int room = width() - margins.left() - margins.right() - spacing -
               TextStyle::lineWidth(title_->font(), title_->fullText()) - title_->contentsMargins().left() -
               title_->contentsMargins().right();
    // isVisibleTo() ignores whether the header itself is shown yet, so the spinner counts
    // correctly during a first resize before showing.
    if (spinner_->isVisibleTo(this)) room -= spinner_->sizeHint().width() + spacing;
    for (QComboBox* menu : {filter_, sort_})
        menu->setFixedWidth(std::clamp(room, menu->QComboBox::minimumSizeHint().width(), menuWidth));
}

}  // namespace tessora
