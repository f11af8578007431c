#pragma once

#include <QDialog>
#include <optional>

#include "model/AppState.h"

class QLineEdit;
class QListView;
class QModelIndex;
class QStackedWidget;

namespace tessora {

class FolderPickerModel;
class SheetPresenter;

// The sheet in which the user picks the group for the action the model keeps in folderPickerHandler
// (filing a document): every group by its path, narrowed at once by the search text, each with the
// number of filed documents directly in it. Clicking a row (or Return or Space on the current row) runs
// the kept action with the group's id, if there is one, and closes the sheet; the close button and Escape
// close it without running anything. While a search text is typed, its first match is highlighted; the
// arrow keys in the search field move the highlight (the keyboard stays there for typing on), and Return
// there picks the highlighted row; with a blank search text no row is highlighted until an arrow key
// moves there. Tab takes the keyboard to the rows, where the row the keyboard is on is the highlighted
// one. When no group matches, or none exists, it offers
// "Neue Gruppe anlegen …", which closes the sheet and opens the new-group sheet. The rows follow changes of
// the groups and counts while the sheet is open. The model must outlive the sheet. GUI thread only.
class FolderPickerSheet : public QDialog {
    Q_OBJECT

public:
    explicit FolderPickerSheet(AppState& state, QWidget* parent = nullptr);

    // What the library window calls once: presents a new sheet window-modal over `window` whenever
    // AppState::showFolderPicker becomes true (at once when it is), closing it when the model sets it
    // to false and setting it to false when the sheet closes.
    static SheetPresenter* presentWhileShown(AppState& state, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadGroups();
    void showMatches();
    // Highlights the row of the group, else (with a search text) the first match, else none.
    void highlight(std::optional<qint64> folderID);
    void pick(const QModelIndex& index);
    void createGroup();

    AppState& state_;
    FolderPickerModel* model_;
    QLineEdit* search_;
    QListView* list_;
    QStackedWidget* content_;
    bool picked_ = false;  // a row ran the action; the sheet is closing
};

}  // namespace tessora
