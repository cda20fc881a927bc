#include "data/compaction.h"
#include "data/errors.h"
#include "data/system_calls_seam.h"
#include "support/bad_catalogues.h"
#include "support/data_fixture.h"
#include "support/failing_calls.h"
#include "support/failing_disk.h"
#include "support/other_program.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class CompactionTest : public DataTest {
  protected:
    QString temp() const { return QDir(catalogue.folder()).filePath("VQTemp.mdb"); }
    void fill() {
        sql("BEGIN");
        for (int i = 0; i < 3000; ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Notas) VALUES ('c%1', '%2')")
                    .arg(i)
                    .arg(QString(200, 'n')));
        sql("INSERT INTO Obra (Nombre, Autor) VALUES ('Mass', 'Bach')");
        sql("COMMIT");
        sql("DELETE FROM Compositor WHERE Id % 2 = 0");
    }
    QString contents() {
        return column("SELECT Id || ':' || Apellidos FROM Compositor").join(',') + '|' +
               column("SELECT name || seq FROM sqlite_sequence ORDER BY name").join(',');
    }
    // Nothing of a compaction is left beside the catalogue.
    void expectNoLeftovers(const QString& folder) {
        for (const char* name : {"VQTemp.mdb", "VQTemp.mdb-journal", "DataVQ.mdb-journal", "DataVQ.mdb-wal"})
            EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(name))) << name;
    }
};

TEST_F(CompactionTest, KeepsEveryRowAndKeyAndShrinksTheFile) {
    fill();
    const QString before = contents();
    const qint64 size = QFileInfo(catalogue.path()).size();
    // A temporary file and journal left by an earlier run do not block compaction.
    for (const QString& stale : {temp(), temp() + "-journal"}) {
        QFile f(stale);
        f.open(QIODevice::WriteOnly);
        f.write("stale");
    }
    // The share copied is told from 0 to 1 along the way, never going back.
    std::vector<double> shares;
    const CompactResult result = compactCatalogue(data->db, [&](double done) { shares.push_back(done); });
    ASSERT_TRUE(result.compacted()) << compactFailureText(result).toStdString();
    EXPECT_TRUE(compactFailureText(result).isEmpty());
    ASSERT_FALSE(shares.empty());
    EXPECT_EQ(shares.front(), 0.0);
    EXPECT_EQ(shares.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GE(std::count_if(shares.begin(), shares.end(), [](double d) { return d > 0.1 && d < 0.9; }), 3);
    EXPECT_FALSE(data->db.isOpen());
    expectNoLeftovers(catalogue.folder());
    EXPECT_LT(QFileInfo(catalogue.path()).size(), size);
    openData();
    EXPECT_EQ(contents(), before);
    // Keys go on from where they were.
    sql("INSERT INTO Compositor (Apellidos) VALUES ('new')");
    EXPECT_EQ(scalar("SELECT Id FROM Compositor WHERE Apellidos='new'"), "3001");
}

// Renamed over the catalogue, the copy is the catalogue; the folder is flushed so that the rename lasts.
// Where the disk does not confirm the folder, the catalogue was compacted all the same, and the user is told
// that the rename may not last, with the folder and what the system said.
TEST_F(CompactionTest, AFolderTheDiskDoesNotConfirmAfterTheRenameIsTold) {
    using FailingCalls::Fault;
    fill();
    const QString before = contents();
    const QString folder = QFileInfo(data->db.filePath()).absolutePath();
    int syncs = 0;
    {
        const Fault counting(FailingCalls::By::Program, FailingCalls::Kind::Sync, 0);
        ASSERT_TRUE(compactCatalogue(data->db).compacted());
        syncs = Fault::calls();
    }
    openData();
    CompactResult result;
    {
        // The last flush is the folder's.
        const Fault failing(FailingCalls::By::Program, FailingCalls::Kind::Sync, syncs, EIO);
        result = compactCatalogue(data->db);
        EXPECT_EQ(FailingCalls::Fault::failedOn(), folder);
    }
    EXPECT_TRUE(result.compacted());
    EXPECT_EQ(
        compactFailureText(result),
        "The catalogue was compacted, but the disk did not confirm that its folder \"" + folder +
            "\" keeps the compacted copy in the catalogue's place (the disk or device that holds it "
            "reported an input/output error): should the computer stop before the disk has it, the "
            "catalogue is found as it was before the compaction, with nothing lost. Check the disk that "
            "holds it.");
    expectNoLeftovers(catalogue.folder());
    openData();
    EXPECT_EQ(contents(), before);
}

// A step that fails leaves the catalogue as it was and no copy beside it; the failure says whether the
// disk is full, the folder cannot be written, or what else stopped it, and every one is told. A permission
// the system refuses once, where this user may write the folder, is a call that failed, told with its file.
TEST_F(CompactionTest, AFailureAtAnyStepLeavesTheCatalogueIntact) {
    fill();
    const QString before = contents();
    using F = CompactFailure;
    const struct {
        CompactStep step;
        int error;
        CompactFailure failure;
    } cases[] = {
        {CompactStep::RemoveStale, EACCES, F::CallFailed},
        {CompactStep::RemoveStale, EBUSY, F::LeftoverInTheWay},
        {CompactStep::Lock, SQLITE_BUSY, F::InUse},
        {CompactStep::Lock, SQLITE_READONLY, F::NotWritable},
        {CompactStep::Create, ENOSPC, F::DiskFull},
        {CompactStep::Create, EROFS, F::CallFailed},
        {CompactStep::Create, EEXIST, F::CallFailed},
        {CompactStep::Copy, SQLITE_FULL, F::DiskFull},
        {CompactStep::Copy, SQLITE_READONLY, F::NotWritable},
        {CompactStep::CheckCatalogue, SQLITE_BUSY, F::InUse},
        {CompactStep::Check, 1, F::CopyNotSound},
        {CompactStep::Owner, EPERM, F::OwnerNotKept},
        {CompactStep::Flush, EDQUOT, F::DiskFull},
        {CompactStep::Flush, EIO, F::CallFailed},
        {CompactStep::Rename, EPERM, F::CallFailed},
        {CompactStep::Rename, EXDEV, F::CallFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(c.step) << ", error " << c.error);
        if (!data->db.isOpen()) openData();
        if (c.step == CompactStep::RemoveStale) {
            QFile stale(temp());
            stale.open(QIODevice::WriteOnly);
            stale.write("stale");
        }
        const QByteArray hash = QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256);
        const CompactResult result =
            compactCatalogue(data->db, {}, [&](CompactStep s) { return s == c.step ? c.error : 0; });
        EXPECT_EQ(result.failure, c.failure);
        const QString told = compactFailureText(result);
        EXPECT_TRUE(told.startsWith("The catalogue ")) << told.toStdString();
        EXPECT_TRUE(told.contains("stays as it was and nothing was lost")) << told.toStdString();
        EXPECT_FALSE(data->db.isOpen());
        EXPECT_EQ(QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256), hash);
        if (c.step != CompactStep::RemoveStale) expectNoLeftovers(catalogue.folder());
        QFile::remove(temp());
        openData();
        EXPECT_EQ(contents(), before);
    }
}

// A read the disk fails as the catalogue is compacted, by the program's connection as it copies the catalogue
// or by the check's as it opens the catalogue or reads its pages (the engine's check reports a page it could
// not read as damage found, never asking the system why), is told by the system's reason (a network disk
// that stopped answering): never as damage, nor as an error the program does not know. The catalogue stays as
// it was.
TEST_F(CompactionTest, AReadTheDiskFailsIsToldByTheSystemsReason) {
    fill();
    const QString before = contents();
    data.reset();
    // The reads of the catalogue an open makes: the compaction's come after them.
    int opening = 0;
    {
        const FailingReads counting(catalogue.path(), FailingReads::Nth{0});
        openData();
        opening = FailingReads::reads();
    }
    using Opened = FailingReads::Opened;
    const struct {
        const char* name;
        int read;       // which of the reads of the connections it fails (the first is 1)
        Opened through; // the program's connection, opened after the disk begins to fail, or the check's
    } cases[] = {
        {"a page, as the program's connection copies it", opening + 10, Opened::Any},
        {"its header, as the check opens it", 1, Opened::ReadOnly},
        {"a page, as the check reads every page", 5, Opened::ReadOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data.reset();
        const QByteArray hash = hashOf(catalogue.path());
        CompactResult result;
        {
            const FailingReads disk(catalogue.path(), FailingReads::Nth{c.read}, ETIMEDOUT, c.through);
            openData();
            result = compactCatalogue(data->db);
            EXPECT_EQ(FailingReads::failed(), 1);
        }
        EXPECT_EQ(result.failure, CompactFailure::SystemError);
        EXPECT_EQ(compactFailureText(result),
                  "The catalogue could not be compacted because the system refused a step of it (Connection "
                  "timed out); it stays as it was and nothing was lost.");
        EXPECT_EQ(hashOf(catalogue.path()), hash);
        expectNoLeftovers(catalogue.folder());
        openData();
        EXPECT_EQ(contents(), before);
    }
}

// A call the system fails as the catalogue is compacted is told by what it can mean. A look failed with the
// error of a full disk is told as what the system said of the file or folder it met: only a write lacks room.
// A close may have lost what was written through the descriptor it closes (a network disk writes it back
// then, and a later flush need not tell that it failed): the engine's close of the copy it wrote is told, and
// the catalogue stays as it was; a close of what was only read, or of the catalogue the copy replaced once it
// is in its place, loses nothing: the catalogue is compacted.
TEST_F(CompactionTest, ACallTheSystemFailsIsToldByWhatItCanMean) {
    using FailingCalls::By;
    using FailingCalls::Kind;
    fill();
    const QString before = contents();
    const QString failedOn = "The catalogue could not be compacted because the system failed a call on \"";
    const QString nothingLost = "; it stays as it was and nothing was lost.";
    const struct {
        const char* name;
        By by;
        Kind kind;
        int error;
        QString on;
        int times;    // of the calls of that kind on it
        QString told; // "": compacted, and nothing told
    } cases[] = {
        {"the look at the marks of the catalogue's folder", By::Program, Kind::Mark, ENOSPC,
         catalogue.folder(), 1, failedOn + catalogue.folder() + "\": No space left on device" + nothingLost},
        {"the look at a log beside the catalogue", By::Program, Kind::Stat, ENOSPC, catalogue.path() + "-wal",
         1, failedOn + catalogue.path() + "-wal\": No space left on device" + nothingLost},
        {"the close of the copy, as the engine lets go of it", By::Engine, Kind::Close, EIO, temp(), 1000,
         failedOn + temp() + "\": the disk or device that holds it reported an input/output error" +
             nothingLost},
        {"the close of the copy, on a full disk", By::Engine, Kind::Close, ENOSPC, temp(), 1000,
         "The catalogue could not be compacted because the disk that holds it is full" + nothingLost},
        {"the closes of the catalogue, checked and let go", By::Engine, Kind::Close, EIO, catalogue.path(),
         1000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!data->db.isOpen()) openData();
        const QByteArray hash = hashOf(catalogue.path());
        CompactResult result;
        {
            const FailingCalls::Fault failing(c.by, c.kind, 1, c.error, c.times, c.on);
            result = compactCatalogue(data->db);
            EXPECT_TRUE(FailingCalls::Fault::failed());
        }
        EXPECT_EQ(compactFailureText(result), c.told);
        EXPECT_EQ(result.compacted(), c.told.isEmpty());
        if (!c.told.isEmpty()) {
            EXPECT_EQ(hashOf(catalogue.path()), hash);
        }
        expectNoLeftovers(catalogue.folder());
        openData();
        EXPECT_EQ(contents(), before);
    }
}

// The engine at work on two threads at once as the catalogue is compacted: the copy written on the program's
// thread, the catalogue checked on a thread of its own, each failing a call once. Which of the copy's calls
// fails, and in what order the two fail: the check's read fails once the engine kept the copy's failure, and,
// where the copy's failure stops the copy, before that failure is told.
struct TwoThreads {
    enum class Copy { WriteStopsIt, UnlockGotOver };
    static inline Copy copyFails = Copy::WriteStopsIt;
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline std::thread::id program;
    static inline std::string catalogue, copy;
    // The check opened the catalogue; the copy's call failed, and the engine went on after that failure (it
    // kept it by then); the check's reads failed, and the engine went on after the first.
    static inline bool checkOpened = false, copyFailed = false, copyWentOn = false, checkFailed = false,
                       checkWentOn = false, waitedTooLong = false;

    static void reset(Copy fails, const QString& catalogueAt, const QString& copyAt) {
        const std::lock_guard<std::mutex> lock(mutex);
        copyFails = fails;
        program = std::this_thread::get_id();
        catalogue = QFile::encodeName(catalogueAt).toStdString();
        copy = QFile::encodeName(copyAt).toStdString();
        checkOpened = copyFailed = copyWentOn = checkFailed = checkWentOn = waitedTooLong = false;
    }
    // Waits, within a bound, for what the other thread does.
    static void awaitIt(std::unique_lock<std::mutex>& lock, const bool& what) {
        if (!changed.wait_for(lock, std::chrono::seconds(60), [&] { return what; })) waitedTooLong = true;
    }
    static bool onProgram() { return SystemCalls::byEngine() && std::this_thread::get_id() == program; }
    static bool onCheck() { return SystemCalls::byEngine() && std::this_thread::get_id() != program; }
    // A call of the engine's after a failure on the same thread: the engine kept that failure by then.
    static void called() {
        std::unique_lock<std::mutex> lock(mutex);
        if (onCheck() && checkFailed && !checkWentOn) {
            checkWentOn = true;
            changed.notify_all();
        }
        if (onProgram() && copyFailed && !copyWentOn) {
            copyWentOn = true;
            changed.notify_all();
            if (copyFails == Copy::WriteStopsIt) awaitIt(lock, checkWentOn);
        }
    }
    // Whether this call of the copy's is the one to fail.
    static bool copyCallFails(int fd, Copy which) {
        if (!onProgram() || SystemCalls::fileOf(fd) != copy) return false;
        const std::lock_guard<std::mutex> lock(mutex);
        if (copyFails != which || !checkOpened || copyFailed) return false;
        copyFailed = true;
        errno = EIO;
        return true;
    }
    static const SystemCalls::Table& table() {
        static const SystemCalls::Table calls = [] {
            SystemCalls::Table t = SystemCalls::systemTable();
            t.open = [](const char* path, int flags, mode_t mode) {
                called();
                // The check's connection is opened on the program's thread, the copy being made.
                if (onProgram() && path == catalogue) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    checkOpened = true;
                }
                return SystemCalls::systemTable().open(path, flags, mode);
            };
            t.pwrite = [](int fd, const void* buffer, size_t count, off_t at) -> ssize_t {
                called();
                if (copyCallFails(fd, Copy::WriteStopsIt)) return -1;
                return SystemCalls::systemTable().pwrite(fd, buffer, count, at);
            };
            t.fcntl = [](int fd, int command, void* arg) {
                called();
                // The lock of the whole copy let go as a statement ends, which the engine gets over.
                const auto* lock = static_cast<const struct flock*>(arg);
                if (command == F_SETLK && lock->l_type == F_UNLCK && lock->l_start == 0 && lock->l_len == 0 &&
                    copyCallFails(fd, Copy::UnlockGotOver))
                    return -1;
                return SystemCalls::systemTable().fcntl(fd, command, arg);
            };
            t.pread = [](int fd, void* buffer, size_t count, off_t at) -> ssize_t {
                called();
                // Every read of the check's from then on: a page read alone, where a piece read ahead of it
                // failed, fails too.
                if (onCheck() && SystemCalls::fileOf(fd) == catalogue) {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (!checkFailed) awaitIt(lock, copyWentOn);
                    checkFailed = true;
                    errno = ENOMEM;
                    return -1;
                }
                return SystemCalls::systemTable().pread(fd, buffer, count, at);
            };
            t.stat = [](const char* path, struct stat* st) {
                called();
                return SystemCalls::systemTable().stat(path, st);
            };
            t.lstat = [](const char* path, struct stat* st) {
                called();
                return SystemCalls::systemTable().lstat(path, st);
            };
            t.fstat = [](int fd, struct stat* st) {
                called();
                return SystemCalls::systemTable().fstat(fd, st);
            };
            t.unlink = [](const char* path) {
                called();
                return SystemCalls::systemTable().unlink(path);
            };
            t.close = [](int fd) {
                called();
                return SystemCalls::systemTable().close(fd);
            };
            return t;
        }();
        return calls;
    }
};

// Each failure is told as its own work's, with the file that work met: the copy's write, which stops the
// copy, though the check's read failed after it; the check's read, once the copy went on past a call of its
// own the system failed (the lock of the copy it let go).
TEST_F(CompactionTest, AFailureIsToldWithTheFileOfTheWorkThatMetIt) {
    fill();
    const QString before = contents();
    const struct {
        const char* name;
        TwoThreads::Copy copyFails;
        QString told;
    } cases[] = {
        {"the copy's write", TwoThreads::Copy::WriteStopsIt,
         "The catalogue could not be compacted because the system failed a call on \"" + temp() +
             "\": the disk or device that holds it reported an input/output error; it stays as it was and "
             "nothing was lost."},
        {"the check's read", TwoThreads::Copy::UnlockGotOver,
         "The catalogue could not be compacted because the system failed a call on \"" + catalogue.path() +
             "\": Cannot allocate memory; it stays as it was and nothing was lost."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!data->db.isOpen()) openData();
        const QByteArray hash = hashOf(catalogue.path());
        TwoThreads::reset(c.copyFails, data->db.filePath(), temp());
        SystemCalls::replaceTable(TwoThreads::table());
        const CompactResult result = compactCatalogue(data->db);
        SystemCalls::replaceTable(SystemCalls::systemTable());
        EXPECT_TRUE(TwoThreads::copyWentOn);
        EXPECT_TRUE(TwoThreads::checkFailed);
        EXPECT_FALSE(TwoThreads::waitedTooLong);
        EXPECT_EQ(compactFailureText(result), c.told);
        EXPECT_EQ(hashOf(catalogue.path()), hash);
        expectNoLeftovers(catalogue.folder());
    }
    openData();
    EXPECT_EQ(contents(), before);
}

TEST_F(CompactionTest, ACopyThatCannotBeWrittenChangesNothing) {
    fill();
    // The temporary name is taken by a folder, which is not removed: the copy cannot be made, and the result
    // names what is in the way.
    QDir(catalogue.folder()).mkdir("VQTemp.mdb");
    const QByteArray hash = QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256);
    const CompactResult result = compactCatalogue(data->db);
    EXPECT_EQ(result.failure, CompactFailure::LeftoverInTheWay);
    EXPECT_EQ(result.leftover, temp());
    EXPECT_TRUE(QFileInfo(temp()).isDir());
    EXPECT_EQ(QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256), hash);
    EXPECT_TRUE(QFile::exists(catalogue.path()));
}

TEST_F(CompactionTest, KeepsTheFilesModeAndOwner) {
    fill();
    ASSERT_EQ(::chmod(QFile::encodeName(catalogue.path()).constData(), 0600), 0);
    // Another owner can only be given (and kept) by the superuser.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(catalogue.path()).constData(), 4321, 4322), 0);
    }
    struct stat before {};
    ::stat(QFile::encodeName(catalogue.path()).constData(), &before);
    ASSERT_TRUE(compactCatalogue(data->db).compacted());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(catalogue.path()).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // it is the compacted copy
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST_F(CompactionTest, ALinkedCatalogueIsCompactedWhereTheLinkPoints) {
    // The catalogue lives in another folder; the program's folder holds a link to it.
    QTemporaryDir program;
    const QString link = QDir(program.path()).filePath("DataVQ.mdb");
    ASSERT_TRUE(QFile::link(catalogue.path(), link));
    fill();
    const QString before = contents();
    const qint64 size = QFileInfo(catalogue.path()).size();
    data.reset();
    data = std::make_unique<DataLayer>();
    ASSERT_EQ(data->openCatalogue(program.path()), "");
    ASSERT_TRUE(compactCatalogue(data->db).compacted());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), catalogue.path());
    EXPECT_LT(QFileInfo(catalogue.path()).size(), size);
    expectNoLeftovers(program.path());
    expectNoLeftovers(catalogue.folder());
    openData();
    EXPECT_EQ(contents(), before);
}

// A backup put in the catalogue's place while the program runs (mv backup.mdb DataVQ.mdb): saves
// fail with a message that says the file changed, and compaction leaves the backup as it is.
TEST_F(CompactionTest, ARestoredBackupIsNeitherWrittenNorReplaced) {
    fill();
    const QString backup = QDir(catalogue.folder()).filePath("backup.mdb");
    ASSERT_TRUE(QFile::copy(catalogue.path(), backup));
    sql("INSERT INTO Compositor (Apellidos) VALUES ('after the backup')");
    ASSERT_EQ(
        ::rename(QFile::encodeName(backup).constData(), QFile::encodeName(catalogue.path()).constData()), 0);
    const QByteArray restored = hashOf(catalogue.path());

    try {
        sql("INSERT INTO Compositor (Apellidos) VALUES ('after the restore')");
        ADD_FAILURE() << "a save into the replaced file succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), SQLITE_READONLY_DBMOVED);
        const QString message = data->formBasesDatos.errorMessage(e.number());
        EXPECT_TRUE(message.startsWith("Has occurred Error: 1032\r\r")) << message.toStdString();
        EXPECT_TRUE(message.contains("was moved, replaced or changed by another program"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(catalogue.path())) << message.toStdString();
    }
    const CompactResult result = compactCatalogue(data->db);
    EXPECT_EQ(result.failure, CompactFailure::Replaced);
    EXPECT_FALSE(result.keptCopy.isEmpty());
    EXPECT_EQ(compactFailureText(result),
              "The catalogue was not compacted because the file \"" + catalogue.path() +
                  "\" was replaced or removed by another program while this one had it open; nothing was "
                  "written to what lies at that place now, and everything saved in this run is kept in \"" +
                  result.keptCopy + "\".");
    EXPECT_EQ(hashOf(catalogue.path()), restored);
    expectNoLeftovers(catalogue.folder());
    openData();
    EXPECT_EQ(scalar("SELECT count(*) FROM Compositor WHERE Apellidos LIKE 'after*'"), "0");
}

// A file moved over the catalogue while its compacted copy is made, found at the last look before the rename:
// the copy is not renamed over it, and the sentence names the copy that keeps what this run saved.
TEST_F(CompactionTest, AFileMovedInWhileTheCopyIsMadeIsToldWithTheCopyOfThisRun) {
    fill();
    const QString before = contents();
    const QString other = QDir(catalogue.folder()).filePath("other.mdb");
    ASSERT_EQ(Schema::createEmptyDatabase(other), "");
    const QByteArray moved = hashOf(other);
    const CompactResult result = compactCatalogue(data->db, {}, [&](CompactStep step) {
        if (step == CompactStep::Flush)
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(catalogue.path()).constData());
        return 0;
    });
    EXPECT_EQ(result.failure, CompactFailure::Replaced);
    ASSERT_FALSE(result.keptCopy.isEmpty());
    EXPECT_TRUE(compactFailureText(result).endsWith("everything saved in this run is kept in \"" +
                                                    result.keptCopy + "\"."))
        << compactFailureText(result).toStdString();
    EXPECT_EQ(hashOf(catalogue.path()), moved);
    expectNoLeftovers(catalogue.folder());
    QFile::remove(catalogue.path());
    ASSERT_TRUE(QFile::rename(result.keptCopy, catalogue.path()));
    openData();
    EXPECT_EQ(contents(), before);
}

// A log of changes another program left beside the catalogue, with no change of the file: no copy replaces a
// file a log would be replayed onto, and the Yes is told why.
TEST_F(CompactionTest, AStrayLogBesideTheCatalogueIsToldAndKeepsItAsItWas) {
    fill();
    QFile log(catalogue.path() + "-wal");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    const QByteArray hash = hashOf(catalogue.path());
    const CompactResult result = compactCatalogue(data->db);
    EXPECT_EQ(result.failure, CompactFailure::LogBeside);
    EXPECT_EQ(compactFailureText(result),
              "The catalogue was not compacted because another program left a log of changes, \"" +
                  catalogue.path() +
                  "-wal\", beside it, which would be written into the compacted copy; it stays as it was and "
                  "nothing was lost.");
    EXPECT_EQ(hashOf(catalogue.path()), hash);
    EXPECT_FALSE(QFileInfo::exists(temp()));
    QFile::remove(catalogue.path() + "-wal");
}

// Another program in the middle of a write: compaction waits for it a little, then gives up
// rather than lose what it commits.
TEST_F(CompactionTest, AnotherWriterKeepsCompactionOff) {
    fill();
    OtherProgram other(catalogue.path());
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE; INSERT INTO Obra (Nombre) VALUES ('Requiem')"), SQLITE_OK);
    const CompactResult result = compactCatalogue(data->db);
    EXPECT_EQ(result.failure, CompactFailure::InUse);
    EXPECT_TRUE(compactFailureText(result).contains("another program is using it"));
    EXPECT_EQ(other.exec("COMMIT"), SQLITE_OK);
    other.close();
    expectNoLeftovers(catalogue.folder());
    openData();
    EXPECT_EQ(scalar("SELECT count(*) FROM Obra WHERE Nombre = 'Requiem'"), "1");
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
}

// Another program switched the catalogue to write-ahead-log mode while this one ran: no copy is
// renamed over a file whose log lies beside it; what the log holds reaches the file.
TEST_F(CompactionTest, NoCopyReplacesAFileWithALogBesideIt) {
    fill();
    OtherProgram other(catalogue.path());
    ASSERT_EQ(other.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                         "INSERT INTO Obra (Nombre) VALUES ('Vespers')"),
              SQLITE_OK);
    ASSERT_TRUE(QFileInfo::exists(catalogue.path() + "-wal"));
    // That program still has the file open: in use.
    EXPECT_EQ(compactCatalogue(data->db).failure, CompactFailure::InUse);
    EXPECT_FALSE(QFileInfo::exists(temp()));
    // Whoever opens the file next reads it with the log beside it: they belong together.
    {
        OtherProgram next(catalogue.path());
        sqlite3_stmt* raw = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(next.db, "PRAGMA integrity_check", -1, &raw, nullptr), SQLITE_OK);
        Statement check(raw);
        ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
        EXPECT_EQ(check.columnText(0), "ok");
    }
    other.close();
    openData();
    EXPECT_EQ(scalar("SELECT count(*) FROM Obra WHERE Nombre = 'Vespers'"), "1");
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(scalar("PRAGMA journal_mode"), "delete");
}

// A catalogue damaged inside, its file whole, opens; at the end of the run it is not compacted: a copy would
// carry the damage (rows out of order come over as they are) or drop what it hides without a word (a page of
// no one's is left out, and the copy is sound). The user reads that it is damaged and what the check found,
// with the advice the open gives a damaged catalogue; the file is left byte for byte and no copy beside it.
TEST_F(CompactionTest, ADamagedCatalogueIsNeverCompacted) {
    using BadCatalogues::Damage;
    const struct {
        const char* name;
        Damage damage;
        QString found;
    } cases[] = {
        {"two cells swapped", Damage::SwappedCells,
         "the records of one of its tables are stored out of order, so that some of them can no longer be "
         "found"},
        {"a cell past the page's end", Damage::CellOffPage,
         "one of its pages is broken, so that the records on it cannot all be read"},
        {"a page of no one's", Damage::PageOfNoOne,
         "some of its pages belong nowhere or to two places at once"},
        {"a number in a text field", Damage::NumberInATextField,
         "a field of one of its records holds a value its table does not allow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue damaged;
        BadCatalogues::addComposers(damaged.path(), 300, "Composer");
        BadCatalogues::damage(damaged.path(), c.damage);
        DataLayer layer;
        ASSERT_EQ(layer.openCatalogue(damaged.folder()), "");
        const QByteArray before = hashOf(damaged.path());
        const CompactResult result = compactCatalogue(layer.db);
        EXPECT_EQ(result.failure, CompactFailure::Damaged);
        EXPECT_EQ(
            compactFailureText(result),
            "The catalogue was not compacted because the file \"" + damaged.path() +
                "\" is damaged: the engine's check of it found that " + c.found +
                ". A compacted copy would carry that damage into the catalogue or lose what it hides, so "
                "the file stays exactly as it was. Restore it from a copy.");
        EXPECT_FALSE(layer.db.isOpen());
        EXPECT_EQ(hashOf(damaged.path()), before);
        expectNoLeftovers(damaged.folder());
    }
}

// The engine stopping the copy or the check with error 11 or 26 (the file malformed, or not a database) is
// told as a damaged catalogue, never as an error the program does not know; and a sound copy kept beside the
// catalogue is named first, as the open names it.
TEST_F(CompactionTest, ErrorsOfAFileMalformedOrNotADatabaseAreToldAsDamage) {
    fill();
    const QString kept =
        QDir(catalogue.folder()).filePath("DataVQ.mdb as this program left it 2024-05-01 10.00");
    ASSERT_TRUE(QFile::copy(catalogue.path(), kept));
    const struct {
        CompactStep step;
        int error;
    } cases[] = {
        {CompactStep::Copy, SQLITE_CORRUPT},
        {CompactStep::Copy, SQLITE_NOTADB},
        {CompactStep::CheckCatalogue, SQLITE_CORRUPT_INDEX},
        {CompactStep::CheckCatalogue, SQLITE_NOTADB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(c.step) << ", error " << c.error);
        if (!data->db.isOpen()) openData();
        const QByteArray before = hashOf(catalogue.path());
        const CompactResult result =
            compactCatalogue(data->db, {}, [&](CompactStep s) { return s == c.step ? c.error : 0; });
        EXPECT_EQ(result.failure, CompactFailure::Damaged);
        EXPECT_EQ(
            compactFailureText(result),
            "The catalogue was not compacted because the file \"" + catalogue.path() +
                "\" is damaged: the engine's check of it found that part of it cannot be read as a "
                "catalogue. A compacted copy would carry that damage into the catalogue or lose what it "
                "hides, so the file stays exactly as it was. A sound copy of the catalogue is kept beside "
                "it as \"" +
                kept + "\": put that copy in the place of \"" + catalogue.path() +
                "\" first, and restore the catalogue from a backup only if that copy lacks records you "
                "need.");
        EXPECT_EQ(hashOf(catalogue.path()), before);
        expectNoLeftovers(catalogue.folder());
    }
}

// The catalogue itself bears the copy's name (the program's folder holds a link to it): it is never taken for
// a copy left behind, neither at the start nor by the compaction, which is refused with what is in the way.
TEST_F(CompactionTest, ACatalogueNamedAsTheCopyIsNeverRemoved) {
    QTemporaryDir program, elsewhere;
    const QString named = QDir(elsewhere.path()).filePath("VQTemp.mdb");
    ASSERT_TRUE(QFile::copy(catalogue.path(), named));
    ASSERT_TRUE(QFile::link(named, QDir(program.path()).filePath("DataVQ.mdb")));
    DataLayer layer;
    ASSERT_EQ(layer.openCatalogue(program.path()), "");
    const QByteArray before = hashOf(named);
    EXPECT_EQ(removeLeftoverCopy(layer.db), named);
    ASSERT_TRUE(QFileInfo::exists(named));
    const CompactResult result = compactCatalogue(layer.db);
    EXPECT_EQ(result.failure, CompactFailure::LeftoverInTheWay);
    EXPECT_EQ(hashOf(named), before);
}

} // namespace
