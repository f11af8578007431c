/*
 * Turns keyword lists into stored text and back, and gives folders, tree nodes and rules the
 * equality and hashes that let them be compared and used as hash keys. Joining and splitting share
 * one trimming helper but pass it different character sets. Each hash covers the same fields as
 * the matching equality, so a field added to one belongs in the other too.
 */
#include "storage/FolderRecords.h"

#include <QChar>

#include "storage/RecordComparison.h"

namespace tessora {

namespace {

bool isSpaceOrTab(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool isSpaceTabOrLineBreak(QChar c) {
    return isSpaceOrTab(c) || c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C) ||
           c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

// Cuts from both ends only, so characters inside the text stay; a text of nothing but dropped
// characters gives an empty string.
template <typename Pred>
QString trimmedBy(const QString& text, Pred drop) {
    qsizetype start = 0, end = text.size();
    while (start < end && drop(text[start])) ++start;
    while (end > start && drop(text[end - 1])) --end;
    return text.mid(start, end - start);
}

}  // namespace

QString FilingRule::joinKeywords(const QStringList& keywords) {
    QStringList kept;
    for (const QString& k : keywords) {
        const QString t = trimmedBy(k, isSpaceTabOrLineBreak);
        if (!t.isEmpty()) kept << t;
    }
    // A separator inside a keyword is kept here, so "a;b" is stored as one keyword but read back
    // as two.
    return kept.join(QStringLiteral(", "));
}

QStringList FilingRule::splitKeywords(const QString& stored) {
    QStringList result;
    QString keyword;
    auto flush = [&] {
        const QString t = trimmedBy(keyword, isSpaceOrTab);
        if (!t.isEmpty()) result << t;
        keyword.clear();
    };
    for (QChar c : stored) {
        if (c == u',' || c == u';' || c == u'\n')
            flush();
        else
            keyword += c;
    }
    // The last keyword has no separator after it; without this call "a, b" would give only "a".
    flush();
    return result;
}

bool LibraryFolder::operator==(const LibraryFolder& o) const {
    return id == o.id && parentID == o.parentID && record::same(name, o.name) && sortIndex == o.sortIndex &&
           record::same(colorHex, o.colorHex) && createdAt == o.createdAt &&
           documentCount == o.documentCount && totalCount == o.totalCount;
}

size_t qHash(const LibraryFolder& f, size_t seed) noexcept {
    return record::Hash(seed)
        .add(f.id)
        .add(f.parentID)
        .add(f.name)
        .add(f.sortIndex)
        .add(f.colorHex)
        .add(f.createdAt)
        .add(f.documentCount)
        .add(f.totalCount)
        .value();
}

size_t qHash(const FolderNode& node, size_t seed) noexcept {
    // The seed enters through the node's own folder; the children are hashed with the default seed
    // and mixed in by position.
    record::Hash hash(qHash(node.folder, seed));
    hash.add(qint64(node.children.size()));
    for (const FolderNode& child : node.children) hash.addHash(qHash(child));
    return hash.value();
}

bool FilingRule::operator==(const FilingRule& o) const {
    return id == o.id && folderID == o.folderID && record::same(keywords, o.keywords) && enabled == o.enabled;
}

size_t qHash(const FilingRule& rule, size_t seed) noexcept {
    return record::Hash(seed).add(rule.id).add(rule.folderID).add(rule.keywords).add(rule.enabled).value();
}

}  // namespace tessora
