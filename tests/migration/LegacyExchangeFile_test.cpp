/*
 * Builds exchange texts by hand, gives them to LegacyImportService::parse and compares the rows,
 * with no script, file or library involved. parseRecords puts the record separator between fields
 * and the group separator with a line break between records; folder levels and tags inside a field
 * have two further control characters of their own. parseOne is the short way for tests that
 * change one field at a time. The last test leaves parse out and asks rows filled by hand for
 * their display name.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "migration/LegacyImportService.h"

using namespace tessora;
using Row = LegacyImportService::Row;

namespace {

const QString FS(QChar(0x1C));
const QString GS(QChar(0x1D));
const QString RS(QChar(0x1E));
const QString US(QChar(0x1F));

// Twelve fields: id, name, file name, the rest empty unless replaced.
QStringList fields(const QString& id = "u1", const QString& name = "Name",
                   const QString& filename = "n.pdf") {
    QStringList list{id, name, filename};
    while (list.size() < 12) list << QString();
    return list;
}

// Puts no separator behind the last record, so that record's last field stands at the very end of
// the text.
std::vector<Row> parseRecords(const QList<QStringList>& records) {
    QStringList texts;
    for (const QStringList& record : records) texts << record.join(RS);
    return LegacyImportService::parse(texts.join(GS + "\n"));
}

Row parseOne(const QStringList& record) {
    const auto rows = parseRecords({record});
    if (rows.size() == 1) return rows[0];
    Row none;
    none.uuid = "<none>";
    return none;
}

// A date text without a zone mark is read in the machine's own zone, so the expected seconds are
// worked out in that zone too.
double local(int y, int mo, int d, int h, int mi, int s) {
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch());
}

}  // namespace

// One of four records survives. Eleven fields are too few and an empty id is refused, while a
// thirteenth field does no harm: index 11 is still the rating, 4.
TEST(LegacyExchangeFile, RecordsNeedTwelveFieldsAndAnID) {
    QStringList eleven = fields("elf");
    eleven.removeLast();
    QStringList thirteen = fields("dreizehn");
    thirteen << "überzählig";
    thirteen[11] = "4";
    const auto rows = parseRecords({eleven, fields(""), thirteen, fields("  ", "Leerzeichen")});
    // An id of blanks at the record's start is trimmed away with the record's ends.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].uuid, "dreizehn");
    EXPECT_EQ(rows[0].rating, 4);
}

TEST(LegacyExchangeFile, FieldsAndTheirFallbacks) {
    // The line break and blanks before the id go because they open the record. Fields inside the
    // record keep theirs, as the folder level " Steuer " and the comment's last blank show.
    QStringList full = fields("\n  id-1", "Rechnung", "rechnung.pdf");
    full[3] = "Finanzen" + FS + " Steuer ";
    full[4] = "/home/anna/Dokumente/rechnung.pdf";
    // Splits into a blank, "Steuer", tab plus "Zeile" plus line break, and two blanks. The blank
    // pieces are dropped and the tab is cut, but the line break stays in the tag.
    full[5] = " " + US + "Steuer" + US + "\tZeile\n" + US + "  ";
    full[6] = "Erste Zeile\n\tzweite Zeile ";
    full[7] = "https://example.org/r?a=1";
    full[8] = "2021-03-04T05:06:07";
    full[9] = "2021-03-05T23:59:59";
    full[10] = "wird nicht gelesen";
    // Still read as 3, since the line break ends the record and is trimmed with it.
    full[11] = "3\n";
    const Row row = parseOne(full);
    EXPECT_EQ(row.uuid, "id-1");
    EXPECT_EQ(row.name, "Rechnung");
    EXPECT_EQ(row.filename, "rechnung.pdf");
    EXPECT_EQ(row.folderPath, "Finanzen" + FS + " Steuer ");
    EXPECT_EQ(row.filePath, "/home/anna/Dokumente/rechnung.pdf");
    EXPECT_EQ(row.tags, QStringList({"Steuer", "Zeile\n"}));
    EXPECT_EQ(row.comment, "Erste Zeile\n\tzweite Zeile ");
    EXPECT_EQ(row.url, "https://example.org/r?a=1");
    EXPECT_EQ(row.creationDate, local(2021, 3, 4, 5, 6, 7));
    EXPECT_EQ(row.modificationDate, local(2021, 3, 5, 23, 59, 59));
    EXPECT_EQ(row.rating, 3);

    // Name and file name fill in for each other when one is empty; with both empty there is
    // nothing to borrow and both stay so.
    EXPECT_EQ(parseOne(fields("a", "", "Scan.pdf")).name, "Scan.pdf");
    EXPECT_EQ(parseOne(fields("a", "Scan.pdf", "")).filename, "Scan.pdf");
    const Row empty = parseOne(fields("a", "", ""));
    EXPECT_EQ(empty.name, "");
    EXPECT_EQ(empty.filename, "");
    EXPECT_TRUE(empty.tags.isEmpty());
}

// In the first table only the full local form and the same form with a single Z give a date.
// Impossible values such as 30 February or hour 25 give none and do not roll over to a later time.
TEST(LegacyExchangeFile, DatesAndRatings) {
    const struct {
        const char* text;
        std::optional<double> date;
    } dates[] = {
        {"2021-03-04T05:06:07", local(2021, 3, 4, 5, 6, 7)},
        {"2021-03-04", std::nullopt},
        {"2021-03-04 05:06:07", std::nullopt},
        // The form the export script writes: UTC, whatever the local zone.
        {"2021-03-04T05:06:07Z", double(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC).toSecsSinceEpoch())},
        {"2021-03-04T05:06:07+01:00", std::nullopt},
        {"2021-03-04T05:06:07ZZ", std::nullopt},
        {"2021-02-30T05:06:07", std::nullopt},
        {"2021-03-04T25:06:07", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : dates) {
        QStringList record = fields();
        record[8] = c.text;
        EXPECT_EQ(parseOne(record).creationDate, c.date) << c.text;
    }

    // A rating is an optional sign and digits that fit 64 bits. One above the maximum,
    // 9223372036854775808, gives 0 and is neither wrapped nor clamped; the range of 0 to 5 is
    // applied by the import, not here.
    const struct {
        const char* text;
        qint64 rating;
    } ratings[] = {
        {"3", 3},
        {"+3", 3},
        {"-1", -1},
        {"3.5", 0},
        {" 3", 0},
        {"", 0},
        {"+", 0},
        {"-", 0},
        {"0x3", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : ratings) {
        QStringList record = fields();
        record[11] = c.text;
        record << "";  // the rating is not the record's end, so nothing trims it
        EXPECT_EQ(parseOne(record).rating, c.rating) << c.text;
    }
}

// Eleven field separators in a row make twelve empty fields, so the right count alone gives no
// row: the id must be there as well.
TEST(LegacyExchangeFile, SeparatorsAndLineBreaksAloneGiveNoRows) {
    EXPECT_TRUE(LegacyImportService::parse("").empty());
    EXPECT_TRUE(
        LegacyImportService::parse(GS + "\n" + GS + RS.repeated(11) + "\n " + GS + RS + US + FS + "\r\n")
            .empty());
    // A separator after the last record is allowed, and a record may end in a line break.
    EXPECT_EQ(LegacyImportService::parse(fields().join(RS) + GS + "\n" + fields("u2").join(RS) + "\n").size(),
              2u);
}

// The ending goes only when it matches the file name's ending, whatever the case, and then only
// the last part: "Archiv.tar.gz" with "x.gz" becomes "Archiv.tar". A name that is nothing but an
// ending, or ends in a bare dot, stays whole.
TEST(LegacyExchangeFile, DisplayNameDropsTheFileNamesExtension) {
    const struct {
        const char* name;
        const char* filename;
        const char* expected;
    } cases[] = {
        {"Rechnung.pdf", "Rechnung.pdf", "Rechnung"},
        {"Rechnung", "Rechnung.pdf", "Rechnung"},
        {"Scan.PDF", "scan.pdf", "Scan"},
        {"Bericht.pdf", "bericht", "Bericht.pdf"},
        {"Archiv.tar.gz", "x.gz", "Archiv.tar"},
        {"Notiz.txt", "notiz.pdf", "Notiz.txt"},
        {".pdf", ".pdf", ".pdf"},
        {"Brief.", "brief.", "Brief."},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        Row row;
        row.name = QString::fromUtf8(c.name);
        row.filename = QString::fromUtf8(c.filename);
        EXPECT_EQ(row.displayName(), QString::fromUtf8(c.expected)) << c.name << " / " << c.filename;
    }
}
