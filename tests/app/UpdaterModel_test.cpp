/*
 * Takes UpdaterModel through whole update checks against a local server: a signed feed is served,
 * fetched over HTTP, verified and turned into a result that the checkFinished signal carries. The
 * fixture holds what a model depends on: the settings file, the signing key, the server and a
 * clock that the tests move by hand. Models made through the fixture within a test use the same
 * settings file, so a later one behaves like a new run of the program. Answers arrive through the
 * event loop, which is why the tests wait on signal spies before they look at the state.
 */
#include "app/UpdaterModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <vector>

#include "FeedServer.h"
#include "FeedSigner.h"
#include "storage/SettingsWrites.h"
#include "support/Printers.h"
#include "support/TempDir.h"

using namespace tessora;
using namespace std::chrono_literals;
using Outcome = UpdateCheckResult::Outcome;

namespace {

// Builds the lookup a model reads its build values from. A key that is not in the map gives an
// invalid QVariant. When `asked` is given, each key is noted in the order of the questions, and
// the list has to outlive the returned function.
AppInfo::ValueSource values(const QHash<QString, QVariant>& map, QStringList* asked = nullptr) {
    // The map is captured by value because callers pass a temporary, which is gone by the time the
    // model asks.
    return [map, asked](const QString& key) {
        if (asked) asked->append(key);
        return map.value(key);
    };
}

// The models are locals of the test bodies and so are destroyed before the fixture, whose clock
// they read through `this`.
struct UpdaterModelTest : ::testing::Test {
    test::TempDir dir;
    test::FeedSigner signer;
    test::FeedServer server;
    // Read anew whenever a model asks for the time, so assigning to it moves the clock of models
    // that already exist, too.
    QDateTime now = QDateTime(QDate(2031, 5, 6), QTime(7, 8), Qt::UTC);

    // Opens the same file each time. QSettings objects for one file within a process share their
    // values, so what one model stores is seen by the next without an explicit sync.
    std::unique_ptr<QSettings> store() {
        return std::make_unique<QSettings>(dir.file("settings.ini"), QSettings::IniFormat);
    }
    // The running version is 2.3 in all these models, which makes 2.4 an offer and 2.3.0 none.
    std::unique_ptr<UpdaterModel> model(const QUrl& feed, UpdateController::Timings timings = {}) {
        return std::make_unique<UpdaterModel>(values({{"version", "2.3"},
                                                      {"updateFeedURL", feed.toString()},
                                                      {"updatePublicKey", signer.publicKey()}}),
                                              store(), timings, [this] { return now; });
    }
    // `headers` are raw header lines, each with its own CR LF, as the redirects below pass them. A
    // new call replaces the answer for the path.
    void serve(const QByteArray& body, int status = 200, const QByteArray& headers = {}) {
        server.answer("/feed.txt", {status, body, headers});
    }
    // Runs a user-initiated check to its end.
    UpdateCheckResult check(UpdaterModel& updater) {
        // Set up before the check begins, since a check may end before checkForUpdates() returns.
        QSignalSpy finished(&updater, &UpdaterModel::checkFinished);
        updater.checkForUpdates();
        // wait() looks for a further signal, so calling it after the only one had come would run
        // into the five seconds.
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(5000));
        }
        // After a timeout there is no signal to read from; the default result lets the caller's
        // expectations fail instead of reaching into an empty list.
        return finished.isEmpty() ? UpdateCheckResult{} : finished.first().first().value<UpdateCheckResult>();
    }
};

}  // namespace

TEST(UpdaterModelConfigurationTest, BothTheFeedAddressAndTheKeyMustBeTexts) {
    struct Case {
        const char* name;
        QHash<QString, QVariant> values;
        bool configured;
    };
    const QString key = "c2NobMO8c3NlbA==";
    // Configured means two non-empty texts, nothing more: blanks pass here and can fail only when
    // they are used. The URL object and the number 7 are refused although QVariant could turn both
    // into text, so the type itself has to be checked.
    const Case cases[] = {
        {"both", {{"updateFeedURL", "https://u.example/f"}, {"updatePublicKey", key}}, true},
        {"blanks only", {{"updateFeedURL", "  "}, {"updatePublicKey", " "}}, true},
        {"neither", {}, false},
        {"no address", {{"updatePublicKey", key}}, false},
        {"empty address", {{"updateFeedURL", ""}, {"updatePublicKey", key}}, false},
        {"no key", {{"updateFeedURL", "https://u.example/f"}}, false},
        {"empty key", {{"updateFeedURL", "https://u.example/f"}, {"updatePublicKey", ""}}, false},
        {"address no text",
         {{"updateFeedURL", QUrl("https://u.example/f")}, {"updatePublicKey", key}},
         false},
        {"key no text", {{"updateFeedURL", "https://u.example/f"}, {"updatePublicKey", 7}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdaterModel::isConfigured(values(c.values)), c.configured) << c.name;

    QStringList asked;
    // Without an address the answer is settled, so the key must not even be asked for.
    UpdaterModel::isConfigured(values({{"updatePublicKey", key}}, &asked));
    EXPECT_EQ(asked, QStringList{"updateFeedURL"});
    // Whether this build names a feed is unknown to the test, so it compares the two answers
    // instead of expecting a fixed one.
    EXPECT_EQ(UpdaterModel::shared().controller() != nullptr, UpdaterModel::isConfigured());
    EXPECT_EQ(&UpdaterModel::shared(), &UpdaterModel::shared());
}

TEST_F(UpdaterModelTest, WithoutConfigurationThereIsNothingToShowStartOrFetch) {
    // The address is good and the server is running, so only the absent key keeps the model idle,
    // and any request it made would be counted.
    UpdaterModel updater(values({{"updateFeedURL", server.url("/feed.txt").toString()}}), store());
    QSignalSpy finished(&updater, &UpdaterModel::checkFinished);
    EXPECT_EQ(updater.controller(), nullptr);
    updater.startUpdater();
    updater.checkForUpdates();
    // Without a controller the preference has nowhere to go: it reads back as false, and the
    // settings file stays without keys.
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(updater.started());
    EXPECT_FALSE(updater.canCheck());
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    EXPECT_FALSE(updater.lastUpdateCheckDate());
    EXPECT_EQ(updater.lastCheckText(), "");
    EXPECT_TRUE(store()->allKeys().isEmpty());
    // A request would reach the server only through the event loop, so it gets time to show up
    // before the count is trusted.
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(UpdaterModelTest, ACheckOffersTheDownloadPageOfANewerVersion) {
    serve(test::signedFeed(signer, "2.4", "https://tessora.example/2.4"));
    const auto updater = model(server.url("/feed.txt"));
    ASSERT_NE(updater->controller(), nullptr);
    EXPECT_TRUE(updater->canCheck());
    // A check asked for by the user does not need startUpdater(); that call is for the automatic
    // checks.
    EXPECT_FALSE(updater->started());
    EXPECT_EQ(updater->lastCheckText(), "");
    // The note names just the host of the feed address, without port or path.
    EXPECT_EQ(
        updater->privacyNote(),
        "Dabei ruft tessora nur die Versionsliste von 127.0.0.1 ab. Es werden keine Angaben über Ihre "
        "Dokumente oder Ihren Rechner gesendet. Die Versionsliste wird auf ihre Signatur geprüft, bevor ein "
        "Update angeboten wird.");

    // The state is read inside the signal, so {false, true} shows that canCheck() already has its
    // new value when the change is announced, once at the start of the check and once at its end.
    std::vector<bool> canCheck;
    QObject::connect(updater.get(), &UpdaterModel::canCheckChanged,
                     [&] { canCheck.push_back(updater->canCheck()); });
    QSignalSpy offerChanged(updater.get(), &UpdaterModel::offerChanged);
    const UpdateCheckResult result = check(*updater);
    EXPECT_EQ(result.outcome, Outcome::updateAvailable);
    EXPECT_TRUE(result.userInitiated);
    EXPECT_EQ(result.message, "tessora 2.4 ist verfügbar. Sie verwenden Version 2.3.");
    EXPECT_EQ(result.offer, (UpdateOffer{"2.4", QUrl("https://tessora.example/2.4")}));
    EXPECT_EQ(updater->offer(), result.offer);
    EXPECT_EQ(offerChanged.count(), 1);
    EXPECT_EQ(canCheck, (std::vector<bool>{false, true}));
    EXPECT_EQ(updater->lastUpdateCheckDate(), now);
    // The clock runs in UTC and the text shows local time; converting in the expectation as well
    // keeps the test independent of the machine's time zone.
    EXPECT_EQ(updater->lastCheckText(),
              "Zuletzt geprüft: " + now.toLocalTime().toString("dd.MM.yyyy, HH:mm"));

    // The same version again is no offer; the date moves on.
    serve(test::signedFeed(signer, "2.3.0"));
    now = now.addDays(1);
    const UpdateCheckResult same = check(*updater);
    EXPECT_EQ(same.outcome, Outcome::upToDate);
    EXPECT_EQ(same.message, "Sie verwenden die neueste Version von tessora (2.3).");
    EXPECT_FALSE(updater->offer());
    EXPECT_EQ(updater->lastUpdateCheckDate(), now);
}

TEST_F(UpdaterModelTest, AFailedCheckSaysWhyAndKeepsTheDateAndTheOffer) {
    serve(test::signedFeed(signer, "3.0"));
    const auto updater = model(server.url("/feed.txt"));
    ASSERT_EQ(check(*updater).outcome, Outcome::updateAvailable);
    const auto checkedAt = updater->lastUpdateCheckDate();
    // Moved on so that a failed check that stored its date would differ from `checkedAt`.
    now = now.addDays(1);

    const QString prefix = "Die Suche nach Updates ist fehlgeschlagen: ";
    struct Case {
        const char* name;
        test::FeedServer::Response response;
        QString message;
    };
    const test::FeedSigner stranger;
    // One byte above the limit is the smallest feed that is too large. The redirect points to
    // plain http on another host, which is refused as an address before anything is fetched from
    // there.
    const Case cases[] = {
        {"missing", {404, "nicht da", {}}, "Die Versionsliste konnte nicht geladen werden (HTTP 404)."},
        {"server error", {500, "", {}}, "Die Versionsliste konnte nicht geladen werden (HTTP 500)."},
        {"foreign signature",
         {200, test::signedFeed(stranger, "9.0"), {}},
         "Die Signatur der Versionsliste ist ungültig."},
        {"too large",
         {200, QByteArray(UpdateFeed::maximumSize + 1, 'x'), {}},
         "Die Versionsliste ist zu groß."},
        {"redirect away from this machine",
         {302, "", "Location: http://updates.tessora.example/feed.txt\r\n"},
         "Der Update-Server leitet auf eine nicht erlaubte Adresse um."},
    };
    for (const Case& c : cases) {
        server.answer("/feed.txt", c.response);
        const UpdateCheckResult result = check(*updater);
        EXPECT_EQ(result.outcome, Outcome::failed) << c.name;
        EXPECT_EQ(result.message, prefix + c.message) << c.name;
        // The same model goes through the whole table, so each failure has to release it for the
        // next check.
        EXPECT_TRUE(updater->canCheck()) << c.name;
    }
    EXPECT_EQ(updater->lastUpdateCheckDate(), checkedAt);
    EXPECT_EQ(updater->offer()->version, "3.0");

    // A redirect that stays on this machine is followed.
    server.answer("/moved.txt", {200, test::signedFeed(signer, "3.1"), {}});
    // The rule for feed addresses applies to the target as well: the server's own loopback address
    // passes, and the feed found there replaces the 3.0 offer with 3.1.
    serve("", 301, "Location: " + server.url("/moved.txt").toEncoded() + "\r\n");
    EXPECT_EQ(check(*updater).offer->version, "3.1");
}

TEST_F(UpdaterModelTest, NoConnectionIsMadeToAnAddressThatIsNotAllowedOrNotListening) {
    // The port has to be read while the server still listens; after close() nothing answers on it,
    // and the connection is refused at once.
    const quint16 port = server.serverPort();
    server.close();
    const auto refused = model(QUrl(QStringLiteral("http://127.0.0.1:%1/feed.txt").arg(port)));
    EXPECT_EQ(check(*refused).message,
              "Die Suche nach Updates ist fehlgeschlagen: Der Update-Server ist nicht erreichbar.");

    // Refused by the address rule before any connection, hence a message of its own rather than
    // "nicht erreichbar".
    const auto plain = model(QUrl("http://updates.tessora.example/feed.txt"));
    EXPECT_EQ(check(*plain).message,
              "Die Suche nach Updates ist fehlgeschlagen: Die Adresse der Versionsliste ist nicht erlaubt.");
    EXPECT_TRUE(plain->canCheck());
}

TEST_F(UpdaterModelTest, OneCheckAtATime) {
    serve(test::signedFeed(signer, "2.4"));
    const auto updater = model(server.url("/feed.txt"));
    QSignalSpy finished(updater.get(), &UpdaterModel::checkFinished);
    updater->checkForUpdates();
    EXPECT_FALSE(updater->canCheck());
    // The second call falls into the running check and is dropped, not queued: the wait after the
    // first result would otherwise show a second one.
    updater->checkForUpdates();
    ASSERT_TRUE(finished.wait(5000));
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(UpdaterModelTest, ThePreferenceIsKeptAndReadBack) {
    const auto updater = model(server.url("/feed.txt"));
    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    QSignalSpy changed(updater.get(), &UpdaterModel::automaticallyChecksForUpdatesChanged);
    updater->setAutomaticallyChecksForUpdates(true);
    // Setting the value it already has must not announce a change, so the count stays at one.
    updater->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(updater->automaticallyChecksForUpdates());
    // A second model on the same file has to start with the stored preference.
    EXPECT_TRUE(model(server.url("/feed.txt"))->automaticallyChecksForUpdates());
}

// The preference lost to a settings file that cannot be written is told as every setting's is.
TEST_F(UpdaterModelTest, APreferenceThatCannotBeSavedIsTold) {
    // A folder at the path of the settings file makes writing fail whatever the user's rights are,
    // where a mere write protection would not stop root.
    const QString file = dir.file("Ordner.ini");
    ASSERT_TRUE(QDir().mkpath(file));
    UpdaterModel updater(values({{"version", "2.3"},
                                 {"updateFeedURL", server.url("/feed.txt").toString()},
                                 {"updatePublicKey", signer.publicKey()}}),
                         std::make_unique<QSettings>(file, QSettings::IniFormat), {}, [this] { return now; });
    QSignalSpy told(&SettingsWrites::instance(), &SettingsWrites::notSaved);
    updater.setAutomaticallyChecksForUpdates(true);
    // The failure is reported from the event loop after the setter has returned, and it names the
    // file.
    ASSERT_TRUE(told.wait(5000));
    EXPECT_EQ(told.front().front().toString(), file);
    // The model keeps the new value for as long as it runs, although it was not saved.
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
}

TEST_F(UpdaterModelTest, OnceStartedItChecksByItselfWhileThePreferenceIsOnAndTheLastCheckIsOld) {
    serve(test::signedFeed(signer, "2.4"));
    // The first value is the hour between checks, which the clock steps below are measured
    // against. The short second one lets the waits of 60 ms tell "soon" from "not at all".
    const UpdateController::Timings fast{1h, 10ms, 5s};
    const auto updater = model(server.url("/feed.txt"), fast);
    QSignalSpy finished(updater.get(), &UpdaterModel::checkFinished);

    updater->setAutomaticallyChecksForUpdates(true);
    QTest::qWait(60);
    EXPECT_EQ(server.requestCount(), 0) << "not started";

    updater->startUpdater();
    // Starting twice must not plan two checks; the single request counted below covers that.
    updater->startUpdater();
    EXPECT_TRUE(updater->started());
    ASSERT_TRUE(finished.wait(5000));
    const auto result = finished.first().first().value<UpdateCheckResult>();
    EXPECT_EQ(result.outcome, Outcome::updateAvailable);
    EXPECT_FALSE(result.userInitiated);
    QTest::qWait(60);
    EXPECT_EQ(server.requestCount(), 1) << "the next check waits for the interval";

    // A new run after less than the interval waits; after it, it checks soon.
    const auto early = model(server.url("/feed.txt"), fast);
    // Half an hour after the last check is still within the hour, so the new model has to wait.
    now = now.addSecs(30 * 60);
    early->startUpdater();
    QTest::qWait(60);
    EXPECT_EQ(server.requestCount(), 1);
    const auto late = model(server.url("/feed.txt"), fast);
    // 30 and 31 minutes make 61 since the last check, just past the hour, so this model finds a
    // check due.
    now = now.addSecs(31 * 60);
    late->startUpdater();
    // Attaching the spy after the start is early enough, because the check comes from a timer and
    // not from within startUpdater().
    QSignalSpy lateFinished(late.get(), &UpdaterModel::checkFinished);
    ASSERT_TRUE(lateFinished.wait(5000));
    EXPECT_EQ(server.requestCount(), 2);

    // Switched off, nothing is planned any more.
    late->setAutomaticallyChecksForUpdates(false);
    // Three days make a check long overdue, so the absence of a request can only come from the
    // preference that the previous model stored.
    now = now.addDays(3);
    const auto off = model(server.url("/feed.txt"), fast);
    off->startUpdater();
    QTest::qWait(60);
    EXPECT_EQ(server.requestCount(), 2);
}
