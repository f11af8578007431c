/*
 * Suggests groups for a document from the documents already filed and from keyword rules. A
 * rebuild turns the training data into a model of weighted term vectors, posting lists and group
 * centroids, then installs it under the lock. Classifying takes a shared pointer to the installed
 * model and works without the lock, so a rebuild may run at the same time. It mixes
 * nearest-neighbour and centroid similarity into a learned score, lets matching rules raise it,
 * and returns the best groups with their reasons. Dense term indices ascend everywhere, which is
 * what lets the vectors be merged.
 */
#include "text/Classifier.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

#include "text/Tokenizer.h"

namespace tessora {

namespace {

// Term weights: word pairs count half, numbers a little less than words.
constexpr double kPairWeight = 0.5;
constexpr double kNumberWeight = 0.7;
// Neighbour search: the rarest query terms, the postings taken from each, and the candidate stop.
constexpr qsizetype kCandidateTerms = 16;
constexpr qint64 kPostingsPerTerm = 400;
// At most 16 × 400 = 6400 postings are read for one query; the search ends sooner once 1200
// different documents have been met.
constexpr qsizetype kCandidateLimit = 1200;
constexpr qsizetype kCandidateReserve = 600;
constexpr double kMinSimilarity = 0.02;
constexpr size_t kTopNeighbours = 12;
// The learned score: the neighbours' and the centroid's shares, the group-name bonus, the damping
// of groups with at most one document and the cap below every rule.
constexpr double kNeighbourShare = 0.45;
// The two shares add up to 1, so similarities of at most 1 give at most 1 before the name bonus,
// and the cap below cuts whatever lies above 0.94.
constexpr double kCentroidShare = 0.55;
constexpr double kNameBonusPerWord = 0.04;
constexpr double kMaxNameBonus = 0.08;
constexpr double kSmallGroupFactor = 0.85;
constexpr double kMaxLearnedScore = 0.94;
// Rules: 0.95 for one keyword token, 0.01 more for each further one, at most 0.99.
constexpr double kRuleBase = 0.95;
constexpr double kRuleStep = 0.01;
// Reached with five tokens (0.95 + 4 × 0.01); keywords of six to eight tokens score no higher.
constexpr double kMaxRuleScore = 0.99;
constexpr qsizetype kNameTokenLimit = 12;
constexpr qsizetype kKeywordTokenLimit = 8;
// Results.
constexpr double kMinScore = 0.02;
constexpr size_t kMaxSuggestions = 4;
constexpr size_t kMaxReasons = 6;
constexpr int kMaxKeywordReasons = 4;
constexpr int kMaxNameReasons = 2;
constexpr int kMaxSimilarReasons = 2;
constexpr qsizetype kMinKeywordCharacters = 3;
constexpr qsizetype kMinLearnedKeywordCharacters = 4;
constexpr double kRuleReasonWeight = 1.0;
constexpr double kNameReasonWeight = 0.5;
// Training sets from this size on have their document vectors computed on several threads.
constexpr size_t kParallelDocuments = 4096;

// Pairs lie in the same term table as single words and are told apart by this prefix alone. It is
// removed before a term is shown as a reason or a learned keyword.
const QString kPairPrefix = QStringLiteral("b:");

// The prefix is tested first, so a pair counts as a pair even when it is made of numbers.
double termWeightOf(const QString& text) {
    if (text.startsWith(kPairPrefix)) return kPairWeight;
    if (Tokenizer::isNumeric(text)) return kNumberWeight;
    return 1.0;
}

// 1 + ln(max(tf, 1)), from a table for the usual small counts.
double dampedFrequency(qint64 tf) {
    // Filled at the first call. C++ makes the initialisation of a local static safe across
    // threads, which matters because the worker threads of rebuild() call this function
    // concurrently.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (size_t i = 0; i < t.size(); ++i) t[i] = 1.0 + std::log(double(std::max<size_t>(i, 1)));
        return t;
    }();
    // Counts of 0 and below are treated like 1 and give 1.0; a count of 10 gives 1 + ln 10, about
    // 3.30. The clamp also keeps a negative count from becoming a huge index.
    if (tf < qint64(table.size())) return table[size_t(std::max<qint64>(tf, 0))];
    return 1.0 + std::log(double(tf));
}

// Scales the weights to Euclidean length 1; a vector without positive length stays as it is.
void normalize(std::vector<double>::iterator begin, std::vector<double>::iterator end) {
    double s = 0;
    for (auto it = begin; it != end; ++it) s += *it * *it;
    // Written as a negation so that a NaN sum leaves the vector alone too, as does a sum of zero,
    // which would otherwise cause a division by zero.
    if (!(s > 0)) return;
    const double factor = 1.0 / std::sqrt(s);
    for (auto it = begin; it != end; ++it) *it *= factor;
}

// Brings text to composed form, so that "e" followed by U+0301 equals "é". Combining marks begin
// at U+0300, and text wholly below that is already composed, so it is returned without the cost of
// normalising.
QString canonical(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x300) return text.normalized(QString::NormalizationForm_C);
    return text;
}

QString withoutPairPrefix(const QString& text) {
    return text.startsWith(kPairPrefix) ? text.mid(kPairPrefix.size()) : text;
}

QString quoted(const QString& text) { return QStringLiteral("„") + text + QStringLiteral("“"); }

// A sorted list of (term, weight) pairs, viewed in place.
struct SparseView {
    // Both pointers borrow from vectors held by the model or the caller, so a view must not
    // outlive them. The terms must be strictly ascending, as dot() never looks back.
    const qint32* terms = nullptr;
    const double* weights = nullptr;
    qint64 size = 0;
};

// The dot product of two vectors sorted by term: the smaller one is walked and each of its terms
// looked up in the other (by bisection when the other is much longer, else by merging).
double dot(SparseView a, SparseView b) {
    if (a.size == 0 || b.size == 0) return 0;
    if (b.size < a.size) std::swap(a, b);
    double sum = 0;
    // With 100 terms against 2000, 1600 is less than 2000 and each term is bisected; against 1500
    // the two lists are merged instead.
    if (a.size * 16 < b.size) {
        const qint32* from = b.terms;
        const qint32* end = b.terms + b.size;
        for (qint64 i = 0; i < a.size; ++i) {
            // The search starts where the last one ended: the terms of the shorter vector ascend,
            // so nothing before that place can match a later one.
            from = std::lower_bound(from, end, a.terms[i]);
            if (from == end) break;
            if (*from == a.terms[i]) sum += a.weights[i] * b.weights[from - b.terms];
        }
        return sum;
    }
    qint64 j = 0;
    for (qint64 i = 0; i < a.size && j < b.size; ++i) {
        while (j < b.size && b.terms[j] < a.terms[i]) ++j;
        if (j < b.size && b.terms[j] == a.terms[i]) sum += a.weights[i] * b.weights[j];
    }
    return sum;
}

// Term ids to dense indices 0, 1, 2 … in ascending id order: a direct table when the ids lie
// close together (as the library's do), else a hash.
class TermIndex {
public:
    // Indexes every term id of the documents; returns the ids in ascending order.
    std::vector<qint32> build(const std::vector<TrainingDoc>& docs) {
        std::vector<qint32> ids;
        qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
        qint64 pairs = 0;
        for (const auto& doc : docs)
            for (const auto& t : doc.terms) {
                low = std::min<qint64>(low, t.termID);
                high = std::max<qint64>(high, t.termID);
                ++pairs;
            }
        // The default members, an empty direct table, then make find() answer -1 for every id.
        if (pairs == 0) return ids;
        base_ = low;
        // Computed in 64 bits, since ids from the lowest to the highest qint32 span 2^32 values,
        // more than 32 signed bits can hold.
        const qint64 range = high - low + 1;
        // The table may have as many slots as there are pairs, or about a million if that is more.
        // Ids 1 to 50000 use it; a handful of ids spread over two billion go to the hash.
        direct_ = range <= std::max<qint64>(pairs, 1 << 20);
        if (direct_) {
            table_.assign(size_t(range), -1);
            for (const auto& doc : docs)
                for (const auto& t : doc.terms) table_[size_t(t.termID - base_)] = 0;
            // Used slots were marked 0, gaps are still -1. Each slot is visited once, so a mark
            // can be overwritten with its index, even with index 0. Ids 7 and 9 give base 7 and
            // the table 0, -1, 1.
            for (size_t at = 0; at < table_.size(); ++at)
                if (table_[at] == 0) {
                    table_[at] = qint32(ids.size());
                    ids.push_back(qint32(qint64(at) + base_));
                }
        } else {
            QSet<qint32> seen;
            for (const auto& doc : docs)
                for (const auto& t : doc.terms) seen.insert(t.termID);
            ids.assign(seen.cbegin(), seen.cend());
            std::sort(ids.begin(), ids.end());
            hash_.reserve(qsizetype(ids.size()));
            for (size_t i = 0; i < ids.size(); ++i) hash_.insert(ids[i], qint32(i));
        }
        return ids;
    }
    // The dense index, or -1 for an id that is not known.
    qint32 find(qint32 id) const {
        if (direct_) {
            // Widened before subtracting, so an id far from the base cannot overflow; ids outside
            // the table and gaps within it both give -1.
            const qint64 at = qint64(id) - base_;
            return at >= 0 && at < qint64(table_.size()) ? table_[size_t(at)] : -1;
        }
        return hash_.value(id, -1);
    }

private:
    qint64 base_ = 0;
    bool direct_ = true;
    std::vector<qint32> table_;
    QHash<qint32, qint32> hash_;
};

// Equal keys keep the order in which the caller filled the list, so ties fall the same way on
// every run. Predictions and keyword candidates, for example, are filled in ascending index order.
template <typename T>
void stableSortByKeyDescending(std::vector<T>& items, double T::*key) {
    std::stable_sort(items.begin(), items.end(), [key](const T& a, const T& b) { return a.*key > b.*key; });
}

}  // namespace

// An installed model never changes. Terms have dense indices in ascending id order; groups have
// indices in ascending id order; vectors are sorted by dense term index.
struct Classifier::Model {
    qint64 generation = 0;
    qint64 totalDocs = 0;

    TermIndex termIndex;
    std::vector<qint32> termIDs;  // by dense index
    std::vector<qint32> df;
    std::vector<double> idf;
    std::vector<double> termWeight;
    // The first documents of term t, at most kPostingsPerTerm of them (the neighbour search never reads
    // further): postings[postingStart[t] .. postingStart[t + 1]].
    std::vector<qint64> postingStart;
    std::vector<qint32> postings;

    std::vector<qint64> docStart;  // the vector of document i: docTerm/docWeight[docStart[i] ..]
    std::vector<qint32> docTerm;
    std::vector<double> docWeight;
    std::vector<qint32> docGroup;
    std::vector<QString> docNames;

    std::vector<qint64> groupIDs;
    QHash<qint64, qint32> groupIndex;
    std::vector<qint64> sumStart;  // the summed vector of group g: sumTerm/sumWeight[sumStart[g] ..]
    std::vector<qint32> sumTerm;
    // These sums are not normalised; the centroids are made from a normalised copy. Choosing
    // keywords needs only the order within one group, which the length does not change.
    std::vector<double> sumWeight;
    // The centroids, by term: for term t the groups whose sum holds it, with the centroid weight.
    std::vector<qint64> centroidStart;
    std::vector<qint32> centroidGroup;
    std::vector<double> centroidWeight;
    // Counts documents without any features too, so a group can have a count and still no
    // centroid.
    std::vector<qint64> folderCount;
    std::vector<std::vector<qint32>> nameTokens;  // per group, as indices into probeWords

    QHash<qint64, QString> folderNames;
    QHash<qint64, QString> folderPaths;
    QHash<qint32, QString> termStrings;
    std::vector<FilingRule> rules;
    std::vector<std::vector<std::vector<qint32>>> ruleTokens;  // per rule and keyword

    // The words that group names and rule keywords test against a document's words, and the
    // terms whose text is one of them.
    QStringList probeWords;
    QHash<QString, qint32> probeIndex;
    // Keyed by the stored term id, not the dense index, so a rule can also match a word of the
    // library that no training document holds.
    QHash<qint32, qint32> probeOfTerm;

    bool hasCentroid(qint32 g) const { return sumStart[size_t(g) + 1] > sumStart[size_t(g)]; }
    SparseView docVector(qint32 i) const {
        const qint64 b = docStart[size_t(i)];
        return {docTerm.data() + b, docWeight.data() + b, docStart[size_t(i) + 1] - b};
    }
    SparseView folderSum(qint32 g) const {
        const qint64 b = sumStart[size_t(g)];
        return {sumTerm.data() + b, sumWeight.data() + b, sumStart[size_t(g) + 1] - b};
    }
    // Gives a word its index, adding it the first time, so a word shared by group names and rule
    // keywords is looked for only once per document. It changes the model and is therefore called
    // only in rebuild(), before the model is installed.
    qint32 probe(const QString& word) {
        const auto it = probeIndex.constFind(word);
        if (it != probeIndex.cend()) return *it;
        probeWords.append(word);
        return probeIndex[word] = qint32(probeWords.size() - 1);
    }
};

Classifier::Classifier() = default;
Classifier::~Classifier() = default;

// The hook is stored without taking the lock, so it has to be set before a rebuild starts.
void Classifier::setBeforeInstallForTesting(std::function<void(qint64)> hook) {
    beforeInstall_ = std::move(hook);
}

// Holds the lock just long enough to copy the pointer. The copy keeps the model alive for the
// caller even when a rebuild replaces it in the meantime.
std::shared_ptr<const Classifier::Model> Classifier::currentModel() const {
    std::lock_guard guard(lock_);
    return model_;
}

// Builds a complete model aside and takes the lock only twice, to draw a number and to install the
// result, so lookups are not held up by the work. The returned stats describe the model built
// here, whether or not it was installed.
ModelStats Classifier::rebuild(const TrainingData& data, const std::vector<FilingRule>& rules) {
    qint64 generation = 0;
    {
        std::lock_guard guard(lock_);
        // Drawn at the start rather than at the end: of two overlapping rebuilds the one that
        // began later wins, whichever finishes first.
        generation = ++generationCounter_;
    }
    auto model = std::make_shared<Model>();
    Model& m = *model;
    m.generation = generation;
    m.folderNames = data.folderNames;
    m.folderPaths = data.folderPaths;
    m.termStrings = data.termStrings;
    m.rules = rules;
    const auto& docs = data.documents;
    const qint64 n = qint64(docs.size());
    m.totalDocs = n;

    // Groups: those of the documents, the library's and those of the rules, ascending by id.
    {
        std::vector<qint64> ids;
        ids.reserve(docs.size() + size_t(data.folderNames.size()) + rules.size());
        for (const auto& doc : docs) ids.push_back(doc.folderID);
        for (auto it = data.folderNames.cbegin(); it != data.folderNames.cend(); ++it)
            ids.push_back(it.key());
        for (const auto& rule : rules) ids.push_back(rule.folderID);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        m.groupIDs = std::move(ids);
        m.groupIndex.reserve(qsizetype(m.groupIDs.size()));
        for (size_t g = 0; g < m.groupIDs.size(); ++g) m.groupIndex.insert(m.groupIDs[g], qint32(g));
    }
    const size_t groups = m.groupIDs.size();
    m.folderCount.assign(groups, 0);
    m.nameTokens.resize(groups);
    // Sized and zeroed even without documents, so that hasCentroid() and folderSum() find an empty
    // range for every group.
    m.sumStart.assign(groups + 1, 0);

    // Without documents the term index stays empty, no group has a centroid and no group name is
    // split into tokens. Rules are still prepared further down, so they alone can then lead to
    // suggestions.
    if (n > 0) {
        // Terms and their document frequencies.
        m.termIDs = m.termIndex.build(docs);
        const size_t terms = m.termIDs.size();
        m.df.assign(terms, 0);
        std::vector<qint32> lastDoc(terms, -1);
        std::vector<qint32> docTerms(docs.size(), 0);
        for (size_t i = 0; i < docs.size(); ++i) {
            for (const auto& t : docs[i].terms) {
                const qint32 dense = m.termIndex.find(t.termID);
                // A term listed twice in one document counts once, both in df and in docTerms. The
                // latter sizes the document's slice of the vector arrays, and vectorsOf() writes
                // exactly one entry per distinct term into it; the two must agree or slices would
                // overlap.
                if (lastDoc[size_t(dense)] == qint32(i)) continue;
                lastDoc[size_t(dense)] = qint32(i);
                ++m.df[size_t(dense)];
                ++docTerms[i];
            }
        }
        m.idf.resize(terms);
        m.termWeight.resize(terms);
        const double total = double(n) + 1.0;
        for (size_t t = 0; t < terms; ++t) {
            // As df is at most n, this never falls below 1. With 9 documents, a term in all of
            // them gets 1 + ln(10/10) = 1, a term in one of them 1 + ln(10/2), about 2.61.
            m.idf[t] = 1.0 + std::log(total / (double(m.df[t]) + 1.0));
            const auto text = m.termStrings.constFind(m.termIDs[t]);
            m.termWeight[t] = text == m.termStrings.cend() ? 1.0 : termWeightOf(*text);
        }

        // Document vectors, normalised and sorted by term, and the postings.
        m.docStart.resize(docs.size() + 1);
        m.docStart[0] = 0;
        for (size_t i = 0; i < docs.size(); ++i) m.docStart[i + 1] = m.docStart[i] + docTerms[i];
        m.docTerm.resize(size_t(m.docStart.back()));
        m.docWeight.resize(size_t(m.docStart.back()));
        m.postingStart.resize(terms + 1);
        m.postingStart[0] = 0;
        // A term held by 1000 documents gets 400 slots, one held by 3 gets 3. The full count stays
        // in df, which the idf and the choice of the rarest terms use.
        for (size_t t = 0; t < terms; ++t)
            m.postingStart[t + 1] = m.postingStart[t] + std::min<qint64>(m.df[t], kPostingsPerTerm);
        m.postings.resize(size_t(m.postingStart.back()));
        // The vectors do not depend on each other: ranges of documents are computed in parallel.
        auto vectorsOf = [&](size_t from, size_t to) {
            // These scratch arrays belong to one call, so the threads share nothing they write
            // except the vector arrays. Those have their final size already, and each thread
            // writes only the slices of its own documents.
            std::vector<qint32> seenIn(terms, -1);
            std::vector<qint32> slot(terms, 0);
            std::vector<std::pair<qint32, double>> entries;
            for (size_t i = from; i < to; ++i) {
                entries.clear();
                for (const auto& t : docs[i].terms) {
                    const size_t dense = size_t(m.termIndex.find(t.termID));
                    // A pair seen 3 times with an idf of 2 weighs (1 + ln 3) × 2 × 0.5, about
                    // 2.10, before the vector is normalised.
                    const double w = dampedFrequency(t.tf) * m.idf[dense] * m.termWeight[dense];
                    if (seenIn[dense] == qint32(i)) {  // a later pair replaces the earlier one
                        entries[size_t(slot[dense])].second = w;
                        continue;
                    }
                    seenIn[dense] = qint32(i);
                    slot[dense] = qint32(entries.size());
                    entries.emplace_back(qint32(dense), w);
                }
                const auto byTerm = [](const auto& x, const auto& y) { return x.first < y.first; };
                // Dense indices follow the order of the term ids, so features stored in ascending
                // id order arrive sorted and the sort is skipped.
                if (!std::is_sorted(entries.begin(), entries.end(), byTerm))
                    std::sort(entries.begin(), entries.end(), byTerm);
                const qint64 b = m.docStart[i];
                for (size_t k = 0; k < entries.size(); ++k) {
                    m.docTerm[size_t(b) + k] = entries[k].first;
                    m.docWeight[size_t(b) + k] = entries[k].second;
                }
                // With all vectors at length 1, a plain dot product is their cosine similarity,
                // which the neighbour search relies on.
                normalize(m.docWeight.begin() + b, m.docWeight.begin() + m.docStart[i + 1]);
            }
        };
        // hardware_concurrency() may return 0 when the number is unknown; the clamp turns that
        // into one worker and allows at most eight.
        const size_t workers = docs.size() < kParallelDocuments
                                   ? 1
                                   : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
        std::vector<std::thread> threads;
        // The calling thread takes the first range itself, the others start here. Each range ends
        // where the next begins: 10000 documents and 3 workers give 0 to 3333, 3333 to 6666 and
        // 6666 to 10000.
        for (size_t w = 1; w < workers; ++w)
            threads.emplace_back(vectorsOf, docs.size() * w / workers, docs.size() * (w + 1) / workers);
        vectorsOf(0, docs.size() / workers);
        // The threads use locals by reference, and the postings below read the vectors they write,
        // so all of them must have ended before the build goes on.
        for (auto& thread : threads) thread.join();
        // Postings in document order, so each list is ascending and holds the term's first documents.
        std::vector<qint64> postingFill(m.postingStart.begin(), m.postingStart.end() - 1);
        for (size_t i = 0; i < docs.size(); ++i)
            for (qint64 e = m.docStart[i]; e < m.docStart[i + 1]; ++e) {
                const size_t t = size_t(m.docTerm[size_t(e)]);
                if (postingFill[t] < m.postingStart[t + 1]) m.postings[size_t(postingFill[t]++)] = qint32(i);
            }

        // Documents by group; sums of each group's vectors in document order.
        m.docGroup.resize(docs.size());
        m.docNames.reserve(docs.size());
        for (size_t i = 0; i < docs.size(); ++i) {
            // value() would answer 0, the first group, for an unknown id. That cannot happen here,
            // since the group list was made from these same documents among others.
            const qint32 g = m.groupIndex.value(docs[i].folderID);
            m.docGroup[i] = g;
            m.docNames.push_back(docs[i].name);
            ++m.folderCount[size_t(g)];
        }
        // A counting sort of the documents by group. Group counts of 2, 0 and 3 give the starts 0,
        // 2, 2, 5; filling in document order keeps each group's run ascending.
        std::vector<qint64> groupStart(groups + 1, 0);
        for (size_t g = 0; g < groups; ++g) groupStart[g + 1] = groupStart[g] + m.folderCount[g];
        std::vector<qint32> byGroup(docs.size());
        {
            std::vector<qint64> fill(groupStart.begin(), groupStart.end() - 1);
            for (size_t i = 0; i < docs.size(); ++i)
                byGroup[size_t(fill[size_t(m.docGroup[i])]++)] = qint32(i);
        }
        std::vector<double> accumulator(terms, 0.0);
        std::vector<char> touched(terms, 0);
        std::vector<qint32> touchedTerms;
        for (size_t g = 0; g < groups; ++g) {
            touchedTerms.clear();
            for (qint64 k = groupStart[g]; k < groupStart[g + 1]; ++k) {
                const SparseView v = m.docVector(byGroup[size_t(k)]);
                for (qint64 e = 0; e < v.size; ++e) {
                    const qint32 t = v.terms[e];
                    if (!touched[size_t(t)]) {
                        touched[size_t(t)] = 1;
                        touchedTerms.push_back(t);
                    }
                    accumulator[size_t(t)] += v.weights[e];
                }
            }
            std::sort(touchedTerms.begin(), touchedTerms.end());
            for (const qint32 t : touchedTerms) {
                m.sumTerm.push_back(t);
                m.sumWeight.push_back(accumulator[size_t(t)]);
                // Only the touched entries are reset. Both arrays are then all zero again for the
                // next group without a pass over every term.
                accumulator[size_t(t)] = 0;
                touched[size_t(t)] = 0;
            }
            // Set for groups without documents as well; their range starts and ends at the same
            // place, which hasCentroid() reads as no centroid.
            m.sumStart[g + 1] = qint64(m.sumTerm.size());
        }

        // Centroids: the normalised sums, indexed by term.
        std::vector<double> centroid(m.sumWeight);
        for (size_t g = 0; g < groups; ++g)
            normalize(centroid.begin() + m.sumStart[g], centroid.begin() + m.sumStart[g + 1]);
        m.centroidStart.assign(terms + 1, 0);
        // Each count is stored one place further on, so that the running sum in the next line
        // turns counts into start positions: 2, 1, 3 become 0, 2, 3, 6.
        for (const qint32 t : m.sumTerm) ++m.centroidStart[size_t(t) + 1];
        for (size_t t = 0; t < terms; ++t) m.centroidStart[t + 1] += m.centroidStart[t];
        m.centroidGroup.resize(m.sumTerm.size());
        m.centroidWeight.resize(m.sumTerm.size());
        std::vector<qint64> fill(m.centroidStart.begin(), m.centroidStart.end() - 1);
        for (size_t g = 0; g < groups; ++g)
            for (qint64 e = m.sumStart[g]; e < m.sumStart[g + 1]; ++e) {
                const qint64 at = fill[size_t(m.sumTerm[size_t(e)])]++;
                m.centroidGroup[size_t(at)] = qint32(g);
                m.centroidWeight[size_t(at)] = centroid[size_t(e)];
            }

        // The tokens of every group name of the library.
        for (auto it = data.folderNames.cbegin(); it != data.folderNames.cend(); ++it) {
            auto& tokens = m.nameTokens[size_t(m.groupIndex.value(it.key()))];
            for (const QString& token : Tokenizer::tokens(*it, kNameTokenLimit)) {
                const qint32 word = m.probe(token);
                // A word repeated within a name is kept once, so it cannot earn the name bonus
                // twice.
                if (std::find(tokens.begin(), tokens.end(), word) == tokens.end()) tokens.push_back(word);
            }
        }
    }

    // The tokens of every rule keyword, and the terms whose text is a word looked for.
    m.ruleTokens.resize(rules.size());
    for (size_t r = 0; r < rules.size(); ++r)
        for (const QString& keyword : rules[r].keywords) {
            std::vector<qint32> tokens;
            for (const QString& token : Tokenizer::tokens(keyword, kKeywordTokenLimit))
                tokens.push_back(m.probe(token));
            // A keyword that yields no tokens still gets its empty list, because classify() uses
            // the same position for the keyword and for its tokens.
            m.ruleTokens[r].push_back(std::move(tokens));
        }
    if (!m.probeWords.isEmpty())
        for (auto it = m.termStrings.cbegin(); it != m.termStrings.cend(); ++it) {
            if (it->startsWith(kPairPrefix)) continue;
            // The term text is composed first, so a letter stored as base and combining mark still
            // meets a word that holds it as one character.
            const auto word = m.probeIndex.constFind(canonical(*it));
            if (word != m.probeIndex.cend()) m.probeOfTerm.insert(it.key(), *word);
        }

    ModelStats stats;
    stats.documents = n;
    // Counts only groups that have something learnt; empty groups and those whose documents carry
    // no features are left out.
    for (size_t g = 0; g < groups; ++g)
        if (m.hasCentroid(qint32(g))) ++stats.folders;
    stats.terms = qint64(m.termIDs.size());
    stats.generation = generation;
    stats.isBuilding = false;

    // Called outside the lock, so a test can hold this rebuild back here while another one
    // installs its model.
    if (beforeInstall_) beforeInstall_(generation);
    std::shared_ptr<const Model> replaced;
    {
        std::lock_guard guard(lock_);
        // If generation 5 was installed while 4 was still being built, 4 is discarded here, so
        // older training data never replaces newer.
        if (!model_ || model_->generation < generation) {
            replaced = std::move(model_);
            model_ = std::move(model);
        }
    }
    return stats;  // a replaced or discarded model is released here, outside the lock
}

// Works in stages on one model: query vector, similarity to each group's centroid, nearest
// documents, learned score, rules, and finally the reasons of the few groups that remain. The
// model is fetched once, so every index used below belongs to the same build.
ClassificationResult Classifier::classify(const std::vector<TermFrequency>& terms) const {
    ClassificationResult result;
    const std::shared_ptr<const Model> model = currentModel();
    if (!model) return result;
    const Model& m = *model;
    result.generation = m.generation;
    result.modelDocumentCount = m.totalDocs;
    if (terms.empty()) return result;

    // The query vector, sorted by term; a later pair of a term replaces an earlier one.
    struct QueryTerm {
        qint32 term;
        qsizetype order;
        double weight;
    };
    std::vector<QueryTerm> raw;
    raw.reserve(terms.size());
    for (size_t k = 0; k < terms.size(); ++k) {
        const qint32 dense = m.termIndex.find(terms[k].termID);
        // Terms no training document holds are dropped before normalising, so they do not lower
        // the similarities. They can still match a rule or a group name, which are tested on the
        // original list.
        if (dense < 0) continue;
        raw.push_back({dense, qsizetype(k),
                       dampedFrequency(terms[k].tf) * m.idf[size_t(dense)] * m.termWeight[size_t(dense)]});
    }
    // std::sort does not keep equal elements in order, so the position in the input settles ties
    // and puts the latest pair of a term last.
    std::sort(raw.begin(), raw.end(), [](const QueryTerm& a, const QueryTerm& b) {
        return a.term != b.term ? a.term < b.term : a.order < b.order;
    });
    std::vector<qint32> qTerms;
    std::vector<double> qWeights;
    qTerms.reserve(raw.size());
    qWeights.reserve(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
        // Every pair but the last of its term is skipped: a term given with counts 2 and then 5
        // keeps only the weight for 5.
        if (k + 1 < raw.size() && raw[k + 1].term == raw[k].term) continue;
        qTerms.push_back(raw[k].term);
        qWeights.push_back(raw[k].weight);
    }
    normalize(qWeights.begin(), qWeights.end());
    const SparseView q{qTerms.data(), qWeights.data(), qint64(qTerms.size())};

    // Centroid similarity of every group.
    const size_t groups = m.groupIDs.size();
    // Filled by walking the centroid lists of the query's terms, so only groups that share a term
    // cost any work. Query and centroids have length 1, so each sum is a cosine; all weights being
    // positive, it lies between 0 and 1 apart from rounding.
    std::vector<double> centroidSimilarity(groups, 0.0);
    for (qint64 k = 0; k < q.size; ++k) {
        const size_t t = size_t(q.terms[k]);
        for (qint64 e = m.centroidStart[t]; e < m.centroidStart[t + 1]; ++e)
            centroidSimilarity[size_t(m.centroidGroup[size_t(e)])] +=
                q.weights[k] * m.centroidWeight[size_t(e)];
    }

    // Neighbours among the documents that share the rarest query terms.
    std::vector<qint32> candidates;
    {
        // Holds positions in the query vector, not term indices. Terms with equal document
        // frequency stay in ascending order, so the same query reads the same postings.
        std::vector<qsizetype> byRarity(size_t(q.size));
        for (size_t k = 0; k < byRarity.size(); ++k) byRarity[k] = qsizetype(k);
        std::stable_sort(byRarity.begin(), byRarity.end(), [&](qsizetype a, qsizetype b) {
            return m.df[size_t(q.terms[a])] < m.df[size_t(q.terms[b])];
        });
        QSet<qint32> seen;
        seen.reserve(kCandidateReserve);
        const size_t rarest = std::min(byRarity.size(), size_t(kCandidateTerms));
        bool full = false;
        for (size_t k = 0; k < rarest && !full; ++k) {
            const size_t t = size_t(q.terms[byRarity[k]]);
            for (qint64 p = m.postingStart[t]; p < m.postingStart[t + 1]; ++p) {
                const qint32 doc = m.postings[size_t(p)];
                if (!seen.contains(doc)) {
                    seen.insert(doc);
                    candidates.push_back(doc);
                }
                if (seen.size() >= kCandidateLimit) {
                    // The break leaves only the inner loop; this flag ends the walk over the
                    // remaining terms.
                    full = true;
                    break;
                }
            }
        }
    }
    struct Neighbour {
        qint32 index;
        double score;
    };
    std::vector<Neighbour> neighbours;
    for (const qint32 doc : candidates) {
        // The rare terms only select the candidates; the similarity is taken over all shared
        // terms.
        const double s = dot(q, m.docVector(doc));
        if (s > kMinSimilarity) neighbours.push_back({doc, s});
    }
    stableSortByKeyDescending(neighbours, &Neighbour::score);
    if (neighbours.size() > kTopNeighbours) neighbours.resize(kTopNeighbours);
    // Each neighbour votes for its group with its similarity. Scores of 0.6 and 0.3 in one group
    // and 0.1 in another later give shares of 0.9 and 0.1.
    std::vector<double> knn(groups, 0.0);
    double neighbourSum = 0;
    for (const Neighbour& nb : neighbours) {
        knn[size_t(m.docGroup[size_t(nb.index)])] += nb.score;
        neighbourSum += nb.score;
    }

    // The words of the document that group names and rule keywords look for.
    std::vector<char> present(size_t(m.probeWords.size()), 0);
    if (!present.empty())
        for (const TermFrequency& t : terms) {
            const auto word = m.probeOfTerm.constFind(t.termID);
            if (word != m.probeOfTerm.cend()) present[size_t(*word)] = 1;
        }

    // Learned scores, then the rules over them.
    std::vector<double> score(groups, 0.0);
    std::vector<char> scored(groups, 0);
    for (size_t g = 0; g < groups; ++g) {
        if (!m.hasCentroid(qint32(g))) continue;
        double c = centroidSimilarity[g];
        // The negated test also turns a NaN into 0.
        if (!(c >= 0)) c = 0;
        // With 0.9 of the neighbour votes and a centroid similarity of 0.5 the score is 0.405 +
        // 0.275 = 0.68. Two words of the group's name raise it to 0.76, and a group with a single
        // document ends at 0.76 × 0.85 = 0.646.
        double h = neighbourSum > 0 ? knn[g] / neighbourSum * kNeighbourShare : 0;
        h += c * kCentroidShare;
        int common = 0;
        for (const qint32 word : m.nameTokens[g]) common += present[size_t(word)];
        if (common > 0) h += std::min(kNameBonusPerWord * common, kMaxNameBonus);
        if (m.folderCount[g] <= 1) h *= kSmallGroupFactor;
        // A NaN has to become 0 here: std::max in the rules below would return it instead of the
        // rule's score.
        score[g] = std::isnan(h) ? 0 : std::min(h, kMaxLearnedScore);
        scored[g] = 1;
    }
    std::vector<QStringList> ruleHits(groups);
    for (size_t r = 0; r < m.rules.size(); ++r) {
        const FilingRule& rule = m.rules[r];
        if (!rule.enabled || rule.keywords.isEmpty()) continue;
        double best = 0;
        qsizetype bestKeyword = -1;
        for (qsizetype k = 0; k < rule.keywords.size(); ++k) {
            const auto& tokens = m.ruleTokens[r][size_t(k)];
            // all_of is true for an empty list, so without this test a keyword that has no tokens
            // would match every document.
            if (tokens.empty()) continue;
            // All tokens of a keyword must occur in the document, but their order and distance do
            // not matter, since only presence is recorded.
            if (!std::all_of(tokens.begin(), tokens.end(), [&](qint32 w) { return present[size_t(w)] != 0; }))
                continue;
            const double g = std::min(kRuleBase + kRuleStep * double(tokens.size() - 1), kMaxRuleScore);
            // The strict comparison keeps the first of several equally long matches, so the order
            // of a rule's keywords decides which one is shown.
            if (best < g) {
                best = g;
                bestKeyword = k;
            }
        }
        if (bestKeyword < 0) continue;
        // The rule's group is in the index even when the library has no group of that id, because
        // rebuild() added the groups of all rules.
        const size_t g = size_t(m.groupIndex.value(rule.folderID));
        // A rule gives at least 0.95 and a learned score at most 0.94, so a match always lifts the
        // group above the learned ones. Several rules for one group do not add up; the highest
        // counts. A group without a centroid can be suggested this way too.
        score[g] = std::max(scored[g] ? score[g] : 0.0, best);
        scored[g] = 1;
        ruleHits[g].append(rule.keywords[bestKeyword]);
    }

    struct Prediction {
        qint32 group;
        double score;
    };
    std::vector<Prediction> predictions;
    for (size_t g = 0; g < groups; ++g)
        if (scored[g] && score[g] > kMinScore) predictions.push_back({qint32(g), score[g]});
    stableSortByKeyDescending(predictions, &Prediction::score);
    if (predictions.size() > kMaxSuggestions) predictions.resize(kMaxSuggestions);

    for (const Prediction& p : predictions) {
        const size_t g = size_t(p.group);
        const qint64 id = m.groupIDs[g];
        FilingSuggestion s;
        s.folderID = id;
        const auto name = m.folderNames.constFind(id);
        // A group known only from its documents or a rule has no name in the library; it gets this
        // general word, and its path stays empty unless one is stored.
        s.folderName = name != m.folderNames.cend() ? *name : QStringLiteral("Gruppe");
        const auto path = m.folderPaths.constFind(id);
        s.folderPath = path != m.folderPaths.cend()   ? *path
                       : name != m.folderNames.cend() ? *name
                                                      : QString();
        s.confidence = p.score;
        s.documentCount = m.folderCount[g];

        // The order of the blocks below is the order of importance, because the cut at the end
        // keeps the first six. One rule, four keywords, two name words and two similar documents
        // would make nine; the second name word and both documents are dropped.
        auto& reasons = s.reasons;
        for (const QString& keyword : ruleHits[g])
            reasons.push_back(
                {QStringLiteral("Regel ") + quoted(keyword), SuggestionReasonKind::rule, kRuleReasonWeight});

        const SparseView sum = m.folderSum(p.group);
        if (sum.size > 0) {
            struct Candidate {
                qint32 term;
                double weight;
            };
            std::vector<Candidate> candidatesOfGroup;
            qint64 j = 0;
            // Both vectors ascend by term, so one pass finds the shared terms. Each is weighted by
            // its part in the query times its part in the group, which favours words typical of
            // both.
            for (qint64 k = 0; k < q.size && j < sum.size; ++k) {
                while (j < sum.size && sum.terms[j] < q.terms[k]) ++j;
                if (j < sum.size && sum.terms[j] == q.terms[k] && sum.weights[j] > 0)
                    candidatesOfGroup.push_back({q.terms[k], q.weights[k] * sum.weights[j]});
            }
            stableSortByKeyDescending(candidatesOfGroup, &Candidate::weight);
            QSet<QString> met;
            int keywordReasons = 0;
            for (const Candidate& c : candidatesOfGroup) {
                const QString text = withoutPairPrefix(m.termStrings.value(m.termIDs[size_t(c.term)]));
                if (Tokenizer::characterCount(text) < kMinKeywordCharacters || Tokenizer::isNumeric(text))
                    continue;
                // Two terms can show the same text, a composed and a decomposed spelling for
                // example. Only the heavier one, which comes first, becomes a reason.
                const QString key = canonical(text);
                if (met.contains(key)) continue;
                met.insert(key);
                if (keywordReasons == kMaxKeywordReasons) break;
                reasons.push_back({quoted(text), SuggestionReasonKind::keyword, c.weight});
                ++keywordReasons;
            }
        }

        int nameReasons = 0;
        for (const qint32 word : m.nameTokens[g]) {
            if (nameReasons == kMaxNameReasons) break;
            if (!present[size_t(word)]) continue;
            reasons.push_back({QStringLiteral("Gruppe ") + quoted(m.probeWords[word]),
                               SuggestionReasonKind::folderName, kNameReasonWeight});
            ++nameReasons;
        }

        int similarReasons = 0;
        // The neighbours are sorted by similarity, so the first two of this group that have a name
        // are the closest ones. Documents without a name do not use up a place.
        for (const Neighbour& nb : neighbours) {
            if (size_t(m.docGroup[size_t(nb.index)]) != g) continue;
            if (similarReasons == kMaxSimilarReasons) break;
            const QString& docName = m.docNames[size_t(nb.index)];
            if (docName.isEmpty()) continue;
            reasons.push_back(
                {QStringLiteral("Ähnlich: ") + docName, SuggestionReasonKind::similar, nb.score});
            ++similarReasons;
        }
        if (reasons.size() > kMaxReasons) reasons.resize(kMaxReasons);
        result.suggestions.push_back(std::move(s));
    }
    return result;
}

// Returns the group's most telling terms, strongest first. The list is empty when there is no
// model, when the limit is not positive, or when the group is unknown or has no learnt terms, and
// shorter than the limit when too few terms qualify.
QStringList Classifier::learnedKeywords(qint64 folderID, qsizetype limit) const {
    QStringList result;
    const std::shared_ptr<const Model> model = currentModel();
    if (!model || limit <= 0) return result;
    const Model& m = *model;
    const auto group = m.groupIndex.constFind(folderID);
    if (group == m.groupIndex.cend()) return result;
    const SparseView sum = m.folderSum(*group);
    struct Candidate {
        qint32 term;
        double weight;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(sum.size));
    // The sums already contain the idf once; multiplying by it again moves rare terms further up.
    // A sum of 2.0 with idf 1.5 gives 3.0 and falls behind a sum of 1.6 with idf 2.5, which gives
    // 4.0.
    for (qint64 e = 0; e < sum.size; ++e)
        candidates.push_back({sum.terms[e], sum.weights[e] * m.idf[size_t(sum.terms[e])]});
    stableSortByKeyDescending(candidates, &Candidate::weight);
    QSet<QString> met;
    for (const Candidate& c : candidates) {
        if (result.size() >= limit) break;
        const auto text = m.termStrings.constFind(m.termIDs[size_t(c.term)]);
        if (text == m.termStrings.cend()) continue;
        const QString word = withoutPairPrefix(*text);
        // One character more is asked for here than for the keyword reasons of a suggestion, so a
        // word of three letters can appear there but not in this list.
        if (Tokenizer::characterCount(word) < kMinLearnedKeywordCharacters || Tokenizer::isNumeric(word))
            continue;
        const QString key = canonical(word);
        // Compared in composed form, while the text is returned as it is stored, without the pair
        // prefix.
        if (met.contains(key)) continue;
        met.insert(key);
        result.append(word);
    }
    return result;
}

}  // namespace tessora
