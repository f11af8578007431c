/*
 * Checks the library's search from the words a user types to hits, order and snippets. Each test
 * runs on a new library of the fixture, fills it with rows and compares the ids that come back in
 * order. Larger sets of drawn texts are compared with a plain SQL statement that serves as the
 * reference, and the library's own ranking function with FTS5's bm25().
 */
#include <gtest/gtest.h>

#include <random>

#include "LibraryRows.h"
#include "storage/DocumentRow.h"
#include "storage/Library.h"
#include "storage/SearchQuery.h"
#include "storage/SearchRanking.h"
#include "support/TempDir.h"

using namespace tessora;
using test::DocumentRow;
using test::idsOf;

namespace {

struct LibrarySearchTest : ::testing::Test {
    // Declared before the library, so it is created first and destroyed last: the database is
    // closed before its folder goes.
    test::TempDir dir;
    Library library{dir.file("Bibliothek")};

    qint64 add(DocumentRow row) { return test::insertRow(library, row); }
    // At most 50 hits come back, which is enough for the handful of rows these tests add.
    QList<qint64> hits(const QString& text, SearchFilter filter = SearchFilter::all) {
        return idsOf(library.search(text, 50, filter));
    }
};

}  // namespace

TEST_F(LibrarySearchTest, NameHitRanksBeforeTextHitAndTrashIsNeverFound) {
    const qint64 inText = add({.name = "Brief", .text = "Anbei der Vertrag zur Unterschrift.", .addedAt = 1});
    const qint64 inName = add({.name = "Vertrag Wohnung", .text = "Seite eins von zwei.", .addedAt = 2});
    // Matches in name and text, so it would be found at once if the trash were not left out.
    add({.name = "Vertrag alt", .text = "Vertrag", .state = "trash"});
    EXPECT_EQ(hits("vertrag"), (QList<qint64>{inName, inText}));
    EXPECT_EQ(hits("name:vertrag"), (QList<qint64>{inName}));
    // An exclusion that matches nothing leaves both documents, newest first: inName was added at
    // 2, inText at 1.
    EXPECT_EQ(hits("-nichts"), (QList<qint64>{inName, inText}));
    // Looked at separately, because the hits alone do not show whether the search reported an
    // error.
    EXPECT_FALSE(library.lastError());
}

// A scan's text layer spaces its words out with runs of blanks and line breaks.
TEST_F(LibrarySearchTest, SnippetMarksMatchesAndShowsEachRunOfWhiteSpaceAsOneBlank) {
    // In the second case blanks, line breaks, a tab and a no-break space stand between the words,
    // and each run becomes one blank.
    const struct {
        const char* text;
        const char* snippet;
    } cases[] = {
        {"Ihre Rechnung\nfür März", "Ihre ⟦Rechnung⟧ für März"},
        {"Summe    \n\n   Rechnung \t\u00a0  Baumarkt", "Summe ⟦Rechnung⟧ Baumarkt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const qint64 id = add({.name = "Strom", .text = c.text});
        const auto found = library.search("rechnung", 10, SearchFilter::all);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].snippet, c.snippet);
        EXPECT_EQ(found[0].document.name, "Strom");
        // Both texts hold the word, so the row has to go before the next round, which again
        // expects exactly one hit.
        library.db().run("DELETE FROM documents WHERE id = ?", {id});
    }
}

TEST_F(LibrarySearchTest, PrefixesDiacriticsColumnsFiltersAndExclusions) {
    // Holds "e mails" as two words where the next row has "email" as one. The query e-mail finds
    // only this row, so its parts are looked for as neighbouring words with the last one as a
    // prefix.
    const qint64 mueller = add({.name = "Müller GmbH", .text = "Rechnung über e mails", .addedAt = 1});
    const qint64 email =
        add({.name = "Notiz", .text = "email an Kfz Werkstatt", .state = "filed", .addedAt = 3});
    const qint64 taxed =
        add({.name = "Bescheid", .state = "filed", .tags = {"Steuer"}, .addedAt = 2, .ext = "txt"});
    EXPECT_EQ(hits("muller"), (QList<qint64>{mueller}));
    EXPECT_EQ(hits("Rech"), (QList<qint64>{mueller}));
    EXPECT_EQ(hits("e-mail"), (QList<qint64>{mueller}));
    EXPECT_EQ(hits("tag:steuer"), (QList<qint64>{taxed}));
    EXPECT_TRUE(hits("text:steuer").isEmpty());
    EXPECT_EQ(hits("muller OR werkstatt").size(), 2);
    // The exclusion applies to the whole OR, not just to its last part: "werkstatt" finds the
    // second row, but "Kfz" removes it.
    EXPECT_EQ(hits("muller OR werkstatt -kfz"), (QList<qint64>{mueller}));
    // Exclusions only: newest first, empty snippets.
    EXPECT_EQ(hits("-rechnung"), (QList<qint64>{email, taxed}));
    for (const SearchHit& hit : library.search("-rechnung", 10, SearchFilter::all))
        EXPECT_EQ(hit.snippet, "");
    // The third row drops out because its ext is txt.
    EXPECT_EQ(hits("-rechnung", SearchFilter::pdf), (QList<qint64>{email}));
    EXPECT_EQ(hits("-rechnung", SearchFilter::filed), (QList<qint64>{email, taxed}));
    EXPECT_TRUE(hits("-rechnung", SearchFilter::inbox).isEmpty());
    EXPECT_EQ(hits("muller", SearchFilter::inbox), (QList<qint64>{mueller}));
    // No word is left here, neither wanted nor excluded, and that gives no hits, unlike a query of
    // exclusions, which starts from all documents.
    EXPECT_TRUE(hits("OR -").isEmpty());
}

TEST_F(LibrarySearchTest, HostileTextsNeverReachTheQueryLanguage) {
    // The text contains the query language's operators and column names as ordinary words, so a
    // search for them can be told from their use as syntax.
    add({.name = "Vertrag", .text = "NEAR AND NOT name text tag"});
    const QStringList texts{
        "\"",
        "\"\"",
        "*",
        "a*b",
        "NEAR(a b)",
        "a AND",
        "NOT",
        "(",
        ")",
        "a)",
        "name:",
        "text:\"x",
        "{name text}:x",
        "-\"",
        "-*",
        "--",
        "a OR",
        "^a",
        "'; DROP TABLE documents; --",
        "col:x",
        "tags_text:x",
        "a:b:c",
        "rowid:1",
        "documents_fts:x",
        "name:\"*\"",
        "-name:(",
        "\u00AD",
        "\u0301",
        "😀 ☃",
        QString(QChar(0xD800)) + "x",
        QString(1, QChar(0)) + "a",
        QString(5000, 'x'),
        "x -" + QString(300, 'y'),
        "NEAR/2",
        "a + b",
        "\\\"",
        "a\" OR \"b",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        // The hits do not matter here; each text goes through every filter just to see that no
        // error is left behind.
        for (SearchFilter filter : searchFilter::all()) library.search(text, 10, filter);
        EXPECT_FALSE(library.lastError()) << library.lastError().value_or("").toStdString();
    }
    EXPECT_EQ(hits("-\"").size(), 0);
    // The row is still there, so the text with DROP TABLE was never run as a statement.
    EXPECT_EQ(library.db().scalarInt("SELECT COUNT(*) FROM documents"), 1);
    // The operator's name is looked for as a word and finds the row by its text.
    EXPECT_EQ(hits("not"), (QList<qint64>{hits("vertrag")}));
}

namespace {

// The search as one plain statement, ranking every match with FTS5's own bm25() after reading its
// document row: the reference that the search's hits, order and snippets must equal.
std::vector<SearchHit> plainSearch(Library& library, const QString& text, qint64 limit, SearchFilter filter) {
    // Indexed by the filter's number, so the order has to follow the enum: all, pdf, inbox, filed.
    const QString conditions[] = {"", " AND d.ext = 'pdf'", " AND d.state = 'inbox'",
                                  " AND d.state = 'filed'"};
    QString sql = "SELECT " + documentColumns() +
                  ",\n    snippet(documents_fts, 1, '⟦', '⟧', ' … ', 12)\nFROM documents_fts\n"
                  "JOIN documents d ON d.id = documents_fts.rowid\n"
                  "WHERE documents_fts MATCH ? AND d.state <> 'trash'" +
                  conditions[int(filter)];
    // The optional is read without a check, so the text needs at least one word that is not
    // excluded.
    SQLParams params{*Library::ftsQuery(text)};
    for (const QString& term : Library::negativeTerms(text)) {
        sql += " AND d.id NOT IN (SELECT rowid FROM documents_fts WHERE documents_fts MATCH ?)";
        params.emplace_back(SearchQuery::phrase(term));
    }
    // bm25() gives better matches smaller values, so ascending order puts the best first. The
    // weights count name five times and tags twice as much as text.
    sql += "\nORDER BY bm25(documents_fts, 5.0, 1.0, 2.0)\nLIMIT ?";
    params.emplace_back(limit);
    return library.db().query(sql, params, [](const SQLiteStatement& row) {
        // The snippet follows the document's columns 0 to 29; a column added to documentColumns()
        // moves this index.
        return SearchHit{mapDocument(row), row.columnText(30).replace(u'\n', u' ')};
    });
}

// Texts of words drawn from a small vocabulary, so that prefixes match many documents, and some texts
// repeated, so that many scores are equal.
void fillWithDrawnTexts(Library& library, int count) {
    const QStringList vocabulary{"rechnung", "rechnen", "miete", "mieter", "strom",  "steuer",
                                 "vertrag",  "vertrau", "konto", "kosten", "müller", "zahlung",
                                 "frist",    "fristen", "beleg", "bank",   "brief",  "angebot"};
    // The fixed seed draws the same texts in each run, so a failure can be repeated.
    std::mt19937 random(7);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QStringList words;
        const int length = 3 + int(random() % 40);
        for (int w = 0; w < length; ++w) words << vocabulary[qsizetype(random() % vocabulary.size())];
        // Every fourth text repeats an earlier one: text 7 is text 3, which is itself text 1. Half
        // of i is always below i, so the source already exists.
        texts << (i % 4 == 3 ? texts[i / 2] : words.join(i % 5 == 0 ? "\n" : " "));
    }
    // "filed" stands twice to be drawn twice as often. The repeated texts always take index 1, so
    // none of them lands in the trash, where its equal score would be lost.
    const char* states[] = {"inbox", "filed", "filed", "trash"};
    for (int i = 0; i < count; ++i) {
        test::DocumentRow row{.name = vocabulary[i % vocabulary.size()] + QString::number(i % 3),
                              .text = texts[i],
                              .state = states[i % 4 == 3 ? 1 : random() % 4],
                              .addedAt = double(1000 + i % 7),
                              .ext = i % 3 ? "pdf" : "txt"};
        // Every sixth document gets one tag from the vocabulary in turn; document 12 gets the word
        // at index 2, "miete".
        if (i % 6 == 0) row.tags = {vocabulary[(i / 6) % vocabulary.size()]};
        test::insertRow(library, row);
    }
    // Changed and removed rows change the lengths that the ranking reads.
    library.db().run("UPDATE documents SET text = text || ' miete miete' WHERE id % 10 = 1");
    library.db().run("DELETE FROM documents WHERE id % 17 = 0");
}

}  // namespace

TEST_F(LibrarySearchTest, HitsOrderAndSnippetsEqualThePlainRankingOfEveryMatch) {
    fillWithDrawnTexts(library, 400);
    const QStringList texts{"rech",
                            "miete",
                            "m",
                            "name:miete",
                            "tag:steuer",
                            "text:frist kosten",
                            "ver OR bank",
                            "rechnung -mi",
                            "b -vertrag -konto -vertrag",
                            "müll",
                            "zahlung OR frist -name:bank"};
    for (const QString& text : texts) {
        for (SearchFilter filter : searchFilter::all()) {
            // Small limits cut through groups of equal scores, where a different order would show,
            // while 1000 is more than the 400 documents and returns every match.
            for (qint64 limit : {1, 7, 50, 1000}) {
                SCOPED_TRACE(QString("%1 / %2 / %3").arg(text).arg(int(filter)).arg(limit).toStdString());
                const auto expected = plainSearch(library, text, limit, filter);
                const auto found = library.search(text, limit, filter);
                // Fatal on purpose: the loop below reads `expected` by the index of `found` and
                // needs both to be equally long.
                ASSERT_EQ(idsOf(found), idsOf(expected));
                for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].snippet, expected[i].snippet);
            }
        }
    }
    EXPECT_FALSE(library.lastError());
}

TEST_F(LibrarySearchTest, RankingFunctionGivesExactlyTheValuesOfBm25) {
    fillWithDrawnTexts(library, 200);
    for (const char* match : {R"("rech"*)", R"("miete"* "strom"*)", R"(name:"ver"* OR tags_text:"steuer"*)",
                              R"("frist fristen"*)", R"("zahlung"* OR "konto"* OR "m"*)"}) {
        SCOPED_TRACE(match);
        // The weights may be fewer than the columns or absent altogether; FTS5 then takes 1.0 for
        // the missing ones, and the library's function has to do the same.
        for (const char* weights : {"5.0, 1.0, 2.0", "1.0", ""}) {
            const QString sql =
                QString(
                    "SELECT bm25(documents_fts%1%2), %3(documents_fts%1%2) FROM documents_fts "
                    "WHERE documents_fts MATCH ?")
                    .arg(*weights ? ", " : "", weights, searchRankingFunction);
            const auto rows = library.db().query(sql, {QString(match)}, [](const SQLiteStatement& s) {
                return std::pair{s.columnDouble(0), s.columnDouble(1)};
            });
            // Keeps the loop from passing on an empty result.
            ASSERT_GT(rows.size(), 3u);
            // Compared without tolerance, since even a tiny difference could swap two hits whose
            // scores are nearly equal.
            for (const auto& [bm25, ours] : rows) ASSERT_EQ(bm25, ours);
        }
    }
}

// One query repeats a single exclusion 3000 times, the other has 3000 different ones.
TEST_F(LibrarySearchTest, ThousandsOfExclusionsGiveHitsNotAnError) {
    const qint64 kept = add({.name = "Vertrag", .text = "Miete und Strom", .addedAt = 2});
    add({.name = "Vertrag alt", .text = "Angebot", .addedAt = 1});
    QString repeated = "vertrag";
    QString distinct = "vertrag";
    for (int i = 0; i < 3000; ++i) {
        // "a" excludes by prefix and so removes the second row with "alt" and "Angebot"; no word
        // of the first row begins with it.
        repeated += " -a";
        distinct += QString(" -w%1").arg(i);
    }
    // The only exclusion of this query that matches stands last, so the result shows that the end
    // of the long list still counts.
    distinct += " -angebot";
    EXPECT_EQ(hits(repeated), (QList<qint64>{kept}));
    EXPECT_EQ(hits(distinct), (QList<qint64>{kept}));
    // mid(8) cuts off "vertrag" and the blank behind it, leaving a query of exclusions alone.
    EXPECT_EQ(hits(repeated.mid(8), SearchFilter::inbox), (QList<qint64>{kept}));
    EXPECT_EQ(hits(distinct.mid(8)), (QList<qint64>{kept}));
    EXPECT_FALSE(library.lastError()) << library.lastError().value_or("").toStdString();
}
