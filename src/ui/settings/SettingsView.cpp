/*
 * Builds the settings window from a fixed table of tabs and keeps its title, size, position and
 * duplicate sheet in step with the system and the model. The constructor fills in missing actions,
 * makes one page per table entry and then adds the error alert and the status overlay. Showing the
 * window fixes its size again, moves it onto the screen and catches up with a sheet requested
 * while it was hidden. The sheet follows a flag in the model in both directions: the flag opens
 * and closes it, and closing it clears the flag.
 */
#include "ui/settings/SettingsView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/settings/BackupSettingsView.h"
#include "ui/settings/ClassificationSettingsView.h"
#include "ui/settings/DuplicateSheet.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/LicensesView.h"
#include "ui/settings/MigrationSettingsView.h"
#include "ui/settings/OCRSettingsView.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/window/AppIconView.h"
#include "ui/window/ErrorAlert.h"
#include "ui/window/SingleWindow.h"
#include "ui/window/StatusOverlay.h"
#include "ui/window/Symbols.h"

namespace tessora {

// The order here is also the index order of the tab widget, which page() relies on.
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

SettingsView::SettingsView(AppState& state, AboutActions about, UpdateSectionMaker makeUpdateSection,
                           QWidget* parent)
    : QWidget(parent),
      state_(state),
      about_(std::move(about)),
      makeUpdateSection_(std::move(makeUpdateSection)) {
    // The defaults must be in place before the pages are made below, because makePage() hands
    // about_ to the info page.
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
    // The model's errors as this window's alert, one at a time for the whole application.
    new ErrorAlertModifier(state_, *this);
    // The progress and the toasts of what runs, here too: the commands of the tabs (a text index
    // rebuild, a backup, a scan) report where they were started, not only behind this window.
    overlay_ = new StatusOverlay(state_, *this);
    // Nothing is opened here even if the flag is already set, since the window is not visible yet;
    // showEvent() looks at the flag again.
    connect(&state_, &AppState::showDuplicatesChanged, this, &SettingsView::followDuplicateSheet);
}

// A position in settingsTabs() is the tab's index, because the constructor adds the pages in that
// order. A tab that is not in the table gives nullptr.
QWidget* SettingsView::page(SettingsTab tab) const {
    for (std::size_t i = 0; i < settingsTabs().size(); ++i)
        if (settingsTabs()[i].tab == tab) return tabs_->widget(int(i));
    return nullptr;
}

QWidget* SettingsView::makePage(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general:
            // The settings are dereferenced here and for the OCR page, so the model must have them
            // before this window is made.
            return new GeneralSettingsView(state_, *state_.settings(), makeUpdateSection_);
        case SettingsTab::classification:
            return new ClassificationSettingsView(state_);
        case SettingsTab::ocr:
            return new OCRSettingsView(state_, *state_.settings());
        case SettingsTab::migration:
            return new MigrationSettingsView(state_);
        case SettingsTab::backup:
            return new BackupSettingsView(state_);
        case SettingsTab::about:
            // The page gets a function instead of a path, so the library is looked up at each
            // call; without an open library the answer is empty.
            return new AboutSettingsView(
                [this]() -> std::optional<QString> {
                    if (const AppState::LibraryPtr library = state_.library()) return library->rootURL();
                    return std::nullopt;
                },
                about_);
    }
    return new QWidget;
}

// Setting the title back raises this event once more; the comparison then finds the right title
// and ends the round.
void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Whatever names the window otherwise is undone on the next turn of the event loop.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != title)
        QTimer::singleShot(0, this, [this] { setWindowTitle(title); });
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example after minimising. They leave the
    // window where the user put it.
    if (event->spontaneous()) return;
    applySize();
    // The native window exists by now, which it need not in the constructor. Each showing passes
    // here, so the unique connection keeps applySize() from being connected repeatedly.
    if (windowHandle())
        connect(windowHandle(), &QWindow::screenChanged, this, &SettingsView::applySize,
                Qt::UniqueConnection);
    // The frame is known once the window is on screen.
    QTimer::singleShot(0, this, &SettingsView::keepOnScreen);
    followDuplicateSheet();
}

// The fixed size also keeps the user from resizing. An available height of 768 gives 768 - 92 =
// 676, while 600 would give 508 and is raised to 520.
void SettingsView::applySize() { setFixedSize(SettingsLayout::width, SettingsLayout::height()); }

void SettingsView::keepOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame includes the title bar, and move() places a window by its frame, so both speak of
    // the same corner. With an available area from 0 to 1366, a frame 780 wide at 700 moves to
    // 586.
    const QRect frame = frameGeometry();
    const QPoint place = SettingsLayout::keptOnScreen(frame, screen->availableGeometry());
    if (place != frame.topLeft()) move(place);
}

// Safe to call at any time: it compares the model's flag with the sheet that exists and acts only
// on a difference.
void SettingsView::followDuplicateSheet() {
    if (!state_.showDuplicates()) {
        if (duplicateSheet_) duplicateSheet_->close();
        return;
    }
    // A hidden window leaves the request standing for showEvent(), and a sheet that is already
    // open is not doubled.
    if (duplicateSheet_ || !isVisible()) return;
    // Made anew for each presentation; closing it in any way ends the model's request.
    duplicateSheet_ = new DuplicateSheet(state_, this);
    duplicateSheet_->setAttribute(Qt::WA_DeleteOnClose);
    duplicateSheet_->setWindowModality(Qt::WindowModal);
    connect(duplicateSheet_, &QDialog::finished, this, [this] {
        // Deleted later: a request that follows at once gets a sheet of its own.
        duplicateSheet_.clear();
        // The change may lead straight back into followDuplicateSheet(). The pointer is cleared
        // before, so that call finds no sheet to close.
        state_.setShowDuplicates(false);
    });
    // open() returns at once, so the end of the sheet is handled in the connection above.
    duplicateSheet_->open();
}

// The QPointer becomes null when the closed window is deleted, so a later call can make a new one.
// The lambda moves from the arguments and refers to them, so it may run only once and only during
// this call.
SettingsView* showSettingsWindow(AppState& state, AboutActions about, UpdateSectionMaker makeUpdateSection) {
    static QPointer<SettingsView> window;
    return showSingleWindow(
        window, [&] { return new SettingsView(state, std::move(about), std::move(makeUpdateSection)); },
        /*transient=*/true);
}

}  // namespace tessora
