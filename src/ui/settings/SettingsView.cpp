#include "ui/settings/SettingsView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/LicensesView.h"
#include "ui/settings/MigrationSettingsView.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/window/AppIconView.h"
#include "ui/window/SingleWindow.h"
#include "ui/window/Symbols.h"

namespace tessora {

const std::vector<SettingsTabInfo>& settingsTabs() {
    static const std::vector<SettingsTabInfo> tabs = {
        {SettingsTab::general, QStringLiteral("Allgemein"), QStringLiteral("gearshape")},
        {SettingsTab::classification, QStringLiteral("Klassifizierung"), QStringLiteral("wand.and.stars")},
        {SettingsTab::ocr, QStringLiteral("OCR"), QStringLiteral("text.viewfinder")},
        {SettingsTab::migration, QStringLiteral("Datenübernahme"), QStringLiteral("arrow.down.doc")},
        {SettingsTab::backup, QStringLiteral("Sicherung"), QStringLiteral("externaldrive")},
        {SettingsTab::about, QStringLiteral("Info"), QStringLiteral("info.circle")},
    };
    return tabs;
}

SettingsView::SettingsView(AppState& state, UpdaterModel& updater, AboutActions about, QWidget* parent)
    : QWidget(parent), state_(state), updater_(updater), about_(std::move(about)) {
    if (!about_.openLicenses) about_.openLicenses = [] { showLicensesWindow(); };
    if (!about_.revealLibraryFolder)
        about_.revealLibraryFolder = [this](const QString& folder) {
            state_.panels().revealInFileManager(folder);
        };

    setWindowTitle(title);
    setWindowIcon(applicationIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    for (const SettingsTabInfo& info : settingsTabs()) {
        QWidget* content = makePage(info.tab);
        content->setObjectName(info.label);
        tabs_->addTab(content, Symbols::icon(info.symbol), info.label);
    }
    layout->addWidget(tabs_);
    applySize();
    attachErrorAlert();
}

QWidget* SettingsView::page(SettingsTab tab) const {
    for (std::size_t i = 0; i < settingsTabs().size(); ++i)
        if (settingsTabs()[i].tab == tab) return tabs_->widget(int(i));
    return nullptr;
}

QWidget* SettingsView::makePage(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general:
            return new GeneralSettingsView(state_, *state_.settings(), updater_);
        case SettingsTab::migration:
            return new MigrationSettingsView(state_);
        case SettingsTab::about:
            return new AboutSettingsView(*state_.settings(), about_);
        case SettingsTab::classification:
        case SettingsTab::ocr:
        case SettingsTab::backup:
            break;
    }
    return new QWidget;
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Whatever names the window otherwise is undone on the next turn of the event loop.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != title)
        QTimer::singleShot(0, this, [this] { setWindowTitle(title); });
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    applySize();
    if (windowHandle())
        connect(windowHandle(), &QWindow::screenChanged, this, &SettingsView::applySize,
                Qt::UniqueConnection);
    // The frame is known once the window is on screen.
    QTimer::singleShot(0, this, &SettingsView::keepOnScreen);
    if (state_.errorMessage()) QTimer::singleShot(0, this, &SettingsView::presentError);
}

void SettingsView::applySize() { setFixedSize(SettingsLayout::width, SettingsLayout::height()); }

void SettingsView::keepOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = frameGeometry();
    const QPoint place = SettingsLayout::keptOnScreen(frame, screen->availableGeometry());
    if (place != frame.topLeft()) move(place);
}

void SettingsView::attachErrorAlert() {
    connect(&state_, &AppState::errorMessageChanged, this, [this] {
        if (state_.errorMessage()) QTimer::singleShot(0, this, &SettingsView::presentError);
    });
}

void SettingsView::presentError() {
    // One alert at a time: a newer message waits until the open alert is closed.
    if (alert_ || !isVisible()) return;
    const AppState::OptionalText message = state_.errorMessage();
    if (!message) return;
    alert_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Fehler"), *message, QMessageBox::Ok, this);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    alert_->setWindowModality(Qt::WindowModal);
    connect(alert_, &QMessageBox::finished, this, [this, shown = *message] {
        alert_.clear();
        if (state_.errorMessage() == shown)
            state_.clearError();
        else
            QTimer::singleShot(0, this, &SettingsView::presentError);
    });
    alert_->open();
}

SettingsView* showSettingsWindow(AppState& state, AboutActions about) {
    static QPointer<SettingsView> window;
    return showSingleWindow(
        window, [&] { return new SettingsView(state, UpdaterModel::shared(), std::move(about)); });
}

}  // namespace tessora
