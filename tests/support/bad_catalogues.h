#pragma once

// Bad and hostile catalogue files, each with what the program says of it. The test of the open and
// the test that runs the whole program on each file share them.

#include "data/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace BadCatalogues {

inline QByteArray fileHash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every file of a folder by name, with its hash: what a refused open must leave as it found it (nothing
// changed, added or taken away). The names in skip are left out.
inline std::map<QString, QByteArray> folderState(const QString& folder, const QStringList& skip = {}) {
    std::map<QString, QByteArray> state;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!skip.contains(f.fileName())) state[f.fileName()] = fileHash(f.filePath());
    return state;
}

inline void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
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

// The catalogue at path with its first pages (the schema) overwritten.
inline void damageSchema(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.seek(100);
    f.write(QByteArray(3000, 'x'));
}

// The catalogue at path as another tool leaves it when it is killed while writing in write-ahead-log
// mode: its log (holding what sql wrote) beside it, not yet merged.
inline void withUnmergedLog(const QString& path, const char* sql) {
    QTemporaryDir elsewhere;
    const QString saved = QDir(elsewhere.path()).filePath("saved");
    sqlite3* tool;
    sqlite3_open(path.toUtf8().constData(), &tool);
    char* err = nullptr;
    if (sqlite3_exec(tool, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0", nullptr, nullptr, &err) !=
            SQLITE_OK ||
        sqlite3_exec(tool, sql, nullptr, nullptr, &err) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << err;
    sqlite3_free(err);
    QFile::copy(path, saved);
    QFile::copy(path + "-wal", saved + "-wal");
    sqlite3_close(tool); // merges the log and takes it away
    QFile::remove(path);
    QFile::copy(saved, path);
    QFile::copy(saved + "-wal", path + "-wal");
}

// The catalogue at path as a program killed in the middle of a change leaves it: the file partly written
// and the journal of the change beside it. The change is sql, run in a transaction that does not fit the
// page cache, so that changed pages reach the file before the end.
inline void killedDuring(const QString& path, const char* sql) {
    QTemporaryDir elsewhere;
    const QString saved = QDir(elsewhere.path()).filePath("saved");
    sqlite3* tool;
    sqlite3_open(path.toUtf8().constData(), &tool);
    char* err = nullptr;
    if (sqlite3_exec(tool, "PRAGMA cache_size=2; BEGIN", nullptr, nullptr, &err) != SQLITE_OK ||
        sqlite3_exec(tool, sql, nullptr, nullptr, &err) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << err;
    sqlite3_free(err);
    QFile::copy(path, saved);
    QFile::copy(path + "-journal", saved + "-journal");
    sqlite3_exec(tool, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(tool);
    QFile::remove(path);
    QFile::copy(saved, path);
    QFile::copy(saved + "-journal", path + "-journal");
    // SQLite rolls back only a journal it flushed, which it marks then.
    QFile journal(path + "-journal");
    EXPECT_TRUE(journal.open(QIODevice::ReadOnly) && journal.read(1) != QByteArray(1, '\0')) << sql;
}

// n Composers named "<prefix> 1" ... in the catalogue at path.
inline void addComposers(const QString& path, int n, const QString& prefix) {
    runSql(path,
           QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO Compositor (Apellidos) SELECT '%2 ' || i FROM n")
               .arg(n)
               .arg(prefix)
               .toUtf8()
               .constData());
}

// Damage inside a catalogue whose file is whole (its size is what its header says), as a failing disk or
// another program leaves it, made in the first leaf page of the Composers' table (it needs rows enough for
// two cells on that page):
enum class Damage {
    SwappedCells, // two of its cells swapped: the engine's check finds rows out of order, a copy keeps them
    CellOffPage,  // a cell said to lie past the page's end: reading that row fails with error 11
    PageOfNoOne,  // a page added at the end that belongs nowhere: a copy leaves it out and is sound
    NumberInATextField, // a number stored in a text field, as no engine stores one: a copy keeps it
};
inline void damage(const QString& path, Damage how) {
    if (how == Damage::NumberInATextField) {
        // Stored while the field was said to take anything, the table's own words put back after.
        const char *const text = "\"Apellidos\" TEXT", *const any = "\"Apellidos\" BLOB";
        const auto declare = [&](const char* from, const char* to) {
            runSql(path,
                   QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = replace(sql, "
                                  "'%1', '%2') WHERE name = 'Compositor'")
                       .arg(from, to)
                       .toUtf8()
                       .constData());
        };
        declare(text, any);
        runSql(path, "UPDATE Compositor SET Apellidos = 12345 WHERE Id = (SELECT min(Id) FROM Compositor)");
        declare(any, text);
        return;
    }
    qint64 root = 0, pageSize = 0;
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                           "WHERE name = 'Compositor'",
                           -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) {
            root = sqlite3_column_int64(st, 0);
            pageSize = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    ASSERT_GT(root, 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    auto u16 = [&](qint64 at) { return (quint8(bytes[at]) << 8) | quint8(bytes[at + 1]); };
    auto u32 = [&](qint64 at) { return (quint32(u16(at)) << 16) | quint32(u16(at + 2)); };
    auto put16 = [&](qint64 at, int v) {
        bytes[at] = char(v >> 8);
        bytes[at + 1] = char(v);
    };
    // Down the first child of each interior page (0x05) to a leaf (0x0D).
    qint64 page = root, header = 0;
    for (;;) {
        const qint64 start = (page - 1) * pageSize;
        header = start + (page == 1 ? 100 : 0);
        ASSERT_LT(header, bytes.size());
        if (quint8(bytes[header]) == 0x0D) break;
        ASSERT_EQ(quint8(bytes[header]), 0x05);
        page = u32(start + u16(header + 12));
    }
    ASSERT_GE(u16(header + 3), 2) << "cells on the leaf";
    switch (how) {
    case Damage::SwappedCells: {
        const int first = u16(header + 8);
        put16(header + 8, u16(header + 10));
        put16(header + 10, first);
        break;
    }
    case Damage::CellOffPage:
        put16(header + 8, int(pageSize) - 2);
        break;
    case Damage::PageOfNoOne: {
        const quint32 pages = u32(28) + 1;
        for (int i = 0; i < 4; ++i)
            bytes[28 + i] = char(pages >> (8 * (3 - i)));
        bytes.append(QByteArray(pageSize, '\0'));
        break;
    }
    case Damage::NumberInATextField: // made above, by the engine
        break;
    }
    f.seek(0);
    f.write(bytes);
}

struct Case {
    const char* name;
    std::function<void(const QString& path)> spoil; // turns a sound empty catalogue at path into the case
    const char* messagePart;
};

// Files that are no sound catalogue: the message names the file and says what is wrong with it,
// and the file, and whatever lies beside it, is left byte for byte.
inline std::vector<Case> badFiles() {
    return {
        {"zero bytes", [](const QString& p) { writeFile(p, QByteArray()); }, "is empty (0 bytes)"},
        {"not a database", [](const QString& p) { writeFile(p, "Standard Jet DB, or just some text\n"); },
         "is not a SQLite database. Restore it from a copy or replace it with an empty catalogue."},
        {"a SQLite header and garbage",
         [](const QString& p) {
             QByteArray bytes("SQLite format 3", 16);
             for (int i = 0; i < 8192; ++i)
                 bytes += char((i * 7919 + 13) % 251);
             writeFile(p, bytes);
         },
         "is damaged: it begins like a SQLite database, but its header is not valid"},
        {"damaged", [](const QString& p) { damageSchema(p); },
         "is damaged: it is not a readable catalogue database"},
        {"cut short by one byte", [](const QString& p) { resize(p, -1); },
         "pages of 4,096 bytes make 122,880 bytes. It may have been cut short or copied incompletely"},
        // A tail the engine never reads does not make a catalogue of damaged pages.
        {"damaged, with a tail of zeros",
         [](const QString& p) {
             damageSchema(p);
             resize(p, 1 << 20);
         },
         "is damaged: it is not a readable catalogue database"},
        {"missing table", [](const QString& p) { runSql(p, "DROP TABLE Emisora"); },
         "lacks table Emisora. Restore it from a copy."},
        {"missing column", [](const QString& p) { runSql(p, "ALTER TABLE Obra DROP COLUMN Tonalidad"); },
         "lacks column Obra.Tonalidad. Restore it from a copy."},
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
             remake(p,
                    R"("Compositor" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" TEXT COLLATE NOCASE, )"
                    R"("Apellidos" TEXT COLLATE NOCASE, "Fecha1" INTEGER)",
                    R"("Compositor" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" TEXT COLLATE NOCASE, )"
                    R"("Apellidos" TEXT COLLATE NOCASE, "Fecha1" TEXT)");
         },
         "column Compositor.Fecha1 is declared TEXT where whole numbers belong"},
        {"a text column declared as a number",
         [](const QString& p) {
             remake(p, R"("Obra" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" TEXT COLLATE NOCASE)",
                    R"("Obra" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" INTEGER)");
         },
         "column Obra.Nombre is declared INTEGER where text belongs"},
        // Indexes another tool made: the program's text rule is not the stock shell's, so one ordered by the
        // stock rule finds the wrong rows for the program and, once the program writes, is corrupt.
        {"an index of another tool on a text column",
         [](const QString& p) { runSql(p, "CREATE INDEX ixa ON Compositor(Apellidos)"); },
         "cannot be used as a catalogue: it holds index \"ixa\", which is not part of a catalogue. It was "
         "not "
         "opened and is left as it was."},
        {"a partial index using LIKE",
         [](const QString& p) {
             runSql(p, "CREATE INDEX ixl ON Compositor(Fecha1) WHERE Apellidos LIKE 'B%'");
         },
         "cannot be used as a catalogue: it holds index \"ixl\", which is not part of a catalogue"},
        {"a text column that must be unique",
         [](const QString& p) {
             remake(p,
                    R"("Compositor" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" TEXT COLLATE NOCASE, )"
                    R"("Apellidos" TEXT COLLATE NOCASE,)",
                    R"("Compositor" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" TEXT COLLATE NOCASE, )"
                    R"("Apellidos" TEXT COLLATE NOCASE UNIQUE,)");
         },
         "it holds index \"sqlite_autoindex_Compositor_1\", which is not part of a catalogue"},
        {"the catalogue's own index made otherwise",
         [](const QString& p) {
             runSql(p,
                    "DROP INDEX ixGrabacionIdObra; CREATE INDEX ixGrabacionIdObra ON Grabacion(IdObra DESC)");
         },
         "index \"ixGrabacionIdObra\" is not the catalogue's own index of that name"},
        // Opening the file would apply the log of another file to it.
        {"a stray log beside it",
         [](const QString& p) {
             QTemporaryDir elsewhere;
             const QString other = QDir(elsewhere.path()).filePath("other.mdb");
             Schema::createEmptyDatabase(other);
             withUnmergedLog(
                 other, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                        "INSERT INTO Obra (Nombre, Notas) SELECT 'Other ' || i, hex(zeroblob(400)) FROM n");
             QFile::copy(other + "-wal", p + "-wal");
         },
         "-wal\", a log of changes that cannot belong to it (the catalogue keeps no such log)"},
        // Refused before the program returns it to its own journal mode, which writes to it.
        {"in write-ahead-log mode and cut short by one byte",
         [](const QString& p) {
             runSql(p, "PRAGMA journal_mode=WAL");
             resize(p, -1);
         },
         "It may have been cut short or copied incompletely"},
        // The log adds pages past the file's last merge: merged into a file one page short of that merge, it
        // would leave a page of zeros inside the catalogue, which the size alone would not show any more.
        {"in write-ahead-log mode, its log not merged, one page short of its last merge",
         [](const QString& p) {
             addComposers(p, 300, "Ours");
             withUnmergedLog(
                 p, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
                    "INSERT INTO Obra (Nombre, Notas) SELECT 'Later ' || i, hex(zeroblob(400)) FROM n");
             resize(p, -4096);
         },
         "It may have been cut short or copied incompletely"},
        {"in write-ahead-log mode, its log not merged, with an index of another tool",
         [](const QString& p) {
             withUnmergedLog(p, "INSERT INTO Compositor (Apellidos) VALUES ('Ezra'); "
                                "CREATE INDEX ixa ON Compositor(Apellidos)");
         },
         "it holds index \"ixa\", which is not part of a catalogue"},
        {"a key that is not automatic",
         [](const QString& p) {
             remake(p, R"("Director" ("IdDirector" INTEGER PRIMARY KEY AUTOINCREMENT,)",
                    R"("Director" ("IdDirector" TEXT PRIMARY KEY,)");
         },
         "column Director.IdDirector is not the table's automatic key"},
    };
}

// What is no file at all at the catalogue's path: named for what it is, with what to do, and never read
// (opening a FIFO to read it waits for a writer for ever).
inline std::vector<Case> notFiles() {
    return {
        {"a folder", [](const QString& p) { QDir().mkdir(p); },
         "is a folder, not a catalogue file. Move it away, then restore the catalogue from a copy or put an "
         "empty catalogue in its place."},
        {"a FIFO", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
         "is a named pipe (FIFO), not a catalogue file. Move it away, then restore the catalogue from a copy "
         "or put an empty catalogue in its place."},
        {"a device", [](const QString& p) { QFile::link("/dev/zero", p); },
         "is a device, not a catalogue file. Move it away, then restore the catalogue from a copy or put an "
         "empty catalogue in its place."},
        // Links that lead to no file: the path holds something all the same, which is no missing catalogue.
        {"a link that loops", [](const QString& p) { QFile::link(p, p); },
         "cannot be read: Too many levels of symbolic links."},
        // The catalogue on a disk that is not mounted: told as the link it is, never as a missing file to
        // replace with an empty one.
        {"a link to nothing", [](const QString& p) { QFile::link("/mnt/a disk not mounted/DataVQ.mdb", p); },
         "is a link to \"/mnt/a disk not mounted/DataVQ.mdb\", where nothing lies now (a disk that is not "
         "mounted, or a file moved, renamed or removed). Make that place reachable again (mount its disk, "
         "for "
         "instance), or restore the catalogue there from a copy, and start the program again. The link was "
         "left as it was."},
    };
}

// Whether anything lies at the path, a link that leads nowhere included.
inline bool somethingAt(const QString& p) {
    struct stat st {};
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0;
}

} // namespace BadCatalogues
