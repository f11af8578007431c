#include <gtest/gtest.h>

#include "LibraryFixture.h"

using namespace tessora;
using tessora::test::asMap;

namespace {

struct LibraryFeaturesTest : test::LibraryFixture {
    qint64 termRows() { return count("SELECT COUNT(*) FROM terms"); }
};

}  // namespace

TEST_F(LibraryFeaturesTest, FeaturesSurviveTheRoundTripOrderedByTermID) {
    const TermCounts terms{{"rechnung", 4}, {"b:rechnung nummer", 2}, {"Groß", 1}, {"null", 0}};
    const qint64 id = add(draft(), terms);
    EXPECT_EQ(storedFeatures(id), asMap(terms));

    const auto features = library->features(id);
    ASSERT_EQ(features.size(), 4u);
    for (size_t i = 1; i < features.size(); ++i) EXPECT_LT(features[i - 1].termID, features[i].termID);

    // Writing again replaces the document's rows as a whole; a shared term keeps its one row.
    const TermCounts second{{"rechnung", 7}, {"mahnung", 1}};
    library->storeText(id, "Mahnung", std::nullopt, 0, second, 2);
    EXPECT_EQ(storedFeatures(id), asMap(second));
    const qint64 other = add(draft("Andere"), {{"rechnung", 1}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM terms WHERE term = 'rechnung'"), 1);
    EXPECT_EQ(storedFeatures(other), (std::map<QString, qint64>{{"rechnung", 1}}));

    // An empty map writes nothing; unknown documents and documents without features read as empty.
    const qint64 empty = add(draft("Leer"), {});
    EXPECT_TRUE(library->features(empty).empty());
    EXPECT_TRUE(library->features(9999).empty());
    EXPECT_FALSE(library->lastError().has_value());
}

TEST_F(LibraryFeaturesTest, KnownTermsRunNoTermStatement) {
    add(draft(), {{"konto", 1}, {"auszug", 2}});
    // From now on every insert into `terms` fails: only terms served by the cache can be written.
    db().exec("CREATE TRIGGER no_terms BEFORE INSERT ON terms BEGIN SELECT RAISE(ABORT, 'no terms'); END;");
    const qint64 id = add(draft("Zweites"), {{"konto", 5}, {"auszug", 1}});
    EXPECT_EQ(storedFeatures(id), (std::map<QString, qint64>{{"auszug", 1}, {"konto", 5}}));
    EXPECT_THROW(add(draft("Drittes"), {{"neu", 1}}), SQLiteError);
}

TEST_F(LibraryFeaturesTest, TermStoredBehindTheCacheIsFoundWithoutASecondRow) {
    const qint64 stored = db().run("INSERT INTO terms(term) VALUES('steuer')");
    const qint64 id = add(draft(), {{"steuer", 3}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM terms WHERE term = 'steuer'"), 1);
    ASSERT_EQ(library->features(id).size(), 1u);
    EXPECT_EQ(library->features(id).front().termID, stored);
}

TEST_F(LibraryFeaturesTest, ManyNewTermsOfOneDocumentEachGetTheirOwnRow) {
    // More new terms than one lookup takes, one of them stored behind the cache already.
    const qint64 stored = db().run("INSERT INTO terms(term) VALUES('wort 700')");
    TermCounts terms;
    for (int i = 0; i < 1201; ++i) terms.insert(QString("wort %1").arg(i), i % 9 + 1);
    const qint64 id = add(draft(), terms);
    EXPECT_EQ(storedFeatures(id), asMap(terms));
    EXPECT_EQ(termRows(), 1201);
    EXPECT_EQ(count("SELECT term_id FROM features WHERE tf = 8 AND document_id = " + QString::number(id) +
                    " AND term_id IN (SELECT id FROM terms WHERE term = 'wort 700')"),
              stored);
}

TEST_F(LibraryFeaturesTest, RolledBackTermsLeaveTheCache) {
    // Features for an id without a row fail their foreign key after the new terms were inserted.
    EXPECT_THROW(library->storeText(9999, "text", std::nullopt, 0, {{"verloren", 1}, {"auch", 2}}, 2),
                 SQLiteError);
    EXPECT_EQ(termRows(), 0);

    // An outer transaction that fails after a successful insert rolls back its terms too.
    EXPECT_THROW(db().transaction([&] {
        add(draft(), {{"verworfen", 1}});
        throw std::runtime_error("abort");
    }),
                 std::runtime_error);
    EXPECT_EQ(termRows(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);

    // SQLite hands the freed ids to other terms; the rolled-back terms must get rows of their own.
    const qint64 a = add(draft("A"), {{"anders", 1}, {"neu", 1}, {"dritter", 1}});
    const qint64 b = add(draft("B"), {{"verloren", 4}, {"auch", 5}, {"verworfen", 6}});
    EXPECT_EQ(storedFeatures(a), (std::map<QString, qint64>{{"anders", 1}, {"dritter", 1}, {"neu", 1}}));
    EXPECT_EQ(storedFeatures(b), (std::map<QString, qint64>{{"auch", 5}, {"verloren", 4}, {"verworfen", 6}}));
    EXPECT_EQ(termRows(), 6);
}

TEST_F(LibraryFeaturesTest, TermsOfAJoinedTransactionStayCachedWhenTheOuterOneCommits) {
    db().transaction([&] {
        add(draft(), {{"gemeinsam", 1}});
        try {
            db().transaction([&] {
                add(draft(), {{"zweiter", 1}});
                throw std::runtime_error("handled by the outer body");
            });
        } catch (const std::runtime_error&) {
        }
    });
    EXPECT_EQ(termRows(), 2);
    db().exec("CREATE TRIGGER no_terms BEFORE INSERT ON terms BEGIN SELECT RAISE(ABORT, 'no terms'); END;");
    EXPECT_NO_THROW(add(draft("C"), {{"gemeinsam", 2}, {"zweiter", 3}}));
}

TEST_F(LibraryFeaturesTest, TermIDsBeyond32BitsFail) {
    db().run("INSERT INTO terms(id, term) VALUES(2147483648, 'riesig')");
    EXPECT_THROW(add(draft(), {{"riesig", 1}}), LibraryError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);
    // The next id SQLite hands out is beyond the range as well.
    EXPECT_THROW(add(draft(), {{"danach", 1}}), LibraryError);

    // Such a row does not keep the library from opening, and reading it reports instead of narrowing.
    const qint64 id = add(draft(), {});
    db().run("INSERT INTO features(document_id, term_id, tf) VALUES(?, 2147483648, 1)", {id});
    library.reset();
    library = std::make_unique<Library>(dir.file("Bibliothek"));
    EXPECT_TRUE(library->features(id).empty());
    EXPECT_TRUE(library->lastError().has_value());
}
