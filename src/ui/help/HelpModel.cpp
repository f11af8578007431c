/*
 * Turns the manual's nested values into plain text for filtering, into hashes, and into one shared
 * copy of the content. A query is split into words, the topic is flattened into a list of texts,
 * and both sides go through the same folding before they are compared, so neither case nor accents
 * matter. The hash functions build on each other from span up to topic, each mixing in the results
 * of the level below. The content is built on the first request, and later calls read that copy.
 */
#include "ui/help/HelpModel.h"

#include <QHashFunctions>

#include "ui/help/HelpContent.h"

namespace tessora {

namespace {

// Lower case without accents: "Kündigung" and "KUNDIGUNG" both become "kundigung". Decomposing first
// splits an accented letter into its base letter and combining marks, which are then left out.
QString folded(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) result.append(c);
    return result.toCaseFolded();
}

// Runs of blanks and blanks at either end yield no empty words: "  ocr  scan " gives "ocr" and
// "scan". This matters because an empty needle is contained in every text.
QStringList words(const QString& query) {
    QStringList result;
    QString word;
    for (const QChar c : query) {
        if (c.isSpace()) {
            // The exchange hands over the finished word and leaves an empty one to collect the
            // next.
            if (!word.isEmpty()) result.append(std::exchange(word, {}));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty()) result.append(word);
    return result;
}

QString joined(const QList<HelpText>& items) {
    QStringList parts;
    for (const HelpText& item : items) parts.append(item.plain());
    return parts.join(QLatin1Char(' '));
}

QString blockText(const HelpBlock& block) {
    if (block.kind != HelpBlock::Kind::table) return joined(block.items);
    QStringList parts;
    for (const HelpRow& row : block.rows)
        parts.append(row.key.plain() + QLatin1Char(' ') + row.value.plain());
    return parts.join(QLatin1Char(' '));
}

// Title, intro, then per section its heading followed by one text per block.
QStringList searchableTexts(const HelpTopic& topic) {
    QStringList texts{topic.title, topic.intro.plain()};
    for (const HelpSection& section : topic.sections) {
        texts.append(section.heading.plain());
        for (const HelpBlock& block : section.blocks) texts.append(blockText(block));
    }
    return texts;
}

}  // namespace

QString HelpText::plain() const {
    QString result;
    for (const HelpSpan& span : m_spans) result += span.text;
    return result;
}

HelpBlock rows(std::initializer_list<std::pair<HelpText, HelpText>> pairs) {
    QList<HelpRow> result;
    for (const auto& [key, value] : pairs) result.append({key, value});
    return HelpBlock::table(result);
}

bool HelpTopic::matches(const QString& query) const {
    const QStringList queryWords = words(query);
    if (queryWords.isEmpty()) return true;
    QStringList texts = searchableTexts(*this);
    for (QString& text : texts) text = folded(text);
    // The words may be found in different texts: "Posteingang Schwellwert" matches the filing
    // topic through its title and one of its blocks. The first word found nowhere settles the
    // answer.
    for (const QString& word : queryWords) {
        const QString needle = folded(word);
        const bool found = std::any_of(texts.cbegin(), texts.cend(),
                                       [&](const QString& text) { return text.contains(needle); });
        if (!found) return false;
    }
    return true;
}

// Equal values must have equal hashes, so a field added to the hash must also count in operator==.
size_t qHash(const HelpSpan& span, size_t seed) {
    return qHashMulti(seed, int(span.kind), span.text, span.command.menu, span.command.item,
                      span.command.shortcut, span.setting.tab, span.setting.path);
}

size_t qHash(const HelpText& text, size_t seed) {
    return qHashRange(text.spans().cbegin(), text.spans().cend(), seed);
}

size_t qHash(const HelpRow& row, size_t seed) { return qHashMulti(seed, row.key, row.value); }

size_t qHash(const HelpBlock& block, size_t seed) {
    seed = qHashMulti(seed, int(block.kind), qHashRange(block.items.cbegin(), block.items.cend()));
    return qHashRange(block.rows.cbegin(), block.rows.cend(), seed);
}

size_t qHash(const HelpSection& section, size_t seed) {
    return qHashMulti(seed, section.heading, qHashRange(section.blocks.cbegin(), section.blocks.cend()));
}

size_t qHash(const HelpTopic& topic, size_t seed) {
    seed = qHashMulti(seed, topic.id, topic.title, topic.symbol, topic.intro);
    return qHashRange(topic.sections.cbegin(), topic.sections.cend(), seed);
}

namespace HelpLibrary {

const QList<HelpGroup>& groups() {
    // Initialised once even when several threads call at the same time, which the language
    // guarantees for local statics.
    static const QList<HelpGroup> content = helpContent(HelpFacts::ofThisBuild());
    return content;
}

QList<HelpTopic> topics() {
    QList<HelpTopic> result;
    for (const HelpGroup& group : groups()) result.append(group.topics);
    return result;
}

}  // namespace HelpLibrary

}  // namespace tessora
