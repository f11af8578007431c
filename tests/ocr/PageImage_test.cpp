// A page that shows nothing but one image (a scan), whole, is recognised from that image as the file
// holds it, at its own resolution, and what is found is placed through the image's place on the page; any
// other page is drawn at 300 dpi.
#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QBuffer>
#include <QPainter>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "ocr/SearchablePDF.h"
#include "ocr/VisionOCR.h"
#include "platform/PDFText.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

// An image of `size` pixels with text and a grey ramp, so that any resampling changes pixels.
QImage pattern(QSize size) {
    QImage image(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.scanLine(y)[x] = uchar((x * 7 + y * 13) % 256);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size.height() / 4);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("Rechnung 42"));
    return image;
}

// The pixels that differ between the two images, compared in greyscale; -1 for images of other sizes.
qsizetype differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8),
                 gb = b.convertToFormat(QImage::Format_Grayscale8);
    qsizetype differing = 0;
    for (int y = 0; y < ga.height(); ++y)
        for (int x = 0; x < ga.width(); ++x) differing += ga.constScanLine(y)[x] != gb.constScanLine(y)[x];
    return differing;
}

}  // namespace

TEST(PageImage, AnImageOnlyPageIsRecognisedFromItsImageAtItsOwnResolution) {
    const QImage image = pattern(QSize(600, 300));
    const QTransform quarter = QTransform().rotate(90);
    const auto imagePage = [](const QImage& shown, QSizeF size, QRectF placement = {}, std::string more = {},
                              std::optional<QRectF> crop = {}, int rotate = 0) {
        return test::ImagePage{shown, size, placement, std::move(more), crop, rotate, {}, false};
    };
    // The image as a JPEG, as scanners store it, and as the recogniser is to get it: decoded as it is,
    // not drawn again.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 75);
    const QImage decoded = QImage::fromData(jpeg, "JPG");
    test::ImagePage asJPEG = imagePage(image, QSizeF(144, 72));
    asJPEG.jpeg = jpeg;
    test::ImagePage asJPEGTurned =
        imagePage(decoded.transformed(quarter.inverted()), QSizeF(72, 144), {}, {}, {}, 90);
    QByteArray turnedJPEG;
    QBuffer turnedBuffer(&turnedJPEG);
    turnedBuffer.open(QIODevice::WriteOnly);
    asJPEGTurned.image.save(&turnedBuffer, "JPG", 75);
    asJPEGTurned.jpeg = turnedJPEG;
    test::ImagePage inverted = imagePage(image, QSizeF(144, 72));
    inverted.inverted = true;
    // The recogniser gets the image pixel for pixel where it covers the page from its corner; set off on
    // the page or cropped, its pixels fall between those of the drawing, which blends them.
    struct Case {
        const char* name;
        test::ImagePage pdf;
        QSize size;      // what the recogniser gets
        QImage exactly;  // its pixels, where they are the image's
        double dpi;      // the resolution the recogniser is told
        QRectF covered;  // the part of the shown page the image covers, in points from its lower left
    };
    const std::vector<Case> cases{
        {"whole page at 300 dpi", imagePage(image, QSizeF(144, 72)), image.size(), image, 300,
         QRectF(0, 0, 144, 72)},
        {"whole page at 400 dpi", imagePage(image, QSizeF(108, 54)), image.size(), image, 400,
         QRectF(0, 0, 108, 54)},
        {"stored turned, the page turned back by /Rotate",
         imagePage(image.transformed(quarter.inverted()), QSizeF(72, 144), {}, {}, {}, 90), image.size(),
         image, 300, QRectF(0, 0, 144, 72)},
        {"a JPEG", asJPEG, image.size(), decoded, 300, QRectF(0, 0, 144, 72)},
        {"a JPEG, stored turned", asJPEGTurned, image.size(),
         QImage::fromData(turnedJPEG, "JPG").transformed(quarter), 300, QRectF(0, 0, 144, 72)},
        {"stored inverted with a decode array: as the page shows it", inverted, image.size(), image, 300,
         QRectF(0, 0, 144, 72)},
        {"set on part of the page",
         imagePage(image, QSizeF(400, 300), QRectF(100, 50, 144, 72)),
         image.size(),
         {},
         300,
         QRectF(100, 50, 144, 72)},
        {"cropped: the part shown",
         imagePage(image, QSizeF(144, 72), {}, {}, QRectF(36, 18, 72, 36)),
         QSize(300, 150),
         {},
         300,
         QRectF(0, 0, 72, 36)},
        {"at 150 dpi: drawn at 300",
         imagePage(image, QSizeF(288, 144)),
         QSize(1200, 600),
         {},
         300,
         QRectF(0, 0, 288, 144)},
        {"with a line drawn beside it: drawn at 300",
         imagePage(image, QSizeF(108, 54), {}, "0 0 m 10 10 l S\n"),
         QSize(450, 225),
         {},
         300,
         QRectF(0, 0, 108, 54)},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("bild.pdf", test::imagePagePDF(c.pdf));
        QImage got;
        const SearchablePDFResult result = SearchablePDF::detail::makeSearchable(
            path, {"de-DE"}, {}, {}, [&](const QImage& drawn, const QStringList&) {
                got = drawn;
                // One word over the middle half of the image.
                return VisionOCR::pageText({{"Mitte",
                                             QRectF(0.25, 0.25, 0.5, 0.5),
                                             1.0f,
                                             {{"Mitte", QRectF(0.25, 0.25, 0.5, 0.5)}}}});
            });
        EXPECT_EQ(got.size(), c.size);
        if (!c.exactly.isNull()) {
            EXPECT_EQ(differingPixels(got, c.exactly), 0);
        }
        EXPECT_NEAR(got.dotsPerMeterX() * 0.0254, c.dpi, 0.5);
        EXPECT_NEAR(got.dotsPerMeterY() * 0.0254, c.dpi, 0.5);

        // The word lies over the middle half of the image where the page shows it.
        const std::unique_ptr<Poppler::Document> document = PDFText::openData(result.data);
        ASSERT_TRUE(document);
        const std::unique_ptr<Poppler::Page> page = document->page(0);
        const std::vector<std::unique_ptr<Poppler::TextBox>> words = page->textList();
        ASSERT_EQ(words.size(), 1u);
        const QRectF box = words[0]->boundingBox();
        const double shownHeight = page->pageSizeF().height();
        const QRectF& at = c.covered;
        EXPECT_NEAR(box.left(), at.x() + at.width() / 4, 0.5);
        EXPECT_NEAR(box.right(), at.x() + at.width() * 3 / 4, 0.5);
        EXPECT_NEAR(shownHeight - box.center().y(), at.y() + at.height() / 2, at.height() / 8);
    }
}

namespace {

// Whether every pixel of the image's rows from `top` to `bottom` (shares of its height) is white.
bool whiteBetween(const QImage& image, double top, double bottom) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = int(top * grey.height()); y < int(bottom * grey.height()); ++y)
        for (int x = 0; x < grey.width(); ++x)
            if (grey.constScanLine(y)[x] < 200) return false;
    return true;
}

}  // namespace

// A page that hides part of its one image, or may change its pixels (a clip, a graphics state, optional
// content that is off), is recognised as it shows the image, not from the pixels the file holds: words
// it does not show are not read. A clip that leaves the image whole and a graphics state that does not
// touch its pixels keep the image as the file holds it.
TEST(PageImage, APageThatHidesPartOfItsImageIsRecognisedAsItShowsIt) {
    const QImage image =
        test::drawScan(test::ScanPage{QSizeF(400, 200), {"Sichtbar", "", "", "Geheim"}, 20});
    ASSERT_FALSE(whiteBetween(image, 0.5, 1.0));
    struct Case {
        const char* name;
        std::string before, after;  // around the page's content
        std::string resources;      // entries of its resources
        bool offLayer = false;      // the catalog has the optional-content group /oc1 off
        bool imageInLayer = false;  // the image belongs to that group
        double hiddenFrom;          // the share of the image from the top on that the page hides (1: none)
    };
    const std::vector<Case> cases{
        {"a clip around the whole image", "q 0 0 400 200 re W n\n", "Q\n", "", false, false, 1},
        {"a clip of its upper half", "q 0 100 400 100 re W n\n", "Q\n", "", false, false, 0.5},
        {"an even-odd clip of its upper half", "q 0 100 400 100 re W* n\n", "Q\n", "", false, false, 0.5},
        {"a clip of its upper half drawn as a path", "q 0 100 m 400 100 l 400 200 l 0 200 l h W n\n", "Q\n",
         "", false, false, 0.5},
        {"a graphics state that sets a line width", "/G0 gs\n", "", "/ExtGState << /G0 << /LW 2 >> >>", false,
         false, 1},
        {"a graphics state that makes it transparent", "/G0 gs\n", "",
         "/ExtGState << /G0 << /ca 0 /CA 0 >> >>", false, false, 0},
        {"in optional content that is off", "/OC /oc1 BDC\n", "EMC\n", "", true, false, 0},
        {"an image of optional content that is off", "", "", "", true, true, 0},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray plain =
            test::imagePagePDF(test::ImagePage{image, QSizeF(400, 200), {}, {}, {}, 0, {}, false});
        QPDF pdf;
        pdf.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
        QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle();
        QPDFObjectHandle content = page.getKey("/Contents");
        const std::shared_ptr<Buffer> drawn = content.getStreamData();
        const std::string drawing(reinterpret_cast<const char*>(drawn->getBuffer()), drawn->getSize());
        content.replaceStreamData(c.before + drawing + c.after, QPDFObjectHandle::newNull(),
                                  QPDFObjectHandle::newNull());
        QPDFObjectHandle resources = page.getKey("/Resources");
        if (!c.resources.empty())
            for (auto [key, value] : QPDFObjectHandle::parse("<< " + c.resources + " >>").ditems())
                resources.replaceKey(key, value);
        if (c.offLayer) {
            QPDFObjectHandle group =
                pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Aus) >>"));
            QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
            properties.replaceKey("/oc1", group);
            resources.replaceKey("/Properties", properties);
            QPDFObjectHandle configuration = QPDFObjectHandle::parse("<< /OCGs [] /D << /OFF [] >> >>");
            configuration.getKey("/OCGs").appendItem(group);
            configuration.getKey("/D").getKey("/OFF").appendItem(group);
            pdf.getRoot().replaceKey("/OCProperties", configuration);
            if (c.imageInLayer)
                resources.getKey("/XObject").getKey("/Im0").getDict().replaceKey("/OC", group);
        }
        const QString path = dir.write("verdeckt.pdf", test::written(pdf));
        QImage got;
        SearchablePDF::detail::makeSearchable(path, {"de-DE"}, {}, {},
                                              [&](const QImage& shown, const QStringList&) {
                                                  got = shown;
                                                  return OCRPageText{};
                                              });
        ASSERT_EQ(got.size(), image.size());
        if (c.hiddenFrom >= 1) {
            EXPECT_EQ(differingPixels(got, image), 0);
            continue;
        }
        EXPECT_TRUE(whiteBetween(got, c.hiddenFrom, 1.0));
        EXPECT_EQ(whiteBetween(got, 0, c.hiddenFrom), c.hiddenFrom == 0);
    }
}
