/*
 * Checks how typed search text becomes an FTS5 match string, a list of excluded terms and a
 * complete SQL statement. The first test runs the same input through ftsQuery and negativeTerms,
 * which each give one half of it. The second looks at statement, where both halves meet as bound
 * parameters together with the row limit.
 */
#include "storage/SearchQuery.h"

#include <gtest/gtest.h>

#include "storage/SearchRanking.h"

using namespace tessora;

namespace {

struct QueryCase {
    const char* typed;
    // Absent when the input has no positive term, which is not the same as an empty match;
    // exclusions may still be present.
    std::optional<const char*> match;
    QStringList exclusions;  // cleaned terms
};

}  // namespace

TEST(SearchQueryTest, BuildsMatchTextAndExclusions) {
    // Each word becomes a quoted phrase with a star for prefix search, and phrases side by side
    // must all match. Punctuation inside a word turns into a space, so e-mail gives the phrase "e
    // mail". An OR survives only between two positive terms; leading, trailing and repeated ones
    // drop out.
    const std::vector<QueryCase> cases{
        {"Rechnung 2024", R"("Rechnung"* "2024"*)", {}},
        {"name:Vertrag OR tag:Steuer", R"(name:"Vertrag"* OR tags_text:"Steuer"*)", {}},
        {"e-mail", R"("e mail"*)", {}},
        {"OR Miete or or Strom OR", R"("Miete"* OR "Strom"*)", {}},
        {"Versicherung -Kfz", R"("Versicherung"*)", {"Kfz"}},
        {"-Kfz -Haftpflicht", std::nullopt, {"Kfz", "Haftpflicht"}},
        {"text: Kunde:4711", R"("text"* "Kunde 4711"*)", {}},
        {"TEXT:Müller", R"(text:"Müller"*)", {}},
        // The skipped exclusion does not hold the OR back.
        {"a -b OR c", R"("a"* OR "c"*)", {"b"}},
        // Only name, text and tag are column prefixes.
        {"datum:2024", R"("datum 2024"*)", {}},
        {"tags_text:x", R"("tags text x"*)", {}},
        {"tag:", R"("tag"*)", {}},
        {":name", R"("name"*)", {}},
        {"Name:a:b", R"(name:"a b"*)", {}},
        // Exclusions have no column prefixes.
        {"x -tag:Steuer", R"("x"*)", {"tag Steuer"}},
        // Nothing usable.
        {"", std::nullopt, {}},
        {" \t\n ", std::nullopt, {}},
        {"OR or Or oR", std::nullopt, {}},
        {"... --- ''", std::nullopt, {}},
        {"-", std::nullopt, {}},
        // Any white space separates words; letters, marks and numbers of any script stay.
        {"Straße\u2003Größe\n½", "\"Straße\"* \"Größe\"* \"½\"*", {}},
        {"Cafe\u0301 d'Arc", "\"Cafe\u0301\"* \"d Arc\"*", {}},
        {"Ωmega\U0001D400x", "\"Ωmega\U0001D400x\"*", {}},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto match = SearchQuery::ftsQuery(QString::fromUtf8(c.typed));
        ASSERT_EQ(match.has_value(), c.match.has_value()) << match.value_or("(absent)").toStdString();
        if (match) {
            EXPECT_EQ(*match, QString::fromUtf8(*c.match));
        }
        EXPECT_EQ(SearchQuery::negativeTerms(QString::fromUtf8(c.typed)), c.exclusions);
    }
}

TEST(SearchQueryTest, StatementBindsEveryTypedTextAsAParameter) {
    const auto both = SearchQuery::statement("Versicherung -Kfz", 200, SearchFilter::pdf);
    ASSERT_TRUE(both);
    EXPECT_FALSE(both->sql.contains("Versicherung"));
    EXPECT_FALSE(both->sql.contains("Kfz"));
    EXPECT_TRUE(both->sql.contains("d.ext") && both->sql.contains("= 'pdf'"));
    EXPECT_TRUE(both->sql.contains(QString(searchRankingFunction) + "(documents_fts, 5.0, 1.0, 2.0)"));
    // The order is fixed: match, exclusions, limit. std::get throws on another type, so the lines
    // below check the stored types as well.
    ASSERT_EQ(both->params.size(), 3u);
    EXPECT_EQ(std::get<QString>(both->params[0].storage()), R"("Versicherung"*)");
    EXPECT_EQ(std::get<QString>(both->params[1].storage()), R"("Kfz"*)");
    EXPECT_EQ(std::get<qint64>(both->params[2].storage()), 200);

    // With no positive term there is nothing to rank by, so the newest documents come first and
    // only the exclusions and the limit are bound.
    const auto onlyExcluded = SearchQuery::statement("-Kfz", 5, SearchFilter::all);
    ASSERT_TRUE(onlyExcluded);
    EXPECT_TRUE(onlyExcluded->sql.contains("ORDER BY d.added_at DESC"));
    EXPECT_EQ(onlyExcluded->params.size(), 2u);

    EXPECT_FALSE(SearchQuery::statement("OR ---", 5, SearchFilter::all));

    // All exclusions are one match, each phrase once.
    const auto many = SearchQuery::statement("x -b -c:d -b", 5, SearchFilter::all);
    ASSERT_TRUE(many);
    // Still three parameters despite three exclusions: the second -b is dropped and c:d becomes
    // the phrase "c d".
    ASSERT_EQ(many->params.size(), 3u);
    EXPECT_EQ(std::get<QString>(many->params[1].storage()), R"("b"* OR "c d"*)");
    const auto onlyMany = SearchQuery::statement("-b -c -b", 5, SearchFilter::all);
    ASSERT_TRUE(onlyMany);
    ASSERT_EQ(onlyMany->params.size(), 2u);
    EXPECT_EQ(std::get<QString>(onlyMany->params[0].storage()), R"("b"* OR "c"*)");
}
