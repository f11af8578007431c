/*
 * Checks the licence window with real, shown widgets. The fixture writes licence files into a
 * temporary folder, opens a view on one of them and waits for its text to load; the tests then
 * read the widgets back by object name. Unusable files must give an empty text and leave the
 * sections as they are. The last test goes through showLicensesWindow() instead and follows one
 * window from opening to deletion.
 */
#include "ui/settings/LicensesView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "storage/AppInfo.h"
#include "support/Printers.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

struct LicensesViewTest : ::testing::Test {
    test::TempDir dir;

    // A view of the file, shown once its licence text is there.
    std::unique_ptr<LicensesView> open(const QString& path, QSize size = {700, 540}) {
        auto view = std::make_unique<LicensesView>(path);
        view->resize(size);
        view->show();
        // Asked before the spy is set up: a signal sent earlier would not be recorded, and the
        // wait would run its full 5 seconds and fail.
        if (!view->isLicenseTextLoaded()) {
            QSignalSpy loaded(view.get(), &LicensesView::licenseTextLoaded);
            EXPECT_TRUE(loaded.wait(5000));
        }
        // Lets pending layout and paint events run, so that tests can rely on sizes and positions.
        QApplication::processEvents();
        return view;
    }

    static QLabel* licenseText(const LicensesView& view) { return view.findChild<QLabel*>("licenseText"); }
};

// The titles come in the order of the object tree, not of their position on screen; the
// comparisons with ordered lists rely on that.
QStringList sectionTitles(const QWidget& view) {
    QStringList titles;
    for (const QLabel* label : view.findChildren<QLabel*>("sectionTitle")) titles.append(label->text());
    return titles;
}

}  // namespace

TEST_F(LicensesViewTest, NamesTheLicenceAndEverythingItReliesOnWithTheProductLineLast) {
    const auto view = open(dir.write("GPL-3", "GNU GENERAL PUBLIC LICENSE\n"));
    EXPECT_EQ(view->windowTitle(), "Lizenzen");
    EXPECT_EQ(sectionTitles(*view),
              (QStringList{"GNU General Public License, Version 3", "SQLite", "OCR mit Tesseract", "Qt 6",
                           "poppler", "qpdf", "OpenSSL", "libzip", "Breeze-Symbole", "BrakkaMarke 1.0"}));
    QList<QLabel*> labels = view->findChildren<QLabel*>();
    // Sorts by the position on screen, so that first and last mean top and bottom. y() is relative
    // to the parent widget, so the comparison holds for labels that share one.
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    EXPECT_EQ(labels.first()->text(), "Lizenzen");
    EXPECT_EQ(labels.last()->text(), AppInfo::line());

    const QLabel* link = view->findChild<QLabel*>("link");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->openExternalLinks());
    EXPECT_EQ(link->text(),
              "<a href=\"https://www.sqlite.org/copyright.html\">www.sqlite.org/copyright.html</a>");
}

TEST_F(LicensesViewTest, ShowsTheLicenceTextReadFromTheFileSelectableInFixedPitch) {
    // Leading spaces, line breaks and angle brackets would be changed or swallowed if the label
    // took the text for rich text, and the quotes and umlaut show that UTF-8 is decoded.
    const QString text =
        QStringLiteral("GNU GENERAL PUBLIC LICENSE\n  Version 3, 29 June 2007\n\n<https://fsf.org/> „ü“\n");
    const auto view = open(dir.write("GPL-3", text.toUtf8()));
    const QLabel* label = licenseText(*view);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // QFontInfo describes the font actually in use, whereas QFont would only repeat what was asked
    // for.
    EXPECT_TRUE(QFontInfo(label->font()).fixedPitch());
    EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
}

TEST_F(LicensesViewTest, AMissingOrUnreadableLicenceLeavesAnEmptyTextAndNothingElseChanges) {
    // The temporary view is gone at the end of this statement, so it does not count among the
    // top-level widgets below.
    const QStringList titles = sectionTitles(*open(dir.write("GPL-3", "text")));
    const QString unreadable = dir.write("unreadable", "text");
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    struct Case {
        const char* name;
        QString path;
    };
    // In the Latin-1 case the byte 0xFC stands for ü; it cannot occur in valid UTF-8, so decoding
    // has to fail.
    QList<Case> cases = {
        {"missing", dir.file("none")},
        {"a folder", dir.path()},
        {"not UTF-8", dir.write("latin1", "Lizenz f\xfcr alle\n")},
        {"empty", dir.write("empty", "")},
    };
    // Permissions do not hold back the superuser.
    if (!QFile(unreadable).open(QIODevice::ReadOnly)) cases.append({"unreadable", unreadable});
    for (const Case& c : cases) {
        EXPECT_EQ(LicensesView::readLicenseText(c.path), QString()) << c.name;
        const auto view = open(c.path);
        EXPECT_EQ(licenseText(*view)->text(), QString()) << c.name;
        EXPECT_EQ(sectionTitles(*view), titles) << c.name;
        // Only the view itself may be a top-level widget; a message box would make it two. This
        // needs the view of the previous case to be destroyed, which happens at the end of each
        // pass.
        EXPECT_EQ(QApplication::topLevelWidgets().count(), 1) << c.name << ": no message";
    }
}

TEST_F(LicensesViewTest, TheColumnIsAtMost720WideAndCentredAndALongTextScrolls) {
    QByteArray longText;
    for (int i = 0; i < 2000; ++i) longText += "Dieser Absatz gehört zum Wortlaut der Lizenz.\n";
    const auto view = open(dir.write("GPL-3", longText), {1200, 600});
    EXPECT_EQ(view->minimumSize(), QSize(640, 480));
    const auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    const QWidget* page = scroll->widget();
    const int viewport = scroll->viewport()->width();
    EXPECT_EQ(page->width(), 720);
    // Both halves are integer divisions and the layout may round too, so the centres may differ by
    // one pixel.
    EXPECT_NEAR(page->x() + page->width() / 2, viewport / 2, 1);
    // The text's lines all fit: the page is at least as high as its content needs at its width.
    EXPECT_GE(page->height(), page->heightForWidth(720));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // At 640 the viewport is narrower than the limit of 720, so the page has to follow the
    // viewport's width.
    view->resize(640, 480);
    QApplication::processEvents();
    EXPECT_EQ(page->width(), scroll->viewport()->width());
    EXPECT_GE(page->height(), page->heightForWidth(page->width()));
}

TEST_F(LicensesViewTest, OneWindowIsShownAndRaisedAgainUntilItIsClosed) {
    QPointer<LicensesView> first = showLicensesWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(700, 540));
    EXPECT_EQ(showLicensesWindow(), first.data());
    first->close();
    // The closed window is deleted through a posted event, which is delivered here by hand because
    // no event loop is running; only then does the QPointer turn null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    QPointer<LicensesView> second = showLicensesWindow();
    EXPECT_TRUE(second);
    // Leaves no window behind, since another test counts the top-level widgets.
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
