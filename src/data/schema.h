#pragma once

#include <QString>
#include <sqlite3.h>
#include <vector>

// The 17 tables of "DataVQ.mdb". Only tools/make_database and the test fixtures create them;
// the program checks them at start-up and never creates or alters a table.
namespace Schema {

// CREATE TABLE and CREATE INDEX statements, one per line, in order.
QString createStatements();

// The catalogue's own indexes, the only ones a catalogue may hold: one on every link column, named "ix",
// table and column. Link columns hold whole numbers, so no index orders text (the program's NOCASE and
// the stock shell's would order it apart, and each would find the wrong rows in the other's index).
struct OwnIndex {
    QString name;
    QString table;
    QString column;
};
std::vector<OwnIndex> ownIndexes();

// Writes a new empty catalogue at path (the file must not exist). Returns an error text or "".
QString createEmptyDatabase(const QString& path);

// What keeps an open file from being used as a catalogue. The catalogue holds its 17 tables, its own
// indexes and SQLite's own bookkeeping tables (sqlite_sequence, and the statistics ANALYZE writes);
// anything else (a trigger, a view, another table, another index) could run, show or find something the
// program never asked for. A table must keep an automatic key, whole-number columns and text columns.
// Runs on a connection without the program's text rules: a foreign index written with the built-in
// ones must still be read to be named.
struct Problem {
    enum Kind {
        None,
        Unreadable, // the schema cannot be read; sqliteError is the engine's code
        // detail says what does not belong: it holds trigger "x", column Obra.Fecha1 is declared TEXT ...
        Foreign,
        Missing, // detail names the missing tables and columns
    };
    Kind kind = None;
    QString detail;
    int sqliteError = SQLITE_OK;
};
Problem check(sqlite3* db);

} // namespace Schema
