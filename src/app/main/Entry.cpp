// The model is made once and never deleted before the windows that borrow it: the windows of the other
// layers (settings, help, licences) are single windows that may still be open when the event loop ends,
// so every window goes first, then the model. Closing the library is the model's own answer to the
// application's end (aboutToQuit), before any of that. The system's requests to end (SIGTERM at a logout,
// SIGINT, SIGHUP) end the program the same way as "Beenden"; so does the end of a desktop session, which
// the session manager's "die" brings as the application's quit event that closes every window. Their
// handler stays until the background work has ended, so that a repeated request changes nothing.
#include "app/main/Entry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QDir>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/UpdatePrompts.h"
#include "app/UpdateSettingsSection.h"
#include "app/WidgetPanels.h"
#include "model/BackgroundPools.h"
#include "platform/BoundedProcess.h"
#include "platform/Paths.h"
#include "platform/ProgramLocale.h"
#include "storage/AppInfo.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/help/HelpView.h"
#include "ui/settings/FolderPickerSheet.h"
#include "ui/settings/LibrarySetupView.h"
#include "ui/settings/LicensesView.h"
#include "ui/settings/MigrationSheet.h"
#include "ui/settings/NewFolderSheet.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/AppIconView.h"
#include "ui/window/ContentView.h"
#include "ui/window/FieldValueGuard.h"
#include "ui/window/PanelPlacementRun.h"
#include "ui/window/Symbols.h"

namespace tessora {

WindowParts libraryWindowParts() {
    WindowParts parts;
    parts.makeSetupView = [](AppState& state, QWidget* parent) {
        return new LibrarySetupView(state, parent);
    };
    parts.makeDetailColumn = [](AppState& state, QWidget* parent) { return new DetailView(state, parent); };
    parts.presentSheets = presentLibrarySheets;
    parts.openHelp = [] { showHelpWindow(); };
    return parts;
}

WindowOpeners windowOpeners(AppState& state, UpdaterModel& updater) {
    WindowOpeners openers;
    openers.openHelp = [] { showHelpWindow(); };
    openers.openLicenses = [] { showLicensesWindow(); };
    openers.openSettings = [&state, &updater] {
        // The info tab's other actions keep their defaults: the licences window and the model's panels.
        AboutActions about;
        about.openHelp = [] { showHelpWindow(); };
        showSettingsWindow(state, std::move(about), UpdateSettingsSection::maker(updater));
    };
    return openers;
}

void presentLibrarySheets(AppState& state, QWidget& window) {
    NewFolderSheet::presentWhileShown(state, &window);
    FolderPickerSheet::presentWhileShown(state, &window);
    new MigrationSheetPresenter(state, &window);
}

MainWindow::MainWindow(AppState& state, UpdaterModel& updater, QWidget* parent)
    : QMainWindow(parent), updater_(updater) {
    // For every window of the program, before any of them is made.
    new FieldValueGuard(this);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("tessora"));
    content_ = new ContentView(state, libraryWindowParts(), this);
    setCentralWidget(content_);
    auto* bar = new QMenuBar(this);
    commands_ = new TessoraCommands(state, updater_, windowOpeners(state, updater_), *bar);
    setMenuBar(bar);
}

void MainWindow::showCentred() {
    // The least size is known only once the menu bar and the content have been laid out.
    ensurePolished();
    layout()->activate();
    resize(defaultSize.expandedTo(minimumSizeHint()));
    PanelPlacement::showWindow(*this, nullptr);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    updater_.startUpdater();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Without the library window the settings, help and licences windows would be left with no way
    // back to it.
    if (event->isAccepted()) TessoraCommands::quitApplication();
}

int runApplication(int argc, char** argv, const CompanionFactory& makeCompanion) {
    QApplication application(argc, argv);
    programlocale::install(application);
    QApplication::setApplicationName(QStringLiteral("tessora"));
    QApplication::setApplicationDisplayName(QStringLiteral("tessora"));
    QApplication::setApplicationVersion(AppInfo::version());
    QApplication::setDesktopFileName(QStringLiteral("tessora"));
    QApplication::setWindowIcon(applicationIcon());
    Symbols::installIconTheme();
    const TerminationSignals terminationSignals(TessoraCommands::quitApplication);
    // Before the model's own answer: the end waits for no helper program's work (a PDF reader on a
    // hostile file would hold it for its whole time limit), and what they were reading is no verdict.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { BoundedProcess::stopEveryChild(); });

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Gescannte Dokumente ablegen, durchsuchen und ordnen"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("dateien"),
                                 QStringLiteral("Dateien, die in den Posteingang importiert werden"),
                                 QStringLiteral("[dateien …]"));
    // The arguments as given: QCoreApplication::arguments() decodes them as UTF-8 and loses the bytes
    // of a file name that is not.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << paths::fromNative(QByteArray(argv[i]));
    parser.process(arguments);
    const QStringList files =
        SingleInstance::filesFromArguments(parser.positionalArguments(), QDir::currentPath());

    // One instance per library folder: a start for another library opens it in a process of its own.
    SingleInstance instance(SingleInstance::socketPathFor(qEnvironmentVariable("TESSORA_LIBRARY_DIR")));
    if (instance.handOverOrListen(files)) return 0;

    AppState::Dependencies dependencies;
    const auto panels = std::make_shared<WidgetPanels>();
    dependencies.panels = panels;
    auto* state = new AppState(std::move(dependencies));
    panels->setFailureReport([state](const QString& message) { state->setErrorMessage(message); });
    state->start();

    UpdaterModel& updater = UpdaterModel::shared();
    UpdatePrompts prompts(updater);
    AppDelegate delegate;
    auto* window = new MainWindow(*state, updater);
    QObject::connect(&instance, &SingleInstance::activationRequested, &delegate,
                     &AppDelegate::applicationShouldHandleReopen);
    // Files handed in before a library is open, or while a run is under way, wait in the model.
    QObject::connect(&instance, &SingleInstance::filesOpened, state, [state](const QStringList& paths) {
        state->importFiles(paths, std::nullopt, DocumentState::inbox);
    });

    std::unique_ptr<RunCompanion> companion;
    if (makeCompanion) {
        companion = makeCompanion(*window, *state);
        if (!companion) return 2;
    }

    window->showCentred();
    delegate.applicationDidFinishLaunching();
    if (!files.isEmpty()) state->importFiles(files, std::nullopt, DocumentState::inbox);
    if (companion) companion->start();

    const int code = QApplication::exec();

    companion.reset();
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) windows.append(widget);
    for (const QPointer<QWidget>& widget : windows)
        if (widget && !widget->parentWidget()) delete widget;
    delete state;
    // The last steps of the background work end here, while the system's requests to end are still taken
    // (and change nothing), not in the application object's end, after the signals have their default
    // actions back and a second SIGTERM would kill the process in the middle of them.
    BackgroundPools::waitForDone();
    return code;
}

}  // namespace tessora
