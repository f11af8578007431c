#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "model/AppState.h"

namespace tessora {

// Watches the model's error text for one window (the library window, the settings window): each new
// error while the window is shown, and an error already there when the window is shown, is handed to
// ErrorAlertPresenter::present() through a queued call, so it runs once the change has been announced to
// everyone. It belongs to the window and changes nothing of its look. GUI thread only.
class ErrorAlertModifier : public QObject {
    Q_OBJECT

public:
    ErrorAlertModifier(AppState& state, QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void queuePresent();

    AppState& state_;
    QWidget& window_;
};

// Shows the model's error in one alert at a time for the whole application: a warning message box titled
// "Fehler" with the error as its text and the one button "OK" (a notice of the model's, errorIsNotice(),
// in an information box titled "Hinweis"), modal for the window it lies on (the
// active window, else the window with an ErrorAlertModifier that was active last), or for the whole
// application when no such window is shown.
//
// When the alert is answered, an unchanged error is cleared; an error that changed meanwhile is shown in a
// new alert; an error cleared meanwhile leaves nothing to do. An alert that goes away unanswered, with
// the window it lay on, clears nothing: the error still set is shown again. Every other error that
// arrives while an alert is up waits for it to close, and only the newest one is shown then. GUI thread
// only.
namespace ErrorAlertPresenter {

// Shows the model's current error, unless an alert is up already or there is no error.
void present(AppState& state);
// Whether an alert is up.
bool isPresenting();
// Remembers the window as the one to use while no window is active.
void noteActiveWindow(QWidget* window);

}  // namespace ErrorAlertPresenter

}  // namespace tessora
