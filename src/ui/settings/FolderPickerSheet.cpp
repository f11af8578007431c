/*
 * Builds the picker and keeps its search field, rows and highlight in step. Typing and changes in
 * the application state both take the same path: the model is filled or filtered, the matching
 * page is shown, and the highlight is set last because the model's reset has dropped it. Mouse and
 * keyboard choices meet in pick(), which runs the kept handler once and closes the sheet. Key
 * presses of the field and the list pass through eventFilter() first.
 */
#include "ui/settings/FolderPickerSheet.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/settings/FolderPickerDelegate.h"
#include "ui/settings/FolderPickerModel.h"
#include "ui/settings/SheetPresenter.h"
#include "ui/window/Color.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"
#include "ui/window/UnavailableView.h"

namespace tessora {

// The widgets and the model are made before the connections, and the first reloadGroups() comes
// after both, since it needs the model, the list, the search field and the stacked pages.
FolderPickerSheet::FolderPickerSheet(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setWindowTitle(QStringLiteral("Gruppe wählen"));
    setFixedSize(500, 460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    header->addWidget(new TextLabel(QStringLiteral("Gruppe wählen"), TextStyle::headline(),
                                    TextLabel::Tone::primary, this));
    header->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName("close");
    close->setAutoRaise(true);
    close->setIcon(QIcon(Symbols::tinted(QStringLiteral("xmark.circle.fill"), 16, Color::secondary(palette()),
                                         devicePixelRatioF())));
    close->setAccessibleName(QStringLiteral("Schließen"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    search_ = new QLineEdit(this);
    search_->setObjectName("search");
    search_->setPlaceholderText(QStringLiteral("Gruppe suchen"));
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(14, 0, 14, 10);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    model_ = new FolderPickerModel(this);
    list_ = new QListView(this);
    list_->setObjectName("groups");
    list_->setModel(model_);
    list_->setItemDelegate(new FolderPickerDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    // The delegate's height depends on the font and not on the row, so the list may measure one
    // row for all of them.
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Inset: the rows keep a margin from the sheet's edges.
    auto* inset = new QWidget(this);
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(8, 6, 8, 6);
    insetLayout->addWidget(list_);
    content_ = new QStackedWidget(this);
    // The order of the two pages matters: showMatches() addresses the rows as page 0 and the
    // message as page 1.
    content_->addWidget(inset);
    auto* noMatch =
        new UnavailableView(QStringLiteral("folder"), QStringLiteral("Keine Gruppe gefunden"),
                            QStringLiteral("Legen Sie eine Gruppe an, um das Dokument abzulegen."), this);
    noMatch->setObjectName("noMatch");
    QPushButton* create = noMatch->addActionButton(QStringLiteral("Neue Gruppe anlegen …"));
    create->setObjectName("createGroup");
    connect(create, &QPushButton::clicked, this, [this] { createGroup(); });
    content_->addWidget(noMatch);
    column->addWidget(content_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->setQuery(text);
        showMatches();
        // No group id is passed, so each change of the text moves the highlight to the first
        // match, even if the row highlighted before still matches.
        highlight(std::nullopt);
    });
    // A click runs the action like a button; Return on the current row does the same.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { pick(index); });
    // Depending on the platform's style, one click can emit both clicked and activated; pick()
    // lets only the first through.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { pick(index); });
    connect(&state_, &AppState::folderNodesChanged, this, [this] { reloadGroups(); });
    connect(&state_, &AppState::folderPathsChanged, this, [this] { reloadGroups(); });
    connect(&state_, &AppState::countsChanged, this, [this] { reloadGroups(); });

    // The view makes the first row current when the keyboard arrives; the keyboard's row shows as the
    // selected one.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Limited to the time the list has the focus: with a blank search text the current
                // row can then be selected by arriving with Tab, while highlight() does its own
                // selecting when the keyboard is in the field.
                if (list_->hasFocus() && current.isValid() && !list_->selectionModel()->isSelected(current))
                    list_->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            });
    search_->installEventFilter(this);
    list_->installEventFilter(this);
    reloadGroups();
    search_->setFocus();
}

bool FolderPickerSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            // The arrow keys move the highlight while the keyboard stays in the field for typing on.
            case Qt::Key_Down:
            case Qt::Key_Up:
            case Qt::Key_PageDown:
            case Qt::Key_PageUp:
                // The list handles the key as if it had the focus. The event passes this filter
                // again as one of the list's, where only Space is caught. The key is consumed even
                // without rows, so it does not reach the field.
                if (model_->rowCount() > 0) QCoreApplication::sendEvent(list_, key);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Being current is not enough: the row must be selected, so that Return picks only
                // what the user sees highlighted. Otherwise the key goes on to the field.
                if (list_->selectionModel()->isSelected(list_->currentIndex())) {
                    pick(list_->currentIndex());
                    return true;
                }
                break;
            default:
                break;
        }
    } else if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Handled here because a list view does not treat Space as an activation. With a modifier
        // held, the key keeps its usual meaning in the list; without a current row, pick() does
        // nothing.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            pick(list_->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

SheetPresenter* FolderPickerSheet::presentWhileShown(AppState& state, QWidget* window) {
    // The presenter gets the flag's getter, setter and change signal, and a maker that builds a
    // new sheet, so search text and picked_ start afresh with each one.
    return new SheetPresenter(state, &AppState::showFolderPicker, &AppState::setShowFolderPicker,
                              &AppState::showFolderPickerChanged, window,
                              [&state](QWidget* parent) { return new FolderPickerSheet(state, parent); });
}

void FolderPickerSheet::reloadGroups() {
    const QModelIndex current = list_->currentIndex();
    // Held as a group id and read before setFolders(), whose reset makes the current index
    // invalid. A current row that is not selected counts as no highlight.
    const std::optional<qint64> highlighted =
        list_->selectionModel()->isSelected(current)
            ? std::optional(current.data(FolderPickerModel::folderIDRole).toLongLong())
            : std::nullopt;
    model_->setFolders(state_.folderMenuItems(), state_.counts().perFolder);
    showMatches();
    highlight(highlighted);
}

// If group 9 was highlighted and the rows are now 4 and 12, no row matches: with a search text the
// highlight falls to row 0, group 4; with a blank one it is removed. Without an id the loop does
// not run at all.
void FolderPickerSheet::highlight(std::optional<qint64> folderID) {
    int row = -1;
    for (int at = 0; folderID && at < model_->rowCount(); ++at)
        if (model_->index(at, 0).data(FolderPickerModel::folderIDRole).toLongLong() == *folderID) row = at;
    // Trimmed as in the model's filter, so that a text of mere spaces, which shows every group,
    // highlights none.
    if (row < 0 && !search_->text().trimmed().isEmpty() && model_->rowCount() > 0) row = 0;
    if (row < 0) {
        // This clears the current index along with the selection, so Return in the field has
        // nothing to pick.
        list_->selectionModel()->clear();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(index);
}

void FolderPickerSheet::showMatches() { content_->setCurrentIndex(model_->rowCount() > 0 ? 0 : 1); }

void FolderPickerSheet::pick(const QModelIndex& index) {
    // Guards against a second run while the sheet closes, for example from the second half of a
    // double click. An invalid index leaves the flag unset, and the sheet stays usable.
    if (picked_ || !index.isValid()) return;
    picked_ = true;
    // Read before the handler runs: if that changes the groups, the rows are reloaded and the
    // index is no longer valid.
    const qint64 folderID = index.data(FolderPickerModel::folderIDRole).toLongLong();
    // A copy: the action may present the picker again and replace the kept one.
    const AppState::FolderPickerHandler handler = state_.folderPickerHandler();
    if (handler) handler(folderID);
    accept();
}

void FolderPickerSheet::createGroup() {
    // Closes first, so that the new-group sheet is not requested while this one is still open. The
    // kept handler is not run.
    accept();
    state_.beginNewFolder(std::nullopt);
}

}  // namespace tessora
