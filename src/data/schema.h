#pragma once

#include <QString>
#include <sqlite3.h>

// The 17 tables of "DataVQ.mdb". Only tools/make_database and the test fixtures create them;
// the program checks them at start-up and never creates or alters a table.
namespace Schema {

// CREATE TABLE and CREATE INDEX statements, one per line, in order.
QString createStatements();

// Writes a new empty catalogue at path (the file must not exist). Returns an error text or "".
QString createEmptyDatabase(const QString& path);

// Names what is missing from an open database ("" when all 17 tables have their columns).
QString missingParts(sqlite3* db, int* sqliteError);

} // namespace Schema
