#pragma once

#include <QFont>

// The text styles the views name, made from the application font. Sizes are device-independent
// pixels. GUI thread only.
namespace tessora::TextStyle {

// The application font.
QFont body();
// The application font scaled as the platform's small font is to its general font (0.8 where the
// platform names no smaller font); "caption" and "caption 2" are the same size here.
QFont caption(QFont::Weight weight = QFont::Normal);
QFont caption2(QFont::Weight weight = QFont::Normal);
// The application font scaled as body text of 13 is to 11: lines a little smaller than body text, such
// as a group's path in a headline of captions.
QFont subheadline(QFont::Weight weight = QFont::Normal);
// The application's family at a size in device-independent pixels, fractions kept.
QFont system(qreal pixels, QFont::Weight weight = QFont::Normal);

// The application font scaled as body text of 13 is to 12 (callout), 22 (title), 17 (title 2) and 26
// (large title); the headline is body text in semi-bold.
QFont callout(QFont::Weight weight = QFont::Normal);
QFont headline();
QFont title(QFont::Weight weight = QFont::Normal);
QFont title2(QFont::Weight weight = QFont::Normal);
QFont largeTitle(QFont::Weight weight = QFont::Normal);

// The style's size and weight in the system's fixed-pitch family, for texts whose columns matter.
QFont monospaced(const QFont& style);

// The whole pixels one line of the text takes in the font, rounded up: a text shortened with "…" to that
// width stays whole (the rounded width of QFontMetrics may fall a fraction short and cut the text).
int lineWidth(const QFont& font, const QString& text);

// The application font scaled as body text of 13 is to 15: the third title style, for a document's
// name above its preview.
QFont title3(QFont::Weight weight = QFont::Normal);

}  // namespace tessora::TextStyle
