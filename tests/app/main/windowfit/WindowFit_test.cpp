// Every window of the application at its least size on a laptop screen of 1366 × 768: each label shows
// its whole text (or shortens it with "…" where it is made to), and each window lies inside the
// screen's available area. The test program runs on a screen of that size (TESSORA_TEST_SCREEN).
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include "app/main/MainWindowFixture.h"
#include "model/support/Waiting.h"
#include "support/Printers.h"
#include "ui/help/HelpView.h"
#include "ui/settings/DuplicateSheet.h"
#include "ui/settings/LicensesView.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/TextLabel.h"

namespace tessora::test {
namespace {

std::string described(const QRect& rect) {
    return QStringLiteral("%1,%2 %3×%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

bool scrolled(const QWidget& widget) {
    for (const QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(parent)) return true;
    return false;
}

// The part of the widget that the widgets around it leave visible, in its own coordinates.
QRect shownPart(const QWidget& widget) {
    QRect shown = widget.rect();
    QPoint offset;
    for (const QWidget* w = &widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        shown &= w->parentWidget()->rect().translated(-offset);
    }
    return shown;
}

// The labels of the window whose text does not fit, each with what it shows and the room it has.
QStringList cutTexts(const QWidget& window) {
    QStringList cut;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->window() != &window || label->text().isEmpty()) continue;
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        const QRect room = label->contentsRect().marginsRemoved(
            QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
        QSize needed = label->fontMetrics().size(0, label->text());
        bool fits = needed.width() <= room.width() && needed.height() <= room.height();
        if (label->wordWrap()) {
            // heightForWidth() counts the margins too.
            needed = QSize(label->width(), label->heightForWidth(label->width()));
            fits = needed.height() <= label->height();
        }
        const bool whole = scrolled(*label) || shownPart(*label) == label->rect();
        if (!fits || !whole)
            cut << QStringLiteral("„%1“ needs %2×%3, has %4×%5%6")
                       .arg(label->text())
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(whole ? QString() : QStringLiteral(", cut by its parents"));
    }
    return cut;
}

// The labels of the window that show their text shortened, each with what it shows, its whole text and
// whether its tooltip is that whole text. (A text on more lines than one is not shortened for that.)
QStringList shortenedTexts(const QWidget& window) {
    QStringList shortened;
    for (const TextLabel* label : window.findChildren<TextLabel*>()) {
        if (!label->isVisible() || label->window() != &window || label->fullText().isEmpty() ||
            label->text().simplified() == label->fullText().simplified())
            continue;
        shortened << QStringLiteral("%1 „%2“ of „%3“%4")
                         .arg(label->objectName(), label->text(), label->fullText(),
                              label->toolTip() == label->fullText() ? QString()
                                                                    : QStringLiteral(", not in its tooltip"));
    }
    return shortened;
}

struct WindowFit : MainWindowFixture {
    // A library whose documents carry long names, tags, pages and a long group path.
    void fillLibrary() {
        openLibrary();
        model->settings()->setAutoOCREnabled(false);
        const qint64 finances = addGroup("Finanzen und Versicherungen");
        const qint64 bills = addGroup("Rechnungen der Stadtwerke Musterstadt", finances);
        for (int i = 1; i <= 3; ++i)
            addDocument(
                {.name = QStringLiteral("Jahresabrechnung Strom und Gas %1/2024 mit Nachzahlung").arg(i),
                 .state = DocumentState::filed,
                 .folder = bills,
                 .tags = {"Strom", "Nebenkosten"},
                 .text = QString(400, 'x'),
                 .addedAt = 1.7e9 + i * 86400,
                 .pageCount = 12,
                 .contentHash = QString(64, 'a')});
        addDocument({.name = "Brief vom Finanzamt zur Einkommensteuer", .pageCount = 2});
        model->reloadAll();
    }
    static void settle() {
        QTest::qWait(200);
        settleBackgroundWork();
        QTest::qWait(50);
    }
    static void shrink(QWidget& shown) {
        shown.resize(shown.minimumSizeHint().expandedTo(shown.minimumSize()));
        settle();
    }
    // The window's frame lies inside its screen's available area.
    static bool inside(const QWidget& shown) {
        return shown.screen() && shown.screen()->availableGeometry().contains(shown.frameGeometry());
    }
    MainWindow& showLibraryWindow() {
        window = std::make_unique<MainWindow>(*model, updater);
        window->showCentred();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return *window;
    }
};

TEST_F(WindowFit, TheScreenIsALaptopsScreen) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
}

TEST_F(WindowFit, TheLibraryWindowAtItsLeastSizeShowsItsTextsAndLiesInsideTheScreen) {
    fillLibrary();
    model->setShowInspector(true);
    showLibraryWindow();
    EXPECT_TRUE(inside(*window)) << described(window->frameGeometry()) << " in "
                                 << described(window->screen()->availableGeometry());
    for (const bool all : {false, true}) {
        model->selectSidebar(all ? SidebarItem::all() : SidebarItem::inbox());
        settle();
        model->setSelectedDocumentIDs({model->documents().front().id});
        shrink(*window);
        EXPECT_TRUE(inside(*window));
        EXPECT_EQ(cutTexts(*window), QStringList()) << (all ? "all documents" : "inbox");
    }
}

// During a search, with a document selected that has a date and a word count: at the window's size on a
// laptop's screen the footers and every other label show their whole texts; at its least size a text that
// does not fit is shortened, whole in its tooltip.
TEST_F(WindowFit, TheFootersOfASearchAreWholeOnALaptopsScreenAndWholeInTheirTooltipsAtTheLeastSize) {
    fillLibrary();
    const qint64 dated = addDocument({.name = "Mobilfunkrechnung Dezember",
                                      .text = "Mobilfunkrechnung Dezember Rufnummer",
                                      .addedAt = 1.7e9,
                                      .pageCount = 2});
    library->db().run("UPDATE documents SET doc_date = ?, token_count = 23456 WHERE id = ?",
                      {SQLValue(1.78e9), dated});
    model->reloadAll();
    model->setShowInspector(true);
    showLibraryWindow();
    model->selectSidebar(SidebarItem::inbox());
    settle();
    model->setSearchText("Mobilfunkrechnung");
    model->performSearch();
    settle();
    model->setSelectedDocumentIDs({dated});
    settle();
    ASSERT_EQ(model->searchHits().size(), 1u);
    EXPECT_EQ(cutTexts(*window), QStringList());
    EXPECT_EQ(shortenedTexts(*window), QStringList());

    shrink(*window);
    EXPECT_EQ(cutTexts(*window), QStringList());
    for (const QString& text : shortenedTexts(*window))
        EXPECT_FALSE(text.endsWith("not in its tooltip")) << text.toStdString();
}

// The first-run panel of an empty library, whose import folder's path is longer than the list is wide.
TEST_F(WindowFit, TheEmptyLibraryAtTheLeastSizeShowsItsTexts) {
    openLibrary();
    showLibraryWindow();
    shrink(*window);
    EXPECT_EQ(cutTexts(*window), QStringList());
}

TEST_F(WindowFit, TheSettingsWindowAndItsSheetAtTheirLeastSize) {
    fillLibrary();
    showLibraryWindow();
    SettingsView* settings = showSettingsWindow(*model, {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    settle();
    for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
        settings->tabs()->setCurrentIndex(tab);
        settle();
        EXPECT_EQ(cutTexts(*settings), QStringList()) << settings->tabs()->tabText(tab).toStdString();
    }
    EXPECT_TRUE(inside(*settings));
    // A dialog of the library window, centred over it.
    EXPECT_EQ(settings->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_NEAR(settings->frameGeometry().center().x(), window->frameGeometry().center().x(), 2);
    model->showDuplicateGroups();
    ASSERT_TRUE(
        waitUntil([&] { return settings->duplicateSheet() && settings->duplicateSheet()->isVisible(); }));
    settle();
    EXPECT_EQ(cutTexts(*settings->duplicateSheet()), QStringList());
    EXPECT_TRUE(inside(*settings->duplicateSheet()));
}

TEST_F(WindowFit, TheHelpLicencesAndAboutWindowsAtTheirLeastSize) {
    showLibraryWindow();
    HelpView* help = showHelpWindow();
    LicensesView* licences = showLicensesWindow();
    const std::unique_ptr<QMessageBox> about = makeAboutBox(window.get());
    about->show();
    for (QWidget* shown : std::initializer_list<QWidget*>{help, licences, about.get()}) {
        const std::string name = shown->windowTitle().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown)) << name;
        settle();
        EXPECT_TRUE(inside(*shown)) << name << " " << described(shown->frameGeometry());
        // Over the library window, not in a corner of the screen.
        EXPECT_NEAR(shown->frameGeometry().center().x(), window->frameGeometry().center().x(), 2) << name;
        shrink(*shown);
        EXPECT_EQ(cutTexts(*shown), QStringList()) << name;
        EXPECT_TRUE(inside(*shown)) << name;
    }
}

}  // namespace
}  // namespace tessora::test
