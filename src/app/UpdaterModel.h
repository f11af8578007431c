#pragma once

#include <QDateTime>
#include <QObject>
#include <memory>
#include <optional>

#include "app/UpdateController.h"
#include "storage/AppInfo.h"

namespace tessora {

// The one process-wide face of the update check that the menu item "Nach Updates suchen …" and the
// settings section "Aktualisierung" bind to. Without an update feed address and key built in it holds no
// controller: the menu item and the section then do not exist at all, canCheck stays false and nothing
// is ever started or fetched. With them it wraps the UpdateController and mirrors whether a check can
// start now. GUI thread only.
class UpdaterModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(std::optional<QDateTime> lastUpdateCheckDate READ lastUpdateCheckDate NOTIFY
                   lastUpdateCheckDateChanged)
    Q_PROPERTY(QString lastCheckText READ lastCheckText NOTIFY lastUpdateCheckDateChanged)

public:
    // The application's single instance, made on first use (after the QApplication exists) with this
    // build's values and the application's settings store; a child of the application object.
    static UpdaterModel& shared();

    // Whether the values name both a feed address and a key: non-empty texts, read in that order (the key
    // only when the address is present); absent values and values that are no text count as empty,
    // blanks count as present. Read anew on each call.
    static bool isConfigured(const AppInfo::ValueSource& values = AppInfo::builtInValue);

    // The application uses shared() only; tests make their own. The controller is made (not started)
    // exactly when isConfigured(values); store, timings and clock go to it.
    UpdaterModel(const AppInfo::ValueSource& values, std::unique_ptr<QSettings> store,
                 UpdateController::Timings timings = {},
                 UpdateController::Clock now = &QDateTime::currentDateTimeUtc, QObject* parent = nullptr);
    ~UpdaterModel() override;

    // Null without update configuration: then neither the menu item nor the settings section is shown.
    UpdateController* controller() const { return controller_.get(); }
    // Mirrors the controller's canCheckForUpdates; false without a controller.
    bool canCheck() const { return canCheck_; }
    // Set once the updater has been started.
    bool started() const { return started_; }

    // Starts the updater the first time it is called with a controller (the library window calls it each
    // time it is shown); later calls and calls without a controller do nothing.
    void startUpdater();
    // A user-initiated check, when there is a controller; the result arrives as checkFinished.
    void checkForUpdates();

    // The controller's preference; false without a controller, where setting it writes nothing.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool value);
    // The controller's date of the last successful check; absent before the first and without controller.
    std::optional<QDateTime> lastUpdateCheckDate() const;
    // "Zuletzt geprüft: " and that date as "dd.MM.yyyy, HH:mm" in local time; empty without a date.
    QString lastCheckText() const;
    // The newer version the last check found, with its download page.
    std::optional<UpdateOffer> offer() const;
    // The settings section's note on what a check sends, naming the update server.
    QString privacyNote() const;

signals:
    void canCheckChanged();
    void automaticallyChecksForUpdatesChanged();
    void lastUpdateCheckDateChanged();
    void offerChanged();
    void checkFinished(const tessora::UpdateCheckResult& result);

private:
    std::unique_ptr<UpdateController> controller_;
    bool canCheck_ = false;
    bool started_ = false;
};

}  // namespace tessora
