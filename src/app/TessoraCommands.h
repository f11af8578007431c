#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <functional>
#include <memory>

class QMessageBox;

#include "app/TextEditing.h"
#include "app/UpdaterModel.h"
#include "model/AppState.h"
#include "ui/window/Commands.h"

namespace tessora {

// The windows the menus open; whoever builds the menu bar (the application entry, the one place that
// knows every window) hands them in. An opener left empty does nothing.
struct WindowOpeners {
    std::function<void()> openHelp;      // the one help window
    std::function<void()> openLicenses;  // the one licences window
    std::function<void()> openSettings;  // the one settings window
};

// The box of "Über tessora": the application's icon, name, version line and copyright, each line whole.
std::unique_ptr<QMessageBox> makeAboutBox(QWidget* parent);

// The application's menu bar, in this order: "Datei", "Bearbeiten", "Dokument", "Sicherung", "Import",
// "Hilfe". Nearly every item calls one operation of the model; the few carried out here are the
// functions below. Enabled states follow the model at once: the document items the selection among the
// listed documents, "Ablegen rückgängig machen" whether the last filing can be undone in the open
// library, "Nach Updates suchen …" (only there with an update check) whether a check can start, and the
// text-editing group at the top of "Bearbeiten" what the focused widget can do (TextEditing); where that
// widget has no undo of its own, "Rückgängig" undoes the model's last undoable document command and names
// it. Every
// other item is always enabled, also without a library. Shortcuts work in the window of the menu bar,
// those of "Beenden", "Einstellungen …" and "tessora Hilfe" in every window of the application; a text
// field with the keyboard keeps its editing keys (Strg+Rücktaste among them) from the menus. GUI
// thread only.
class TessoraCommands : public QObject {
    Q_OBJECT

public:
    // Fills the empty menu bar and becomes its child. The model and the update model must outlive it.
    TessoraCommands(AppState& state, UpdaterModel& updater, WindowOpeners openers, QMenuBar& menuBar);

    // The item of that title (without access-key marks) in the menu of that title; null when missing.
    QAction* action(const QString& menu, const QString& title) const;

    // "Beenden": closes every window of the application and ends the event loop, at whose end the model
    // closes its library. Closing the library window does the same.
    static void quitApplication();
    // "In den Posteingang": the one selected document goes back to the inbox without a group, in one
    // transaction (a failure is dropped), then every list is reloaded and the classifier rebuilt.
    // Nothing without exactly one selected document.
    static void moveSelectionToInbox(AppState& state);
    // "Ablegen in …": the group picker, whose pick files the selection as it is then: one document as a
    // filing that can be undone, several together without undo, none not at all.
    static void fileSelectionInto(AppState& state);
    // "Suchen": asks the library window to move the keyboard focus into its search field.
    static void requestSearchFocus(AppState& state);

private:
    QMenu* addMenu(const QString& title);
    // The item of the command, with its title and keys.
    QAction* addItem(QMenu& menu, const Command& command, std::function<void()> run);
    void refreshEnabled();

    AppState& state_;
    UpdaterModel& updater_;
    WindowOpeners openers_;
    QMenuBar& menuBar_;
    QAction* acceptSuggestion_ = nullptr;
    QAction* fileInto_ = nullptr;
    QAction* undoFiling_ = nullptr;
    QAction* moveToInbox_ = nullptr;
    QAction* moveToTrash_ = nullptr;
    QAction* ocrSelection_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    TextEditing* textEditing_ = nullptr;
};

}  // namespace tessora
