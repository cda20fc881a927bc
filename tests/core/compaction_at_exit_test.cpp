#include "core/form_mdi.h"
#include "core/form_solapas.h"
#include "platform/long_work.h"
#include "support/bad_catalogues.h"
#include "support/fixture.h"
#include "support/hang_watch.h"
#include "support/immutable.h"
#include "support/other_program.h"
#include "support/small_disk.h"
#include "support/user_close.h"
#include "window_factories.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <unistd.h>

namespace {

using BadCatalogues::fileHash;

const QString Question = "COMPACT the Database?\r\rRecommended.";
const QString DiskFull =
    "The catalogue could not be compacted because the disk that holds it is full; it stays "
    "as it was and nothing was lost.";
QString callFailed(const QString& file, const QString& said) {
    return "The catalogue could not be compacted because the system failed a call on \"" + file +
           "\": " + said + "; it stays as it was and nothing was lost.";
}
QString folderNotWritable(const QString& folder) {
    return "The catalogue could not be compacted because its folder \"" + folder +
           "\" cannot be written; it stays as it was and nothing was lost.";
}
const QString InUse = "The catalogue could not be compacted because another program is using it; it stays as "
                      "it was and nothing was lost.";
const QString OwnerNotKept = "The catalogue could not be compacted because it belongs to another user or "
                             "group, and its compacted copy "
                             "cannot be given to them; it stays as it was and nothing was lost.";
const QString CopyNotSound =
    "The catalogue was not compacted because its compacted copy did not pass the check "
    "made of it; it stays as it was and nothing was lost.";

// The program closed with Yes to compaction, on a catalogue the user has filled.
class CompactionAtExitTest : public ::testing::Test {
  protected:
    // The program started on the catalogue in folder, its main window shown.
    void start(const QString& folder) {
        folder_ = folder;
        mdi.reset();
        ctx.reset();
        ctx = std::make_unique<AppContext>(platform, windowFactories());
        mdi = std::make_unique<FormMdi>(*ctx);
        mdi->resize(792, 573);
        ASSERT_TRUE(mdi->MDIForm_Load(folder));
        mdi->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mdi.get(), HangWatchMs));
    }
    QString path() const { return QDir(folder_).filePath("DataVQ.mdb"); }
    // n Composers with notes of a few hundred characters, a third of them removed since.
    static void seed(const QString& path, int n) {
        BadCatalogues::runSql(
            path,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO Compositor (Apellidos, Notas) SELECT 'Composer ' || i, "
                           "printf('%.300c', 'n') FROM n; DELETE FROM Compositor WHERE Id % 3 = 0;")
                .arg(n)
                .toUtf8()
                .constData());
    }
    void closeWithYes() {
        platform.answers = {MsgAnswer::Yes};
        mdi->close();
    }
    // After Yes, the user is told told (nothing when empty) in one critical message with the program's title;
    // the catalogue is as it was before, byte for byte, and no copy is left beside it.
    void expectToldAndKept(const QString& told, const QByteArray& before) {
        expectTold(told, before);
        for (const char* name : {"VQTemp.mdb", "VQTemp.mdb-journal", "DataVQ.mdb-journal"})
            EXPECT_FALSE(QFileInfo::exists(QDir(folder_).filePath(name))) << name;
    }
    void expectTold(const QString& told, const QByteArray& before) {
        ASSERT_FALSE(platform.messages.empty());
        EXPECT_EQ(platform.messages[0].text, Question);
        if (told.isEmpty()) {
            EXPECT_EQ(platform.messages.size(), 1u);
        } else {
            ASSERT_EQ(platform.messages.size(), 2u);
            EXPECT_EQ(platform.messages[1].text.toStdString(), told.toStdString());
            EXPECT_EQ(platform.messages[1].style, 16);
            EXPECT_EQ(platform.messages[1].title, "Tavorindela (1.01 EN)");
        }
        EXPECT_FALSE(ctx->db.isOpen());
        EXPECT_EQ(fileHash(path()), before);
    }

    TempCatalogue catalogue;
    ScriptedPlatform platform;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<FormMdi> mdi;
    QString folder_;
};

// The catalogue on a disk with no room left for the copy.
TEST_F(CompactionAtExitTest, ARealFullDiskIsToldAndTheCatalogueKept) {
    QTemporaryDir base;
    const QString disk = QDir(base.path()).filePath("disk");
    ASSERT_TRUE(QDir().mkdir(disk));
    const auto mounted = Mounted::smallDisk(disk, 1 << 20);
    if (!mounted) GTEST_SKIP() << "this machine does not let the test mount a small disk";
    seed(catalogue.path(), 600);
    ASSERT_TRUE(QFile::copy(catalogue.path(), QDir(disk).filePath("DataVQ.mdb")));
    start(disk);
    fillTheDisk(QDir(disk).filePath("filler"));
    const QByteArray before = fileHash(path());
    closeWithYes();
    expectToldAndKept(DiskFull, before);
}

// The catalogue's folder cannot be written, though the catalogue itself can (the superuser writes
// wherever permissions say not: for it, the folder is made read-only by a mount).
TEST_F(CompactionAtExitTest, ARealFolderThatCannotBeWrittenIsToldAndTheCatalogueKept) {
    seed(catalogue.path(), 600);
    start(catalogue.folder());
    std::unique_ptr<Mounted> readOnly;
    const QByteArray folder = QFile::encodeName(catalogue.folder());
    if (::geteuid() == 0) {
        readOnly = Mounted::readOnly(catalogue.folder());
        if (!readOnly) GTEST_SKIP() << "this machine does not let the test mount the folder read-only";
    } else {
        ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    }
    const QByteArray before = fileHash(path());
    closeWithYes();
    readOnly.reset();
    ::chmod(folder.constData(), 0700);
    expectToldAndKept(folderNotWritable(catalogue.folder()), before);
}

// Every way the disk, the folder, another program's lock or the catalogue's owner refuses the copy is told in
// its sentence, and so is a copy found unsound.
TEST_F(CompactionAtExitTest, ARefusalOfTheDiskTheFolderALockOrTheOwnerIsTold) {
    const QString folder = catalogue.folder();
    const QString temp = QDir(folder).filePath("VQTemp.mdb");
    const struct {
        const char* name;
        CompactStep step;
        int error;
        QString told;
    } cases[] = {
        {"the disk fills during the copy", CompactStep::Copy, SQLITE_FULL, DiskFull},
        {"no room for the copy's name", CompactStep::Create, ENOSPC, DiskFull},
        {"the copy cannot be flushed", CompactStep::Flush, ENOSPC, DiskFull},
        // A permission refused once, in a folder this user may write, is a call the system failed.
        {"the system refuses the copy once", CompactStep::Create, EACCES,
         callFailed(temp, "Permission denied")},
        {"the system refuses the rename once", CompactStep::Rename, EPERM,
         callFailed(temp, "Operation not permitted")},
        {"another program holds the file", CompactStep::Lock, SQLITE_BUSY, InUse},
        {"the copy cannot be given the owner", CompactStep::Owner, EPERM, OwnerNotKept},
        {"the copy is unsound", CompactStep::Check, 1, CopyNotSound},
    };
    seed(catalogue.path(), 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.messages.clear();
        start(folder);
        mdi->compactionFault = [&](CompactStep s) { return s == c.step ? c.error : 0; };
        const QByteArray before = fileHash(path());
        closeWithYes();
        expectToldAndKept(c.told, before);
    }
}

// Where the compacted copy is made lies what cannot be removed (here a folder of that name, with a file in
// it): told by its name, and left there with the catalogue as it was.
TEST_F(CompactionAtExitTest, WhatIsInTheWayOfTheCopyIsToldByName) {
    seed(catalogue.path(), 600);
    start(catalogue.folder());
    const QString inTheWay = QDir(catalogue.folder()).filePath("VQTemp.mdb");
    ASSERT_TRUE(QDir().mkdir(inTheWay));
    BadCatalogues::writeFile(QDir(inTheWay).filePath("kept"), "the user's");
    const QByteArray before = fileHash(path());
    closeWithYes();
    expectTold(
        "The catalogue could not be compacted because \"" + inTheWay +
            "\" is in the way of its compacted copy and cannot be removed; it stays as it was and nothing "
            "was lost.",
        before);
    EXPECT_TRUE(QFileInfo(QDir(inTheWay).filePath("kept")).isFile());
}

// Another program holds the catalogue locked when the program closes (the sqlite3 shell in a transaction that
// writes, or in one that reads): told with the in-use sentence, and the catalogue left as it was; that
// program goes on as if nothing had happened.
TEST_F(CompactionAtExitTest, ALockAnotherProgramHoldsAtExitIsTold) {
    seed(catalogue.path(), 600);
    for (const char* lock :
         {"BEGIN EXCLUSIVE", "BEGIN IMMEDIATE", "BEGIN; SELECT count(*) FROM Compositor"}) {
        SCOPED_TRACE(lock);
        platform.messages.clear();
        start(catalogue.folder());
        ctx->db.setBusyTimeout(20); // instead of the program's two seconds
        OtherProgram other(path());
        ASSERT_EQ(other.exec(lock), SQLITE_OK);
        const QByteArray before = fileHash(path());
        closeWithYes();
        expectToldAndKept(InUse, before);
        EXPECT_EQ(other.exec("INSERT INTO Obra (Nombre) VALUES ('Requiem'); COMMIT"), SQLITE_OK);
    }
}

// A lock another program held for a while during the run, and let go: compaction at exit is done.
TEST_F(CompactionAtExitTest, ALockLetGoDuringTheRunLeavesCompactionToBeDone) {
    seed(catalogue.path(), 600);
    start(catalogue.folder());
    ctx->db.setBusyTimeout(20);
    const qint64 size = QFileInfo(path()).size();
    {
        OtherProgram other(path());
        ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        // Meanwhile the Composer's Show - Edit window cannot read its record.
        ctx->formSolapas().OcultarFormulario();
        ctx->formSolapas().MostrarFormulario(15);
        ctx->registry().window(15).CargaReg();
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].text, databaseErrorText(SQLITE_BUSY, path()));
    }
    platform.messages.clear();
    closeWithYes();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, Question);
    EXPECT_LT(QFileInfo(path()).size(), size);
    EXPECT_FALSE(QFileInfo::exists(QDir(catalogue.folder()).filePath("VQTemp.mdb")));
}

// A catalogue another program changed while this one ran is left as that program left it, and the Yes is
// answered with why it was not compacted.
TEST_F(CompactionAtExitTest, AFileChangedByAnotherProgramIsToldAndLeftAsThatProgramLeftIt) {
    seed(catalogue.path(), 600);
    start(catalogue.folder());
    BadCatalogues::runSql(path(), "INSERT INTO Compositor (Apellidos) VALUES ('Written by another program')");
    const QByteArray before = fileHash(path());
    closeWithYes();
    expectToldAndKept(
        "The catalogue was not compacted because another program changed the file \"" + path() +
            "\" while this one had it open, and a copy made now would write over that program's "
            "work; the file stays as that program left it, and nothing was taken from it.",
        before);
}

// A mark set on the catalogue while the program ran (chattr +i or +a): the Yes is answered with the mark and
// what takes it away, not as the folder, and the catalogue is as it was.
TEST_F(CompactionAtExitTest, AMarkSetDuringTheRunIsToldAsTheMark) {
    seed(catalogue.path(), 600);
    for (const auto& [flag, words] : {std::pair{FS_IMMUTABLE_FL, QString("marked immutable")},
                                      std::pair{FS_APPEND_FL, QString("marked append-only")}}) {
        SCOPED_TRACE(words.toStdString());
        platform.messages.clear();
        start(catalogue.folder());
        const Immutable mark(path(), flag);
        if (!mark) GTEST_SKIP() << "this machine does not let the test mark a file";
        const QByteArray before = fileHash(path());
        closeWithYes();
        expectToldAndKept("The catalogue could not be compacted because \"" + path() + "\" is " + words +
                              ", so the system lets nothing put the compacted copy in its place; it stays as "
                              "it was and nothing was lost (remove that mark with chattr -" +
                              (flag == FS_IMMUTABLE_FL ? "i" : "a") +
                              ", as the administrator, to let it be compacted).",
                          before);
    }
}

// What is told when the compacted copy's place is marked (chattr +i or +a): that file with its mark and what
// takes it away, not its folder, which can be written.
QString copyMarked(const QString& marked, int flag) {
    return "The catalogue could not be compacted because \"" + marked + "\" is " +
           (flag == FS_IMMUTABLE_FL ? "marked immutable" : "marked append-only") +
           ", so the system lets nothing put the compacted copy in its place; it stays as it was and nothing "
           "was "
           "lost (remove that mark with chattr -" +
           (flag == FS_IMMUTABLE_FL ? "i" : "a") + ", as the administrator, to let it be compacted).";
}

// A compacted copy (or its journal) left by an earlier run, which a mark keeps from being removed at the
// start: the Yes is answered with that mark, and once it is gone the catalogue is compacted again.
TEST_F(CompactionAtExitTest, ALeftoverCopyMarkedIsToldAsItsMark) {
    seed(catalogue.path(), 600);
    for (const char* name : {"VQTemp.mdb", "VQTemp.mdb-journal"})
        for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
            SCOPED_TRACE(testing::Message() << name << " with flag " << flag);
            const QString leftover = QDir(catalogue.folder()).filePath(name);
            BadCatalogues::writeFile(leftover, "an earlier copy");
            Immutable mark(leftover, flag);
            if (!mark) GTEST_SKIP() << "this machine does not let the test mark a file";
            platform.messages.clear();
            start(catalogue.folder());
            const QByteArray before = fileHash(path());
            closeWithYes();
            expectTold(copyMarked(leftover, flag), before);
            EXPECT_TRUE(QFileInfo::exists(leftover));
            mark.lift();
            platform.messages.clear();
            start(catalogue.folder());
            closeWithYes();
            expectToldAndKept("", fileHash(path()));
            EXPECT_NE(fileHash(path()), before);
        }
}

// A compacted copy and its journal left by an earlier run, both marked, with the catalogue marked too: the
// Yes is answered with every mark at once, each with what takes it away; with all of them taken away, the
// catalogue is compacted.
TEST_F(CompactionAtExitTest, EveryMarkInTheCopysWayIsToldAtOnce) {
    seed(catalogue.path(), 600);
    const QString copy = QDir(catalogue.folder()).filePath("VQTemp.mdb"), journal = copy + "-journal";
    for (const bool catalogueMarked : {false, true}) {
        SCOPED_TRACE(catalogueMarked ? "the catalogue marked too" : "the copy and its journal");
        BadCatalogues::writeFile(copy, "an earlier copy");
        BadCatalogues::writeFile(journal, "its journal");
        QByteArray before;
        {
            const Immutable copyMark(copy, FS_IMMUTABLE_FL), journalMark(journal, FS_APPEND_FL);
            if (!copyMark || !journalMark) GTEST_SKIP() << "this machine does not let the test mark a file";
            platform.messages.clear();
            start(catalogue.folder());
            before = fileHash(path());
            std::unique_ptr<Immutable> fileMark;
            if (catalogueMarked) fileMark = std::make_unique<Immutable>(path(), FS_APPEND_FL);
            const QString file = catalogueMarked ? '"' + path() + "\" is marked append-only, " : QString();
            const QString unmarkFile = catalogueMarked ? "chattr -a \"" + path() + "\", " : QString();
            closeWithYes();
            expectTold(
                "The catalogue could not be compacted because " + file + '"' + copy +
                    "\" is marked immutable and \"" + journal +
                    "\" is marked append-only, so the system lets nothing put the compacted copy in its "
                    "place; it stays as it was and nothing was lost (remove those marks with " +
                    unmarkFile + "chattr -i \"" + copy + "\" and chattr -a \"" + journal +
                    "\", as the administrator, to let it be compacted).",
                before);
        }
        platform.messages.clear();
        start(catalogue.folder());
        closeWithYes();
        expectToldAndKept("", fileHash(path()));
        EXPECT_NE(fileHash(path()), before);
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_FALSE(QFileInfo::exists(journal));
    }
}

// The compacted copy marked while it is made: told as its mark, and the copy named with that mark and what
// takes it away, as what the next start removes once the mark is gone, which it does.
TEST_F(CompactionAtExitTest, ACopyMarkedDuringTheCompactionIsToldAsItsMark) {
    seed(catalogue.path(), 600);
    const QString copy = QDir(catalogue.folder()).filePath("VQTemp.mdb");
    for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL})
        for (const CompactStep step : {CompactStep::Flush, CompactStep::Rename}) {
            SCOPED_TRACE(testing::Message() << "flag " << flag << " at step " << static_cast<int>(step));
            platform.messages.clear();
            start(catalogue.folder());
            std::unique_ptr<Immutable> mark;
            mdi->compactionFault = [&](CompactStep s) {
                if (s == step) mark = std::make_unique<Immutable>(copy, flag);
                return 0;
            };
            const QByteArray before = fileHash(path());
            closeWithYes();
            ASSERT_TRUE(mark);
            if (!*mark) GTEST_SKIP() << "this machine does not let the test mark a file";
            expectTold(copyMarked(copy, flag) + " Its unfinished compacted copy \"" + copy + "\" is " +
                           (flag == FS_IMMUTABLE_FL ? "marked immutable" : "marked append-only") +
                           ", so the system does not let it be removed: remove that mark (chattr -" +
                           (flag == FS_IMMUTABLE_FL ? "i" : "a") +
                           ", as the administrator), and the program removes it when it next opens the "
                           "catalogue.",
                       before);
            EXPECT_TRUE(QFileInfo::exists(copy));
            EXPECT_FALSE(QFileInfo::exists(copy + "-journal"));
            mark->lift();
            start(catalogue.folder());
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_EQ(fileHash(path()), before);
        }
}

// A catalogue another program emptied or cut short while this one ran: a read of it is told with its number
// and a sentence, and compaction at exit writes nothing into it (an empty catalogue written over it would be
// a new file the user never had), and says so.
TEST_F(CompactionAtExitTest, AFileEmptiedOrCutByAnotherProgramIsToldAndNotCompacted) {
    for (const qint64 size : {qint64(0), qint64(50000)}) {
        SCOPED_TRACE(size);
        platform.messages.clear();
        TempCatalogue spoilt;
        seed(spoilt.path(), 600);
        start(spoilt.folder());
        ASSERT_EQ(::truncate(QFile::encodeName(path()).constData(), size), 0);
        ctx->formSolapas().OcultarFormulario();
        ctx->formSolapas().MostrarFormulario(15);
        ctx->registry().window(15).CargaReg();
        for (const auto& m : platform.messages) {
            EXPECT_TRUE(m.text.startsWith("Has occurred Error: ")) << m.text.toStdString();
            EXPECT_TRUE(m.text.contains("\r\r")) << "a sentence follows the number: " << m.text.toStdString();
        }
        platform.messages.clear();
        const QByteArray before = fileHash(path());
        closeWithYes();
        expectToldAndKept("The catalogue was not compacted because another program emptied or cut short the "
                          "file \"" +
                              path() +
                              "\" while this one had it open; this program wrote nothing to it since, so it "
                              "stays as that program left it: restore the catalogue from a copy.",
                          before);
        EXPECT_EQ(QFileInfo(path()).size(), size);
    }
}

// A file another program moved over the catalogue, or the catalogue removed, while this one ran without
// saving into it since: at exit the user is told where the catalogue as this program left it is kept, and
// nothing is written into the new file; a Yes to compaction is answered with why it was not done.
// A disk that does not confirm the copy's folder (its flush fails) leaves the copy named with that said, and
// what to do.
TEST_F(CompactionAtExitTest, ACatalogueReplacedOrRemovedIsKeptAsThisProgramLeftItAndTold) {
    const struct { bool removed, flushFails; } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& [removed, flushFails] : cases) {
        SCOPED_TRACE(testing::Message() << "removed " << removed << ", flush fails " << flushFails);
        platform.messages.clear();
        TempCatalogue ours;
        seed(ours.path(), 600);
        start(ours.folder());
        if (flushFails) ctx->db.rescueSyncFault = [] { return EIO; };
        TempCatalogue other;
        BadCatalogues::runSql(other.path(), "INSERT INTO Compositor (Apellidos) VALUES ('Other')");
        if (removed) {
            ASSERT_EQ(::unlink(QFile::encodeName(path()).constData()), 0);
        } else {
            ASSERT_EQ(
                ::rename(QFile::encodeName(other.path()).constData(), QFile::encodeName(path()).constData()),
                0);
        }
        const QByteArray newFile = removed ? QByteArray() : fileHash(path());
        platform.answers = {MsgAnswer::Ok, MsgAnswer::Yes};
        mdi->close();
        const QStringList copies = QDir(folder_).entryList({"DataVQ.mdb as this program left it *"});
        ASSERT_EQ(copies.size(), 1);
        const QString copy = QDir(folder_).filePath(copies[0]);
        const QString notConfirmed =
            flushFails ? " The disk did not confirm that it keeps \"" + copy +
                             "\" (Input/output error): copy that file to another disk before the computer is "
                             "switched off."
                       : QString();
        ASSERT_EQ(platform.messages.size(), 3u);
        EXPECT_EQ(
            platform.messages[0].text,
            "The catalogue file \"" + path() +
                "\" was moved, replaced or removed by another program while this one had it open. " +
                (removed ? QString("It was removed.")
                         : QString("Another file took its place; it was not written to.")) +
                " Everything saved in the catalogue until then is kept in \"" + copy +
                "\", a copy of the catalogue as this program left it, checked sound: put that copy in the "
                "place of \"" +
                path() + "\" to go on with it." + notConfirmed);
        EXPECT_EQ(platform.messages[0].style, 48);
        EXPECT_EQ(platform.messages[1].text, Question);
        EXPECT_EQ(
            platform.messages[2].text,
            "The catalogue was not compacted because the file \"" + path() +
                "\" was replaced or removed by another program while this one had it open; nothing was "
                "written to what lies at that place now, and everything saved in this run is kept in \"" +
                copy + "\"." + notConfirmed);
        EXPECT_EQ(platform.messages[2].style, 16);
        EXPECT_EQ(valueInFile(copy, "SELECT count(*) FROM Compositor"), "400");
        EXPECT_EQ(integrityCheck(copy), "ok");
        if (removed) {
            EXPECT_FALSE(QFileInfo::exists(path()));
        } else {
            EXPECT_EQ(fileHash(path()), newFile);
        }
        EXPECT_FALSE(QFileInfo::exists(QDir(folder_).filePath("VQTemp.mdb")));
    }
}

// While the catalogue is compacted the main window shows what it is doing and how far it has gone,
// repaints (also after the user made it larger), and a close request meant for it is dropped.
TEST_F(CompactionAtExitTest, WhileCompactingTheWindowShowsHowFarItIsAndTakesNoInput) {
    seed(catalogue.path(), 30000);
    const qint64 size = QFileInfo(catalogue.path()).size();
    start(catalogue.folder());
    const int areaWidth = ctx->clientArea()->width();

    struct Watch : QObject {
        FormMdi* mdi = nullptr;
        QProgressBar* bar = nullptr;
        std::vector<int> painted; // the bar's value at each of its paints
        std::vector<int>
            areaPaintedAt; // the bar's value at each paint of the window after it was made larger
        QString caption;
        bool resized = false, closeSent = false, closeAccepted = false;
        QRect panel, area;

        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() != QEvent::Paint) return false;
            if (o->objectName() == "CompactionCaption") caption = static_cast<QLabel*>(o)->text();
            if (o->objectName() == "FormMdiClient" && resized) areaPaintedAt.push_back(bar->value());
            if (o->objectName() != "CompactionProgress") return false;
            bar = static_cast<QProgressBar*>(o);
            painted.push_back(bar->value());
            if (!resized && bar->value() > 0) {
                // Part way: the user makes the window larger, and a while goes by.
                mdi->windowHandle()->resize(mdi->width() + 60, mdi->height() + 40);
                QThread::msleep(LongWork::RepaintEvery + 10);
                resized = true;
            } else if (!areaPaintedAt.empty() && !closeSent) {
                // The window has been painted at its new size; the user asks it to close.
                panel = bar->parentWidget()->geometry();
                area = bar->parentWidget()->parentWidget()->rect();
                closeAccepted = closeAsTheUserDoes(mdi);
                closeSent = true;
            }
            return false;
        }
    } watch;
    watch.mdi = mdi.get();
    qApp->installEventFilter(&watch);
    closeWithYes();
    qApp->removeEventFilter(&watch);

    // The bar was painted from the start to the end, going forward, and the window while it went.
    ASSERT_FALSE(watch.painted.empty());
    EXPECT_EQ(watch.painted.front(), 0);
    EXPECT_EQ(watch.painted.back(), 1000);
    EXPECT_TRUE(std::is_sorted(watch.painted.begin(), watch.painted.end()));
    EXPECT_GE(
        std::count_if(watch.painted.begin(), watch.painted.end(), [](int v) { return v > 0 && v < 1000; }),
        3);
    ASSERT_FALSE(watch.areaPaintedAt.empty());
    EXPECT_LT(watch.areaPaintedAt.front(), 1000);
    EXPECT_EQ(watch.caption, "Compacting the catalogue...");
    // The panel stays in the middle of the window made larger; the close request did nothing.
    ASSERT_TRUE(watch.closeSent);
    EXPECT_FALSE(watch.closeAccepted);
    EXPECT_EQ(watch.area.width(), areaWidth + 60);
    EXPECT_LE(std::abs(watch.panel.center().x() - watch.area.center().x()), 1);
    EXPECT_LE(std::abs(watch.panel.center().y() - watch.area.center().y()), 1);
    // Only the question was asked; the catalogue is compacted and the panel gone.
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, Question);
    EXPECT_LT(QFileInfo(catalogue.path()).size(), size);
    EXPECT_FALSE(QFileInfo::exists(QDir(catalogue.folder()).filePath("VQTemp.mdb")));
    EXPECT_EQ(mdi->findChild<QWidget*>("CompactionPanel"), nullptr);
}

// A catalogue damaged inside, the file otherwise whole, opens without a word; Yes to compaction at the end is
// answered with the damage, never as an error the program does not know, and the file is left byte for byte,
// with no copy beside it: two cells of a Composers' page swapped (the copy would carry them over), or a cell
// said to lie past its page's end (the copy stops with error 11).
TEST_F(CompactionAtExitTest, ADamagedCatalogueIsToldAndLeftAsItWas) {
    using BadCatalogues::Damage;
    const struct {
        Damage damage;
        QString found;
    } cases[] = {
        {Damage::SwappedCells,
         "the records of one of its tables are stored out of order, so that some of them "
         "can no longer be found"},
        {Damage::CellOffPage, "one of its pages is broken, so that the records on it cannot all be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found.toStdString());
        platform.messages.clear();
        TempCatalogue damaged;
        seed(damaged.path(), 600);
        BadCatalogues::damage(damaged.path(), c.damage);
        start(damaged.folder());
        ASSERT_TRUE(platform.messages.empty());
        const QByteArray before = fileHash(path());
        closeWithYes();
        expectToldAndKept("The catalogue was not compacted because the file \"" + path() +
                              "\" is damaged: the engine's check of it found that " + c.found +
                              ". A compacted copy would carry that damage into the catalogue or lose what it "
                              "hides, so the file stays exactly as it was. Restore it from a copy.",
                          before);
    }
}

// The catalogue's folder marked (chattr +i or +a) while it is compacted, at each step from the copy's making
// to its rename: told as the mark, with what takes it away. Where the mark keeps the unfinished copy from
// being removed it is emptied and named as what the next start removes, which it does once the mark is gone.
TEST_F(CompactionAtExitTest, AFolderMarkedDuringTheCompactionIsToldAsTheMark) {
    seed(catalogue.path(), 600);
    const QString folder = catalogue.folder();
    const QString copy = QDir(folder).filePath("VQTemp.mdb");
    for (const auto& [flag, words] : {std::pair{FS_IMMUTABLE_FL, QString("marked immutable")},
                                      std::pair{FS_APPEND_FL, QString("marked append-only")}})
        for (const CompactStep step :
             {CompactStep::Create, CompactStep::Copy, CompactStep::Flush, CompactStep::Rename}) {
            SCOPED_TRACE(testing::Message() << words.toStdString() << " at step " << static_cast<int>(step));
            platform.messages.clear();
            start(folder);
            std::unique_ptr<Immutable> mark;
            mdi->compactionFault = [&](CompactStep s) {
                if (s == step) mark = std::make_unique<Immutable>(folder, flag);
                return 0;
            };
            const QByteArray before = fileHash(path());
            closeWithYes();
            ASSERT_TRUE(mark);
            if (!*mark) GTEST_SKIP() << "this machine does not let the test mark a folder";
            // An immutable folder takes no new file: no copy is made.
            const bool copyMade = !(flag == FS_IMMUTABLE_FL && step == CompactStep::Create);
            expectTold(
                "The catalogue could not be compacted because \"" + folder + "\" is " + words +
                    ", so the system lets nothing put the compacted copy in its place; it stays as it was "
                    "and nothing was lost (remove that mark with chattr -" +
                    (flag == FS_IMMUTABLE_FL ? "i" : "a") +
                    ", as the administrator, to let it be compacted)." +
                    (copyMade ? " The mark also keeps its unfinished compacted copy \"" + copy +
                                    "\" from being removed: the program removes it when it next opens the "
                                    "catalogue, once the mark is taken away."
                              : QString()),
                before);
            EXPECT_EQ(QFileInfo::exists(copy), copyMade);
            if (copyMade) {
                EXPECT_EQ(QFileInfo(copy).size(), 0);
            }
            mark->lift();
            start(folder);
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_EQ(fileHash(path()), before);
        }
}

} // namespace
