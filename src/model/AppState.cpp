// The model's construction, its toasts and its error text, and the small helpers its subjects share.
//
// How the model's subjects work off the GUI thread: background work runs on the application's two
// pools, gets copies and shared references (the library, a cancellation flag, a task handle) and hands
// its results back with a queued call (runInBackground, postToGuiThread in model/ModelTasks.h); the
// receiving code checks that its state is still current before writing. Sleeps and debounces are
// runAfter(this, timings().x, …), whose handle goes into the property that keeps the task.
#include "model/AppState.h"

#include <QThread>
#include <QUuid>

#include "model/AppStateHelpers.h"
#include "model/CountText.h"
#include "model/ModelTasks.h"
#include "platform/Paths.h"
#include "storage/SettingsWrites.h"

namespace tessora {

// Gives every property its initial value and reads the settings; opens no library and touches no
// file. The application then calls start().
AppState::AppState(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      classifier_(std::make_shared<Classifier>()),
      settings_(dependencies.settings ? std::move(dependencies.settings) : std::make_unique<AppSettings>()),
      setupSelectedPath_(LibraryLocation::defaultURL()),
      importFollowUp_(std::make_shared<ImportFollowUp>()),
      timings_(dependencies.timings),
      panels_(std::move(dependencies.panels)),
      clock_(dependencies.clock
                 ? std::move(dependencies.clock)
                 : std::shared_ptr<const ImportClock>(&ImportClock::system(), [](const ImportClock*) {})),
      ocrQueueState_{.recognizePage = std::move(dependencies.recognizePage)},
      migration_{.script = std::move(dependencies.migrationScript)} {
    Q_ASSERT(panels_);
    // Said once per file: the changes stay in effect until the end of the run.
    connect(&SettingsWrites::instance(), &SettingsWrites::notSaved, this, [this](const QString& file) {
        setErrorMessage(QStringLiteral("Die Einstellungen konnten nicht in „") + paths::abbreviatedHome(file) +
                        QStringLiteral("“ gespeichert werden. Geänderte Einstellungen gelten nur, bis tessora "
                                       "beendet wird. Bitte prüfen Sie, ob die Datei und ihr Ordner "
                                       "beschreibbar sind."));
    });
}

AppState::~AppState() {
    // Work still under way finds its receiver gone; the handles tell loops that poll them to stop.
    for (const OptionalTask* task :
         {&lists_.missingFileTask, &toastTask_, &classifierState_.modelTask, &opening_.setupTask,
          &followUpLoop_.followUpTask, &importRuns_.deferredRescanTask, &importRuns_.retryTask,
          &ocrQueueState_.ocrTask, &opening_.task, &lists_.searchTask, &opening_.unreadTextTask,
          &backupTask_})
        if (*task) (*task)->cancel();
}

// Shows the toast for timings().toastLifetime; a newer toast replaces it at once and gets its own
// full time, and the older one's timer then leaves the newer one alone.
void AppState::showToast(const QString& message, bool canUndo, Toast::Outcome outcome) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (toastTask_) toastTask_->cancel();
    const QUuid id = QUuid::createUuid();
    setToast(Toast{id, message, canUndo, outcome});
    toastTask_ = runAfter(this, timings_.toastLifetime, [this, id] {
        if (toast_ && toast_->id == id) setToast(std::nullopt);
    });
}

// Empties errorMessage (no signal when it already was empty).
void AppState::clearError() { setErrorMessage(std::nullopt); }

// errorMessage with a longer list behind it (every file of a run that failed, one a line), which
// the alert offers as its details.
void AppState::showError(const QString& message, const QString& details) {
    shownMessage_ = {message, details, false};
    setErrorMessage(message);
}

// errorMessage as a notice, not an error: a result that holds with remarks (a backup that lacks some
// documents' files), or a hint of what to do first. It is shown in the error's one alert, as a notice.
void AppState::showNotice(const QString& message, const QString& details) {
    shownMessage_ = {message, details, true};
    setErrorMessage(message);
}

// The details showError() or showNotice() gave the current errorMessage; empty for every other
// message.
QString AppState::errorDetails() const {
    return errorMessage_ && *errorMessage_ == shownMessage_.message ? shownMessage_.details : QString();
}

// Whether the current errorMessage is the one showNotice() was given last.
bool AppState::errorIsNotice() const {
    return errorMessage_ && *errorMessage_ == shownMessage_.message && shownMessage_.notice;
}

// migrationCompleted / migrationTotal capped at 1.0; absent while migrationTotal is below 1. Changes
// with migrationTotalChanged() and migrationCompletedChanged().
std::optional<double> AppState::migrationProgress() const {
    if (migrationTotal_ < 1) return std::nullopt;
    return std::min(1.0, double(migrationCompleted_) / double(migrationTotal_));
}

void reportDocumentsWithoutFile(AppState& model, const QString& done, const QStringList& names,
                                const QString& kept) {
    if (names.isEmpty()) return;
    const bool one = names.size() == 1;
    const NamedDocuments named = namedDocuments(names);
    model.showNotice(done + QStringLiteral(".\n\n") + documentCount(names.size()) +
                         (one ? QStringLiteral(" hat") : QStringLiteral(" haben")) +
                         QStringLiteral(" in der Bibliothek keine Datei und ") +
                         (one ? QStringLiteral("ist ") : QStringLiteral("sind ")) + kept +
                         (one ? QStringLiteral(" nur mit seinen Angaben enthalten: ")
                              : QStringLiteral(" nur mit ihren Angaben enthalten: ")) +
                         named.text + QLatin1Char('.'),
                     named.details);
}

bool isOpen(const AppState& model, const std::weak_ptr<Library>& library) {
    return model.library() && library.lock() == model.library();
}

void checkpointLibrary(const AppState& model) {
    if (model.library()) checkpoint(*model.library());
}

}  // namespace tessora
