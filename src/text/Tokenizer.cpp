#include "text/Tokenizer.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Unicode.h"
#include "text/Stopwords.h"

namespace tessora::Tokenizer {

namespace {

// Below U+0300 there are no combining marks, no surrogates and nothing that NFC changes, so
// every code unit is one user-perceived character and the text is already normalised.
bool isSimple(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x300) return false;
    return true;
}

bool isAlphanumeric(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const QChar::Category category = QChar::category(c);
    return (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other) ||
           (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
}

bool isNumber(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    const QChar::Category category = QChar::category(c);
    return category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other;
}

// The lower-case NFC form of one run of letters, marks and numbers.
QString lowered(QStringView run) {
    bool ascii = true;
    for (const QChar c : run)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        QString out(run.size(), Qt::Uninitialized);
        QChar* data = out.data();
        for (qsizetype i = 0; i < run.size(); ++i) {
            const char16_t c = run[i].unicode();
            data[i] = QChar(c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c);
        }
        return out;
    }
    QString out = run.toString().toLower();
    if (!isSimple(out)) out = out.normalized(QString::NormalizationForm_C);
    return out;
}

// Calls `sink` with every raw token in text order until it answers false.
template <typename Sink>
void scanRawTokens(const QString& text, Sink&& sink) {
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = -1;  // start of the current run, -1 when there is none
    qsizetype i = 0;
    while (i < size) {
        char32_t c = data[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < size && data[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(data[i], data[i + 1]);
            width = 2;
        }
        if (isAlphanumeric(c)) {
            if (start < 0) start = i;
        } else if (start >= 0) {
            if (!sink(lowered(QStringView(data + start, i - start)))) return;
            start = -1;
        }
        i += width;
    }
    if (start >= 0) sink(lowered(QStringView(data + start, size - start)));
}

struct Measure {
    qsizetype characters = 0;
    bool numeric = false;
};

Measure measure(const QString& token) {
    Measure m;
    if (token.isEmpty()) return m;
    if (isSimple(token)) {
        m.characters = token.size();
        m.numeric = std::all_of(token.begin(), token.end(), [](QChar c) { return isNumber(c.unicode()); });
        return m;
    }
    m.numeric = true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, token);
    qsizetype position = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) break;
        char32_t first = token[position].unicode();
        if (token[position].isHighSurrogate() && position + 1 < token.size())
            first = QChar::surrogateToUcs4(token[position], token[position + 1]);
        if (!isNumber(first)) m.numeric = false;
        ++m.characters;
        position = next;
    }
    return m;
}

struct Token {
    QString text;
    bool numeric = false;
};

std::vector<Token> filteredTokens(const QString& text, qsizetype limit) {
    std::vector<Token> result;
    if (limit <= 0) return result;
    result.reserve(size_t(std::min<qsizetype>(limit, 4096)));
    const QSet<QString>& stopwords = Stopwords::all();
    scanRawTokens(text, [&](QString token) {
        const Measure m = measure(token);
        if (m.characters > kMaxTokenLength) return true;
        if (m.numeric) {
            if (m.characters > kMaxDroppedNumber) result.push_back({std::move(token), true});
        } else if (m.characters >= kMinWordLength && !stopwords.contains(token)) {
            result.push_back({std::move(token), false});
        }
        return qsizetype(result.size()) < limit;
    });
    return result;
}

QString pairKey(const QString& first, const QString& second) {
    QString key;
    key.reserve(first.size() + second.size() + 3);
    key += QLatin1String("b:");
    key += first;
    key += QLatin1Char(' ');
    key += second;
    return key;
}

}  // namespace

QStringList rawTokens(const QString& text) {
    QStringList result;
    result.reserve(std::min<qsizetype>(text.size() / 6, kMaxBodyTokens));
    scanRawTokens(text, [&](QString token) {
        result.append(std::move(token));
        return true;
    });
    return result;
}

QStringList tokens(const QString& text, qsizetype limit) {
    QStringList result;
    for (Token& token : filteredTokens(text, limit)) result.append(std::move(token.text));
    return result;
}

FeatureMap features(const QString& text, const QString& title) {
    FeatureMap map;
    const std::vector<Token> body = filteredTokens(text, kMaxBodyTokens);
    map.tokenCount = qint64(body.size());
    QHash<QString, int>& terms = map.terms;
    terms.reserve(std::min<qsizetype>(qsizetype(body.size()), kMaxSingleTerms));
    for (const Token& token : body) ++terms[token.text];

    if (terms.size() > kMaxSingleTerms) {
        // Keep the most frequent words; equal counts keep the order in which the table yields them.
        std::vector<std::pair<QString, int>> entries;
        entries.reserve(size_t(terms.size()));
        for (auto it = terms.cbegin(); it != terms.cend(); ++it) entries.emplace_back(it.key(), it.value());
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        entries.resize(size_t(kMaxSingleTerms));
        terms.clear();
        terms.reserve(kMaxSingleTerms + kPairTokens + kMaxTitleTokens * 2);
        for (auto& [term, count] : entries) terms.insert(std::move(term), count);
    }

    const size_t pairTokens = std::min(body.size(), size_t(kPairTokens));
    for (size_t i = 1; i < pairTokens; ++i) {
        if (body[i - 1].numeric || body[i].numeric) continue;
        terms[pairKey(body[i - 1].text, body[i].text)] += 1;
    }

    const std::vector<Token> titleTokens = filteredTokens(title, kMaxTitleTokens);
    for (const Token& token : titleTokens) terms[token.text] += 3;
    for (size_t i = 1; i < titleTokens.size(); ++i) {
        if (titleTokens[i - 1].numeric || titleTokens[i].numeric) continue;
        terms[pairKey(titleTokens[i - 1].text, titleTokens[i].text)] += 2;
    }
    return map;
}

qsizetype characterCount(const QString& text) {
    return isSimple(text) ? text.size() : unicode::graphemeCount(text);
}

bool isNumeric(const QString& text) { return measure(text).numeric; }

}  // namespace tessora::Tokenizer
