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

// The first column of the first row of a query on the file at path, read as it lies ("<no row>", or the
// engine's message when it cannot be read).
inline QString valueInFile(const QString& path, const QString& text) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QString value = QStringLiteral("<no row>");
    if (sqlite3_prepare_v2(db, text.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        value = QString::fromUtf8(sqlite3_errmsg(db));
    else if (sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// What the engine's full check says of the file at path, read as it lies: "ok" for a sound one.
inline QString integrityCheck(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    QStringList found;
    while (sqlite3_step(st) == SQLITE_ROW)
        found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (found.isEmpty()) found << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return found.join('\n');
}
