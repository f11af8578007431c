#include "ocr/OwnText.h"

#include <poppler-qt6.h>

#include <QStringList>
#include <algorithm>

#include "platform/Unicode.h"

namespace tessora::OwnText {

namespace {

// A word lies on another where at least this share of the smaller of the two boxes is covered by both.
constexpr double sharedShare = 0.5;

bool liesOn(const QRectF& a, const QRectF& b) {
    const QRectF both = a.intersected(b);
    const double area = both.width() * both.height();
    return area > 0 && area >= sharedShare * std::min(a.width() * a.height(), b.width() * b.height());
}

// Words as a search reads them: their letters, marks and numbers, case-folded and in compatibility form
// (a ligature reads as its letters, a decomposed umlaut as the composed one), and where a word of the
// search ends, at anything else (a blank, a hyphen, punctuation) and between two words. Recognisers and
// PDF writers differ most in what lies between the letters.
struct Reading {
    QString letters;
    QList<qsizetype> breaks;  // in `letters`, where one word of the search ends and the next begins

    void add(const QString& word) {
        bool within = false;
        for (const uint c : word.toCaseFolded().normalized(QString::NormalizationForm_KC).toUcs4()) {
            if (!unicode::isAlphanumeric(char32_t(c))) {
                within = false;
                continue;
            }
            if (!within && !letters.isEmpty()) breaks << letters.size();
            within = true;
            const auto code = char32_t(c);
            letters += QString::fromUcs4(&code, 1);
        }
    }
};

// Whether the page's own text reads what was recognised, so that a search finds every word of it there:
// the same letters, split nowhere the recognised words are not ("Purpos e s" does not read "Purposes",
// while "Purposes" reads "Purpos es").
bool readsAlike(const Reading& own, const Reading& recognised) {
    return own.letters == recognised.letters &&
           std::all_of(own.breaks.begin(), own.breaks.end(),
                       [&](qsizetype at) { return recognised.breaks.contains(at); });
}

// One recognised word, or a line without words.
struct Read {
    QRectF box;
    QString text;
    bool onOwnText = false;
};

}  // namespace

std::vector<Word> wordsOf(const Poppler::Page& page, QPointF shownTopLeft, QSizeF pageSize) {
    std::vector<Word> words;
    for (const std::unique_ptr<Poppler::TextBox>& word : page.textList()) {
        const QRectF b = word->boundingBox();
        words.push_back({word->text(), QRectF((shownTopLeft.x() + b.x()) / pageSize.width(),
                                              (shownTopLeft.y() - b.bottom()) / pageSize.height(),
                                              b.width() / pageSize.width(), b.height() / pageSize.height())});
    }
    return words;
}

std::vector<OCRTextLine> withoutOwnText(std::vector<OCRTextLine> lines, const std::vector<Word>& own) {
    if (own.empty()) return lines;
    // In the lines' order, each line's words in theirs.
    std::vector<Read> read;
    for (const OCRTextLine& line : lines) {
        if (line.words.empty()) read.push_back({line.box, line.text});
        for (const OCRTextWord& word : line.words) read.push_back({word.box, word.text});
    }
    // A recognised word against the own words it lies on, in the page's reading order.
    for (Read& r : read) {
        Reading ownReading, recognised;
        recognised.add(r.text);
        bool onAny = false;
        for (const Word& word : own)
            if (liesOn(r.box, word.box)) {
                ownReading.add(word.text);
                onAny = true;
            }
        if (onAny && readsAlike(ownReading, recognised)) r.onOwnText = true;
    }
    // An own word against the recognised words that lie on it, in reading order.
    for (const Word& word : own) {
        Reading ownReading, recognised;
        ownReading.add(word.text);
        std::vector<Read*> on;
        for (Read& r : read)
            if (liesOn(r.box, word.box)) {
                recognised.add(r.text);
                on.push_back(&r);
            }
        if (!on.empty() && readsAlike(ownReading, recognised))
            for (Read* r : on) r->onOwnText = true;
    }

    std::vector<OCRTextLine> kept;
    auto next = read.begin();
    for (OCRTextLine& line : lines) {
        if (line.words.empty()) {
            if (!(next++)->onOwnText) kept.push_back(std::move(line));
            continue;
        }
        std::vector<OCRTextWord> words;
        for (OCRTextWord& word : line.words)
            if (!(next++)->onOwnText) words.push_back(std::move(word));
        if (words.empty()) continue;
        if (words.size() < line.words.size()) {
            QStringList texts;
            QRectF box;
            for (const OCRTextWord& word : words) {
                texts << word.text;
                box = box.united(word.box);
            }
            line.text = texts.join(u' ');
            line.box = box;
        }
        line.words = std::move(words);
        kept.push_back(std::move(line));
    }
    return kept;
}

}  // namespace tessora::OwnText
