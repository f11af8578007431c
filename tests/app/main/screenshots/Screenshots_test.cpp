// Renders the main states of the application offscreen into PNG files, for looking at the windows
// during development (scripts/screenshots); not part of the test run. Each state is one test, drawn
// into $TESSORA_SCREENSHOTS_DIR/<name>.png, the main window at its default size unless the name says
// otherwise; TESSORA_SCREENSHOTS_DARK=1 draws every state on a dark palette ("-dark" in the names).
// On an X display (TESSORA_TEST_SCREEN=x11, under a window manager) each picture is the whole screen,
// with the windows where the program and the window manager put them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include "app/main/MainWindowFixture.h"
#include "support/PDFFixtures.h"
#include "ui/detail/PDFReaderSheet.h"
#include "ui/detail/PDFViewer.h"
#include "ui/help/HelpView.h"
#include "ui/settings/LicensesView.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/AppIconView.h"
#include "ui/window/ContentView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/LibraryWindow.h"
#include "ui/window/Symbols.h"
#include "ui/window/WindowTestValues.h"

namespace tessora::test {
namespace {

// Only the exact value "1" counts; unset, "true" or "yes" give the light look. The palette in Look
// and the "-dark" suffix in target() both ask here, so a picture's name always agrees with its
// colours.
bool dark() { return qEnvironmentVariable("TESSORA_SCREENSHOTS_DARK") == "1"; }
// Asks which platform plugin Qt really loaded, so it tells the truth only once the application
// object exists. show() and save() branch on it, and two tests use it to put the main window
// behind the window they draw.
bool wholeScreen() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Sets the look once for the whole run, before the first test. It has to be an environment and not
// a static initialiser, because style, palette and icon need a QApplication. The style is set
// before the palette, so that the dark colours lie on top of whatever the style brings.
struct Look : ::testing::Environment {
    void SetUp() override {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        if (dark()) QApplication::setPalette(darkPalette());
        QApplication::setWindowIcon(applicationIcon());
        Symbols::installIconTheme();
    }
};
// The variable exists only so that its initialiser registers the environment before main() runs
// the tests. googletest takes ownership of the object, so it must not be deleted here.
const auto* look = ::testing::AddGlobalTestEnvironment(new Look);

// Makes a PDF of one A4 page (595 x 842 points) in 12 point type. The empty string after the title
// is a line of its own and leaves a gap above the text. Callers rely on the single page when they
// give the document a pageCount of 1.
QByteArray letter(const QString& title, const QStringList& lines) {
    TextPage page;
    page.mediaBox = QRectF(0, 0, 595, 842);
    page.start = QPointF(60, 760);
    page.fontPoints = 12;
    page.lines = QStringList{title, ""} + lines;
    return textPagesPDF({page});
}

// A test first puts the model into the wanted state, then calls show(), lets the views settle and
// passes a picture to save(). grabWindow() and shownDialog() find open dialogs among the
// application's top-level widgets, so a test that goes on after a dialog closes it first.
struct Screenshots : MainWindowFixture {
    // The application's own durations, so that a toast stays while it is drawn.
    Screenshots() { model = makeModel(ModelTimings()); }

    // With the folder "/tmp/shots" the name "setup" becomes "/tmp/shots/setup.png", or
    // "/tmp/shots/setup-dark.png" on the dark palette. An unset folder would give a path at the
    // root of the disk, which is why save() checks the variable before it calls this.
    static QString target(const QString& name) {
        const QString folder = qEnvironmentVariable("TESSORA_SCREENSHOTS_DIR");
        return folder + "/" + name + (dark() ? "-dark" : "") + ".png";
    }
    MainWindow& show(QSize size = MainWindow::defaultSize) {
        // The window works on *model, so the model must exist by now. A second call in one test
        // destroys the earlier window.
        window = std::make_unique<MainWindow>(*model, updater);
        // On a real display the size argument is ignored and the program's own placing applies,
        // since the picture is meant to show exactly that.
        if (wholeScreen()) {
            window->showCentred();
        } else {
            window->resize(size);
            window->show();
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return *window;
    }
    // Lets the views take in what changed, and the PDF pages arrive.
    static void settle(int ms = 400) {
        // The order matters: the first wait runs the event loop so that the views can start their
        // background work, the next call waits for that work, and the last 100 ms let its results
        // reach the widgets and be painted.
        QTest::qWait(ms);
        settleBackgroundWork();
        QTest::qWait(100);
    }
    void save(const QImage& image, const QString& name) {
        // The skip leaves only save(), not the test that called it. Without a folder a test with
        // several pictures still runs through all its states, and is reported as skipped.
        if (qEnvironmentVariable("TESSORA_SCREENSHOTS_DIR").isEmpty()) GTEST_SKIP() << "no folder given";
        if (wholeScreen()) {
            // The window manager's answers to moves and sizes arrive after the state is drawn.
            QTest::qWait(300);
            // Window 0 stands for the whole screen, with frames and all windows on it. The image
            // passed in goes unused in this mode.
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            ASSERT_TRUE(screen.save(target(name))) << target(name).toStdString();
            return;
        }
        // Saving fails when the folder does not exist, as QImage creates none. The assertion then
        // ends save() alone, so the remaining pictures are still tried.
        ASSERT_TRUE(image.save(target(name))) << target(name).toStdString();
    }
    // The window (the main window unless given) and the dialogs open over it, drawn near its top edge
    // as a sheet lies.
    QImage grabWindow(QWidget* base = nullptr) {
        // A default argument cannot name a member, so null stands for the main window.
        if (!base) base = window.get();
        QImage image = base->grab().toImage();
        QPainter painter(&image);
        // Grabbing a widget leaves out other top-level windows, so the dialogs are painted in
        // afterwards.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible() || dialog == base) continue;
            // Only dialogs whose parent belongs to the base window are drawn. That is how the
            // duplicates sheet gets into the picture of the settings window, while a dialog of
            // another window stays out.
            if (!dialog->parentWidget() || dialog->parentWidget()->window() != base) continue;
            // Centred across, 60 pixels down: on a base 1200 wide, a dialog of 500 starts at x =
            // 350. A dialog wider than the base gets a negative x and loses both its edges.
            const QPoint at((image.width() - dialog->width()) / 2, 60);
            painter.drawPixmap(at, dialog->grab());
        }
        return image;
    }
    // The one dialog shown over the main window.
    static QDialog* shownDialog() {
        // Takes the first visible dialog in an order Qt does not promise, so the answer is
        // definite only while one is open. Null means none yet, which lets waitUntil() poll it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) return dialog;
        return nullptr;
    }
    // The filled library with the inbox document that has a suggestion selected.
    void showInboxDocumentWithSuggestion() {
        // The library is filled before the window is shown, and the selection comes last, so that
        // the longer wait covers loading the document's preview.
        fillLibrary();
        show();
        model->setSelectedDocumentIDs({idOf("Stromrechnung Dezember")});
        settle(800);
    }
    // Searches the documents the model holds at the moment, so reloadAll() must come after a new
    // document is added. Of equal names the first wins. An unknown name fails the test but returns
    // 0, and the caller goes on with that id.
    qint64 idOf(const QString& name) const {
        for (const LibraryDocument& document : model->documents())
            if (document.name == name) return document.id;
        ADD_FAILURE() << name.toStdString();
        return 0;
    }

    // A library with groups, tags, filed and inbox documents with texts the classifier learns from.
    void fillLibrary() {
        openLibrary();
        AppSettings& settings = *model->settings();
        // Off, so that no OCR starts by itself and changes documents while they are drawn.
        settings.setAutoOCREnabled(false);
        const qint64 finanzen = addGroup("Finanzen");
        const qint64 rechnungen = addGroup("Rechnungen", finanzen);
        const qint64 steuern = addGroup("Steuern", finanzen);
        const qint64 haus = addGroup("Haus & Wohnung");
        const qint64 auto_ = addGroup("Auto");
        // The classifier gets these counts directly, not from the PDF text. The three filed
        // documents of a group share one set, and the inbox documents "Stromrechnung Dezember" and
        // "Steuerbescheid Nachzahlung" reuse the sets for power and tax, so they resemble exactly
        // one group.
        const TermCounts power{{"strom", 3}, {"rechnung", 2}, {"kilowattstunden", 2}, {"abschlag", 1}};
        const TermCounts tax{{"steuer", 3}, {"finanzamt", 2}, {"bescheid", 2}, {"einkommen", 1}};
        const TermCounts rent{{"miete", 3}, {"vermieter", 2}, {"nebenkosten", 2}, {"wohnung", 1}};
        const auto add = [&](const QString& name, std::optional<qint64> group, const TermCounts& terms,
                             const QStringList& lines, double addedAt, QStringList tags = {}) {
            // The group alone decides the state: with one the document is filed, without one it
            // lies in the inbox. The 120 spaces added to the text make even the shortest one
            // longer than 120 characters.
            return addDocument({.name = name,
                                .state = group ? DocumentState::filed : DocumentState::inbox,
                                .folder = group,
                                .tags = tags,
                                .text = lines.join(' ') + QString(120, ' '),
                                .addedAt = addedAt,
                                .file = letter(name, lines),
                                .pageCount = 1,
                                .terms = terms});
        };
        // Seconds since 1970. Each call adds a day (86400) before the value is passed, so the
        // first document gets 1.7e9 + 86400 and the thirteenth 1.7e9 + 1123200. No two share a
        // time, which keeps their order by date definite.
        double at = 1.7e9;
        for (int i = 1; i <= 3; ++i)
            add(QStringLiteral("Stromrechnung %1/2024").arg(i), rechnungen, power,
                {"Stadtwerke Musterstadt", "Jahresverbrauch 2300 Kilowattstunden", "Abschlag 62 Euro"},
                at += 86400, {"Strom"});
        for (int i = 1; i <= 3; ++i)
            add(QStringLiteral("Einkommensteuerbescheid %1").arg(2020 + i), steuern, tax,
                {"Finanzamt Musterstadt", "Bescheid über Einkommensteuer"}, at += 86400, {"Steuer"});
        for (int i = 1; i <= 3; ++i)
            add(QStringLiteral("Nebenkostenabrechnung %1").arg(2020 + i), haus, rent,
                {"Hausverwaltung Beispiel", "Abrechnung der Nebenkosten", "Miete und Heizung"}, at += 86400);
        add("Kfz-Versicherung Beitragsrechnung", auto_, {{"kfz", 2}, {"versicherung", 2}},
            {"Versicherung AG", "Beitragsrechnung Kfz"}, at += 86400);
        add("Stromrechnung Dezember", std::nullopt, power,
            {"Stadtwerke Musterstadt", "Rechnung Dezember", "Abschlag und Kilowattstunden"}, at += 86400);
        add("Steuerbescheid Nachzahlung", std::nullopt, tax, {"Finanzamt", "Bescheid", "Nachzahlung"},
            at += 86400);
        // Its one term occurs in no group's documents, so the classifier has nothing to base a
        // suggestion on.
        add("Brief ohne Vorschlag", std::nullopt, {{"einladung", 1}}, {"Einladung zum Sommerfest"},
            at += 86400);
        // Reloaded twice: first so that the model knows the new documents, then, after the
        // rebuild, so that it shows what the rebuild produced.
        model->reloadAll();
        rebuildAndWait();
        model->reloadAll();
    }
};

TEST_F(Screenshots, SetupView) {
    show();
    save(grabWindow(), "setup");
}

TEST_F(Screenshots, SetupViewAtItsLeastSize) {
    show();
    window->resize(window->minimumSizeHint());
    settle();
    save(grabWindow(), "setup-least");
}

TEST_F(Screenshots, EmptyLibrary) {
    openLibrary();
    show();
    save(grabWindow(), "library-empty");
}

TEST_F(Screenshots, LibraryWithDocumentsAndGroups) {
    fillLibrary();
    show();
    model->setSelectedDocumentIDs({model->documents().front().id});
    settle(800);
    save(grabWindow(), "library");

    // The least window, and a full-HD screen.
    window->resize(window->minimumSizeHint());
    settle();
    save(grabWindow(), "library-least");
    // The window takes 1020 of the screen's 1080 rows.
    window->resize(1920, 1080 - 60);
    settle();
    save(grabWindow(), "library-1920");
}

TEST_F(Screenshots, AnInboxDocumentWithASuggestion) {
    showInboxDocumentWithSuggestion();
    save(grabWindow(), "inbox-suggestion");
    window->resize(window->minimumSizeHint());
    settle();
    save(grabWindow(), "inbox-suggestion-least");
}

// The banners above the preview: an inbox document without a suggestion, a scan that has had no OCR and
// a PDF whose text was not read yet, each at the default size and at the least.
TEST_F(Screenshots, TheBannersAboveThePreview) {
    fillLibrary();
    // Given neither text nor terms, as for a scan that has had no OCR.
    const qint64 scan = addDocument({.name = "Scan ohne Text",
                                     .addedAt = 1.8e9,
                                     .file = letter("Scan", {"Eingescannt"}),
                                     .pageCount = 1});
    const qint64 unread = addDocument({.name = "Kontoauszug Januar",
                                       .addedAt = 1.8e9 + 1,
                                       .file = letter("Kontoauszug", {"Girokonto", "Saldo 1.234,56 Euro"}),
                                       .pageCount = 1});
    // Written straight into the database, so the model learns of it only through the reload that
    // follows.
    library->db().run("UPDATE documents SET text_source = ? WHERE id = ?",
                      {Library::unreadTextSource(), unread});
    model->reloadAll();
    show();
    const std::pair<const char*, qint64> shown[] = {{"inbox-no-suggestion", idOf("Brief ohne Vorschlag")},
                                                    {"scan-banner", scan},
                                                    {"scan-unread", unread}};
    for (const auto& [name, id] : shown) {
        // The round before left the window at its least size, so each one starts from the default
        // again. Three documents at two sizes make six pictures.
        window->resize(MainWindow::defaultSize);
        model->setSelectedDocumentIDs({id});
        settle(800);
        save(grabWindow(), name);
        window->resize(window->minimumSizeHint());
        settle();
        save(grabWindow(), QString::fromUtf8(name) + "-least");
    }
}

TEST_F(Screenshots, ThreeSelectedDocuments) {
    fillLibrary();
    model->selectSidebar(SidebarItem::all());
    show();
    const auto& documents = model->documents();
    // The indices need at least five documents in the list, hence the switch to all documents
    // beforehand.
    model->setSelectedDocumentIDs({documents[2].id, documents[3].id, documents[4].id});
    settle(800);
    save(grabWindow(), "multi-selection");
}

TEST_F(Screenshots, TheReaderSheet) {
    showInboxDocumentWithSuggestion();
    auto* reader = window->findChild<QPushButton*>(QStringLiteral("readerButton"));
    ASSERT_NE(reader, nullptr);
    reader->click();
    // The cast also gives null while no dialog is open, so the wait covers both a missing dialog
    // and one of another kind.
    ASSERT_TRUE(waitUntil([] { return qobject_cast<PDFReaderSheet*>(shownDialog()) != nullptr; }));
    settle(800);
    save(shownDialog()->grab().toImage(), "reader-sheet");
}

TEST_F(Screenshots, AZoomedPDF) {
    showInboxDocumentWithSuggestion();
    auto* zoomIn = window->findChild<QToolButton*>(QStringLiteral("zoomInButton"));
    ASSERT_NE(zoomIn, nullptr);
    zoomIn->click();
    zoomIn->click();
    // The top left of the page, where its text begins.
    auto* viewer = window->findChild<PDFViewer*>();
    ASSERT_NE(viewer, nullptr);
    // Scrolled after the zooming, since zooming changes how far the bars reach.
    viewer->horizontalScrollBar()->setValue(0);
    viewer->verticalScrollBar()->setValue(0);
    settle(800);
    save(grabWindow(), "pdf-zoomed");
}

TEST_F(Screenshots, TheLibrarySheets) {
    fillLibrary();
    show();
    // Opens one dialog, draws it over the window and rejects it, so nothing is created or chosen.
    // The wait after the reject keeps shownDialog() from finding the old dialog for the next
    // picture. A failed assertion leaves only this lambda, and the sheets after it are still
    // tried.
    const auto sheet = [&](const std::function<void()>& open, const QString& name) {
        open();
        ASSERT_TRUE(waitUntil([] { return shownDialog() != nullptr; }));
        settle(200);
        save(grabWindow(), name);
        shownDialog()->reject();
        settle(200);
    };
    sheet([&] { model->beginNewFolder(std::nullopt); }, "sheet-new-group");
    sheet([&] { model->presentFolderPicker([](qint64) {}); }, "sheet-group-picker");
    // The first match of a typed search text is highlighted, for Return.
    sheet(
        [&] {
            model->presentFolderPicker([](qint64) {});
            // The text can be typed only once the dialog is there, so this step waits for itself;
            // the wait in the lambda above then succeeds at once. "rech" matches the group
            // "Rechnungen".
            ASSERT_TRUE(waitUntil([] { return shownDialog() != nullptr; }));
            QTest::keyClicks(shownDialog()->findChild<QLineEdit*>("search"), "rech");
        },
        "sheet-group-picker-typed");
    sheet([&] { model->setShowMigrationSheet(true); }, "sheet-migration");
}

// The footers of the list and of the document pane at the window's least size, with a search whose
// text is longer than the list is wide and a document with a date and a word count.
TEST_F(Screenshots, TheFootersAtTheLeastSize) {
    fillLibrary();
    const qint64 dated = idOf("Stromrechnung Dezember");
    // The factor 1.0 turns the whole seconds into a floating-point number, so that the date is
    // stored as one. Noon leaves hours to spare on both sides before the day would change.
    library->db().run(
        "UPDATE documents SET doc_date = ?, token_count = 23456 WHERE id = ?",
        {SQLValue(QDateTime(QDate(2026, 12, 17), QTime(12, 0)).toSecsSinceEpoch() * 1.0), dated});
    model->reloadAll();
    show();
    window->resize(window->minimumSizeHint());
    QLineEdit* search = window->content()->libraryWindow()->searchField();
    search->setFocus();
    QTest::keyClicks(search, "Stadtwerke Musterstadt");
    // The hits arrive some time after the last key, so the document is selected only once they are
    // there.
    ASSERT_TRUE(waitUntil([&] { return !model->searchHits().empty(); }));
    model->setSelectedDocumentIDs({dated});
    settle(800);
    save(grabWindow(), "footers-least");
}

TEST_F(Screenshots, AllDocumentsWithTheInspectorHidden) {
    fillLibrary();
    model->selectSidebar(SidebarItem::all());
    model->setShowInspector(false);
    show();
    model->setSelectedDocumentIDs({model->documents()[3].id});
    settle(800);
    save(grabWindow(), "all-documents");
}

TEST_F(Screenshots, SearchResults) {
    fillLibrary();
    show();
    window->content()->libraryWindow()->searchField()->setFocus();
    QTest::keyClicks(window->content()->libraryWindow()->searchField(), "Kilowattstunden");
    ASSERT_TRUE(waitUntil([&] { return !model->searchHits().empty(); }));
    settle();
    save(grabWindow(), "search");
}

TEST_F(Screenshots, ARunningImportWithTheOverlay) {
    fillLibrary();
    show();
    // The states are set by hand and no import or OCR runs, so the overlay holds still at 5 of 12
    // for the picture.
    model->setImportState(ImportState{"Importiere 12 Dateien", 5, 12, "Kontoauszug Mai.pdf"});
    model->setOcrState(OCRState{"Scan 0042.pdf", 2, 5, 1, 4, false});
    model->showToast("3 Dokumente importiert, 1 übersprungen", true);
    settle(600);
    save(grabWindow(), "import-overlay");
    // Cleared again, so that the model does not end the test with an import that seems to be
    // running.
    model->setImportState(std::nullopt);
    model->setOcrState(std::nullopt);
}

TEST_F(Screenshots, AToastThatReportsFailures) {
    fillLibrary();
    show();
    model->showToast("1 importiert, 1 fehlgeschlagen", false, Toast::Outcome::failures);
    settle(600);
    save(grabWindow(), "toast-failures");
}

TEST_F(Screenshots, AnErrorAlert) {
    fillLibrary();
    show();
    window->activateWindow();
    model->setErrorMessage(
        "Die Sicherung konnte nicht angelegt werden: Auf dem Zielordner ist kein Platz mehr.");
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    settle(200);
    save(grabWindow(), "error-alert");
    // Asked for anew, because the alert may have gone during the wait; left open, it would still
    // block the window when the test ends.
    if (QWidget* alert = QApplication::activeModalWidget()) alert->close();
}

TEST_F(Screenshots, TheSettingsWindow) {
    fillLibrary();
    if (wholeScreen()) show();  // the settings window over the library window
    SettingsView* settings = showSettingsWindow(*model, {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    const QStringList names{"general", "classification", "ocr", "migration", "backup", "about"};
    // The names are matched to the tabs by position. A tab added or removed fails here instead of
    // shifting the file names, but a mere change of order passes, so the list must follow the
    // tabs.
    ASSERT_EQ(settings->tabs()->count(), names.size());
    for (int tab = 0; tab < names.size(); ++tab) {
        settings->tabs()->setCurrentIndex(tab);
        settle();
        save(settings->grab().toImage(), "settings-" + names[tab]);
    }
    model->setShowDuplicates(true);
    ASSERT_TRUE(waitUntil([&] { return settings->duplicateSheet() != nullptr; }));
    settle();
    // The settings window is passed as the base because the sheet belongs to it and not to the
    // main window.
    save(grabWindow(settings), "sheet-duplicates");
    model->setShowDuplicates(false);
    settle(200);
}

TEST_F(Screenshots, TheAboutBox) {
    openLibrary();
    show();
    const std::unique_ptr<QMessageBox> about = makeAboutBox(window.get());
    // Shown and not executed, since exec() would hold the test until someone closes the box. The
    // pointer is local, so the box goes before the window that is its parent.
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    settle(200);
    save(about->grab().toImage(), "about");
}

TEST_F(Screenshots, TheHelpAndLicenceWindows) {
    // These windows need no library of their own; it is opened only so that a picture of the whole
    // screen has the main window behind them.
    if (wholeScreen()) {
        openLibrary();
        show();
    }
    HelpView* help = showHelpWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    settle();
    save(help->grab().toImage(), "help");
    help->select("shortcuts");
    settle();
    save(help->grab().toImage(), "help-shortcuts");
    // Back from the shortcuts, so that the least size is drawn with this page.
    help->select("first-steps");
    help->resize(help->minimumSizeHint());
    settle();
    save(help->grab().toImage(), "help-least");

    LicensesView* licences = showLicensesWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(licences));
    settle();
    save(licences->grab().toImage(), "licences");
}

}  // namespace
}  // namespace tessora::test
