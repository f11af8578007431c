// A page with a little text of its own is recognised, but what it holds as text already is never laid
// over it a second time: the recognised words that lie on the page's own words are left out.
#include <gtest/gtest.h>

#include "GermanData.h"
#include "ocr/SearchablePDF.h"
#include "ocr/VisionOCR.h"
#include "platform/PDFText.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

using namespace tessora;

// The real recogniser reads the page's own "Kurz." back: upright, turned and on a page whose media box
// is set off and cropped, nothing is added, and the file stays as it is.
TEST(OwnText, APageWhoseOwnTextIsAllThatIsRecognisedKeepsItOnce) {
    REQUIRE_GERMAN_DATA();
    struct Case {
        const char* name;
        test::TextPage page;
    };
    test::TextPage upright;
    upright.lines = {"Kurz."};
    upright.fontPoints = 24;
    upright.start = QPointF(40, 100);
    test::TextPage turned = upright;
    turned.rotate = 90;
    test::TextPage setOff = upright;
    setOff.mediaBox = QRectF(-100, 50, 400, 300);
    setOff.cropBox = QRectF(0, 60, 200, 100);
    const std::vector<Case> cases{{"upright", upright}, {"turned", turned}, {"set off and cropped", setOff}};
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("kurz.pdf", test::textPagesPDF({c.page}));
        QString read;
        const SearchablePDFResult result = SearchablePDF::detail::makeSearchable(
            path, {"de-DE"}, {}, {}, [&](const QImage& image, const QStringList& languages) {
                OCRPageText page = VisionOCR::recognize(image, languages);
                read = page.text;
                return page;
            });
        EXPECT_EQ(read.simplified(), "Kurz.");  // it was recognised
        EXPECT_TRUE(result.data.isEmpty());
        EXPECT_EQ(result.recognizedPages, 0);
        EXPECT_EQ(result.pagesWithoutText, 0);
        EXPECT_EQ(result.text, "Kurz.");
    }
}

// Of the words recognised on such a page, those beside its own text are laid over the page; those on it
// or mostly over it are not.
TEST(OwnText, OnlyTheRecognisedWordsBesideThePagesOwnTextAreAdded) {
    test::TempDir dir;
    // "Kurz." in Helvetica 10 from (20, 150) on a page of 200 × 200 points: 20 to 43.3 across, about 148
    // to 157 up.
    const QString path = dir.write("kurz.pdf", test::textPDF({"Kurz."}));
    const auto word = [](const char* text, double x, double y, double w, double h) {
        return OCRTextWord{text, QRectF(x / 200, y / 200, w / 200, h / 200)};
    };
    OCRTextLine line{"Kurz. halb Rand Neu",
                     QRectF(0.1, 0.7, 0.8, 0.1),
                     0.9f,
                     {word("Kurz.", 20, 147, 25, 11), word("halb", 30, 147, 20, 10),
                      word("Rand", 50, 147, 20, 10), word("Neu", 100, 147, 20, 10)}};
    OCRTextLine below{"Zweite Zeile", QRectF(0.1, 0.3, 0.4, 0.05), 0.7f};
    const SearchablePDFResult result = SearchablePDF::detail::makeSearchable(
        path, {"de-DE"}, {}, {}, [&](const QImage&, const QStringList&) {
            return VisionOCR::pageText({line, below});
        });
    EXPECT_EQ(result.recognizedPages, 1);
    EXPECT_EQ(result.pagesWithoutText, 1);
    EXPECT_EQ(result.text.simplified(), "Kurz. Rand Neu Zweite Zeile");
}
