// Full-text search, document lists, counts, the group tree and the training data of a library of
// 100,000 documents of real text (manual pages), each against the same statements run directly through
// the sqlite3 C API on the same file: the floor that the library's own work is measured against.
// The search is also run as one plain statement that ranks every match with FTS5's bm25() after
// reading its document row, and its hits are compared with the library's: same documents, same order,
// same snippets.
#include <sqlite3.h>

#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

#include "storage/DocumentRow.h"
#include "storage/Library.h"
#include "storage/SearchQuery.h"
#include "storage/SearchRanking.h"
#include "support/BenchSupport.h"
#include "text/Tokenizer.h"

using namespace tessora;

namespace {

constexpr int documentCount = 100000;
constexpr int groupCount = 500;  // 50 top-level groups with 9 subgroups each
constexpr int variants = 4;      // text windows taken from each manual page
constexpr qsizetype windowChars = 1500;

// Runs statements straight through the C API, reading every column of every row.
class Floor {
public:
    explicit Floor(const QString& path) {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        registerSearchRanking(db_);
    }
    ~Floor() { sqlite3_close(db_); }

    qint64 run(const SQLQuery& q) {
        return forEachRow(q, [this](sqlite3_stmt* s) {
            for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
                switch (sqlite3_column_type(s, c)) {
                    case SQLITE_INTEGER:
                        sum_ += quint64(sqlite3_column_int64(s, c));
                        break;
                    case SQLITE_FLOAT:
                        sum_ += quint64(sqlite3_column_double(s, c));
                        break;
                    case SQLITE_TEXT:
                        sum_ += quint64(sqlite3_column_bytes(s, c)) + *sqlite3_column_text(s, c);
                        break;
                    default:
                        break;
                }
            }
        });
    }

    // The id (column 0) and the snippet (column 30) of every row.
    std::vector<std::pair<qint64, QString>> hits(const SQLQuery& q) {
        std::vector<std::pair<qint64, QString>> rows;
        forEachRow(q, [&](sqlite3_stmt* s) {
            rows.emplace_back(sqlite3_column_int64(s, 0),
                              QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 30)),
                                                sqlite3_column_bytes(s, 30))
                                  .replace(u'\n', u' '));
        });
        return rows;
    }

private:
    qint64 forEachRow(const SQLQuery& q, const std::function<void(sqlite3_stmt*)>& onRow) {
        sqlite3_stmt* s = nullptr;
        const QByteArray sql = q.sql.toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
            std::printf("floor: %s\n", sqlite3_errmsg(db_));
            return 0;
        }
        int index = 1;
        for (const SQLValue& v : q.params) {
            std::visit(
                [&](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, qint64>)
                        sqlite3_bind_int64(s, index, x);
                    else if constexpr (std::is_same_v<T, double>)
                        sqlite3_bind_double(s, index, x);
                    else if constexpr (std::is_same_v<T, QString>) {
                        const QByteArray bytes = x.toUtf8();
                        sqlite3_bind_text(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                    } else
                        sqlite3_bind_null(s, index);
                },
                v.storage());
            ++index;
        }
        qint64 rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            onRow(s);
        }
        sqlite3_finalize(s);
        return rows;
    }

    sqlite3* db_ = nullptr;
    quint64 sum_ = 0;
};

double timed(const std::function<void()>& body) {
    const double start = bench::now();
    body();
    return bench::now() - start;
}

// The median of `repeats` runs of each, after one warm-up run of each.
std::pair<double, double> compare(int repeats, const std::function<void()>& library,
                                  const std::function<void()>& floor) {
    library();
    floor();
    std::vector<double> a, b;
    for (int i = 0; i < repeats; ++i) {
        a.push_back(timed(library));
        b.push_back(timed(floor));
    }
    return {bench::percentile(a, 50), bench::percentile(b, 50)};
}

void print(const char* what, double library, double floor) {
    std::printf("%-34s library %9.3f ms   floor %9.3f ms   ratio %.2f\n", what, library * 1000, floor * 1000,
                floor > 0 ? library / floor : 0);
}

const QString groupColumns = "SELECT id, parent_id, name, sort_index, color_hex, created_at FROM folders";

}  // namespace

int main() {
    bench::printLoad("library_search", "start");
    std::vector<bench::ManPage> pages = bench::manPages(2500);
    for (auto& page : bench::manPages(500, "de")) pages.push_back(std::move(page));
    pages.erase(std::remove_if(pages.begin(), pages.end(), [](const auto& p) { return p.text.size() < 400; }),
                pages.end());
    if (pages.empty()) {
        std::printf("no manual pages found\n");
        return 1;
    }

    // The texts with their single-word features, and the words the queries are made of.
    struct Text {
        QString name;
        QString text;
        std::vector<std::pair<qint64, qint64>> features;  // term id, weight
    };
    std::vector<Text> texts;
    std::map<QString, qint64> termIDs;
    QStringList queryWords;
    for (const auto& page : pages) {
        for (int v = 0; v < variants; ++v) {
            const qsizetype span = std::max<qsizetype>(1, page.text.size() - windowChars);
            Text t{page.name, page.text.mid(span * v / variants, windowChars), {}};
            const FeatureMap map = Tokenizer::features(t.text, t.name);
            for (auto it = map.terms.cbegin(); it != map.terms.cend(); ++it) {
                if (it.key().startsWith("b:")) continue;
                const auto [at, inserted] = termIDs.try_emplace(it.key(), qint64(termIDs.size()) + 1);
                t.features.emplace_back(at->second, it.value());
            }
            if (v == 0)
                for (const QString& w : Tokenizer::tokens(t.text, 40))
                    if (w.size() >= 4) queryWords << w;
            texts.push_back(std::move(t));
        }
    }

    QTemporaryDir dir;
    const QString root = dir.path() + "/Bibliothek";
    Library library(root);
    Database& db = library.db();
    const double fillStart = bench::now();
    qint64 featureRows = 0;
    db.transaction([&] {
        std::vector<SQLParams> rows;
        for (int g = 0; g < groupCount; ++g) {
            const bool top = g < 50;
            rows.push_back({g + 1, top ? SQLValue() : SQLValue(qint64(g % 50 + 1)),
                            QStringLiteral("Gruppe %1").arg(g + 1), g, 1.7e9});
        }
        db.runMany("INSERT INTO folders(id, parent_id, name, sort_index, created_at) VALUES(?,?,?,?,?)",
                   rows);
        rows.clear();
        for (const auto& [term, id] : termIDs) rows.push_back({id, term});
        db.runMany("INSERT INTO terms(id, term) VALUES(?,?)", rows);
        rows.clear();
        for (int t = 1; t <= 20; ++t) rows.push_back({t, QStringLiteral("Schlagwort %1").arg(t)});
        db.runMany("INSERT INTO tags(id, name) VALUES(?,?)", rows);

        std::vector<SQLParams> documents, tags, features;
        for (int i = 0; i < documentCount; ++i) {
            const Text& t = texts[size_t(i) % texts.size()];
            const QString state = i % 10 == 0 ? "inbox" : i % 20 == 1 ? "trash" : "filed";
            const SQLValue folder = state == "inbox" ? SQLValue() : SQLValue(qint64(i % groupCount + 1));
            const QString name = QStringLiteral("%1 %2").arg(t.name).arg(i);
            const QString tag = i % 5 == 0 ? QStringLiteral("Schlagwort %1").arg(i % 20 + 1) : QString();
            documents.push_back({i + 1, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), name,
                                 name + ".pdf", "pdf", "application/pdf", 100000 + i, t.text, state, folder,
                                 QStringLiteral("%1").arg(i % 97000, 64, 16, QChar('0')), 1.7e9 + i,
                                 1.7e9 + i, tag, qint64(t.text.size()), qint64(t.features.size())});
            if (!tag.isEmpty()) tags.push_back({i + 1, i % 20 + 1});
            if (state == "filed")
                for (const auto& [term, tf] : t.features) features.push_back({i + 1, term, tf});
        }
        db.runMany(
            "INSERT INTO documents(id, uuid, name, filename, ext, mime, size, text, state, folder_id, "
            "content_hash, added_at, modified_at, tags_text, char_count, token_count) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            documents);
        db.runMany("INSERT INTO document_tags(document_id, tag_id) VALUES(?,?)", tags);
        featureRows += qint64(features.size());
        db.runMany("INSERT INTO features(document_id, term_id, tf) VALUES(?,?,?)", features);
    });
    db.exec("ANALYZE;");
    db.checkpoint();
    std::printf(
        "library: %d documents from %zu manual page windows of %lld characters, %d groups, "
        "%zu terms, %lld feature rows, filled in %.1f s\n",
        documentCount, texts.size(), static_cast<long long>(windowChars), groupCount, termIDs.size(),
        static_cast<long long>(featureRows), bench::now() - fillStart);

    Floor floor(root + "/tessora.sqlite");

    // Search: 200 queries of one to three real words, limit 200 as the application asks.
    std::mt19937 random(42);
    std::vector<double> searchLibrary, searchFloor, searchPlain;
    qint64 hits = 0;
    int identical = 0;
    for (int q = 0; q < 200; ++q) {
        QStringList words;
        const int n = 1 + int(random() % 3);
        for (int w = 0; w < n; ++w) words << queryWords[qsizetype(random() % quint32(queryWords.size()))];
        const QString typed = words.join(' ');
        const SQLQuery statement = *SearchQuery::statement(typed, 200, SearchFilter::all);
        library.search(typed, 200, SearchFilter::all);  // warm-up of both
        floor.run(statement);
        searchLibrary.push_back(
            timed([&] { hits += qint64(library.search(typed, 200, SearchFilter::all).size()); }));
        searchFloor.push_back(timed([&] { floor.run(statement); }));

        const SQLQuery plain{"SELECT " + documentColumns() +
                                 ",\n    snippet(documents_fts, 1, '⟦', '⟧', ' … ', 12)\nFROM documents_fts\n"
                                 "JOIN documents d ON d.id = documents_fts.rowid\n"
                                 "WHERE documents_fts MATCH ? AND d.state <> 'trash'\n"
                                 "ORDER BY bm25(documents_fts, 5.0, 1.0, 2.0)\nLIMIT ?",
                             {statement.params.front(), 200}};
        std::vector<std::pair<qint64, QString>> expected;
        searchPlain.push_back(timed([&] { expected = floor.hits(plain); }));
        std::vector<std::pair<qint64, QString>> found;
        for (const SearchHit& hit : library.search(typed, 200, SearchFilter::all))
            found.emplace_back(hit.document.id, hit.snippet);
        if (found == expected) ++identical;
    }
    std::printf("search: 200 queries of 1-3 words, %lld hits in all\n", static_cast<long long>(hits));
    print("search p50", bench::percentile(searchLibrary, 50), bench::percentile(searchFloor, 50));
    print("search p95", bench::percentile(searchLibrary, 95), bench::percentile(searchFloor, 95));
    std::printf("search: plain statement (bm25 over every match and its row) p50 %.3f ms, p95 %.3f ms\n",
                bench::percentile(searchPlain, 50) * 1000, bench::percentile(searchPlain, 95) * 1000);
    std::printf("search: hits, order and snippets identical to the plain statement in %d of 200 queries\n",
                identical);

    const double now = 1.7e9 + documentCount;
    for (const auto& [what, scope, limit] :
         {std::tuple{"documents(inbox), limit 1000", LibraryScope::inbox(), 1000},
          std::tuple{"documents(all), limit 1000", LibraryScope::all(), 1000},
          std::tuple{"documents(all), limit 100000", LibraryScope::all(), 100000}}) {
        const SQLQuery q = Library::documentsQuery(scope, DocumentSort::addedDesc, limit, now);
        const auto [a, b] = compare(
            limit > 1000 ? 3 : 15, [&] { library.documents(scope, DocumentSort::addedDesc, limit); },
            [&] { floor.run(q); });
        print(what, a, b);
    }

    const SQLQuery states{"SELECT state, COUNT(*) FROM documents GROUP BY state", {}};
    const SQLQuery perFolder{
        "SELECT folder_id, COUNT(*) FROM documents WHERE state = 'filed' AND folder_id IS NOT NULL GROUP BY "
        "folder_id",
        {}};
    const SQLQuery groups{groupColumns + " ORDER BY sort_index, name COLLATE NOCASE", {}};
    auto [countsLib, countsFloor] = compare(
        15, [&] { library.counts(); },
        [&] {
            floor.run(states);
            floor.run(perFolder);
        });
    print("counts()", countsLib, countsFloor);
    auto [treeLib, treeFloor] = compare(
        15, [&] { library.folderTree(); },
        [&] {
            floor.run(states);
            floor.run(perFolder);
            floor.run(groups);
        });
    print("folderTree(), 500 groups", treeLib, treeFloor);

    const std::vector<SQLQuery> training{
        {"SELECT id, folder_id, name FROM documents\n"
         "WHERE state = 'filed' AND folder_id IS NOT NULL AND training_excluded = 0\nORDER BY id",
         {}},
        {"SELECT f.document_id, f.term_id, f.tf FROM features f\nJOIN documents d ON d.id = f.document_id\n"
         "WHERE d.state = 'filed' AND d.folder_id IS NOT NULL AND d.training_excluded = 0\n"
         "ORDER BY f.document_id",
         {}},
        {"SELECT id, term FROM terms", {}},
        {"SELECT id, name FROM folders", {}},
        groups,
    };
    size_t trainingDocs = 0;
    auto [trainLib, trainFloor] = compare(
        3, [&] { trainingDocs = library.trainingData().documents.size(); },
        [&] {
            for (const SQLQuery& q : training) floor.run(q);
        });
    std::printf("training data: %zu documents\n", trainingDocs);
    print("trainingData()", trainLib, trainFloor);
    if (library.lastError()) std::printf("last error: %s\n", qPrintable(*library.lastError()));
    std::printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
    bench::printLoad("library_search", "end");
    return identical == 200 ? 0 : 1;
}
