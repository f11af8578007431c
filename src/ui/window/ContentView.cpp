/*
 * Keeps one of three views in a layout without margins and swaps it when the model's ready or
 * opening flag changes. Both signals lead to follow(), which retires the views that no longer
 * apply, builds the needed one and places it. The three guarded pointers record which view is on
 * show.
 */
#include "ui/window/ContentView.h"

#include <QVBoxLayout>

#include "ui/window/BusyIndicator.h"
#include "ui/window/LibraryWindow.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

// A spinner above the line, centred in the content.
QWidget* makeOpeningView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("openingView"));
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    column->addWidget(new BusyIndicator(BusyIndicator::paneSize, view), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(new TextLabel(QStringLiteral("Bibliothek wird geöffnet …"), TextStyle::body(),
                                    TextLabel::Tone::secondary, view),
                      0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

}  // namespace

ContentView::ContentView(AppState& state, WindowParts parts, QWidget* parent)
    : QWidget(parent), state_(state), parts_(std::move(parts)) {
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(leastWidth, leastHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&state_, &AppState::libraryReadyChanged, this, &ContentView::follow);
    connect(&state_, &AppState::libraryOpeningChanged, this, &ContentView::follow);
    follow();
}

// The pointer is cleared at once although the widget lives until the event loop runs, so follow()
// and the accessors already see the view as gone. A null pointer is left alone, which lets
// follow() retire both other views without asking which one was there.
template <typename View>
void ContentView::retire(QPointer<View>& view) {
    if (!view) return;
    layout()->removeWidget(view);
    view->hide();
    view->deleteLater();
    view = nullptr;
}

void ContentView::place(QWidget* view) {
    layout()->addWidget(view);
    view->show();
}

// A ready library wins over one being opened. Each branch returns early when its view exists, so a
// repeated signal does not rebuild it and lose its state.
void ContentView::follow() {
    if (state_.libraryReady()) {
        if (libraryWindow_) return;
        retire(setupView_);
        retire(openingView_);
        libraryWindow_ = new LibraryWindow(state_, parts_, this);
        place(libraryWindow_);
    } else if (state_.libraryOpening()) {
        if (openingView_) return;
        retire(libraryWindow_);
        retire(setupView_);
        openingView_ = makeOpeningView(this);
        place(openingView_);
    } else {
        if (setupView_) return;
        retire(libraryWindow_);
        retire(openingView_);
        setupView_ = parts_.makeSetupView(state_, this);
        place(setupView_);
    }
}

}  // namespace tessora
