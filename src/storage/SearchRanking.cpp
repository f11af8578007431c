#include "storage/SearchRanking.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace tessora {

namespace {

// The constants of the bm25 formula as FTS5 uses them.
constexpr double k1 = 1.2;
constexpr double b = 0.75;

// What stays the same for every row of one query.
struct QueryData {
    sqlite3* connection = nullptr;
    int phraseCount = 0;
    double averageLength = 0;
    std::vector<double> idf;        // per phrase
    std::vector<double> frequency;  // per phrase, the current row's weighted instance count
    sqlite3_blob* sizes = nullptr;  // positioned on the current row of the size table
    bool sizesUnreadable = false;   // the size table could not be read: use xColumnSize

    ~QueryData() {
        if (sizes) sqlite3_blob_close(sizes);
    }
};

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* count) {
    ++*static_cast<sqlite3_int64*>(count);
    return SQLITE_OK;
}

// The query's data, made at its first row: the average row length and each phrase's inverse
// document frequency, log((N - n + 0.5) / (n + 0.5)) and at least 1e-6, with N rows in the table and
// n rows holding the phrase.
int queryData(const Fts5ExtensionApi* api, Fts5Context* fts, QueryData** out) {
    *out = static_cast<QueryData*>(api->xGetAuxdata(fts, 0));
    if (*out) return SQLITE_OK;
    auto data = std::make_unique<QueryData>();
    data->connection = static_cast<sqlite3*>(api->xUserData(fts));
    data->phraseCount = api->xPhraseCount(fts);
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK) return rc;
    data->averageLength = double(tokens) / double(rows);
    for (int i = 0; i < data->phraseCount; ++i) {
        sqlite3_int64 hits = 0;
        rc = api->xQueryPhrase(fts, i, &hits, countRow);
        if (rc != SQLITE_OK) return rc;
        const double idf = std::log((double(rows - hits) + 0.5) / (double(hits) + 0.5));
        data->idf.push_back(idf <= 0.0 ? 1e-6 : idf);
    }
    data->frequency.assign(size_t(data->phraseCount), 0.0);
    // On failure FTS5 deletes the data itself.
    QueryData* kept = data.release();
    rc = api->xSetAuxdata(fts, kept, [](void* p) { delete static_cast<QueryData*>(p); });
    if (rc == SQLITE_OK) *out = kept;
    return rc;
}

// Sums the column sizes of a size-table value: one SQLite varint per column.
bool sumOfVarints(const unsigned char* bytes, int size, int columns, int* total) {
    int at = 0;
    int sum = 0;
    for (int column = 0; column < columns; ++column) {
        sqlite3_uint64 value = 0;
        for (int i = 0;; ++i) {
            if (at >= size) return false;
            const unsigned char byte = bytes[at++];
            if (i == 8) {
                value = (value << 8) | byte;
                break;
            }
            value = (value << 7) | (byte & 0x7f);
            if (!(byte & 0x80)) break;
        }
        sum += int(value);
    }
    *total = sum;
    return true;
}

// The current row's token count over all columns, as xColumnSize(-1) gives it.
int rowLength(const Fts5ExtensionApi* api, Fts5Context* fts, QueryData& data, int* length) {
    if (!data.sizesUnreadable) {
        const sqlite3_int64 row = api->xRowid(fts);
        const int rc = data.sizes ? sqlite3_blob_reopen(data.sizes, row)
                                  : sqlite3_blob_open(data.connection, "main", "documents_fts_docsize", "sz",
                                                      row, 0, &data.sizes);
        const int columns = api->xColumnCount(fts);
        std::array<unsigned char, 64> bytes{};
        const int size = rc == SQLITE_OK ? std::min(sqlite3_blob_bytes(data.sizes), int(bytes.size())) : 0;
        if (rc == SQLITE_OK && size <= 9 * columns &&
            sqlite3_blob_read(data.sizes, bytes.data(), size, 0) == SQLITE_OK &&
            sumOfVarints(bytes.data(), size, columns, length))
            return SQLITE_OK;
        // Whatever went wrong, the rest of the query asks FTS5, which reports a damaged index itself.
        data.sizesUnreadable = true;
        if (data.sizes) sqlite3_blob_close(data.sizes);
        data.sizes = nullptr;
    }
    return api->xColumnSize(fts, -1, length);
}

// tessora_bm25(table, weight…): the bm25 score of the current row, negated (lower is better), with
// the phrase frequencies weighted by the column weights (1.0 for columns without one).
void rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* result, int weightCount,
          sqlite3_value** weights) {
    QueryData* data = nullptr;
    int rc = queryData(api, fts, &data);
    int instances = 0;
    if (rc == SQLITE_OK) {
        std::fill(data->frequency.begin(), data->frequency.end(), 0.0);
        rc = api->xInstCount(fts, &instances);
    }
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK)
            data->frequency[size_t(phrase)] +=
                weightCount > column ? sqlite3_value_double(weights[column]) : 1.0;
    }
    int length = 0;
    if (rc == SQLITE_OK) rc = rowLength(api, fts, *data, &length);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    // The terms in the order FTS5 adds them, so that the sum rounds alike.
    const double D = double(length);
    double score = 0.0;
    for (int i = 0; i < data->phraseCount; ++i) {
        const double f = data->frequency[size_t(i)];
        score += data->idf[size_t(i)] * ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * D / data->averageLength)));
    }
    sqlite3_result_double(result, -1.0 * score);
}

}  // namespace

int registerSearchRanking(sqlite3* connection) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    rc = sqlite3_finalize(statement);
    if (rc != SQLITE_OK) return rc;
    if (!api) return SQLITE_ERROR;
    return api->xCreateFunction(api, searchRankingFunction, connection, rank, nullptr);
}

}  // namespace tessora
