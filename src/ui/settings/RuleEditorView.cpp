/*
 * Pairs a group picker with a keyword field and hands both to the model as a new rule. The
 * picker's first entry stands for no group and carries no data, which is how folderID() tells it
 * from a real one. Changes in either input go through updateButton(), and changes to the model's
 * groups or paths rebuild the picker in takeGroups().
 */
#include "ui/settings/RuleEditorView.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

// Blanks as the button sees them: spaces and tabs, not line breaks.
bool onlyBlanks(const QString& text) {
    // True for an empty text as well, since there is no character to fail the test.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

}  // namespace

RuleEditorView::RuleEditorView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* pickerRow = new QHBoxLayout;
    auto* pickerTitle =
        new TextLabel(QStringLiteral("Gruppe"), TextStyle::body(), TextLabel::Tone::primary, this);
    picker_ = new QComboBox(this);
    picker_->setObjectName(QStringLiteral("ruleFolder"));
    picker_->setAccessibleName(QStringLiteral("Gruppe"));
    // The picker's width hint follows 16 characters instead of the longest group path, so a deep
    // path cannot widen the view.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(16);
    pickerTitle->setBuddy(picker_);
    pickerRow->addWidget(pickerTitle);
    pickerRow->addWidget(picker_, 1);
    column->addLayout(pickerRow);

    const QString fieldTitle = QStringLiteral("Stichwörter, durch Kommas getrennt");
    keywords_ = new QLineEdit(this);
    keywords_->setObjectName(QStringLiteral("ruleKeywords"));
    keywords_->setPlaceholderText(fieldTitle);
    keywords_->setAccessibleName(fieldTitle);
    column->addWidget(keywords_);

    auto* hintRow = new QHBoxLayout;
    auto* hint = new TextLabel(QStringLiteral("Alle Wörter eines Stichworts müssen im Dokument vorkommen."),
                               TextStyle::caption2(), TextLabel::Tone::secondary, this);
    hint->setWordWrap(true);
    hintRow->addWidget(hint, 1);
    add_ = new QPushButton(QStringLiteral("Regel hinzufügen"), this);
    add_->setObjectName(QStringLiteral("addRule"));
    hintRow->addWidget(add_);
    column->addLayout(hintRow);

    connect(picker_, &QComboBox::currentIndexChanged, this, &RuleEditorView::updateButton);
    connect(keywords_, &QLineEdit::textChanged, this, &RuleEditorView::updateButton);
    connect(add_, &QPushButton::clicked, this, &RuleEditorView::addRule);
    connect(&state_, &AppState::folderNodesChanged, this, &RuleEditorView::takeGroups);
    connect(&state_, &AppState::folderPathsChanged, this, &RuleEditorView::takeGroups);
    takeGroups();
}

std::optional<qint64> RuleEditorView::folderID() const {
    const QVariant id = picker_->currentData();
    // Validity is tested, not the number, so an ID of 0 would still count as a group.
    if (!id.isValid()) return std::nullopt;
    return id.toLongLong();
}

void RuleEditorView::takeGroups() {
    // Must be read before clear(), which discards the entries together with the choice.
    const std::optional<qint64> chosen = folderID();
    {
        // Clearing and filling change the current index; unblocked, each change would run
        // updateButton() on a half-filled list.
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        picker_->addItem(noGroup);
        for (const FolderMenuItem& item : state_.folderMenuItems()) picker_->addItem(item.path, item.id);
        const int found = chosen ? picker_->findData(*chosen) : -1;
        // A group found at index 3 is chosen again; one that has gone gives -1, which becomes 0,
        // the entry for no group.
        picker_->setCurrentIndex(std::max(found, 0));
    }
    // The picker was silent during the rebuild, so the button is brought up to date here.
    updateButton();
}

void RuleEditorView::updateButton() { add_->setEnabled(folderID() && !onlyBlanks(keywords_->text())); }

void RuleEditorView::addRule() {
    const std::optional<qint64> folder = folderID();
    if (!folder) return;
    state_.addRule(*folder, keywords_->text());
    // Emptying the field disables the button through textChanged, while the chosen group stays for
    // the next rule.
    keywords_->clear();
}

}  // namespace tessora
