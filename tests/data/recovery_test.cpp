// A journal left beside the catalogue by a change that was not finished: the change is undone in a copy and
// the catalogue replaced only by a result found sound, so that a recovery stopped at any write (a full disk)
// leaves the catalogue and its journal as they were, and the next start makes it again, whole.
#include "data/recovery.h"
#include "support/data_fixture.h"
#include "support/immutable.h"
#include "support/recovery.h"
#include "support/small_disk.h"

#include <cerrno>

namespace {

using namespace BadCatalogues;
using Recovery::Step;

// The room sentence of a recovery stopped for want of room: the needed room is checked apart.
QString roomRefusal(const QString& path) {
    return '"' + path + "\" cannot be opened: beside it lies \"" + path +
           "-journal\", the journal of a change that was not finished, and the disk that holds them is too "
           "full "
           "to undo that change safely: it needs ";
}
const QString RoomEnd =
    " of free room. Free that much room on the disk and start the program again. Both files "
    "were left as they were.";

class RecoveryTest : public ::testing::Test {
  protected:
    void prepare(const JournalCase& c) {
        c.make(catalogue.path());
        ASSERT_TRUE(hotJournal());
        file = fileHash(catalogue.path());
        journal = fileHash(catalogue.path() + "-journal");
        after = c.foreign ? file : undoneElsewhere(catalogue.path());
    }
    bool hotJournal() const {
        QFile j(catalogue.path() + "-journal");
        return j.open(QIODevice::ReadOnly) && j.size() > 0 && j.read(1) != QByteArray(1, '\0');
    }
    // Nothing changed: the catalogue and its journal as they were, and every copy kept beside them whole.
    void expectAsItWas() {
        EXPECT_EQ(fileHash(catalogue.path()), file);
        EXPECT_EQ(fileHash(catalogue.path() + "-journal"), journal);
        expectKeptWhole(false);
        EXPECT_FALSE(QFileInfo::exists(catalogue.path() + " being recovered"));
    }
    // The kept copies: one pair at most (exactly one when all must be there), the catalogue and the journal
    // as they were before the first attempt.
    void expectKeptWhole(bool all) {
        const QStringList kept = keptBeside(catalogue.folder());
        if (all) {
            ASSERT_EQ(kept.size(), 2) << kept.join(", ").toStdString();
        }
        ASSERT_LE(kept.size(), 2) << kept.join(", ").toStdString();
        for (const QString& name : kept)
            EXPECT_EQ(fileHash(QDir(catalogue.folder()).filePath(name)),
                      name.startsWith("DataVQ.mdb-journal") ? journal : file)
                << name.toStdString();
    }
    // The open that follows, with nothing in its way: the catalogue as the journal leaves it, sound.
    void expectOpensWhole() {
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(firstValue(data.db, "PRAGMA integrity_check"), "ok");
        data.db.close();
        EXPECT_EQ(fileHash(catalogue.path()), after);
        EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
        expectKeptWhole(true);
        EXPECT_FALSE(QFileInfo::exists(catalogue.path() + " being recovered"));
    }

    TempCatalogue catalogue;
    QByteArray file, journal, after;
};

// A full disk at each write of the recovery: the open is refused with the room it needs, and nothing changed;
// the next open recovers, keeping one pair of copies, both as they were before the first attempt. Once the
// recovered catalogue is in place, the journal left beside it is undone into it again, which writes what it
// already holds.
TEST_F(RecoveryTest, AFullDiskAtAnyWriteLeavesBothFilesAndTheNextStartRecovers) {
    const Step writes[] = {Step::KeepJournal, Step::KeepCatalogue,  Step::CopyCatalogue,
                           Step::CopyJournal, Step::RollBack,       Step::Flush,
                           Step::Replace,     Step::SetJournalAside};
    for (const JournalCase& c : journalCases()) {
        for (const Step full : writes) {
            // A journal that did not belong never replaces the catalogue.
            if (c.foreign && (full == Step::Flush || full == Step::Replace)) continue;
            SCOPED_TRACE(std::string(c.name) + ", full at step " + std::to_string(int(full)));
            for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
                QFile::remove(QDir(catalogue.folder()).filePath(name));
            ASSERT_NO_FATAL_FAILURE(prepare(c));
            {
                DataLayer data;
                data.db.recoverySeams.failWrite = [full](Step s) { return s == full ? ENOSPC : 0; };
                const QString error = data.openCatalogue(catalogue.folder());
                if (full == Step::SetJournalAside && !c.foreign) {
                    // Recovered: the journal left beside it is the engine's to undo again.
                    EXPECT_EQ(error, "");
                    EXPECT_EQ(firstValue(data.db, "PRAGMA integrity_check"), "ok");
                    data.db.close();
                    EXPECT_EQ(fileHash(catalogue.path()), after);
                    expectKeptWhole(true);
                    continue;
                }
                EXPECT_TRUE(error.startsWith(roomRefusal(catalogue.path()))) << error.toStdString();
                EXPECT_TRUE(error.endsWith(RoomEnd)) << error.toStdString();
                EXPECT_FALSE(data.db.isOpen());
            }
            expectAsItWas();
            expectOpensWhole();
        }
    }
}

// A real disk with room for the copies kept as they were, but not for the work: refused with the room it
// needs, before anything is written; with that room freed, the next start recovers.
TEST_F(RecoveryTest, ADiskWithoutTheRoomItNeedsIsToldAndNothingWritten) {
    QTemporaryDir base;
    const QString disk = QDir(base.path()).filePath("disk");
    ASSERT_TRUE(QDir().mkdir(disk));
    TempCatalogue made;
    journalCases()[0].make(made.path());
    const qint64 catalogueSize = QFileInfo(made.path()).size(),
                 journalSize = QFileInfo(made.path() + "-journal").size();
    // Room for both files and one copy of each, not for the copies the change is undone in.
    const auto mounted = Mounted::smallDisk(disk, 2 * (catalogueSize + journalSize) + 256 * 1024);
    if (!mounted) GTEST_SKIP() << "this machine does not let the test mount a small disk";
    const QString path = QDir(disk).filePath("DataVQ.mdb");
    ASSERT_TRUE(QFile::copy(made.path(), path));
    ASSERT_TRUE(QFile::copy(made.path() + "-journal", path + "-journal"));
    const QByteArray before = fileHash(path), journalBefore = fileHash(path + "-journal");
    const auto folderBefore = folderState(disk);
    {
        DataLayer data;
        const QString error = data.openCatalogue(disk);
        EXPECT_TRUE(error.startsWith(roomRefusal(path))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(RoomEnd)) << error.toStdString();
        // What it needs: the work copies of both files, and the copies kept as they were, in whole MB (or KB).
        const qint64 needed = 2 * (catalogueSize + journalSize);
        const QString room = needed >= (1 << 20) ? QStringLiteral("%1 MB").arg((needed + (1 << 20) - 1) >> 20)
                                                 : QStringLiteral("%1 KB").arg((needed + 1023) >> 10);
        EXPECT_TRUE(error.contains("it needs " + room + " of free room")) << error.toStdString();
    }
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(fileHash(path + "-journal"), journalBefore);
    EXPECT_EQ(folderState(disk), folderBefore);

    // The same disk made larger: recovered.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_REMOUNT,
                      QByteArray("size=" + QByteArray::number(4 * (catalogueSize + journalSize) + (1 << 20)))
                          .constData()),
              0);
    DataLayer data;
    ASSERT_EQ(data.openCatalogue(disk), "");
    EXPECT_EQ(firstValue(data.db, "PRAGMA integrity_check"), "ok");
    EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    EXPECT_EQ(keptBeside(disk).size(), 2);
}

// What lies in the way of the recovery's work folder, or where the journal is written, is named with what to
// do, and nothing is written.
TEST_F(RecoveryTest, WhatLiesInTheWayIsNamed) {
    ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
    const QString work = catalogue.path() + " being recovered";
    writeFile(work, "a file of the user's");
    DataLayer data;
    EXPECT_EQ(data.openCatalogue(catalogue.folder()),
              '"' + catalogue.path() + "\" cannot be opened: beside it lies \"" + catalogue.path() +
                  "-journal\", the journal of a change that was not finished, and \"" + work +
                  "\" is in the way of undoing that change safely. Move \"" + work +
                  "\" to another folder and start the program again. Both files were left as they were.");
    EXPECT_EQ(fileHash(catalogue.path()), file);
    EXPECT_EQ(fileHash(catalogue.path() + "-journal"), journal);
    EXPECT_TRUE(QFileInfo(work).isFile());
}

TEST(BadDatabaseBeside, ANonFileWhereTheJournalIsWrittenIsNamed) {
    struct Case {
        const char* name;
        std::function<void(const QString& journal)> make;
        const char* what;
    };
    const Case cases[] = {
        {"a folder", [](const QString& j) { QDir().mkdir(j); }, "a folder"},
        {"a named pipe", [](const QString& j) { ::mkfifo(QFile::encodeName(j).constData(), 0644); },
         "a named pipe (FIFO)"},
        {"a symbolic link", [](const QString& j) { QFile::link("/tmp", j); }, "a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        const QString journal = catalogue.path() + "-journal";
        c.make(journal);
        const QByteArray before = fileHash(catalogue.path());
        DataLayer data;
        EXPECT_EQ(data.openCatalogue(catalogue.folder()),
                  '"' + catalogue.path() + "\" cannot be opened: \"" + journal +
                      "\" lies where its journal is written, and it is " + c.what +
                      ", not a journal, so no change could be saved. Move \"" + journal +
                      "\" to another folder and start the program again. The file was left as it was.");
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_EQ(fileHash(catalogue.path()), before);
    }
}

// A catalogue the engine finds damaged, with a sound copy kept beside it by an earlier recovery or when the
// catalogue was replaced under the program: the message names the newest sound copy first, before any older
// backup. A damaged copy is never named so.
TEST(BadDatabaseBeside, ADamagedCatalogueNamesTheNewestSoundCopyKeptBesideIt) {
    TempCatalogue catalogue;
    addComposers(catalogue.path(), 300, "Ours");
    const QString older = catalogue.path() + " before recovery 2026-01-01 10.00.00";
    const QString newer = catalogue.path() + " as this program left it 2026-02-01 10.00.00";
    const QString damagedNewest = catalogue.path() + " before recovery 2026-03-01 10.00.00";
    ASSERT_TRUE(QFile::copy(catalogue.path(), older));
    ASSERT_TRUE(QFile::copy(catalogue.path(), newer));
    writeFile(damagedNewest, "SQLite format 3");
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& [path, age] :
         {std::pair{older, 300}, std::pair{newer, 200}, std::pair{damagedNewest, 100}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
    }
    // Damaged where the open reads (the schema), and where only the first read of the records does.
    struct Damage {
        const char* name;
        std::function<void()> make;
    };
    const Damage damages[] = {
        {"its schema",
         [&] {
             QFile f(catalogue.path());
             f.open(QIODevice::ReadWrite);
             f.seek(100);
             f.write(QByteArray(3000, 'x'));
         }},
        {"the Composers' table", [&] { damageComposers(catalogue.path()); }},
    };
    const QByteArray original = [&] {
        QFile f(catalogue.path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        writeFile(catalogue.path(), original);
        d.make();
        DataLayer data;
        const QString error = data.openCatalogue(catalogue.folder());
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_EQ(error,
                  '"' + catalogue.path() +
                      "\" is damaged: it is not a readable catalogue database. A sound copy of the catalogue "
                      "is kept beside it as \"" +
                      newer + "\": put that copy in the place of \"" + catalogue.path() +
                      "\" first, and restore the catalogue from a backup only if that copy lacks records "
                      "you need.");
    }
}

} // namespace

// A journal whose header the engine could not use, or that gives a file larger than a disk holds (0x7FFFFFFF
// pages of 64 KiB, sizes that overflow when multiplied carelessly), is not the catalogue's: it is set aside
// without being tried, a sound catalogue opens as it was, and a damaged one is refused as damaged. Never a
// demand for room no disk has.
TEST_F(RecoveryTest, AJournalHeaderNoCatalogueCouldHaveIsSetAsideUntried) {
    const QString unusable = "its header is not one the catalogue's engine can use";
    const struct {
        const char* name;
        quint32 pages, sector, pageSize;
        bool magic;
        QString why;
    } cases[] = {
        {"0x7FFFFFFF pages of 64 KiB", 0x7FFFFFFF, 512, 65536, true,
         "its header describes a file of 128 TB, more than the whole disk that holds the catalogue can hold"},
        {"0xFFFFFFFF pages of 0xFFFFFFFF bytes", 0xFFFFFFFF, 512, 0xFFFFFFFF, true, unusable},
        {"a page size no power of two", 2, 512, 1000, true, unusable},
        {"a page size past 64 KiB", 2, 512, 131072, true, unusable},
        {"a sector of 16 bytes", 2, 16, 4096, true, unusable},
        {"no journal's magic", 2, 512, 4096, false, unusable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        ASSERT_EQ(Schema::createEmptyDatabase(catalogue.path()), "");
        addComposers(catalogue.path(), 300, "Ours");
        writeJournalHeader(catalogue.path(), c.pages, c.sector, c.pageSize, c.magic);
        file = fileHash(catalogue.path());
        journal = fileHash(catalogue.path() + "-journal");
        {
            DataLayer data;
            ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
            EXPECT_EQ(firstValue(data.db, "SELECT count(*) FROM Compositor"), "300");
            const QStringList kept = keptBeside(catalogue.folder());
            ASSERT_EQ(kept.size(), 2);
            const QString keptFile = QDir(catalogue.folder()).filePath(kept[0]),
                          keptJournal = QDir(catalogue.folder()).filePath(kept[1]);
            EXPECT_EQ(
                data.db.recoveryNotice(),
                "The journal \"" + catalogue.path() + "-journal\" that lay beside \"" + catalogue.path() +
                    "\" did not belong to it: " + c.why +
                    ", so it was not undone. The catalogue was left as it was. The journal is set aside "
                    "as \"" +
                    keptJournal + "\", and a copy of the catalogue as it was is kept as \"" + keptFile +
                    "\".");
            data.db.close();
            EXPECT_EQ(fileHash(catalogue.path()), file);
            EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
            expectKeptWhole(true);
            EXPECT_FALSE(QFileInfo::exists(catalogue.path() + " being recovered"));
        }

        // The same journal beside a damaged catalogue: refused as damaged, and the journal left where it lay.
        for (const QString& name : keptBeside(catalogue.folder()))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        damageSchema(catalogue.path());
        writeJournalHeader(catalogue.path(), c.pages, c.sector, c.pageSize, c.magic);
        DataLayer data;
        const QString error = data.openCatalogue(catalogue.folder());
        EXPECT_TRUE(error.startsWith('"' + catalogue.path() + "\" is damaged")) << error.toStdString();
        EXPECT_FALSE(error.contains("too full")) << error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(catalogue.path() + "-journal"));
    }
}

// The folder flushed after a step's renames: where the disk does not confirm the kept copies, nothing more is
// done; where it does not confirm the recovered catalogue's place, the journal stays beside it (the catalogue
// put back by the disk would need it) and the start says so; the next start undoes it again, whole.
TEST_F(RecoveryTest, AFolderThatCannotBeFlushedKeepsTheJournalAndIsTold) {
    ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
    {
        DataLayer data;
        data.db.recoverySeams.failSync = [](Step s) { return s == Step::KeepCatalogue ? EIO : 0; };
        EXPECT_EQ(
            data.openCatalogue(catalogue.folder()),
            '"' + catalogue.path() + "\" cannot be opened: beside it lies \"" + catalogue.path() +
                "-journal\", the journal of a change that was not finished, and that change could not be "
                "undone safely (Input/output error). Both files were left as they were: start the "
                "program again once that is put right.");
        EXPECT_FALSE(data.db.isOpen());
    }
    expectAsItWas();
    {
        DataLayer data;
        data.db.recoverySeams.failSync = [](Step s) { return s == Step::Replace ? EIO : 0; };
        EXPECT_EQ(data.openCatalogue(catalogue.folder()),
                  '"' + catalogue.path() + "\" cannot be opened yet: beside it lay \"" + catalogue.path() +
                      "-journal\", the journal of a change that was not finished, and that change was undone "
                      "and the catalogue put in its place, but the disk did not confirm that it keeps the "
                      "catalogue there (Input/output error). The journal was left beside it, so that nothing "
                      "depends on that: check the disk and start the program again, and the change is undone "
                      "once more.");
        EXPECT_FALSE(data.db.isOpen());
    }
    EXPECT_EQ(fileHash(catalogue.path()), after);
    EXPECT_EQ(fileHash(catalogue.path() + "-journal"), journal);
    EXPECT_FALSE(QFileInfo::exists(catalogue.path() + " being recovered"));
    expectOpensWhole();
}

// A mark the system keeps every change from (chattr +i, +a) on the catalogue or its journal stops the
// recovery before anything is written, and is named with what takes it away.
TEST_F(RecoveryTest, AMarkThatStopsTheRecoveryIsNamed) {
    ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
    const struct {
        const char* name;
        QString path;
        int flag;
        QString mark, unmark;
    } cases[] = {
        {"an immutable catalogue", catalogue.path(), FS_IMMUTABLE_FL, "marked immutable", "chattr -i"},
        {"an append-only catalogue", catalogue.path(), FS_APPEND_FL, "marked append-only", "chattr -a"},
        {"an immutable journal", catalogue.path() + "-journal", FS_IMMUTABLE_FL, "marked immutable",
         "chattr -i"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = folderState(catalogue.folder());
        {
            const Immutable mark(c.path, c.flag);
            if (!mark) GTEST_SKIP() << "this machine does not let the test mark a file";
            DataLayer data;
            EXPECT_EQ(data.openCatalogue(catalogue.folder()),
                      '"' + catalogue.path() + "\" cannot be opened: beside it lies \"" + catalogue.path() +
                          "-journal\", the journal of a change that was not finished, and \"" + c.path +
                          "\" is " + c.mark +
                          ", so the system allows no change to it and that change cannot be undone safely. "
                          "Remove that mark (" +
                          c.unmark +
                          ", as the administrator) and start the program again. Both files were left as they "
                          "were.");
            EXPECT_EQ(folderState(catalogue.folder()), before);
        }
        expectAsItWas();
    }
    expectOpensWhole();
}

// The work folder of a recovery whose start was killed after the journal went, before the folder did: the
// next start finds the catalogue sound, takes the folder away and gives the notice that start could not give,
// naming the pair it kept; a catalogue found damaged is refused, and the folder left.
TEST_F(RecoveryTest, AWorkFolderLeftBehindGoesWithTheNoticeNotGiven) {
    for (const JournalCase& c : journalCases()) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        ASSERT_NO_FATAL_FAILURE(prepare(c));
        QString told;
        {
            DataLayer data;
            ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
            told = data.db.recoveryNotice();
        }
        // What a start killed before the folder's removal leaves: the work copies in it.
        const QString work = catalogue.path() + " being recovered";
        ASSERT_TRUE(QDir().mkdir(work));
        ASSERT_TRUE(QFile::copy(catalogue.path(), QDir(work).filePath("DataVQ.mdb")));
        writeFile(QDir(work).filePath("kept journal"), "part of a copy");
        {
            DataLayer data;
            ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
            EXPECT_EQ(data.db.recoveryNotice(), told);
            EXPECT_EQ(data.db.notices(), std::vector<QString>{told});
        }
        EXPECT_FALSE(QFileInfo::exists(work));
        EXPECT_EQ(fileHash(catalogue.path()), after);
        expectKeptWhole(true);
        {
            // Once gone, nothing more is told.
            DataLayer data;
            ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
            EXPECT_EQ(data.db.recoveryNotice(), "");
        }

        ASSERT_TRUE(QDir().mkdir(work));
        ASSERT_NO_FATAL_FAILURE(damageComposers(catalogue.path()));
        DataLayer data;
        const QString error = data.openCatalogue(catalogue.folder());
        EXPECT_TRUE(error.startsWith('"' + catalogue.path() + "\" is damaged")) << error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(work));
        QDir(work).removeRecursively();
    }
}
