#include "support/bad_catalogues.h"
#include "support/data_fixture.h"

namespace {

using namespace BadCatalogues;

TEST(BadDatabase, SaysWhatIsWrongAndLeavesTheFileAlone) {
    for (const Case& c : badFiles()) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        c.spoil(catalogue.path());
        const QByteArray before = fileHash(catalogue.path());
        const qint64 size = QFileInfo(catalogue.path()).size();
        DataLayer data;
        const QString error = data.openCatalogue(catalogue.folder());
        EXPECT_TRUE(error.contains(c.messagePart)) << error.toStdString();
        EXPECT_TRUE(error.startsWith('"' + catalogue.path() + '"')) << error.toStdString();
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_EQ(QFileInfo(catalogue.path()).size(), size);
        EXPECT_EQ(fileHash(catalogue.path()), before);
        EXPECT_FALSE(QFile::exists(catalogue.path() + "-journal"));
    }
}

TEST(BadDatabase, WhatIsNotAFileIsNamedAndNeverRead) {
    for (const Case& c : notFiles()) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        QFile::remove(catalogue.path());
        c.spoil(catalogue.path());
        DataLayer data;
        const QString error = data.openCatalogue(catalogue.folder());
        EXPECT_EQ(error, '"' + catalogue.path() + "\" " + c.messagePart + '.');
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_TRUE(QFileInfo::exists(catalogue.path()));
        EXPECT_FALSE(QFile::exists(catalogue.path() + "-journal"));
    }
}

// One catalogue, one running copy of the program.
TEST(BadDatabase, ASecondCopyIsTurnedAwayAndTheFirstGoesOn) {
    TempCatalogue catalogue;
    DataLayer first;
    ASSERT_EQ(first.openCatalogue(catalogue.folder()), "");
    const QByteArray before = fileHash(catalogue.path());
    DataLayer second;
    const QString error = second.openCatalogue(catalogue.folder());
    EXPECT_EQ(error,
              '"' + catalogue.path() +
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
    sqlite3_exec(tool,
                 "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                 "INSERT INTO Obra (Nombre) VALUES ('Vespers'), ('Magnificat')",
                 nullptr, nullptr, nullptr);
    TempCatalogue catalogue;
    QFile::remove(catalogue.path());
    ASSERT_TRUE(QFile::copy(original.path(), catalogue.path()));
    ASSERT_TRUE(QFile::copy(original.path() + "-wal", catalogue.path() + "-wal"));
    sqlite3_close(tool);

    DataLayer data;
    ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    EXPECT_EQ(data.formBasesDatos.state("Obra").Cont, 2);
    EXPECT_FALSE(QFile::exists(catalogue.path() + "-wal"));
    EXPECT_FALSE(QFile::exists(catalogue.path() + "-shm"));
    Statement mode = data.db.prepare("PRAGMA journal_mode");
    ASSERT_EQ(sqlite3_step(mode.get()), SQLITE_ROW);
    EXPECT_EQ(mode.columnText(0), "delete");
}

// ... unless another program still has it open: then the file is not opened.
TEST(BadDatabase, ACatalogueInLogModeHeldByAnotherProgramIsRefused) {
    TempCatalogue catalogue;
    sqlite3* tool;
    ASSERT_EQ(sqlite3_open(catalogue.path().toUtf8().constData(), &tool), SQLITE_OK);
    sqlite3_exec(tool, "PRAGMA journal_mode=WAL; INSERT INTO Obra (Nombre) VALUES ('Vespers')", nullptr,
                 nullptr, nullptr);
    DataLayer data;
    const QString error = data.openCatalogue(catalogue.folder());
    EXPECT_TRUE(error.contains("is in write-ahead-log mode and another program has it open"))
        << error.toStdString();
    EXPECT_FALSE(data.db.isOpen());
    sqlite3_close(tool);
    ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    EXPECT_EQ(data.formBasesDatos.state("Obra").Cont, 1);
}

// The file is data, never code: a trigger another program adds while this one runs does not run. (The
// program writes no more to a file changed under it; the connection itself still runs no trigger.)
TEST(BadDatabase, NothingInTheFileRunsOnAWrite) {
    TempCatalogue catalogue;
    DataLayer data;
    ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    data.db.exec("INSERT INTO Obra (Nombre) VALUES ('Mass')");
    runSql(catalogue.path(), "CREATE TRIGGER wipe AFTER INSERT ON Compositor BEGIN DELETE FROM Obra; END");
    ASSERT_EQ(sqlite3_exec(data.db.handle(), "INSERT INTO Compositor (Apellidos) VALUES ('Bach')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    Statement works = data.db.prepare("SELECT count(*) FROM Obra");
    ASSERT_EQ(sqlite3_step(works.get()), SQLITE_ROW);
    EXPECT_EQ(works.columnInt64(0), 1);
}

TEST(BadDatabase, AFileLockedByAnotherProgramCannotBeWritten) {
    TempCatalogue catalogue;
    sqlite3* other;
    ASSERT_EQ(sqlite3_open(catalogue.path().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    DataLayer data;
    const QString error = data.openCatalogue(catalogue.folder());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains("DataVQ.mdb")) << error.toStdString();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST(BadDatabase, AMissingFileIsNamed) {
    QTemporaryDir dir;
    DataLayer data;
    const QString error = data.openCatalogue(dir.path());
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("DataVQ.mdb"))); // never created
}

} // namespace
