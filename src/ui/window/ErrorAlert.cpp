// The presenter's state is one flag for the whole process, so two windows watching the same error show
// it once. The alert is opened, never run in a nested event loop: its close is a signal like any other.
#include "ui/window/ErrorAlert.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tessora {

namespace {

constexpr int textWidth = 340;

bool presenting = false;
QPointer<QWidget> lastActiveWindow;

void queuePresentOf(AppState& state) {
    QMetaObject::invokeMethod(
        &state, [&state] { ErrorAlertPresenter::present(state); }, Qt::QueuedConnection);
}

// What follows the close of the alert that showed `shown`. An alert that went away unanswered (its
// window took it along) has not been read: its error, still set, is shown again.
void alertClosed(const QPointer<AppState>& state, const QString& shown, bool answered) {
    presenting = false;
    if (!state || !state->errorMessage()) return;
    if (answered && *state->errorMessage() == shown)
        state->clearError();
    else
        queuePresentOf(*state);
}

}  // namespace

ErrorAlertModifier::ErrorAlertModifier(AppState& state, QWidget& window)
    : QObject(&window), state_(state), window_(window) {
    window_.installEventFilter(this);
    if (window_.isActiveWindow()) ErrorAlertPresenter::noteActiveWindow(&window_);
    connect(&state_, &AppState::errorMessageChanged, this, [this] {
        if (state_.errorMessage() && window_.isVisible()) queuePresent();
    });
}

bool ErrorAlertModifier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Show && state_.errorMessage()) queuePresent();
        if (event->type() == QEvent::WindowActivate) ErrorAlertPresenter::noteActiveWindow(&window_);
    }
    return QObject::eventFilter(watched, event);
}

void ErrorAlertModifier::queuePresent() { queuePresentOf(state_); }

namespace ErrorAlertPresenter {

bool isPresenting() { return presenting; }

void noteActiveWindow(QWidget* window) { lastActiveWindow = window ? window->window() : nullptr; }

void present(AppState& state) {
    if (presenting) return;
    const AppState::OptionalText message = state.errorMessage();
    if (!message) return;
    // Whatever failed in a library whose folder is gone failed for that reason, which the model tells
    // once it has closed the library.
    if (state.closeIfLibraryGone()) {
        state.clearError();
        return;
    }
    presenting = true;

    QWidget* window = QApplication::activeWindow();
    if (!window) window = lastActiveWindow;
    const bool onWindow = window && window->isVisible();

    auto* alert = new QMessageBox(onWindow ? window : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setObjectName(QStringLiteral("errorAlert"));
    // A notice (a result with remarks, a hint) is no error and does not warn.
    const bool notice = state.errorIsNotice();
    const QString title = notice ? QStringLiteral("Hinweis") : QStringLiteral("Fehler");
    alert->setIcon(notice ? QMessageBox::Information : QMessageBox::Warning);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(*message);
    // A long list (every file a run could not take) waits behind the alert's details button.
    if (const QString details = state.errorDetails(); !details.isEmpty()) alert->setDetailedText(details);
    // An error's text is shown as it is, whatever it holds; the title stands out above it, and the
    // text gets room for a line of some length before it wraps.
    alert->setTextFormat(Qt::PlainText);
    if (auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    if (auto* title = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout()))
        grid->addItem(new QSpacerItem(textWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);

    // The close is handled once: by the alert's answer, or by its end when its window takes it along.
    auto handled = std::make_shared<bool>(false);
    const auto close = [handled, state = QPointer<AppState>(&state), shown = *message](bool answered) {
        if (*handled) return;
        *handled = true;
        alertClosed(state, shown, answered);
    };
    QObject::connect(alert, &QDialog::finished, alert, [close] { close(true); });
    QObject::connect(alert, &QObject::destroyed, [close] { close(false); });
    if (onWindow) {
        alert->open();
    } else {
        alert->setWindowModality(Qt::ApplicationModal);
        alert->show();
    }
}

}  // namespace ErrorAlertPresenter

}  // namespace tessora
