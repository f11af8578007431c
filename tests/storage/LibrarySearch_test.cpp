#include <gtest/gtest.h>

#include "LibraryRows.h"
#include "storage/Library.h"
#include "support/TempDir.h"

using namespace tessora;
using test::DocumentRow;
using test::idsOf;

namespace {

struct LibrarySearchTest : ::testing::Test {
    test::TempDir dir;
    Library library{dir.file("Bibliothek")};

    qint64 add(DocumentRow row) { return test::insertRow(library, row); }
    QList<qint64> hits(const QString& text, SearchFilter filter = SearchFilter::all) {
        return idsOf(library.search(text, 50, filter));
    }
};

}  // namespace

TEST_F(LibrarySearchTest, NameHitRanksBeforeTextHitAndTrashIsNeverFound) {
    const qint64 inText = add({.name = "Brief", .text = "Anbei der Vertrag zur Unterschrift.", .addedAt = 1});
    const qint64 inName = add({.name = "Vertrag Wohnung", .text = "Seite eins von zwei.", .addedAt = 2});
    add({.name = "Vertrag alt", .text = "Vertrag", .state = "trash"});
    EXPECT_EQ(hits("vertrag"), (QList<qint64>{inName, inText}));
    EXPECT_EQ(hits("name:vertrag"), (QList<qint64>{inName}));
    EXPECT_EQ(hits("-nichts"), (QList<qint64>{inName, inText}));
    EXPECT_FALSE(library.lastError());
}

TEST_F(LibrarySearchTest, SnippetMarksMatchesAndTurnsLineFeedsIntoBlanks) {
    add({.name = "Strom", .text = "Ihre Rechnung\nfür März"});
    const auto found = library.search("rechnung", 10, SearchFilter::all);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].snippet, "Ihre ⟦Rechnung⟧ für März");
    EXPECT_EQ(found[0].document.name, "Strom");
}

TEST_F(LibrarySearchTest, PrefixesDiacriticsColumnsFiltersAndExclusions) {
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
    EXPECT_EQ(hits("muller OR werkstatt -kfz"), (QList<qint64>{mueller}));
    // Exclusions only: newest first, empty snippets.
    EXPECT_EQ(hits("-rechnung"), (QList<qint64>{email, taxed}));
    for (const SearchHit& hit : library.search("-rechnung", 10, SearchFilter::all))
        EXPECT_EQ(hit.snippet, "");
    EXPECT_EQ(hits("-rechnung", SearchFilter::pdf), (QList<qint64>{email}));
    EXPECT_EQ(hits("-rechnung", SearchFilter::filed), (QList<qint64>{email, taxed}));
    EXPECT_TRUE(hits("-rechnung", SearchFilter::inbox).isEmpty());
    EXPECT_EQ(hits("muller", SearchFilter::inbox), (QList<qint64>{mueller}));
    EXPECT_TRUE(hits("OR -").isEmpty());
}

TEST_F(LibrarySearchTest, HostileTextsNeverReachTheQueryLanguage) {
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
        for (SearchFilter filter : searchFilter::all()) library.search(text, 10, filter);
        EXPECT_FALSE(library.lastError()) << library.lastError().value_or("").toStdString();
    }
    EXPECT_EQ(hits("-\"").size(), 0);
    EXPECT_EQ(library.db().scalarInt("SELECT COUNT(*) FROM documents"), 1);
    EXPECT_EQ(hits("not"), (QList<qint64>{hits("vertrag")}));
}
