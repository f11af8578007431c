#pragma once

#include <QFont>
#include <QHash>
#include <QLabel>
#include <utility>

// A label of plain text in one of the views' text styles, in the palette's text colour or in the
// secondary colour, which it keeps in step when the palette changes (a switch to a dark theme).
// Its text either fits as it is, or wraps, or is shortened with "…" to the room a layout gives it:
//  - wrap(): at word boundaries, within at most a width; the height follows the wrapped width, so a
//    layout that offers more width never cuts the last lines. The height for a width is measured once
//    per text and font, so a long text (a licence) does not slow every layout pass down.
//  - elide(): on one line, shortened at its end (or in the middle, for paths).
//  - clamp(): on at most a number of lines, the last one ending in "…" when more text follows.
// A shortened label shows (QLabel::text()) as much of its whole text (fullText()) as fits; it asks for
// the width of its whole text but gives way to any narrower width a layout offers. While shortened, its
// tooltip is the whole text, unless it was given a tooltip of its own. A wrapped label of a bounded width
// whose lines are centred makes them even, so that no word stands alone on the last line. GUI thread only.
namespace tessora {

class TextLabel : public QLabel {
    Q_OBJECT

public:
    enum class Tone { primary, secondary };

    TextLabel(const QString& text, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);

    // Sets the whole text; the label shows what of it fits. Hides QLabel::setText, which would set the
    // shown text alone.
    void setText(const QString& text);
    const QString& fullText() const { return fullText_; }
    bool isShortened() const { return QLabel::text() != fullText_; }

    // Wraps at word boundaries within at most `maxWidth` pixels, each line aligned as given. A bounded
    // label asks for the width its wrapped lines take, so a layout can centre it.
    void wrap(Qt::Alignment alignment, int maxWidth = QWIDGETSIZE_MAX);
    // Keeps the text on one line, shortened with "…" at the given end (or in the middle). The label can
    // shrink to no width at all, or, with `keepEllipsis`, to the width of "…" and a character on each side.
    void elide(Qt::TextElideMode mode, bool keepEllipsis = false);
    // While an elided text is shortened at its end, its last `characters` stay after the "…" (the closing
    // quote of a quoted search text).
    void keepEnd(int characters);
    // Shows the text on at most `maxLines` lines of the label's width, aligned as given: it wraps at word
    // boundaries (anywhere inside a word longer than the width) and the last shown line ends in "…" when
    // more text follows. The height follows the width, and never more than the maximum width counts, so a
    // layout can centre a bounded label; its own width never holds a layout back.
    void clamp(int maxLines, Qt::Alignment alignment = Qt::AlignLeft);
    // The lines a clamped label shows at `width` pixels, joined by line feeds.
    QString clamped(int width) const;

    Tone tone() const { return tone_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Fit { whole, wrapped, elided, clamped };

    void applyTone();
    void showFitting();
    QString elided(int room) const;
    void showWholeAsToolTip(bool shortened);
    int horizontalFrame() const;
    int balancedWidth(int room) const;

    Tone tone_;
    QString fullText_;
    Fit fit_ = Fit::whole;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
    bool keepEllipsis_ = false;
    int maxLines_ = 1;
    int keptEnd_ = 0;
    // The tooltip the label gave itself for a shortened text; another one is the caller's own.
    QString wholeTextToolTip_;
    // Heights by width for the text and font they were measured with.
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable QHash<int, int> heights_;
    // The even width of a centred wrapped text, for the maximum width it was measured at.
    mutable std::pair<int, int> balanced_{-1, -1};
};

}  // namespace tessora
