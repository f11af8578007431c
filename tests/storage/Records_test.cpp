/*
 * Checks the value types of the storage layer in memory, without a database: when a document needs
 * OCR, which texts name a state or filter, how records compare and hash, and how keywords, numbers
 * and dates are turned into German text. The comparison tests share one template that takes two
 * records differing only in the Unicode form of their texts, and a change that must make them
 * unequal.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

#include "storage/ClassificationRecords.h"
#include "storage/DocumentRecords.h"
#include "storage/FolderRecords.h"
#include "storage/Formatting.h"

using namespace tessora;

TEST(RecordsTest, NeedsOCR) {
    struct Case {
        const char* ext;
        qint64 chars;
        const char* status;
        DocumentState state;
        bool expected;
    };
    // With an empty status the number of characters decides: 99 still need OCR, 100 do not. With 0
    // characters, "done" and "empty" say no, "failed" and "pending" yes. The ending counts in
    // either case, and being in the trash changes nothing.
    const Case cases[] = {
        {"PDF", 0, "", DocumentState::inbox, true},        {"pdf", 99, "", DocumentState::inbox, true},
        {"pdf", 100, "", DocumentState::inbox, false},     {"pdf", 0, "failed", DocumentState::filed, true},
        {"pdf", 0, "pending", DocumentState::inbox, true}, {"pdf", 0, "done", DocumentState::inbox, false},
        {"pdf", 0, "empty", DocumentState::inbox, false},  {"txt", 0, "", DocumentState::inbox, false},
        {"pdf", 0, "", DocumentState::trash, true},
    };
    for (const Case& c : cases) {
        LibraryDocument d;
        d.ext = c.ext;
        d.charCount = c.chars;
        d.ocrStatus = c.status;
        d.state = c.state;
        EXPECT_EQ(d.needsOCR(), c.expected) << c.ext << " " << c.chars << " " << c.status;
    }
}

TEST(RecordsTest, StatesAndFiltersOnlyFromTheirExactTexts) {
    EXPECT_EQ(documentState::fromText("inbox"), DocumentState::inbox);
    EXPECT_EQ(documentState::fromText("Inbox"), std::nullopt);
    EXPECT_EQ(documentState::fromText("archived"), std::nullopt);
    // Runs over all(), so a state added there must also survive the way to text and back.
    for (DocumentState s : documentState::all())
        EXPECT_EQ(documentState::fromText(documentState::text(s)), s);
    EXPECT_EQ(searchFilter::fromText("pdf"), SearchFilter::pdf);
    EXPECT_EQ(searchFilter::fromText("PDF"), std::nullopt);
}

TEST(RecordsTest, DocumentEqualityIsCanonicalAndKeepsTagOrder) {
    LibraryDocument a;
    // A u followed by the combining diaeresis U+0308. It looks like "ü", but QString's own ==
    // compares code units and finds the two different.
    a.name = QString::fromUtf8("Mu\xCC\x88ller");  // decomposed ü
    a.tags = {"Bank", "Steuer"};
    LibraryDocument b = a;
    b.name = "Müller";
    EXPECT_TRUE(a == b);
    // The same tags in another order make another document.
    b.tags = {"Steuer", "Bank"};
    EXPECT_FALSE(a == b);
}

namespace {

const QString composed = QString::fromUtf8("Müller");
// The escape \x88 ends before the l, which is no hex digit, so the literal needs no split.
const QString decomposed = QString::fromUtf8("Mu\xCC\x88ller");

// Two records that differ only in how their texts are composed are one element of a set; a record
// that differs in `change` is another.
template <typename T>
void expectCanonicalEqualityAndHash(const T& a, const T& b, const std::function<void(T&)>& change) {
    EXPECT_TRUE(a == b);
    // Equal values must have equal hashes; otherwise a QSet could keep both, and the size below
    // would be 2.
    EXPECT_EQ(qHash(a), qHash(b));
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ((QSet<T>{a, b}.size()), 1);
    T other = b;
    change(other);
    EXPECT_FALSE(a == other);
    // a and b count once and other adds the second element.
    EXPECT_EQ((QSet<T>{a, b, other}.size()), 2);
}

}  // namespace

TEST(RecordsTest, RecordsCompareTextsCanonicallyAndHashAlike) {
    SearchHit hit;
    hit.document.id = 7;
    hit.document.name = composed;
    hit.snippet = "⟦" + composed + "⟧ zahlt";
    SearchHit hit2 = hit;
    hit2.document.name = decomposed;
    hit2.snippet = "⟦" + decomposed + "⟧ zahlt";
    // The type is spelled out because T cannot be deduced from a lambda passed for a
    // std::function.
    expectCanonicalEqualityAndHash<SearchHit>(hit, hit2, [](SearchHit& h) { h.snippet += "!"; });
    expectCanonicalEqualityAndHash<LibraryDocument>(
        hit.document, hit2.document, [](LibraryDocument& d) { d.state = DocumentState::trash; });

    LibraryFolder group;
    group.id = 3;
    group.name = composed;
    group.colorHex = "#FF0000";
    LibraryFolder group2 = group;
    group2.name = decomposed;
    expectCanonicalEqualityAndHash<LibraryFolder>(group, group2, [](LibraryFolder& f) { f.totalCount = 1; });

    // The child carries the name as well, so comparing and hashing must go down into the children.
    FolderNode node{group, {FolderNode{group, {}}}};
    FolderNode node2{group2, {FolderNode{group2, {}}}};
    expectCanonicalEqualityAndHash<FolderNode>(node, node2, [](FolderNode& n) { n.children.clear(); });

    const FilingRule rule{1, 3, {composed, "Strom"}, true};
    const FilingRule rule2{1, 3, {decomposed, "Strom"}, true};
    // Swapping the two keywords is enough to make another rule.
    expectCanonicalEqualityAndHash<FilingRule>(rule, rule2,
                                               [](FilingRule& r) { r.keywords.swapItemsAt(0, 1); });

    const SuggestionReason reason{"Schlüsselwort " + composed, SuggestionReasonKind::keyword, 0.5};
    const SuggestionReason reason2{"Schlüsselwort " + decomposed, SuggestionReasonKind::keyword, 0.5};
    expectCanonicalEqualityAndHash<SuggestionReason>(
        reason, reason2, [](SuggestionReason& r) { r.kind = SuggestionReasonKind::rule; });

    // The reasons differ in their Unicode form too, so the elements of the list must be compared
    // canonically as well.
    const FilingSuggestion suggestion{3, composed, "Akten › " + composed, 0.8, 12, {reason}};
    const FilingSuggestion suggestion2{3, decomposed, "Akten › " + decomposed, 0.8, 12, {reason2}};
    expectCanonicalEqualityAndHash<FilingSuggestion>(suggestion, suggestion2,
                                                     [](FilingSuggestion& f) { f.reasons.push_back({}); });
}

TEST(RecordsTest, RuleKeywordsAreJoinedAndSplitWithTheirOwnTrims) {
    EXPECT_EQ(FilingRule::splitKeywords("Miete; Strom,Wasser"), (QStringList{"Miete", "Strom", "Wasser"}));
    // Nothing but separators and white space gives an empty list, not a list of empty keywords.
    EXPECT_EQ(FilingRule::splitKeywords(" ,; \n\t, "), QStringList{});
    EXPECT_EQ(FilingRule::splitKeywords("a\r,b"), (QStringList{"a\r", "b"}));  // a carriage return stays
    // Joining trims the line feed and leaves out the empty entry, so no ", , " appears.
    EXPECT_EQ(FilingRule::joinKeywords({"  Finanzamt \n", "", "Steuer"}), "Finanzamt, Steuer");
    EXPECT_EQ(FilingRule::joinKeywords({" ", "\t\n"}), "");
}

TEST(RecordsTest, Formatting) {
    // Units are steps of 1000. 999,999 bytes would round to 1000 KB and are shown as 1 MB instead.
    // GB is the largest unit, so 5,000,000,000,000 bytes stay at 5.000 GB.
    const std::pair<qint64, const char*> sizes[] = {
        {0, "0 Byte"},       {12, "12 Byte"},   {345'000, "345 KB"},        {1'500'000, "1,5 MB"},
        {2'000'000, "2 MB"}, {999'999, "1 MB"}, {3'450'000'000, "3,45 GB"}, {5'000'000'000'000, "5.000 GB"},
    };
    for (auto [bytes, text] : sizes) EXPECT_EQ(Formatting::fileSize(bytes), text) << bytes;
    const std::pair<qint64, const char*> counts[] = {
        {0, "0"}, {999, "999"}, {3550, "3.550"}, {11'388, "11.388"}, {-1'234'567, "-1.234.567"}};
    for (auto [value, text] : counts) EXPECT_EQ(Formatting::count(value), text) << value;
    // Built in local time, so day and hour come back as written only if Formatting uses local time
    // too.
    const double t = QDateTime(QDate(2026, 12, 14), QTime(15, 50)).toSecsSinceEpoch();
    EXPECT_EQ(Formatting::date(t), "14.12.2026");
    EXPECT_EQ(Formatting::dateTime(t), "14.12.2026, 15:50");
    // 75.6 is rounded up. The no-break space U+00A0 keeps number and sign on one line, and a plain
    // space would not compare equal.
    EXPECT_EQ(Formatting::percent(0.756), "76\u00A0%");
    EXPECT_EQ(Formatting::percent(0.07), "7\u00A0%");
    EXPECT_EQ(Formatting::percent(0.125), "13\u00A0%");  // halves away from zero
    EXPECT_EQ(Formatting::percent(0.004), "0\u00A0%");
    // The spoken form rounds the same way, so a screen and a voice give the same number.
    EXPECT_EQ(Formatting::spokenPercent(0.125), "13 Prozent");
}

TEST(RecordsTest, LeafNodesHaveNoChildren) {
    FolderNode leaf;
    // A leaf gives no value at all, which differs from an empty list.
    EXPECT_FALSE(leaf.optionalChildren().has_value());
    FolderNode parent;
    parent.children.push_back(leaf);
    EXPECT_EQ(parent.optionalChildren()->size(), 1u);
}
