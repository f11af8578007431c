/*
 * Decodes, compares, measures and cuts text by Unicode rules, and classifies single code points.
 * The functions keep no state between calls. The grapheme functions count in clusters, while the
 * boundary finder and QString work in UTF-16 units, so a cluster count has to be turned into a
 * position before text is cut.
 */
#include "platform/Unicode.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace tessora::unicode {

namespace {

// The length of `bytes` without an incomplete UTF-8 sequence at its end.
qsizetype utf8Boundary(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    qsizetype lead = size;
    while (lead > 0 && size - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    // Continuation bytes with no lead byte are kept, so that the decoder reports them as invalid.
    if (lead == 0) return size;
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    // The lead byte tells the length of its sequence. For the bytes 61 E2 82, lead stops at 2 and
    // E2 wants 3 bytes, but only 2 are there, so the result is 1.
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return size - (lead - 1) < length ? lead - 1 : size;
}

}  // namespace

std::optional<QString> strictUtf8(QByteArray bytes, bool cut) {
    if (cut) bytes.truncate(utf8Boundary(bytes));
    // Stateless makes an incomplete sequence at the end an error; otherwise the decoder would hold
    // it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b) return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

qsizetype graphemeCount(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString leftGraphemes(const QString& text, qsizetype count) {
    if (count <= 0) return {};
    if (text.size() <= count) return text;  // never more graphemes than code units
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    // For e, U+0301, x, y and a count of 2, the boundaries are 2 and 3, so the first three units
    // are returned.
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) return text;
        position = next;
        ++seen;
    }
    return text.left(position);
}

bool isAlphanumeric(char32_t codePoint) {
    switch (QChar::category(codePoint)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            return true;
        default:
            return false;
    }
}

}  // namespace tessora::unicode
