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

// What keeps an open file from being used as a catalogue. The catalogue holds its 17 tables, their
// indexes and SQLite's own bookkeeping tables (sqlite_sequence, and the statistics ANALYZE writes);
// anything else (a trigger, a view, another table) could run or show something the program never
// asked for. A table must keep an automatic key, whole-number columns and text columns.
struct Problem {
    enum Kind {
        None,
        Unreadable, // the schema cannot be read; detail is SQLite's message
        Foreign, // detail says what does not belong: it holds trigger "x", column Obra.Fecha1 is declared TEXT ...
        Missing, // detail names the missing tables and columns
    };
    Kind kind = None;
    QString detail;
    int sqliteError = SQLITE_OK;
};
Problem check(sqlite3* db);

} // namespace Schema
