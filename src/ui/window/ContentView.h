#pragma once

#include <QPointer>
#include <QWidget>

#include "model/AppState.h"
#include "ui/window/LibraryWindow.h"
#include "ui/window/WindowParts.h"

namespace tessora {

// The main window's content: the library window while the model has a library ready, the notice
// "Bibliothek wird geöffnet …" with a spinner (and nothing else to act on) while a library is being
// opened, else the setup view, following every change of libraryReady and libraryOpening. Each time a
// library becomes ready the library window is made anew (with a fresh search task and focus), and each
// time none is ready the notice or the setup view; the view that gives way is hidden at once and deleted
// once control returns to the event loop, since the change may come from inside one of its own actions.
// At least 1150 × 640 pixels. GUI thread only; the model must outlive the view.
class ContentView : public QWidget {
    Q_OBJECT

public:
    static constexpr int leastWidth = 1150;
    static constexpr int leastHeight = 640;

    ContentView(AppState& state, WindowParts parts, QWidget* parent = nullptr);

    // The library window on show; null while the setup view is.
    LibraryWindow* libraryWindow() const { return libraryWindow_; }
    // The setup view on show; null while the library window is.
    QWidget* setupView() const { return setupView_; }
    // The notice of an opening on show; null otherwise.
    QWidget* openingView() const { return openingView_; }

private:
    void follow();
    template <typename View>
    void retire(QPointer<View>& view);
    void place(QWidget* view);

    AppState& state_;
    WindowParts parts_;
    QPointer<LibraryWindow> libraryWindow_;
    QPointer<QWidget> setupView_;
    QPointer<QWidget> openingView_;
};

}  // namespace tessora
