// What the model does when the library folder is not what it should be: an entry in the place of the
// import folder keeps the library open and is named, and a library folder that goes while it is open
// (deleted, moved away, replaced) closes the library with words that say so, nothing being made again at
// the old place and no backup or export claimed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "model/LibraryExport.h"
#include "model/support/ModelFixture.h"
#include "platform/Paths.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

const QString remedies =
    " tessora hat die Bibliothek geschlossen und an der alten Stelle nichts neu angelegt. Wurde der Ordner "
    "verschoben, öffnen Sie ihn an seinem neuen Ort mit „Bestehende Bibliothek suchen …“; liegt er auf einem "
    "entfernten Datenträger, schließen Sie diesen wieder an und öffnen Sie die Bibliothek erneut; wurde er "
    "gelöscht, öffnen Sie den Ordner einer Sicherung mit „Bestehende Bibliothek suchen …“.";

struct AppStateLibraryFolderTest : ModelFixture {
    QString root;
    QStringList toasts;

    AppStateLibraryFolderTest() {
        openLibrary();
        addDocument({.name = "Rechnung"});
        model->reloadAll();
        root = library->rootURL();
        recordToasts(toasts);
        settleBackgroundWork();
    }

    // What is said of the folder `at`, gone.
    static QString gone(const QString& at) {
        return "Der Bibliotheksordner „" + paths::abbreviatedHome(at) +
               "“ ist nicht mehr da: Er wurde gelöscht, verschoben oder sein Datenträger entfernt.";
    }
    // What the setup view says once the library was closed for want of its folder.
    QString goneMessage() const { return gone(root) + remedies; }
    // The library was closed and the setup view names its folder; no alert said anything else.
    void expectClosedAndNamed(const char* how) {
        ASSERT_TRUE(waitUntil([&] { return !model->libraryReady(); })) << how;
        EXPECT_FALSE(model->library()) << how;
        EXPECT_EQ(model->setupMessage(), goneMessage()) << how;
        EXPECT_EQ(model->setupSelectedPath(), root) << how;
        EXPECT_EQ(model->errorMessage(), std::nullopt) << how;
    }
};

struct Going {
    const char* name;
    std::function<void(const QString& root)> go;
    QString leftAtOldPlace;  // the entries there afterwards; "-": nothing at all
};

// The ways a library folder goes while open.
const std::vector<Going> ways = {
    {"deleted", [](const QString& root) { paths::removeTree(root); }, "-"},
    {"moved", [](const QString& root) { ASSERT_TRUE(QDir().rename(root, root + "-verschoben")); }, "-"},
    {"replaced by an empty folder",
     [](const QString& root) {
         ASSERT_TRUE(QDir().rename(root, root + "-verschoben"));
         ASSERT_TRUE(QDir().mkpath(root));
     },
     ""},
};

QString leftAt(const QString& root) {
    if (!paths::existsAt(root)) return "-";
    return paths::entries(root).join(',');
}

// What the user meets first after the folder went: a reload of the lists, the watcher's scan of the
// import folder, a chosen file.
struct Meeting {
    const char* name;
    std::function<void(AppStateLibraryFolderTest&)> meet;
};
const std::vector<Meeting> meetings = {
    {"a reload", [](AppStateLibraryFolderTest& t) { t.model->reloadAll(); }},
    {"a scan", [](AppStateLibraryFolderTest& t) { t.model->scanImportFolder(true); }},
    {"an import",
     [](AppStateLibraryFolderTest& t) {
         t.model->importFiles({t.dir.write("Quellen/Brief.txt", "Brief vom Amt")}, std::nullopt,
                              DocumentState::inbox);
     }},
};

TEST_F(AppStateLibraryFolderTest, AFolderThatWentIsNamedAndNothingIsMadeAtItsOldPlace) {
    bool first = true;
    for (const Going& way : ways) {
        for (const Meeting& meeting : meetings) {
            const std::string how = std::string(way.name) + ", " + meeting.name;
            if (!first) {
                // The library back in place for the next case.
                paths::removeTree(root);
                ASSERT_TRUE(QDir().rename(root + "-verschoben", root)) << how;
                model->openLibrary(root, true);
                ASSERT_TRUE(openingEnds());
                ASSERT_TRUE(model->libraryReady()) << how;
                library = model->library();
            }
            first = false;
            if (std::string(way.name) == "deleted") {
                // Deleting it loses it: a copy stands in for the next case.
                paths::copyEntry(root, root + "-verschoben");
            }
            way.go(root);
            meeting.meet(*this);
            expectClosedAndNamed(how.c_str());
            settleBackgroundWork();
            EXPECT_EQ(leftAt(root), way.leftAtOldPlace) << how;
        }
    }
}

// A backup and an export of a library whose folder went are no success: nothing is asked, nothing is
// written, and the library closes with the same words. So is one whose folder goes while it is exported.
TEST_F(AppStateLibraryFolderTest, NoBackupOrExportIsMadeOfAFolderThatWent) {
    const QString target = dir.file("Sicherungen");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QDir().rename(root, root + "-verschoben"));
    model->createBackup();
    expectClosedAndNamed("backup");
    EXPECT_TRUE(panels->openRequests.empty());
    EXPECT_FALSE(model->backupInProgress());
    EXPECT_TRUE(toasts.isEmpty());

    ASSERT_TRUE(QDir().rename(root + "-verschoben", root));
    model->openLibrary(root, true);
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady());
    model->clearError();
    ASSERT_TRUE(QDir().rename(root, root + "-verschoben"));
    model->exportLibrary();
    expectClosedAndNamed("export");
    EXPECT_TRUE(panels->openRequests.empty());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(paths::entries(target).isEmpty());

    // Gone after the model looked, before the export is written: nothing is written either.
    Library moved(root + "-verschoben");
    ASSERT_TRUE(QDir().rename(root + "-verschoben", root + "-woanders"));
    try {
        LibraryExport::writeInto(moved, {}, target);
        ADD_FAILURE() << "exported";
    } catch (const UserError& error) {
        EXPECT_EQ(error.errorDescription(), gone(root + "-verschoben"));
    }
    EXPECT_TRUE(paths::entries(target).isEmpty());
}

// An entry in the place of the import folder (here a link that leads back to itself) keeps the
// library open: its documents are listed, the import folder is named as unusable with what to do, and
// once the entry is out of the way the next scan makes the folder and watches it.
TEST_F(AppStateLibraryFolderTest, AnEntryInThePlaceOfTheImportFolderOnlyStopsTheImportFolder) {
    model->closeLibrary();
    library.reset();
    paths::removeTree(root + "/Import");
    ASSERT_TRUE(QFile::link(root + "/Import", root + "/Import"));

    model->openLibrary(root, true);
    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(model->libraryReady()) << model->setupMessage().value_or("").toStdString();
    EXPECT_EQ(model->documents().size(), 1u);
    EXPECT_EQ(model->errorMessage(),
              "Der Importordner „" + paths::abbreviatedHome(root + "/Import") +
                  "“ ist nicht verwendbar: An seiner Stelle liegt eine Verknüpfung, die im Kreis auf sich "
                  "selbst verweist. Alles andere in der Bibliothek funktioniert weiter. Bitte entfernen Sie "
                  "„Import“ aus dem Bibliotheksordner oder benennen Sie es um und wählen Sie dann "
                  "„Importordner jetzt prüfen“; tessora legt den Importordner dann neu an.");
    EXPECT_FALSE(model->watcher());

    // A manual scan says the same; an automatic one says nothing.
    model->clearError();
    model->scanImportFolder(true);
    settleBackgroundWork();
    EXPECT_FALSE(model->errorMessage());
    model->scanImportFolder(false);
    settleBackgroundWork();
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains("im Kreis auf sich selbst verweist"));

    model->clearError();
    ASSERT_TRUE(QFile::remove(root + "/Import"));
    model->scanImportFolder(false);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.back(), "Der Importordner ist leer.");
    EXPECT_TRUE(paths::isDirectory(root + "/Import"));
    ASSERT_TRUE(model->watcher());
    EXPECT_TRUE(model->watcher()->isWatching());
    EXPECT_FALSE(model->errorMessage());
}

}  // namespace
}  // namespace tessora::test
