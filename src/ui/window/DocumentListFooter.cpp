/*
 * Shows a summary line for the document list: how many entries are listed, the running search,
 * missing files and scans, and a button that files confident suggestions. refresh() reads all this
 * from the AppState and ends in fitFilingButton(), which also runs on each resize and decides
 * whether the button has room for its title. The parts are created once and only shown, hidden or
 * relabelled afterwards.
 */
#include "ui/window/DocumentListFooter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <cmath>

#include "ui/window/Color.h"
#include "ui/window/PaletteColour.h"
#include "ui/window/SymbolView.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

// Symbols are as high as a line of caption text, rounded to whole pixels, so that they match the
// text beside them.
int captionSymbolSize() { return int(std::round(QFontMetricsF(TextStyle::caption()).height())); }

// Shared, because fitFilingButton() takes the title away and later puts the same text back.
const QString fileConfidentTitle = QStringLiteral("Sichere Vorschläge ablegen");

}  // namespace

DocumentListFooter::DocumentListFooter(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    const QFont caption = TextStyle::caption();

    count_ = new TextLabel({}, caption, TextLabel::Tone::secondary, this);
    count_->setObjectName(QStringLiteral("documentCount"));
    search_ = new TextLabel({}, caption, TextLabel::Tone::secondary, this);
    search_->setObjectName(QStringLiteral("footerSearch"));
    // A long search text is shortened inside its quotes.
    search_->elide(Qt::ElideRight);
    // The one character kept is the closing quote that refresh() puts at the end.
    search_->keepEnd(1);

    missing_ = new QWidget(this);
    missing_->setObjectName(QStringLiteral("missingFiles"));
    missing_->setToolTip(QStringLiteral(
        "Zu diesen Datenbankeinträgen fehlt die Datei im Bestand. Prüfen Sie eine Sicherung oder "
        "löschen Sie den Eintrag."));
    missingIcon_ = new SymbolView(
        QStringLiteral("exclamationmark.triangle"), captionSymbolSize(),
        [](const QPalette& palette) { return Color::brakkaOrange(palette); }, missing_);
    missingText_ = new TextLabel({}, caption, TextLabel::Tone::primary, missing_);
    auto* missingLayout = new QHBoxLayout(missing_);
    missingLayout->setContentsMargins(0, 0, 0, 0);
    missingLayout->setSpacing(4);
    missingLayout->addWidget(missingIcon_);
    missingLayout->addWidget(missingText_);

    scans_ = new QToolButton(this);
    scans_->setObjectName(QStringLiteral("ocrScans"));
    scans_->setAutoRaise(true);
    scans_->setIcon(Symbols::icon(QStringLiteral("text.viewfinder")));
    scans_->setIconSize(QSize(captionSymbolSize(), captionSymbolSize()));
    connect(scans_, &QToolButton::clicked, &state_, [this] { state_.enqueueAllScans(); });

    fileConfident_ = new LinkButton(fileConfidentTitle, this);
    fileConfident_->setAccessibleName(fileConfidentTitle);
    fileConfident_->setObjectName(QStringLiteral("fileConfident"));
    fileConfident_->setIcon(Symbols::icon(QStringLiteral("wand.and.stars")));
    fileConfident_->setIconSize(QSize(captionSymbolSize(), captionSymbolSize()));
    fileConfident_->setFont(caption);
    fileConfident_->setToolTip(QStringLiteral("Alle Dokumente ablegen, deren Vorschlag sicher genug ist"));
    // Measured once, while the title is set and after icon and font, because the hint shrinks when
    // the title is removed and could then no longer tell how much room it needs.
    titledButtonWidth_ = fileConfident_->sizeHint().width();
    // Filing runs after the click has been handled; the footer does not wait for it.
    connect(fileConfident_, &QPushButton::clicked, &state_, [this] {
        QMetaObject::invokeMethod(
            &state_, [state = &state_] { state->fileAllConfidentInbox(); }, Qt::QueuedConnection);
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 7, 16, 7);
    layout->setSpacing(10);
    layout->addWidget(count_);
    layout->addWidget(search_, 1);
    layout->addWidget(missing_);
    layout->addWidget(scans_);
    layout->addWidget(fileConfident_);
    // The bar's own background, below the list's.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    applyColours();
    // Comes last because fitFilingButton() reads the layout and titledButtonWidth_.
    refresh();
}

QString DocumentListFooter::countText(qint64 count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" Dokument") : QStringLiteral(" Dokumente"));
}

QString DocumentListFooter::missingText(qint64 count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" Datei") : QStringLiteral(" Dateien")) +
           QStringLiteral(" fehlen");
}

// A search passes no total, so 200 hits read "mehr als 200 Treffer"; with a total of 1500 it is
// "200 von 1500 Dokumenten".
QString DocumentListFooter::cutCountText(qint64 listed, std::optional<qint64> total) {
    if (!total) return QStringLiteral("mehr als ") + QString::number(listed) + QStringLiteral(" Treffer");
    return QString::number(listed) + QStringLiteral(" von ") + QString::number(*total) +
           QStringLiteral(" Dokumenten");
}

QString DocumentListFooter::cutHint(qint64 listed, bool search) {
    if (search)
        return QStringLiteral("Es werden nur die besten ") + QString::number(listed) +
               QStringLiteral(" Treffer gezeigt. Verfeinern Sie die Suche, um die übrigen zu finden.");
    return QStringLiteral("Die Liste zeigt die ersten ") + QString::number(listed) +
           QStringLiteral(" Dokumente. Wählen Sie eine Gruppe oder suchen Sie, um die übrigen zu finden.");
}

// Counts the list that is on show: hits during a search, documents otherwise. Texts and visibility
// are set first and the fit comes last, since it measures which parts are visible and how wide
// they are.
void DocumentListFooter::refresh() {
    const bool searching = state_.isSearchActive();
    const qint64 listed = qint64(searching ? state_.searchHits().size() : state_.documents().size());
    // A cut list says of how many it shows, and its tooltip how to reach the rest: the footer has no room
    // for more beside its links.
    const bool cut = state_.isListCut();
    count_->setText(
        cut ? cutCountText(listed, searching ? std::nullopt : std::optional(state_.documentTotal()))
            : countText(listed));
    // An empty text removes the tooltip left from an earlier cut list.
    count_->setToolTip(cut ? cutHint(listed, searching) : QString());
    search_->setVisible(state_.isSearchActive());
    search_->setText(QStringLiteral("· Treffer für „") + state_.searchText() + QStringLiteral("“"));

    const qint64 missing = state_.missingFileCount();
    missing_->setVisible(missing >= 1);
    missingText_->setText(missingText(missing));

    const qint64 scans = state_.ocrCandidateCount();
    scans_->setVisible(scans >= 1);
    const QString scansTip = QString::number(scans) + QStringLiteral(" Scan(s) ohne Textebene – OCR starten");
    scans_->setToolTip(scansTip);
    scans_->setAccessibleName(scansTip);

    const std::optional<SidebarItem>& scope = state_.sidebarSelection();
    // No selection counts as the inbox. During a search listed is the number of hits, so the
    // button can stand beside the search text.
    const bool inbox = !scope || scope->kind == SidebarItem::Kind::inbox;
    fileConfident_->setVisible(inbox && listed > 0);
    fitFilingButton();
}

void DocumentListFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitFilingButton();
}

// While a search runs and its text would be cut short beside the filing button's title, the button shows
// its symbol alone (its title stays its name and its tooltip says what it does), so that the search text
// has the room: whole where it fits beside the symbol, else as much of it as fits.
void DocumentListFooter::fitFilingButton() {
    // An example at 700 wide: margins of 32 and a count of 80 give others = 112; a visible
    // missing_ of 90 adds 10 + 90, making 212. A titled button of 200 takes 210 with its gap, so
    // searchRoom = 700 − 212 − 210 − 10 = 268. A search text of 300 does not fit and the title
    // goes; one of 250 keeps it.
    const auto* row = static_cast<QHBoxLayout*>(layout());
    const QMargins margins = row->contentsMargins();
    int others = margins.left() + margins.right() + count_->sizeHint().width();
    for (QWidget* item : std::initializer_list<QWidget*>{missing_, scans_}) {
        // isVisibleTo() also answers before the footer itself is on show, when isVisible() would
        // be false for every child.
        if (!item->isVisibleTo(this)) continue;
        others += row->spacing() + item->sizeHint().width();
    }
    // Uses the stored titled width, not the button's current hint, so the answer does not depend
    // on whether the title is hidden now and cannot flip back and forth.
    const int titled = fileConfident_->isVisibleTo(this) ? row->spacing() + titledButtonWidth_ : 0;
    const int searchRoom = width() - others - titled - row->spacing();
    const int needed = search_->fontMetrics().horizontalAdvance(search_->fullText()) +
                       search_->contentsMargins().left() + search_->contentsMargins().right();
    const bool symbolOnly = search_->isVisibleTo(this) && titled > 0 && searchRoom < needed;
    fileConfident_->setText(symbolOnly ? QString() : fileConfidentTitle);
}

void DocumentListFooter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The label's colour is computed from the palette, so it has to be set again when the palette
    // changes. It is set on missingText_, not on the footer itself.
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void DocumentListFooter::applyColours() {
    // The symbol takes its colour from the palette whenever it is drawn.
    setPaletteColour(*missingText_, QPalette::WindowText, Color::brakkaOrange(palette()));
}

}  // namespace tessora
