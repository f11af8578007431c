/*
 * Builds every widget of the strip once in the constructor and afterwards changes only pages,
 * texts, room and visibility. New input comes through setDocument(), setResult() and two signals
 * of the model and its settings, and ends in refresh(), which derives the rows from the first
 * suggestion of the held result. toggleReasons() flips the flag and animates the height of the
 * reasons' row; while that runs, refresh() leaves the row's visibility alone, and the finished
 * handler calls it once more to settle it. Filing goes to the model by the document's id and
 * changes neither document_ nor result_ here.
 */
#include "ui/detail/SuggestionBanner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/detail/FolderMenu.h"
#include "ui/window/Color.h"
#include "ui/window/ConfidenceBadge.h"
#include "ui/window/ProminentButton.h"
#include "ui/window/ShortcutText.h"
#include "ui/window/SymbolView.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;

constexpr int reasonsAnimationMs = 150;

QString reasonSymbol(SuggestionReasonKind kind) {
    switch (kind) {
        case SuggestionReasonKind::rule:
            return QStringLiteral("text.badge.checkmark");
        case SuggestionReasonKind::keyword:
            return QStringLiteral("text.magnifyingglass");
        case SuggestionReasonKind::similar:
            return QStringLiteral("doc.on.doc");
        // Leaves the switch for the folder symbol below, which a value outside the listed kinds
        // would get too. As there is no default label, a compiler can warn when a new kind is not
        // handled.
        case SuggestionReasonKind::folderName:
            break;
    }
    return QStringLiteral("folder");
}

QColor secondary(const QPalette& palette) { return Color::secondary(palette); }

}  // namespace

SuggestionBanner::SuggestionBanner(AppState& state, const LibraryDocument& document, QWidget* parent)
    : QWidget(parent), state_(state), document_(document) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    // The third element of the headline and the filing button stand on pages of their own, one for each
    // state, so that each row is as tall (and the button as wide) as its largest page at the banner's
    // width, whichever shows: a rebuild that starts, ends or brings a suggestion moves nothing under the
    // pointer, neither below the banner nor beside the filing button.
    auto* headline = new QHBoxLayout;
    headline->setSpacing(7);
    headline->addWidget(new SymbolView(QStringLiteral("wand.and.stars"),
                                       SymbolView::sizeFor(TextStyle::body()), &Color::accent, this));
    headline->addWidget(new TextLabel(QStringLiteral("Vorschlag"), TextStyle::caption(QFont::DemiBold),
                                      Tone::secondary, this));
    headlineEnd_ = new QStackedLayout;
    suggested_ = new QWidget(this);
    auto* suggested = new QHBoxLayout(suggested_);
    suggested->setContentsMargins(0, 0, 0, 0);
    suggested->setSpacing(7);
    path_ = new TextLabel(QString(), TextStyle::subheadline(QFont::DemiBold), Tone::primary, suggested_);
    path_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A long path is cut in its middle, so that both its beginning and the group at its end stay
    // readable.
    path_->elide(Qt::ElideMiddle, true);
    path_->setObjectName("suggestedPath");
    suggested->addWidget(path_);
    // Placeholder values: this page shows only with a suggestion, and refresh() then sets the real
    // ones.
    badge_ = new ConfidenceBadge(0, false, 0, suggested_);
    suggested->addWidget(badge_);
    suggested->addStretch(1);
    headlineEnd_->addWidget(suggested_);
    // Each note takes the room right of "Vorschlag" and wraps only where the pane is narrow.
    const auto note = [this](const QString& text) {
        auto* page = new QWidget(this);
        auto* lines = new QVBoxLayout(page);
        lines->setContentsMargins(0, 0, 0, 0);
        auto* label = new TextLabel(text, TextStyle::caption(), Tone::secondary, page);
        label->setObjectName("suggestionStatus");
        label->wrap(Qt::AlignLeft);
        lines->addWidget(label, 0, Qt::AlignVCenter);
        headlineEnd_->addWidget(page);
        return page;
    };
    learning_ = note(QStringLiteral("Modell wird gelernt …"));
    unsuggested_ =
        note(QStringLiteral("Noch kein Vorschlag – legen Sie das Dokument ab, tessora lernt daraus."));
    // The hidden pages, too, tell the height they need at a width.
    for (QWidget* page : {suggested_, learning_, unsuggested_}) {
        // QStackedLayout hides the pages that are not current, and the layout item of a hidden
        // widget counts as empty unless its policy retains the size. sizePolicy() returns a copy,
        // so the changed policy has to be set again.
        QSizePolicy policy = page->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        page->setSizePolicy(policy);
    }
    headline->addLayout(headlineEnd_, 1);
    column->addLayout(headline);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    filing_ = new QStackedLayout;
    file_ = new ProminentButton(QStringLiteral("Ablegen"), this);
    file_->setObjectName("fileIntoSuggestion");
    file_->setIcon(Symbols::icon(QStringLiteral("tray.and.arrow.down")));
    file_->setAutoDefault(false);
    filing_->addWidget(file_);
    pick_ = new QPushButton(QStringLiteral("Ablegen in …"), this);
    pick_->setObjectName("pickGroup");
    pick_->setIcon(Symbols::icon(QStringLiteral("tray.and.arrow.down")));
    pick_->setAutoDefault(false);
    filing_->addWidget(pick_);
    actions->addLayout(filing_);
    otherGroup_ = new QToolButton(this);
    otherGroup_->setObjectName("otherGroup");
    otherGroup_->setText(QStringLiteral("Andere Gruppe"));
    otherGroup_->setAutoRaise(true);
    otherGroup_->setPopupMode(QToolButton::InstantPopup);
    otherGroup_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The callback goes through fileInto(), which reads document_ when a folder is chosen. So the
    // menu is made once and still files the right document after setDocument().
    otherGroup_->setMenu(makeFolderMenu(
        state_, [this](qint64 folderID) { fileInto(folderID); }, otherGroup_));
    actions->addWidget(otherGroup_);
    reasonsToggle_ = new QPushButton(this);
    reasonsToggle_->setObjectName("reasonsToggle");
    reasonsToggle_->setFont(TextStyle::caption());
    reasonsToggle_->setAutoDefault(false);
    // The visible text changes between "Warum?" and "Weniger", so the accessible name is fixed
    // here and refresh() reports the folded state as the accessible description.
    reasonsToggle_->setAccessibleName(QStringLiteral("Warum dieser Vorschlag?"));
    // Its room stays while it is hidden, so that the row is as tall without it.
    QSizePolicy togglePolicy = reasonsToggle_->sizePolicy();
    togglePolicy.setRetainSizeWhenHidden(true);
    reasonsToggle_->setSizePolicy(togglePolicy);
    actions->addWidget(reasonsToggle_);
    actions->addStretch(1);
    column->addLayout(actions);

    reasonsRow_ = new QWidget(this);
    reasonsRow_->setObjectName("reasons");
    reasonLines_ = new QVBoxLayout(reasonsRow_);
    reasonLines_->setContentsMargins(0, 2, 0, 0);
    reasonLines_->setSpacing(3);
    reasonsRow_->hide();
    column->addWidget(reasonsRow_);
    // The layout gives the row no more than its maximum height, so animating that property folds
    // and unfolds it step by step.
    reasonsAnimation_ = new QPropertyAnimation(reasonsRow_, "maximumHeight", this);
    reasonsAnimation_->setDuration(reasonsAnimationMs);
    reasonsAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    // Runs when the animation reaches its end, not when toggleReasons() stops it midway. The state
    // is no longer Running, so refresh() can now hide a folded row. The cap is lifted as well;
    // otherwise a later result with more reasons would be cut off at the height of the earlier
    // ones.
    connect(reasonsAnimation_, &QPropertyAnimation::finished, this, [this] {
        reasonsRow_->setMaximumHeight(QWIDGETSIZE_MAX);
        refresh();
    });

    connect(file_, &QPushButton::clicked, this, [this] {
        // The suggestion is looked up at the click, so the button always files by the result held
        // at that moment, and a click without one does nothing.
        if (const FilingSuggestion* top = topSuggestion()) fileInto(top->folderID);
    });
    connect(pick_, &QPushButton::clicked, this, [this] { pickGroup(); });
    connect(reasonsToggle_, &QPushButton::clicked, this, [this] { toggleReasons(); });
    connect(&state_, &AppState::isBuildingModelChanged, this, [this] { refresh(); });
    // There may be no settings; refresh() then uses 0 as the threshold.
    if (AppSettings* settings = state_.settings().get())
        connect(settings, &AppSettings::autoFileThresholdChanged, this, [this] { refresh(); });

    // Must stay last, as it writes to widgets made throughout the constructor.
    refresh();
}

void SuggestionBanner::setDocument(const LibraryDocument& document) {
    const bool otherDocument = document.id != document_.id;
    document_ = document;
    // Nothing in the rows is taken from the document itself, so fresh values under the same id are
    // stored without a refresh. The stored copy still matters, as filing reads its id.
    if (!otherDocument) return;
    holdReasonsRoom(false);
    refresh();
}

void SuggestionBanner::setResult(std::optional<ClassificationResult> result) {
    result_ = std::move(result);
    refresh();
}

// The pointer leads into result_ and is valid only until the next setResult(), so callers use it
// at once and do not keep it. Null stands for an absent result as well as for one without
// suggestions.
const FilingSuggestion* SuggestionBanner::topSuggestion() const {
    if (!result_ || result_->suggestions.empty()) return nullptr;
    return &result_->suggestions.front();
}

void SuggestionBanner::refresh() {
    const FilingSuggestion* top = topSuggestion();
    // A suggestion goes before the rebuild: the note on learning shows only when there is none to
    // show.
    headlineEnd_->setCurrentWidget(top ? suggested_ : state_.isBuildingModel() ? learning_ : unsuggested_);
    filing_->setCurrentWidget(top ? static_cast<QWidget*>(file_) : pick_);
    const bool hasReasons = top && !top->reasons.empty();
    reasonsToggle_->setVisible(hasReasons);
    reasonsToggle_->setText(showReasons_ ? QStringLiteral("Weniger") : QStringLiteral("Warum?"));
    reasonsToggle_->setAccessibleDescription(showReasons_ ? QStringLiteral("offen")
                                                          : QStringLiteral("geschlossen"));
    if (top) {
        path_->setText(top->folderPath);
        const double threshold = state_.settings() ? state_.settings()->autoFileThreshold() : 0;
        badge_->setConfidence(top->confidence, top->documentCount > 1, threshold);
        file_->setToolTip(QStringLiteral("In „") + top->folderName + QStringLiteral("“ ablegen (") +
                          shortcutText(QKeySequence(Qt::CTRL | Qt::Key_Return)) + QLatin1Char(')'));
    } else if (showReasons_ && !reasonsRow_->isHidden() &&
               reasonsAnimation_->state() != QAbstractAnimation::Running) {
        // Unfolded reasons keep their room, blank, while a rebuild takes the suggestion away, until the user
        // folds them or another document is shown.
        holdReasonsRoom(true);
    }
    // The room was measured above while the row still held its lines; without a suggestion the
    // empty list now removes them.
    showReasonLines(top ? top->reasons : std::vector<SuggestionReason>{});
    // While the reasons fold or unfold the animation decides; otherwise they show while unfolded.
    if (reasonsAnimation_->state() != QAbstractAnimation::Running)
        reasonsRow_->setVisible(showReasons_ && top);
}

// Both settings are needed: the minimum height keeps the room once the lines are gone, and the
// policy keeps it while the row is hidden. For example, reasons 60 pixels high leave 60 blank
// pixels, and a new result needing only 40 still gets 60, until a fold or another document calls
// this with false.
void SuggestionBanner::holdReasonsRoom(bool hold) {
    reasonsRow_->setMinimumHeight(hold ? reasonsRow_->height() : 0);
    QSizePolicy policy = reasonsRow_->sizePolicy();
    policy.setRetainSizeWhenHidden(hold);
    reasonsRow_->setSizePolicy(policy);
}

void SuggestionBanner::showReasonLines(const std::vector<SuggestionReason>& reasons) {
    // refresh() also runs for changes that do not touch the reasons, such as a new threshold, and
    // an equal list then keeps its widgets.
    if (reasons == shownReasons_) return;
    shownReasons_ = reasons;
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here; the line takes its symbol and text with it as their parent.
    while (QLayoutItem* item = reasonLines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont font = TextStyle::caption();
    for (const SuggestionReason& reason : reasons) {
        auto* line = new QWidget(reasonsRow_);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(
            new SymbolView(reasonSymbol(reason.kind), SymbolView::sizeFor(font), &secondary, line));
        auto* text = new TextLabel(reason.text, font, Tone::secondary, line);
        text->setObjectName("reason");
        text->wrap(Qt::AlignLeft);  // a long reason never widens the pane
        row->addWidget(text, 1);
        reasonLines_->addWidget(line);
    }
}

void SuggestionBanner::toggleReasons() {
    showReasons_ = !showReasons_;
    // From the height shown now, so that a second click during the animation turns it back smoothly.
    const int from = reasonsRow_->isVisible() ? reasonsRow_->height() : 0;
    // Stopping midway does not emit finished(), so the handler cannot hide the row or lift the cap
    // between two clicks.
    reasonsAnimation_->stop();
    holdReasonsRoom(false);
    // The cap is set before the row is shown, so that an unfolding row starts from the height it
    // had and not from its full one.
    reasonsRow_->setMaximumHeight(from);
    reasonsRow_->setVisible(true);
    reasonsAnimation_->setStartValue(from);
    // The hint comes from the lines' layout and not from the cap, so it gives the full height even
    // when the row starts at 0. If a row of 60 pixels is clicked again at 25, it runs from 25 back
    // to 0, over the whole duration.
    reasonsAnimation_->setEndValue(showReasons_ ? reasonsRow_->sizeHint().height() : 0);
    reasonsAnimation_->start();
    // Comes after start(): with the animation running, refresh() updates the button but leaves the
    // row visible. Called earlier, it would hide a folding row at once.
    refresh();
}

void SuggestionBanner::fileInto(qint64 folderID) { state_.file(document_.id, folderID); }

void SuggestionBanner::pickGroup() {
    // The callback holds the id and the model, not the banner. The choice therefore files the
    // document the picker was opened for, even if the banner has since moved to another one or is
    // gone.
    state_.presentFolderPicker(
        [state = &state_, id = document_.id](qint64 folderID) { state->file(id, folderID); });
}

void SuggestionBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The accent is read from the palette at each paint, so there is no stored colour to renew
    // when the palette changes.
    painter.fillRect(rect(), Color::withOpacity(Color::accent(palette()), 0.07));
}

}  // namespace tessora
