/*
 * Checks the editable copies of a document's fields and the facts shown about it. The first tests
 * load a LibraryDocument into a FieldCopies with sync(), edit the copies and ask whether they
 * differ from the document passed in. sync() has to come before the edits, because initial() is
 * given no document. The later tests hand documents straight to DocumentFacts and compare the
 * German rows and the confidence it returns.
 */
#include "ui/detail/FieldCopies.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "ui/detail/DocumentFacts.h"

using namespace tessora;

namespace {

// 14:37:12 and a fraction of a second, local time, on the given day.
double afternoonOf(const QDate& day, double fraction = 0.345678) {
    // The fraction is added to whole seconds because QDateTime keeps only milliseconds and would
    // lose the 678 of 0.345678. An instant rebuilt through QDateTime would therefore miss the
    // exact value expected below.
    return double(QDateTime(day, QTime(14, 37, 12)).toSecsSinceEpoch()) + fraction;
}

// The compared texts are filled, so one that sync() left out would show up as a change. The \r\n
// does the same for a copy that rewrites line ends.
LibraryDocument documentWith(std::optional<double> docDate, double addedAt = 1.7e9) {
    LibraryDocument document;
    document.name = QStringLiteral("Rechnung");
    document.tags = {QStringLiteral("steuer"), QStringLiteral("2024")};
    document.comment = QStringLiteral("erste Zeile\r\nzweite Zeile");
    document.correspondent = QStringLiteral("Stadtwerke");
    document.documentType = QStringLiteral("Rechnung");
    document.docDate = docDate;
    document.addedAt = addedAt;
    return document;
}

}  // namespace

// Pieces that are empty after trimming vanish, while order and duplicates stay: the second row
// keeps its a twice.
TEST(FieldCopiesTest, TagTextIsSplitAtCommasAndTrimmedOfBlanksOnly) {
    const struct {
        QString text;
        QStringList tags;
    } cases[] = {
        {QStringLiteral("steuer,, 2024,"), {QStringLiteral("steuer"), QStringLiteral("2024")}},
        {QStringLiteral(" a ,\tb\t, a"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}},
        {QStringLiteral(""), {}},
        {QStringLiteral(" , ,\t,"), {}},
        // Line breaks are not blanks; a no-break space is.
        {QStringLiteral("\nneu\n,\u00a0alt\u00a0"), {QStringLiteral("\nneu\n"), QStringLiteral("alt")}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldCopies::parsedTags(c.text), c.tags) << c.text.toStdString();
}

TEST(FieldCopiesTest, SyncedCopiesEqualTheStoredValuesExactly) {
    const double stored = afternoonOf(QDate(2024, 6, 3));
    for (const LibraryDocument& document : {documentWith(stored), documentWith(std::nullopt)}) {
        // The start value 1e9 differs from both the stored date and addedAt (1.7e9), so the date
        // check below passes only if sync() replaced it.
        FieldCopies copies = FieldCopies::initial(1e9);
        copies.sync(document);
        EXPECT_FALSE(copies.nameCanBeSaved(document));
        EXPECT_FALSE(copies.tagsChanged(document));
        EXPECT_FALSE(copies.commentChanged(document));
        EXPECT_FALSE(copies.metadataChanged(document));
        // The picker proposes the document's date, else the day it was added.
        EXPECT_EQ(copies.docDate, document.docDate.value_or(document.addedAt));
    }
}

TEST(FieldCopiesTest, ChoosingAnotherDayKeepsTheTimeOfDayAndTheSameDayGivesTheStoredInstantBack) {
    const double stored = afternoonOf(QDate(2024, 6, 3));
    const LibraryDocument document = documentWith(stored);
    FieldCopies copies = FieldCopies::initial(0);
    copies.sync(document);

    copies.chooseDay(QDate(2024, 6, 10));
    EXPECT_EQ(copies.day(), QDate(2024, 6, 10));
    // EXPECT_DOUBLE_EQ allows four units in the last place, about a millionth of a second at this
    // size, so losing the digits below a millisecond would still fail.
    EXPECT_DOUBLE_EQ(copies.docDate, afternoonOf(QDate(2024, 6, 10)));
    EXPECT_TRUE(copies.metadataChanged(document));

    copies.chooseDay(QDate(2024, 6, 3));
    // Compared exactly: returning to the stored day must yield the same double, or
    // metadataChanged() would report an edit that has been undone.
    EXPECT_EQ(copies.docDate, stored);
    EXPECT_FALSE(copies.metadataChanged(document));
}

// metadataChanged() compares present values with the document and does not remember that an edit
// took place, so the rows that put a value back expect false. Texts are compared untrimmed: a
// blank after "Stadtwerke" is a change.
TEST(FieldCopiesTest, MetadataChangeCoversTheDateToggleAndTextsAsTyped) {
    const double stored = afternoonOf(QDate(2024, 6, 3));
    const struct {
        const char* what;
        std::optional<double> storedDate;
        std::function<void(FieldCopies&)> edit;
        bool changed;
    } cases[] = {
        {"date switched on", std::nullopt, [](FieldCopies& c) { c.hasDocDate = true; }, true},
        {"date switched off", stored, [](FieldCopies& c) { c.hasDocDate = false; }, true},
        {"off and on again", stored,
         [](FieldCopies& c) {
             // Switching off must leave docDate alone; if it were cleared, switching on again
             // would not bring back the stored instant.
             c.hasDocDate = false;
             c.hasDocDate = true;
         },
         false},
        {"sender with a blank", stored, [](FieldCopies& c) { c.correspondent += ' '; }, true},
        {"sender back", stored,
         [](FieldCopies& c) {
             c.correspondent = QStringLiteral("x");
             c.correspondent = QStringLiteral("Stadtwerke");
         },
         false},
        {"type", std::nullopt, [](FieldCopies& c) { c.documentType.clear(); }, true},
    };
    for (const auto& c : cases) {
        const LibraryDocument document = documentWith(c.storedDate);
        FieldCopies copies = FieldCopies::initial(0);
        copies.sync(document);
        c.edit(copies);
        EXPECT_EQ(copies.metadataChanged(document), c.changed) << c.what;
    }

    // Canonically equivalent texts are equal: "ü" composed and decomposed.
    LibraryDocument umlaut = documentWith(std::nullopt);
    // Composed, the name has six UTF-16 units, decomposed seven, so QString's own == would call
    // them different.
    umlaut.correspondent = QStringLiteral("M\u00fcller");
    FieldCopies copies = FieldCopies::initial(0);
    copies.sync(umlaut);
    copies.correspondent = QStringLiteral("Mu\u0308ller");
    EXPECT_FALSE(copies.metadataChanged(umlaut));
}

TEST(FieldCopiesTest, ANameOfBlanksAndTabsCannotBeSaved) {
    const LibraryDocument document = documentWith(std::nullopt);
    FieldCopies copies = FieldCopies::initial(0);
    copies.sync(document);
    for (const QString& name : {QStringLiteral(" \t "), QString()}) {
        // Both names differ from the stored "Rechnung", so blankness is the only reason left to
        // refuse them.
        copies.name = name;
        EXPECT_FALSE(copies.nameCanBeSaved(document));
    }
    copies.name = QStringLiteral(" Rechnung ");
    EXPECT_TRUE(copies.nameCanBeSaved(document));
}

// A missing date or page count shows a dash and keeps its row, so the positions stay fixed and the
// index checks further down can rely on them. The source ID's row is the one left out when there
// is no value.
TEST(DocumentFactsTest, MetadataRowsOfTheStoredValues) {
    LibraryDocument document;
    document.addedAt = double(QDateTime(QDate(2024, 1, 5), QTime(10, 0)).toSecsSinceEpoch());
    // One minute before local midnight: read as UTC, the day would already be the 7th on a machine
    // well west of Greenwich.
    document.modifiedAt = double(QDateTime(QDate(2024, 2, 6), QTime(23, 59)).toSecsSinceEpoch());
    // Units are decimal: 1500000 / 1000000 gives 1,5, whereas dividing by 1048576 would give 1,4.
    document.size = 1500000;
    document.filename = QStringLiteral("scan.pdf");
    document.source = QStringLiteral("import");
    using Rows = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(DocumentFacts::metadataRows(document), (Rows{{"Hinzugefügt", "05.01.2024"},
                                                           {"Geändert", "06.02.2024"},
                                                           {"Dokumentdatum", "–"},
                                                           {"Seiten", "–"},
                                                           {"Größe", "1,5 MB"},
                                                           {"Datei", "scan.pdf"},
                                                           {"Quelle", "Import"}}));

    // The ID is cut after 13 characters, and the ellipsis follows even one that fits, as with
    // AB12. In the last row seven accented letters and six x make the 13; a cut after 13 UTF-16
    // units would part the seventh letter from its accent.
    const struct {
        std::optional<QString> sourceID;
        std::optional<QString> shown;
    } sourceIDs[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("AB12"), QStringLiteral("AB12…")},
        {QStringLiteral("0123456789ABCDEF"), QStringLiteral("0123456789ABC…")},
        // User-perceived characters: an accent made of two code points counts once.
        {QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301xxxxxxxx"),
         QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301xxxxxx…")},
    };
    document.source = QStringLiteral("legacy");
    document.pageCount = 1;
    document.docDate = document.addedAt;
    for (const auto& c : sourceIDs) {
        document.sourceID = c.sourceID;
        const Rows rows = DocumentFacts::metadataRows(document);
        EXPECT_EQ(rows[2].second, QStringLiteral("05.01.2024"));
        EXPECT_EQ(rows[3].second, QStringLiteral("1"));
        EXPECT_EQ(rows[6].second, QStringLiteral("Bisherige App"));
        ASSERT_EQ(rows.size(), c.shown ? 8u : 7u);
        if (c.shown) {
            EXPECT_EQ(rows[7], std::make_pair(QStringLiteral("Quell-ID"), *c.shown));
        }
    }
}

// The status alone decides whether the quality is shown. A confidence of 0.0 counts as not
// measured, so it is shown without a value.
TEST(DocumentFactsTest, OCRQualityShowsOnlyForFinishedRecognition) {
    const struct {
        QString status;
        std::optional<double> confidence;
        bool shows;
        std::optional<double> measured;
    } cases[] = {
        {QStringLiteral("done"), 0.873, true, 0.873},
        {QStringLiteral("done"), 0.0, true, std::nullopt},
        {QStringLiteral("done"), std::nullopt, true, std::nullopt},
        {QString(), std::nullopt, false, std::nullopt},
        {QStringLiteral("pending"), std::nullopt, false, std::nullopt},
        {QStringLiteral("failed"), std::nullopt, false, std::nullopt},
        {QStringLiteral("empty"), std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        LibraryDocument document;
        document.ocrStatus = c.status;
        document.ocrConfidence = c.confidence;
        EXPECT_EQ(DocumentFacts::showsOCRQuality(document), c.shows) << c.status.toStdString();
        EXPECT_EQ(DocumentFacts::measuredConfidence(document), c.measured) << c.status.toStdString();
    }
}
