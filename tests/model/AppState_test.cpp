/*
 * Checks the observable state of the application model on its own, without opening a library. Each
 * test starts from the model its fixture supplies, writes through setters or in-place updates, and
 * counts the change signals with a spy to tell a real change from a repeated one. Tests that
 * depend on time or on the settings store build a replacement model with their own timings or
 * dependencies, and do so before attaching to or using it. Where an effect arrives later, they
 * wait in the event loop, since timers cannot fire otherwise.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "model/support/ModelFixture.h"

namespace tessora::test {
namespace {

using AppStateTest = ModelFixture;

TEST_F(AppStateTest, StartsWithTheInitialValues) {
    const AppState& m = *model;
    EXPECT_FALSE(m.library());
    // These three exist before a library does, whereas the library and the running states further
    // down start out empty.
    ASSERT_TRUE(m.classifier());
    ASSERT_TRUE(m.settings());
    ASSERT_TRUE(m.importFollowUp());
    EXPECT_FALSE(m.errorMessage());
    EXPECT_FALSE(m.libraryReady());
    EXPECT_EQ(m.setupSelectedPath(), LibraryLocation::defaultURL());
    EXPECT_EQ(m.sidebarSelection(), SidebarItem::inbox());
    EXPECT_TRUE(m.selectedDocumentIDs().isEmpty());
    EXPECT_EQ(m.sort(), DocumentSort::addedDesc);
    EXPECT_EQ(m.searchFilter(), SearchFilter::all);
    EXPECT_TRUE(m.showInspector());
    EXPECT_EQ(m.counts().inbox + m.counts().all + m.counts().trash, 0);
    EXPECT_EQ(m.modelGeneration(), 0);
    EXPECT_FALSE(m.modelStats().isBuilding);
    EXPECT_FALSE(m.toast());
    EXPECT_FALSE(m.importState());
    EXPECT_FALSE(m.ocrState());
    EXPECT_FALSE(m.importFlag());
    EXPECT_FALSE(m.watcher());
    EXPECT_FALSE(m.folderPickerHandler());
    EXPECT_FALSE(m.migrationProgress());
}

TEST_F(AppStateTest, ObservedValuesAnnounceOnlyRealChanges) {
    QSignalSpy text(model.get(), &AppState::searchTextChanged);
    model->setSearchText("Rechnung");
    model->setSearchText("Rechnung");
    EXPECT_EQ(text.count(), 1);

    LibraryDocument document;
    document.id = 7;
    document.name = "Brief";
    QSignalSpy documents(model.get(), &AppState::documentsChanged);
    model->setDocuments({document});
    model->setDocuments({document});
    // Changing one field besides the id is enough to make the list different, so of three writes
    // the first and the third announce and the second does not.
    document.comment = "neu";
    model->setDocuments({document});
    EXPECT_EQ(documents.count(), 2);

    QSignalSpy selection(model.get(), &AppState::selectedDocumentIDsChanged);
    model->setSelectedDocumentIDs({1, 2});
    // The selection compares as a set: the same two ids in another order are no change.
    model->setSelectedDocumentIDs({2, 1});
    EXPECT_EQ(selection.count(), 1);

    // Two absent optionals are equal.
    QSignalSpy parent(model.get(), &AppState::newFolderParentIDChanged);
    model->setNewFolderParentID(std::nullopt);
    EXPECT_EQ(parent.count(), 0);
}

TEST_F(AppStateTest, ValuesWithoutEqualityAnnounceEveryWrite) {
    QSignalSpy counts(model.get(), &AppState::countsChanged);
    QSignalSpy cache(model.get(), &AppState::suggestionCacheChanged);
    for (int i = 0; i < 2; ++i) {
        // The values written are default ones both times, so two signals show that no comparison
        // takes place.
        model->setCounts(LibraryCounts{});
        model->setSuggestionCache({});
    }
    EXPECT_EQ(counts.count(), 2);
    EXPECT_EQ(cache.count(), 2);
}

TEST_F(AppStateTest, ProgressChangedInPlaceAnnouncesEveryTimeWhileARunIsShown) {
    QSignalSpy spy(model.get(), &AppState::importStateChanged);
    // With no import shown there is nothing to change: the update returns false, emits nothing and
    // does not create a state.
    EXPECT_FALSE(model->updateImportState([](ImportState& s) { ++s.completed; }));
    EXPECT_EQ(spy.count(), 0);

    model->setImportState(ImportState{"Import", 0, 3, ""});
    EXPECT_TRUE(model->updateImportState([](ImportState& s) { ++s.completed; }));
    // An in-place update is announced even if the function changes nothing, because the result is
    // not compared. Together with the setter and the increment before it, that makes three
    // signals.
    EXPECT_TRUE(model->updateImportState([](ImportState&) {}));
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(model->importState()->completed, 1);

    // A whole new value that equals the shown one is no change.
    model->setImportState(ImportState{"Import", 1, 3, ""});
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(AppStateTest, NewerToastReplacesTheOlderAndKeepsItsOwnTime) {
    const auto lifetime = std::chrono::milliseconds(400);
    model = makeModel([&] {
        ModelTimings t = testTimings();
        // Long enough to show the second toast well within the first one's life: shown at about
        // 100 ms, it should last until about 500 ms, while the first would end at 400 ms.
        t.toastLifetime = lifetime;
        return t;
    }());
    QElapsedTimer clock;
    clock.start();
    model->showToast("Erster", false);
    QTest::qWait(100);
    // Read before the toast is shown, so the age measured from here is never shorter than the
    // toast's real age and the lower bound at the end holds.
    const qint64 secondShown = clock.elapsed();
    model->showToast("Zweiter", true);
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Zweiter");
    EXPECT_TRUE(model->toast()->canUndo);

    // The first toast's timer has run out; the second one stays its own full time.
    QTest::qWait(int(std::max<qint64>(0, lifetime.count() + 50 - clock.elapsed())));
    // On a slow machine the wait can overrun so far that the second toast has rightly expired, so
    // its presence is checked only below 380 of the 400 ms. The 5 percent allow for Qt's coarse
    // timers, which may fire that much early.
    if (clock.elapsed() - secondShown < lifetime.count() * 95 / 100) {
        ASSERT_TRUE(model->toast());
        EXPECT_EQ(model->toast()->message, "Zweiter");
    }
    ASSERT_TRUE(waitUntil([&] { return !model->toast(); }));
    EXPECT_GE(clock.elapsed() - secondShown, lifetime.count() * 95 / 100);
}

TEST_F(AppStateTest, ToastsWithTheSameTextAreDistinct) {
    QSignalSpy spy(model.get(), &AppState::toastChanged);
    model->showToast("Importiert", false);
    const QUuid first = model->toast()->id;
    model->showToast("Importiert", false);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_NE(model->toast()->id, first);
    // A toast closed by other means leaves the timer nothing to do.
    model->setToast(std::nullopt);
    EXPECT_EQ(spy.count(), 3);
    // Waits beyond the lifetime of both toasts; a timer that still cleared an already empty toast
    // with a signal would raise the count to four.
    QTest::qWait(int(testTimings().toastLifetime.count()) + 50);
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(AppStateTest, ClearingTheErrorAnnouncesOnlyAnError) {
    QSignalSpy spy(model.get(), &AppState::errorMessageChanged);
    model->clearError();
    EXPECT_EQ(spy.count(), 0);
    model->setErrorMessage("Fehler");
    model->clearError();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(model->errorMessage());
}

// A change of a setting that its file cannot keep is told once, in German, with the file's place; the
// settings keep the change for the run.
TEST_F(AppStateTest, ASettingThatCannotBeSavedIsToldOnceWithTheFile) {
    // A fresh folder name keeps runs apart, and its place below the home folder is what makes the
    // message show the path with “~”.
    const QString file = QDir::homePath() + "/.config/tessora-" + uuid::newText() + "/tessora.ini";
    // A folder where the file would be: not even the superuser writes that.
    ASSERT_TRUE(QDir().mkpath(file));
    model = makeModel(testTimings(), [&](AppState::Dependencies& dependencies) {
        dependencies.settings =
            std::make_unique<AppSettings>(std::make_unique<QSettings>(file, QSettings::IniFormat));
    });
    model->settings()->setKeepOCROriginal(false);
    // The failure may be reported only after the setter has returned, so the test waits for the
    // message instead of reading it at once.
    ASSERT_TRUE(waitUntil([&] { return model->errorMessage().has_value(); }));
    EXPECT_EQ(*model->errorMessage(),
              "Die Einstellungen konnten nicht in „~/.config/" + QFileInfo(file).dir().dirName() +
                  "/tessora.ini“ gespeichert werden. Geänderte Einstellungen gelten nur, bis tessora beendet "
                  "wird. Bitte prüfen Sie, ob die Datei und ihr Ordner beschreibbar sind.");
    EXPECT_FALSE(model->settings()->keepOCROriginal());

    model->clearError();
    model->settings()->setAutoFileEnabled(true);
    // Gives a second report time to arrive; without the wait the check could pass merely by being
    // too early.
    QTest::qWait(50);
    EXPECT_FALSE(model->errorMessage());
    // Removes the whole randomly named folder, including the directory that blocks the settings
    // file.
    QDir(QFileInfo(file).path()).removeRecursively();
}

TEST_F(AppStateTest, MigrationProgressIsAFractionCappedAtOne) {
    struct Case {
        qint64 completed, total;
        std::optional<double> progress;
    };
    // A total of zero gives no fraction at all, even with 3 completed, so nothing is divided by
    // zero. Otherwise 3 of 4 gives 0.75, and 5 of 4 would give 1.25 but stops at 1.0. These values
    // are exact in binary, so comparing with equality is sound.
    for (const Case& c : {Case{0, 0, std::nullopt}, Case{3, 0, std::nullopt}, Case{0, 1, 0.0},
                          Case{3, 4, 0.75}, Case{5, 4, 1.0}}) {
        model->setMigrationCompleted(c.completed);
        model->setMigrationTotal(c.total);
        EXPECT_EQ(model->migrationProgress(), c.progress) << c.completed << " of " << c.total;
    }
}

}  // namespace
}  // namespace tessora::test
