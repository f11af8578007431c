#include "ui/detail/SuggestionBanner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/detail/FolderMenu.h"
#include "ui/window/SymbolView.h"
#include "ui/window/Color.h"
#include "ui/window/ConfidenceBadge.h"
#include "ui/window/ProminentButton.h"
#include "ui/window/ShortcutText.h"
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

    auto* headline = new QHBoxLayout;
    headline->setSpacing(7);
    headline->addWidget(new SymbolView(QStringLiteral("wand.and.stars"),
                                       SymbolView::sizeFor(TextStyle::body()), &Color::accent, this));
    headline->addWidget(new TextLabel(QStringLiteral("Vorschlag"), TextStyle::caption(QFont::DemiBold),
                                      Tone::secondary, this));
    path_ = new TextLabel(QString(), TextStyle::subheadline(QFont::DemiBold), Tone::primary, this);
    path_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    path_->elide(Qt::ElideMiddle, true);
    path_->setObjectName("suggestedPath");
    headline->addWidget(path_);
    badge_ = new ConfidenceBadge(0, false, 0, this);
    headline->addWidget(badge_);
    status_ = new TextLabel(QString(), TextStyle::caption(), Tone::secondary, this);
    status_->setObjectName("suggestionStatus");
    status_->wrap(Qt::AlignLeft);
    // The note takes the room left of the headline and wraps only where the pane is narrow.
    headline->addWidget(status_, 1);
    headline->addStretch(0);
    column->addLayout(headline);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    file_ = new ProminentButton(QStringLiteral("Ablegen"), this);
    file_->setObjectName("fileIntoSuggestion");
    file_->setIcon(Symbols::icon(QStringLiteral("tray.and.arrow.down")));
    file_->setAutoDefault(false);
    actions->addWidget(file_);
    pick_ = new QPushButton(QStringLiteral("Ablegen in …"), this);
    pick_->setObjectName("pickGroup");
    pick_->setIcon(Symbols::icon(QStringLiteral("tray.and.arrow.down")));
    pick_->setAutoDefault(false);
    actions->addWidget(pick_);
    otherGroup_ = new QToolButton(this);
    otherGroup_->setObjectName("otherGroup");
    otherGroup_->setText(QStringLiteral("Andere Gruppe"));
    otherGroup_->setAutoRaise(true);
    otherGroup_->setPopupMode(QToolButton::InstantPopup);
    otherGroup_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    otherGroup_->setMenu(makeFolderMenu(
        state_, [this](qint64 folderID) { fileInto(folderID); }, otherGroup_));
    actions->addWidget(otherGroup_);
    reasonsToggle_ = new QPushButton(this);
    reasonsToggle_->setObjectName("reasonsToggle");
    reasonsToggle_->setFont(TextStyle::caption());
    reasonsToggle_->setAutoDefault(false);
    reasonsToggle_->setAccessibleName(QStringLiteral("Warum dieser Vorschlag?"));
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
    reasonsAnimation_ = new QPropertyAnimation(reasonsRow_, "maximumHeight", this);
    reasonsAnimation_->setDuration(reasonsAnimationMs);
    reasonsAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(reasonsAnimation_, &QPropertyAnimation::finished, this, [this] {
        reasonsRow_->setMaximumHeight(QWIDGETSIZE_MAX);
        refresh();
    });

    connect(file_, &QPushButton::clicked, this, [this] {
        if (const FilingSuggestion* top = topSuggestion()) fileInto(top->folderID);
    });
    connect(pick_, &QPushButton::clicked, this, [this] { pickGroup(); });
    connect(reasonsToggle_, &QPushButton::clicked, this, [this] { toggleReasons(); });
    connect(&state_, &AppState::isBuildingModelChanged, this, [this] { refresh(); });
    if (AppSettings* settings = state_.settings().get())
        connect(settings, &AppSettings::autoFileThresholdChanged, this, [this] { refresh(); });

    refresh();
}

void SuggestionBanner::setDocument(const LibraryDocument& document) { document_ = document; }

void SuggestionBanner::setResult(std::optional<ClassificationResult> result) {
    result_ = std::move(result);
    refresh();
}

const FilingSuggestion* SuggestionBanner::topSuggestion() const {
    if (!result_ || result_->suggestions.empty()) return nullptr;
    return &result_->suggestions.front();
}

void SuggestionBanner::refresh() {
    const FilingSuggestion* top = topSuggestion();
    path_->setVisible(top);
    badge_->setVisible(top);
    status_->setVisible(!top);
    file_->setVisible(top);
    pick_->setVisible(!top);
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
        showReasonLines(top->reasons);
    } else {
        status_->setText(
            state_.isBuildingModel()
                ? QStringLiteral("Modell wird gelernt …")
                : QStringLiteral("Noch kein Vorschlag – legen Sie das Dokument ab, tessora lernt daraus."));
        showReasonLines({});
    }
    // While the reasons fold or unfold the animation decides; otherwise they show while unfolded.
    if (reasonsAnimation_->state() != QAbstractAnimation::Running)
        reasonsRow_->setVisible(showReasons_ && top);
}

void SuggestionBanner::showReasonLines(const std::vector<SuggestionReason>& reasons) {
    if (reasons == shownReasons_) return;
    shownReasons_ = reasons;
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
    reasonsAnimation_->stop();
    reasonsRow_->setMaximumHeight(from);
    reasonsRow_->setVisible(true);
    reasonsAnimation_->setStartValue(from);
    reasonsAnimation_->setEndValue(showReasons_ ? reasonsRow_->sizeHint().height() : 0);
    reasonsAnimation_->start();
    refresh();
}

void SuggestionBanner::fileInto(qint64 folderID) { state_.file(document_.id, folderID); }

void SuggestionBanner::pickGroup() {
    state_.presentFolderPicker(
        [state = &state_, id = document_.id](qint64 folderID) { state->file(id, folderID); });
}

void SuggestionBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::withOpacity(Color::accent(palette()), 0.07));
}

}  // namespace tessora
