#pragma once

#include <QPushButton>
#include <QScrollArea>
#include <QString>

#include "model/AppState.h"

// The first-run view of the main window, shown in place of the library window while no library is
// ready: the proposed library folder with what its check found, and the ways to choose another folder,
// to go back to the default folder, to look for an existing library, to create or open the library in
// the proposed folder and to adopt the library found at the old default location. It keeps no state of
// its own: it shows the model's setup properties and the check of the proposed folder, and its buttons
// call the model's setup operations. GUI thread only.

namespace tessora {

class PathField;
class SymbolLabel;
class TextLabel;

class LibrarySetupView : public QScrollArea {
    Q_OBJECT

public:
    // The model must outlive the view.
    explicit LibrarySetupView(AppState& state, QWidget* parent = nullptr);

    // Shows the model's setup state afresh. It runs at every change of the proposed folder, the setup
    // message and the library at the old location, and after each button's operation, so the check of
    // the folder (which the model caches per path) is read again at each of them.
    void refresh();

    // A folder path as the view shows it: a trailing slash dropped, the home folder written as "~".
    static QString displayedPath(const QString& path);

private:
    // "Standardordner": the default folder proposed, the message removed and the folder checked afresh.
    void proposeDefaultFolder();
    // Runs a setup operation of the model and shows what it left.
    void run(void (AppState::*operation)());
    void showMessages(const LibraryLocationCheck& check);
    bool opensLibrary(const LibraryLocationCheck& check) const;

    AppState& state_;
    PathField* path_ = nullptr;
    QWidget* errors_ = nullptr;
    SymbolLabel* note_ = nullptr;
    QWidget* legacyBox_ = nullptr;
    TextLabel* legacyText_ = nullptr;
    QPushButton* defaultFolder_ = nullptr;
    QPushButton* primary_ = nullptr;
    TextLabel* importFolder_ = nullptr;
};

}  // namespace tessora
