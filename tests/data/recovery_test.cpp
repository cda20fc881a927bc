// A journal left beside the catalogue by a change that was not finished: the change is undone in a copy and
// the catalogue replaced only by a result found sound, so that a recovery stopped at any write (a full disk)
// leaves the catalogue and its journal as they were, and the next start makes it again, whole.
#include "data/recovery.h"
#include "data/sentences.h"
#include "data/system_calls_seam.h"
#include "support/another_user.h"
#include "support/data_fixture.h"
#include "support/failing_calls.h"
#include "support/failing_disk.h"
#include "support/immutable.h"
#include "support/recovery.h"
#include "support/small_disk.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The room a refusal asks for, in bytes, as told ("it needs 3 MB of free room", "it needs 40.5 KB more free
// room"): -1 when none is told.
qint64 roomAskedFor(const QString& error) {
    static const QRegularExpression told(
        "it needs ([\\d,]+(?:\\.\\d+)?) (bytes|KB|MB|GB) (of|more) free room");
    const QRegularExpressionMatch m = told.match(error);
    if (!m.hasMatch()) return -1;
    const std::map<QString, double> units{{"bytes", 1}, {"KB", 1024}, {"MB", 1 << 20}, {"GB", 1 << 30}};
    return qint64(std::ceil(QString(m.captured(1)).remove(',').toDouble() * units.at(m.captured(2))));
}

// The sentence of a recovery that ran out of room part way.
QString ranOutRefusal(const QString& path) {
    return '"' + path + "\" cannot be opened: beside it lies \"" + path +
           "-journal\", the journal of a change that was not finished, and the disk that holds them ran out "
           "of "
           "room part way through undoing that change safely: it needs ";
}
const QString RanOutEnd = " more free room than it has. Free that much more room on the disk and start the "
                          "program again. Both files were left as they were.";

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

// A full disk at each write of the recovery: the open is refused with the room it lacks, and nothing changed;
// the next open recovers, keeping one pair of copies, both as they were before the first attempt. Once the
// recovered catalogue is in place, the journal left beside it is undone into it again, which writes what it
// already holds.
TEST_F(RecoveryTest, AFullDiskAtAnyWriteLeavesBothFilesAndTheNextStartRecovers) {
    const Step writes[] = {Step::KeepJournal, Step::KeepCatalogue, Step::CopyCatalogue,
                           Step::CopyJournal, Step::RollBack,      Step::Flush,
                           Step::Record,      Step::Replace,       Step::SetJournalAside};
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
                EXPECT_TRUE(error.startsWith(ranOutRefusal(catalogue.path()))) << error.toStdString();
                // What it kept until then is named: the journal's copy is made first.
                EXPECT_EQ(keptBeside(catalogue.folder()).size(), full == Step::KeepJournal     ? 0
                                                                 : full == Step::KeepCatalogue ? 1
                                                                                               : 2);
                EXPECT_TRUE(error.endsWith(RanOutEnd + keptTold(catalogue.folder()))) << error.toStdString();
                EXPECT_FALSE(data.db.isOpen());
            }
            expectAsItWas();
            expectOpensWhole();
        }
    }
}

// A small disk of its own for a catalogue and its journal (the catalogue's own, a save cut short), sized
// for the room given free beside them.
class RoomTest : public RecoveryTest {
  protected:
    void SetUp() override {
        journalCases()[0].make(made.path());
        catalogueSize = QFileInfo(made.path()).size();
        journalSize = QFileInfo(made.path() + "-journal").size();
        disk = QDir(base.path()).filePath("disk");
        path = QDir(disk).filePath("DataVQ.mdb");
        QDir().mkpath(disk);
    }
    // The two files on a disk of their own with that much room free beside them; false where this machine
    // does not let the test mount a disk.
    bool mount(qint64 free) {
        mounted = Mounted::smallDisk(disk, held() + free);
        if (!mounted) return false;
        EXPECT_TRUE(QFile::copy(made.path(), path));
        EXPECT_TRUE(QFile::copy(made.path() + "-journal", path + "-journal"));
        before = fileHash(path);
        journalBefore = fileHash(path + "-journal");
        return true;
    }
    // The room the two files hold on the disk (a disk of this kind takes whole pages of 4096 bytes).
    qint64 held() const { return blocks(catalogueSize) + blocks(journalSize); }
    static qint64 blocks(qint64 bytes) { return (bytes + 4095) / 4096 * 4096; }
    // The disk made to hold what it holds now and room free beside it.
    void remount(qint64 free) {
        qint64 used = 0;
        for (const QFileInfo& f : QDir(disk).entryInfoList(QDir::Files | QDir::Hidden))
            used += blocks(f.size());
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_REMOUNT,
                          QByteArray("size=" + QByteArray::number(used + free)).constData()),
                  0);
    }
    void expectRecovered() {
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(disk), "");
        EXPECT_EQ(firstValue(data.db, "PRAGMA integrity_check"), "ok");
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
        EXPECT_EQ(keptBeside(disk).size(), 2);
    }

    TempCatalogue made;
    QTemporaryDir base;
    QString disk, path;
    std::unique_ptr<Mounted> mounted;
    qint64 catalogueSize = 0, journalSize = 0;
    QByteArray before, journalBefore;
};

// A disk without the room the recovery takes, counted as the disk takes it (whole blocks for every copy and
// the blocks that point to them, the work folder, the names beside the catalogue and the record): refused
// with the room it needs before anything is written, though the files' bytes alone would fit; with the room
// it asked for free, the next start recovers.
TEST_F(RoomTest, ADiskWithoutTheRoomItTakesIsToldAndNothingWritten) {
    // Every copy's bytes (the kept pair and the work pair).
    const qint64 bytes = 2 * (catalogueSize + journalSize);
    const struct {
        const char* name;
        qint64 free; // beyond the two files
    } cases[] = {
        {"room for one copy of each", catalogueSize + journalSize},
        {"room for every copy's bytes, not their whole blocks", bytes + 1024},
        // The work folder, a block more for the names beside the catalogue and the record take a block each:
        // room for those and every copy's bytes, and a block more, but not the copies' whole blocks and the
        // blocks that point to them.
        {"room for every copy's bytes and the blocks of the folders and the record", bytes + 4 * 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!mount(c.free)) GTEST_SKIP() << "this machine does not let the test mount a small disk";
        const auto folderBefore = folderState(disk);
        qint64 asked = -1;
        {
            DataLayer data;
            const QString error = data.openCatalogue(disk);
            EXPECT_TRUE(error.startsWith(roomRefusal(path))) << error.toStdString();
            EXPECT_TRUE(error.endsWith(RoomEnd)) << error.toStdString();
            asked = roomAskedFor(error);
            // Never less than the bytes, and no more than a few blocks past them, told within 5%.
            EXPECT_GE(asked, bytes);
            EXPECT_LE(asked, (bytes + 64 * 1024) * 21 / 20);
        }
        EXPECT_EQ(folderState(disk), folderBefore);
        EXPECT_FALSE(QFileInfo::exists(path + " being recovered"));

        ASSERT_NO_FATAL_FAILURE(remount(asked));
        expectRecovered();
        mounted.reset();
    }
}

// Room taken by another program while the recovery works: it runs out part way, says how much more room than
// is free it needs, and leaves both files as they were; with that much more freed, the next start recovers.
TEST_F(RoomTest, ARecoveryThatRunsOutOfRoomPartWaySaysHowMuchMoreItNeeds) {
    if (!mount(4 * (catalogueSize + journalSize) + (1 << 20)))
        GTEST_SKIP() << "this machine does not let the test mount a small disk";
    const QString filler = QDir(base.path()).filePath("disk/other program's file");
    qint64 more = -1;
    {
        DataLayer data;
        data.db.recoverySeams.reached = [&](Step s) {
            if (s != Step::CopyCatalogue) return;
            // Another program fills the disk but for 64 KB.
            fillTheDisk(filler);
            QFile f(filler);
            ASSERT_TRUE(f.resize(f.size() - 64 * 1024));
        };
        const QString error = data.openCatalogue(disk);
        EXPECT_TRUE(error.startsWith(ranOutRefusal(path))) << error.toStdString();
        ASSERT_EQ(keptBeside(disk).size(), 2);
        EXPECT_TRUE(error.endsWith(RanOutEnd + keptTold(disk))) << error.toStdString();
        more = roomAskedFor(error);
    }
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(fileHash(path + "-journal"), journalBefore);
    EXPECT_FALSE(QFileInfo::exists(path + " being recovered"));
    // What it lacks: the work copies (the kept ones stay for the next attempt), less the 64 KB free, and a
    // few blocks, told within 5%.
    EXPECT_GE(more, catalogueSize + journalSize - 64 * 1024);
    EXPECT_LE(more, (catalogueSize + journalSize + 64 * 1024) * 21 / 20);

    // With that much more room freed: recovered.
    QFile f(filler);
    ASSERT_TRUE(f.resize(f.size() - more));
    expectRecovered();
}

// The room a file takes as a file system that maps its blocks by pointers takes it, around each level of
// pointers: the twelve blocks its entry points to, the block / 4 more a block of pointers points to, the
// (block / 4)^2 a double-indirect block reaches, and past those a triple-indirect one.
TEST(RoomCount, AFileTakesTheBlocksOfPointersOfEachLevelItsLengthReaches) {
    const struct {
        qint64 block, bytes, blocks; // the room it takes, in blocks
    } cases[] = {
        {1024, 0, 0},
        {1024, 1, 1},
        {1024, 12 * 1024, 12},
        {1024, 12 * 1024 + 1, 13 + 1},
        {1024, 268 * 1024, 268 + 1},
        // Past 12 + 256 blocks: the double-indirect block and the first block of pointers it holds.
        {1024, 268 * 1024 + 1, 269 + 1 + 2},
        {1024, 524 * 1024, 524 + 1 + 2},
        {1024, 524 * 1024 + 1, 525 + 1 + 3},
        {1024, 65804 * 1024, 65804 + 1 + 1 + 256},
        // Past 12 + 256 + 256^2 blocks: the triple-indirect block, a double-indirect block and a block of
        // pointers under it.
        {1024, 65804 * 1024 + 1, 65805 + 1 + 1 + 256 + 3},
        {4096, 1036 * 4096, 1036 + 1},
        {4096, 1036 * 4096 + 1, 1037 + 3},
        {4096, 1049612LL * 4096, 1049612 + 1 + 1 + 1024},
        {4096, 1049612LL * 4096 + 4096, 1049613 + 1 + 1 + 1024 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes in blocks of " << c.block);
        EXPECT_EQ(Recovery::roomTaken(c.bytes, c.block), c.blocks * c.block);
    }
    // Pages written past a file's end: the blocks of pointers a file of the new length adds, where the pages
    // written fill the way there, else at most one for each level above each page (the engine lengthens the
    // file by writing its last page alone).
    const struct {
        const char* name;
        qint64 size, newSize, written, blocks; // in blocks of 4096 bytes
    } lengthened[] = {
        {"within the twelve", 4, 12, 8, 8},
        {"into the first block of pointers", 12, 13, 1, 2},
        {"past it, written all the way", 200, 1100, 900, 900 + 2},
        {"25,000,000 blocks out, two pages written", 100, 25000000, 2, 2 + 2 * 3},
        {"shortened", 100, 50, 0, 0},
    };
    for (const auto& c : lengthened) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Recovery::roomToLengthen(c.size * 4096, c.newSize * 4096, c.written * 4096, 4096),
                  c.blocks * 4096);
    }
}

// A disk that maps a file's blocks by pointers (ext2, blocks of 1 KB), with a catalogue and its journal each
// longer than the 12 + 256 blocks a single block of pointers reaches: with exactly the room the recovery
// counts free, it recovers, never running out part way; run out part way (another program took the room
// meanwhile), it asks for as much more as it needs, and with exactly that freed, it recovers.
TEST(RoomOnABlockMappedDisk, TheRoomCountedIsTheRoomTaken) {
    // A save cut short that changed most of the catalogue's pages.
    TempCatalogue made;
    addComposers(made.path(), 10000, "Ours");
    killedDuring(made.path(), "UPDATE Compositor SET Notas = hex(randomblob(200))");
    const qint64 catalogueSize = QFileInfo(made.path()).size(),
                 journalSize = QFileInfo(made.path() + "-journal").size();
    ASSERT_GT(catalogueSize, 268 * 1024);
    ASSERT_GT(journalSize, 268 * 1024) << catalogueSize;
    QTemporaryDir base;
    const QString disk = QDir(base.path()).filePath("disk"), path = QDir(disk).filePath("DataVQ.mdb");
    ASSERT_TRUE(QDir().mkpath(disk));
    const auto mounted = Mounted::blockMapped(disk, QDir(base.path()).filePath("disk image"), 16 << 20);
    if (!mounted) GTEST_SKIP() << "this machine cannot make and mount a disk of that kind";
    OtherProgramsFiles others(QDir(disk).filePath("other program's files"));

    // The room the recovery counts, as it refuses to start without it.
    auto attempt = [&](const Recovery::Seams& seams = {}) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        int held = fd;
        const Recovery::Outcome outcome = Recovery::recover(path, &held, seams);
        ::close(held);
        return outcome;
    };
    auto placeFiles = [&] {
        for (const QString& name : QDir(disk).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(QDir(disk).filePath(name)));
        ASSERT_TRUE(QFile::copy(made.path(), path));
        ASSERT_TRUE(QFile::copy(made.path() + "-journal", path + "-journal"));
    };
    ASSERT_NO_FATAL_FAILURE(placeFiles());
    ASSERT_TRUE(others.leaveFree(0));
    const Recovery::Outcome counted = attempt();
    ASSERT_EQ(counted.kind, Recovery::Outcome::NoRoom);
    EXPECT_EQ(counted.more, 0);
    EXPECT_EQ(fileHash(path), fileHash(made.path()));
    EXPECT_TRUE(keptBeside(disk).isEmpty());

    // Exactly that room free: recovered.
    ASSERT_TRUE(others.leaveFree(counted.needed));
    EXPECT_EQ(attempt().kind, Recovery::Outcome::Recovered);

    // Another program takes all but 64 KB of the room as the work copies are made.
    ASSERT_NO_FATAL_FAILURE(placeFiles());
    ASSERT_TRUE(others.leaveFree(counted.needed));
    Recovery::Seams seams;
    seams.reached = [&](Recovery::Step s) {
        if (s == Recovery::Step::CopyCatalogue) {
            EXPECT_TRUE(others.leaveFree(64 * 1024));
        }
    };
    const Recovery::Outcome ranOut = attempt(seams);
    ASSERT_EQ(ranOut.kind, Recovery::Outcome::NoRoom);
    ASSERT_GT(ranOut.more, 0);
    EXPECT_EQ(fileHash(path), fileHash(made.path()));
    // Exactly that much more freed: recovered.
    ASSERT_TRUE(others.leaveFree(freeRoom(disk) + ranOut.more));
    EXPECT_EQ(attempt().kind, Recovery::Outcome::Recovered);
}

// A look the system failed with the error of a full disk, as the recovery looks at the catalogue's folder
// (its listing, its free room asked for the journal's header and then counted) or as the engine looks at the
// copy it undoes the change in, is the disk's error told with what it met, never a count of the room the
// recovery needs; nothing changed, and the next start recovers.
TEST_F(RecoveryTest, ALookTheSystemFailedWithAFullDiskIsNoCountOfRoom) {
    using FailingCalls::By;
    using FailingCalls::Kind;
    const QString work = catalogue.path() + " being recovered/DataVQ.mdb";
    const struct {
        const char* name;
        By by;
        Kind kind;
        int nth;
        QString met;
    } cases[] = {
        {"the folder's listing", By::Program, Kind::List, 1, catalogue.folder()},
        {"the folder's free room, against the journal's header", By::Program, Kind::Disk, 1,
         catalogue.folder()},
        {"the folder's free room, counted", By::Program, Kind::Disk, 2, catalogue.folder()},
        {"the copy the change is undone in, by the engine", By::Engine, Kind::Stat, 1, work},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
        {
            DataLayer data;
            const FailingCalls::Fault failing(c.by, c.kind, c.nth, ENOSPC, 1, c.met);
            const QString refusal = data.openCatalogue(catalogue.folder());
            EXPECT_EQ(
                refusal,
                '"' + catalogue.path() + "\" cannot be opened: beside it lies \"" + catalogue.path() +
                    "-journal\", the journal of a change that was not finished, and the system failed a "
                    "call on \"" +
                    c.met +
                    "\" as that change was being undone safely: No space left on device. Both files were "
                    "left as they were: check the disk that holds them and start the program again." +
                    keptTold(catalogue.folder()));
            EXPECT_TRUE(FailingCalls::Fault::failed());
        }
        expectAsItWas();
        expectOpensWhole();
    }
}

// What lies in the way of the recovery's work folder, or of its record, or where the journal is written, is
// named with what to do, and nothing is written.
TEST_F(RecoveryTest, WhatLiesInTheWayIsNamed) {
    ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
    const struct {
        const char* name;
        QString path;
        bool folder;
    } cases[] = {
        {"a file of the user's where the work folder goes", catalogue.path() + " being recovered", false},
        {"a folder of the user's where the record goes", recordOf(catalogue.path()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder)
            ASSERT_TRUE(QDir().mkdir(c.path));
        else
            writeFile(c.path, "a file of the user's");
        DataLayer data;
        EXPECT_EQ(data.openCatalogue(catalogue.folder()),
                  '"' + catalogue.path() + "\" cannot be opened: beside it lies \"" + catalogue.path() +
                      "-journal\", the journal of a change that was not finished, and \"" + c.path +
                      "\" is in the way of undoing that change safely. Move \"" + c.path +
                      "\" to another folder and start the program again. Both files were left as they were.");
        EXPECT_EQ(fileHash(catalogue.path()), file);
        EXPECT_EQ(fileHash(catalogue.path() + "-journal"), journal);
        EXPECT_TRUE(c.folder ? QFileInfo(c.path).isDir() : QFileInfo(c.path).isFile());
        EXPECT_TRUE(keptBeside(catalogue.folder()).isEmpty());
        if (c.folder)
            QDir().rmdir(c.path);
        else
            QFile::remove(c.path);
    }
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

// The advice of a refusal that names a sound copy kept beside the catalogue.
QString soundCopyAdvice(const QString& catalogue, const QString& copy) {
    return "A sound copy of the catalogue is kept beside it as \"" + copy +
           "\": put that copy in the place of \"" + catalogue +
           "\" first, and restore the catalogue from a backup only if that copy lacks records you need.";
}

// Following that advice gives back the catalogue of 300 Composers, which opens.
void expectFollowingItOpens(const TempCatalogue& catalogue, const QString& copy) {
    writeFile(catalogue.path(), fileBytes(copy));
    DataLayer data;
    ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    EXPECT_EQ(firstValue(data.db, "SELECT count(*) FROM Compositor"), "300");
}

// A catalogue found damaged, empty or no catalogue database at all, with a sound copy kept beside it by an
// earlier recovery or when the catalogue was replaced under the program: the message names the newest sound
// copy first, before any older backup, and following it gives back a catalogue that opens. A damaged copy is
// never named so.
TEST(BadDatabaseBeside, ACatalogueFoundNoCatalogueNamesTheNewestSoundCopyKeptBesideIt) {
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
    // Damaged where the open reads (the schema), and where only the first read of the records does; emptied;
    // no SQLite file at all.
    struct Damage {
        const char* name;
        std::function<void()> make;
        QString found; // what the message says of the catalogue
    };
    const QString damaged = "is damaged: it is not a readable catalogue database.";
    const Damage damages[] = {
        {"its schema", [&] { damageSchema(catalogue.path()); }, damaged},
        {"the Composers' table", [&] { damageComposers(catalogue.path()); }, damaged},
        {"emptied", [&] { writeFile(catalogue.path(), QByteArray()); },
         "is empty (0 bytes): it is not a catalogue database."},
        {"not a SQLite file", [&] { writeFile(catalogue.path(), "a letter, not a catalogue\n"); },
         "is not a SQLite database."},
    };
    const QByteArray original = catalogue.bytes();
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        writeFile(catalogue.path(), original);
        d.make();
        {
            DataLayer data;
            const QString error = data.openCatalogue(catalogue.folder());
            EXPECT_FALSE(data.db.isOpen());
            EXPECT_EQ(error, '"' + catalogue.path() + "\" " + d.found + ' ' +
                                 soundCopyAdvice(catalogue.path(), newer));
        }
        expectFollowingItOpens(catalogue, newer);
    }
}

// A pair kept before a recovery is named to be put back together only where undoing its journal in copies of
// the two gives a catalogue: a pair whose journal would empty the catalogue, or lengthen it with nothing in
// what it adds, is not; its copy of the catalogue, sound alone, is named alone, and following that gives back
// the catalogue.
TEST(BadDatabaseBeside, APairIsNamedToBePutBackOnlyWhereItGivesACatalogue) {
    const struct {
        const char* name;
        quint32 pages;
    } journals[] = {{"one of a new file's first change (0 pages)", 0},
                    {"one of 20,000 pages held nowhere", 20000}};
    for (const auto& j : journals) {
        SCOPED_TRACE(j.name);
        TempCatalogue catalogue;
        addComposers(catalogue.path(), 300, "Ours");
        const QString keptFile = catalogue.path() + " before recovery 2026-01-01 10.00.00";
        const QString keptJournal = catalogue.path() + "-journal before recovery 2026-01-01 10.00.00";
        ASSERT_TRUE(QFile::copy(catalogue.path(), keptFile));
        writeJournalHeader(catalogue.path(), j.pages, 512, 4096);
        ASSERT_TRUE(QFile::rename(catalogue.path() + "-journal", keptJournal));
        damageSchema(catalogue.path());
        {
            DataLayer data;
            EXPECT_EQ(data.openCatalogue(catalogue.folder()),
                      '"' + catalogue.path() + "\" is damaged: it is not a readable catalogue database. " +
                          soundCopyAdvice(catalogue.path(), keptFile));
        }
        expectFollowingItOpens(catalogue, keptFile);
    }
}

} // namespace

// A journal whose header the engine could not use, that gives a file larger than a disk holds (0x7FFFFFFF
// pages of 64 KiB, sizes that overflow when multiplied carelessly), that would empty the catalogue (the
// journal of a new file's first change) or lengthen it past its own pages and the journal's (none here), is
// not the catalogue's: it is set aside without being tried, a sound catalogue opens as it was, and a damaged
// one is refused as damaged. Never a demand for room no disk has.
TEST_F(RecoveryTest, AJournalHeaderNoCatalogueCouldHaveIsSetAsideUntried) {
    const QString unusable = "its header is not one the catalogue's engine can use";
    const struct {
        const char* name;
        quint32 pages, sector, pageSize;
        bool magic;
        QString why; // %1 the catalogue's size
    } cases[] = {
        {"0x7FFFFFFF pages of 64 KiB", 0x7FFFFFFF, 512, 65536, true,
         "its header describes a file of 128 TB, more than the whole disk that holds the catalogue can hold"},
        {"an original size of 0 pages", 0, 512, 4096, true,
         "its header would leave the catalogue with no pages at all, empty"},
        {"125,000 pages of which it holds none", 125000, 512, 4096, true,
         "its header would make the catalogue 488 MB long, though its own pages and those the journal holds "
         "make %1"},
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
        const QString why =
            c.why.contains("%1") ? c.why.arg(Sentences::amount(QFileInfo(catalogue.path()).size())) : c.why;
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
                    "\" did not belong to it: " + why +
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

        // The same journal beside a damaged catalogue: refused as damaged, with why the journal was not
        // undone, and the journal set aside all the same, the pair kept; that pair, never tried, is claimed
        // nothing of.
        for (const QString& name : keptBeside(catalogue.folder()))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        QFile::remove(recordOf(catalogue.path()));
        damageSchema(catalogue.path());
        writeJournalHeader(catalogue.path(), c.pages, c.sector, c.pageSize, c.magic);
        DataLayer data;
        const QString error = data.openCatalogue(catalogue.folder());
        const auto [keptFile, keptJournal] = keptPairBeside(catalogue.folder());
        EXPECT_EQ(error,
                  '"' + catalogue.path() +
                      "\" is damaged: it is not a readable catalogue database. The journal \"" +
                      catalogue.path() + "-journal\" that lay beside it did not belong to it: " + why +
                      ", so it was not undone. The catalogue and its journal as they were before are kept "
                      "as \"" +
                      keptFile + "\" and \"" + keptJournal +
                      "\". The copy of the catalogue is the file as it lies now. Restore the catalogue "
                      "from a backup.");
        EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
        EXPECT_EQ(keptBeside(catalogue.folder()).size(), 2);
    }
}

// The figure a size is told by, in bytes (1 KB = 1024 bytes, and so on): -1 where the text is no size.
double toldBytes(const QString& told) {
    static const QRegularExpression size("^([\\d,]+(?:\\.\\d+)?) (byte|bytes|KB|MB|GB|TB|PB)$");
    const QRegularExpressionMatch m = size.match(told);
    if (!m.hasMatch()) return -1;
    const std::map<QString, double> units{{"byte", 1},
                                          {"bytes", 1},
                                          {"KB", 1024.0},
                                          {"MB", 1024.0 * 1024},
                                          {"GB", std::pow(1024.0, 3)},
                                          {"TB", std::pow(1024.0, 4)},
                                          {"PB", std::pow(1024.0, 5)}};
    return QString(m.captured(1)).remove(',').toDouble() * units.at(m.captured(2));
}

// A size is told to the nearest, in the largest unit it makes one of (1 KB = 1024 bytes, 1 MB = 1024 KB),
// with a decimal below 10 of it: within 5% of the size. Room asked for is rounded up, never less than the
// room needed, with a decimal more where rounding up would ask more than 5% too much.
TEST(SizesTold, ToTheNearestWithinFivePercentAndRoomAskedNeverLess) {
    const struct {
        qint64 bytes;
        QString size, room;
    } cases[] = {
        {0, "0 bytes", "0 bytes"},
        {1, "1 byte", "1 byte"},
        {1023, "1,023 bytes", "1,023 bytes"},
        {1024, "1 KB", "1 KB"},
        {1025, "1 KB", "1.01 KB"},
        {1075, "1 KB", "1.1 KB"},
        {1076, "1.1 KB", "1.1 KB"},
        {10188, "9.9 KB", "10 KB"},
        {10240, "10 KB", "10 KB"},
        {10241, "10 KB", "10.1 KB"},
        {1048063, "1,023 KB", "1 MB"},
        {1048064, "1 MB", "1 MB"},
        {1048577, "1 MB", "1.01 MB"},
        {1425408, "1.4 MB", "1.4 MB"},
        {1429504, "1.4 MB", "1.4 MB"},
        {1474560, "1.4 MB", "1.41 MB"},
        {2097152, "2 MB", "2 MB"},
        {512000000, "488 MB", "489 MB"},
        {102400000000, "95 GB", "96 GB"},
        {0x7FFFFFFFLL * 65536, "128 TB", "128 TB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Sentences::amount(c.bytes), c.size);
        EXPECT_EQ(Sentences::roomAmount(c.bytes), c.room);
    }
    // Around each unit and each figure's boundary: within 5%, the room never less than the bytes.
    for (const double unit : {1.0, 1024.0, 1024.0 * 1024, std::pow(1024.0, 3), std::pow(1024.0, 4)})
        for (const double figure : {1.0, 1.05, 1.45, 1.5, 1.95, 4.5, 9.5, 9.95, 10.0, 10.5, 15.5, 19.99, 99.5,
                                    999.5, 1023.5, 1023.99})
            for (const qint64 off : {-1, 0, 1}) {
                const qint64 bytes = qint64(figure * unit) + off;
                if (bytes < 1) continue;
                SCOPED_TRACE(bytes);
                const double size = toldBytes(Sentences::amount(bytes)),
                             room = toldBytes(Sentences::roomAmount(bytes));
                EXPECT_LE(std::abs(size - bytes), 0.05 * bytes) << Sentences::amount(bytes).toStdString();
                EXPECT_GE(room, bytes) << Sentences::roomAmount(bytes).toStdString();
                EXPECT_LE(room - bytes, 0.05 * bytes) << Sentences::roomAmount(bytes).toStdString();
            }
}

// Two sizes a journal's header is told by that are told alike are told in bytes, so that the difference
// shows.
TEST_F(RecoveryTest, SizesToldAlikeAreToldInBytes) {
    addComposers(catalogue.path(), 300, "Ours");
    resize(catalogue.path(), 1425408 - QFileInfo(catalogue.path()).size());
    writeJournalHeader(catalogue.path(), 360, 512, 4096);
    DataLayer data;
    ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    EXPECT_TRUE(data.db.recoveryNotice().contains("its header would make the catalogue 1,474,560 bytes long, "
                                                  "though its own pages and those the journal "
                                                  "holds make 1,425,408 bytes, so it was not undone"))
        << data.db.recoveryNotice().toStdString();
}

// A journal with a page record 25,000,000 pages out, its header's original size to match, beside the
// catalogue it was made from: undone, it would leave a file of 95 GB whose first page says the catalogue is
// as long as it is now, which no catalogue is. Set aside untried (nothing copied), the catalogue opening as
// it was and the pair named. Where that first page keeps no count (a header written by an engine that did
// not keep it), only undoing it tells: the engine lengthens the file by writing its last page alone, so the
// trial takes the room of the copies and a few pages, not 95 GB, and finds the catalogue damaged. The disk
// holds the 95 GB but has not that much free beside the files.
TEST_F(RecoveryTest, AJournalReachingFarPastTheCatalogueAsksNoRoomItWouldNotUse) {
    const quint32 far = 25000000;
    const struct {
        const char* name;
        bool countKept; // the first page keeps its page count
        QString why;    // %1 the catalogue's size
        bool tried;
    } cases[] = {
        {"its first page counting the catalogue's pages", true,
         "its header would make the catalogue 95 GB long, though the first page it gives back says the "
         "catalogue is %1, so it was not undone",
         false},
        {"its first page keeping no count", false,
         "undone in a copy of the catalogue, the change it held damaged that copy", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        const QString disk = QDir(base.path()).filePath("disk");
        ASSERT_TRUE(QDir().mkdir(disk));
        const auto mounted = Mounted::smallDisk(disk, qint64(far) * 4096 + (4 << 20));
        if (!mounted) GTEST_SKIP() << "this machine does not let the test mount a disk";
        const QString path = QDir(disk).filePath("DataVQ.mdb");
        ASSERT_EQ(Schema::createEmptyDatabase(path), "");
        addComposers(path, 300, "Ours");
        QByteArray first = fileBytes(path).left(4096);
        // The "version valid for" number no longer the change counter: the count is not to be trusted.
        if (!c.countKept) first[95] = char(first[95] ^ 1);
        writeJournal(path, far, 4096, {{1, first}, {far, QByteArray(4096, 'x')}});
        const QByteArray before = fileHash(path), journalBefore = fileHash(path + "-journal");

        std::vector<Step> reached;
        DataLayer data;
        data.db.recoverySeams.reached = [&](Step s) { reached.push_back(s); };
        ASSERT_EQ(data.openCatalogue(disk), "");
        EXPECT_EQ(firstValue(data.db, "SELECT count(*) FROM Compositor"), "300");
        const QString why =
            c.why.contains("%1") ? c.why.arg(Sentences::amount(QFileInfo(path).size())) : c.why;
        EXPECT_TRUE(data.db.recoveryNotice().contains("did not belong to it: " + why))
            << data.db.recoveryNotice().toStdString();
        EXPECT_EQ(std::find(reached.begin(), reached.end(), Step::CopyCatalogue) != reached.end(), c.tried);
        data.db.close();
        EXPECT_EQ(fileHash(path), before);
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
        const KeptPair kept = keptPairBeside(disk);
        EXPECT_EQ(fileHash(kept.file), before);
        EXPECT_EQ(fileHash(kept.journal), journalBefore);
    }
}

// The folder flushed after a step's renames: where the disk does not confirm the kept copies, nothing more is
// done; where it does not confirm the recovered catalogue's place, the journal stays beside it (the catalogue
// put back by the disk would need it) and the start says so; the next start undoes it again, whole. Each
// refusal names the pair kept.
TEST_F(RecoveryTest, AFolderThatCannotBeFlushedKeepsTheJournalAndIsTold) {
    ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
    QString kept;
    {
        DataLayer data;
        data.db.recoverySeams.failSync = [](Step s) { return s == Step::KeepCatalogue ? EIO : 0; };
        const QString error = data.openCatalogue(catalogue.folder());
        const KeptPair pair = keptPairBeside(catalogue.folder());
        kept = " The catalogue and its journal as they were before are kept as \"" + pair.file + "\" and \"" +
               pair.journal + "\".";
        EXPECT_EQ(
            error,
            '"' + catalogue.path() + "\" cannot be opened: beside it lies \"" + catalogue.path() +
                "-journal\", the journal of a change that was not finished, and the system failed a "
                "call on \"" +
                catalogue.folder() +
                "\" as that change was being undone safely: the disk or device that holds them reported "
                "an input/output error. Both files were left as they were: check the disk that holds "
                "them and start the program again." +
                kept);
        EXPECT_FALSE(data.db.isOpen());
    }
    expectAsItWas();
    {
        DataLayer data;
        data.db.recoverySeams.failSync = [](Step s) { return s == Step::Replace ? EIO : 0; };
        EXPECT_EQ(data.openCatalogue(catalogue.folder()),
                  '"' + catalogue.path() + "\" cannot be opened yet: beside it lay \"" + catalogue.path() +
                      "-journal\", the journal of a change that was not finished, and that change was undone "
                      "and the catalogue put in its place, but the disk did not confirm that its folder \"" +
                      catalogue.folder() +
                      "\" keeps the catalogue there (the disk or device that holds it "
                      "reported an input/output error). The journal was left beside it, so that nothing "
                      "depends on that: check the disk and start the program again, and the change is undone "
                      "once more." +
                      kept);
        EXPECT_FALSE(data.db.isOpen());
    }
    EXPECT_EQ(fileHash(catalogue.path()), after);
    EXPECT_EQ(fileHash(catalogue.path() + "-journal"), journal);
    EXPECT_FALSE(QFileInfo::exists(catalogue.path() + " being recovered"));
    expectOpensWhole();
}

// A read the disk fails once while the change is undone (in the copies in the work folder, or of the
// catalogue itself, read as it lies once its journal proved not to be its own) proves nothing of the journal:
// it is told as the disk's error, by the system's reason (an input/output error, or a network disk that timed
// out), with the pair kept; the catalogue and its journal stay as they were, and the next start deals with
// the journal whole. Never as a damaged catalogue, nor as a journal that did not belong to it.
TEST_F(RecoveryTest, AReadTheDiskFailsWhileTheChangeIsUndoneIsToldAsTheDisks) {
    const QString work = catalogue.path() + " being recovered/DataVQ.mdb";
    using Failing = std::unique_ptr<FailingReads>;
    const struct {
        const char* name;
        const JournalCase& journal;
        std::function<Failing(int error)> fail; // the read that fails, and how
        QString file; // the file the refusal names (a read of a check, made of that file); "" none
    } cases[] = {
        // The journal's first record follows its header, in the sector after it.
        {"the journal's first record, as the change is undone", journalCases()[0],
         [&](int error) { return std::make_unique<FailingReads>(work + "-journal", 512, 516, error); }, ""},
        {"the undone copy's first page, as the change undone is read", journalCases()[0],
         [&](int error) { return std::make_unique<FailingReads>(work, FailingReads::Nth{2}, error); }, ""},
        {"the undone copy's header, as its check opens it", journalCases()[0],
         [&](int error) { return std::make_unique<FailingReads>(work, FailingReads::Nth{3}, error); }, work},
        {"a page of the undone copy, as its check reads every page", journalCases()[0],
         [&](int error) { return std::make_unique<FailingReads>(work, FailingReads::Nth{30}, error); }, work},
        {"the catalogue as it lies, checked once its journal proved another file's", journalCases()[1],
         [&](int error) {
             return std::make_unique<FailingReads>(catalogue.path(), FailingReads::Nth{1}, error);
         },
         catalogue.path()},
    };
    const struct {
        int error;
        QString told;
    } errors[] = {
        {EIO, "the disk or device that holds them reported an input/output error"},
        {ETIMEDOUT, "Connection timed out"},
    };
    for (const auto& c : cases) {
        for (const auto& e : errors) {
            SCOPED_TRACE(std::string(c.name) + ", " + e.told.toStdString());
            for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
                QFile::remove(QDir(catalogue.folder()).filePath(name));
            ASSERT_NO_FATAL_FAILURE(prepare(c.journal));
            {
                DataLayer data;
                QString error;
                {
                    const Failing disk = c.fail(e.error);
                    error = data.openCatalogue(catalogue.folder());
                    EXPECT_EQ(FailingReads::failed(), 1);
                }
                const QString failed = c.file.isEmpty() ? QString("a read failed")
                                                        : "the system failed a call on \"" + c.file + '"';
                EXPECT_EQ(error,
                          '"' + catalogue.path() + "\" cannot be opened: beside it lies \"" +
                              catalogue.path() +
                              "-journal\", the journal of a change that was not finished, and " + failed +
                              " as that change was being undone safely: " + e.told +
                              ". Both files were left as they were: check the disk that holds them and "
                              "start the program again." +
                              keptTold(catalogue.folder()));
                EXPECT_EQ(keptBeside(catalogue.folder()).size(), 2);
                EXPECT_FALSE(data.db.isOpen());
            }
            expectAsItWas();
            expectOpensWhole();
        }
    }
}

// A user who may change the catalogue's folder but not the catalogue as it is: where the catalogue is another
// user's, the undone copy cannot be given its owner, and the refusal names the pair kept, the catalogue and
// its journal as they were; where it is the user's own but may only be read, it is recovered (the recovered
// catalogue keeps its owner and permissions), and the refusal says so and why it still cannot be written,
// never that it was left as it was. Told, the recovery's record goes. Either way, the next start of a user
// who may write it opens the recovered catalogue.
TEST_F(RecoveryTest, ARecoveryForAUserWhoMayNotWriteTheCatalogueTellsWhatItDid) {
    // The catalogue is made another user's, and the test acts as another user: the superuser's work.
    if (::geteuid() != 0) GTEST_SKIP() << "this test acts as another user, which only the superuser may";
    const uid_t Nobody = 65534;
    const struct {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool recovered;
        QString told; // the refusal's first words, after the catalogue's name
    } cases[] = {
        {"another user's catalogue, which this user may write", 0, 0666, false,
         "cannot be opened: beside it lies \"%1-journal\", the journal of a change that was not finished, "
         "and that change could not be undone safely (the undone copy cannot be given the catalogue's "
         "owner). Both files were left as they were: start the program again once that is put right. The "
         "catalogue and its journal as they were before are kept as "},
        {"the user's own catalogue, which it may only read", Nobody, 0444, true,
         "cannot be written: this user may not change it (its permissions allow reading only). Allow this "
         "user to change the file and start the program again. A recovery was made: \"%1\" had a change "
         "that was not finished (its journal \"%1-journal\" lay beside it), and that change was undone. The "
         "catalogue and its journal as they were before are kept as "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
        const QByteArray path = QFile::encodeName(catalogue.path());
        ASSERT_EQ(::chmod(QFile::encodeName(catalogue.folder()).constData(), 0777), 0);
        ASSERT_EQ(::chown(path.constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        ASSERT_EQ(::chmod((path + "-journal").constData(), 0666), 0);
        QString error;
        std::vector<QString> told;
        {
            const AsAnotherUser user;
            if (!user || ::geteuid() != Nobody)
                GTEST_SKIP() << "this machine does not let the test act as another user";
            DataLayer data;
            error = data.openCatalogue(catalogue.folder());
            EXPECT_FALSE(data.db.isOpen());
            data.db.tellRefusal(error, [&](const QString& message) { told.push_back(message); });
        }
        EXPECT_TRUE(error.startsWith('"' + catalogue.path() + "\" " +
                                     QString(c.told).replace("%1", catalogue.path())))
            << error.toStdString();
        ASSERT_EQ(keptBeside(catalogue.folder()).size(), 2);
        EXPECT_TRUE(error.contains(keptTold(catalogue.folder()))) << error.toStdString();
        EXPECT_FALSE(error.contains("left as it was")) << error.toStdString();
        EXPECT_EQ(told, std::vector<QString>{error});
        EXPECT_FALSE(QFileInfo::exists(recordOf(catalogue.path())));
        struct stat st {};
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.recovered) {
            EXPECT_EQ(fileHash(catalogue.path()), after);
            EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
            expectKeptWhole(true);
            ASSERT_EQ(::chmod(path.constData(), 0644), 0);
        } else {
            expectAsItWas();
        }
        expectOpensWhole();
    }
}

// A user who owns the catalogue and its folder, where the catalogue's group is one the user is not a member
// of (root's, as chown user FILE leaves it): the recovered catalogue keeps its owner, and takes the group the
// user's copy was made with, whose members may do with it no more than others could (nor may the members of
// its old group, nor others, do more than before); the kept copies give it no more either. The notice says
// so, with the groups and permissions and what gives them back, also at the next start where the first was
// stopped before telling it; once told, nothing more. A group the user is a member of is kept, and so are
// the permissions.
TEST_F(RecoveryTest, ACatalogueOfAGroupItsOwnerIsNotAMemberOfIsRecovered) {
    // The files are made another user's, and the test acts as that user: the superuser's work.
    if (::geteuid() != 0) GTEST_SKIP() << "this test acts as another user, which only the superuser may";
    const uid_t Nobody = 65534;
    const gid_t NoGroup = 65534;
    // The user's own group, by its name where the system has one.
    const struct group* own = ::getgrgid(NoGroup);
    const QString ownGroup = own ? QString::fromLocal8Bit(own->gr_name) : QString::number(NoGroup);
    const struct {
        const char* name;
        gid_t group;
        mode_t mode, now; // the catalogue's permissions before, and those of the recovered one
    } cases[] = {
        {"root's group, which may read it as all may", 0, 0644, 0644},
        {"root's group, which may change it", 0, 0664, 0644},
        {"root's group, which may read it where others may not", 0, 0640, 0600},
        {"root's group, which may not read it where others may", 0, 0604, 0600},
        {"root's group, with the group's set-ID mark", 0, 02664, 0644},
        {"the user's own group", NoGroup, 0660, 0660},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
        const QByteArray path = QFile::encodeName(catalogue.path()),
                         folder = QFile::encodeName(catalogue.folder());
        ASSERT_EQ(::chown(folder.constData(), Nobody, NoGroup), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        for (const QByteArray& file : {path, path + "-journal"}) {
            ASSERT_EQ(::chown(file.constData(), Nobody, c.group), 0);
            ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
        }
        const bool changed = c.group != NoGroup;
        QString notice;
        std::vector<QString> told, toldAfter;
        {
            const AsAnotherUser user;
            if (!user || ::geteuid() != Nobody)
                GTEST_SKIP() << "this machine does not let the test act as another user";
            ASSERT_NE(::access(folder.constData(), W_OK), -1);
            {
                // The start that recovered, stopped before it told its notice.
                DataLayer data;
                ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
                EXPECT_EQ(firstValue(data.db, "PRAGMA integrity_check"), "ok");
                notice = data.db.recoveryNotice();
            }
            {
                DataLayer data;
                ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
                told = tell(data.db);
            }
            DataLayer data;
            ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
            toldAfter = tell(data.db);
        }
        EXPECT_TRUE(notice.startsWith("A recovery was made: \"" + catalogue.path() + '"'))
            << notice.toStdString();
        const QString groupTold =
            QString(
                " The recovered catalogue could not be given its group \"root\", of which this user is not a "
                "member: it belongs to the group \"%1\" now, whose members may do with it no more than "
                "other users may (its permissions are %2, where they were %3). To give it back its group "
                "and permissions, run chgrp root and chmod %3 on it as the administrator.")
                .arg(ownGroup, QString::number(c.now, 8), QString::number(c.mode, 8));
        if (changed)
            EXPECT_TRUE(notice.endsWith(groupTold)) << notice.toStdString();
        else
            EXPECT_FALSE(notice.contains("group")) << notice.toStdString();
        EXPECT_EQ(told, std::vector<QString>{notice});
        EXPECT_EQ(toldAfter, std::vector<QString>{});
        EXPECT_FALSE(QFileInfo::exists(recordOf(catalogue.path())));

        // The catalogue as the journal leaves it, the user's, of the group and with the permissions told; the
        // kept copies as they were, giving no more than the catalogue did.
        EXPECT_EQ(fileHash(catalogue.path()), after);
        EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
        expectKeptWhole(true);
        struct stat st {};
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, Nobody);
        EXPECT_EQ(st.st_gid, NoGroup);
        EXPECT_EQ(st.st_mode & 07777, c.now);
        for (const QString& kept : keptBeside(catalogue.folder())) {
            SCOPED_TRACE(kept.toStdString());
            ASSERT_EQ(::stat(QFile::encodeName(QDir(catalogue.folder()).filePath(kept)).constData(), &st), 0);
            EXPECT_EQ(st.st_gid, NoGroup);
            // Made as the user's files are made (its umask taken away): never more than the catalogue gives.
            EXPECT_EQ(st.st_mode & 07777 & ~c.now, 0u);
        }
        ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    }
}

// A mark the system keeps every change from (chattr +i, +a) on the catalogue, its journal or a work folder
// left behind stops the recovery before anything is written, and is named with what takes it away.
TEST_F(RecoveryTest, AMarkThatStopsTheRecoveryIsNamed) {
    ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
    const QString work = catalogue.path() + " being recovered";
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
        // A work folder left behind, which the mark keeps from going: moving it is not allowed either.
        {"an immutable work folder left behind", work, FS_IMMUTABLE_FL, "marked immutable", "chattr -i"},
        {"an append-only work folder left behind, with a copy in it", work, FS_APPEND_FL,
         "marked append-only", "chattr -a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path == work) {
            ASSERT_TRUE(QDir().mkdir(work));
            if (c.flag == FS_APPEND_FL) writeFile(QDir(work).filePath("kept journal"), "part of a copy");
        }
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
        QDir(work).removeRecursively();
        expectAsItWas();
    }
    expectOpensWhole();
}

// Several marks in the recovery's way (the catalogue and its journal, the journal and the catalogue's folder,
// the catalogue and a work folder left behind): each is named at once with what takes it away, nothing is
// written, and with every mark taken away as told, the next start recovers. A marked folder is told before
// the journal is looked at: no change at all could be saved in it.
TEST_F(RecoveryTest, EveryMarkInTheRecoverysWayIsNamedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
    const QString file = catalogue.path(), journal = file + "-journal", folder = catalogue.folder(),
                  work = file + " being recovered";
    const struct {
        const char* name;
        std::vector<std::pair<QString, int>> marks;
        QString marked, unmark; // as told
        bool folderMarked;
    } cases[] = {
        {"the catalogue and its journal",
         {{file, FS_IMMUTABLE_FL}, {journal, FS_APPEND_FL}},
         '"' + file + "\" is marked immutable and \"" + journal + "\" is marked append-only",
         "chattr -i \"" + file + "\" and chattr -a \"" + journal + '"',
         false},
        {"the journal and the catalogue's folder",
         {{journal, FS_IMMUTABLE_FL}, {folder, FS_IMMUTABLE_FL}},
         '"' + journal + "\" is marked immutable and \"" + folder + "\" is marked immutable",
         "chattr -i \"" + journal + "\" and chattr -i \"" + folder + '"',
         true},
        {"the catalogue, its journal and a work folder left behind",
         {{file, FS_APPEND_FL}, {journal, FS_IMMUTABLE_FL}, {work, FS_IMMUTABLE_FL}},
         '"' + file + "\" is marked append-only, \"" + journal + "\" is marked immutable and \"" + work +
             "\" is marked immutable",
         "chattr -a \"" + file + "\", chattr -i \"" + journal + "\" and chattr -i \"" + work + '"',
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(work).removeRecursively();
        if (std::any_of(c.marks.begin(), c.marks.end(), [&](const auto& m) { return m.first == work; })) {
            ASSERT_TRUE(QDir().mkdir(work));
        }
        const auto before = folderState(folder);
        {
            std::vector<std::unique_ptr<Immutable>> marks;
            for (const auto& [path, flag] : c.marks) {
                marks.push_back(std::make_unique<Immutable>(path, flag));
                if (!*marks.back()) GTEST_SKIP() << "this machine does not let the test mark a file";
            }
            DataLayer data;
            const QString told = data.openCatalogue(folder);
            if (c.folderMarked)
                EXPECT_EQ(told,
                          '"' + file + "\" cannot be written: " + c.marked +
                              ", so the system does not let a save change them (it writes the catalogue, "
                              "and makes and removes the catalogue's journal in its folder). Remove those "
                              "marks (" +
                              c.unmark +
                              ", as the administrator) and start the program again. The file was left as "
                              "it was.");
            else
                EXPECT_EQ(
                    told,
                    '"' + file + "\" cannot be opened: beside it lies \"" + journal +
                        "\", the journal of a change that was not finished, and " + c.marked +
                        ", so the system allows no change to them and that change cannot be undone safely. "
                        "Remove those marks (" +
                        c.unmark +
                        ", as the administrator) and start the program again. Both files were left as they "
                        "were.");
            EXPECT_EQ(folderState(folder), before);
        }
        QDir(work).removeRecursively();
        expectAsItWas();
    }
    expectOpensWhole();
}

// A work folder left behind with no journal beside the catalogue, which a mark (on the folder, or on the copy
// in it) keeps there: named with its mark and what takes it away, and gone at the first start after.
TEST_F(RecoveryTest, AMarkedWorkFolderLeftWithoutAJournalIsNamed) {
    const QString work = catalogue.path() + " being recovered";
    const QString copy = QDir(work).filePath("kept journal");
    const struct {
        const char* name;
        QString marked;
        int flag;
        QString mark, unmark;
    } cases[] = {
        {"an immutable work folder", work, FS_IMMUTABLE_FL, "marked immutable", "chattr -i"},
        {"an append-only work folder", work, FS_APPEND_FL, "marked append-only", "chattr -a"},
        {"an immutable copy in the work folder", copy, FS_IMMUTABLE_FL, "marked immutable", "chattr -i"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkdir(work));
        writeFile(copy, "part of a copy");
        const QByteArray before = fileHash(catalogue.path());
        {
            Immutable mark(c.marked, c.flag);
            if (!mark) GTEST_SKIP() << "this machine does not let the test mark a file";
            for (int start = 0; start < 2; ++start) {
                DataLayer data;
                EXPECT_EQ(
                    data.openCatalogue(catalogue.folder()),
                    '"' + catalogue.path() + "\" cannot be opened: beside it lies \"" + work +
                        "\", the work folder of a recovery that was cut short, and \"" + c.marked + "\" is " +
                        c.mark +
                        ", so the system allows no change to it and that folder cannot be removed. Remove "
                        "that mark (" +
                        c.unmark +
                        ", as the administrator) and start the program again. The catalogue "
                        "was left as it was.");
            }
            EXPECT_EQ(fileHash(catalogue.path()), before);
            mark.lift();
        }
        DataLayer data;
        EXPECT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_FALSE(QFileInfo::exists(work));
    }

    // The folder and the copy in it both marked: both named at once, each with what takes its mark away.
    ASSERT_TRUE(QDir().mkdir(work));
    writeFile(copy, "part of a copy");
    {
        const Immutable copyMark(copy, FS_IMMUTABLE_FL), folderMark(work, FS_APPEND_FL);
        if (!copyMark || !folderMark) GTEST_SKIP() << "this machine does not let the test mark a file";
        DataLayer data;
        EXPECT_EQ(
            data.openCatalogue(catalogue.folder()),
            '"' + catalogue.path() + "\" cannot be opened: beside it lies \"" + work +
                "\", the work folder of a recovery that was cut short, and \"" + work +
                "\" is marked append-only and \"" + copy +
                "\" is marked immutable, so the system allows no change to them and that folder cannot be "
                "removed. Remove those marks (chattr -a \"" +
                work + "\" and chattr -i \"" + copy +
                "\", as the administrator) and start the program again. The catalogue was left as it was.");
    }
    DataLayer data;
    EXPECT_EQ(data.openCatalogue(catalogue.folder()), "");
    EXPECT_FALSE(QFileInfo::exists(work));
}

// The work folder of a recovery whose start was killed after the journal went, before the folder did: the
// next start finds the catalogue sound, takes the folder away and gives, from the record, the notice that
// start could not give, naming the pair it kept; once told, nothing more. A catalogue found damaged is
// refused, and the folder left.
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
            EXPECT_EQ(tell(data.db), std::vector<QString>{told});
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

namespace {

// The catalogue at path with 3000 Composers and its own journal beside it, of a save cut short.
void withOwnJournal(const QString& path) {
    addComposers(path, 3000, "Ours");
    killedDuring(path, "UPDATE Compositor SET Notas = hex(randomblob(300))");
}

// The set-aside notice of a journal that did not belong to the catalogue, for why.
QString setAsideNotice(const QString& catalogue, const QString& why) {
    const auto [keptFile, keptJournal] = keptPairBeside(QFileInfo(catalogue).absolutePath());
    return "The journal \"" + catalogue + "-journal\" that lay beside \"" + catalogue +
           "\" did not belong to it: " + why +
           ", so it was not undone. The catalogue was left as it was. The journal is set aside as \"" +
           keptJournal + "\", and a copy of the catalogue as it was is kept as \"" + keptFile + "\".";
}

} // namespace

// What undoing a journal gives counts only when it is a catalogue by every check the open makes, its size
// what its pages make: a journal whose change, undone in a copy, leaves a file lacking a table, or whose
// header makes the file longer than the pages of the first page it gives back (found without undoing it), is
// not the catalogue's; it is set aside with the pair kept, and the catalogue opens as it lay. A
// journal whose header gives a page size of 0 is undone with the catalogue's own, as the engine undoes it;
// one whose undoing changes nothing is the catalogue's, whatever the bytes cannot tell.
TEST_F(RecoveryTest, AJournalCountsOnlyWhenUndoingItGivesACatalogue) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        QString why; // set aside, for that reason (%1 the catalogue's size); "" for a recovery made
    };
    const std::vector<Case> cases = {
        {"another file's, which lacks a table",
         [](const QString& p) {
             addComposers(p, 3000, "Ours");
             QTemporaryDir elsewhere;
             const QString other = QDir(elsewhere.path()).filePath("other.mdb");
             ASSERT_TRUE(QFile::copy(p, other));
             runSql(other, "DROP TABLE Emisora; UPDATE Compositor SET Apellidos = 'Other'");
             withJournalTurningItInto(p, other);
         },
         "undoing the change it held would have left the catalogue without table Emisora"},
        {"one that lengthens the catalogue by two pages of its own",
         [](const QString& p) {
             addComposers(p, 300, "Ours");
             QTemporaryDir elsewhere;
             const QString longer = QDir(elsewhere.path()).filePath("longer.mdb");
             ASSERT_TRUE(QFile::copy(p, longer));
             resize(longer, 2 * 4096);
             withJournalTurningItInto(p, longer);
         },
         // Its first page counts the pages as they were: found by the header, without undoing it.
         "its header would make the catalogue %2 long, though the first page it gives back says the "
         "catalogue "
         "is %1"},
        {"the catalogue's own, its page size written as 0",
         [](const QString& p) {
             withOwnJournal(p);
             QFile j(p + "-journal");
             ASSERT_TRUE(j.open(QIODevice::ReadWrite) && j.seek(24));
             j.write(QByteArray(4, '\0'));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        ASSERT_EQ(Schema::createEmptyDatabase(catalogue.path()), "");
        ASSERT_NO_FATAL_FAILURE(c.make(catalogue.path()));
        const qint64 size = QFileInfo(catalogue.path()).size();
        file = fileHash(catalogue.path());
        journal = fileHash(catalogue.path() + "-journal");
        after = c.why.isEmpty() ? undoneElsewhere(catalogue.path()) : file;
        ASSERT_NE(after, QByteArray());
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        if (c.why.isEmpty()) {
            EXPECT_TRUE(data.db.recoveryNotice().startsWith("A recovery was made: "))
                << data.db.recoveryNotice().toStdString();
            EXPECT_NE(after, file);
        } else {
            EXPECT_EQ(data.db.recoveryNotice(),
                      setAsideNotice(catalogue.path(), c.why.contains('%')
                                                           ? c.why.arg(Sentences::amount(size),
                                                                       Sentences::amount(size + 2 * 4096))
                                                           : c.why));
        }
        data.db.close();
        EXPECT_EQ(fileHash(catalogue.path()), after);
        EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
        expectKeptWhole(true);
    }
}

// The record of a recovery lasts until its notice is told: a start after the program was stopped before then
// tells it from the record, naming the pair, with the outcome as it was; once told, nothing more. A record
// that is damaged, of another catalogue or stale tells nothing, never keeps a sound catalogue from opening,
// and goes.
TEST_F(RecoveryTest, ARecordTellsItsNoticeOnlyWhileItDescribesTheCatalogue) {
    struct Spoil {
        const char* name;
        std::function<void(const QString& record)> make;
    };
    const std::vector<Spoil> spoils = {
        {"none", [](const QString&) {}},
        {"a byte of it changed",
         [](const QString& r) {
             QByteArray bytes = fileBytes(r);
             bytes[10] = bytes[10] == 'x' ? 'y' : 'x';
             writeFile(r, bytes);
         }},
        {"cut short", [](const QString& r) { resize(r, -20); }},
        {"emptied", [](const QString& r) { writeFile(r, QByteArray()); }},
        {"another catalogue's",
         [](const QString& r) {
             TempCatalogue other;
             withOwnJournal(other.path());
             DataLayer data;
             ASSERT_EQ(data.openCatalogue(other.folder()), "");
             ASSERT_TRUE(QFile::remove(r));
             ASSERT_TRUE(QFile::copy(recordOf(other.path()), r));
         }},
        {"of a catalogue since replaced by another file",
         [this](const QString&) {
             const QString copy = catalogue.path() + ".copy";
             ASSERT_TRUE(QFile::copy(catalogue.path(), copy));
             ASSERT_EQ(::rename(QFile::encodeName(copy).constData(),
                                QFile::encodeName(catalogue.path()).constData()),
                       0);
         }},
        {"of a catalogue since written by another program",
         [this](const QString&) { addComposers(catalogue.path(), 1, "Later"); }},
        {"naming a kept copy since removed",
         [this](const QString&) { QFile::remove(keptPairBeside(catalogue.folder()).journal); }},
    };
    for (const Spoil& s : spoils) {
        SCOPED_TRACE(s.name);
        for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        ASSERT_EQ(Schema::createEmptyDatabase(catalogue.path()), "");
        withOwnJournal(catalogue.path());
        QString told;
        {
            // The start that recovered, stopped before it told its notice.
            DataLayer data;
            ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
            told = data.db.recoveryNotice();
        }
        const QString record = recordOf(catalogue.path());
        ASSERT_TRUE(QFileInfo(record).isFile());
        ASSERT_NO_FATAL_FAILURE(s.make(record));
        const bool whole = std::string(s.name) == "none";
        {
            DataLayer data;
            ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
            EXPECT_EQ(tell(data.db), whole ? std::vector<QString>{told} : std::vector<QString>{});
        }
        EXPECT_FALSE(QFileInfo::exists(record));
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(data.db.recoveryNotice(), "");
    }
}

// A file system that cannot lock lets two copies of the program start on one journal at once: the one that
// made the work folder recovers, and the other says that a recovery is under way and touches nothing. A copy
// on another computer is named; one that is gone left a folder that is taken away.
TEST_F(RecoveryTest, ARecoveryUnderWayInAnotherCopyIsToldSo) {
    ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
    const QString work = catalogue.path() + " being recovered";
    const QString journalPath = catalogue.path() + "-journal";
    const QString underWay = '"' + catalogue.path() + "\" cannot be opened now: beside it lies \"" +
                             journalPath + "\", the journal of a change that was not finished, and ";
    {
        DataLayer first;
        first.db.lockFault = [] { return ENOLCK; };
        QString second;
        std::map<QString, QByteArray> workSeen;
        first.db.recoverySeams.reached = [&](Step step) {
            if (step != Step::RollBack) return;
            workSeen = folderState(work);
            DataLayer other;
            other.db.lockFault = [] { return ENOLCK; };
            second = other.openCatalogue(catalogue.folder());
            EXPECT_FALSE(other.db.isOpen());
            EXPECT_EQ(folderState(work), workSeen);
        };
        ASSERT_EQ(first.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(second,
                  underWay +
                      "another copy of the program is undoing that change at this moment (its work "
                      "is in \"" +
                      work +
                      "\"). This copy changed nothing: start it again once the other copy has opened the "
                      "catalogue.");
        EXPECT_TRUE(first.db.recoveryNotice().startsWith("A recovery was made: "));
        tell(first.db);
    }
    EXPECT_EQ(fileHash(catalogue.path()), after);
    expectKeptWhole(true);

    // Folders left by other copies: one on another computer, which this one cannot look at, and one of a
    // copy gone.
    const QString thisComputer =
        QSysInfo::machineHostName().isEmpty() ? QString("-") : QSysInfo::machineHostName();
    const struct {
        const char* name;
        QString owner;
        bool told;
    } owners[] = {
        {"a copy on another computer", "owner far-away 0-0-0 4242 4242 1a2b", true},
        {"a copy gone, on this computer before it last started",
         "owner " + thisComputer + " 0-0-0 4242 4242 1a2b", false},
    };
    for (const auto& o : owners) {
        SCOPED_TRACE(o.name);
        for (const QString& name : QDir(catalogue.folder()).entryList(QDir::Files))
            QFile::remove(QDir(catalogue.folder()).filePath(name));
        ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
        ASSERT_TRUE(QDir().mkdir(work));
        writeFile(QDir(work).filePath(o.owner), QByteArray());
        writeFile(QDir(work).filePath("DataVQ.mdb"), "part of a copy");
        DataLayer data;
        const QString error = data.openCatalogue(catalogue.folder());
        if (o.told) {
            EXPECT_EQ(error,
                      underWay +
                          "a copy of the program on the computer \"far-away\" is undoing that change "
                          "(its work is in \"" +
                          work +
                          "\"), or was stopped while it did. This copy changed nothing: start it again "
                          "once the other copy has opened the catalogue. If no copy of the program runs on "
                          "that computer any more, move \"" +
                          work + "\" to another folder first.");
            EXPECT_EQ(QDir(work).entryList(QDir::Files).size(), 2);
            QDir(work).removeRecursively();
            expectAsItWas();
            EXPECT_TRUE(keptBeside(catalogue.folder()).isEmpty());
        } else {
            EXPECT_EQ(error, "");
            EXPECT_FALSE(QFileInfo::exists(work));
            data.db.close();
            EXPECT_EQ(fileHash(catalogue.path()), after);
        }
    }
}

// The copy that left a work folder runs on this computer, and the system fails the look at its process or at
// this boot: that is told as the system's error with the file it met, and the folder is not taken from a copy
// that may still work in it. A start once the look is answered again finds that copy at work.
namespace {
QByteArray failedLook; // the one path whose open fails
int openFailingOne(const char* path, int flags, mode_t mode) {
    if (failedLook == path) {
        errno = EIO;
        return -1;
    }
    return SystemCalls::systemTable().open(path, flags, mode);
}
} // namespace

TEST_F(RecoveryTest, ACopyAtWorkWhoseProcessTheSystemFailedToLookAtKeepsItsFolder) {
    ASSERT_NO_FATAL_FAILURE(prepare(journalCases()[0]));
    const QString work = catalogue.path() + " being recovered";
    const QString computer = QSysInfo::machineHostName().simplified().replace(' ', '-').isEmpty()
                                 ? QString("-")
                                 : QSysInfo::machineHostName().simplified().replace(' ', '-');
    QFile bootFile("/proc/sys/kernel/random/boot_id");
    ASSERT_TRUE(bootFile.open(QIODevice::ReadOnly));
    const QString boot = QString::fromLatin1(bootFile.readAll()).trimmed();
    // The copy at work: the process that started this test, alive as long as it runs.
    const pid_t alive = ::getppid();
    const QString stat = QStringLiteral("/proc/%1/stat").arg(alive);
    QFile statFile(stat);
    ASSERT_TRUE(statFile.open(QIODevice::ReadOnly));
    const QByteArray fields = statFile.readAll();
    const QList<QByteArray> statFields = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
    ASSERT_GE(statFields.size(), 20);
    ASSERT_TRUE(QDir().mkdir(work));
    const QString owner =
        QStringLiteral("owner %1 %2 %3 %4 1a2b")
            .arg(computer, boot, QString::number(alive), QString::fromLatin1(statFields[19]));
    writeFile(QDir(work).filePath(owner), QByteArray());
    writeFile(QDir(work).filePath("DataVQ.mdb"), "part of a copy");
    // The look at that process, or at this boot's id (which tells this computer's processes from those before
    // its last start).
    for (const QString& looked : {stat, QStringLiteral("/proc/sys/kernel/random/boot_id")}) {
        SCOPED_TRACE(looked.toStdString());
        failedLook = QFile::encodeName(looked);
        SystemCalls::Table table = SystemCalls::systemTable();
        table.open = openFailingOne;
        SystemCalls::replaceTable(table);
        DataLayer data;
        const QString error = data.openCatalogue(catalogue.folder());
        SystemCalls::replaceTable(SystemCalls::systemTable());
        EXPECT_TRUE(error.contains('"' + looked + '"')) << error.toStdString();
        EXPECT_TRUE(error.contains("input/output error", Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_FALSE(data.db.isOpen());
        EXPECT_EQ(QDir(work).entryList(QDir::Files).size(), 2);
    }
    EXPECT_EQ(QDir(work).entryList(QDir::Files).size(), 2);
    DataLayer again;
    EXPECT_TRUE(again.openCatalogue(catalogue.folder()).contains("another copy of the program is undoing"));
    QDir(work).removeRecursively();
    expectAsItWas();
}
