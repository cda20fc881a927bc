#include "support/fixture.h"

#include <QCryptographicHash>

#include <sys/stat.h>

namespace {

QByteArray fileHash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

void runSql(const QString& path, const char* sql) {
    sqlite3* db;
    sqlite3_open(path.toUtf8().constData(), &db);
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
    sqlite3_free(err);
    sqlite3_close(db);
}

// The catalogue made again with one text of its tables' statements replaced.
void remake(const QString& path, const QString& from, const QString& to) {
    QFile::remove(path);
    QString statements = Schema::createStatements();
    ASSERT_TRUE(statements.contains(from)) << from.toStdString();
    statements.replace(from, to);
    runSql(path, statements.toUtf8().constData());
}

void resize(const QString& path, qint64 by) {
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.resize(f.size() + by);
}

struct BadFileCase {
    const char* name;
    std::function<void(const QString& path)> spoil;
    const char* messagePart;
};

TEST(BadDatabase, SaysWhatIsWrongAndLeavesTheFileAlone) {
    const std::vector<BadFileCase> cases = {
        {"zero bytes", [](const QString& p) { writeFile(p, QByteArray()); }, "is empty (0 bytes)"},
        {"not a database", [](const QString& p) { writeFile(p, "Standard Jet DB, or just some text\n"); },
         "is not a SQLite database"},
        {"a SQLite header and garbage",
         [](const QString& p) {
             QByteArray bytes("SQLite format 3", 16);
             for (int i = 0; i < 8192; ++i) bytes += char((i * 7919 + 13) % 251);
             writeFile(p, bytes);
         },
         "is damaged: it begins like a SQLite database, but its header is not valid"},
        {"damaged", [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             f.seek(100);
             f.write(QByteArray(3000, 'x'));
         },
         "is damaged: it is not a readable catalogue database"},
        {"cut short by one byte", [](const QString& p) { resize(p, -1); }, "bytes long, but its 30 pages of 4096 bytes make 122880"},
        {"one byte too long", [](const QString& p) { resize(p, 1); }, "is damaged: it is 122881 bytes long"},
        {"missing table", [](const QString& p) { runSql(p, "DROP TABLE Emisora"); }, "lacks table Emisora"},
        {"missing column", [](const QString& p) { runSql(p, "ALTER TABLE Obra DROP COLUMN Tonalidad"); },
         "lacks column Obra.Tonalidad"},
        {"a trigger",
         [](const QString& p) {
             runSql(p, "CREATE TRIGGER wipe AFTER INSERT ON Compositor BEGIN DELETE FROM Obra; END");
         },
         "cannot be used as a catalogue: it holds trigger \"wipe\", which is not part of a catalogue. It was not opened"},
        {"a view in place of a table",
         [](const QString& p) { runSql(p, "DROP TABLE Emisora; CREATE VIEW Emisora AS SELECT * FROM Internet"); },
         "it holds view \"Emisora\", which is not part of a catalogue"},
        {"a table of its own", [](const QString& p) { runSql(p, "CREATE TABLE Extra (x)"); }, "it holds table \"Extra\", which is not part of a catalogue"},
        {"a year column declared as text",
         [](const QString& p) {
             remake(p, R"("Compositor" ("Id" INTEGER PRIMARY KEY AUTOINCREMENT, "Nombre" TEXT COLLATE NOCASE, "Apellidos" TEXT COLLATE NOCASE, "Fecha1" INTEGER DEFAULT 0)",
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
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        c.spoil(catalogue.path());
        const QByteArray before = fileHash(catalogue.path());
        const qint64 size = QFileInfo(catalogue.path()).size();
        ScriptedPlatform platform;
        AppContext ctx(platform);
        const QString error = ctx.openCatalogue(catalogue.folder());
        EXPECT_TRUE(error.contains(c.messagePart)) << error.toStdString();
        EXPECT_TRUE(error.startsWith('"' + catalogue.path() + '"')) << error.toStdString();
        EXPECT_FALSE(ctx.db.isOpen());
        EXPECT_EQ(QFileInfo(catalogue.path()).size(), size);
        EXPECT_EQ(fileHash(catalogue.path()), before);
        EXPECT_FALSE(QFile::exists(catalogue.path() + "-journal"));
    }
}

TEST(BadDatabase, WhatIsNotAFileIsNamedAndNeverRead) {
    const std::vector<BadFileCase> cases = {
        {"a folder", [](const QString& p) { QDir().mkdir(p); }, "is a folder, not a catalogue file"},
        // Opening a FIFO to read it waits for a writer for ever.
        {"a FIFO", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
         "is a named pipe (FIFO), not a catalogue file"},
        {"a device", [](const QString& p) { QFile::link("/dev/zero", p); }, "is a device, not a catalogue file"},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        QFile::remove(catalogue.path());
        c.spoil(catalogue.path());
        ScriptedPlatform platform;
        AppContext ctx(platform);
        const QString error = ctx.openCatalogue(catalogue.folder());
        EXPECT_EQ(error, '"' + catalogue.path() + "\" " + c.messagePart + '.');
        EXPECT_FALSE(ctx.db.isOpen());
        EXPECT_TRUE(QFileInfo::exists(catalogue.path()));
        EXPECT_FALSE(QFile::exists(catalogue.path() + "-journal"));
    }
}

// One catalogue, one running copy of the program.
TEST(BadDatabase, ASecondCopyIsTurnedAwayAndTheFirstGoesOn) {
    TempCatalogue catalogue;
    ScriptedPlatform platform;
    AppContext first(platform);
    ASSERT_EQ(first.openCatalogue(catalogue.folder()), "");
    const QByteArray before = fileHash(catalogue.path());
    AppContext second(platform);
    const QString error = second.openCatalogue(catalogue.folder());
    EXPECT_EQ(error, '"' + catalogue.path() +
                         "\" is already open in another copy of the program. A catalogue is used by one copy at a "
                         "time: this copy ends without touching it.");
    EXPECT_FALSE(second.db.isOpen());
    EXPECT_EQ(fileHash(catalogue.path()), before);
    // The first copy goes on writing; once it has closed, the file opens again.
    first.db.exec("INSERT INTO Compositor (Apellidos) VALUES ('Bach')");
    first.db.close();
    EXPECT_EQ(second.openCatalogue(catalogue.folder()), "");
    EXPECT_EQ(second.formBasesDatos.state("Compositor").Cont, 1);
}

// Another tool left the catalogue in write-ahead-log mode, its log not yet merged (the tool ended
// without closing): the program merges it and goes back to its own journal.
TEST(BadDatabase, ACatalogueLeftInLogModeIsMergedAndReturnedToTheJournal) {
    TempCatalogue original;
    sqlite3* tool;
    ASSERT_EQ(sqlite3_open(original.path().toUtf8().constData(), &tool), SQLITE_OK);
    sqlite3_exec(tool, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                       "INSERT INTO Obra (Nombre) VALUES ('Vespers'), ('Magnificat')",
                 nullptr, nullptr, nullptr);
    TempCatalogue catalogue;
    QFile::remove(catalogue.path());
    ASSERT_TRUE(QFile::copy(original.path(), catalogue.path()));
    ASSERT_TRUE(QFile::copy(original.path() + "-wal", catalogue.path() + "-wal"));
    sqlite3_close(tool);

    ScriptedPlatform platform;
    AppContext ctx(platform);
    ASSERT_EQ(ctx.openCatalogue(catalogue.folder()), "");
    EXPECT_EQ(ctx.formBasesDatos.state("Obra").Cont, 2);
    EXPECT_FALSE(QFile::exists(catalogue.path() + "-wal"));
    EXPECT_FALSE(QFile::exists(catalogue.path() + "-shm"));
    Statement mode = ctx.db.prepare("PRAGMA journal_mode");
    ASSERT_EQ(sqlite3_step(mode.get()), SQLITE_ROW);
    EXPECT_EQ(mode.columnText(0), "delete");
}

// ... unless another program still has it open: then the file is not opened.
TEST(BadDatabase, ACatalogueInLogModeHeldByAnotherProgramIsRefused) {
    TempCatalogue catalogue;
    sqlite3* tool;
    ASSERT_EQ(sqlite3_open(catalogue.path().toUtf8().constData(), &tool), SQLITE_OK);
    sqlite3_exec(tool, "PRAGMA journal_mode=WAL; INSERT INTO Obra (Nombre) VALUES ('Vespers')", nullptr, nullptr,
                 nullptr);
    ScriptedPlatform platform;
    AppContext ctx(platform);
    const QString error = ctx.openCatalogue(catalogue.folder());
    EXPECT_TRUE(error.contains("is in write-ahead-log mode and another program has it open")) << error.toStdString();
    EXPECT_FALSE(ctx.db.isOpen());
    sqlite3_close(tool);
    ASSERT_EQ(ctx.openCatalogue(catalogue.folder()), "");
    EXPECT_EQ(ctx.formBasesDatos.state("Obra").Cont, 1);
}

// The file is data, never code: a trigger another program adds while this one runs does not run.
TEST(BadDatabase, NothingInTheFileRunsOnAWrite) {
    TempCatalogue catalogue;
    ScriptedPlatform platform;
    AppContext ctx(platform);
    ASSERT_EQ(ctx.openCatalogue(catalogue.folder()), "");
    ctx.db.exec("INSERT INTO Obra (Nombre) VALUES ('Mass')");
    runSql(catalogue.path(), "CREATE TRIGGER wipe AFTER INSERT ON Compositor BEGIN DELETE FROM Obra; END");
    ctx.db.exec("INSERT INTO Compositor (Apellidos) VALUES ('Bach')");
    Statement works = ctx.db.prepare("SELECT count(*) FROM Obra");
    ASSERT_EQ(sqlite3_step(works.get()), SQLITE_ROW);
    EXPECT_EQ(works.columnInt64(0), 1);
}

TEST(BadDatabase, AFileLockedByAnotherProgramCannotBeWritten) {
    TempCatalogue catalogue;
    sqlite3* other;
    ASSERT_EQ(sqlite3_open(catalogue.path().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ScriptedPlatform platform;
    AppContext ctx(platform);
    const QString error = ctx.openCatalogue(catalogue.folder());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains("DataVQ.mdb")) << error.toStdString();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST(BadDatabase, AMissingFileIsNamed) {
    QTemporaryDir dir;
    ScriptedPlatform platform;
    AppContext ctx(platform);
    const QString error = ctx.openCatalogue(dir.path());
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("DataVQ.mdb")));  // never created
}

} // namespace
