#include "support/another_user.h"
#include "support/data_fixture.h"
#include "support/failing_disk.h"
#include "support/immutable.h"
#include "support/recovery.h"
#include "support/small_disk.h"

namespace {

using namespace BadCatalogues;

TEST(BadDatabase, SaysWhatIsWrongAndLeavesTheFileAlone) {
    for (const Case& c : badFiles()) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        c.spoil(catalogue.path());
        const QByteArray before = fileHash(catalogue.path());
        const qint64 size = QFileInfo(catalogue.path()).size();
        const auto folderBefore = folderState(catalogue.folder());
        DataLayer data;
        const QString error = data.openCatalogue(catalogue.folder());
        EXPECT_TRUE(error.contains(c.messagePart)) << error.toStdString();
        EXPECT_TRUE(error.startsWith('"' + catalogue.path() + '"')) << error.toStdString();
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_EQ(QFileInfo(catalogue.path()).size(), size);
        EXPECT_EQ(fileHash(catalogue.path()), before);
        EXPECT_FALSE(QFile::exists(catalogue.path() + "-journal"));
        EXPECT_EQ(folderState(catalogue.folder()), folderBefore);
    }
}

// A catalogue followed by bytes its pages do not hold (a copy that added zeros, `truncate -s 2G`): the engine
// never reads them, so a catalogue whose pages are sound opens, with every record, and is left as it was.
TEST(BadDatabase, ACatalogueLongerThanItsPagesOpensWhenItsPagesAreSound) {
    for (const qint64 tail : {qint64(1), qint64(4096), qint64(64) << 20}) {
        SCOPED_TRACE(tail);
        TempCatalogue catalogue;
        addComposers(catalogue.path(), 50, "Ours");
        resize(catalogue.path(), tail);
        const QByteArray before = fileHash(catalogue.path());
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(firstValue(data.db, "SELECT count(*) FROM Compositor WHERE Apellidos LIKE 'Ours *'"), "50");
        EXPECT_EQ(fileHash(catalogue.path()), before);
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
        EXPECT_EQ(error, '"' + catalogue.path() + "\" " + c.messagePart);
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_TRUE(somethingAt(catalogue.path()));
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
    // The log's shared index the tool left goes too: it belongs to no file once the log is merged.
    ASSERT_TRUE(QFile::copy(original.path() + "-shm", catalogue.path() + "-shm"));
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

// A catalogue, or a folder, the system does not let anybody change (chattr +i), or only add to (chattr +a),
// is refused at the start naming the mark and what takes it away, and left as it was.
TEST(BadDatabase, AMarkedCatalogueOrFolderIsToldByItsMark) {
    struct Case {
        const char* name;
        bool folder;
        int flag;
        QString told; // after the file's name; %1 the folder
    };
    const QString leftAlone = " The file was left as it was.";
    const Case cases[] = {
        {"an immutable catalogue", false, FS_IMMUTABLE_FL,
         "cannot be written: it is marked immutable, so the system does not allow any change to it. Remove "
         "that mark (chattr -i, as the administrator) and start the program again." +
             leftAlone},
        {"an append-only catalogue", false, FS_APPEND_FL,
         "cannot be written: it is marked append-only, so the system lets nothing in it be changed, only "
         "more be added at its end. Remove that mark (chattr -a, as the administrator) and start the program "
         "again." +
             leftAlone},
        {"an immutable folder", true, FS_IMMUTABLE_FL,
         "cannot be written: its folder \"%1\" is marked immutable, so the system lets no file in it be "
         "removed or replaced, and the catalogue's journal is made and removed there at every save. Remove "
         "that mark (chattr -i, as the administrator) and start the program again." +
             leftAlone},
        {"an append-only folder", true, FS_APPEND_FL,
         "cannot be written: its folder \"%1\" is marked append-only, so the system lets no file in it be "
         "removed or replaced, and the catalogue's journal is made and removed there at every save. Remove "
         "that mark (chattr -a, as the administrator) and start the program again." +
             leftAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        const QByteArray before = fileHash(catalogue.path());
        const auto folderBefore = folderState(catalogue.folder());
        const Immutable mark(c.folder ? catalogue.folder() : catalogue.path(), c.flag);
        if (!mark) GTEST_SKIP() << "this machine does not let the test mark a file";
        DataLayer data;
        EXPECT_EQ(data.openCatalogue(catalogue.folder()),
                  '"' + catalogue.path() + "\" " + QString(c.told).arg(catalogue.folder()));
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_EQ(fileHash(catalogue.path()), before);
        EXPECT_EQ(folderState(catalogue.folder()), folderBefore);
    }
}

// Marks on the catalogue, its folder, a journal left beside it (no change in it) and the work folder of a
// recovery cut short left beside it, or what is in that folder: every one is named at one start with what
// takes it away, nothing is changed, and with the marks taken away the catalogue opens and the work folder
// goes.
TEST(BadDatabase, EveryMarkAtTheStartIsNamedAtOnce) {
    enum Where { File, Folder, Journal, Work, InWork };
    const struct {
        const char* name;
        std::vector<std::pair<Where, int>> marks; // in the order they are named
    } cases[] = {
        {"the catalogue and its folder", {{File, FS_IMMUTABLE_FL}, {Folder, FS_APPEND_FL}}},
        {"the catalogue and a journal left beside it", {{File, FS_IMMUTABLE_FL}, {Journal, FS_APPEND_FL}}},
        {"a work folder left beside the catalogue and the catalogue's folder",
         {{Work, FS_APPEND_FL}, {Folder, FS_IMMUTABLE_FL}}},
        {"the catalogue and what is in a work folder left beside it",
         {{File, FS_APPEND_FL}, {InWork, FS_IMMUTABLE_FL}}},
        {"a journal, a work folder and what is in it",
         {{Journal, FS_APPEND_FL}, {Work, FS_IMMUTABLE_FL}, {InWork, FS_APPEND_FL}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        const QString work = catalogue.path() + " being recovered";
        const std::map<Where, QString> paths = {{File, catalogue.path()},
                                                {Folder, catalogue.folder()},
                                                {Journal, catalogue.path() + "-journal"},
                                                {Work, work},
                                                {InWork, work + "/DataVQ.mdb"}};
        QStringList marked, unmark;
        bool inWork = false;
        for (const auto& [where, flag] : c.marks) {
            if (where == Journal) writeFile(paths.at(Journal), QByteArray());
            if (where == Work || where == InWork) {
                QDir().mkpath(work);
                writeFile(paths.at(InWork), fileBytes(catalogue.path()));
                inWork = true;
            }
            const bool immutable = flag == FS_IMMUTABLE_FL;
            marked << '"' + paths.at(where) + "\" is marked " + (immutable ? "immutable" : "append-only");
            unmark << QString(immutable ? "chattr -i" : "chattr -a") + " \"" + paths.at(where) + '"';
        }
        const auto listed = [](const QStringList& items) {
            return items.mid(0, items.size() - 1).join(", ") + " and " + items.last();
        };
        const QByteArray before = fileHash(catalogue.path());
        const auto folderBefore = folderState(catalogue.folder());
        {
            std::vector<std::unique_ptr<Immutable>> marks;
            for (const auto& [where, flag] : c.marks) {
                marks.push_back(std::make_unique<Immutable>(paths.at(where), flag));
                if (!*marks.back()) GTEST_SKIP() << "this machine does not let the test mark a file";
            }
            DataLayer data;
            EXPECT_EQ(
                data.openCatalogue(catalogue.folder()),
                '"' + catalogue.path() +
                    (inWork
                         ? "\" cannot be opened: beside it lies \"" + work +
                               "\", the work folder of a recovery that was cut short, and " + listed(marked) +
                               ", so the system allows no change to them: that folder cannot be "
                               "removed, and no save could be made (a save writes the catalogue, and "
                               "makes and removes the catalogue's journal in its folder). Remove those "
                               "marks ("
                         : "\" cannot be written: " + listed(marked) +
                               ", so the system does not let a save change them (it writes the "
                               "catalogue, and makes and removes the catalogue's journal in its folder). "
                               "Remove those marks (") +
                    listed(unmark) +
                    ", as the administrator) and start the program again. The file was left as it was.");
            EXPECT_FALSE(data.db.isOpen());
            EXPECT_EQ(fileHash(catalogue.path()), before);
            EXPECT_EQ(folderState(catalogue.folder()), folderBefore);
        }
        DataLayer data;
        EXPECT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_FALSE(QFileInfo::exists(work));
    }
}

// A folder the user may not write is named: the catalogue's own, or, where the catalogue is a link, the one
// that holds the file it leads to (the folder the user sees it in may be written).
TEST(BadDatabase, AFolderThatCannotBeWrittenIsNamed) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link into a folder that cannot be written"
                          : "a folder that cannot be written");
        TempCatalogue catalogue;
        QTemporaryDir elsewhere;
        const QString file = link ? QDir(elsewhere.path()).filePath("DataVQ.mdb") : catalogue.path();
        if (link) {
            ASSERT_TRUE(QFile::rename(catalogue.path(), file));
            ASSERT_TRUE(QFile::link(file, catalogue.path()));
        }
        const QString closed = QFileInfo(file).absolutePath();
        const auto mode = [](const QString& path, mode_t m) {
            ::chmod(QFile::encodeName(path).constData(), m);
        };
        // Only the folder that holds the file is closed to writing; the user may read and write the file.
        mode(catalogue.folder(), 0777);
        mode(elsewhere.path(), 0777);
        mode(closed, 0555);
        mode(file, 0666);
        const QByteArray before = fileHash(file);
        QString error;
        {
            const AsAnotherUser user;
            if (!user) GTEST_SKIP() << "this machine does not let the test act as another user";
            DataLayer data;
            error = data.openCatalogue(catalogue.folder());
            EXPECT_FALSE(data.db.isOpen());
        }
        mode(closed, 0700);
        const QString leftAlone = " The file was left as it was.";
        EXPECT_EQ(error,
                  '"' + catalogue.path() +
                      (link ? "\" cannot be written: it is a link to \"" + file + "\", and the folder \"" +
                                  closed +
                                  "\" that holds that file cannot be written (this user may not change "
                                  "it), though the catalogue's journal is made and removed there at every "
                                  "save. Allow this user to change that folder and start the program "
                                  "again."
                            : "\" cannot be written: its folder \"" + closed +
                                  "\" cannot be written (this user may not change it), and the catalogue's "
                                  "journal is made and removed there at every save. Allow this user to "
                                  "change that folder and start the program again.") +
                      leftAlone);
        EXPECT_EQ(fileHash(file), before);
    }
}

// A catalogue on a disk mounted read-only is told as such, with what to do. With the journal of an unfinished
// change beside it, both files are named, to be copied together: copied so to a disk that can be written,
// they give the catalogue as the journal leaves it, where the catalogue copied alone is the file the change
// left half-written. Nothing on the disk is changed.
TEST(BadDatabase, ACatalogueOnAReadOnlyDiskIsToldSo) {
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with the journal of an unfinished change beside it" : "alone");
        TempCatalogue catalogue;
        if (journal) journalCases()[0].make(catalogue.path());
        const QString path = catalogue.path(), journalPath = path + "-journal";
        const auto before = folderState(catalogue.folder());
        QString error;
        {
            const auto readOnly = Mounted::readOnly(catalogue.folder());
            if (!readOnly) GTEST_SKIP() << "this machine does not let the test mount the folder read-only";
            DataLayer data;
            error = data.openCatalogue(catalogue.folder());
            EXPECT_FALSE(data.db.isOpen());
        }
        EXPECT_EQ(folderState(catalogue.folder()), before);
        if (!journal) {
            EXPECT_EQ(error,
                      '"' + path +
                          "\" cannot be written: it lies on a disk that can only be read (mounted "
                          "read-only). Make that disk writable, or copy the catalogue to a disk that is, "
                          "and start the program again. The file was left as it was.");
            continue;
        }
        EXPECT_EQ(error,
                  '"' + path +
                      "\" cannot be written: it lies on a disk that can only be read (mounted read-only), "
                      "and beside it lies \"" +
                      journalPath +
                      "\", the journal of a change that was not finished, which must be undone before the "
                      "catalogue can be used. Make that disk writable, or copy both files together, \"" +
                      path + "\" and \"" + journalPath +
                      "\", into one folder on a disk that is, keeping their names, and start the program "
                      "again: copied alone, the catalogue is the file as that change left it, "
                      "half-written. Both files were left as they were.");
        // The advice followed: the two copied together give the catalogue as the journal leaves it.
        TempCatalogue elsewhere;
        ASSERT_TRUE(QFile::remove(elsewhere.path()));
        ASSERT_TRUE(QFile::copy(path, elsewhere.path()));
        ASSERT_TRUE(QFile::copy(journalPath, elsewhere.path() + "-journal"));
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(elsewhere.folder()), "");
        EXPECT_EQ(firstValue(data.db, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(fileHash(elsewhere.path()), undoneElsewhere(path));
    }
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

// A journal beside the catalogue is rolled back at the first read. It may be the program's own (a save cut
// short) or another file's (it turns the catalogue into that file), and nothing tells them apart: the
// catalogue and the journal are kept beside it as they were, and the user is told where.
TEST(BadDatabase, AJournalBesideIsRolledBackWithTheEarlierStateKept) {
    struct JournalCase {
        const char* name;
        std::function<void(const QString& path)> spoil;
        QString composers; // after the open: their count and the first one
    };
    const std::vector<JournalCase> cases = {
        {"the program's own, killed during a save",
         [](const QString& p) {
             addComposers(p, 3, "Ours");
             killedDuring(p, "INSERT INTO Compositor (Apellidos, Notas) SELECT a.Apellidos || ' again', "
                             "hex(randomblob(2000)) FROM Compositor a, Compositor b, Compositor c");
         },
         "3 Ours 1"},
        {"another file's",
         [](const QString& p) {
             addComposers(p, 3000, "Ours");
             QTemporaryDir elsewhere;
             const QString other = QDir(elsewhere.path()).filePath("other.mdb");
             Schema::createEmptyDatabase(other);
             addComposers(other, 2000, "Other");
             killedDuring(other, "UPDATE Compositor SET Notas = hex(randomblob(100))");
             QFile::copy(other + "-journal", p + "-journal");
         },
         "2000 Other 1"},
    };
    for (const JournalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        c.spoil(catalogue.path());
        const QByteArray file = fileHash(catalogue.path()), journal = fileHash(catalogue.path() + "-journal");
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(firstValue(data.db, "SELECT count(*) || ' ' || min(Apellidos) FROM Compositor"),
                  c.composers);
        EXPECT_FALSE(QFile::exists(catalogue.path() + "-journal"));

        const QStringList kept = keptBeside(catalogue.folder());
        ASSERT_EQ(kept.size(), 2) << kept.join(", ").toStdString();
        const QString keptFile = QDir(catalogue.folder()).filePath(kept[0]);
        const QString keptJournal = QDir(catalogue.folder()).filePath(kept[1]);
        EXPECT_TRUE(kept[0].startsWith("DataVQ.mdb before recovery ")) << kept[0].toStdString();
        EXPECT_EQ(kept[1], QString(kept[0]).replace("DataVQ.mdb", "DataVQ.mdb-journal"));
        EXPECT_EQ(fileHash(keptFile), file);
        EXPECT_EQ(fileHash(keptJournal), journal);
        EXPECT_EQ(data.db.recoveryNotice(),
                  "A recovery was made: \"" + catalogue.path() +
                      "\" had a change that was not finished (its "
                      "journal \"" +
                      catalogue.path() +
                      "-journal\" lay beside it), and that change was undone. "
                      "The catalogue and its journal as they were before are kept as \"" +
                      keptFile + "\" and \"" + keptJournal +
                      "\". If records saved earlier are now missing, the journal belonged to another "
                      "file: close the program and put \"" +
                      keptFile + "\" in the place of \"" + catalogue.path() + "\".");
    }
}

// Following the advice brings back the catalogue another file's journal took: nothing is lost.
TEST(BadDatabase, TheStateKeptBeforeARecoveryIsTheCatalogueAsItWas) {
    TempCatalogue catalogue;
    addComposers(catalogue.path(), 300, "Ours");
    TempCatalogue other;
    addComposers(other.path(), 200, "Other");
    killedDuring(other.path(), "UPDATE Compositor SET Notas = hex(randomblob(100))");
    QFile::copy(other.path() + "-journal", catalogue.path() + "-journal");
    {
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(data.formBasesDatos.state("Compositor").Cont, 200);
    }
    const QStringList kept = keptBeside(catalogue.folder());
    ASSERT_FALSE(kept.isEmpty());
    QFile::remove(catalogue.path());
    ASSERT_TRUE(QFile::rename(QDir(catalogue.folder()).filePath(kept[0]), catalogue.path()));
    DataLayer data;
    ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    EXPECT_EQ(firstValue(data.db, "SELECT count(*) || ' ' || min(Apellidos) FROM Compositor"), "300 Ours 1");
    EXPECT_EQ(data.db.recoveryNotice(), "");
}

// After a recovery the catalogue is checked. A journal that leaves it damaged did not belong to it: the
// catalogue is put back as it was, the journal set aside, and the user told so; the program goes on with
// the catalogue it had. A journal of the catalogue's own (a save cut short) leaves it sound: the recovery
// stands.
TEST(BadDatabase, ARecoveryThatDamagesTheCatalogueIsUndone) {
    struct RecoveryCase {
        const char* name;
        std::function<void(const QString& path)> spoil;
        bool putBack;
        QString composers; // after the open: their count and the first one
    };
    const std::vector<RecoveryCase> cases = {
        {"another generated catalogue's, killed while changing its notes", withForeignJournal, true,
         "200 Bach"},
        {"one that cuts the file to two pages",
         [](const QString& p) {
             addComposers(p, 300, "Ours");
             withTwoPageJournal(p);
         },
         true, "300 Ours 1"},
        {"the catalogue's own, killed during a save",
         [](const QString& p) {
             generate(p, 1);
             killedDuring(p, "UPDATE Compositor SET Notas = Notas || ' more'; "
                             "INSERT INTO Compositor (Apellidos) SELECT 'New ' || Apellidos FROM Compositor");
         },
         false, "200 Bach"},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        ASSERT_NO_FATAL_FAILURE(c.spoil(catalogue.path()));
        const QByteArray file = fileHash(catalogue.path()), journal = fileHash(catalogue.path() + "-journal");
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(firstValue(data.db, "SELECT count(*) || ' ' || min(Apellidos) FROM Compositor"),
                  c.composers);
        EXPECT_EQ(integrityCheck(catalogue.path()), "ok");
        EXPECT_EQ(fileHash(catalogue.path()) == file, c.putBack);
        // The journal is kept aside, and none is left beside the catalogue to be rolled in again.
        EXPECT_FALSE(QFile::exists(catalogue.path() + "-journal"));
        const QStringList kept = keptBeside(catalogue.folder());
        ASSERT_EQ(kept.size(), 2) << kept.join(", ").toStdString();
        const QString keptFile = QDir(catalogue.folder()).filePath(kept[0]);
        const QString keptJournal = QDir(catalogue.folder()).filePath(kept[1]);
        EXPECT_EQ(fileHash(keptFile), file);
        EXPECT_EQ(fileHash(keptJournal), journal);
        // Beside them lies the record of the recovery until its notice is told, and then nothing more.
        EXPECT_TRUE(QFileInfo::exists(recordOf(catalogue.path())));
        EXPECT_EQ(tell(data.db), std::vector<QString>{data.db.recoveryNotice()});
        EXPECT_EQ(QDir(catalogue.folder()).entryList(QDir::Files).size(), 3);
        if (c.putBack)
            EXPECT_EQ(
                data.db.recoveryNotice(),
                "The journal \"" + catalogue.path() + "-journal\" that lay beside \"" + catalogue.path() +
                    "\" did not belong to it: undone in a copy of the catalogue, the change it held "
                    "damaged that copy, so it was not undone in the catalogue itself. The catalogue was "
                    "left as it was. The journal is set aside as \"" +
                    keptJournal + "\", and a copy of the catalogue as it was is kept as \"" + keptFile +
                    "\".");
        else
            EXPECT_TRUE(data.db.recoveryNotice().startsWith("A recovery was made: ")) << c.name;
        // The file in the catalogue's place is the one this copy holds against a second copy, and the one it
        // writes to.
        DataLayer second;
        EXPECT_TRUE(second.openCatalogue(catalogue.folder()).contains("is already open in another copy"));
        data.db.exec("INSERT INTO Compositor (Apellidos) VALUES ('Zelenka')");
        data.db.close();
        EXPECT_EQ(integrityCheck(catalogue.path()), "ok");
        ASSERT_EQ(second.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(firstValue(second.db, "SELECT count(*) FROM Compositor WHERE Apellidos = 'Zelenka'"), "1");
        EXPECT_EQ(second.db.recoveryNotice(), "");
    }
}

// When the copy kept before the recovery is damaged too, nothing sound is left to go on with: the open is
// refused, and the message names that copy as the first thing to put back, before any older backup.
TEST(BadDatabase, ADamagedRecoveryOfADamagedCatalogueIsRefused) {
    TempCatalogue catalogue;
    addComposers(catalogue.path(), 300, "Ours");
    ASSERT_NO_FATAL_FAILURE(damageComposers(catalogue.path()));
    withTwoPageJournal(catalogue.path());
    const QByteArray file = fileHash(catalogue.path()), journal = fileHash(catalogue.path() + "-journal");

    DataLayer data;
    const QString error = data.openCatalogue(catalogue.folder());
    EXPECT_FALSE(data.db.isOpen());
    const QStringList kept = keptBeside(catalogue.folder());
    ASSERT_EQ(kept.size(), 2) << error.toStdString();
    const QString keptFile = QDir(catalogue.folder()).filePath(kept[0]);
    const QString keptJournal = QDir(catalogue.folder()).filePath(kept[1]);
    EXPECT_EQ(fileHash(keptFile), file);
    EXPECT_EQ(fileHash(keptJournal), journal);
    EXPECT_TRUE(
        error.startsWith('"' + catalogue.path() + "\" is damaged: it is not a readable catalogue database. "))
        << error.toStdString();
    // The copy kept of the catalogue is the damaged file itself: no advice to put it back.
    const QString advice =
        " The catalogue and its journal as they were before are kept as \"" + keptFile + "\" and \"" +
        keptJournal +
        "\". The recovery is not the cause: put back together, those two copies give this same catalogue "
        "again, and the copy of the catalogue alone is the file as the unfinished change left it. Restore "
        "the "
        "catalogue from a backup.";
    EXPECT_TRUE(error.endsWith(advice)) << error.toStdString();
    EXPECT_FALSE(error.contains("Restore it from a copy")) << error.toStdString();
}

// A catalogue lacking a table, with a journal of its own: undoing the change gives no catalogue, and neither
// is the catalogue as it lies, so the open is refused, the journal set aside with the pair kept (left beside
// the catalogue, it would be undone into a backup put in its place). No copy is advised
// that would not open: the pair put back gives this same catalogue again, and the copy of the catalogue alone
// is the file as the unfinished change left it.
TEST(BadDatabase, ARefusedRecoveryAdvisesNoCopyThatWouldNotOpen) {
    TempCatalogue catalogue;
    runSql(catalogue.path(), "DROP TABLE Emisora");
    addComposers(catalogue.path(), 3000, "Ours");
    killedDuring(catalogue.path(), "UPDATE Compositor SET Notas = hex(randomblob(300))");
    DataLayer data;
    const QString error = data.openCatalogue(catalogue.folder());
    EXPECT_FALSE(data.db.isOpen());
    const auto [keptFile, keptJournal] = keptPairBeside(catalogue.folder());
    EXPECT_EQ(error,
              '"' + catalogue.path() +
                  "\" is not a complete catalogue database: it lacks table Emisora. The journal \"" +
                  catalogue.path() +
                  "-journal\" that lay beside it did not belong to it: undoing the change it held would have "
                  "left the catalogue without table Emisora, so it was not undone. The catalogue and its "
                  "journal as they were before are kept as \"" +
                  keptFile + "\" and \"" + keptJournal +
                  "\". The recovery is not the cause: put back together, those two copies give this same "
                  "catalogue again, and the copy of the catalogue alone is the file as the unfinished "
                  "change left it. Restore the catalogue from a backup.");
    EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
    // The record of the recovery lasts until the refusal that names the pair has been told.
    EXPECT_TRUE(QFileInfo::exists(recordOf(catalogue.path())));
    data.db.tellRefusal(error, [](const QString&) {});
    EXPECT_FALSE(QFileInfo::exists(recordOf(catalogue.path())));
}

// A catalogue damaged later, with a pair kept before an earlier recovery beside it: the pair is named to be
// put back together (alone, the catalogue's copy may be the file the change left half-written), and
// following that advice gives back the catalogue as that recovery made it.
TEST(BadDatabase, APairKeptBeforeARecoveryIsNamedToBePutBackTogether) {
    TempCatalogue catalogue;
    generate(catalogue.path(), 1);
    killedDuring(catalogue.path(), "UPDATE Compositor SET Notas = Notas || ' more'; UPDATE Obra SET Notas = "
                                   "Notas || ' more'");
    QByteArray recovered;
    {
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        data.db.close();
        recovered = fileHash(catalogue.path());
    }
    const auto [keptFile, keptJournal] = keptPairBeside(catalogue.folder());
    damageSchema(catalogue.path());
    {
        DataLayer data;
        EXPECT_EQ(
            data.openCatalogue(catalogue.folder()),
            '"' + catalogue.path() +
                "\" is damaged: it is not a readable catalogue database. A sound copy of the catalogue is "
                "kept beside it with its journal, as \"" +
                keptFile + "\" and \"" + keptJournal +
                "\": put the two back together first, the first in the place of \"" + catalogue.path() +
                "\" and the second in the place of \"" + catalogue.path() +
                "-journal\" (the program then undoes that journal's change again), and restore the "
                "catalogue from a backup only if that copy lacks records you need.");
    }
    QFile::remove(catalogue.path());
    ASSERT_TRUE(QFile::copy(keptFile, catalogue.path()));
    ASSERT_TRUE(QFile::copy(keptJournal, catalogue.path() + "-journal"));
    DataLayer data;
    ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    data.db.close();
    EXPECT_EQ(fileHash(catalogue.path()), recovered);
    EXPECT_EQ(keptBeside(catalogue.folder()).size(), 2);
}

// A catalogue of 300 Composers and its copy as it is then, kept elsewhere as whole: a change made to the
// catalogue after, with a journal that gives the copy back, is a change left unfinished.
struct CatalogueAndCopy {
    TempCatalogue catalogue;
    QTemporaryDir elsewhere;
    QString whole = QDir(elsewhere.path()).filePath("whole.mdb");
    bool copied = false;
    CatalogueAndCopy() {
        addComposers(catalogue.path(), 300, "Ours");
        copied = QFile::copy(catalogue.path(), whole);
    }
};

// A recovery whose kept catalogue copy is not sound on its own (the change left it half-written): the notice
// says the copy is of use only with its journal's copy, and a later damaged catalogue names that pair, found
// sound by undoing the change in copies of the two, to be put back together.
TEST(BadDatabase, AHalfWrittenCopyIsNamedOnlyWithItsJournal) {
    CatalogueAndCopy before;
    ASSERT_TRUE(before.copied);
    const TempCatalogue& catalogue = before.catalogue;
    const QString& whole = before.whole;
    // The catalogue as the change left it: its Composers' table overwritten; the journal gives it back.
    ASSERT_NO_FATAL_FAILURE(damageComposers(catalogue.path()));
    withJournalTurningItInto(catalogue.path(), whole);
    QByteArray recovered;
    {
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        const auto [keptFile, keptJournal] = keptPairBeside(catalogue.folder());
        EXPECT_EQ(
            data.db.recoveryNotice(),
            "A recovery was made: \"" + catalogue.path() +
                "\" had a change that was not finished (its journal \"" + catalogue.path() +
                "-journal\" lay beside it), and that change was undone. The catalogue and its journal as "
                "they were before are kept as \"" +
                keptFile + "\" and \"" + keptJournal +
                "\". The copy of the catalogue is the file as that change left it, half-written: it is of "
                "use only put back together with its journal's copy.");
        EXPECT_EQ(firstValue(data.db, "SELECT count(*) FROM Compositor"), "300");
        data.db.close();
        recovered = fileHash(catalogue.path());
    }
    EXPECT_EQ(recovered, fileHash(whole));
    damageSchema(catalogue.path());
    const auto [keptFile, keptJournal] = keptPairBeside(catalogue.folder());
    DataLayer data;
    const QString error = data.openCatalogue(catalogue.folder());
    EXPECT_TRUE(error.contains("A sound copy of the catalogue is kept beside it with its journal, as \"" +
                               keptFile + "\" and \"" + keptJournal + "\""))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(catalogue.path() + " being checked"));
}

// A half-written copy that passes the open's checks (the change rewrote names, not the structure) is named
// neither alone nor with its journal when the pair cannot be tried (a file in the way of the trial's folder)
// or its trial proves nothing (a read the disk fails as the copy undone in that folder is checked): alone it
// may be the file as the change left it.
TEST(BadDatabase, AKeptPairThatCannotBeTriedIsNotNamedAsASoundCopy) {
    CatalogueAndCopy before;
    ASSERT_TRUE(before.copied);
    const TempCatalogue& catalogue = before.catalogue;
    const QString& whole = before.whole;
    runSql(catalogue.path(), "UPDATE Compositor SET Apellidos = 'Half' || substr(Apellidos, 5)");
    withJournalTurningItInto(catalogue.path(), whole);
    {
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    }
    const auto [keptFile, keptJournal] = keptPairBeside(catalogue.folder());
    ASSERT_EQ(valueInFile(keptFile, "SELECT Apellidos FROM Compositor WHERE Id = 1"), "Half 1");
    damageSchema(catalogue.path());
    const QString trial = catalogue.path() + " being checked";
    for (const bool inTheWay : {true, false}) {
        SCOPED_TRACE(inTheWay ? "a file in the way of the trial's folder" : "a read the disk fails");
        if (inTheWay) writeFile(trial, QByteArray());
        QString error;
        {
            // The copy's third read: the first of its check (after the undo's open and its read of the first
            // page).
            const FailingReads disk(QDir(trial).filePath("DataVQ.mdb"), FailingReads::Nth{inTheWay ? 0 : 3});
            DataLayer data;
            error = data.openCatalogue(catalogue.folder());
            EXPECT_EQ(FailingReads::failed(), inTheWay ? 0 : 1);
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(keptFile)) << error.toStdString();
        EXPECT_EQ(QFileInfo(trial).isFile(), inTheWay);
        QFile::remove(trial);
    }
}

// A file system that cannot lock the catalogue against a second copy of the program (the lock fails for
// another reason than another copy holding it): the catalogue opens, and the user is told what that means.
TEST(BadDatabase, ACatalogueThatCannotBeLockedOpensAndIsTold) {
    TempCatalogue catalogue;
    DataLayer data;
    data.db.lockFault = [] { return ENOLCK; };
    ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    EXPECT_EQ(
        tell(data.db),
        std::vector<QString>{'"' + catalogue.path() +
                             "\" lies on a file system that cannot lock it (No locks available), so this "
                             "program cannot keep a second copy of itself from using the catalogue at the "
                             "same time, and two copies at once would undo each other's work: use it in one "
                             "copy of the program at a time, or move it to a disk that allows locks."});
    DataLayer second;
    second.db.lockFault = [] { return EWOULDBLOCK; };
    EXPECT_TRUE(second.openCatalogue(catalogue.folder())
                    .endsWith("is already open in another copy of the "
                              "program. A catalogue is used by one copy at a "
                              "time: this copy ends without touching it."));
}

// A sound file another program holds is in use, not damaged: advice to restore a copy could replace it
// with an older one.
TEST(BadDatabase, AFileLockedByAnotherProgramIsInUse) {
    for (const char* held : {"BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"}) {
        SCOPED_TRACE(held);
        TempCatalogue catalogue;
        sqlite3* other;
        ASSERT_EQ(sqlite3_open(catalogue.path().toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, held, nullptr, nullptr, nullptr), SQLITE_OK);
        const QByteArray before = fileHash(catalogue.path());
        DataLayer data;
        EXPECT_EQ(data.openCatalogue(catalogue.folder()),
                  '"' + catalogue.path() +
                      "\" is in use by another program, which is changing it or keeps it locked. Close that "
                      "program and start this one again. The file was left as it was.");
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_EQ(fileHash(catalogue.path()), before);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
}

// A disk that fails to read the catalogue (EIO on some of its pages) is told as a disk to check, wherever the
// open meets it, after a recovery too: never as a damaged file, never with advice to restore one. The file
// may be sound.
TEST(BadDatabase, ADiskThatFailsAReadIsToldAsTheDisk) {
    const struct {
        const char* name;
        bool longer;    // followed by bytes its pages do not hold: the open's checks then read every page
        bool everyPage; // else the Composers' first page
        bool journal;   // a change of its own left unfinished beside it: recovered before the open reads it
    } cases[] = {
        {"every page", false, true, false},
        {"the Composers' first page, read as the catalogue is loaded", false, false, false},
        {"the Composers' first page, read by the engine's check", true, false, false},
        {"every page of the catalogue a recovery made", false, true, true},
    };
    const QString told =
        "\" cannot be read: the disk or device that holds it reported an input/output error. "
        "Check that disk and start the program again.";
    const QString leftAlone = " The file was left as it was.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        addComposers(catalogue.path(), 300, "Ours");
        if (c.longer) resize(catalogue.path(), 4096);
        const qint64 page = 4096,
                     root = valueInFile(catalogue.path(), "SELECT rootpage FROM sqlite_master WHERE name = "
                                                          "'Compositor'")
                                .toLongLong();
        ASSERT_GT(root, 1);
        if (c.journal) killedDuring(catalogue.path(), "UPDATE Compositor SET Notas = hex(randomblob(300))");
        const QByteArray before = fileHash(catalogue.path());
        const auto folderBefore = folderState(catalogue.folder());
        DataLayer data;
        QString error;
        {
            const FailingReads disk(catalogue.path(), c.everyPage ? 0 : (root - 1) * page, root * page);
            error = data.openCatalogue(catalogue.folder());
            EXPECT_GT(FailingReads::failed(), 0);
        }
        EXPECT_FALSE(data.db.isOpen());
        if (c.journal) {
            // The file is the one the recovery put in the catalogue's place: the recovery is told, naming the
            // pair kept, and nothing is advised in the catalogue's place.
            const auto [keptFile, keptJournal] = keptPairBeside(catalogue.folder());
            EXPECT_TRUE(error.startsWith('"' + catalogue.path() + told + " A recovery was made: \"" +
                                         catalogue.path() + "\" had a change that was not finished"))
                << error.toStdString();
            EXPECT_TRUE(error.contains(" The catalogue and its journal as they were before are kept as \"" +
                                       keptFile + "\" and \"" + keptJournal + "\"."))
                << error.toStdString();
            EXPECT_FALSE(error.contains(leftAlone)) << error.toStdString();
        } else {
            EXPECT_EQ(error, '"' + catalogue.path() + told + leftAlone);
            EXPECT_EQ(fileHash(catalogue.path()), before);
            EXPECT_EQ(folderState(catalogue.folder()), folderBefore);
        }
        // The disk mended, the same file opens.
        EXPECT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(firstValue(data.db, "SELECT count(*) FROM Compositor"), "300");
    }
}

// A read the disk fails with a reason of its own (a network disk that stopped answering) is told by that
// reason at whichever step of the open meets it, up to the first reads of the windows' records: the system's
// error is asked at each, where the engine stopped on it and where only the program's layer kept it (the
// engine's check reports a page it could not read as damage found), of the catalogue and of its log. The file
// stays as it was, and opens once the disk answers.
TEST(BadDatabase, AFailedReadIsToldByTheSystemsReasonAtEachStepOfTheOpen) {
    const auto composers = [](const QString& p) { addComposers(p, 300, "Ours"); };
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
        const char* file; // after the catalogue's path: whose read fails
        // Which read fails, from the reads of that file the open makes when none fails (the windows' records
        // are read after them).
        std::function<int(int reads)> which;
    } cases[] = {
        {"the header, as the engine opens the file", composers, "", [](int) { return 1; }},
        {"the catalogue's tables, as the open checks them", composers, "", [](int) { return 2; }},
        // The last read but one: the last reads the file's version as the open ends.
        {"the write lock's, as the open makes sure the file can be written", composers, "",
         [](int reads) { return reads - 1; }},
        {"the first records the windows read", composers, "", [](int reads) { return reads + 1; }},
        {"a page, as the engine's check reads a catalogue longer than its pages",
         [&](const QString& p) {
             composers(p);
             resize(p, 4096);
         },
         "", [](int reads) { return reads - 2; }},
        {"a page, as the engine's check reads a catalogue a recovery's work folder was left beside",
         [&](const QString& p) {
             composers(p);
             QDir().mkdir(p + " being recovered");
         },
         "", [](int reads) { return reads - 2; }},
        // Its last read: the engine writes the log's pages into the catalogue as it leaves log mode.
        {"the log, as it is merged into a catalogue another tool left in log mode",
         [&](const QString& p) {
             composers(p);
             QTemporaryDir elsewhere;
             const QString tool = QDir(elsewhere.path()).filePath("DataVQ.mdb");
             ASSERT_TRUE(QFile::copy(p, tool));
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(tool).constData(), &db), SQLITE_OK);
             sqlite3_exec(db,
                          "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                          "UPDATE Compositor SET Notas = 'logged'",
                          nullptr, nullptr, nullptr);
             for (const char* name : {"", "-wal"}) {
                 QFile::remove(p + name);
                 ASSERT_TRUE(QFile::copy(tool + name, p + name));
             }
             sqlite3_close_v2(db);
         },
         "-wal", [](int reads) { return reads; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        {
            TempCatalogue alike;
            ASSERT_NO_FATAL_FAILURE(c.make(alike.path()));
            const FailingReads counting(alike.path() + c.file, FailingReads::Nth{0});
            Database db;
            ASSERT_EQ(db.open(alike.path()).message, "");
            reads = FailingReads::reads();
        }
        TempCatalogue catalogue;
        ASSERT_NO_FATAL_FAILURE(c.make(catalogue.path()));
        const QString file = catalogue.path() + c.file;
        const QByteArray before = fileHash(file);
        DataLayer data;
        {
            const FailingReads disk(file, FailingReads::Nth{c.which(reads)}, ETIMEDOUT);
            EXPECT_EQ(data.openCatalogue(catalogue.folder()),
                      '"' + catalogue.path() + "\" cannot be read: Connection timed out.");
            EXPECT_EQ(FailingReads::failed(), 1);
        }
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_EQ(fileHash(file), before);
        EXPECT_EQ(data.openCatalogue(catalogue.folder()), "");
    }
}

// A link that leads to nothing through other links, each relative to its own folder, names the place where
// nothing lies at the end; restored there, the catalogue opens through its links.
TEST(BadDatabase, ALinkToNothingNamesWhereItsLinksLead) {
    TempCatalogue catalogue;
    const QDir folder(catalogue.folder());
    ASSERT_TRUE(folder.mkdir("disk"));
    const QString whole = folder.filePath("whole.mdb"), end = folder.filePath("disk/DataVQ.mdb");
    ASSERT_TRUE(QFile::rename(catalogue.path(), whole));
    ASSERT_EQ(::symlink("moved.mdb", QFile::encodeName(catalogue.path()).constData()), 0);
    ASSERT_EQ(
        ::symlink("disk/../disk/DataVQ.mdb", QFile::encodeName(folder.filePath("moved.mdb")).constData()), 0);
    DataLayer data;
    const QString error = data.openCatalogue(catalogue.folder());
    EXPECT_TRUE(
        error.startsWith('"' + catalogue.path() + "\" is a link to \"" + end + "\", where nothing lies now"))
        << error.toStdString();
    EXPECT_FALSE(error.contains("empty catalogue")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(end));
    ASSERT_TRUE(QFile::rename(whole, end));
    EXPECT_EQ(data.openCatalogue(catalogue.folder()), "");
}

TEST(BadDatabase, AMissingFileIsNamed) {
    QTemporaryDir dir;
    DataLayer data;
    const QString error = data.openCatalogue(dir.path());
    EXPECT_EQ(error, '"' + QDir(dir.path()).filePath("DataVQ.mdb") +
                         "\" does not exist. Restore it from a copy or put an empty catalogue in its place.");
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("DataVQ.mdb"))); // never created
}

} // namespace
