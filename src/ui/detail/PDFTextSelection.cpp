#include "ui/detail/PDFTextSelection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tessora {

namespace {

// How far a value lies outside a range (0 inside).
double outside(double value, double low, double high) {
    if (value < low) return low - value;
    if (value > high) return value - high;
    return 0;
}

// The glyph's box; where poppler gave none, an even share of the word's box.
QRectF glyphBox(const PDFWord& word, qsizetype index) {
    if (index < word.glyphs.size() && !word.glyphs[index].isEmpty()) return word.glyphs[index];
    const double share = word.box.width() / double(std::max<qsizetype>(word.text.size(), 1));
    return QRectF(word.box.left() + share * double(index), word.box.top(), share, word.box.height());
}

}  // namespace

PDFTextPosition caretAt(int page, const std::vector<PDFWord>& words, QPointF point) {
    if (words.empty()) return {page, 0, 0};
    // A turned page shows its lines running up or down: lines and words are then measured along y.
    int vertical = 0;
    for (const PDFWord& word : words) {
        if (word.text.size() < 2) continue;
        const QPointF run = glyphBox(word, word.text.size() - 1).center() - glyphBox(word, 0).center();
        vertical += std::abs(run.y()) > std::abs(run.x()) ? 1 : -1;
    }
    const auto across = [&](const QRectF& box) {
        return vertical > 0 ? outside(point.x(), box.left(), box.right())
                            : outside(point.y(), box.top(), box.bottom());
    };
    const auto along = [&](const QRectF& box) {
        return vertical > 0 ? outside(point.y(), box.top(), box.bottom())
                            : outside(point.x(), box.left(), box.right());
    };

    // The nearest line first, then the nearest word along it.
    size_t nearest = 0;
    double bestAcross = std::numeric_limits<double>::infinity();
    double bestAlong = bestAcross;
    for (size_t i = 0; i < words.size(); ++i) {
        const double a = across(words[i].box), b = along(words[i].box);
        if (a < bestAcross || (a == bestAcross && b < bestAlong)) {
            nearest = i;
            bestAcross = a;
            bestAlong = b;
        }
    }
    const PDFWord& word = words[nearest];
    // The glyphs' order tells which way the text runs (leftwards on a page turned upside down).
    const QPointF run =
        glyphBox(word, std::max<qsizetype>(word.text.size() - 1, 0)).center() - glyphBox(word, 0).center();
    const double direction = (vertical > 0 ? run.y() : run.x()) < 0 ? -1 : 1;
    const auto position = [&](QPointF p) { return direction * (vertical > 0 ? p.y() : p.x()); };
    int offset = 0;
    while (offset < word.text.size() && position(glyphBox(word, offset).center()) < position(point)) ++offset;
    return {page, int(nearest), offset};
}

std::vector<PDFSelectedPage> selectedPages(PDFTextPosition a, PDFTextPosition b, const PDFWordsOf& wordsOf) {
    if (b < a) std::swap(a, b);
    std::vector<PDFSelectedPage> pages;
    for (int page = a.page; page <= b.page; ++page) {
        const std::vector<PDFWord>* words = wordsOf(page);
        if (!words || words->empty()) continue;
        const int lastWord = int(words->size()) - 1;
        const PDFTextPosition from = page == a.page ? a : PDFTextPosition{page, 0, 0};
        const PDFTextPosition to =
            page == b.page ? b : PDFTextPosition{page, lastWord, int((*words)[size_t(lastWord)].text.size())};
        PDFSelectedPage selected{page, {}, {}, {}};
        // Only put between words that both contribute, so no blank trails the text.
        QString separator;
        // Words of one line are marked as one band, the blanks between them included.
        bool sameLine = false;
        for (int index = std::max(from.word, 0); index <= std::min(to.word, lastWord); ++index) {
            const PDFWord& word = (*words)[size_t(index)];
            const int length = int(word.text.size());
            const int first = index == from.word ? std::clamp(from.offset, 0, length) : 0;
            const int end = index == to.word ? std::clamp(to.offset, 0, length) : length;
            if (first < end) {
                QRectF box;
                for (int glyph = first; glyph < end; ++glyph) box |= glyphBox(word, glyph);
                if (sameLine)
                    selected.boxes.back() |= box;
                else
                    selected.boxes.append(box);
                selected.bounds |= box;
                selected.text += std::exchange(separator, QString()) + word.text.mid(first, end - first);
            }
            sameLine = first < end && !word.lineEnd;
            if (!selected.text.isEmpty())
                separator = word.lineEnd      ? QStringLiteral("\n")
                            : word.spaceAfter ? QStringLiteral(" ")
                                              : QString();
        }
        if (!selected.boxes.isEmpty()) pages.push_back(std::move(selected));
    }
    return pages;
}

QString selectedText(const std::vector<PDFSelectedPage>& pages) {
    QStringList texts;
    for (const PDFSelectedPage& page : pages) texts << page.text;
    return texts.join(QLatin1Char('\n'));
}

}  // namespace tessora
