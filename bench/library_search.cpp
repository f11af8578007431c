// Full-text search, document lists, counts, the group tree and the training data of a library of
// 100,000 documents of real text (manual pages), each against the same statements run directly through
// the sqlite3 C API on the same file: the floor that the library's own work is measured against. The
// training data are the exception: their statements alone are printed beside them without a ratio, since
// the library reads the features in another way than one plain statement does.
// The search is also run as one plain statement that ranks every match with FTS5's bm25() after
// reading its document row, and its hits are compared with the library's: same documents, same order,
// same snippets.
#include <sqlite3.h>

#include <QRegularExpression>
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
#include "support/BenchLibrary.h"
#include "support/BenchSupport.h"

using namespace tessora;

namespace {

constexpr int documentCount = 100000;
constexpr int groupCount = 500;  // 50 top-level groups with 9 subgroups each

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

    // The id (column 0) and the snippet (column 30) of every row, the snippet as the library shows it:
    // each run of white space as one blank.
    std::vector<std::pair<qint64, QString>> hits(const SQLQuery& q) {
        static const QRegularExpression whiteSpaceRun(QStringLiteral("\\s+"),
                                                      QRegularExpression::UseUnicodePropertiesOption);
        std::vector<std::pair<qint64, QString>> rows;
        forEachRow(q, [&](sqlite3_stmt* s) {
            rows.emplace_back(sqlite3_column_int64(s, 0),
                              QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 30)),
                                                sqlite3_column_bytes(s, 30))
                                  .replace(whiteSpaceRun, QStringLiteral(" ")));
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
    QTemporaryDir dir;
    const QString root = dir.path() + "/Bibliothek";
    const bench::GeneratedLibrary generated =
        bench::generateLibrary(root, {.documents = documentCount, .groups = groupCount});
    if (!generated.library) return 1;
    Library& library = *generated.library;
    const QStringList& queryWords = generated.queryWords;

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
    // The statements above read what trainingData() reads, but not in its way (it reads the features in
    // pieces while it builds its maps), so they are no floor: both times are printed without a ratio.
    std::printf("training data: %zu documents\n", trainingDocs);
    std::printf("%-40s library %9.3f ms   its statements alone %9.3f ms   (no ratio)\n", "trainingData()",
                trainLib * 1000, trainFloor * 1000);
    if (library.lastError()) std::printf("last error: %s\n", qPrintable(*library.lastError()));
    std::printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
    bench::printLoad("library_search", "end");
    return identical == 200 ? 0 : 1;
}
