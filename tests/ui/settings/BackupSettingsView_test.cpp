#include "ui/settings/BackupSettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "SettingsTabFixture.h"
#include "model/support/ModelFixture.h"
#include "support/Printers.h"

using namespace tessora;

namespace {

struct BackupSettingsViewTest : test::SettingsTabFixture<test::ModelFixture, BackupSettingsView> {
    QStringList toasts;

    BackupSettingsViewTest() { recordToasts(toasts); }

    BackupSettingsView& show() {
        return SettingsTabFixture::show(std::make_unique<BackupSettingsView>(*model));
    }
    void click(const char* name) { QTest::mouseClick(&child<QPushButton>(name), Qt::LeftButton); }
    // Clicks "Integrität jetzt prüfen" and waits until the check has answered.
    void checkIntegrity() {
        click("checkIntegrity");
        test::settleBackgroundWork();
    }

    // Damages one leaf page of a table's b-tree in the database file: its header claims cells it does
    // not hold, as a torn write would leave it.
    void damageDatabase() {
        Database& db = library->db();
        // Without free pages to reuse, the table's pages follow its root in the file.
        ASSERT_EQ(db.scalarInt("PRAGMA freelist_count"), 0);
        db.exec("CREATE TABLE ballast(x BLOB);");
        for (int i = 0; i < 40; ++i) db.run("INSERT INTO ballast(x) VALUES(randomblob(3000))");
        db.checkpoint();
        const qint64 pageSize = *db.scalarInt("PRAGMA page_size");
        const qint64 root = *db.scalarInt("SELECT rootpage FROM sqlite_schema WHERE name = 'ballast'");
        QFile file(db.path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // A row fills a leaf, so the pages after the root are the table's leaves with one cell each.
        ASSERT_TRUE(file.seek((root + 4) * pageSize + 3));
        file.write(QByteArray("\x00\x05", 2));
    }
};

}  // namespace

TEST_F(BackupSettingsViewTest, ASoundLibraryIsReportedInTheOverlay) {
    openLibrary();
    addDocument({.name = "Brief", .text = "Ein Brief"});
    show();
    checkIntegrity();
    EXPECT_EQ(toasts, QStringList{"Integritätsprüfung: ok"});
    EXPECT_FALSE(model->toast()->canUndo);
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(BackupSettingsViewTest, ADamagedLibraryIsReportedAsAnErrorInGermanWithWhatToDo) {
    openLibrary();
    damageDatabase();
    show();
    checkIntegrity();
    ASSERT_TRUE(model->errorMessage());
    const QString message = *model->errorMessage();
    EXPECT_TRUE(message.startsWith(
        "Integritätsprüfung fehlgeschlagen: Die Datenbank der Bibliothek ist beschädigt. Bitte "
        "stellen Sie eine Sicherung mit „Sicherung wiederherstellen …“ wieder her"))
        << message.toStdString();
    EXPECT_TRUE(toasts.isEmpty());
    // It only reads: the library stays open and answers.
    EXPECT_EQ(model->library(), library);
    EXPECT_EQ(library->counts().inbox, 0);
    EXPECT_FALSE(library->lastError());
}

TEST_F(BackupSettingsViewTest, WithoutALibraryTheCheckDoesNothing) {
    show();
    checkIntegrity();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(BackupSettingsViewTest, TheOtherButtonsStartTheModelsOperations) {
    openLibrary();
    show();
    const std::pair<const char*, QString> cases[] = {
        {"createBackup", "Zielordner für die Sicherung wählen"},
        {"restoreBackup", "Sicherungsordner auswählen"},
        {"exportLibrary", "Zielordner für den Bibliotheksexport wählen"},
    };
    for (const auto& [name, message] : cases) {
        panels->openAnswers.push_back({});  // cancelled
        click(name);
        ASSERT_FALSE(panels->openRequests.empty()) << name;
        EXPECT_EQ(panels->openRequests.back().message, message) << name;
    }
    EXPECT_EQ(panels->openRequests.size(), 3u);
    EXPECT_TRUE(panels->allAnswered());
}
