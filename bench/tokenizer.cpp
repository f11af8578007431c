// Tokenizing real text: 1,000 manual pages of the running system, up to half German (manpages-de),
// the rest English, read at run time, one document after another. The figure that does not depend
// on the pages is characters per second: documents per second follows the pages' length, which
// depends on the manual pages installed (without German pages all 1,000 are English, and the first
// English pages are far shorter than the German ones), so both are printed for each language. No floor
// and no ratio.
#include "text/Tokenizer.h"

#include <QCoreApplication>
#include <cstdio>

#include "support/BenchSupport.h"

using namespace tessora;

namespace {

struct Figures {
    double seconds = 0;
    qint64 characters = 0;
    qint64 tokens = 0;
    qint64 terms = 0;
};

// The best of three rounds over the pages.
Figures tokenize(const std::vector<bench::ManPage>& pages) {
    Figures figures;
    figures.seconds = 1e9;
    for (const auto& page : pages) figures.characters += page.text.size();
    for (int round = 0; round < 3; ++round) {
        figures.tokens = figures.terms = 0;
        const double start = bench::now();
        for (const auto& page : pages) {
            const FeatureMap map = Tokenizer::features(page.text, page.name);
            figures.tokens += map.tokenCount;
            figures.terms += map.terms.size();
        }
        figures.seconds = std::min(figures.seconds, bench::now() - start);
    }
    return figures;
}

void print(const char* what, size_t documents, const Figures& f) {
    if (documents == 0) {
        std::printf("tokenizer: %s: no pages\n", what);
        return;
    }
    const double n = double(documents);
    std::printf(
        "tokenizer: %s: %zu documents of %.0f characters on average: %.1f M characters/s, %.0f documents/s, "
        "%.0f body tokens and %.0f feature terms per document\n",
        what, documents, double(f.characters) / n, double(f.characters) / f.seconds / 1e6, n / f.seconds,
        double(f.tokens) / n, double(f.terms) / n);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::printLoad("tokenizer", "start");
#if defined(__OPTIMIZE__) && defined(NDEBUG)
    std::printf("tokenizer: optimised build without assertions\n");
#else
    std::printf("tokenizer: NOT an optimised build without assertions: the figures do not count\n");
#endif
    const std::vector<bench::ManPage> german = bench::manPages(500, "de");
    const std::vector<bench::ManPage> english = bench::manPages(1000 - german.size());
    if (german.empty() && english.empty()) {
        std::printf("tokenizer: no manual pages found\n");
        return 1;
    }
    std::vector<bench::ManPage> all = german;
    all.insert(all.end(), english.begin(), english.end());
    print("German", german.size(), tokenize(german));
    print("English", english.size(), tokenize(english));
    print("all", all.size(), tokenize(all));
    bench::printLoad("tokenizer", "end");
    return 0;
}
