#include "ui/window/ContentView.h"

#include <QVBoxLayout>

#include "ui/window/LibraryWindow.h"

namespace tessora {

ContentView::ContentView(AppState& state, WindowParts parts, QWidget* parent)
    : QWidget(parent), state_(state), parts_(std::move(parts)) {
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(leastWidth, leastHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&state_, &AppState::libraryReadyChanged, this, &ContentView::follow);
    follow();
}

template <typename View>
void ContentView::retire(QPointer<View>& view) {
    if (!view) return;
    layout()->removeWidget(view);
    view->hide();
    view->deleteLater();
    view = nullptr;
}

void ContentView::follow() {
    QWidget* shown = nullptr;
    if (state_.libraryReady()) {
        if (libraryWindow_) return;
        retire(setupView_);
        libraryWindow_ = new LibraryWindow(state_, parts_, this);
        shown = libraryWindow_;
    } else {
        if (setupView_) return;
        retire(libraryWindow_);
        setupView_ = parts_.makeSetupView(state_, this);
        shown = setupView_;
    }
    layout()->addWidget(shown);
    shown->show();
}

}  // namespace tessora
