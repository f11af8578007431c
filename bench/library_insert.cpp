// Inserting documents with their term features into a fresh library, one transaction per document
// as the import does it, with the tokenizer's feature maps of real manual pages. No floor and no
// ratio: the import benchmark compares the same writes with the sqlite3 C API.
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <ctime>

#include "storage/Library.h"
#include "support/BenchSupport.h"
#include "text/Tokenizer.h"

using namespace tessora;

int main() {
    bench::printLoad("library_insert", "start");
    constexpr int documents = 10000;
    std::vector<bench::ManPage> pages = bench::manPages(1500);
    for (auto& page : bench::manPages(500, "de")) pages.push_back(std::move(page));
    // The insert loop picks its source modulo the number of sources, so an empty list would divide
    // by zero there.
    if (pages.empty()) {
        std::printf("no manual pages found\n");
        return 1;
    }
    struct Source {
        QString name;
        QString text;
        FeatureMap features;
    };
    std::vector<Source> sources;
    size_t featureRows = 0;
    // Tokenizing happens here, before the clocks start, so the measured time holds the inserts and
    // not the making of the features.
    for (const auto& page : pages)
        sources.push_back({page.name, page.text, Tokenizer::features(page.text, page.name)});

    // Declared before the library and so destroyed after it: the directory is removed only once
    // the library object is gone.
    QTemporaryDir dir;
    Library library(dir.path() + "/Bibliothek");
    const double start = bench::now();
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < documents; ++i) {
        // With 2,000 sources, document 2000 takes source 0 again, and each text goes in five
        // times.
        const Source& s = sources[size_t(i) % sources.size()];
        DocumentDraft d;
        // Repeats of a page share name, text and features, so each insert gets its own UUID.
        d.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        d.name = s.name;
        d.filename = s.name + ".pdf";
        d.ext = "pdf";
        d.mime = "application/pdf";
        d.addedAt = d.modifiedAt = 1.7e9 + i;
        d.text = s.text;
        d.textSource = "pdf";
        library.addDocument(d, s.features.terms, s.features.tokenCount);
        // A term counts once for each document that has it, unlike the distinct count read from
        // the terms table below.
        featureRows += size_t(s.features.terms.size());
    }
    const double seconds = bench::now() - start;
    // Processor time well below the elapsed time means that the inserts spent the rest waiting.
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const qint64 terms = library.db().scalarInt("SELECT COUNT(*) FROM terms").value_or(0);
    std::printf("texts: %zu manual pages (English and German), cycled\n", sources.size());
    std::printf("documents inserted: %d in %.2f s\n", documents, seconds);
    std::printf("documents per second: %.0f (processor time %.2f s)\n", documents / seconds, cpu);
    std::printf("feature rows per second: %.0f (%zu rows, %lld distinct terms)\n",
                double(featureRows) / seconds, featureRows, static_cast<long long>(terms));
    std::printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
    bench::printLoad("library_insert", "end");
    return 0;
}
