/*
 * Pins down how Classifier scores, ranks and explains filing suggestions, mostly with small
 * training sets whose results can be worked out by hand. Data collects documents, folder names and
 * term ids; rebuild turns its TrainingData and the rules into a model, and classify scores a term
 * list against the model installed last. Term ids tie the two together, so a query has to be built
 * with the same Data object as the training set. Two tests run a second thread, one to force the
 * order in which two rebuilds finish, the other to classify while models are being replaced.
 */
#include "text/Classifier.h"

#include <gtest/gtest.h>

#include <QSet>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tessora;

namespace {

// Builds training data and query term lists with term ids given out on first use.
struct Data {
    TrainingData data;
    QHash<QString, qint32> ids;

    // Ids start at 1 and follow the order of first use. A term first met in a query is entered in
    // data.termStrings as well, but a model built before that was built without it, which is how a
    // test gets a term its model does not know.
    qint32 id(const QString& term) {
        if (!ids.contains(term)) {
            ids.insert(term, qint32(ids.size() + 1));
            data.termStrings.insert(ids.value(term), term);
        }
        return ids.value(term);
    }
    // Counts pass through unchanged, zero and negative ones too, so that a test can hand the
    // classifier frequencies below 1.
    std::vector<TermFrequency> terms(const std::vector<std::pair<QString, qint64>>& counts) {
        std::vector<TermFrequency> out;
        for (const auto& [term, tf] : counts) out.push_back({id(term), tf});
        return out;
    }
    // Calling this is optional: a test may add documents or rules for a folder id that has no
    // name, and the rule tests expect the name "Gruppe" for such a group.
    void folder(qint64 folderID, const QString& name, const QString& path = {}) {
        data.folderNames.insert(folderID, name);
        data.folderPaths.insert(folderID, path.isEmpty() ? name : path);
    }
    void doc(qint64 folderID, const QString& name, const std::vector<std::pair<QString, qint64>>& counts) {
        // Document ids count up from 1 in the order of the calls. That order matters where a test
        // relies on which documents come first, as the one on common terms does.
        data.documents.push_back({qint64(data.documents.size() + 1), folderID, name, terms(counts)});
    }
};

FilingRule rule(qint64 folderID, const QStringList& keywords, bool enabled = true) {
    // The counter is static, so rule ids go on counting from one test to the next and no two rules
    // in the process share one; expectations must not rest on a particular id.
    static qint64 next = 1;
    return {next++, folderID, keywords, enabled};
}

// Keeps the order of the reasons, so that a comparison checks their sequence as well as their
// number.
std::vector<SuggestionReasonKind> kinds(const FilingSuggestion& s) {
    std::vector<SuggestionReasonKind> out;
    for (const auto& r : s.reasons) out.push_back(r.kind);
    return out;
}

QStringList texts(const FilingSuggestion& s, SuggestionReasonKind kind) {
    QStringList out;
    for (const auto& r : s.reasons)
        if (r.kind == kind) out << r.text;
    return out;
}

// Two groups with their own vocabularies.
Data twoGroups() {
    // No term occurs in both groups, so a query from one vocabulary has no similarity with the
    // other group. Each group repeats two terms in both its documents (finanzamt and
    // einkommensteuer, vermieter and miete), which makes both documents neighbours of a query
    // holding them.
    Data d;
    d.folder(10, "Steuer", "Finanzen › Steuer");
    d.folder(20, "Wohnung");
    d.doc(10, "Steuerbescheid 2022", {{"finanzamt", 3}, {"einkommensteuer", 2}, {"bescheid", 1}});
    d.doc(10, "Steuerbescheid 2023", {{"finanzamt", 2}, {"einkommensteuer", 1}, {"erstattung", 1}});
    d.doc(20, "Mietvertrag", {{"vermieter", 2}, {"miete", 3}, {"kaution", 1}});
    d.doc(20, "Nebenkosten", {{"vermieter", 1}, {"miete", 1}, {"heizkosten", 2}});
    return d;
}

}  // namespace

TEST(Classifier, WithoutModelOrTermsNothingIsProposed) {
    Classifier classifier;
    const auto none = classifier.classify({{1, 1}});
    EXPECT_EQ(none.generation, 0);
    EXPECT_TRUE(none.suggestions.empty());
    EXPECT_EQ(none.modelDocumentCount, 0);
    EXPECT_TRUE(classifier.learnedKeywords(10, 12).isEmpty());

    // Generation 0 means that no model was ever built, and the first rebuild gives 1. That tells
    // the two empty answers apart: here four documents are known, but a query without terms
    // matches none of them.
    Data d = twoGroups();
    classifier.rebuild(d.data, {});
    const auto empty = classifier.classify({});
    EXPECT_EQ(empty.generation, 1);
    EXPECT_TRUE(empty.suggestions.empty());
    EXPECT_EQ(empty.modelDocumentCount, 4);
}

TEST(Classifier, RebuildFiguresAndGenerations) {
    Classifier classifier;
    Data d = twoGroups();
    d.folder(30, "Leer");
    d.doc(30, "Ohne Text", {});  // counts as a document, but gives its group no centroid
    const ModelStats first = classifier.rebuild(d.data, {});
    EXPECT_EQ(first.documents, 5);
    // Only groups with a centroid count as folders, so 30 is left out. The terms are distinct
    // ones: four from each group, with finanzamt or miete counted once although two documents hold
    // them.
    EXPECT_EQ(first.folders, 2);
    EXPECT_EQ(first.terms, 8);
    EXPECT_EQ(first.generation, 1);
    EXPECT_FALSE(first.isBuilding);
    // Rebuilding from nothing is no special case: the empty model replaces the earlier one and
    // takes the next generation.
    const ModelStats second = classifier.rebuild(TrainingData{}, {});
    EXPECT_EQ(second.documents, 0);
    EXPECT_EQ(second.folders, 0);
    EXPECT_EQ(second.terms, 0);
    EXPECT_EQ(second.generation, 2);
    EXPECT_EQ(classifier.classify(d.terms({{"miete", 1}})).generation, 2);
}

// A rebuild that started earlier but finishes after a newer one is not installed.
TEST(Classifier, LateOlderRebuildLeavesTheNewerModel) {
    Classifier classifier;
    Data d = twoGroups();
    std::mutex m;
    std::condition_variable cv;
    bool olderWaiting = false, newerDone = false;
    // Called with a rebuild's generation before its model is installed. Only generation 1 is held
    // back, so the second rebuild passes straight through; the wait releases the mutex, which lets
    // the main thread set newerDone.
    classifier.setBeforeInstallForTesting([&](qint64 generation) {
        if (generation != 1) return;
        std::unique_lock lock(m);
        olderWaiting = true;
        cv.notify_all();
        cv.wait(lock, [&] { return newerDone; });
    });
    ModelStats older;
    std::thread slow([&] { older = classifier.rebuild(d.data, {}); });
    {
        // The second rebuild may start only once the slow one is known to be generation 1.
        // Otherwise the main thread could draw generation 1 itself and wait in the hook for
        // newerDone, which it sets only after that call returns.
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return olderWaiting; });
    }
    const ModelStats newer = classifier.rebuild(TrainingData{}, {});
    EXPECT_EQ(newer.generation, 2);
    {
        std::lock_guard lock(m);
        newerDone = true;
    }
    cv.notify_all();
    // The join comes before older is read, since the other thread writes it.
    slow.join();
    EXPECT_EQ(older.generation, 1);
    EXPECT_EQ(older.documents, 4);  // its figures are still returned
    // The query would match the older model's Wohnung documents, so a document count of 0 shows
    // that the empty newer model is still the one in use.
    const auto result = classifier.classify(d.terms({{"miete", 1}}));
    EXPECT_EQ(result.generation, newer.generation);
    EXPECT_EQ(result.modelDocumentCount, 0);
}

TEST(Classifier, DistinctVocabulariesGiveTheirGroupWithReasons) {
    Classifier classifier;
    Data d = twoGroups();
    classifier.rebuild(d.data, {});
    // unbekannt gets its id only now, after the rebuild, so the model has never seen it. Despite
    // its frequency of 4 it must neither push the confidence down to 0.5 nor turn up among the
    // reasons.
    const auto result =
        classifier.classify(d.terms({{"finanzamt", 2}, {"einkommensteuer", 1}, {"unbekannt", 4}}));
    ASSERT_EQ(result.suggestions.size(), 1u);  // nothing shared with the other group
    const FilingSuggestion& s = result.suggestions[0];
    EXPECT_EQ(s.folderID, 10);
    EXPECT_EQ(s.folderName, "Steuer");
    EXPECT_EQ(s.folderPath, QString::fromUtf8("Finanzen › Steuer"));
    EXPECT_EQ(s.documentCount, 2);
    EXPECT_GT(s.confidence, 0.5);
    EXPECT_LE(s.confidence, 0.94);
    EXPECT_EQ(kinds(s), (std::vector<SuggestionReasonKind>{
                            SuggestionReasonKind::keyword, SuggestionReasonKind::keyword,
                            SuggestionReasonKind::similar, SuggestionReasonKind::similar}));
    EXPECT_EQ(texts(s, SuggestionReasonKind::similar),
              QStringList({QString::fromUtf8("Ähnlich: Steuerbescheid 2022"),
                           QString::fromUtf8("Ähnlich: Steuerbescheid 2023")}));
    for (const auto& r : s.reasons) EXPECT_GT(r.weight, 0);
    EXPECT_GE(s.reasons[0].weight, s.reasons[1].weight);
}

// Exact scores: one term per document, so every similarity is 0 or 1.
TEST(Classifier, ScoresBlendNeighboursCentroidNameAndDamping) {
    Data d;
    d.folder(1, "Einzeln");
    d.folder(2, "Paar Strom");
    d.doc(1, "A", {{"wasser", 1}});
    d.doc(2, "B", {{"strom", 1}});
    d.doc(2, "C", {{"strom", 1}});
    d.id("paar");  // a word of a group name that no training document holds
    Classifier classifier;
    classifier.rebuild(d.data, {});
    // Neighbours 1 of 1 and centroid 1, damped for the one-document group.
    auto one = classifier.classify(d.terms({{"wasser", 1}}));
    ASSERT_EQ(one.suggestions.size(), 1u);
    // The group's share of the neighbours' similarity weighs 0.45 and the similarity to its
    // centroid 0.55. Both are 1 here, and the factor 0.85 for a group with a single document
    // leaves 0.85.
    EXPECT_NEAR(one.suggestions[0].confidence, (0.45 + 0.55) * 0.85, 1e-12);
    // Capped at 0.94, with the name word as a reason.
    auto two = classifier.classify(d.terms({{"strom", 1}}));
    ASSERT_EQ(two.suggestions.size(), 1u);
    // Uncapped, this would be 0.45 + 0.55 + 0.04 for the name word = 1.04. Group 2 has two
    // documents, so the 0.85 does not apply.
    EXPECT_DOUBLE_EQ(two.suggestions[0].confidence, 0.94);
    EXPECT_EQ(texts(two.suggestions[0], SuggestionReasonKind::folderName),
              QStringList({QString::fromUtf8("Gruppe „strom“")}));
    // Both words: the rarer one weighs more; group 2 has two neighbours and its name word.
    auto both = classifier.classify(d.terms({{"wasser", 1}, {"strom", 1}}));
    ASSERT_EQ(both.suggestions.size(), 2u);
    // The idf is 1 + ln((documents + 1) / (documents with the term + 1)). With three documents,
    // wasser in one gives a = 1.693 and strom in two gives b = 1.288; scaled to length 1 the query
    // is qa = 0.796 and qb = 0.605.
    const double a = 1 + std::log(4.0 / 2.0), b = 1 + std::log(4.0 / 3.0);
    const double qa = a / std::sqrt(a * a + b * b), qb = b / std::sqrt(a * a + b * b);
    // The sum of all neighbour similarities: qa from document A, qb from each of B and C, about
    // 2.007 in all.
    const double f = qa + 2 * qb;
    EXPECT_EQ(both.suggestions[0].folderID, 2);
    // Group 2 gets 0.603 × 0.45 + 0.605 × 0.55 + 0.04 = 0.644. Group 1 gets (0.397 × 0.45 + 0.796
    // × 0.55) × 0.85 = 0.524, so it comes second although its word is the rarer one.
    EXPECT_NEAR(both.suggestions[0].confidence, 2 * qb / f * 0.45 + qb * 0.55 + 0.04, 1e-12);
    EXPECT_NEAR(both.suggestions[1].confidence, (qa / f * 0.45 + qa * 0.55) * 0.85, 1e-12);
    // A word of the group name that is unknown to the training documents only gives the bonus.
    auto nameOnly = classifier.classify(d.terms({{"paar", 1}}));
    ASSERT_EQ(nameOnly.suggestions.size(), 1u);
    EXPECT_NEAR(nameOnly.suggestions[0].confidence, 0.04, 1e-12);
    EXPECT_EQ(kinds(nameOnly.suggestions[0]),
              (std::vector<SuggestionReasonKind>{SuggestionReasonKind::folderName}));
    // Each matching name word is a reason of its own, but together they cannot lift the score over
    // the cap.
    auto twoNames = classifier.classify(d.terms({{"paar", 1}, {"strom", 1}}));
    EXPECT_EQ(twoNames.suggestions[0].confidence, 0.94);
    EXPECT_EQ(texts(twoNames.suggestions[0], SuggestionReasonKind::folderName).size(), 2);
}

// The worked example: a term in one of three documents and a term in all three, counted once and
// twice, weigh the same; pairs weigh half, numbers 0.7, numbers with a letter like words.
TEST(Classifier, TermWeightsAndIdf) {
    Data d;
    d.doc(1, "A", {{"seltenwort", 1}, {"allewort", 2}});
    d.doc(2, "B", {{"allewort", 1}});
    d.doc(3, "C", {{"allewort", 1}});
    Classifier classifier;
    classifier.rebuild(d.data, {});
    // Finds the weight of a term's keyword reason by its quoted text. -1 means that the group is
    // not suggested or does not give that term as a reason, and cannot be mistaken for a real
    // weight, since those are above 0.
    auto weightOf = [&](const std::vector<TermFrequency>& q, qint64 folder, const QString& text) {
        for (const auto& s : classifier.classify(q).suggestions)
            if (s.folderID == folder)
                for (const auto& r : s.reasons)
                    if (r.text == QString::fromUtf8("„") + text + QString::fromUtf8("“")) return r.weight;
        return -1.0;
    };
    // Each weight is q[t] × S[t] with q the document's own vector.
    const auto a = d.terms({{"seltenwort", 1}, {"allewort", 2}});
    EXPECT_NEAR(weightOf(a, 1, "seltenwort"), 0.5, 1e-12);
    EXPECT_NEAR(weightOf(a, 1, "allewort"), 0.5, 1e-12);
    // A frequency of 0 or below counts as 1.
    EXPECT_NEAR(weightOf(d.terms({{"seltenwort", 0}, {"allewort", -3}}), 1, "seltenwort"),
                weightOf(d.terms({{"seltenwort", 1}, {"allewort", 1}}), 1, "seltenwort"), 1e-12);

    // One document per group, each term in one document: the idf is the same for all.
    d = Data();
    // A new Data starts its ids at 1 again, so the term lists made before no longer fit; the
    // rebuild below has to come before the next query.
    d.doc(4, "D", {{"b:alpha beta", 1}, {"gamma", 1}});
    d.doc(5, "E", {{"2024", 1}, {"delta", 1}});
    d.doc(6, "F", {{"2024x", 1}, {"epsilon", 1}});
    classifier.rebuild(d.data, {});
    const auto pair = d.terms({{"b:alpha beta", 1}, {"gamma", 1}});
    // The pair counts 0.5 and gamma 1, so the squared length is 0.25 + 1 = 1.25 and the two
    // weights are 0.2 and 0.8.
    EXPECT_NEAR(weightOf(pair, 4, "alpha beta"), 0.25 / 1.25, 1e-12);
    EXPECT_NEAR(weightOf(pair, 4, "gamma"), 1 / 1.25, 1e-12);
    // A number counts 0.7, so the squared length is 0.49 + 1 = 1.49 and delta weighs 0.671. The
    // number still takes part in the score although it is not shown as a reason.
    EXPECT_NEAR(weightOf(d.terms({{"2024", 1}, {"delta", 1}}), 5, "delta"), 1 / 1.49, 1e-12);
    EXPECT_EQ(weightOf(d.terms({{"2024", 1}, {"delta", 1}}), 5, "2024"), -1.0);  // numbers are no reason
    EXPECT_NEAR(weightOf(d.terms({{"2024x", 1}, {"epsilon", 1}}), 6, "epsilon"), 0.5, 1e-12);
}

// A rare term shared with one document of another group pulls that group up through the neighbour.
TEST(Classifier, RareTermSharedWithOneNeighbour) {
    Data d;
    for (int i = 0; i < 5; ++i) d.doc(1, QString("Allgemein %1").arg(i), {{"rechnung", 2}, {"betrag", 1}});
    d.doc(2, "Sonderfall", {{"rechnung", 1}, {"zolltarif", 1}});
    // Shares nothing with the query, so it must not be listed as similar. As a second document it
    // also keeps group 2 clear of the 0.85 for groups with one document.
    d.doc(2, "", {{"lieferung", 1}});
    Classifier classifier;
    classifier.rebuild(d.data, {});
    // With seven documents, zolltarif in one of them has the idf 1 + ln(8/2) = 2.39, rechnung in
    // six only 1 + ln(8/7) = 1.13. The rare term therefore dominates the query and has to outweigh
    // five matching documents in group 1.
    const auto result = classifier.classify(d.terms({{"zolltarif", 1}, {"rechnung", 1}}));
    ASSERT_GE(result.suggestions.size(), 1u);
    EXPECT_EQ(result.suggestions[0].folderID, 2);
    EXPECT_EQ(texts(result.suggestions[0], SuggestionReasonKind::similar),
              QStringList({QString::fromUtf8("Ähnlich: Sonderfall")}));
}

TEST(Classifier, RulesOverrideLearnedScores) {
    Data d = twoGroups();
    // These words occur in no document. Their ids are given out before the rebuild so that
    // termStrings already holds them when the model is built.
    d.id("stadtwerke");
    d.id("abrechnung");
    d.id("zaehler");
    d.id("nummer");
    d.id("strom");
    const std::vector<FilingRule> rules = {
        rule(20, {"Stadtwerke"}),
        rule(20, {"der die das", "Abrechnung Stadtwerke", "Stadtwerke Abrechnung"}),
        rule(99, {"Zaehler Nummer Strom Stadtwerke Abrechnung"}),
        rule(10, {"Stadtwerke"}, false),
        rule(10, {}),
    };
    Classifier classifier;
    classifier.rebuild(d.data, rules);
    const auto result = classifier.classify(d.terms({{"finanzamt", 3},
                                                     {"stadtwerke", 1},
                                                     {"abrechnung", 1},
                                                     {"zaehler", 1},
                                                     {"nummer", 1},
                                                     {"strom", 1}}));
    ASSERT_EQ(result.suggestions.size(), 3u);
    // Five tokens: 0.99, a group without documents or name.
    EXPECT_EQ(result.suggestions[0].folderID, 99);
    // A matching keyword of one token gives 0.95, of two tokens 0.96 and of five 0.99. Even the
    // lowest of these is above the 0.94 at which learned scores are capped, so a matching rule
    // outranks them.
    EXPECT_DOUBLE_EQ(result.suggestions[0].confidence, 0.99);
    EXPECT_EQ(result.suggestions[0].folderName, "Gruppe");
    EXPECT_EQ(result.suggestions[0].folderPath, "");
    EXPECT_EQ(result.suggestions[0].documentCount, 0);
    // Two rules of one group: the best keyword of each, the first of equal confidence.
    EXPECT_EQ(result.suggestions[1].folderID, 20);
    // The group takes the confidence of its best rule, 0.96 from two tokens, but lists a reason
    // for each matching rule in the order of the rules. The keyword "der die das" matches nothing
    // and does not keep its rule from applying.
    EXPECT_DOUBLE_EQ(result.suggestions[1].confidence, 0.96);
    EXPECT_EQ(texts(result.suggestions[1], SuggestionReasonKind::rule),
              QStringList({QString::fromUtf8("Regel „Stadtwerke“"),
                           QString::fromUtf8("Regel „Abrechnung Stadtwerke“")}));
    EXPECT_EQ(result.suggestions[1].reasons[0].weight, 1.0);
    // The learned group comes after the rules, its disabled and empty rules ignored.
    EXPECT_EQ(result.suggestions[2].folderID, 10);
    EXPECT_LE(result.suggestions[2].confidence, 0.94);
    EXPECT_TRUE(texts(result.suggestions[2], SuggestionReasonKind::rule).isEmpty());
}

TEST(Classifier, RulesApplyWithoutTrainingDocuments) {
    Data d;
    d.id("stadtwerke");
    d.id(QString::fromUtf8("öl"));
    Classifier classifier;
    // Both words have ids and both are in the query, so only the length of "Öl" can keep it from
    // being the keyword named, even though it comes first in the rule.
    const ModelStats stats = classifier.rebuild(d.data, {rule(7, {QString::fromUtf8("Öl"), "Stadtwerke"})});
    EXPECT_EQ(stats.documents, 0);
    const auto result = classifier.classify(d.terms({{"stadtwerke", 1}, {QString::fromUtf8("öl"), 1}}));
    ASSERT_EQ(result.suggestions.size(), 1u);
    const FilingSuggestion& s = result.suggestions[0];
    EXPECT_DOUBLE_EQ(s.confidence, 0.95);
    EXPECT_EQ(s.folderName, "Gruppe");
    EXPECT_EQ(s.documentCount, 0);
    // "Öl" has too few letters to be a token: only "Stadtwerke" matches.
    EXPECT_EQ(s.reasons, (std::vector<SuggestionReason>{
                             {QString::fromUtf8("Regel „Stadtwerke“"), SuggestionReasonKind::rule, 1.0}}));
}

TEST(Classifier, LimitsOfSuggestionsAndReasons) {
    Data d;
    std::vector<FilingRule> rules;
    for (int g = 1; g <= 6; ++g) {
        d.folder(g, QString("Gruppe%1").arg(g));
        d.id(QString("wort%1").arg(g));
        rules.push_back(rule(g, {QString("wort%1").arg(g)}));
    }
    // Group 1 now has eight matching rules with the same text. They are not merged into one
    // reason, so the limit of six is what cuts them.
    for (int i = 0; i < 7; ++i) rules.push_back(rule(1, {"wort1"}));
    Classifier classifier;
    classifier.rebuild(d.data, rules);
    const auto result = classifier.classify(
        d.terms({{"wort1", 1}, {"wort2", 1}, {"wort3", 1}, {"wort4", 1}, {"wort5", 1}, {"wort6", 1}}));
    // Six groups match with the same confidence of 0.95; four are kept.
    ASSERT_EQ(result.suggestions.size(), 4u);
    EXPECT_EQ(result.suggestions[0].folderID, 1);  // equal scores keep the order of the groups
    EXPECT_EQ(result.suggestions[0].reasons.size(), 6u);

    // Keyword reasons: at most 4 distinct words of 3 characters or more, never numbers.
    Data k;
    k.folder(1, "Sammlung");
    k.doc(1, "Eins",
          {{"alpha", 9},
           {"b:alpha beta", 8},
           {"2024", 7},
           {"gamma", 6},
           {"delta", 5},
           {"epsilon", 4},
           {"zeta", 3}});
    k.doc(1, "Zwei", {{"alpha", 1}});
    k.doc(1, "Drei", {{"alpha", 1}});
    k.doc(2, "Fremd", {{"omega", 1}});
    Classifier second;
    second.rebuild(k.data, {});
    const auto keywords = second.classify(k.terms({{"alpha", 9},
                                                   {"b:alpha beta", 8},
                                                   {"2024", 7},
                                                   {"gamma", 6},
                                                   {"delta", 5},
                                                   {"epsilon", 4},
                                                   {"zeta", 3}}));
    ASSERT_EQ(keywords.suggestions.size(), 1u);
    const auto& s = keywords.suggestions[0];
    // Leaving out the number, six of the query's terms could be keyword reasons, so the limit of 4
    // applies. All three documents of group 1 hold alpha, but only two are named as similar, which
    // makes six reasons in total.
    EXPECT_EQ(texts(s, SuggestionReasonKind::keyword).size(), 4);
    EXPECT_FALSE(texts(s, SuggestionReasonKind::keyword).contains(QString::fromUtf8("„2024“")));
    EXPECT_EQ(texts(s, SuggestionReasonKind::similar).size(), 2);
    EXPECT_EQ(s.reasons.size(), 6u);
}

TEST(Classifier, PostingsOfACommonTermAreCutAt400) {
    Data d;
    // Each of these documents has a filler word of its own with an idf of 1 + ln(421/2) = 6.35,
    // while gemeinsam, present in all 420, has 1. Their similarity to the query is thus only about
    // 0.16, and yet they take up all 400 postings, because they were added first.
    for (int i = 0; i < 400; ++i) d.doc(1, "Lang", {{"gemeinsam", 1}, {QString("fuell%1").arg(i), 1}});
    for (int i = 0; i < 20; ++i) d.doc(2, "Kurz", {{"gemeinsam", 1}});
    Classifier classifier;
    classifier.rebuild(d.data, {});
    const auto result = classifier.classify(d.terms({{"gemeinsam", 1}}));
    ASSERT_EQ(result.suggestions.size(), 2u);
    // Group 2's documents match exactly but lie beyond the first 400 postings: only its centroid counts.
    const auto& second = result.suggestions[1];
    EXPECT_EQ(second.folderID, 2);
    // The centroid matches fully and gives 0.55; the neighbour part is 0, where 20 exact matches
    // would otherwise have added to it.
    EXPECT_NEAR(second.confidence, 0.55, 1e-12);
    EXPECT_TRUE(texts(second, SuggestionReasonKind::similar).isEmpty());
    EXPECT_EQ(texts(result.suggestions[0], SuggestionReasonKind::similar).size(), 2);
}

TEST(Classifier, LearnedKeywords) {
    Data d;
    d.folder(1, "Versicherung");
    d.doc(1, "Police",
          {{"versicherung", 5}, {"b:haftpflicht police", 3}, {"beitrag", 2}, {"kfz", 4}, {"12345", 4}});
    d.doc(1, "Beitrag", {{"versicherung", 1}, {"beitrag", 3}});
    d.doc(2, "Anderes", {{"versicherung", 1}, {"garten", 1}});
    Classifier classifier;
    classifier.rebuild(d.data, {});
    const QStringList all = classifier.learnedKeywords(1, 12);
    // kfz and 12345 both occur four times, more often than the pair, and are still left out, so
    // frequency alone does not make a keyword. The pair comes back without its "b:" prefix.
    // Comparing sets leaves the order open.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()),
              QSet<QString>({"versicherung", "haftpflicht police", "beitrag"}));
    EXPECT_EQ(all.size(), 3);
    // A smaller limit must return the start of the same list, not another choice.
    EXPECT_EQ(classifier.learnedKeywords(1, 2), all.mid(0, 2));
    EXPECT_TRUE(classifier.learnedKeywords(1, 0).isEmpty());
    EXPECT_TRUE(classifier.learnedKeywords(42, 12).isEmpty());
}

// Classifications running while models are replaced always see one whole model.
TEST(Classifier, ClassifiesWhileRebuilding) {
    Data d = twoGroups();
    Classifier classifier;
    classifier.rebuild(d.data, {});
    // Built before the reader starts, because terms() can change the Data object that the rebuilds
    // read.
    const auto query = d.terms({{"miete", 2}, {"vermieter", 1}});
    std::atomic<bool> stop = false;
    std::thread reader([&] {
        while (!stop) {
            const auto result = classifier.classify(query);
            // A failed ASSERT only leaves the lambda, so the reader ends and the join below still
            // returns.
            ASSERT_EQ(result.modelDocumentCount, 4);
            ASSERT_EQ(result.suggestions.at(0).folderID, 20);
        }
    });
    for (int i = 0; i < 200; ++i) classifier.rebuild(d.data, {});
    stop = true;
    reader.join();
    // One rebuild before the loop and 200 in it, each raising the generation by one.
    EXPECT_EQ(classifier.classify(query).generation, 201);
}
