#pragma once

#include <QFont>
#include <QHash>
#include <QLabel>
#include <optional>

// A label of plain text in one of the views' text styles, in the palette's text colour or in the
// secondary colour, which it keeps in step when the palette changes (a switch to a dark theme).
// Wrapping labels may be bounded in width: their height then follows the wrapped width, so a layout
// that offers more width never cuts their last lines. The height for a width is measured once per text
// and font, so a long text (a licence) does not slow every layout pass down. GUI thread only.
namespace tessora {

class TextLabel : public QLabel {
    Q_OBJECT

public:
    enum class Tone { primary, secondary };

    TextLabel(const QString& text, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);

    // Wraps at word boundaries within at most `maxWidth` pixels, each line aligned as given. A bounded
    // label asks for the width its wrapped lines take, so a layout can centre it.
    void wrap(Qt::Alignment alignment, int maxWidth = QWIDGETSIZE_MAX);
    // Keeps the text on one line, shortened with "…" at the given end (or in the middle) where the layout
    // gives it less width than it asks for; such a label can shrink to no width at all.
    void elide(Qt::TextElideMode mode);

    Tone tone() const { return tone_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTone();

    Tone tone_;
    std::optional<Qt::TextElideMode> elide_;
    // Heights by width for the text and font they were measured with.
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable QHash<int, int> heights_;
};

}  // namespace tessora
