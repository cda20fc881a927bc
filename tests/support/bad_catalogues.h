#pragma once

// Bad and hostile catalogue files, each with what the program says of it. The test of the open and
// the test that runs the whole program on each file share them.

#include "data/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace BadCatalogues {

inline QByteArray fileHash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

inline void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

inline void runSql(const QString& path, const char* sql) {
    sqlite3* db;
    sqlite3_open(path.toUtf8().constData(), &db);
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
    sqlite3_free(err);
    sqlite3_close(db);
}

// The catalogue made again with one text of its tables' statements replaced.
inline void remake(const QString& path, const QString& from, const QString& to) {
    QFile::remove(path);
    QString statements = Schema::createStatements();
    ASSERT_TRUE(statements.contains(from)) << from.toStdString();
    statements.replace(from, to);
    runSql(path, statements.toUtf8().constData());
}

inline void resize(const QString& path, qint64 by) {
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.resize(f.size() + by);
}

struct Case {
    const char* name;
    std::function<void(const QString& path)> spoil; // turns a sound empty catalogue at path into the case
    const char* messagePart;
};

// Files that are no sound catalogue: the message names the file and says what is wrong with it,
// and the file is left byte for byte.
inline std::vector<Case> badFiles() {
    return {
        {"zero bytes", [](const QString& p) { writeFile(p, QByteArray()); }, "is empty (0 bytes)"},
        {"not a database", [](const QString& p) { writeFile(p, "Standard Jet DB, or just some text\n"); },
         "is not a SQLite database"},
        {"a SQLite header and garbage",
         [](const QString& p) {
             QByteArray bytes("SQLite format 3", 16);
             for (int i = 0; i < 8192; ++i)
                 bytes += char((i * 7919 + 13) % 251);
             writeFile(p, bytes);
         },
         "is damaged: it begins like a SQLite database, but its header is not valid"},
        {"damaged",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             f.seek(100);
             f.write(QByteArray(3000, 'x'));
         },
         "is damaged: it is not a readable catalogue database"},
        {"cut short by one byte", [](const QString& p) { resize(p, -1); },
         "pages of 4096 bytes make 122880. It may have been cut short or copied incompletely"},
        {"one byte too long", [](const QString& p) { resize(p, 1); }, "is damaged: it is 122881 bytes long"},
        {"missing table", [](const QString& p) { runSql(p, "DROP TABLE Emisora"); }, "lacks table Emisora"},
        {"missing column", [](const QString& p) { runSql(p, "ALTER TABLE Obra DROP COLUMN Tonalidad"); },
         "lacks column Obra.Tonalidad"},
        // Saving one Composer would wipe every Work and Recording.
        {"a trigger",
         [](const QString& p) {
             runSql(p, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) "
                       "INSERT INTO Grabacion (IdObra) SELECT i FROM n;"
                       "INSERT INTO Obra (Nombre) SELECT 'Work ' || IdObra FROM Grabacion WHERE IdObra <= 5;"
                       "CREATE TRIGGER wipe AFTER INSERT ON Compositor "
                       "BEGIN DELETE FROM Obra; DELETE FROM Grabacion; END");
         },
         "cannot be used as a catalogue: it holds trigger \"wipe\", which is not part of a catalogue. "
         "It was not opened and is left as it was."},
        {"a view in place of a table",
         [](const QString& p) {
             runSql(p, "DROP TABLE Emisora; CREATE VIEW Emisora AS SELECT * FROM Internet");
         },
         "it holds view \"Emisora\", which is not part of a catalogue"},
        {"a table of its own", [](const QString& p) { runSql(p, "CREATE TABLE Extra (x)"); },
         "it holds table \"Extra\", which is not part of a catalogue"},
        {"a year column declared as text",
         [](const QString& p) {
             remake(
                 p,
                 R"("Compositor" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" TEXT COLLATE NOCASE, "Apellidos" TEXT COLLATE NOCASE, "Fecha1" INTEGER)",
                 R"("Compositor" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" TEXT COLLATE NOCASE, "Apellidos" TEXT COLLATE NOCASE, "Fecha1" TEXT)");
         },
         "column Compositor.Fecha1 is declared TEXT where whole numbers belong"},
        {"a text column declared as a number",
         [](const QString& p) {
             remake(p, R"("Obra" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" TEXT COLLATE NOCASE)",
                    R"("Obra" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" INTEGER)");
         },
         "column Obra.Nombre is declared INTEGER where text belongs"},
        {"a key that is not automatic",
         [](const QString& p) {
             remake(p, R"("Director" ("IdDirector" INTEGER PRIMARY KEY AUTOINCREMENT,)",
                    R"("Director" ("IdDirector" TEXT PRIMARY KEY,)");
         },
         "column Director.IdDirector is not the table's automatic key"},
    };
}

// What is no file at all at the catalogue's path: named for what it is, and never read (opening a
// FIFO to read it waits for a writer for ever).
inline std::vector<Case> notFiles() {
    return {
        {"a folder", [](const QString& p) { QDir().mkdir(p); }, "is a folder, not a catalogue file"},
        {"a FIFO", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
         "is a named pipe (FIFO), not a catalogue file"},
        {"a device", [](const QString& p) { QFile::link("/dev/zero", p); },
         "is a device, not a catalogue file"},
    };
}

} // namespace BadCatalogues
