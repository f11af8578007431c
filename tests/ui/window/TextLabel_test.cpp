/*
 * Checks TextLabel, a label that colours its text by tone and can elide, clamp or wrap it, along
 * with LinkButton's colour. Palettes are set on a parent window and the resulting colours read
 * from the children. Sizes are compared with font metrics or with the label's own hints, so the
 * expectations hold for whatever font is installed. Tests that depend on a layout show the window
 * and process events first, because widths are only final after that.
 */
#include "ui/window/TextLabel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextLayout>
#include <QVBoxLayout>

#include "ui/window/Color.h"
#include "ui/window/LinkButton.h"
#include "ui/window/TextStyle.h"

using namespace tessora;

namespace {

// Sets just the roles the tones and links are derived from; the others keep their defaults.
QPalette paletteWith(const QColor& text, const QColor& placeholder, const QColor& highlight) {
    QPalette palette;
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    palette.setColor(QPalette::Highlight, highlight);
    return palette;
}

}  // namespace

TEST(TextLabelTest, SecondaryAndLinkColoursFollowAChangeOfThePalette) {
    QWidget window;
    auto* secondary = new TextLabel("Hinweis", QFont(), TextLabel::Tone::secondary, &window);
    auto* primary = new TextLabel("Titel", QFont(), TextLabel::Tone::primary, &window);
    auto* link = new LinkButton("Lizenzen", &window);
    // The second round replaces a palette already in use, so a colour worked out once at
    // construction would fail there.
    for (const QPalette& palette : {paletteWith(Qt::black, QColor("#777777"), QColor("#3daee9")),
                                    paletteWith(Qt::white, QColor("#a0a0a0"), QColor("#1d99f3"))}) {
        // The children inherit the window's palette, and their own colours have to be worked out
        // again from it without being asked.
        window.setPalette(palette);
        EXPECT_EQ(secondary->palette().color(QPalette::WindowText), Color::secondary(palette));
        EXPECT_EQ(primary->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
        EXPECT_EQ(link->palette().color(QPalette::ButtonText), Color::accent(palette));
    }
}

// On a view's background a label draws in the text role, which must be secondary too.
TEST(TextLabelTest, ASecondaryLabelOnAViewsBackgroundStaysSecondary) {
    QWidget emptyList;
    emptyList.setBackgroundRole(QPalette::Base);
    emptyList.setPalette(paletteWith(Qt::black, QColor("#777777"), QColor("#3daee9")));
    auto* label = new TextLabel("Keine Dokumente", QFont(), TextLabel::Tone::secondary, &emptyList);
    auto* elided = new TextLabel("Keine Dokumente", QFont(), TextLabel::Tone::secondary, &emptyList);
    elided->elide(Qt::ElideRight);
    // Reads the role each label really draws with, so the plain and the elided label are both
    // checked on the colour that is seen.
    for (const TextLabel* shown : {label, elided})
        EXPECT_EQ(shown->palette().color(shown->foregroundRole()), QColor("#777777"));
}

// A shortened label asks for its whole text's width and may be given none.
TEST(TextLabelTest, AnElidedLabelDrawsOnOneLineInTheWidthItIsGiven) {
    TextLabel label("Rechnung Stadtwerke 2024-03.pdf", QFont(), TextLabel::Tone::primary);
    // Taken before elide(), as the reference for the width the label should still ask for
    // afterwards.
    const int whole = label.sizeHint().width();
    label.elide(Qt::ElideMiddle);
    // Up to the rounding of the text's width.
    EXPECT_NEAR(label.sizeHint().width(), whole, 1);
    // A minimum of 0 lets a layout squeeze the label as far as it needs to.
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
    // One line of a plain QLabel plus the label's own top margin.
    EXPECT_EQ(label.sizeHint().height(), QLabel("x").sizeHint().height() + label.contentsMargins().top());
}

TEST(TextLabelTest, ABoundedWrappingLabelIsAsHighAsItsTextNeedsAtItsOwnWidth) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new TextLabel(QString("Ein langer Hinweis, der umbrechen muss. ").repeated(12), QFont(),
                                TextLabel::Tone::secondary, &window);
    // Limits the label to 200 pixels although the window is 900 wide.
    label->wrap(Qt::AlignHCenter, 200);
    layout->addWidget(label);
    window.resize(900, 100);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(label->width(), 200);
    // Above the bound the extra width is not used, so the height for 900 must be that for 200; a
    // height for the full 900 would be too small and cut the text off.
    EXPECT_EQ(label->heightForWidth(900), label->heightForWidth(200));
    EXPECT_GE(window.heightForWidth(900), label->heightForWidth(200));
}

// A shortened text is shortened where it says least, and shows whole as the tooltip unless the label
// has a tooltip of its own.
TEST(TextLabelTest, AShortenedTextKeepsItsEndAndShowsWholeAsItsTooltip) {
    const QString whole = QStringLiteral("Treffer für „Mobilfunkrechnung Dezember“");
    TextLabel label(whole, QFont(), TextLabel::Tone::secondary);
    label.elide(Qt::ElideRight);
    // Keeps the last character, here the closing quotation mark, behind the ellipsis.
    label.keepEnd(1);
    label.show();
    // Just wide enough for a text cut within the quoted word, so both the beginning and the kept
    // end can be checked.
    label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("Treffer für „Mobilfunk…“")), 20);
    EXPECT_TRUE(label.isShortened());
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("Treffer für „Mobil"))) << label.text().toStdString();
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("…“"))) << label.text().toStdString();
    EXPECT_EQ(label.toolTip(), whole);
    // The size hint still speaks for the whole text, so growing to it brings the text back and
    // removes the automatic tooltip.
    label.resize(label.sizeHint().width() + 10, 20);
    EXPECT_EQ(label.text(), whole);
    EXPECT_EQ(label.toolTip(), "");

    // A tooltip set from outside has precedence: shortening must not replace it.
    label.setToolTip(QStringLiteral("Eigener Hinweis"));
    label.resize(40, 20);
    EXPECT_TRUE(label.isShortened());
    EXPECT_EQ(label.toolTip(), "Eigener Hinweis");

    TextLabel clamped(QString("Ein langer Kommentar, der zwei Zeilen füllt. ").repeated(4), QFont(),
                      TextLabel::Tone::secondary);
    // A text clamped to two lines follows the same tooltip rule as an elided one.
    clamped.clamp(2);
    clamped.show();
    clamped.resize(150, 60);
    EXPECT_TRUE(clamped.isShortened());
    EXPECT_EQ(clamped.toolTip(), clamped.fullText());
}

// The lines of a centred text within a bounded width come out even: no word stands alone on the last.
TEST(TextLabelTest, ACentredWrappedTextHasEvenLines) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    const QString text =
        QStringLiteral("Kostenlose Beta. Bitte legen Sie regelmäßig eine Sicherung Ihrer Bibliothek an.");
    auto* label = new TextLabel(text, QFont(), TextLabel::Tone::primary, &window);
    // Everything but the final "an." fits this width, so plain line breaking would leave that word
    // alone on the second line.
    const int bound =
        label->fontMetrics().horizontalAdvance(text) - label->fontMetrics().horizontalAdvance("an.");
    label->wrap(Qt::AlignHCenter, bound);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    window.resize(bound + 200, 200);
    window.show();
    QApplication::processEvents();
    // Breaks the text again at the width the label took, to learn which words stand on which line.
    QTextLayout lines(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    lines.setTextOption(option);
    lines.beginLayout();
    QStringList shown;
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    lines.endLayout();
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    // Three spaces mean at least four words on the last line.
    EXPECT_GE(shown.last().count(' '), 3) << shown.join(" | ").toStdString();
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

TEST(TextLabelTest, TheMarksOfCapitalUmlautsLieInsideTheLabel) {
    // Small, semi-bold capitals as the inspector's section headings draw them.
    for (const QFont& font : {TextStyle::caption2(QFont::DemiBold), TextStyle::caption(), TextStyle::body()}) {
        for (const QString text : {"STICHWÖRTER", "OCR-QUALITÄT"}) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(font.pointSizeF()));
            TextLabel label(text, font, TextLabel::Tone::secondary);
            label.resize(label.sizeHint());
            const QFontMetrics metrics(label.font());
            // The contents rectangle already leaves out the label's margins, which is where room
            // for the marks can come from.
            const QRect area = label.contentsRect();
            // QLabel centres its line vertically in the area it has.
            const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
            // The bounding rectangle is relative to the baseline, so its top is negative. With a
            // baseline at 13 and a top of -12 the marks begin at row 1; a sum below 0 would put
            // them outside the label.
            EXPECT_GE(baseline + metrics.boundingRect(text).top(), 0);
        }
    }
}
