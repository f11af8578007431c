#pragma once

#include <QDateTime>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/UpdateFeed.h"
#include "storage/AppInfo.h"

class QNetworkAccessManager;

namespace tessora {

// How a check ended. A user-initiated check reports every outcome to the user; an automatic one only an
// offer.
struct UpdateCheckResult {
    enum class Outcome { updateAvailable, upToDate, failed };
    Outcome outcome = Outcome::failed;
    bool userInitiated = false;
    std::optional<UpdateOffer> offer;  // present exactly with updateAvailable
    QString message;                   // the German text for the user
};

// The waits of the update component; shrinkable for tests.
struct UpdateTimings {
    // From one automatic check (or attempt) to the next.
    std::chrono::milliseconds checkInterval = std::chrono::hours(24);
    // The least wait after the start before an automatic check.
    std::chrono::milliseconds firstAutomaticCheckDelay = std::chrono::seconds(10);
    std::chrono::milliseconds transferTimeout = std::chrono::seconds(30);
};

// The application's update component: it fetches the signed feed named by the build ("updateFeedURL",
// checked with "updatePublicKey"; see UpdateFeed.h), and when the feed names a newer version than this
// build's it offers that version's download page. It installs nothing: the user downloads the new
// version from the page. It keeps the automatic-check preference and the date of the last successful
// check in its settings store ("updateChecksAutomatically", off by default; "updateLastCheckAt", seconds
// since 1970), and once started it checks on its own when the preference is on and the last check is a
// day old. It connects to nothing but the feed address and the https addresses that redirects lead to.
// GUI thread only.
class UpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(std::optional<QDateTime> lastUpdateCheckDate READ lastUpdateCheckDate NOTIFY
                   lastUpdateCheckDateChanged)

public:
    using Timings = UpdateTimings;
    using Clock = std::function<QDateTime()>;

    // Reads the feed address and key from values once, here. Does not start the updater and makes no
    // connection.
    UpdateController(const AppInfo::ValueSource& values, std::unique_ptr<QSettings> store,
                     Timings timings = {}, Clock now = &QDateTime::currentDateTimeUtc,
                     QObject* parent = nullptr);
    ~UpdateController() override;

    // Makes the updater active: from now on it checks automatically while the preference is on. Later
    // calls change nothing; it is never stopped.
    void startUpdater();
    bool isStarted() const { return started_; }

    // True exactly while no check is running, so a user-initiated one can start.
    bool canCheckForUpdates() const { return !reply_; }
    // Starts a user-initiated check; does nothing while a check runs. Its end is checkFinished.
    void checkForUpdates();

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool value);
    // Absent before the first successful check.
    std::optional<QDateTime> lastUpdateCheckDate() const;

    // The offer of the last successful check that found a newer version; absent otherwise.
    std::optional<UpdateOffer> offer() const { return offer_; }
    // The host of the feed address, the one server the component talks to.
    QString serverName() const { return feedAddress_.host(); }
    // The version this build calls its own.
    QString currentVersion() const { return currentVersion_; }

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void lastUpdateCheckDateChanged();
    void offerChanged();
    void checkFinished(const tessora::UpdateCheckResult& result);

private:
    void startCheck(bool userInitiated);
    void finishCheck();
    void finish(UpdateCheckResult result);
    void scheduleAutomaticCheck();

    QUrl feedAddress_;
    QString publicKey_;
    QString currentVersion_;
    std::unique_ptr<QSettings> store_;
    Timings timings_;
    Clock now_;
    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> reply_;
    bool replyUserInitiated_ = false;
    bool replyTooLarge_ = false;
    bool replyRedirectRefused_ = false;
    bool started_ = false;
    std::optional<QDateTime> lastAttempt_;
    std::optional<UpdateOffer> offer_;
    QTimer automaticCheck_;
};

}  // namespace tessora
