/*
 * Checks the settings page for taking over data from another application against a real model.
 * Tests change the model or click a button, then read the texts, enabled states and visible
 * sections of the view that is already open, so they also prove that the view follows the model.
 * File panels are replaced by answers queued beforehand in the fixture.
 */
#include "ui/settings/MigrationSettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "support/WidgetQueries.h"
#include "ui/settings/MigrationNotes.h"

using namespace tessora;

namespace {

const QString zotero = "/usr/share/applications/org.zotero.Zotero.desktop";

struct MigrationSettingsViewTest : test::ModelFixture {
    std::unique_ptr<MigrationSettingsView> view;

    // Builds the view on the fixture's model; child(), button() and the text helpers dereference
    // it, so this has to run before them.
    MigrationSettingsView& show() {
        view = std::make_unique<MigrationSettingsView>(*model);
        view->resize(780, 800);
        view->show();
        QApplication::processEvents();
        return *view;
    }
    template <typename Widget = QWidget>
    Widget& child(const char* name) const {
        return test::namedChild<Widget>(*view, name);
    }
    QPushButton& button(const char* name) const { return child<QPushButton>(name); }
    // Collects only sections not hidden within the view, in the view's own order. isVisibleTo()
    // ignores whether the window itself is on screen or covered.
    QStringList sectionHeaders() const {
        QStringList headers;
        for (const SettingsSection* section : view->sections())
            if (section->isVisibleTo(view.get())) headers << section->header();
        return headers;
    }
    QStringList shownTexts() const { return test::shownTexts(*view); }
};

}  // namespace

TEST_F(MigrationSettingsViewTest, TheTextsSayWhetherAnApplicationIsChosenButNeverWhich) {
    struct Case {
        QString path;
        const char* state;
        const char* choose;
        bool canPrepare;
    };
    const Case cases[] = {
        {"", "Noch keine App ausgewählt.", "App wählen …", false},
        {zotero, "Eine bisherige App ist ausgewählt.", "Ändern …", true},
    };
    // Shown once, before the loop: each path must reach the open view through the model's change,
    // not through a new view.
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        model->settings()->setLegacySourceAppPath(c.path);
        EXPECT_EQ(child<QLabel>("sourceState").text(), c.state);
        EXPECT_EQ(button("chooseLegacySourceApp").text(), c.choose);
        EXPECT_EQ(button("prepareLegacyImport").isEnabled(), c.canPrepare);
        EXPECT_EQ(sectionHeaders(), (QStringList{"Bisherige App", "Direkte Übernahme", "Alternative"}));
        // Looks through all shown texts rather than one label, so a path appearing anywhere on the
        // page would be noticed.
        for (const QString& text : shownTexts()) {
            // The take-over is described for Zotero; the chosen entry itself is never named.
            EXPECT_FALSE(text.contains("org.zotero", Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_FALSE(text.contains(".desktop")) << text.toStdString();
        }
    }
}

TEST_F(MigrationSettingsViewTest, EachButtonCallsItsOperation) {
    show();
    // One answer for each panel in the order of the clicks: the first choice is cancelled, the
    // second picks the entry, and the folder panel is cancelled.
    panels->openAnswers = {{}, {zotero}, {}};
    QTest::mouseClick(&button("chooseLegacySourceApp"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("sourceState").text(), "Noch keine App ausgewählt.");
    EXPECT_EQ(model->settings()->legacySourceAppPath(), "");
    QTest::mouseClick(&button("chooseLegacySourceApp"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("sourceState").text(), "Eine bisherige App ist ausgewählt.");

    QTest::mouseClick(&button("chooseFolderToImport"), Qt::LeftButton);
    // An assertion that ends the test, because the next line reads index 2, the third request.
    ASSERT_EQ(panels->openRequests.size(), 3u);
    EXPECT_EQ(panels->openRequests[2].message, "Ordner samt Unterordnern als Gruppen übernehmen");

    // Works only because the second answer chose an application; without one this button is
    // disabled.
    QTest::mouseClick(&button("prepareLegacyImport"), Qt::LeftButton);
    EXPECT_TRUE(model->showMigrationSheet());
}

TEST_F(MigrationSettingsViewTest, TheLastReportShowsUntilATakeOverIsPreparedAgain) {
    // The application must be chosen first, or the clicks on the prepare button below would have
    // no effect.
    model->settings()->setLegacySourceAppPath(zotero);
    show();
    MigrationReport report;
    report.imported = 3;
    report.failed = 2;
    report.errors = {"Akte 1: nicht lesbar", "Akte 2: zu groß"};
    // Set while the view is open, so the section for the last report has to appear between the two
    // others without rebuilding the page.
    model->setMigrationReport(report);
    EXPECT_EQ(sectionHeaders(),
              (QStringList{"Bisherige App", "Direkte Übernahme", "Letzte Übernahme", "Alternative"}));
    EXPECT_EQ(child<QLabel>("reportSummary").text(), "3 Dokumente übernommen · 2 fehlgeschlagen");
    EXPECT_EQ(child<MigrationNotes>("reportNotes").lines(), report.errors);

    // Without failures nothing follows the summary.
    report.failed = 0;
    report.errors = {};
    model->setMigrationReport(report);
    EXPECT_FALSE(child("reportNotes").isVisibleTo(view.get()));

    // While a take-over runs, the button only opens the sheet again and the report stays.
    model->setMigrationActive(true);
    QTest::mouseClick(&button("prepareLegacyImport"), Qt::LeftButton);
    EXPECT_TRUE(model->migrationReport());
    EXPECT_TRUE(sectionHeaders().contains("Letzte Übernahme"));

    model->setMigrationActive(false);
    // The click during the run left the sheet requested. Clearing that makes the check after the
    // next click prove that this click opened it.
    model->setShowMigrationSheet(false);
    QTest::mouseClick(&button("prepareLegacyImport"), Qt::LeftButton);
    EXPECT_TRUE(model->showMigrationSheet());
    // With no run active, preparing discards the old report, and its section goes with it.
    EXPECT_EQ(sectionHeaders(), (QStringList{"Bisherige App", "Direkte Übernahme", "Alternative"}));
}
