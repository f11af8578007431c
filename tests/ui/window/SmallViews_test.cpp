/*
 * Checks the window's small widgets, mostly through the static functions that work out their
 * colours, texts and sizes, with tables of cases around each limit. Chips and badges are compared
 * as Capsule values, a list of coloured items on a fill, so no pixels are needed for them. Where
 * the drawing itself matters, as for the document icon, the prominent button and the application
 * icon, it is rendered into an image and single pixels are read. Real widgets are made for
 * tooltips, accessible names and how they behave in a layout.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "support/Printers.h"
#include "ui/window/AppIconView.h"
#include "ui/window/Color.h"
#include "ui/window/ConfidenceBadge.h"
#include "ui/window/DocumentIcon.h"
#include "ui/window/ProminentButton.h"
#include "ui/window/SuggestionChip.h"
#include "ui/window/TagChips.h"
#include "ui/window/WindowTestValues.h"

using namespace tessora;
using tessora::test::suggestion;

namespace {

// Reduces each item to one string, its symbol's name if it has one and its text otherwise, so that
// symbols and words can be compared in order in a single list.
QStringList texts(const Capsule& capsule) {
    QStringList result;
    for (const Capsule::Item& item : capsule.items)
        result.append(item.symbol.isEmpty() ? item.text : item.symbol);
    return result;
}

// Fixes the two roles by hand, so the expected colours do not depend on the style or the desktop
// the tests run on.
QPalette palette() {
    QPalette p;
    p.setColor(QPalette::PlaceholderText, QColor(0x70, 0x70, 0x70));
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    return p;
}

}  // namespace

TEST(DocumentIconTest, ColourAndLabelByExtension) {
    struct Case {
        const char* ext;
        QColor color;
        const char* label;
    };
    // Case does not matter for the colour, and the label is the first four characters in capitals,
    // as "markdown" gives "MARK". The argument is taken whole as the extension: "pdf.zip" is not
    // split at the dot, so it is grey and reads "PDF.". An empty one gives "DOC".
    const Case cases[] = {
        {"PDF", Color::brakkaRed(), "PDF"},    {"jpeg", Color::purple(), "JPEG"},
        {"HEIC", Color::purple(), "HEIC"},     {"markdown", Color::blue(), "MARK"},
        {"csv", Color::blue(), "CSV"},         {"Docx", Color::indigo(), "DOCX"},
        {"pages", Color::indigo(), "PAGE"},    {"webarchive", Color::brakkaOrange(), "WEBA"},
        {"htm", Color::brakkaOrange(), "HTM"}, {"zip", Color::gray(), "ZIP"},
        {"pdf.zip", Color::gray(), "PDF."},    {"", Color::gray(), "DOC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentIcon::color(c.ext), c.color) << c.ext;
        EXPECT_EQ(DocumentIcon::label(c.ext), c.label) << c.ext;
    }
}

TEST(DocumentIconTest, GeometryFollowsTheWidth) {
    // The measures grow with the width: 30 * 1.18 = 35.4 for the height, 30 * 0.18 = 5.4 for the
    // corner and 30 * 0.28 = 8.4 for the label. The widget needs whole pixels and rounds the
    // height up to 36.
    EXPECT_EQ(DocumentIcon::badgeSize(30), QSizeF(30, 35.4));
    EXPECT_DOUBLE_EQ(DocumentIcon::cornerRadius(30), 5.4);
    EXPECT_DOUBLE_EQ(DocumentIcon::labelSize(30), 8.4);
    const DocumentIcon icon("pdf", 30);
    EXPECT_EQ(icon.size(), QSize(30, 36));

    // Drawn: a faint fill of the colour inside, nothing outside the rounded corner.
    QImage image(30, 36, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared or the alpha values read below
    // would mean nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DocumentIcon::paint(painter, QRectF(0, 0, 30, 36), "pdf", 30, QPalette());
    painter.end();
    // A point inside the badge but away from its edge. The tolerance leaves room for rounding, as
    // an opacity of 0.14 is about 36 of 255 steps.
    const QColor inside = image.pixelColor(4, 8);
    EXPECT_NEAR(inside.alphaF(), 0.14, 0.03);
    EXPECT_GT(inside.red(), inside.green() * 3);
    // With a corner radius of 5.4 the outermost pixel lies fully outside the shape.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST(SuggestionChipTest, ColourFromTheThresholdAndFrom045) {
    struct Case {
        double confidence;
        double threshold;
        QColor color;
    };
    const QPalette p = palette();
    // Both limits belong to the better colour: 0.75 is green, 0.7499 is not, and 0.45 is still
    // orange. The threshold is decided first, so 0.35 at a threshold of 0.3 is green although it
    // is below 0.45.
    const Case cases[] = {
        {0.75, 0.75, Color::green()},        {0.7499, 0.75, Color::brakkaOrange()},
        {0.45, 0.75, Color::brakkaOrange()}, {0.449, 0.75, Color::secondary(p)},
        {0.35, 0.3, Color::green()},         {0.0, 0.0, Color::green()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestionChip::color(c.confidence, c.threshold, p), c.color)
            << c.confidence << " at " << c.threshold;
}

TEST(SuggestionChipTest, ArrowNameAndPercentWithThePathAsTooltip) {
    // 0.125 is 12.5 percent and rounds up to 13. It is below 0.45, hence the secondary colour in
    // the fill and, a little fainter, in the number. The no-break space keeps number and sign on
    // one line.
    const Capsule chip = SuggestionChip::capsuleOf(suggestion(0.125), 0.75, palette());
    EXPECT_EQ(texts(chip), (QStringList{"arrow.turn.down.right", "Rechnungen", "13\u00A0%"}));
    EXPECT_EQ(chip.fill, Color::withOpacity(Color::secondary(palette()), 0.12));
    EXPECT_EQ(chip.items[2].color, Color::withOpacity(Color::secondary(palette()), 0.85));

    // 0.004 rounds down to 0 and is still shown. The tooltip has the group's full path where the
    // chip shows its last part, and the accessible name spells the percent sign out.
    const SuggestionChip widget(suggestion(0.004), 0.75);
    EXPECT_EQ(widget.toolTip(), "Vorschlag: Finanzen › Rechnungen (0\u00A0%)");
    EXPECT_EQ(widget.accessibleName(), "Rechnungen 0 Prozent");
    EXPECT_GT(widget.sizeHint().width(), widget.sizeHint().height());
}

TEST(ConfidenceBadgeTest, WordColourAndPercentByConfidence) {
    struct Case {
        double confidence;
        bool trained;
        double threshold;
        const char* percent;
        const char* word;
        QColor color;
    };
    const QPalette p = palette();
    // At a threshold of 0.5 the middle word starts at 0.75 * 0.5 = 0.375, a value a double holds
    // exactly, so the limit itself is hit; 0.374 falls below it. Without enough training the word
    // and colour stay the same however high the value, as the 0.99 shows.
    const Case cases[] = {
        {0.5, true, 0.5, "50\u00A0%", "sicher", Color::green()},
        {0.375, true, 0.5, "38\u00A0%", "unsicher", Color::brakkaOrange()},
        {0.374, true, 0.5, "37\u00A0%", "sehr unsicher", Color::secondary(p)},
        {0.99, false, 0.5, "99\u00A0%", "wenig Training", Color::secondary(p)},
        {0.6, true, 0.8, "60\u00A0%", "sehr unsicher", Color::secondary(p)},  // 0.75 × 0.8 is a bit above 0.6
        {0.125, true, 0.1, "13\u00A0%", "sicher", Color::green()},
    };
    for (const Case& c : cases) {
        const Capsule badge = ConfidenceBadge::capsuleOf(c.confidence, c.trained, c.threshold, p);
        EXPECT_EQ(texts(badge), (QStringList{c.percent, "·", c.word})) << c.confidence;
        EXPECT_EQ(badge.items[0].color, c.color) << c.confidence;
        EXPECT_EQ(badge.fill, Color::withOpacity(c.color, 0.12)) << c.confidence;
    }
    const ConfidenceBadge widget(0.5, true, 0.5);
    EXPECT_EQ(widget.toolTip(), "Je höher der Wert, desto sicherer ist die Zuordnung.");
    EXPECT_EQ(widget.accessibleName(), "50 Prozent, sicher");
}

TEST(TagChipsTest, OneChipPerTagAndNoRoomWithoutTags) {
    const QPalette p = palette();
    const std::vector<Capsule> chips = TagChips::chips({"steuer", "2024"}, p);
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(texts(chips[0]), QStringList{"#steuer"});
    EXPECT_EQ(texts(chips[1]), QStringList{"#2024"});
    EXPECT_EQ(chips[0].items[0].color, Color::secondary(p));
    EXPECT_EQ(chips[0].fill, Color::withOpacity(Color::accent(p), 0.1));
    // The row is as wide as its chips plus a gap of 4 between them, with nothing added at either
    // end.
    EXPECT_DOUBLE_EQ(TagChips::rowSize({"steuer", "2024"}, p).width(),
                     chips[0].size().width() + 4 + chips[1].size().width());
    EXPECT_TRUE(TagChips::rowSize({}, p).isNull());

    // In a column, an empty row of tags adds neither height nor spacing.
    const auto columnHeight = [](TagChips* chips) {
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        // A fixed spacing, so that an empty row that still took part in the layout would show up
        // as 6 extra pixels.
        layout->setSpacing(6);
        layout->addWidget(new QLabel("oben"));
        if (chips) layout->addWidget(chips);
        layout->addWidget(new QLabel("unten"));
        return column.sizeHint().height();
    };
    const int without = columnHeight(nullptr);
    auto* empty = new TagChips({});
    EXPECT_EQ(columnHeight(empty), without);
    EXPECT_GT(columnHeight(new TagChips({"steuer"})), without);

    // A child of a parent that is not shown counts as hidden just when it was hidden explicitly.
    // Without the parent, isHidden() would be true for any widget not yet shown and prove nothing.
    QWidget parent;
    auto* changing = new TagChips({}, &parent);
    EXPECT_TRUE(changing->isHidden());
    changing->setTags({"a"});
    EXPECT_FALSE(changing->isHidden());
    changing->setTags({});
    EXPECT_TRUE(changing->isHidden());
}

// Styles shade a button's colour (Fusion lightens it) and light accents carry white titles: the button
// draws its fill itself, the accent moved just far enough from the title's colour that the title reads.
TEST(ProminentButtonTest, TheTitleReadsOnTheFillOnLightAndDarkPalettes) {
    QPalette light;
    light.setColor(QPalette::Highlight, QColor(48, 140, 198));
    light.setColor(QPalette::HighlightedText, Qt::white);
    const std::pair<const char*, QPalette> palettes[] = {{"light", light}, {"dark", test::darkPalette()}};
    for (const auto& [name, palette] : palettes) {
        ProminentButton button(QStringLiteral("Ablegen"));
        button.setPalette(palette);
        button.resize(120, 30);
        const QColor fill = ProminentButton::fillColour(button.palette());
        // The contrast is measured against the title colour of the same palette, so the rule holds
        // for light and dark titles alike.
        EXPECT_GE(Color::contrast(fill, palette.color(QPalette::HighlightedText)), 4.5) << name;
        // The hue runs from 0 to 1, so the fill may be lighter or darker than the accent but has
        // to stay recognisably the same colour.
        EXPECT_NEAR(fill.hslHueF(), palette.color(QPalette::Highlight).hslHueF(), 0.02) << name;
        const QImage image = button.grab().toImage();
        // Six pixels in from the left at half height lies on the fill, beside the title. The match
        // is exact, so any shading by the style would fail it.
        EXPECT_EQ(image.pixel(6, image.height() / 2), fill.rgb()) << name;
    }
}

TEST(AppIconViewTest, TheApplicationIconFillsTheSquare) {
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    // The device pixel ratio of 1.0 keeps the image at 64 by 64 pixels on high-resolution screens
    // too.
    const QImage image = icon.pixmap(QSize(64, 64), 1.0).toImage();
    ASSERT_EQ(image.size(), QSize(64, 64));
    // The row is given on a grid of 128 and scaled to the image: 110 * 64 / 128 = 55, halfway
    // across at 32.
    EXPECT_GT(image.pixelColor(32, 110 * 64 / 128).alpha(), 200) << "the tray";
    const AppIconView view(80);
    EXPECT_EQ(view.size(), QSize(80, 80));
}
