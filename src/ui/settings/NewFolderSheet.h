#pragma once

#include <QDialog>

#include "model/AppState.h"

class QLineEdit;
class QPushButton;

namespace tessora {

class SheetPresenter;

// The sheet in which the user names a new group: the name field, under a group the line
// "Untergruppe von „…“" with the parent's path, "Abbrechen" and "Anlegen". "Anlegen" is the default
// button, enabled while the name trimmed of white space and line breaks is not empty, so Return in the
// field creates the group and a blank name creates nothing; Escape and "Abbrechen" close the sheet. The
// sheet creates nothing itself and does not close itself on "Anlegen": it hands the trimmed name and the
// model's newFolderParentID to AppState::createFolder, which closes it on success and reports a
// failure while the sheet stays open with the typed name. The model must outlive the sheet. GUI thread
// only.
class NewFolderSheet : public QDialog {
    Q_OBJECT

public:
    explicit NewFolderSheet(AppState& state, QWidget* parent = nullptr);

    // What the library window calls once: presents a new sheet window-modal over `window` whenever
    // AppState::showNewFolderSheet becomes true (at once when it is), closing it when the model sets it
    // to false and setting it to false when the sheet closes.
    static SheetPresenter* presentWhileShown(AppState& state, QWidget* window);

private:
    void create();

    AppState& state_;
    QLineEdit* name_;
    QPushButton* create_;
};

}  // namespace tessora
