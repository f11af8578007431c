// Reading the exchange file that the export script writes. The four ASCII information separators
// delimit records, fields, group levels and tags, so names, comments and paths may hold any
// printable character, tabs and line breaks without quoting.
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <limits>

#include "migration/LegacyImportService.h"

namespace tessora {

namespace {

constexpr QChar recordSeparator(0x1D);
constexpr QChar fieldSeparator(0x1E);
constexpr QChar tagSeparator(0x1F);
constexpr qsizetype fieldCount = 12;

// A time yyyy-MM-ddTHH:mm:ss in UTC when a "Z" follows it (as the export script writes it), else as a
// wall-clock time in the current time zone; absent for any other text and for a time the zone does
// not have.
std::optional<double> parseDate(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z?)")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime moment(date, time, match.capturedView(7).isEmpty() ? Qt::LocalTime : Qt::UTC);
    if (!moment.isValid()) return std::nullopt;
    return double(moment.toSecsSinceEpoch());
}

// An optional sign and decimal digits as a signed 64-bit number; 0 for anything else or an overflow.
qint64 parseRating(QStringView text) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty()) return 0;
    // Accumulated as a negative number, whose range holds the smallest value as well.
    qint64 value = 0;
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9') return 0;
        const int digit = ch.unicode() - u'0';
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10) return 0;
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == std::numeric_limits<qint64>::min() ? 0 : -value;
}

// Trimmed of blanks and tabs only: a line break inside a tag stays.
QString trimBlanks(const QString& text) {
    const auto isBlank = [](QChar ch) { return ch == u'\t' || ch.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

QStringList parseTags(const QString& field) {
    QStringList tags;
    for (const QString& piece : field.split(tagSeparator)) {
        const QString tag = trimBlanks(piece);
        if (!tag.isEmpty()) tags << tag;
    }
    return tags;
}

}  // namespace

std::vector<LegacyImportService::Row> LegacyImportService::parse(const QString& text) {
    std::vector<Row> rows;
    for (const QString& piece : text.split(recordSeparator)) {
        const QString record = piece.trimmed();
        if (record.isEmpty()) continue;
        const QStringList fields = record.split(fieldSeparator);
        if (fields.size() < fieldCount || fields[0].isEmpty()) continue;
        Row row;
        row.uuid = fields[0];
        row.name = fields[1].isEmpty() ? fields[2] : fields[1];
        row.filename = fields[2].isEmpty() ? fields[1] : fields[2];
        row.folderPath = fields[3];
        row.filePath = fields[4];
        row.tags = parseTags(fields[5]);
        row.comment = fields[6];
        row.url = fields[7];
        row.creationDate = parseDate(fields[8]);
        row.modificationDate = parseDate(fields[9]);
        row.rating = parseRating(fields[11]);
        rows.push_back(std::move(row));
    }
    return rows;
}

QString LegacyImportService::Row::displayName() const {
    // The extension of the file name's last component; a leading dot starts no extension.
    const QString last = filename.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == last.size() - 1) return name;
    const QString ending = last.mid(dot);
    if (!name.endsWith(ending, Qt::CaseInsensitive)) return name;
    return name.chopped(ending.size());
}

}  // namespace tessora
