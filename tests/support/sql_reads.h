#pragma once

#include "data/database.h"

#include <QStringList>

// Reads of a catalogue by SQL of the test's own, to check what the program wrote.

// The first column of the first row, or "<no row>".
inline QString firstValue(Database& db, const QString& text) {
    Statement st = db.prepare(text);
    if (sqlite3_step(st.get()) != SQLITE_ROW) return QStringLiteral("<no row>");
    return st.columnText(0);
}

// The first column of every row.
inline QStringList firstColumn(Database& db, const QString& text) {
    Statement st = db.prepare(text);
    QStringList out;
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        out << st.columnText(0);
    return out;
}
