// Tokenizing real text: 1,000 manual pages of the running system, half English, half German
// (manpages-de), read at run time. Prints documents per second, one document after another.
#include "text/Tokenizer.h"

#include <QCoreApplication>
#include <cstdio>

#include "support/BenchSupport.h"

using namespace tessora;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<bench::ManPage> pages = bench::manPages(500, "de");
    const size_t german = pages.size();
    for (auto& page : bench::manPages(1000 - german)) pages.push_back(std::move(page));
    if (pages.empty()) {
        std::printf("tokenizer: no manual pages found\n");
        return 1;
    }
    qint64 characters = 0;
    for (const auto& page : pages) characters += page.text.size();
    std::printf("tokenizer: %zu documents (%zu German, %zu English), %.1f M characters\n", pages.size(),
                german, pages.size() - german, double(characters) / 1e6);

    // Best of three rounds.
    double best = 1e9;
    qint64 tokens = 0, terms = 0;
    for (int round = 0; round < 3; ++round) {
        tokens = terms = 0;
        const double start = bench::now();
        for (const auto& page : pages) {
            const FeatureMap map = Tokenizer::features(page.text, page.name);
            tokens += map.tokenCount;
            terms += map.terms.size();
        }
        best = std::min(best, bench::now() - start);
    }
    std::printf("tokenizer: %.3f s for %zu documents, %.0f documents/s, %.1f M characters/s\n", best,
                pages.size(), double(pages.size()) / best, double(characters) / best / 1e6);
    std::printf("tokenizer: %.0f body tokens and %.0f feature terms per document\n",
                double(tokens) / double(pages.size()), double(terms) / double(pages.size()));
    return 0;
}
