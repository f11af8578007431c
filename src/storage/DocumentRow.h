#pragma once

#include <QString>

#include "storage/DocumentRecords.h"

namespace tessora {

class SQLiteStatement;

// The 30 columns, under the alias `d` of the table `documents`, that every query for LibraryDocument
// values selects, in the order in which mapDocument reads them. Column 22 is the document's tag names
// joined by U+001F (NULL without tags).
const QString& documentColumns();

// "SELECT <documentColumns()> FROM documents d".
const QString& documentSelect();

// Reads the 30 document columns of the current row starting at column `offset`.
LibraryDocument mapDocument(const SQLiteStatement& row, int offset = 0);

}  // namespace tessora
