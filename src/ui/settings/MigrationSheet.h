#pragma once

#include <QDialog>
#include <QPointer>

#include "model/AppState.h"

class QFrame;
class QProgressBar;
class QPushButton;
class QToolButton;

// The sheet through which the groups and documents of the previously used application are taken
// over: its introduction with the choice of that application, the running take-over with its progress
// and its cancelling, the failure, and the report with its undo. The sheet runs nothing itself: each
// button calls one model operation, except "Abbrechen", which sets the run's cancellation flag and the
// status line, and the close button, which only sets showMigrationSheet to false; closing the sheet in
// any way never cancels a run. What it shows follows the model's migration properties alone.
// GUI thread only.

namespace tessora {

class BusyIndicator;
class MigrationNotes;
class SymbolLabel;
class TextLabel;

class MigrationSheet : public QDialog {
    Q_OBJECT

public:
    // The states, each with its content and footer buttons.
    enum class State { introduction, running, failed, finishedWithDocuments, finishedWithoutDocuments };

    // The model must outlive the sheet.
    explicit MigrationSheet(AppState& state, QWidget* parent = nullptr);

    static constexpr int sheetWidth = 580;

    // The state the model's properties give: a running take-over, else an error, else a report, else
    // the introduction.
    static State stateOf(const AppState& state);
    State state() const { return stateOf(state_); }

    // "Dauer: " and the whole seconds, halves away from zero; "Sekunden" for every number.
    static QString durationText(double seconds);

private:
    QWidget* makeHeader();
    QWidget* makeIntroduction();
    QWidget* makeActive();
    QWidget* makeError();
    QWidget* makeReport();
    QWidget* makeFooter();
    void refresh();
    void refreshIntroduction(bool appChosen);
    void refreshActive();
    void refreshReport(const MigrationReport& report);
    void refreshFooter(State state, bool appChosen);
    // Shows or hides the report's notes under their heading.
    void unfoldNotes(bool unfolded);
    // The sheet's height for its fixed width, after the content changed.
    void fitHeight();
    void cancel();
    void pressLeftButton();

    AppState& state_;

    QWidget* introduction_ = nullptr;
    TextLabel* sourceTitle_ = nullptr;
    TextLabel* sourceSubtitle_ = nullptr;
    QPushButton* chooseApp_ = nullptr;
    SymbolLabel* chooseFirst_ = nullptr;

    QWidget* active_ = nullptr;
    QWidget* progressRows_ = nullptr;
    QProgressBar* progress_ = nullptr;
    TextLabel* progressStatus_ = nullptr;
    TextLabel* counter_ = nullptr;
    QWidget* spinnerRow_ = nullptr;
    BusyIndicator* spinner_ = nullptr;
    TextLabel* spinnerStatus_ = nullptr;

    QWidget* error_ = nullptr;
    TextLabel* errorMessage_ = nullptr;

    QWidget* report_ = nullptr;
    SymbolLabel* reportCancelled_ = nullptr;
    SymbolLabel* reportCompleted_ = nullptr;
    TextLabel* summary_ = nullptr;
    TextLabel* duration_ = nullptr;
    QToolButton* notesToggle_ = nullptr;
    MigrationNotes* notes_ = nullptr;
    bool notesUnfolded_ = false;  // folded for each new report

    QPushButton* leftButton_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* start_ = nullptr;
};

// Presents the migration sheet over a window for as long as AppState::showMigrationSheet is true:
// whenever it becomes true (and at once when it already is) a new window-modal sheet opens over the
// window; closing the sheet, by its close button, Escape or the window manager, sets the property to
// false, and the property turning false closes the sheet. The presenter is a child of the window.
class MigrationSheetPresenter : public QObject {
    Q_OBJECT

public:
    // The model must outlive the presenter.
    MigrationSheetPresenter(AppState& state, QWidget* window);

    // The sheet open now; null while none is.
    MigrationSheet* sheet() const { return sheet_; }

private:
    void follow();

    AppState& state_;
    QWidget* window_;
    QPointer<MigrationSheet> sheet_;
};

}  // namespace tessora
