// One check at a time: the reply in flight is what makes canCheckForUpdates false, and every path out of
// a check (finished, aborted for size or a refused redirect, timed out) ends in finishCheck, which
// clears it, reports the result and plans the next automatic check.
#include "app/UpdateController.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

#include "storage/SettingsWrites.h"

namespace tessora {

namespace {

const QString automaticKey = QStringLiteral("updateChecksAutomatically");
const QString lastCheckKey = QStringLiteral("updateLastCheckAt");
// A chain of more redirects than this makes Qt end the request with an error, so the check is
// reported as failed.
constexpr int maximumRedirects = 5;

// A missing value and one of another type both give an empty string instead of being converted. An
// empty feed address is an invalid URL, which startCheck refuses, and an empty key is refused by
// UpdateFeed::read.
QString builtInText(const AppInfo::ValueSource& values, const QString& key) {
    const QVariant value = values(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

UpdateController::UpdateController(const AppInfo::ValueSource& values, std::unique_ptr<QSettings> store,
                                   Timings timings, Clock now, QObject* parent)
    : QObject(parent),
      feedAddress_(builtInText(values, QStringLiteral("updateFeedURL")), QUrl::StrictMode),
      publicKey_(builtInText(values, QStringLiteral("updatePublicKey"))),
      currentVersion_(AppInfo::version(values)),
      store_(std::move(store)),
      timings_(timings),
      now_(std::move(now)),
      network_(new QNetworkAccessManager(this)) {
    // Under this policy Qt follows a redirect only after redirectAllowed has been emitted, so the
    // handler in startCheck can judge each target before it is contacted.
    network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // The timer fires once per plan, because the wait is worked out anew at the end of each check.
    automaticCheck_.setSingleShot(true);
    connect(&automaticCheck_, &QTimer::timeout, this, [this] { startCheck(false); });
}

// The reply is disconnected before it is aborted because abort() emits finished at once.
// finishCheck would then emit signals and plan another check on an object that is being destroyed.
UpdateController::~UpdateController() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void UpdateController::startUpdater() {
    if (started_) return;
    // Must be set before the call below, which plans nothing while started_ is false.
    started_ = true;
    scheduleAutomaticCheck();
}

void UpdateController::checkForUpdates() { startCheck(true); }

bool UpdateController::automaticallyChecksForUpdates() const {
    return store_->value(automaticKey, false).toBool();
}

// Switching off goes through scheduleAutomaticCheck too, since that stops the pending timer. A
// check already running is left alone and still reports its result.
void UpdateController::setAutomaticallyChecksForUpdates(bool value) {
    if (value == automaticallyChecksForUpdates()) return;
    store_->setValue(automaticKey, value);
    SettingsWrites::instance().changed(*store_);
    emit automaticallyChecksForUpdatesChanged();
    scheduleAutomaticCheck();
}

// Gives nothing when the stored value is missing or not a number. The fraction keeps the
// milliseconds: 1700000000.5 becomes 1700000000500 ms.
std::optional<QDateTime> UpdateController::lastUpdateCheckDate() const {
    bool ok = false;
    const double seconds = store_->value(lastCheckKey).toDouble(&ok);
    if (!ok) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
}

void UpdateController::startCheck(bool userInitiated) {
    if (reply_) return;
    automaticCheck_.stop();
    // Noted before anything can fail, so an unsuccessful attempt also pushes the next automatic
    // check back by a full interval instead of being repeated after the short first delay.
    lastAttempt_ = now_();
    if (!UpdateFeed::isAllowedAddress(feedAddress_)) {
        // No reply exists yet, so this goes straight to finish, and canCheckForUpdates never
        // changes.
        finish({UpdateCheckResult::Outcome::failed, userInitiated, std::nullopt,
                QStringLiteral("Die Adresse der Versionsliste ist nicht erlaubt.")});
        return;
    }
    QNetworkRequest request(feedAddress_);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    request.setTransferTimeout(int(timings_.transferTimeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // These three members describe only the reply in flight, so they are reset before each
    // request; finishCheck reads them.
    replyUserInitiated_ = userInitiated;
    replyTooLarge_ = false;
    replyRedirectRefused_ = false;
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (UpdateFeed::isAllowedAddress(target)) {
            emit reply->redirectAllowed();
        } else {
            // Set before abort(), which runs finishCheck before it returns; otherwise the refusal
            // would be reported as an unreachable server.
            replyRedirectRefused_ = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // The total is -1 while the server states no length, so the bytes received are limited as
        // well. A stated length of 70000 aborts at the first progress signal, while exactly 65536
        // bytes pass.
        if (received <= UpdateFeed::maximumSize && total <= UpdateFeed::maximumSize) return;
        replyTooLarge_ = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &UpdateController::finishCheck);
    emit canCheckForUpdatesChanged();
}

void UpdateController::finishCheck() {
    QNetworkReply* reply = reply_;
    if (!reply) return;
    // Cleared before any signal goes out, so that listeners see canCheckForUpdates as true and
    // scheduleAutomaticCheck does not return early. The reply is still emitting finished here,
    // hence deleteLater instead of a direct delete.
    reply_.clear();
    reply->deleteLater();

    UpdateCheckResult result;
    result.userInitiated = replyUserInitiated_;
    try {
        // The two flags come first because an aborted reply also carries a network error, which
        // would hide the real reason.
        if (replyTooLarge_) throw UpdateFeedError(QStringLiteral("Die Versionsliste ist zu groß."));
        if (replyRedirectRefused_)
            throw UpdateFeedError(
                QStringLiteral("Der Update-Server leitet auf eine nicht erlaubte Adresse um."));
        // Without an HTTP answer the attribute is absent and the status is 0, so the error test
        // below decides. A 404 sets both and is reported by its number.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300)
            throw UpdateFeedError(
                QStringLiteral("Die Versionsliste konnte nicht geladen werden (HTTP %1).").arg(status));
        if (reply->error() != QNetworkReply::NoError)
            throw UpdateFeedError(QStringLiteral("Der Update-Server ist nicht erreichbar."));
        // Throws before the date is stored, so only a feed that was verified and read counts as a
        // successful check.
        const UpdateOffer feed = UpdateFeed::read(reply->readAll(), publicKey_);
        store_->setValue(lastCheckKey, double(now_().toMSecsSinceEpoch()) / 1000.0);
        SettingsWrites::instance().changed(*store_);
        emit lastUpdateCheckDateChanged();
        if (UpdateFeed::isNewer(feed.version, currentVersion_)) {
            result.outcome = UpdateCheckResult::Outcome::updateAvailable;
            result.offer = feed;
            result.message = QStringLiteral("tessora %1 ist verfügbar. Sie verwenden Version %2.")
                                 .arg(feed.version, currentVersion_);
        } else {
            result.outcome = UpdateCheckResult::Outcome::upToDate;
            result.message =
                QStringLiteral("Sie verwenden die neueste Version von tessora (%1).").arg(currentVersion_);
        }
    } catch (const UpdateFeedError& error) {
        result.outcome = UpdateCheckResult::Outcome::failed;
        result.message = error.errorDescription();
    }
    emit canCheckForUpdatesChanged();
    finish(std::move(result));
}

// A failed check keeps the offer found earlier, so losing the network does not withdraw it. An
// up-to-date result carries no offer and therefore clears offer_. The signal is emitted only when
// the offer really differs.
void UpdateController::finish(UpdateCheckResult result) {
    if (result.outcome == UpdateCheckResult::Outcome::failed) {
        result.message = QStringLiteral("Die Suche nach Updates ist fehlgeschlagen: ") + result.message;
    } else if (result.offer != offer_) {
        offer_ = result.offer;
        emit offerChanged();
    }
    emit checkFinished(result);
    scheduleAutomaticCheck();
}

// Replaces any pending plan, so it can be called whenever the preference, the start state or the
// last check changes. While a check runs it plans nothing, as finish calls it again at the end.
void UpdateController::scheduleAutomaticCheck() {
    automaticCheck_.stop();
    if (!started_ || reply_ || !automaticallyChecksForUpdates()) return;
    std::optional<QDateTime> last = lastUpdateCheckDate();
    // The later of the stored success and this session's last attempt counts. Attempts are kept in
    // memory only, so after a restart just the last success delays the next check.
    if (lastAttempt_ && (!last || *lastAttempt_ > *last)) last = lastAttempt_;
    auto delay = timings_.firstAutomaticCheckDelay;
    if (last) {
        // Negative when the check is overdue, which the maximum below turns into the first delay.
        // With the default timings, a check 20 hours ago gives a wait of 4 hours, and one 30 hours
        // ago gives -6 hours and so 10 seconds.
        const auto due =
            std::chrono::milliseconds(now_().msecsTo(last->addMSecs(timings_.checkInterval.count())));
        delay = std::max(delay, due);
    }
    automaticCheck_.start(delay);
}

}  // namespace tessora
