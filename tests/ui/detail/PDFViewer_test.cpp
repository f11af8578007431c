#include "ui/detail/PDFViewer.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "AnnotationReadBack.h"
#include "ViewerMouse.h"
#include "platform/PDFText.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/ReaderTimeLimit.h"
#include "support/TempDir.h"
#include "ui/window/BusyIndicator.h"

namespace tessora {
namespace {

// Matches per page.
using Marks = QMap<int, int>;

Marks marksOf(const PDFViewer& viewer) {
    Marks marks;
    for (auto it = viewer.searchMarks().begin(); it != viewer.searchMarks().end(); ++it)
        marks.insert(it.key(), int(it.value().size()));
    return marks;
}

// A word of a page as poppler finds it, in points on the page as shown.
struct Word {
    QString text;
    QRectF box;
    QRectF fourthGlyph;
};

std::vector<Word> wordsOf(const QString& path, int page) {
    std::vector<Word> words;
    const auto document = PDFText::open(path);
    for (const auto& box : document->page(page)->textList())
        words.push_back({box->text(), box->boundingBox(), box->charBoundingBox(3)});
    return words;
}

class PDFViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer.resize(400, 600);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    }

    // Shows the file and waits until it is open; the result is whether it opened as a PDF.
    bool show(const QString& path, const std::optional<QString>& term = std::nullopt) {
        QSignalSpy loaded(&viewer, &PDFViewer::loadFinished);
        viewer.showFile(path, term);
        return loaded.wait(10000) && loaded.first().first().toBool();
    }

    // How often the marks changed while `change` ran and the search it started (if any) finished.
    template <typename Change>
    int marksChangesDuring(Change&& change) {
        QSignalSpy changed(&viewer, &PDFViewer::marksChanged);
        change();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.isSearching(); }, 10000));
        QTest::qWait(30);
        return int(changed.size());
    }

    // A point given in points on a page as shown, in the viewport.
    QPoint inView(int page, QPointF point) const {
        return test::pointInView(viewer, page, point, pageWidths.value(page, 200));
    }

    void drag(QPoint from, QPoint to) { test::dragInView(viewer, from, to); }

    test::TempDir dir;
    PDFViewer viewer;
    QMap<int, double> pageWidths;  // shown widths of pages that are not 200 points wide
};

TEST_F(PDFViewerTest, SearchMarksTheWholeTermWithoutRegardToCase) {
    ASSERT_TRUE(show(dir.write(
        "doc.pdf", test::textPDF({"Rechnung Nummer 1", "Keine rechnung hier", "Grüße aus München"}))));
    struct Case {
        const char* term;
        Marks marks;
    };
    const std::vector<Case> cases{
        {"Rechnung", {{0, 1}, {1, 1}}},
        {"RECHNUNG", {{0, 1}, {1, 1}}},
        {"  rechnung nummer\n", {{0, 1}}},
        {"Nummer Rechnung", {}},
        {"Munchen", {}},
        {"MÜNCHEN", {{2, 1}}},
        {"Quittung", {}},
        {" \t ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(marksChangesDuring([&] { viewer.setSearchTerm(QString::fromUtf8(c.term)); }), 1);
        EXPECT_EQ(marksOf(viewer), c.marks);
    }
}

TEST_F(PDFViewerTest, SearchRunsOnlyWhenTheTrimmedTermChanges) {
    ASSERT_TRUE(show(dir.write("doc.pdf", test::textPDF({"Rechnung", "Rechnung"}))));
    EXPECT_EQ(marksChangesDuring([&] { viewer.setSearchTerm("Rechnung"); }), 1);
    EXPECT_EQ(marksChangesDuring([&] { viewer.setSearchTerm("  Rechnung \n"); }), 0);
    EXPECT_EQ(viewer.coordinator().lastSearch, "Rechnung");
    EXPECT_EQ(marksOf(viewer), (Marks{{0, 1}, {1, 1}}));

    EXPECT_EQ(marksChangesDuring([&] { viewer.setSearchTerm(std::nullopt); }), 1);
    EXPECT_TRUE(viewer.searchMarks().isEmpty());
    EXPECT_EQ(marksChangesDuring([&] { viewer.setSearchTerm("   "); }), 0);
    EXPECT_EQ(marksChangesDuring([&] { viewer.setSearchTerm(std::nullopt); }), 0);
}

TEST_F(PDFViewerTest, AnotherFileIsOpenedAndSearchedAgainForTheSameTerm) {
    const QString first = dir.write("a.pdf", test::textPDF({"Rechnung A"}));
    const QString second = dir.write("b.pdf", test::textPDF({"Nichts", "Rechnung B", "Rechnung C"}));
    ASSERT_TRUE(show(first, "Rechnung"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isSearching(); }, 10000));
    EXPECT_EQ(marksOf(viewer), (Marks{{0, 1}}));

    ASSERT_TRUE(show(second, "Rechnung"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isSearching(); }, 10000));
    EXPECT_EQ(viewer.loadedURL(), second);
    EXPECT_EQ(viewer.pageCount(), 3);
    EXPECT_EQ(marksOf(viewer), (Marks{{1, 1}, {2, 1}}));

    // The same file again opens nothing.
    QSignalSpy loaded(&viewer, &PDFViewer::loadFinished);
    viewer.showFile(second, "Rechnung");
    QTest::qWait(30);
    EXPECT_TRUE(loaded.isEmpty());
}

// Pixels of a message drawn in the rectangle of the view: darker than the white of a page.
int messagePixels(PDFViewer& viewer, const QRect& area) {
    const QImage shown = viewer.viewport()->grab().toImage();
    const QRect within = area.intersected(shown.rect());
    int written = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) written += qGray(shown.pixel(x, y)) < 200;
    return written;
}

// The share of the area's pixels in view whose colour is near `colour`; 0 when none of it is in view.
double shareLike(PDFViewer& viewer, const QRectF& area, QColor colour) {
    const QImage shown = viewer.viewport()->grab().toImage();
    const QRect within = area.toAlignedRect().intersected(shown.rect());
    if (within.isEmpty()) return 0;
    int like = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            like += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                        std::abs(pixel.blue() - colour.blue()) <
                    60;
        }
    return double(like) / (within.width() * within.height());
}

// Whether the spy saw the page rendered.
bool renderedPage(const QSignalSpy& rendered, int page) {
    return std::any_of(rendered.begin(), rendered.end(),
                       [&](const QList<QVariant>& signal) { return signal.first().toInt() == page; });
}

// A file whose opening poppler does not get through within the reader's limits, as the program has
// them: the view says that it is being opened, with a progress indicator, not a blank pane, until the
// first page of a file comes or the limit ends the opening.
TEST_F(PDFViewerTest, WhileAFileIsOpenedTheViewSaysSo) {
    viewer.showFile(dir.write("formular.pdf", test::duplicateKidsPDF() + "% offen\n"));
    QTest::qWait(500);
    const auto* opening = viewer.findChild<QWidget*>("openingIndicator");
    ASSERT_NE(opening, nullptr);
    EXPECT_TRUE(opening->isVisible());
    const auto* busy = opening->findChild<BusyIndicator*>();
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isVisible());
    const auto* words = opening->findChild<QLabel*>();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->text(), "Wird geöffnet …");
    EXPECT_GT(messagePixels(viewer, opening->geometry()), 20);
    EXPECT_TRUE(viewer.message().isEmpty());

    QSignalSpy rendered(&viewer, &PDFViewer::pageRendered);
    viewer.showFile(dir.write("doc.pdf", test::textPDF({"Rechnung"})));
    EXPECT_TRUE(opening->isVisible());
    ASSERT_TRUE(rendered.wait(10000));
    EXPECT_FALSE(opening->isVisible());

    const test::ReaderTimeLimit shortTime;
    EXPECT_FALSE(show(dir.write("formular2.pdf", test::duplicateKidsPDF() + "% zu\n")));
    EXPECT_FALSE(opening->isVisible());
    EXPECT_EQ(viewer.message(), "Das PDF konnte innerhalb der Grenzen des Programms nicht gelesen werden.");
}

// Two pages in view of which one is never drawn within the reader's limit (a minute, as the program
// has it) hold nothing else of the file: the other pages are drawn, and the text read and searched,
// while it is under way; scrolled away, its drawing is stopped, so that another such page does not hold
// the pages beside it either.
TEST_F(PDFViewerTest, APageThatIsNeverDrawnHoldsNoOtherPage) {
    const QString path = dir.write("endlos.pdf", test::endlessImagePDF(8, {1, 4}));
    QSet<int> rendered;
    QObject::connect(&viewer, &PDFViewer::pageRendered, [&](int page) { rendered.insert(page); });
    ASSERT_TRUE(show(path));
    // Pages 0 and 1 in view, 2 after them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.contains(0) && rendered.contains(2); }, 10000));
    EXPECT_FALSE(rendered.contains(1));

    EXPECT_EQ(marksChangesDuring([&] { viewer.setSearchTerm("Seite"); }), 1);
    EXPECT_EQ(marksOf(viewer), (Marks{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}));
    drag(inView(1, {18, 146}), inView(1, {60, 146}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.hasSelection(); }, 10000));
    EXPECT_EQ(viewer.selectedText(), "Seite 2");

    ASSERT_TRUE(viewer.goToPage(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.contains(5) && rendered.contains(6); }, 10000));
    EXPECT_FALSE(rendered.contains(4));
    EXPECT_FALSE(rendered.contains(1));
}

// A file that does not open shows why in the middle of the view, and has nothing to mark.
TEST_F(PDFViewerTest, AFileThatDoesNotOpenShowsWhyAndMarksNothing) {
    const test::ReaderTimeLimit shortTime;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const std::vector<Case> cases{
        {"kein.pdf", "Rechnung, aber kein PDF\n", "Diese Datei kann nicht als PDF angezeigt werden."},
        {"formular.pdf", test::duplicateKidsPDF() + "% Ansicht\n",
         "Das PDF konnte innerhalb der Grenzen des Programms nicht gelesen werden."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(c.name, c.bytes);
        EXPECT_EQ(marksChangesDuring([&] { EXPECT_FALSE(show(path, "Rechnung")); }), 1);
        EXPECT_FALSE(viewer.hasDocument());
        EXPECT_EQ(viewer.pageCount(), 0);
        EXPECT_EQ(viewer.currentPage(), -1);
        EXPECT_TRUE(viewer.searchMarks().isEmpty());
        EXPECT_FALSE(viewer.goToPage(0));
        EXPECT_EQ(viewer.loadedURL(), path);
        EXPECT_EQ(viewer.message(), c.message);
        EXPECT_GT(messagePixels(viewer, viewer.viewport()->rect()), 20);

        EXPECT_TRUE(show(dir.write("doc.pdf", test::textPDF({"Rechnung"})), "Rechnung"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isSearching(); }, 10000));
        EXPECT_EQ(marksOf(viewer), (Marks{{0, 1}}));
        EXPECT_TRUE(viewer.message().isEmpty());
    }
}

// A page whose drawing does not end runs the PDF reader out of time: it shows as unavailable within
// the limit, and the file's other pages are drawn all the same.
TEST_F(PDFViewerTest, APageThatIsNotDrawnWithinTheLimitsShowsAsUnavailable) {
    const test::ReaderTimeLimit shortTime;
    const QString path = dir.write("endlos.pdf", test::endlessImagePDF(3, 1));
    QSet<int> rendered;
    QObject::connect(&viewer, &PDFViewer::pageRendered, [&](int page) { rendered.insert(page); });
    ASSERT_TRUE(show(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.size() == 3; }, 30000));
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(viewer.goToPage(page));
        QTest::qWait(30);
        const QImage shown = viewer.viewport()->grab().toImage();
        const QRect rect = viewer.pageRectInView(page).toAlignedRect();
        const QPoint inside = rect.topLeft() + QPoint(8, 8);
        ASSERT_TRUE(shown.rect().contains(inside));
        const bool red = shown.pixelColor(inside) == QColor(Qt::red);
        EXPECT_EQ(red, page != 1);
        if (page == 1) {
            EXPECT_GT(messagePixels(viewer, rect), 20);
        }
    }
}

// A page one point wide and 14,400 points tall: fitted to the view's width it would take an image
// of millions of pixels in height, which poppler does not allocate. It shows as unavailable, not as
// a blank page for ever.
TEST_F(PDFViewerTest, APageThePopplerCannotDrawShowsAsUnavailable) {
    const QByteArray content = "q Q";
    const QString path = dir.write(
        "schmal.pdf", test::handWrittenPDF(
                          {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 14400] /Contents 4 0 R >>",
                           "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                               "\nendstream"}));
    QSignalSpy rendered(&viewer, &PDFViewer::pageRendered);
    ASSERT_TRUE(show(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rendered.isEmpty(); }, 10000));
    QTest::qWait(30);
    const QRect page = viewer.pageRectInView(0).toAlignedRect().intersected(viewer.viewport()->rect());
    ASSERT_FALSE(page.isEmpty());
    EXPECT_GT(messagePixels(viewer, page), 20);
}

TEST_F(PDFViewerTest, PagesFitTheWidthAndOnlyThoseInViewAreDrawn) {
    QStringList texts;
    for (int page = 1; page <= 300; ++page) texts << QString("Seite %1").arg(page);
    QSignalSpy rendered(&viewer, &PDFViewer::pageRendered);
    ASSERT_TRUE(show(dir.write("long.pdf", test::textPDF(texts))));
    EXPECT_EQ(viewer.pageCount(), 300);
    EXPECT_EQ(viewer.currentPage(), 0);
    EXPECT_EQ(viewer.pageRectInView(0).width(), viewer.viewport()->width() - 24);

    const auto drawn = [&] {
        QSet<int> pages;
        for (const QList<QVariant>& signal : rendered) pages.insert(signal.first().toInt());
        return pages;
    };
    // Two pages in view and the one after them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn().size() >= 3; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(drawn(), (QSet<int>{0, 1, 2}));

    // The text is drawn where the page shows it: "Seite 1" starts 20 points from the page's left edge.
    const QImage shown = viewer.viewport()->grab().toImage();
    const QRectF page = viewer.pageRectInView(0);
    const double scale = page.width() / 200;
    const int baseline = int(page.top() + 50 * scale) - 2;
    int firstDark = -1;
    for (int x = int(page.left()); x < int(page.right()) && firstDark < 0; ++x)
        if (qGray(shown.pixel(x, baseline)) < 128) firstDark = x;
    EXPECT_NEAR(firstDark, page.left() + 20 * scale, 4);

    rendered.clear();
    QSignalSpy current(&viewer, &PDFViewer::currentPageChanged);
    ASSERT_TRUE(viewer.goToPage(150));
    EXPECT_EQ(viewer.currentPage(), 150);
    EXPECT_EQ(current.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn().size() >= 3; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(drawn(), (QSet<int>{150, 151, 152}));
    EXPECT_FALSE(viewer.goToPage(300));
    EXPECT_FALSE(viewer.goToPage(-1));
    EXPECT_EQ(viewer.currentPage(), 150);
}

TEST_F(PDFViewerTest, TheWidestPageFillsTheWidth) {
    test::TextPage narrow, wide;
    wide.mediaBox = QRectF(0, 0, 400, 200);
    ASSERT_TRUE(show(dir.write("mixed.pdf", test::textPagesPDF({narrow, wide}))));
    EXPECT_EQ(viewer.pageRectInView(1).width(), viewer.viewport()->width() - 24);
    EXPECT_NEAR(viewer.pageRectInView(0).width(), viewer.pageRectInView(1).width() / 2, 1);
    EXPECT_NEAR(viewer.pageRectInView(0).center().x(), viewer.pageRectInView(1).center().x(), 1);
}

TEST_F(PDFViewerTest, MouseSelectsTextAcrossWordsAndPages) {
    test::TextPage first, second;
    first.lines = {"Erste Zeile hier", "Zweite Zeile dort"};
    second.lines = {"Dritte Zeile"};
    const QString path = dir.write("doc.pdf", test::textPagesPDF({first, second}));
    ASSERT_TRUE(show(path));
    const std::vector<Word> words = wordsOf(path, 0);
    const std::vector<Word> nextWords = wordsOf(path, 1);
    ASSERT_EQ(words.size(), 6u);
    const auto left = [](const Word& w) { return QPointF(w.box.left() - 2, w.box.center().y()); };
    const auto right = [](const Word& w) { return QPointF(w.box.right() + 1, w.box.center().y()); };
    // Between the third and the fourth letter.
    const auto inside = [](const Word& w) { return QPointF(w.fourthGlyph.left() + 0.2, w.box.center().y()); };

    QSignalSpy changed(&viewer, &PDFViewer::selectionChanged);
    drag(inView(0, left(words[0])), inView(0, right(words[1])));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.hasSelection(); }, 10000));
    EXPECT_EQ(viewer.selectedText(), "Erste Zeile");
    const QList<PDFAnnotations::Highlight> one = viewer.selectionHighlights();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].pageIndex, 0);
    // In the page's own space: the first line's baseline lies at 150 points, its words from 20 on.
    EXPECT_NEAR(one[0].bounds.left(), 20, 1);
    EXPECT_LT(one[0].bounds.top(), 150);
    EXPECT_GT(one[0].bounds.bottom(), 150);
    EXPECT_LT(one[0].bounds.right(), words[2].box.left());

    // Backwards from the middle of "Dritte" to the middle of "Zweite".
    drag(inView(1, inside(nextWords[0])), inView(0, inside(words[3])));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.selectionHighlights().size() == 2; }, 10000));
    EXPECT_EQ(viewer.selectedText(), "ite Zeile dort\nDri");
    EXPECT_EQ(viewer.selectionHighlights()[0].pageIndex, 0);
    EXPECT_EQ(viewer.selectionHighlights()[1].pageIndex, 1);

    viewer.setFocus();
    QTest::keySequence(&viewer, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ite Zeile dort\nDri");

    // A click without dragging selects nothing; the marks are not touched by selecting.
    changed.clear();
    drag(inView(0, inside(words[0])), inView(0, inside(words[0])));
    EXPECT_FALSE(viewer.hasSelection());
    EXPECT_TRUE(viewer.selectionHighlights().isEmpty());
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(PDFViewerTest, SelectionOnATurnedCroppedPageHighlightsWhatWasSelected) {
    test::TextPage page;
    page.mediaBox = QRectF(100, 50, 300, 200);
    page.cropBox = QRectF(120, 60, 260, 180);
    page.rotate = 90;
    page.start = QPointF(150, 180);
    page.lines = {"Gedrehte Zeile"};
    const QString path = dir.write("turned.pdf", test::textPagesPDF({page}));
    pageWidths.insert(0, 180);
    ASSERT_TRUE(show(path));
    const std::vector<Word> words = wordsOf(path, 0);
    ASSERT_EQ(words.size(), 2u);
    ASSERT_EQ(words[0].text, "Gedrehte");

    // Poppler shows the line running downwards; the drag goes along it.
    const QRectF word = words[0].box;
    drag(inView(0, QPointF(word.center().x(), word.top() - 1)),
         inView(0, QPointF(word.center().x(), word.bottom() + 1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.hasSelection(); }, 10000));
    EXPECT_EQ(viewer.selectedText(), "Gedrehte");

    ASSERT_TRUE(PDFAnnotations::addHighlights(path, viewer.selectionHighlights()));
    const std::vector<test::ReadAnnotation> read = test::annotationsOf(path, 0);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_NEAR(read[0].boundary.left(), word.left(), 0.5);
    EXPECT_NEAR(read[0].boundary.top(), word.top(), 0.5);
    EXPECT_NEAR(read[0].boundary.right(), word.right(), 0.5);
    EXPECT_NEAR(read[0].boundary.bottom(), word.bottom(), 0.5);
}

TEST_F(PDFViewerTest, ReloadAfterAnAnnotationKeepsThePlaceAndTheMarks) {
    const QString path = dir.write("doc.pdf", test::textPDF({"Rechnung", "Text", "Rechnung", "Ende"}));
    ASSERT_TRUE(show(path, "Rechnung"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isSearching(); }, 10000));
    ASSERT_TRUE(viewer.goToPage(2));
    const PDFViewer::Coordinator before = viewer.coordinator();
    const Marks marks = marksOf(viewer);
    ASSERT_EQ(marks, (Marks{{0, 1}, {2, 1}}));
    ASSERT_TRUE(PDFAnnotations::addNote(path, 2, "Notiz"));

    QSignalSpy changed(&viewer, &PDFViewer::marksChanged);
    QSignalSpy loaded(&viewer, &PDFViewer::loadFinished);
    viewer.reloadDocument();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(viewer.currentPage(), 2);
    EXPECT_EQ(marksOf(viewer), marks);
    // Neither reopened nor searched by the next update with the same file and term.
    loaded.clear();
    viewer.showFile(path, " Rechnung");
    QTest::qWait(30);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(viewer.coordinator().loadedURL, before.loadedURL);
    EXPECT_EQ(viewer.coordinator().lastSearch, before.lastSearch);
}

// Strg++ (and Strg+=) steps the zoom up, Strg+− down and Strg+0 back to the page width, about the middle
// of the view: the page in view stays, and is drawn anew at its new size.
TEST_F(PDFViewerTest, StrgPlusMinusAndZeroZoomAboutTheMiddleOfTheView) {
    QStringList texts;
    for (int page = 1; page <= 6; ++page) texts << QString("Seite %1").arg(page);
    ASSERT_TRUE(show(dir.write("doc.pdf", test::textPDF(texts))));
    const double fitted = viewer.viewport()->width() - 24;
    // 100 %: a point at the screen's resolution.
    const double full = 200 * viewer.logicalDpiX() / 72.0;
    ASSERT_GT(fitted, 1.25 * full);
    ASSERT_LT(fitted, 1.5 * full);
    ASSERT_TRUE(viewer.goToPage(2));
    viewer.setFocus();
    const QPointF middle = QRectF(viewer.viewport()->rect()).center();
    struct Step {
        QKeyCombination keys;
        double width;
    };
    const std::vector<Step> steps{
        {Qt::CTRL | Qt::Key_Plus, 1.5 * full},  {Qt::CTRL | Qt::Key_Minus, 1.25 * full},
        {Qt::CTRL | Qt::Key_Minus, full},       {Qt::CTRL | Qt::Key_0, fitted},
        {Qt::CTRL | Qt::Key_Equal, 1.5 * full},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.keys).toString().toStdString());
        const QRectF before = viewer.pageRectInView(2);
        const QPointF held = (middle - before.topLeft()) / before.width();
        QSignalSpy rendered(&viewer, &PDFViewer::pageRendered);
        QTest::keyClick(&viewer, step.keys.key(), step.keys.keyboardModifiers());
        const QRectF after = viewer.pageRectInView(2);
        EXPECT_NEAR(after.width(), step.width, 1);
        const QPointF back = after.topLeft() + held * after.width();
        EXPECT_NEAR(back.x(), middle.x(), 2);
        EXPECT_NEAR(back.y(), middle.y(), 2);
        EXPECT_EQ(viewer.currentPage(), 2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return renderedPage(rendered, 2); }, 10000));
    }
}

// With Strg the wheel zooms, a step a notch, keeping the point under the pointer where it is; without
// it the wheel scrolls.
TEST_F(PDFViewerTest, StrgWheelZoomsAboutThePointerAndThePlainWheelScrolls) {
    QStringList texts;
    for (int page = 1; page <= 6; ++page) texts << QString("Seite %1").arg(page);
    ASSERT_TRUE(show(dir.write("doc.pdf", test::textPDF(texts))));
    ASSERT_TRUE(viewer.goToPage(1));
    const QPointF held(150, 60);
    const QPoint pointer = inView(1, held);
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(pointer), viewer.viewport()->mapToGlobal(QPointF(pointer)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer.viewport(), &event);
    };
    const double fitted = viewer.pageRectInView(1).width();
    const int top = viewer.verticalScrollBar()->value();
    wheel(120, Qt::ControlModifier);
    EXPECT_GT(viewer.pageRectInView(1).width(), fitted * 1.02);
    EXPECT_LE((QPointF(inView(1, held)) - QPointF(pointer)).manhattanLength(), 3);
    EXPECT_NE(viewer.verticalScrollBar()->value(), top);
    // Narrower than the view, the pages stand in its middle: the point keeps its height.
    wheel(-240, Qt::ControlModifier);
    const double zoomed = viewer.pageRectInView(1).width();
    EXPECT_LT(zoomed, fitted * 0.98);
    EXPECT_NEAR(inView(1, held).y(), pointer.y(), 2);

    const int scrolled = viewer.verticalScrollBar()->value();
    wheel(-120, Qt::NoModifier);
    EXPECT_GT(viewer.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(viewer.pageRectInView(1).width(), zoomed);
}

// The marks of a search and the selection are drawn on their words at every zoom.
TEST_F(PDFViewerTest, MarksAndTheSelectionStayOnTheirWordsAtEveryZoom) {
    test::TextPage page;
    page.lines = {"Rechnung Nummer eins"};
    const QString path = dir.write("doc.pdf", test::textPagesPDF({page}));
    ASSERT_TRUE(show(path, "Nummer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isSearching(); }, 10000));
    const std::vector<Word> words = wordsOf(path, 0);
    ASSERT_EQ(words.size(), 3u);
    const double line = words[0].box.center().y();
    drag(inView(0, {words[0].box.left() - 2, line}), inView(0, {words[0].box.right() + 1, line}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.hasSelection(); }, 10000));
    ASSERT_EQ(viewer.selectedText(), "Rechnung");

    const QColor mark(255, 214, 0);
    // The selection's colour laid over white.
    const QColor highlight = viewer.palette().color(QPalette::Highlight);
    const double alpha = 110 / 255.0;
    const QColor selected(int(255 * (1 - alpha) + highlight.red() * alpha),
                          int(255 * (1 - alpha) + highlight.green() * alpha),
                          int(255 * (1 - alpha) + highlight.blue() * alpha));
    viewer.setFocus();
    for (const QKeyCombination keys :
         {Qt::CTRL | Qt::Key_Minus, Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Plus}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        const double before = viewer.pageRectInView(0).width();
        QSignalSpy rendered(&viewer, &PDFViewer::pageRendered);
        QTest::keyClick(&viewer, keys.key(), keys.keyboardModifiers());
        ASSERT_GT(std::abs(viewer.pageRectInView(0).width() - before), 10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return renderedPage(rendered, 0); }, 10000));
        const QRectF shown = viewer.pageRectInView(0);
        const double scale = shown.width() / 200;
        const auto toView = [&](const QRectF& box) {
            return QRectF(shown.topLeft() + box.topLeft() * scale, box.size() * scale);
        };
        const QRectF marked = toView(words[1].box);
        EXPECT_GT(shareLike(viewer, marked, mark), 0.3);
        EXPECT_EQ(shareLike(viewer, marked.translated(0, -1.5 * marked.height()), mark), 0);
        EXPECT_GT(shareLike(viewer, toView(words[0].box), selected), 0.3);
        EXPECT_EQ(shareLike(viewer, toView(words[2].box), selected), 0);
        EXPECT_EQ(viewer.selectedText(), "Rechnung");
    }
}

}  // namespace
}  // namespace tessora
