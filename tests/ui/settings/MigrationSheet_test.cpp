/*
 * Checks the sheet that guides a take-over from introduction through the run to an error or a
 * report, and the presenter that opens and closes it. Some tests set the model's fields directly
 * to reach a state; others start a run against a scripted export, which can be held back so that
 * the running state lasts as long as the test needs it. In both cases the sheet is driven by the
 * model, and its buttons act on the model in turn. A run continues in the background, so tests
 * wait for it to end before they read the result.
 */
#include "ui/settings/MigrationSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "model/support/MigrationModelFixture.h"
#include "support/Printers.h"
#include "support/WidgetQueries.h"
#include "ui/window/TextLabel.h"
#include "ui/settings/MigrationNotes.h"
#include "ui/settings/SymbolLabel.h"

using namespace tessora;

namespace {

const QString zotero = "/usr/share/applications/org.zotero.Zotero.desktop";
// Object names of the alternative content areas, of which visibleContent() expects to find one
// shown.
const QStringList contents = {"introContent", "activeContent", "errorContent", "reportContent"};

// Builds a report whose counts agree with its lists: reportOf({4, 5}) has imported 2 and failed 0,
// and one error line makes failed 1. Both counts are taken before the lists are moved away; read
// afterwards, they could come out as 0.
MigrationReport reportOf(std::vector<qint64> importedIDs, QStringList errors = {}, double duration = 3,
                         bool cancelled = false) {
    MigrationReport report;
    report.imported = qint64(importedIDs.size());
    report.importedIDs = std::move(importedIDs);
    report.failed = errors.size();
    report.errors = std::move(errors);
    report.duration = duration;
    report.cancelled = cancelled;
    return report;
}

struct MigrationSheetTest : test::MigrationModelFixture {
    std::unique_ptr<MigrationSheet> sheet;

    // Replaces any earlier sheet with a new one on the same model. The new sheet is built before
    // the old one is destroyed, so for a moment both exist.
    MigrationSheet& show() {
        sheet = std::make_unique<MigrationSheet>(*model);
        sheet->show();
        QApplication::processEvents();
        return *sheet;
    }
    template <typename Widget = QWidget>
    Widget& child(const char* name) const {
        return test::namedChild<Widget>(*sheet, name);
    }
    QString text(const char* name) const { return child<QLabel>(name).text(); }
    // Tells whether the widget is hidden within the sheet, whatever the state of the sheet's own
    // window.
    bool shown(const char* name) const { return child(name).isVisibleTo(sheet.get()); }
    QPushButton& button(const char* name) const { return child<QPushButton>(name); }
    // Joins the names of all content areas shown, so comparing with one name also proves that the
    // others are hidden: two at once would give "introContent, activeContent" and none an empty
    // string.
    QString visibleContent() const {
        QStringList visible;
        for (const QString& name : contents)
            if (shown(name.toLatin1().constData())) visible << name;
        return visible.join(", ");
    }
    QStringList shownTexts() const { return test::shownTexts(*sheet); }
    // Starts a real run of one record whose export waits for release().
    void startWaitingRun() {
        // Library, application and export have to be in place before the start. The export then
        // blocks, which keeps the run active until the test calls release().
        openLibrary();
        chooseApp(zotero);
        writeExport(record("z1", "Rechnung"), waitForRelease());
        model->startLegacyImport();
        ASSERT_TRUE(model->migrationActive());
    }
    // Waits for the model to report the end and then lets remaining background work finish, so
    // that nothing of the run reaches into later checks. A failed assertion leaves only this
    // helper, not the calling test. A run held back by waitForRelease() must be released first.
    void waitForTheEnd() {
        ASSERT_TRUE(test::waitUntil([&] { return !model->migrationActive(); }));
        test::settleBackgroundWork();
    }
};

}  // namespace

TEST_F(MigrationSheetTest, EachStateShowsItsContentAndFooter) {
    // One row gives the model's state and what the sheet must show for it. An empty left text
    // means that the button is hidden, in which case leftEnabled is not looked at; startEnabled
    // counts only if startShown is set.
    struct Case {
        const char* name;
        bool appChosen;
        std::function<void(AppState&)> enter;
        MigrationSheet::State state;
        const char* content;
        QString left;  // empty: no left button
        bool leftEnabled;
        QString close;
        bool startShown;
        bool startEnabled;
    };
    const Case cases[] = {
        {"introduction without an application", false, [](AppState&) {}, MigrationSheet::State::introduction,
         "introContent", "", false, "Fertig", true, false},
        {"introduction with an application", true, [](AppState&) {}, MigrationSheet::State::introduction,
         "introContent", "", false, "Fertig", true, true},
        {"running", true, [](AppState& m) { m.setMigrationActive(true); }, MigrationSheet::State::running,
         "activeContent", "Abbrechen", true, "Schließen", false, false},
        {"failed", true, [](AppState& m) { m.setMigrationError(QString("Kaputt")); },
         MigrationSheet::State::failed, "errorContent", "Erneut versuchen", true, "Fertig", false, false},
        {"failed without an application", false, [](AppState& m) { m.setMigrationError(QString("Kaputt")); },
         MigrationSheet::State::failed, "errorContent", "Erneut versuchen", false, "Fertig", false, false},
        {"finished with documents", true,
         [](AppState& m) {
             // What separates the two finished states is whether anything was imported: two IDs
             // offer the undo, an empty list offers another try.
             m.setMigrationReport(reportOf({4, 5}));
         },
         MigrationSheet::State::finishedWithDocuments, "reportContent", "Übernahme rückgängig", true,
         "Fertig", false, false},
        {"finished with nothing taken over", true, [](AppState& m) { m.setMigrationReport(reportOf({})); },
         MigrationSheet::State::finishedWithoutDocuments, "reportContent", "Erneut versuchen", true, "Fertig",
         false, false},
        {"a run beside an old report", true,
         [](AppState& m) {
             // The report stays set while the run is active, so this row proves that a run takes
             // precedence over an old report.
             m.setMigrationReport(reportOf({4}));
             m.setMigrationActive(true);
         },
         MigrationSheet::State::running, "activeContent", "Abbrechen", true, "Schließen", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one model, so what the previous row left has to be cleared first;
        // otherwise a leftover report or error could decide the state.
        model->setMigrationActive(false);
        model->setMigrationError(std::nullopt);
        model->setMigrationReport(std::nullopt);
        chooseApp(c.appChosen ? zotero : QString());
        // The state is entered before the sheet exists, so this tests what a newly built sheet
        // reads from the model, not how it follows changes.
        c.enter(*model);
        show();
        EXPECT_EQ(sheet->state(), c.state);
        EXPECT_EQ(visibleContent(), c.content);
        EXPECT_EQ(shown("leftButton"), !c.left.isEmpty());
        if (!c.left.isEmpty()) {
            EXPECT_EQ(button("leftButton").text(), c.left);
            EXPECT_EQ(button("leftButton").isEnabled(), c.leftEnabled);
        }
        EXPECT_EQ(button("closeButton").text(), c.close);
        EXPECT_EQ(shown("startButton"), c.startShown);
        if (c.startShown) {
            EXPECT_EQ(button("startButton").isEnabled(), c.startEnabled);
        }
        EXPECT_EQ(sheet->width(), MigrationSheet::sheetWidth);
        // Destroyed before the next row, so that no old sheet reacts while the model is being
        // reset.
        sheet.reset();
    }
}

TEST_F(MigrationSheetTest, TheIntroductionFollowsTheChoiceOfTheApplicationWithoutShowingIt) {
    show();
    EXPECT_EQ(text("sourceTitle"), "Bisherige App auswählen");
    EXPECT_EQ(text("sourceSubtitle"), "Wählen Sie die App, aus der die Daten stammen.");
    EXPECT_EQ(button("chooseLegacySourceApp").text(), "App wählen …");
    EXPECT_TRUE(shown("chooseFirst"));
    EXPECT_EQ(child<SymbolLabel>("chooseFirst").text(),
              "Bitte wählen Sie zuerst die App aus, aus der die Daten stammen.");
    EXPECT_EQ(child<SymbolLabel>("chooseFirst").tone(), SymbolLabel::Tone::warning);
    // The note may name Zotero as the supported source; the check at the end forbids only the
    // chosen entry's file name.
    EXPECT_TRUE(text("introNote").contains("Zotero"));
    const QStringList bullets = {"Die Gruppenstruktur wird zu tessora-Gruppen.",
                                 "PDFs und andere Dateien werden kopiert, nicht verschoben.",
                                 "Stichwörter, Kommentare, URLs und Dokumentdaten bleiben erhalten.",
                                 "Die bestehende Zuordnung dient sofort als Trainingsmaterial."};
    for (const QString& bullet : bullets) EXPECT_TRUE(shownTexts().contains(bullet)) << bullet.toStdString();

    // A cancelled panel changes nothing; a chosen entry switches the texts at once.
    panels->openAnswers = {{}, {zotero}};
    QTest::mouseClick(&button("chooseLegacySourceApp"), Qt::LeftButton);
    EXPECT_EQ(text("sourceTitle"), "Bisherige App auswählen");
    QTest::mouseClick(&button("chooseLegacySourceApp"), Qt::LeftButton);
    EXPECT_EQ(text("sourceTitle"), "Bisherige App ist ausgewählt");
    EXPECT_EQ(text("sourceSubtitle"), "Sie können die Auswahl jederzeit ändern.");
    EXPECT_EQ(button("chooseLegacySourceApp").text(), "Ändern …");
    EXPECT_FALSE(shown("chooseFirst"));
    // The start button becomes usable through the choice alone, without the sheet being opened
    // again.
    EXPECT_TRUE(button("startButton").isEnabled());
    for (const QString& shownText : shownTexts()) {
        EXPECT_FALSE(shownText.contains("org.zotero")) << shownText.toStdString();
        EXPECT_FALSE(shownText.contains(".desktop")) << shownText.toStdString();
    }
}

TEST_F(MigrationSheetTest, ARunShowsASpinnerUntilTheFirstRecordThenTheBarAndCounter) {
    // Active, but with no total set yet: the number of records is still unknown, so there is
    // nothing a bar could measure.
    model->setMigrationActive(true);
    model->setMigrationStatus("Die Datenbank der bisherigen App wird gelesen …");
    show();
    EXPECT_TRUE(shown("spinnerStatus"));
    EXPECT_FALSE(shown("migrationProgress"));
    EXPECT_EQ(text("spinnerStatus"), "Die Datenbank der bisherigen App wird gelesen …");
    EXPECT_TRUE(shownTexts().contains(
        "Die Übernahme liest eine Kopie der Zotero-Datenbank; Zotero bleibt unverändert."));

    struct Step {
        qint64 completed, total;
        const char* status;
        int value;  // of 1000
        const char* counter;
    };
    // The bar counts in thousandths of the total: 12 of 480 gives 12 * 1000 / 480 = 25, and 480 of
    // 480 gives 1000. In the first step nothing is completed, yet the bar replaces the spinner,
    // because the total is known.
    const Step steps[] = {
        {0, 480, "Übernehme „Rechnung“", 0, "0 / 480"},
        {12, 480, "Übernehme „Brief an das Finanzamt“", 25, "12 / 480"},
        {480, 480, "Dokumente werden übernommen …", 1000, "480 / 480"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.counter);
        model->setMigrationTotal(step.total);
        model->setMigrationCompleted(step.completed);
        model->setMigrationStatus(step.status);
        EXPECT_FALSE(shown("spinnerStatus"));
        EXPECT_TRUE(shown("migrationProgress"));
        EXPECT_EQ(child<QProgressBar>("migrationProgress").value(), step.value);
        EXPECT_EQ(child<TextLabel>("progressStatus").fullText(), step.status);
        EXPECT_EQ(text("migrationCounter"), step.counter);
    }
}

TEST_F(MigrationSheetTest, CancellingShowsItAtOnceAndTheRunEndsInACancelledReport) {
    // The export is held back, so the run cannot finish before the click and the time between
    // cancelling and ending can be observed.
    startWaitingRun();
    show();
    // Fetched before the click, so that the check concerns the flag this run was started with.
    const CancellationFlagPtr flag = model->migrationFlag();
    QTest::mouseClick(&button("leftButton"), Qt::LeftButton);
    EXPECT_TRUE(flag->cancelled());
    EXPECT_EQ(model->migrationStatus(), "Wird abgebrochen …");
    EXPECT_EQ(text("spinnerStatus"), "Wird abgebrochen …");
    // Cancelling is only a request: the run stays active until the blocked export is released and
    // the work has come to its end.
    EXPECT_TRUE(model->migrationActive());

    release();
    waitForTheEnd();
    EXPECT_EQ(visibleContent(), "reportContent");
    EXPECT_TRUE(shown("reportCancelled"));
    EXPECT_FALSE(shown("reportCompleted"));
    EXPECT_EQ(child<SymbolLabel>("reportCancelled").text(), "Übernahme abgebrochen");
    // The export had one record to offer, but the cancelled run takes over none of it. With no
    // documents there is nothing to undo, so the left button offers another try.
    EXPECT_EQ(text("reportSummary"), "0 Dokumente übernommen · abgebrochen");
    EXPECT_EQ(button("leftButton").text(), "Erneut versuchen");
    EXPECT_EQ(button("closeButton").text(), "Fertig");
}

TEST_F(MigrationSheetTest, AFailureShowsItsMessageWithTheHintAndCanBeRetried) {
    openLibrary();
    chooseApp(zotero);
    // The scripted export writes an error line to standard error and exits with 1, which makes the
    // run end in an error instead of a report.
    writeExport("", "echo 'TESSORA-ERROR -1743 Nicht lesbar' >&2; exit 1");
    show();
    migrate();
    EXPECT_EQ(visibleContent(), "errorContent");
    // The sheet must show the model's message unchanged, so the text is compared with the model
    // and not with a fixed wording.
    EXPECT_EQ(text("errorMessage"), *model->migrationError());
    EXPECT_TRUE(shownTexts().contains("Übernahme nicht möglich"));

    // Replaces the failing export before the retry; the same sheet then goes from the error
    // through the run to the report.
    writeExport(record("z1", "Rechnung"));
    QTest::mouseClick(&button("leftButton"), Qt::LeftButton);
    EXPECT_TRUE(model->migrationActive());
    waitForTheEnd();
    EXPECT_EQ(visibleContent(), "reportContent");
    EXPECT_EQ(child<SymbolLabel>("reportCompleted").text(), "Übernahme abgeschlossen");
    EXPECT_EQ(child<SymbolLabel>("reportCompleted").tone(), SymbolLabel::Tone::success);
}

TEST_F(MigrationSheetTest, TheReportShowsItsDurationInWholeSecondsAndItsNotesFolded) {
    show();
    // Halves are rounded up: 0.5 gives 1 and 2.5 gives 3, where rounding to the nearest even
    // number would give 0 and 2. Below a half it is rounded down, as 0.4 and 1.4 show, and 59.6
    // becomes 60 seconds without turning into a minute.
    const std::pair<double, const char*> durations[] = {{0.4, "Dauer: 0 Sekunden"},
                                                        {0.5, "Dauer: 1 Sekunden"},
                                                        {1.4, "Dauer: 1 Sekunden"},
                                                        {2.5, "Dauer: 3 Sekunden"},
                                                        {59.6, "Dauer: 60 Sekunden"}};
    for (const auto& [seconds, expected] : durations) {
        model->setMigrationReport(reportOf({1}, {}, seconds));
        EXPECT_EQ(text("reportDuration"), expected) << seconds;
    }
    // The reports so far had no errors, so there is nothing to unfold and the toggle stays hidden.
    EXPECT_FALSE(shown("notesToggle"));

    QStringList errors;
    for (int i = 1; i <= 20; ++i) errors << QString("Akte %1: nicht lesbar").arg(i);
    model->setMigrationReport(reportOf({1}, errors));
    EXPECT_TRUE(shown("notesToggle"));
    EXPECT_EQ(child<QToolButton>("notesToggle").text(), "Hinweise (20)");
    EXPECT_FALSE(shown("reportNotes"));
    // Measured while the notes are folded, as the reference for the growth checked after the
    // click.
    const int folded = sheet->height();
    QTest::mouseClick(&child<QToolButton>("notesToggle"), Qt::LeftButton);
    EXPECT_TRUE(shown("reportNotes"));
    EXPECT_EQ(child<MigrationNotes>("reportNotes").lines(), errors);
    EXPECT_GT(sheet->height(), folded);  // the sheet grows with its content

    // A new report starts folded again.
    model->setMigrationReport(reportOf({1}, {"Akte: kaputt"}));
    EXPECT_EQ(child<QToolButton>("notesToggle").text(), "Hinweise (1)");
    EXPECT_FALSE(shown("reportNotes"));
}

TEST_F(MigrationSheetTest, UndoingTheTakeOverReturnsToTheIntroduction) {
    openLibrary();
    chooseApp(zotero);
    // Two documents but only one group: the first record names "Finanzen" and the second names
    // none, hence "1 Gruppe angelegt" in the summary.
    writeExport(record("z1", "Rechnung", {"Finanzen"}) + record("z2", "Brief"));
    show();
    migrate();
    EXPECT_EQ(text("reportSummary"), "2 Dokumente übernommen · 1 Gruppe angelegt");
    ASSERT_EQ(button("leftButton").text(), "Übernahme rückgängig");
    QTest::mouseClick(&button("leftButton"), Qt::LeftButton);
    EXPECT_FALSE(model->migrationReport());
    // Undoing moves both documents to the trash. It also clears the report, which is what brings
    // the sheet back to the introduction.
    EXPECT_EQ(model->counts().trash, 2);
    EXPECT_EQ(visibleContent(), "introContent");
    EXPECT_TRUE(shown("startButton"));
    EXPECT_FALSE(shown("leftButton"));
}

TEST_F(MigrationSheetTest, ReturnPressesTheCloseButtonNeverTheStartButton) {
    openLibrary();
    chooseApp(zotero);
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        model->setMigrationActive(running);
        // Closing in the previous pass cleared this flag, so it is set again; otherwise the check
        // after the key press would hold without anything having happened.
        model->setShowMigrationSheet(true);
        show();
        // The key goes straight to the button that could start or cancel a run, the case in which
        // Return would most easily trigger the wrong one. The library is open and an application
        // chosen, so the start button is usable, and a start would show in migrationActive().
        QTest::keyClick(&button(running ? "leftButton" : "startButton"), Qt::Key_Return);
        EXPECT_FALSE(model->showMigrationSheet());
        EXPECT_EQ(model->migrationActive(), running);
    }
}

TEST_F(MigrationSheetTest, ThePresenterShowsANewSheetEachTimeAndClosingNeverCancels) {
    // Declared before the presenter and therefore destroyed after it, so the presenter's parent
    // window outlives it.
    QWidget window;
    window.resize(900, 700);
    window.show();
    // Has to exist before the run starts, because it is the presenter that turns the model's
    // request into a sheet.
    MigrationSheetPresenter presenter(*model, &window);
    EXPECT_FALSE(presenter.sheet());

    startWaitingRun();  // opens the sheet
    // A QPointer turns null when the sheet is deleted, which is how the test sees that closing
    // destroys it.
    QPointer<MigrationSheet> first = presenter.sheet();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), &window);
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(first->state(), MigrationSheet::State::running);

    // Looked up on the presenter's sheet: child() and button() use the fixture's own sheet, which
    // is not set in this test.
    QTest::mouseClick(first->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
    EXPECT_FALSE(model->showMigrationSheet());
    // The deletion may come only after events have been processed, so it is waited for instead of
    // checked at once.
    ASSERT_TRUE(test::waitUntil([&] { return !first; }));
    EXPECT_FALSE(presenter.sheet());
    // Closing took away only the window: the run is still active and its flag untouched.
    EXPECT_TRUE(model->migrationActive());
    EXPECT_FALSE(model->migrationFlag()->cancelled());

    // Opened again from the menu, the sheet shows the run going on; Escape closes it as well.
    model->prepareLegacyImport();
    QPointer<MigrationSheet> second = presenter.sheet();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->state(), MigrationSheet::State::running);
    QTest::keyClick(second.data(), Qt::Key_Escape);
    EXPECT_FALSE(model->showMigrationSheet());
    EXPECT_FALSE(model->migrationFlag()->cancelled());
    ASSERT_TRUE(test::waitUntil([&] { return !second; }));

    release();
    waitForTheEnd();
    // The run has ended with one document taken over, so a sheet requested now opens directly on
    // the report.
    model->setShowMigrationSheet(true);
    ASSERT_TRUE(presenter.sheet());
    EXPECT_EQ(presenter.sheet()->state(), MigrationSheet::State::finishedWithDocuments);
    // The model closing the sheet closes it too.
    QPointer<MigrationSheet> third = presenter.sheet();
    // The opposite direction to the clicks above: here the model's flag changes first, and the
    // presenter has to remove the sheet.
    model->setShowMigrationSheet(false);
    ASSERT_TRUE(test::waitUntil([&] { return !third; }));
}
