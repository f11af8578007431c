#include "storage/FolderRecords.h"

#include <QChar>

namespace tessora {

namespace {

bool isSpaceOrTab(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool isSpaceTabOrLineBreak(QChar c) {
    return isSpaceOrTab(c) || c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C) ||
           c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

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
    flush();
    return result;
}

}  // namespace tessora
