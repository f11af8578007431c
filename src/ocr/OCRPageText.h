#pragma once

#include <QLineF>
#include <QRectF>
#include <QString>
#include <vector>

namespace tessora {

// One recognised word of a line: its text (never empty, no white space) and its bounding box, normalised
// like the line's.
struct OCRTextWord {
    QString text;
    QRectF box;
};

// One recognised line of a page image.
struct OCRTextLine {
    // The line's text, trimmed of white space at both ends; never empty.
    QString text;
    // The line's bounding box normalised to the image (each coordinate 0 to 1), origin at the
    // lower-left corner and y growing upwards: x() and y() are the left and bottom edges.
    QRectF box;
    // The recogniser's confidence for the line, 0 to 1.
    float confidence = 0;
    // The line's words from left to right, when the recogniser reports them: the invisible text
    // then places each word over its own box. `text` is their texts joined by single blanks.
    std::vector<OCRTextWord> words = {};
    // The line's baseline from its left end to its right end, normalised like the box, when the
    // recogniser reports it (a null line otherwise). On a skewed scan it slopes, and the box, which
    // holds the whole sloping line, is taller than the line's type.
    QLineF baseline = {};
    // How far the line's type reaches above its baseline (the tops of its capitals and ascenders) and
    // below it (the feet of its descenders), measured across the line so that skew does not change it,
    // normalised like the box's height; 0 when the recogniser does not measure it.
    double ascent = 0;
    double descent = 0;
};

// The recognised text of one page image.
struct OCRPageText {
    // The recognised lines in reading order.
    std::vector<OCRTextLine> lines;
    // The lines' texts joined with "\n"; empty when there is no line.
    QString text;
    // The mean line confidence; 0 when there is no line.
    double confidence = 0;
};

}  // namespace tessora
