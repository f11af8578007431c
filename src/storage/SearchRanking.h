#pragma once

struct sqlite3;

namespace tessora {

// The name of the search's ranking function: an FTS5 auxiliary function taking the full-text table
// and one weight per column, like FTS5's own bm25(). It reads the row lengths of documents_fts and is
// meant for that table only.
inline constexpr const char* searchRankingFunction = "tessora_bm25";

// Registers the ranking function on a connection. It gives exactly the value of FTS5's bm25() for the
// same row and weights (same formula, same inputs, same order of operations) but reads each row's
// token count from the full-text index's size table through one blob handle per query, where bm25()
// runs a statement per row: ranking tens of thousands of matches takes half the time.
// Returns an SQLite result code (SQLITE_OK on success); call it once per connection, on the thread
// that opens it.
int registerSearchRanking(sqlite3* connection);

}  // namespace tessora
