// Classifier rebuild and classification on training sets of 10,000 and 100,000 documents made
// from the system's manual pages (read at run time), each page filed in the group of its section
// and package; pages are used again to reach the count. Prints rebuild seconds, classification
// p50/p95 and peak memory. No floor and no ratio: nothing else does the same learning.
#include "text/Classifier.h"

#include <QCoreApplication>
#include <QtConcurrent>
#include <algorithm>
#include <cstdio>
#include <random>

#include "support/BenchSupport.h"
#include "text/Tokenizer.h"

using namespace tessora;

namespace {

// One distinct manual page, tokenized once and then copied into as many training documents as a
// count needs. The same pages later serve as the classification queries.
struct Page {
    QString name;
    qint64 folderID = 0;
    std::vector<TermFrequency> terms;  // ascending by term id, as the library reads them
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::printLoad("classifier", "start");
    const double loadStart = bench::now();
    std::vector<bench::ManPage> man = bench::manPages(3000);
    // Group keys carry no language, so a German page joins the English pages of the same section
    // and package in one group.
    for (auto& page : bench::manPages(1000, "de")) man.push_back(std::move(page));
    // Leaving here also keeps `pages` from being empty, which the average and both modulo
    // operations below divide by.
    if (man.empty()) {
        std::printf("classifier: no manual pages found\n");
        return 1;
    }
    // The results keep the order of the input, so `maps[i]` belongs to `man[i]`. The lambda runs
    // on several pool threads at once and touches nothing but its own page.
    const QList<FeatureMap> maps = QtConcurrent::blockingMapped(
        QList<bench::ManPage>(man.begin(), man.end()),
        [](const bench::ManPage& page) { return Tokenizer::features(page.text, page.name); });

    // Collects the group and term tables that both training sizes share. Its document list stays
    // empty, so each size starts from a plain copy.
    TrainingData base;
    QHash<QString, qint32> termIDs;
    QHash<QString, qint64> groupIDs;
    std::vector<Page> pages;
    for (qsizetype i = 0; i < maps.size(); ++i) {
        const auto& m = man[size_t(i)];
        const QString package = m.package.isEmpty() ? QStringLiteral("unbekannt") : m.package;
        // The section is part of the key: "1/foo" and "8/foo" become two groups that share the
        // folder name "foo" and differ in their path.
        const QString key = m.section + "/" + package;
        if (!groupIDs.contains(key)) {
            const qint64 id = groupIDs.size() + 1;
            groupIDs.insert(key, id);
            base.folderNames.insert(id, package);
            base.folderPaths.insert(id, QString::fromUtf8("Abschnitt %1 › %2").arg(m.section, package));
        }
        Page page;
        page.name = m.name;
        page.folderID = groupIDs.value(key);
        for (auto it = maps[i].terms.cbegin(); it != maps[i].terms.cend(); ++it) {
            auto id = termIDs.constFind(it.key());
            if (id == termIDs.cend()) {
                // The size is read before the insertion, so ids run 1, 2, 3 in the order terms are
                // first seen.
                id = termIDs.insert(it.key(), qint32(termIDs.size() + 1));
                base.termStrings.insert(*id, it.key());
            }
            page.terms.push_back({*id, it.value()});
        }
        // A page mixes terms known from earlier pages with new ones, so its ids arrive unordered,
        // say 7, 3, 12, and must become 3, 7, 12.
        std::sort(page.terms.begin(), page.terms.end(),
                  [](const TermFrequency& a, const TermFrequency& b) { return a.termID < b.termID; });
        pages.push_back(std::move(page));
    }
    man.clear();
    size_t pairs = 0;
    for (const auto& p : pages) pairs += p.terms.size();
    std::printf(
        "classifier: %zu distinct pages, %lld groups, %lld terms, %.0f features per page, prepared in %.1f "
        "s\n",
        pages.size(), qlonglong(groupIDs.size()), qlonglong(termIDs.size()),
        double(pairs) / double(pages.size()), bench::now() - loadStart);

    // A few fixed rules, so the rule step is part of every classification.
    std::vector<FilingRule> rules = {{1, 1, {"GNU coreutils", "Dateisystem"}, true},
                                     {2, 2, {"kernel module"}, true}};

    Classifier classifier;
    for (const size_t count : {size_t(10'000), size_t(100'000)}) {
        TrainingData data = base;
        data.documents.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            // With 4,000 pages, document 4,001 is page 0 again under a new id, with the same name,
            // group and terms.
            const Page& p = pages[i % pages.size()];
            data.documents.push_back({qint64(i + 1), p.folderID, p.name, p.terms});
        }
        // The faster of two rebuilds counts. Only the very first one starts on an unused
        // classifier, since the object outlives both sizes.
        double best = 1e9;
        ModelStats stats;
        for (int round = 0; round < 2; ++round) {
            const double start = bench::now();
            stats = classifier.rebuild(data, rules);
            best = std::min(best, bench::now() - start);
        }
        // Drops the training documents before the classifications are timed; the classifier and
        // `stats` are all that is still needed.
        data = TrainingData();

        // Seeded anew for each size, so both sizes classify the same 2,000 pages in the same
        // order.
        std::mt19937 random(42);
        std::vector<double> times;
        size_t proposed = 0, correct = 0;
        for (int i = 0; i < 2000; ++i) {
            const Page& p = pages[random() % pages.size()];
            const double start = bench::now();
            const ClassificationResult result = classifier.classify(p.terms);
            times.push_back((bench::now() - start) * 1000);
            if (!result.suggestions.empty()) {
                ++proposed;
                // Only the first suggestion counts, and these pages also supplied the training
                // documents, so the figure shows recognition of known pages, not accuracy on new
                // ones.
                if (result.suggestions[0].folderID == p.folderID) ++correct;
            }
        }
        std::printf("classifier: %zu documents: rebuild %.2f s (%lld groups, %lld terms)\n", count, best,
                    qlonglong(stats.folders), qlonglong(stats.terms));
        std::printf(
            "classifier: %zu documents: classification p50 %.2f ms, p95 %.2f ms, max %.2f ms "
            "(%zu of 2000 proposed, %zu with the page's own group first)\n",
            count, bench::percentile(times, 50), bench::percentile(times, 95),
            *std::max_element(times.begin(), times.end()), proposed, correct);
        std::printf("classifier: %zu documents: peak memory %.0f MiB\n", count, bench::peakMemoryMiB());
    }
    bench::printLoad("classifier", "end");
    return 0;
}
