#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

#include "model/AppState.h"

namespace tessora {

// Shows a sheet of the model over a window while one of the model's Booleans is true, bound both ways:
// each time the Boolean becomes true (and at once when it already is) a new sheet is made and opened
// window-modal, so its own state (a typed name, a search text) starts empty; when the model sets the
// Boolean to false the sheet closes; when the sheet closes in any way (its buttons, Escape, the window
// manager) the Boolean is set to false. Nothing else happens on dismissal. The presenter is a child of
// the window; the model must outlive it. GUI thread only.
class SheetPresenter : public QObject {
    Q_OBJECT

public:
    using Getter = const bool& (AppState::*)() const;
    using Setter = void (AppState::*)(bool);
    using Signal = void (AppState::*)();
    // Makes the sheet for one presentation, with the window as its parent.
    using Factory = std::function<QDialog*(QWidget* window)>;

    SheetPresenter(AppState& state, Getter isShown, Setter setShown, Signal shownChanged, QWidget* window,
                   Factory makeSheet);

    // The sheet of the presentation under way; null while none is shown.
    QDialog* sheet() const { return sheet_; }

private:
    void follow();

    AppState& state_;
    Getter isShown_;
    Setter setShown_;
    QWidget* window_;
    Factory makeSheet_;
    QPointer<QDialog> sheet_;
};

}  // namespace tessora
