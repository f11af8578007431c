#include "ui/window/Symbols.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include "support/Printers.h"

using namespace tessora;

namespace {

// Counts the pixels that are not transparent.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    return count;
}

struct SymbolsTest : ::testing::Test {
    static void SetUpTestSuite() { Symbols::installIconTheme(); }
};

}  // namespace

TEST_F(SymbolsTest, EverySymbolShowsAnIconWithoutADesktopTheme) {
    QSet<QString> seen;
    for (const auto& [symbol, name] : Symbols::table()) {
        EXPECT_FALSE(seen.contains(symbol)) << symbol.toStdString() << " twice";
        seen.insert(symbol);
        const QIcon icon = Symbols::icon(symbol);
        ASSERT_FALSE(icon.isNull()) << symbol.toStdString() << " → " << name.toStdString();
        EXPECT_GT(opaquePixels(icon.pixmap(QSize(16, 16), 1.0).toImage()), 10) << symbol.toStdString();
    }
    EXPECT_TRUE(Symbols::icon("no.such.symbol").isNull());
    EXPECT_EQ(Symbols::themeName("no.such.symbol"), "");
    EXPECT_EQ(Symbols::themeName("tray.and.arrow.down"), "mail-receive");
}

TEST_F(SymbolsTest, BreezeServesWhatTheDesktopThemeLacks) {
    const QString before = QIcon::themeName();
    QIcon::setThemeName("hicolor");  // a theme without any of these icons
    for (const auto& [symbol, name] : Symbols::table())
        EXPECT_FALSE(Symbols::icon(symbol).isNull()) << symbol.toStdString() << " → " << name.toStdString();
    QIcon::setThemeName(before);

    // Installing again adds nothing twice.
    const QStringList paths = QIcon::fallbackSearchPaths();
    Symbols::installIconTheme();
    EXPECT_EQ(QIcon::fallbackSearchPaths(), paths);
}

TEST_F(SymbolsTest, TintedSymbolsAreDrawnInTheirColourOnly) {
    const QColor orange(0x94, 0x47, 0x00);
    const QImage image = Symbols::tinted("text.viewfinder", 16, orange, 2.0).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 255) continue;
            ++coloured;
            EXPECT_EQ(c.rgb(), orange.rgb());
        }
    EXPECT_GT(coloured, 20);
    EXPECT_TRUE(Symbols::tinted("no.such.symbol", 16, orange).isNull());
}

TEST_F(SymbolsTest, FilledSymbolsKeepTheirMarkCutOut) {
    // The theme draws these as coloured shapes with a white mark; tinted, the mark stays visible as a
    // hole instead of being filled like the shape around it.
    const QColor green(0x1E, 0x80, 0x3C);
    for (const char* symbol : {"checkmark.circle.fill", "exclamationmark.triangle.fill"}) {
        SCOPED_TRACE(symbol);
        const QImage image = Symbols::tinted(symbol, 32, green).toImage();
        int opaque = 0, holes = 0;
        // A hole is a clear pixel with opaque ones on both sides of its row.
        for (int y = 0; y < image.height(); ++y) {
            int first = image.width(), last = -1;
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 200) {
                    ++opaque;
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            for (int x = first + 1; x < last; ++x)
                if (image.pixelColor(x, y).alpha() < 40) ++holes;
        }
        EXPECT_GT(opaque, 200);
        EXPECT_GT(holes, 10);
    }
    // A filled symbol without a white mark is drawn whole.
    const QImage plain = Symbols::tinted("arrow.down.doc.fill", 32, green).toImage();
    int opaque = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) opaque += plain.pixelColor(x, y).alpha() > 200;
    EXPECT_GT(opaque, 40);
}
