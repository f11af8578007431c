/*
 * Checks how a file's extension picks a preview and how the image, text and fallback previews
 * behave. The image and text previews read in the background: setURL() returns at once, the old
 * content stays, and imageChanged or textChanged tells that the result has been taken. The tests
 * therefore set up a signal spy, set the path and run the event loop before they look at the new
 * content. A file that can't be read or decoded leaves the preview without content and with its
 * busy indicator. The fallback preview is tested inside a real detail pane and also on its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "DetailFixture.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/ImagePreview.h"
#include "ui/detail/PreviewKind.h"
#include "ui/detail/TextFilePreview.h"
#include "ui/detail/UnsupportedPreview.h"
#include "ui/window/BusyIndicator.h"

namespace tessora {
namespace {

// Encodes a plain picture in memory. PNG is lossless, so the tests can compare a pixel with the
// fill colour exactly.
QByteArray png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// isVisibleTo() asks whether the indicator would show if the preview did, so this also works for a
// preview that was never shown.
bool busy(const QWidget& preview) { return preview.findChild<BusyIndicator*>()->isVisibleTo(&preview); }

TEST(PreviewKindTest, ChosenByTheExtensionInAnyCase) {
    struct Case {
        const char* ext;
        PreviewKind kind;
    };
    const Case cases[] = {
        {"pdf", PreviewKind::pdf},         {"PDF", PreviewKind::pdf},
        {"PNG", PreviewKind::image},       {"jpeg", PreviewKind::image},
        {"Tiff", PreviewKind::image},      {"gif", PreviewKind::image},
        {"bmp", PreviewKind::image},       {"md", PreviewKind::text},
        {"LOG", PreviewKind::text},        {"json", PreviewKind::text},
        {"tsv", PreviewKind::text},        {"webp", PreviewKind::unsupported},
        {"rtf", PreviewKind::unsupported}, {"docx", PreviewKind::unsupported},
        {"", PreviewKind::unsupported},
    };
    for (const Case& c : cases) EXPECT_EQ(previewKind(c.ext), c.kind) << c.ext;
    // HEIC only where an image plugin reads it.
    const bool heic = QImageReader::supportedImageFormats().contains("heic") ||
                      QImageReader::supportedImageFormats().contains("heif");
    EXPECT_EQ(previewKind("HEIC"), heic ? PreviewKind::image : PreviewKind::unsupported);
}

// The second argument stands in for the machine's list of readable formats, which makes the result
// independent of installed plugins. Either spelling will do: tif is accepted when only "tiff" is
// listed, heic when only "heif" is. With an empty list not even bmp counts as an image.
TEST(PreviewKindTest, AnImageWithoutAReaderIsUnsupported) {
    // A machine with the base plugins only: no TIFF, no HEIC reader.
    const QList<QByteArray> base{"bmp", "gif", "jpeg", "jpg", "png", "svg"};
    struct Case {
        const char* ext;
        PreviewKind kind;
    };
    const Case cases[] = {
        {"tif", PreviewKind::unsupported}, {"TIFF", PreviewKind::unsupported},
        {"heic", PreviewKind::unsupported}, {"JPG", PreviewKind::image},
        {"png", PreviewKind::image},       {"txt", PreviewKind::text},
    };
    for (const Case& c : cases) EXPECT_EQ(previewKind(c.ext, base), c.kind) << c.ext;
    EXPECT_EQ(previewKind("tif", {"tiff"}), PreviewKind::image);
    EXPECT_EQ(previewKind("heic", {"heif"}), PreviewKind::image);
    EXPECT_EQ(previewKind("bmp", {}), PreviewKind::unsupported);
}

class ImagePreviewTest : public ::testing::Test {
protected:
    // Declared before the preview and so destroyed after it: the preview never outlives the
    // directory its files are in.
    test::TempDir dir;
    ImagePreview preview{QString()};

    void SetUp() override {
        preview.resize(328, 228);  // room for 300 × 200 inside the padding
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    }

    // Shows the file and waits for its read to be taken.
    void show(const QString& path) {
        // wait() counts only signals that arrive while it runs, so this relies on setURL()
        // reporting its result later from the event loop. On a timeout ASSERT_TRUE leaves only
        // this helper, and the test body goes on.
        QSignalSpy taken(&preview, &ImagePreview::imageChanged);
        preview.setURL(path);
        ASSERT_TRUE(taken.wait(10000));
    }
};

TEST_F(ImagePreviewTest, DecodedAtTheSizeShownAndAgainWhenTheViewGrows) {
    show(dir.write("Gross.PNG", png({3000, 1000}, Qt::red)));
    ASSERT_FALSE(preview.image().isNull());
    EXPECT_FALSE(busy(preview));
    const double ratio = preview.devicePixelRatioF();
    // The bound is in device pixels: 3000 × 1000 fitted into 300 × 200 is 300 wide, times the
    // screen's ratio.
    EXPECT_LE(preview.image().width(), 300 * ratio);
    EXPECT_EQ(preview.image().pixelColor(10, 10), QColor(Qt::red));

    QSignalSpy taken(&preview, &ImagePreview::imageChanged);
    preview.resize(928, 628);
    ASSERT_TRUE(taken.wait(10000));
    // The view now has room for 900 × 600. More than 300 × ratio pixels can only come from a
    // second decoding, since the first picture had no more.
    EXPECT_GT(preview.image().width(), 300 * ratio);
    EXPECT_LE(preview.image().width(), 900 * ratio);

    // A small picture is read whole and not again when the view grows.
    show(dir.write("Klein.png", png({40, 30}, Qt::blue)));
    EXPECT_EQ(preview.image().size(), QSize(40, 30));
    QSignalSpy again(&preview, &ImagePreview::imageChanged);
    preview.resize(1200, 900);
    // All 40 × 30 pixels are already there, so a new read could add nothing; no signal within 400
    // ms stands for no read.
    EXPECT_FALSE(again.wait(400));
}

TEST_F(ImagePreviewTest, ThePreviousPictureStaysUntilTheNextIsReadAndABrokenOneLeavesTheIndicator) {
    show(dir.write("Rot.png", png({200, 100}, Qt::red)));
    const QString blue = dir.write("Blau.png", png({200, 100}, Qt::blue));
    // The PNG signature and header chunk take 33 bytes, so the first 60 still look like a PNG with
    // a valid size, but the pixel data is cut off.
    const QString broken = dir.write("Kaputt.png", png({200, 100}, Qt::green).left(60));

    preview.setURL(broken);
    EXPECT_EQ(preview.image().pixelColor(5, 5), QColor(Qt::red));
    preview.setURL(blue);
    // Polls the pixel and not the signal, because a signal alone would not tell which of the two
    // reads it belongs to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.image().pixelColor(5, 5) == QColor(Qt::blue); }, 10000));
    // The overtaken read of the broken file never replaces the newer picture.
    QTest::qWait(50);
    EXPECT_EQ(preview.image().pixelColor(5, 5), QColor(Qt::blue));

    show(broken);
    EXPECT_TRUE(preview.image().isNull());
    EXPECT_TRUE(busy(preview));
}

// A missing text and an empty one mean different things: std::nullopt says the file could not be
// read as UTF-8, an empty string that it has no content. The limit counts characters as a reader
// sees them, so a limit of 1 keeps the e together with its accent.
TEST(TextFilePreviewTest, ReadsUTF8OnlyAndShortensToTheLimit) {
    test::TempDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype limit;
        std::optional<QString> text;
        bool shortened;
    };
    // The Latin-1 literal is split before its e because a hex escape takes in all hex digits that
    // follow, and e is one.
    const Case cases[] = {
        {"empty", "", 10, QString(), false},
        {"utf-8", "Grüße\nvom See", 100, QStringLiteral("Grüße\nvom See"), false},
        {"latin-1",
         "Gr\xfc\xdf"
         "e",
         100, std::nullopt, false},
        {"limit", "äöüß", 3, QStringLiteral("äöü"), true},
        // Eight bytes are read for two characters: the cut falls inside the ß and is no error.
        {"cut inside a character", "aäöüß", 2, QStringLiteral("aä"), true},
        {"combining mark kept with its letter", "e\xcc\x81tude", 1, QStringLiteral("e\u0301"), true},
    };
    for (const Case& c : cases) {
        const TextFilePreview::Content content = TextFilePreview::read(dir.write(c.name, c.bytes), c.limit);
        EXPECT_EQ(content.text, c.text) << c.name;
        EXPECT_EQ(content.shortened, c.shortened) << c.name;
    }
    EXPECT_FALSE(TextFilePreview::read(dir.file("fehlt.txt")).text);
}

// Lengths are in UTF-16 units, and a line of exactly n is left whole. 2n + 5 letters become n, n
// and 5. After n - 1 letters the emoji would fill units n and n + 1, so the cut moves in front of
// it and the first piece stays one short.
TEST(TextFilePreviewTest, OverlongLinesAreShownInPiecesWithEveryCharacterKept) {
    constexpr qsizetype n = TextFilePreview::maxLineLength;
    const QString emoji = QStringLiteral("\U0001F600");  // two UTF-16 units
    struct Case {
        const char* name;
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"short lines stay", "kurz\n" + QString(n, 'a'), {"kurz", QString(n, 'a')}},
        {"a long line",
         QString(2 * n + 5, 'b') + "\nEnde",
         {QString(n, 'b'), QString(n, 'b'), "bbbbb", "Ende"}},
        {"no cut inside a character", QString(n - 1, 'c') + emoji + "d", {QString(n - 1, 'c'), emoji + "d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFilePreview::breakLongLines(c.text).split('\n'), c.lines) << c.name;
}

TEST(TextFilePreviewTest, EmptyTextShowsAnEmptyPageLatin1KeepsTheIndicator) {
    test::TempDir dir;
    // The braces matter: with QString() in the parentheses this line would declare a function.
    TextFilePreview preview(QString{});
    const auto show = [&](const QString& path) {
        QSignalSpy taken(&preview, &TextFilePreview::textChanged);
        preview.setURL(path);
        return taken.wait(10000);
    };
    ASSERT_TRUE(show(dir.write("leer.txt", "")));
    EXPECT_TRUE(preview.hasText());
    // An empty file counts as read, so hasText() must be true here though the text is empty;
    // otherwise the indicator would stay for good.
    EXPECT_EQ(preview.text(), "");
    EXPECT_FALSE(busy(preview));

    ASSERT_TRUE(show(dir.write("notiz.md", "# Einkauf\nMilch")));
    EXPECT_EQ(preview.text(), "# Einkauf\nMilch");
    const auto* editor = preview.findChild<QPlainTextEdit*>();
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_TRUE(editor->textInteractionFlags() & Qt::TextSelectableByMouse);

    // The old text stays while the next file is read; Latin-1 is not UTF-8.
    QSignalSpy taken(&preview, &TextFilePreview::textChanged);
    preview.setURL(dir.write("alt.txt",
                             "Gr\xfc\xdf"
                             "e"));
    EXPECT_EQ(preview.text(), "# Einkauf\nMilch");
    ASSERT_TRUE(taken.wait(10000));
    EXPECT_FALSE(preview.hasText());
    EXPECT_TRUE(busy(preview));
}

TEST(TextFilePreviewTest, AFileLongerThanTheLimitSaysItIsShortened) {
    test::TempDir dir;
    // One line without a break, shown: laid out whole it would hold the GUI thread for minutes.
    const QByteArray bytes(TextFilePreview::maxCharacters, 'x');
    TextFilePreview preview(QString{});
    preview.resize(600, 400);
    preview.show();
    QSignalSpy taken(&preview, &TextFilePreview::textChanged);
    preview.setURL(dir.write("lang.json", bytes + "Ende"));
    ASSERT_TRUE(taken.wait(30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview.isShortened());
    // The preview breaks the overlong line into pieces, so the added line breaks have to go before
    // the comparison. What is left is the limit's worth of x, without the four letters of "Ende".
    EXPECT_EQ(preview.text().remove('\n'), QString(bytes));
    const auto* notice = preview.findChild<QLabel*>("shortenedNotice");
    EXPECT_TRUE(notice->isVisibleTo(&preview));
    EXPECT_EQ(notice->text(), "Die Vorschau ist gekürzt: Sie zeigt die ersten 2.000.000 Zeichen der Datei.");

    preview.setURL(dir.write("kurz.log", "Ende"));
    ASSERT_TRUE(taken.wait(10000));
    EXPECT_FALSE(notice->isVisibleTo(&preview));
}

class UnsupportedPreviewTest : public test::DetailFixture {
protected:
    // Owns the preview that showDocument() returns, so that pointer is valid only until the next
    // call. As a member of the derived class it is destroyed before the fixture's model, which it
    // refers to.
    std::unique_ptr<DocumentDetailView> pane;

    // The pane of a new document with the extension, and its preview for files without one.
    UnsupportedPreview* showDocument(const QString& ext) {
        openLibrary();
        id = addDocument({.name = "Brief", .ext = ext});
        model->reloadAll();
        pane = std::make_unique<DocumentDetailView>(*model, document(id));
        // Null if the pane chose another kind of preview, which is why the tests check the pointer
        // first.
        return qobject_cast<UnsupportedPreview*>(pane->preview());
    }
    qint64 id = 0;
};

TEST_F(UnsupportedPreviewTest, OffersTheDefaultApplication) {
    const UnsupportedPreview* unsupported = showDocument("rtf");
    ASSERT_NE(unsupported, nullptr);
    EXPECT_EQ(unsupported->findChild<QLabel*>()->text(), "Für diesen Dateityp gibt es keine Vorschau.");
    EXPECT_EQ(unsupported->openButton()->text(), "In der Standard-App öffnen");

    // Narrower than its one line, the note wraps and gets the height of all its lines.
    UnsupportedPreview preview(*model, document(id));
    preview.resize(180, 400);
    preview.show();
    QApplication::processEvents();
    const QLabel* note = preview.findChild<QLabel*>("noPreviewNote");
    ASSERT_NE(note, nullptr);
    // The first check proves that the text can't fit on one line at this width; without it the
    // height checks would say little about wrapping.
    EXPECT_LT(note->width(), note->fontMetrics().horizontalAdvance(note->text()));
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_GE(note->height(), 2 * note->fontMetrics().height());
}

// Waits for the model's openExternally(), which the document commands bring.
TEST_F(UnsupportedPreviewTest, OpensTheStoredFileAndNothingOnceItHasGone) {
    UnsupportedPreview* unsupported = showDocument("webp");
    ASSERT_NE(unsupported, nullptr);
    const QString stored = *library->files().existingFile(document(id).uuid, document(id).filename);
    unsupported->openButton()->click();
    EXPECT_EQ(panels->opened, QStringList{stored});
    QFile::remove(stored);
    unsupported->openButton()->click();
    // The same single entry as before: the second click found no file and must not have added
    // another path.
    EXPECT_EQ(panels->opened, QStringList{stored});
}

}  // namespace
}  // namespace tessora
