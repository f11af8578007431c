// What the model does when the library folder is not what it should be: an entry in the place of the
// import folder keeps the library open and is named, and a library folder that goes while it is open
// (deleted, moved away, replaced) closes the library with words that say so, nothing being made again at
// the old place and no backup or export claimed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // What the setup view says once the library was closed for want of its folder, with what waits for
    // it (the quoted names of the files handed in) when something does.
    QString goneMessage(const QString& waiting = {}) const {
        return gone(root) + remedies +
               (waiting.isEmpty() ? QString()
                                  : "\n\nVorgemerkt für diese Bibliothek: " + waiting +
                                        ". Der Import beginnt, sobald sie wieder geöffnet ist.");
    }
    // The library was closed and the setup view names its folder and what waits; no alert said anything
    // else.
    void expectClosedAndNamed(const char* how, const QString& waiting = {}) {
        ASSERT_TRUE(waitUntil([&] { return !model->libraryReady(); })) << how;
        EXPECT_FALSE(model->library()) << how;
        EXPECT_EQ(model->setupMessage(), goneMessage(waiting)) << how;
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
// import folder, a chosen file (which then waits for the library, named).
struct Meeting {
    const char* name;
    std::function<void(AppStateLibraryFolderTest&)> meet;
    QString waiting;
};
const std::vector<Meeting> meetings = {
    {"a reload", [](AppStateLibraryFolderTest& t) { t.model->reloadAll(); }, {}},
    {"a scan", [](AppStateLibraryFolderTest& t) { t.model->scanImportFolder(true); }, {}},
    {"an import",
     [](AppStateLibraryFolderTest& t) {
         t.model->importFiles({t.dir.write("Quellen/Brief.txt", "Brief vom Amt")}, std::nullopt,
                              DocumentState::inbox);
     },
     "„Brief.txt“"},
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
                // What waited for the library comes in first.
                ASSERT_TRUE(waitUntil([&] { return !model->importState(); })) << how;
                settleBackgroundWork();
            }
            first = false;
            if (std::string(way.name) == "deleted") {
                // Deleting it loses it: a copy stands in for the next case.
                paths::copyEntry(root, root + "-verschoben");
            }
            way.go(root);
            meeting.meet(*this);
            expectClosedAndNamed(how.c_str(), meeting.waiting);
            settleBackgroundWork();
            EXPECT_EQ(leftAt(root), way.leftAtOldPlace) << how;
        }
    }
}

// The import folder's watcher tells at once that the library folder went, whichever way: the library
// closes with the same words before anything else meets the gone folder.
TEST_F(AppStateLibraryFolderTest, TheWatcherTellsAtOnceThatTheLibraryFolderWent) {
    bool first = true;
    for (const Going& way : ways) {
        SCOPED_TRACE(way.name);
        if (!first) {
            paths::removeTree(root);
            ASSERT_TRUE(QDir().rename(root + "-verschoben", root));
            model->openLibrary(root, true);
            ASSERT_TRUE(openingEnds());
            ASSERT_TRUE(model->libraryReady());
        }
        first = false;
        // Nothing of the opening still under way may meet the gone folder: only the watcher can tell.
        settleBackgroundWork();
        if (std::string(way.name) == "deleted") paths::copyEntry(root, root + "-verschoben");
        ASSERT_TRUE(model->watcher() && model->watcher()->isWatching());
        way.go(root);
        expectClosedAndNamed(way.name);
        EXPECT_EQ(leftAt(root), way.leftAtOldPlace);
    }
}

// Files handed in once the library folder went (while a run of them is under way, by Strg+O before the
// model noticed, by a second start's hand-over after the library closed) are named in the setup view
// and wait for that library, and nothing is made at its old place. The library found again takes them:
// its folder back in place and opened from the setup view (whose primary action opens it, never creates
// one), or opened where it was moved to; another library opened instead does not, and an alert names
// what was not imported.
TEST_F(AppStateLibraryFolderTest, WhatIsHandedInWhileTheFolderIsGoneWaitsForItsLibrary) {
    const QString other = makeClosedLibrary(dir.file("Andere"));
    const struct {
        const char* name;
        std::function<void(AppStateLibraryFolderTest&, const QString& root)> reopen;
        bool imported;
    } endings[] = {
        {"back in place",
         [](AppStateLibraryFolderTest& t, const QString& at) {
             ASSERT_TRUE(QDir().rename(at + "-verschoben", at));
             t.model->openLibraryAtSetupPath();
         },
         true},
        {"opened where it was moved to",
         [](AppStateLibraryFolderTest& t, const QString& at) {
             t.panels->openAnswers.push_back({at + "-verschoben"});
             t.model->chooseExistingLibrary();
         },
         true},
        {"another library",
         [other](AppStateLibraryFolderTest& t, const QString&) {
             t.panels->openAnswers.push_back({other});
             t.model->chooseExistingLibrary();
         },
         false},
    };
    const auto listed = [this] {
        QStringList names;
        for (const LibraryDocument& document : model->documents()) names << document.name;
        return names;
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        const QString sources = QStringLiteral("Quellen ") + ending.name;
        const QString strom = dir.write(sources + "/Strom.txt", "Stromrechnung der Stadtwerke");
        const QString miete = dir.write(sources + "/Miete.txt", "Mietvertrag der Wohnung");
        const QString gehalt = dir.write(sources + "/Gehalt.txt", "Gehaltsabrechnung Dezember");
        openLibrary(QStringLiteral("Bibliothek ") + ending.name);
        addDocument({.name = "Rechnung"});
        model->reloadAll();
        const QString at = library->rootURL();
        library.reset();

        model->importFiles({strom}, std::nullopt, DocumentState::inbox);
        ASSERT_TRUE(QDir().rename(at, at + "-verschoben"));
        panels->openAnswers.push_back({miete});
        model->chooseFiles();
        ASSERT_TRUE(waitUntil([&] { return !model->libraryReady(); }));
        model->importFiles({gehalt}, std::nullopt, DocumentState::inbox);
        settleBackgroundWork();

        EXPECT_EQ(model->setupSelectedPath(), at);
        EXPECT_EQ(model->setupMessage(),
                  gone(at) + remedies +
                      "\n\nVorgemerkt für diese Bibliothek: „Strom.txt“, „Miete.txt“, „Gehalt.txt“. Der "
                      "Import beginnt, sobald sie wieder geöffnet ist.");
        EXPECT_TRUE(model->setupShowsGoneLibrary());
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        // A scan asked for meanwhile makes nothing at the old place either.
        model->scanImportFolder(false);
        settleBackgroundWork();
        EXPECT_EQ(leftAt(at), "-");
        EXPECT_TRUE(model->setupShowsGoneLibrary());

        ending.reopen(*this, at);
        ASSERT_TRUE(openingEnds());
        ASSERT_TRUE(model->libraryReady());
        if (ending.imported) {
            EXPECT_TRUE(waitUntil([&] { return listed().size() == 4; })) << listed().join(", ").toStdString();
            settleBackgroundWork();
            QStringList names = listed();
            names.sort();
            EXPECT_EQ(names, (QStringList{"Gehalt", "Miete", "Rechnung", "Strom"}));
            EXPECT_EQ(model->errorMessage(), std::nullopt);
        } else {
            settleBackgroundWork();
            EXPECT_EQ(listed(), QStringList{"Brief 1"});
            EXPECT_EQ(model->errorMessage(), "3 Dateien wurden nicht importiert, weil die Bibliothek „" +
                                                 QFileInfo(at).fileName() +
                                                 "“ inzwischen geschlossen wurde.");
            model->clearError();
        }
        EXPECT_FALSE(model->setupShowsGoneLibrary());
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
