/*
 * Runs the settings against a real INI file in a temporary folder and checks defaults,
 * persistence, signals, skipped writes, values that hold for one run only, and the report of a
 * file that cannot be written. The fixture gives the same path to each settings object it opens,
 * so a second open() stands for the next start of the program, while separate QSettings objects on
 * that path prepare or read the stored values. Pending changes have to be synced before the file
 * itself is examined. The last test also listens to the shared SettingsWrites instance, whose
 * report needs a running event loop.
 */
#include "storage/AppSettings.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/Paths.h"
#include "storage/LibraryLocation.h"
#include "storage/SettingsWrites.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

struct AppSettingsTest : ::testing::Test {
    test::TempDir dir;
    // Initialised from dir, so it has to stay declared after it.
    QString file = dir.file("settings.ini");

    // Each call makes a new QSettings on the same file, and the AppSettings built from it takes
    // over its ownership.
    std::unique_ptr<QSettings> store() const {
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    std::unique_ptr<AppSettings> open() const { return std::make_unique<AppSettings>(store()); }
    // What the file holds after the settings wrote it.
    QVariant stored(AppSettings& settings, const QString& key) const {
        // QSettings holds changes back for a while; sync() brings them into the file first. An
        // invalid result means that the key is not there.
        settings.store().sync();
        return QSettings(file, QSettings::IniFormat).value(key);
    }
};

// Sets an environment variable for one test.
struct ScopedEnvironment {
    // The name is kept as a bare pointer and has to outlive the object, as a string literal does.
    ScopedEnvironment(const char* name, const QByteArray& value) : name_(name) { qputenv(name, value); }
    // Unsets the variable instead of bringing back an earlier value, so this suits only variables
    // that are not set outside the test.
    ~ScopedEnvironment() { qunsetenv(name_); }
    const char* name_;
};

}  // namespace

TEST_F(AppSettingsTest, AnEmptyStoreGivesTheDefaultsAndStaysEmpty) {
    auto settings = open();
    EXPECT_EQ(settings->libraryRootPath(), "");
    // No folder for this run is nullopt. An empty text would count as a folder that is set and
    // would hide the saved one.
    EXPECT_EQ(settings->runtimeLibraryRootPath(), std::nullopt);
    EXPECT_TRUE(settings->autoImportOnLaunch());
    EXPECT_TRUE(settings->trashOriginalsAfterImport());
    EXPECT_FALSE(settings->autoFileEnabled());
    EXPECT_DOUBLE_EQ(settings->autoFileThreshold(), 0.75);
    EXPECT_TRUE(settings->requireClearWinner());
    EXPECT_DOUBLE_EQ(settings->autoFileMargin(), 0.07);
    EXPECT_EQ(settings->lastImportAt(), std::nullopt);
    EXPECT_TRUE(settings->autoOCREnabled());
    EXPECT_TRUE(settings->keepOCROriginal());
    EXPECT_TRUE(settings->ocrOnLaunch());
    EXPECT_EQ(settings->legacySourceAppPath(), "");
    EXPECT_EQ(settings->ocrLanguageSetting(), "de-en");
    EXPECT_EQ(settings->importFolderPath(), "");
    EXPECT_EQ(settings->legacySourceAppName(), "");
    EXPECT_EQ(settings->ocrLanguageCodes(), (QStringList{"de-DE", "en-US"}));
    // Pins the size of the table of defaults, so an entry added or removed has to be reflected
    // here.
    EXPECT_EQ(AppSettings::registeredDefaults().size(), 10);
    // The defaults are never written.
    settings->store().sync();
    EXPECT_TRUE(QSettings(file, QSettings::IniFormat).allKeys().isEmpty());
}

// Each setter gets a value that differs from its default; one that was lost on the way would come
// back as the default and fail below.
TEST_F(AppSettingsTest, EveryValuePersists) {
    {
        // This object ends with the block, so the values checked afterwards come through a new
        // one.
        auto settings = open();
        settings->setLibraryRootPath("/home/anna/Bibliothek");
        settings->setAutoImportOnLaunch(false);
        settings->setTrashOriginalsAfterImport(false);
        settings->setAutoFileEnabled(true);
        settings->setAutoFileThreshold(0.9);
        settings->setRequireClearWinner(false);
        settings->setAutoFileMargin(0.15);
        // The half second shows that the time keeps its fraction in the file.
        settings->setLastImportAt(1700000000.5);
        settings->setAutoOCREnabled(false);
        settings->setKeepOCROriginal(false);
        settings->setOcrOnLaunch(false);
        settings->setLegacySourceAppPath("/opt/Altes Archiv.app");
        settings->setOcrLanguageSetting("en");
        EXPECT_EQ(stored(*settings, "ocrLanguages"), "en");  // not under the property's name
    }
    auto settings = open();
    EXPECT_EQ(settings->libraryRootPath(), "/home/anna/Bibliothek");
    EXPECT_FALSE(settings->autoImportOnLaunch());
    EXPECT_FALSE(settings->trashOriginalsAfterImport());
    EXPECT_TRUE(settings->autoFileEnabled());
    EXPECT_DOUBLE_EQ(settings->autoFileThreshold(), 0.9);
    EXPECT_FALSE(settings->requireClearWinner());
    EXPECT_DOUBLE_EQ(settings->autoFileMargin(), 0.15);
    EXPECT_EQ(settings->lastImportAt(), 1700000000.5);
    EXPECT_FALSE(settings->autoOCREnabled());
    EXPECT_FALSE(settings->keepOCROriginal());
    EXPECT_FALSE(settings->ocrOnLaunch());
    EXPECT_EQ(settings->legacySourceAppPath(), "/opt/Altes Archiv.app");
    EXPECT_EQ(settings->legacySourceAppName(), "Altes Archiv");
    EXPECT_EQ(settings->ocrLanguageCodes(), QStringList{"en-US"});
    // No setter was called for this path: it follows from the library folder with "/Import" after
    // it.
    EXPECT_EQ(settings->importFolderPath(), "/home/anna/Bibliothek/Import");
}

TEST_F(AppSettingsTest, ChangesAreSignalledOnlyWhenTheValueChangesButAlwaysWritten) {
    auto settings = open();
    int ocr = 0, threshold = 0, root = 0, lastImport = 0;
    QObject::connect(settings.get(), &AppSettings::autoOCREnabledChanged, [&] { ++ocr; });
    QObject::connect(settings.get(), &AppSettings::autoFileThresholdChanged, [&] { ++threshold; });
    QObject::connect(settings.get(), &AppSettings::libraryRootPathChanged, [&] { ++root; });
    QObject::connect(settings.get(), &AppSettings::lastImportAtChanged, [&] { ++lastImport; });

    // Setting true over the default true changes nothing a listener could see, so there is no
    // signal, but the key has to appear in the file as an explicit choice.
    settings->setAutoOCREnabled(true);  // the default again
    EXPECT_EQ(ocr, 0);
    EXPECT_EQ(stored(*settings, "autoOCREnabled").toBool(), true);
    settings->setAutoOCREnabled(false);
    settings->setAutoOCREnabled(false);
    EXPECT_EQ(ocr, 1);

    // 0.75 is the default, so only the step to 0.8 counts.
    settings->setAutoFileThreshold(0.75);
    settings->setAutoFileThreshold(0.8);
    EXPECT_EQ(threshold, 1);

    settings->setLibraryRootPath("");
    settings->setLibraryRootPath("/x");
    settings->setLibraryRootPath("/x");
    EXPECT_EQ(root, 1);

    // Of the four calls only nullopt to 5.0 and 5.0 back to nullopt are changes, which makes two
    // signals.
    settings->setLastImportAt(std::nullopt);
    settings->setLastImportAt(5.0);
    settings->setLastImportAt(5.0);
    settings->setLastImportAt(std::nullopt);
    EXPECT_EQ(lastImport, 2);
    // Clearing the time removes its key instead of storing an empty value.
    EXPECT_FALSE(stored(*settings, "lastImportAt").isValid());

    // The folder of this run is neither signalled nor stored.
    settings->setRuntimeLibraryRootPath("/tmp/lauf");
    EXPECT_EQ(root, 1);
    EXPECT_EQ(settings->importFolderPath(), "/tmp/lauf/Import");
    EXPECT_EQ(stored(*settings, "libraryRootPath"), "/x");
}

// The settings file is forced to the disk at every write, on the GUI thread: values the file already
// holds, given again as every start and every opening of a library do, leave it untouched.
TEST_F(AppSettingsTest, AValueTheStoreAlreadyHoldsIsNotWrittenAgain) {
    // Identifies the state of the file by its inode and its modification time in nanoseconds: a
    // file replaced as a whole shows in the first, one rewritten in place in the second.
    const auto written = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        return std::pair(st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
    };
    {
        auto settings = open();
        settings->setLibraryRootPath("/home/anna/Bibliothek");
        settings->setAutoFileThreshold(0.9);
        settings->setAutoOCREnabled(true);  // the default, written because it was chosen
        settings->setLastImportAt(1700000000.5);
        settings->store().sync();
    }
    const auto before = written();
    auto settings = open();
    settings->setLibraryRootPath("/home/anna/Bibliothek");
    settings->setAutoFileThreshold(0.9);
    settings->setAutoOCREnabled(true);
    settings->setLastImportAt(1700000000.5);
    settings->store().sync();
    EXPECT_EQ(written(), before);

    // The counterpart: a value that does differ has to reach the file, which also proves that the
    // comparison can notice a write. stored() syncs, so it has to come before the second look at
    // the file.
    settings->setAutoFileThreshold(0.8);
    EXPECT_DOUBLE_EQ(stored(*settings, "autoFileThreshold").toDouble(), 0.8);
    EXPECT_NE(written(), before);
}

TEST_F(AppSettingsTest, TheEnvironmentTurnsAutomaticFilingOffForThisRunOnly) {
    // The temporary QSettings ends with this statement and writes its value out, before open()
    // reads the file.
    QSettings(file, QSettings::IniFormat).setValue("autoFileEnabled", true);
    struct Case {
        const char* value;
        bool enabled;
    };
    // Of these values only the exact text "1" turns filing off; "0", "yes", an empty text and "1"
    // after a space leave the stored true in effect.
    for (const Case c :
         {Case{"1", false}, Case{"0", true}, Case{"yes", true}, Case{"", true}, Case{" 1", true}}) {
        ScopedEnvironment environment("TESSORA_DISABLE_AUTOFILE", c.value);
        auto settings = open();
        EXPECT_EQ(settings->autoFileEnabled(), c.enabled) << c.value;
        // The override must not reach the file, or one run with the variable set would turn filing
        // off for good.
        EXPECT_EQ(stored(*settings, "autoFileEnabled").toBool(), true) << c.value;
    }
    // The variable was unset at the end of each round, so the stored value applies again.
    EXPECT_TRUE(open()->autoFileEnabled());
}

TEST_F(AppSettingsTest, LastImportTime) {
    // Zero and negative times count as no import at all.
    for (double earlier : {0.0, -3.0}) {
        QSettings(file, QSettings::IniFormat).setValue("lastImportAt", earlier);
        auto settings = open();
        EXPECT_EQ(settings->lastImportAt(), std::nullopt);
        EXPECT_FALSE(stored(*settings, "lastImportAt").isValid()) << earlier;  // removed at construction
    }

    QSettings(file, QSettings::IniFormat).setValue("lastImportAt", 1000.0);
    auto settings = open();
    EXPECT_EQ(settings->lastImportAt(), 1000.0);

    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // While a folder is set for this run, touchImportDate() changes the time in memory but leaves
    // the stored 1000.0 alone.
    settings->setRuntimeLibraryRootPath("/tmp/lauf");
    settings->touchImportDate();
    ASSERT_TRUE(settings->lastImportAt().has_value());
    // The second of slack keeps a small difference between the two clock readings from failing the
    // test.
    EXPECT_GE(*settings->lastImportAt(), before - 1);
    EXPECT_EQ(stored(*settings, "lastImportAt").toDouble(), 1000.0);  // a library of this run only

    // Without a folder for this run the saved library is meant again, so the new time is stored
    // too. The exact comparison also requires that the double survives its way through the file.
    settings->setRuntimeLibraryRootPath(std::nullopt);
    settings->touchImportDate();
    EXPECT_EQ(stored(*settings, "lastImportAt").toDouble(), *settings->lastImportAt());
}

TEST_F(AppSettingsTest, DerivedValues) {
    auto settings = open();
    // An unknown setting such as "fr" gives both languages, the same as the default "de-en".
    const std::pair<const char*, QStringList> languages[] = {
        {"de", {"de-DE"}}, {"en", {"en-US"}}, {"de-en", {"de-DE", "en-US"}}, {"fr", {"de-DE", "en-US"}}};
    for (const auto& [setting, codes] : languages) {
        settings->setOcrLanguageSetting(setting);
        EXPECT_EQ(settings->ocrLanguageCodes(), codes) << setting;
    }

    // The name is the last part of the path without a closing ".app". A slash at the end is
    // ignored and other dots stay: "/opt/Ablage.v2.app/" gives "Ablage.v2".
    const std::pair<const char*, const char*> names[] = {
        {"/Applications/DEVONthink 3.app", "DEVONthink 3"},
        {"/opt/archiv/bin/archiv", "archiv"},
        {"/opt/Ablage.v2.app/", "Ablage.v2"},
        {"", ""},
    };
    for (const auto& [path, name] : names) {
        settings->setLegacySourceAppPath(path);
        EXPECT_EQ(settings->legacySourceAppName(), name) << path;
    }
}

TEST_F(AppSettingsTest, EnsureImportFolder) {
    auto settings = open();
    EXPECT_THROW(settings->ensureImportFolder(), LibraryLocationError);

    // A library folder that is not there is not made for its import folder: it may have been moved or
    // deleted, or its drive removed, while its library was open.
    settings->setLibraryRootPath(dir.file("Bibliothek"));
    // Caught by hand instead of with EXPECT_THROW because the text is checked as well; ADD_FAILURE
    // reports a call that returns without an error.
    try {
        settings->ensureImportFolder();
        ADD_FAILURE() << "no error";
    } catch (const UserError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Der Importordner „" + paths::abbreviatedHome(dir.file("Bibliothek/Import")) +
                      "“ kann nicht angelegt werden: Der Bibliotheksordner „" +
                      paths::abbreviatedHome(dir.file("Bibliothek")) + "“ ist nicht da.");
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("Bibliothek")));
    // Only the library folder is made here; the import folder inside it is left to the call that
    // follows.
    ASSERT_TRUE(QDir().mkpath(dir.file("Bibliothek")));
    EXPECT_EQ(settings->ensureImportFolder(), dir.file("Bibliothek/Import"));
    EXPECT_TRUE(QFileInfo(dir.file("Bibliothek/Import")).isDir());
    EXPECT_EQ(settings->ensureImportFolder(), dir.file("Bibliothek/Import"));  // existing: no error

    settings->setRuntimeLibraryRootPath(QString());  // present but empty wins over the saved folder
    EXPECT_EQ(settings->importFolderPath(), "");
    try {
        settings->ensureImportFolder();
        ADD_FAILURE() << "no error";
    } catch (const LibraryLocationError& error) {
        EXPECT_EQ(error.kind(), LibraryLocationError::Kind::noLibraryConfigured);
        EXPECT_EQ(error.errorDescription(), "Es ist noch keine Bibliothek eingerichtet.");
    }
}

TEST_F(AppSettingsTest, TheStandardStoreIsAnIniFileInTheConfigurationFolder) {
    const auto standard = AppSettings::standardStore();
    EXPECT_EQ(standard->format(), QSettings::IniFormat);
    // The expected path is built from XDG_CONFIG_HOME, so the tests have to run with that variable
    // set.
    EXPECT_EQ(standard->fileName(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/tessora/tessora.ini");
}

// A settings file that cannot be written is named once, soon after the first change that it loses; the
// changes stay in effect for the run. What stands in the file's way: a folder of its name, a file where
// its folder would be, and (for a user who is not the superuser) a file without write permission.
TEST_F(AppSettingsTest, AFileThatCannotBeWrittenIsToldOnce) {
    // One obstacle: make puts it in place just before the settings are opened on file, and what
    // names the case in failure messages.
    struct Case {
        const char* what;
        QString file;
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"a folder in its place", dir.file("Ordner.ini"), [&] { QDir().mkpath(dir.file("Ordner.ini")); }},
        {"a file in place of its folder", dir.file("Datei/settings.ini"), [&] { dir.write("Datei", "x"); }},
    };
    // The superuser may write in spite of mode 0444, so there this case would wait for a report
    // that does not come.
    if (::geteuid() != 0)
        cases.push_back({"a read-only file", dir.file("fest.ini"), [&] {
                             ::chmod(QFile::encodeName(dir.write("fest.ini", "")).constData(), 0444);
                         }});
    for (const Case& c : cases) {
        c.make();
        // A new spy for each case starts its count at zero, and it listens before the settings
        // exist, so a report made during construction would be seen too.
        QSignalSpy told(&SettingsWrites::instance(), &SettingsWrites::notSaved);
        AppSettings settings(std::make_unique<QSettings>(c.file, QSettings::IniFormat));
        // Gives a report that is already queued the chance to arrive, so that the zero means
        // something.
        QCoreApplication::processEvents();
        EXPECT_EQ(told.count(), 0) << c.what << ": nothing changed yet";

        settings.setAutoOCREnabled(false);
        settings.setAutoFileThreshold(0.9);
        // wait() runs the event loop until the signal comes, for five seconds at most. Two changes
        // were lost by then, but the count has to be one.
        EXPECT_TRUE(told.wait(5000)) << c.what;
        ASSERT_EQ(told.count(), 1) << c.what;
        EXPECT_EQ(told.front().front().toString(), c.file) << c.what;
        EXPECT_FALSE(settings.autoOCREnabled()) << c.what;
        EXPECT_DOUBLE_EQ(settings.autoFileThreshold(), 0.9) << c.what;

        // A further lost change must not bring a second report from the same settings object.
        settings.setOcrOnLaunch(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(told.count(), 1) << c.what << ": told once";
    }

    // A file that can be written is never named.
    QSignalSpy told(&SettingsWrites::instance(), &SettingsWrites::notSaved);
    // Uses the fixture's own path, which nothing obstructs, to show that the report depends on the
    // failed write and not on the change.
    auto settings = open();
    settings->setAutoOCREnabled(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("autoOCREnabled").toBool(), false);
}
