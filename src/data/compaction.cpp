#include "compaction.h"

#include "catalogue_check.h"

#include "database.h"
#include "kinds.h"
#include "sentences.h"
#include "sqlite_file.h"

#include "base/aside.h"
#include "engine_calls.h"
#include "read_ahead.h"
#include "system_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Sys = SystemCalls;

namespace {

const char* const TempName = "VQTemp.mdb";
// The copy's progress is looked at every this many steps of SQLite's virtual machine: a few thousand
// times a second, too seldom to slow it.
constexpr int ProgressEvery = 1000;
// The share of the copy made when the catalogue's check starts. The check takes about half as long as the
// copy, flushing the copy about a third to a half: started then, the check ends about when the flush does,
// and runs beside the copy's work as little as it can (on a busy machine the two share one processor's time).
constexpr double CheckStartsAt = 0.8;

CompactResult failure(CompactFailure why, int code = 0) {
    CompactResult result;
    result.failure = why;
    result.code = code;
    return result;
}

// A call the system failed on a file or folder (met: "" where it is not known), told by what it said.
CompactResult callFailed(int error, const QString& met) {
    if (met.isEmpty()) return failure(CompactFailure::SystemError, error);
    CompactResult result = failure(CompactFailure::CallFailed, error);
    result.met = met;
    return result;
}

// What an error of the system on a call on file means for the user: the disk is full, the folder cannot be
// written (as the system says of it when asked), or a call that failed, told by the system's reason.
CompactResult fromErrno(int error, const QString& file) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return failure(CompactFailure::DiskFull);
    case EACCES:
    case EPERM:
    case EROFS: {
        // A folder this user may write, on a disk that may be written, refused nothing: the call failed once.
        const QString folder = QFileInfo(file).absolutePath();
        if (file.isEmpty() || Sys::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            return failure(CompactFailure::NotWritable);
        return callFailed(error, file);
    }
    default:
        return callFailed(error, file);
    }
}

// The same of a look or a read the system failed on file: a full disk it tells of is no lack of room for the
// copy (only a write takes room), but the disk's error, told with the file.
CompactResult lookFailed(int error, const QString& file) {
    if (error == ENOSPC || error == EDQUOT) return callFailed(error, file);
    return fromErrno(error, file);
}

// What the engine's check found wrong with a file, in its words, as the user reads it.
Sentences::Damage damageOf(const QString& found) {
    using D = Sentences::Damage;
    auto says = [&](const char* words) { return found.contains(QLatin1String(words), Qt::CaseInsensitive); };
    if (says("out of order")) return D::RowsOutOfOrder;
    if (says("never used") || says("2nd reference") || says("freelist")) return D::PagesMisplaced;
    if (says(" value in ") || says("CHECK constraint")) return D::ValueNotAllowed;
    if (says("page")) return D::PageBroken; // a page, or a chain of them, that cannot be read as one
    return D::Unreadable;
}

CompactResult damaged(const QString& found = QString()) {
    CompactResult result = failure(CompactFailure::Damaged);
    result.damage = damageOf(found);
    return result;
}

// The same for an SQLite result code; an I/O error or a file it cannot open says it through the system's (the
// call the watch saw the system fail, when given). A file the engine finds malformed, or not a database at
// all, is damaged.
CompactResult fromSqlite(sqlite3* h, int rc, const EngineCalls::Watch* watch = nullptr) {
    switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return damaged();
    case SQLITE_FULL:
        return failure(CompactFailure::DiskFull);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return failure(CompactFailure::InUse);
    case SQLITE_READONLY:
        if (rc == SQLITE_READONLY_DBMOVED) return failure(CompactFailure::Replaced);
        // The engine opens a file it failed to open to be written for reading only: the call that failed is
        // what the system said.
        if (watch)
            if (const EngineCalls::Failure failed = watch->failure())
                return fromErrno(failed.error, failed.file);
        return failure(CompactFailure::NotWritable);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        // A read the engine's check could not make it reports as damage found, never asking the system why:
        // the program's layer kept the system's error.
        if (const SqliteFile::SystemError failed = SqliteFile::failureOf(h, rc, watch))
            return fromErrno(failed.error, failed.file);
        break;
    default:
        // An error of the engine's own behind which a call the system failed (a copy it could not look at).
        if (watch)
            if (const SqliteFile::SystemError failed = SqliteFile::failureOf(h, rc, watch))
                return fromErrno(failed.error, failed.file);
        break;
    }
    return failure(CompactFailure::EngineError, rc);
}

// Removes the temporary copy and its journal when present. Returns "" or the one that could not be removed,
// with the errno value in error (*looked: whether the call that failed was the look at whether it is there);
// fault lets tests make a removal fail. A catalogue that is itself named as the copy (reached through a link
// of another name) is never taken for one: it is in the way.
QString removeLeftovers(const QString& temp, const QString& catalogue, const std::function<int()>& fault,
                        int* error, bool* looked = nullptr) {
    // The journal goes even where the copy cannot.
    QString first;
    if (looked) *looked = false;
    for (const QString& left : {temp, temp + QStringLiteral("-journal")}) {
        int lookError = 0;
        const bool there = SqliteFile::exists(left, &lookError);
        if (lookError && first.isEmpty()) {
            if (error) *error = lookError;
            if (looked) *looked = true;
            first = left;
        }
        if (!there) continue;
        if (temp == catalogue) {
            if (error) *error = EEXIST;
            return left;
        }
        int e = fault ? fault() : 0;
        if (e == 0 && Sys::unlink(QFile::encodeName(left).constData()) != 0) e = errno;
        if (e != 0 && first.isEmpty()) {
            if (error) *error = e;
            first = left;
        }
    }
    return first;
}

// While the copy is made: the pages SQLite has read (the catalogue's, each once) against those it has to.
struct CopyWatch {
    sqlite3* h;
    const CompactProgress& progress;
    double pagesToRead;
    // Called once when the copy has come that far (a share).
    double nearlyDoneAt;
    std::function<void()> nearlyDone;

    static int report(void* self) {
        auto* w = static_cast<CopyWatch*>(self);
        int read = 0, highest = 0;
        sqlite3_db_status(w->h, SQLITE_DBSTATUS_CACHE_MISS, &read, &highest, 0);
        const double done = std::clamp(read / w->pagesToRead, 0.0, 1.0);
        if (w->nearlyDone && done >= w->nearlyDoneAt) std::exchange(w->nearlyDone, {})();
        if (w->progress) w->progress(done);
        return 0; // never stops the copy
    }
};

// Every value of the rows a query returns, with its type, byte for byte; *code, the engine's result code
// where it stopped with an error.
QByteArray rowsOf(sqlite3* db, const QString& sql, bool* ok, int* code) {
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    *ok = false;
    if (sqlite3_prepare_v2(db, text.constData(), -1, &raw, nullptr) != SQLITE_OK) {
        *code = sqlite3_extended_errcode(db);
        return {};
    }
    Statement st(raw);
    QByteArray out;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(raw); ++c) {
            const int type = sqlite3_column_type(raw, c);
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(raw, c));
            const int n = sqlite3_column_bytes(raw, c);
            out += char('0' + type);
            out += QByteArray::number(n) + ':';
            if (type == SQLITE_INTEGER)
                out += QByteArray::number(sqlite3_column_int64(raw, c));
            else if (bytes)
                out.append(bytes, n);
        }
        out += '\n';
    }
    *ok = rc == SQLITE_DONE;
    if (!*ok) *code = sqlite3_extended_errcode(db);
    return out;
}

// How often a wait for work aside lets the windows repaint.
constexpr std::chrono::milliseconds RepaintEvery{20};

// The progress that lets the windows repaint while work aside goes on; none when there is no progress to
// tell.
std::function<void()> repainting(const CompactProgress& progress) {
    if (!progress) return {};
    return [&progress] { progress(1); };
}

// The engine's check of the catalogue itself (quick_check): a damaged file must not be compacted, and its
// copy cannot tell it (VACUUM INTO copies rows stored out of order as they come, and leaves out pages that
// belong nowhere). The check reads every page twice, taking about half as long as the copy: it is made on a
// connection and a thread of its own as the copy ends and while it goes to the disk. That connection reads
// the file as it lies, without locks, while the catalogue's own connection holds the exclusive lock that
// keeps every writer out; the engine closes its descriptor only once that lock goes, so no lock of this
// process on the file is dropped meanwhile. It is closed on its thread too: what it let go is given back to
// the system page by page.
class EngineCheck {
  public:
    // fault: an SQLite result code the check stops with instead (0: it runs).
    // The engine's calls are watched where they are made: the open on this thread, the check on its own.
    EngineCheck(const QString& path, int fault) {
        const EngineCalls::Watch opening;
        const int opened = SqliteFile::openAsItLies(path, &conn_);
        std::optional<CompactResult> notOpened;
        if (opened != SQLITE_OK) notOpened = fromSqlite(conn_.get(), opened, &opening);
        running_.emplace([this, notOpened, fault] {
            const EngineCalls::Watch checking;
            CompactResult found = notOpened ? *notOpened : run(fault, checking);
            // A connection that only read: what the system fails as it is closed loses nothing.
            const std::lock_guard<std::mutex> held(closing_);
            conn_.close();
            return found;
        });
    }
    EngineCheck(const EngineCheck&) = delete;
    EngineCheck& operator=(const EngineCheck&) = delete;
    // A check no longer needed is stopped.
    ~EngineCheck() {
        {
            const std::lock_guard<std::mutex> held(closing_);
            if (conn_.get()) sqlite3_interrupt(conn_.get());
        }
        running_.reset();
    }

    // Waits for the check's end, letting the windows repaint meanwhile: "" found sound, or what kept the
    // catalogue from being compacted.
    CompactResult outcome(const CompactProgress& progress) {
        return running_->wait(repainting(progress), RepaintEvery);
    }

  private:
    CompactResult run(int fault, const EngineCalls::Watch& watch) {
        // A few pages of cache: the check reads each page once a pass, and a large cache only costs its
        // allocation.
        sqlite3_exec(conn_.get(), "PRAGMA cache_size=-128", nullptr, nullptr, nullptr);
        if (fault) return fromSqlite(conn_.get(), fault);
        int code = SQLITE_OK;
        QString words;
        switch (SqliteFile::quickCheck(conn_.get(), &code, &words)) {
        case SqliteFile::Soundness::Sound:
            return {};
        case SqliteFile::Soundness::Damaged:
            return damaged(words);
        case SqliteFile::Soundness::Unknown:
            break;
        }
        return fromSqlite(conn_.get(), code, &watch);
    }

    Connection conn_;
    std::mutex closing_; // the close on the check's thread against a stop from this one
    std::optional<Aside::Task<CompactResult>> running_;
};

// VACUUM INTO is SQLite's own copy: it reads every row through the catalogue's b-trees, writes every
// page through its pager into a file of its own (flushed by the compaction), and reports any error it meets
// on either side. A copy it reports as done holds every row, unless something outside SQLite lost what it
// wrote: a file cut short, pages never written, another file under that name. A full scan of the
// copy (integrity_check, or counting the rows of both files) would cost about as much as the copy
// again and catch no more of those. What is checked instead takes a few page reads:
//  - it passes the checks the open makes of a catalogue (the catalogue's schema), its size exactly its page
//    count times its page size, and its header agrees (SQLite's fixed bytes, the rollback-journal format,
//    the source's page size, a valid page count);
//  - it has the catalogue's schema object for object;
//  - sqlite_sequence holds the same last keys, so keys are never reused after compaction;
//  - every table's first and last rows, read from the root of its b-tree down both edges, are the
//    source's byte for byte.
// Nothing when the copy is sound, the copy found not sound, or a call the system failed as it was checked
// (which proves nothing of it).
CompactResult checkCopy(sqlite3* source, const QString& copyPath) {
    const CompactResult notSound = failure(CompactFailure::CopyNotSound);
    const QByteArray name = QFile::encodeName(copyPath);
    unsigned char header[100] = {};
    struct stat st {};
    {
        const int fd = Sys::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return lookFailed(errno, copyPath);
        int error = 0;
        ssize_t got = 0;
        if (Sys::fstat(fd, &st) != 0 || (got = Sys::pread(fd, header, sizeof header, 0)) < 0) error = errno;
        Sys::close(fd); // opened to be read: its close loses nothing
        if (error) return lookFailed(error, copyPath);
        if (got != sizeof header) return notSound;
    }
    // Read through the program's layer, which tells a read the disk fails as one.
    const EngineCalls::Watch watch;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READONLY, ReadAhead::vfsName());
    Connection copy;
    copy.reset(raw);
    if (rc != SQLITE_OK) return fromSqlite(copy.get(), rc, &watch);
    sqlite3_db_config(copy.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    const CatalogueCheck::Check found = CatalogueCheck::check(
        copy.get(), st.st_size, {CatalogueCheck::Size::Exact, CatalogueCheck::Engine::WhenLonger});
    if (found.kind == CatalogueCheck::Check::Unreadable) {
        if (const SqliteFile::SystemError failed = SqliteFile::failureOf(copy.get(), found.code, &watch))
            return fromErrno(failed.error, failed.file.isEmpty() ? copyPath : failed.file);
    }
    if (!found.sound() || found.pageSize <= 0 || found.expected <= 0) return notSound;
    const long long pages = found.expected / found.pageSize;
    if (std::memcmp(header, "SQLite format 3", 16) != 0 || header[18] != 1 || header[19] != 1 ||
        header[21] != 64 || header[22] != 32 || header[23] != 32)
        return notSound;
    if (SqliteFile::headerPageCount(header) != pages) return notSound;
    int code = SQLITE_OK;
    const qint64 pageSize = SqliteFile::queryNumber(source, "PRAGMA main.page_size", &code);
    if (code != SQLITE_OK) return fromSqlite(source, code, &watch);
    if (found.pageSize != pageSize) return notSound;
    // A statement the engine stopped with an error on either file tells that error.
    std::optional<CompactResult> stopped;
    auto same = [&](const QString& sql) {
        bool okSource = false, okCopy = false;
        int codeSource = SQLITE_OK, codeCopy = SQLITE_OK;
        const QByteArray a = rowsOf(source, sql, &okSource, &codeSource);
        const QByteArray b = rowsOf(copy.get(), sql, &okCopy, &codeCopy);
        if (!okSource || !okCopy) {
            const CompactResult failed =
                !okSource ? fromSqlite(source, codeSource, &watch) : fromSqlite(copy.get(), codeCopy, &watch);
            if (failed.failure != CompactFailure::Damaged) stopped = failed;
        }
        return okSource && okCopy && a == b;
    };
    const auto differs = [&](const QString& sql) { return !same(sql); };
    if (differs(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name")) ||
        differs(QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name")))
        return stopped.value_or(notSound);
    for (const KindDef& k : Kinds::all()) {
        const QString table = QStringLiteral("\"%1\"").arg(k.table);
        if (differs(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid LIMIT 1").arg(table)) ||
            differs(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid DESC LIMIT 1").arg(table)))
            return stopped.value_or(notSound);
    }
    return {};
}

QString failureText(const CompactResult& result) {
    using Sentences::NotCompacted;
    const QString catalogue = QDir::toNativeSeparators(result.catalogue);
    switch (result.failure) {
    case CompactFailure::None:
        break;
    case CompactFailure::DiskFull:
        return Sentences::notCompacted(NotCompacted::DiskFull);
    case CompactFailure::NotWritable:
        return Sentences::notCompacted(NotCompacted::NotWritable)
            .arg(QDir::toNativeSeparators(QFileInfo(result.catalogue).absolutePath()));
    case CompactFailure::LeftoverInTheWay:
        return Sentences::notCompacted(NotCompacted::LeftoverInTheWay)
            .arg(QDir::toNativeSeparators(result.leftover));
    case CompactFailure::InUse:
        return Sentences::notCompacted(NotCompacted::InUse);
    case CompactFailure::OwnerNotKept:
        return Sentences::notCompacted(NotCompacted::OwnerNotKept);
    case CompactFailure::Changed:
        return Sentences::notCompacted(NotCompacted::Changed).arg(catalogue);
    case CompactFailure::Cut:
        return Sentences::notCompacted(NotCompacted::Cut).arg(catalogue);
    case CompactFailure::Replaced:
        if (result.keptCopy.isEmpty()) return Sentences::notCompacted(NotCompacted::Replaced).arg(catalogue);
        return Sentences::notCompacted(NotCompacted::ReplacedKept)
                   .arg(catalogue, QDir::toNativeSeparators(result.keptCopy)) +
               result.keptCopyNotSynced;
    case CompactFailure::LogBeside:
        return Sentences::notCompacted(NotCompacted::LogBeside).arg(catalogue);
    case CompactFailure::CopyNotSound:
        return Sentences::notCompacted(NotCompacted::CopyNotSound);
    case CompactFailure::Marked:
        return Sentences::namingMarks(Sentences::notCompacted(NotCompacted::Marked),
                                      Sentences::notCompacted(NotCompacted::MarkedSeveral), result.marked);
    case CompactFailure::EngineError:
        return Sentences::notCompacted(NotCompacted::EngineError).arg(result.code);
    case CompactFailure::SystemError:
        return Sentences::notCompacted(NotCompacted::SystemError).arg(SqliteFile::systemReason(result.code));
    case CompactFailure::CallFailed:
        return Sentences::notCompacted(NotCompacted::CallFailed)
            .arg(QDir::toNativeSeparators(result.met), result.code == EIO
                                                           ? Sentences::open(Sentences::Open::FailedOnDevice)
                                                           : SqliteFile::systemReason(result.code));
    case CompactFailure::Damaged:
        // Ends as the open ends for a damaged catalogue: with the sound copy kept beside it, or a copy to
        // restore.
        return Sentences::notCompacted(NotCompacted::Damaged)
                   .arg(catalogue, Sentences::damage(result.damage)) +
               (result.soundCopy.isEmpty() ? Sentences::open(Sentences::Open::RestoreFromCopy)
                                           : ' ' + result.soundCopy);
    }
    return QString();
}

} // namespace

QString compactFailureText(const CompactResult& result) {
    using Sentences::NotCompacted;
    if (result.compacted())
        return result.notSynced
                   ? Sentences::notCompacted(NotCompacted::NotSynced)
                         .arg(QDir::toNativeSeparators(result.notSyncedFolder),
                              result.notSynced == EIO ? Sentences::open(Sentences::Open::FailedOnDevice)
                                                      : SqliteFile::systemReason(result.notSynced))
                   : QString();
    const QString told = failureText(result);
    if (result.copyLeft.isEmpty() || told.isEmpty()) return told;
    // A copy the mark keeps from being removed goes once the mark does: its own mark is named with its
    // remedy, and so is its journal's.
    const QString copy = QDir::toNativeSeparators(result.copyLeft);
    const SqliteFile::MarkedPaths& left = result.copyLeftMarked;
    if (!left.isEmpty())
        return told + ' ' +
               Sentences::namingMarks(Sentences::notCompacted(NotCompacted::CopyLeftItselfMarked),
                                      Sentences::notCompacted(NotCompacted::CopyLeftSeveralMarked), left);
    if (result.failure == CompactFailure::Marked && result.copyLeftError == EPERM)
        return told + ' ' + Sentences::notCompacted(NotCompacted::CopyLeftMarked).arg(copy);
    return told + ' ' +
           Sentences::notCompacted(NotCompacted::CopyLeft)
               .arg(copy, SqliteFile::systemReason(result.copyLeftError));
}

QString compactionTempPath(const Database& db) {
    return QFileInfo(db.filePath()).dir().filePath(QString::fromLatin1(TempName));
}

QString removeLeftoverCopy(const Database& db) {
    int error = 0;
    return removeLeftovers(compactionTempPath(db), db.filePath(), {}, &error);
}

namespace {

// The marks on the catalogue (looked at through the open file), its folder and the copy and its journal that
// keep the copy from taking its place, when any do: each is told. A look the system failed is told as that.
CompactResult markedResult(const Database& db) {
    const QString folder = QFileInfo(db.filePath()).absolutePath();
    const QString temp = compactionTempPath(db);
    SqliteFile::SystemError failed;
    SqliteFile::MarkedPaths marked =
        SqliteFile::marksOf({folder, temp, temp + QStringLiteral("-journal")}, &failed);
    if (failed) return lookFailed(failed.error, failed.file);
    int error = 0;
    const SqliteFile::Mark mark = SqliteFile::markOf(db.fileDescriptor(), &error);
    if (error) return lookFailed(error, db.filePath());
    if (mark != SqliteFile::Mark::None) marked.prepend({db.filePath(), mark});
    if (marked.isEmpty()) return {};
    CompactResult result = failure(CompactFailure::Marked);
    result.marked = marked;
    return result;
}

// What another program did to the file, when it did anything: replaced or removed it (what this run saved
// is then kept in a copy beside it), emptied or cut it short, or changed it. A look the system failed is told
// as that.
CompactResult changedResult(Database& db) {
    SqliteFile::SystemError failed;
    const bool changed = db.changedByAnotherProgram(&failed);
    if (failed) return lookFailed(failed.error, failed.file);
    if (!changed) return {};
    const Database::Rescue& rescue = db.checkPath();
    if (rescue.path != Database::Rescue::Path::Holds) {
        CompactResult result = failure(CompactFailure::Replaced);
        if (rescue.sound) {
            result.keptCopy = rescue.copy;
            result.keptCopyNotSynced = rescue.notSyncedText();
        }
        return result;
    }
    return failure(db.cutByAnotherProgram() ? CompactFailure::Cut : CompactFailure::Changed);
}

} // namespace

namespace {

// One compaction, step by step: each step returns nothing on success, or what kept the catalogue from being
// compacted (given up on: the copy removed, the database closed).
class Compaction {
  public:
    Compaction(Database& db, const CompactProgress& progress, const CompactFault& failAt)
        : db_(db), progress_(progress), failAt_(failAt), target_(db.filePath()), shown_(db.path()),
          temp_(compactionTempPath(db)) {}

    CompactResult run() {
        if (auto stopped = removeStale()) return *stopped;
        if (auto stopped = lock()) return *stopped;
        if (auto stopped = lookAtFile()) return *stopped;
        if (auto stopped = createCopy()) return *stopped;
        if (auto stopped = copy()) return *stopped;
        if (auto stopped = settleCopy()) return *stopped;
        return replace();
    }

  private:
    using Stopped = std::optional<CompactResult>;

    int fault(CompactStep step) const { return failAt_ ? failAt_(step) : 0; }

    CompactResult giveUp(CompactResult result) {
        // A copy the system does not let go (a mark set on the folder meanwhile) is named: the next open of
        // the catalogue removes it.
        int kept = 0;
        const QString left = tempIsOurs_ ? removeLeftovers(temp_, target_, {}, &kept) : QString();
        // Emptied, it takes no room meanwhile (the mark on a folder keeps its files' names, not their
        // contents).
        if (left == temp_)
            if (const int fd =
                    Sys::open(QFile::encodeName(temp_).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
                fd >= 0) {
                [[maybe_unused]] const int emptied =
                    Sys::ftruncate(fd, 0); // or not: it goes at the next open
                Sys::close(fd);
            }
        // A step the engine or the system stopped, because another program changed, replaced or removed the
        // file, is told as that change; a file found replaced at any step, with the copy that keeps this
        // run's saves. So is damage found in a file another program changed: that program's change may be it.
        // (A look the system failed as it was asked leaves the step's own reason.)
        const CompactFailure why = result.failure;
        const auto told = [](const CompactResult& r) {
            return !r.compacted() && r.failure != CompactFailure::CallFailed &&
                   r.failure != CompactFailure::SystemError;
        };
        if (why == CompactFailure::EngineError || why == CompactFailure::SystemError ||
            why == CompactFailure::CallFailed || why == CompactFailure::CopyNotSound ||
            why == CompactFailure::Replaced || why == CompactFailure::Damaged)
            if (CompactResult changed = changedResult(db_); told(changed)) result = changed;
        // A step the system refused while the file or its folder carries a mark was refused by the mark,
        // however the refusal came back (a file that cannot be made, written, renamed or found).
        if (result.failure == why &&
            (why == CompactFailure::NotWritable || why == CompactFailure::SystemError ||
             why == CompactFailure::CallFailed || why == CompactFailure::EngineError))
            if (CompactResult marked = markedResult(db_); told(marked)) result = marked;
        if (result.failure == CompactFailure::Damaged)
            result.soundCopy = Database::soundCopyFirst(target_, QDir::toNativeSeparators(shown_));
        result.copyLeft = left;
        result.copyLeftError = left.isEmpty() ? 0 : kept;
        if (!left.isEmpty())
            result.copyLeftMarked = SqliteFile::marksOf({temp_, temp_ + QStringLiteral("-journal")});
        db_.close();
        result.catalogue = shown_;
        return result;
    }

    // A copy (or its journal) left by an earlier run would make the copy fail for ever. One the folder keeps
    // is told as the folder; any other (a folder of that name, a file of another user in a shared folder)
    // by its name.
    Stopped removeStale() {
        int error = 0;
        bool looked = false;
        const QString stale = removeLeftovers(
            temp_, target_, [&] { return fault(CompactStep::RemoveStale); }, &error, &looked);
        if (stale.isEmpty()) return std::nullopt;
        // A look that failed is no leftover in the way.
        if (looked) return giveUp(lookFailed(error, stale));
        CompactResult result = fromErrno(error, stale);
        // A copy left marked is told as its mark, not as its folder; so is its journal, and so is any other
        // mark in the way (the catalogue's): every one at once.
        SqliteFile::SystemError failed;
        const bool marked =
            !SqliteFile::marksOf({temp_, temp_ + QStringLiteral("-journal")}, &failed).isEmpty();
        if (failed) return giveUp(lookFailed(failed.error, failed.file));
        if (marked) {
            result = markedResult(db_);
        } else if (result.failure != CompactFailure::NotWritable &&
                   result.failure != CompactFailure::CallFailed) {
            result = failure(CompactFailure::LeftoverInTheWay);
            result.leftover = stale;
        } else if (result.failure == CompactFailure::CallFailed &&
                   (error == EEXIST || error == EISDIR || error == ENOTEMPTY || error == EBUSY)) {
            // Something of another kind, or the catalogue itself, in the copy's place.
            result = failure(CompactFailure::LeftoverInTheWay);
            result.leftover = stale;
        }
        return giveUp(result);
    }

    // From here to the rename no other connection may write the catalogue: what it wrote after the
    // copy was made would be lost. The exclusive lock is kept, once taken, until the connection closes.
    // The transaction that takes it is rolled back: committed, it would write the header of a file another
    // program emptied, before the check below finds the file changed.
    Stopped lock() {
        sqlite3* h = db_.handle();
        for (sqlite3_stmt* s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s))
            sqlite3_reset(s);
        // The copy is made as the sqlite3 shell makes it, with SQLite's default page cache (the copy gets
        // a cache of the catalogue's size, and the large one the program browses with makes VACUUM INTO
        // half as slow again) and plain reads instead of the memory map; but it is not flushed by the engine:
        // the compaction flushes it itself, while the catalogue is checked.
        int rc = fault(CompactStep::Lock);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(
                h,
                "PRAGMA main.cache_size=-2000; PRAGMA main.mmap_size=0; PRAGMA main.synchronous=OFF; "
                "PRAGMA main.locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; ROLLBACK;",
                nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return std::nullopt;
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        return giveUp(fromSqlite(h, rc));
    }

    // Whether the path holds the file this run opened. A look the system failed (kept in lookFailed_) proves
    // no other file there.
    bool pathHoldsOpenedFile() {
        struct stat now {};
        if (Sys::stat(QFile::encodeName(target_).constData(), &now) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) lookFailed_ = {errno, target_};
            return false;
        }
        return now.st_dev == opened_.st_dev && now.st_ino == opened_.st_ino;
    }
    // The file found replaced, or the system's error of the look that failed.
    CompactResult replacedOrFailed() const {
        return lookFailed_ ? lookFailed(lookFailed_.error, lookFailed_.file)
                           : failure(CompactFailure::Replaced);
    }
    // Whether a write-ahead log lies beside the file (a look the system failed: lookFailed_).
    bool logBeside() {
        const QString log = target_ + QStringLiteral("-wal");
        int error = 0;
        const bool there = SqliteFile::exists(log, &error);
        if (error) lookFailed_ = {error, log};
        return there;
    }
    // The log found beside the file, or the system's error of the look that failed.
    CompactResult logOrFailed() const {
        return lookFailed_ ? lookFailed(lookFailed_.error, lookFailed_.file)
                           : failure(CompactFailure::LogBeside);
    }

    // The path must still hold the file this run opened (a backup may have been put in its place), and no
    // write-ahead log may lie beside it to be replayed onto the copy. Nor is a file another program changed
    // while this one ran written by it. A mark that keeps the copy from taking the catalogue's place is found
    // before the copy is made.
    Stopped lookAtFile() {
        if (Sys::fstat(db_.fileDescriptor(), &opened_) != 0) return giveUp(lookFailed(errno, target_));
        if (CompactResult changed = changedResult(db_); !changed.compacted()) return giveUp(changed);
        if (!pathHoldsOpenedFile()) return giveUp(replacedOrFailed());
        if (logBeside() || lookFailed_) return giveUp(logOrFailed());
        if (CompactResult marked = markedResult(db_); !marked.compacted()) return giveUp(marked);
        return std::nullopt;
    }

    // The copy is made in a file created here, private until it gets the catalogue's own mode.
    Stopped createCopy() {
        const int error = fault(CompactStep::Create);
        const int fd =
            error ? -1
                  : Sys::open(QFile::encodeName(temp_).constData(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd < 0) return giveUp(fromErrno(error ? error : errno, temp_));
        tempIsOurs_ = true;
        if (Sys::close(fd) != 0) return giveUp(fromErrno(errno, temp_));
        return std::nullopt;
    }

    // The catalogue's own check, on the very file this run opened (its path looked at before and after it
    // is opened). It runs while the copy goes to the disk: the time the copy waits on the disk is the
    // check's. It starts as the copy nears its end, to end about when the copy is flushed.
    bool startCheck() {
        if (check_) return checkOnOpenedFile_;
        if (!pathHoldsOpenedFile()) return false;
        check_ = std::make_unique<EngineCheck>(target_, fault(CompactStep::CheckCatalogue));
        checkOnOpenedFile_ = pathHoldsOpenedFile();
        return checkOnOpenedFile_;
    }

    Stopped copy() {
        sqlite3* h = db_.handle();
        const QByteArray vacuum = QStringLiteral("VACUUM INTO '%1'")
                                      .arg(QString(temp_).replace('\'', QLatin1String("''")))
                                      .toUtf8();
        int rc = fault(CompactStep::Copy);
        const EngineCalls::Watch watch;
        if (rc == SQLITE_OK) {
            // Every page of the catalogue's tables and indexes is read once from the file (the cache emptied
            // first), so the pages read tell how far the copy is.
            const long long pagesInUse =
                SqliteFile::queryNumber(h, "PRAGMA main.page_count") -
                std::max(0LL, SqliteFile::queryNumber(h, "PRAGMA main.freelist_count"));
            CopyWatch watch{h, progress_, static_cast<double>(std::max(1LL, pagesInUse)), CheckStartsAt,
                            [&] { startCheck(); }};
            sqlite3_db_release_memory(h);
            int read = 0, highest = 0;
            sqlite3_db_status(h, SQLITE_DBSTATUS_CACHE_MISS, &read, &highest, 1);
            if (progress_) progress_(0);
            sqlite3_progress_handler(h, ProgressEvery, &CopyWatch::report, &watch);
            rc = sqlite3_exec(h, vacuum.constData(), nullptr, nullptr, nullptr);
            sqlite3_progress_handler(h, 0, nullptr, nullptr);
        }
        if (rc != SQLITE_OK) {
            // A copy the engine stopped on a malformed file: what the check finds is what the user reads.
            CompactResult stopped = fromSqlite(h, rc, &watch);
            if (stopped.failure == CompactFailure::Damaged && startCheck())
                if (CompactResult checked = check_->outcome(progress_);
                    checked.failure == CompactFailure::Damaged)
                    stopped = checked;
            return giveUp(stopped);
        }
        // The engine lets go of the copy it wrote with a close whose failure it does not report: what it
        // wrote may not have reached the disk (a network disk writes it back as the file is closed, and a
        // flush made later on another descriptor need not tell that it failed). Its close is its last call on
        // the copy. (What else it got over meanwhile loses nothing: a lock of the copy it could not let go,
        // a look it makes again or does without.)
        if (const EngineCalls::Failure failed = watch.failure();
            failed && failed.call == QLatin1String("close") && failed.file == temp_)
            return giveUp(fromErrno(failed.error, temp_));
        if (progress_) progress_(1);
        if (!startCheck()) return giveUp(replacedOrFailed());
        return std::nullopt;
    }

    // The copy takes the catalogue's mode and owner (a copy whose owner would change is not used) and is
    // flushed, the windows repainting meanwhile; then the catalogue's check and the copy's are looked at.
    Stopped settleCopy() {
        bool ownerKept = true;
        int error = 0;
        {
            const int fd = Sys::open(QFile::encodeName(temp_).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            struct stat st {};
            error = fd < 0 || Sys::fstat(fd, &st) != 0 ? errno : fault(CompactStep::Flush);
            if (!error && fault(CompactStep::Owner))
                ownerKept = false;
            else if (!error && (st.st_uid != opened_.st_uid || st.st_gid != opened_.st_gid)) {
                // The system's refusal to give the owner (EPERM) is its answer; any other error a failed
                // call.
                ownerKept = Sys::fchown(fd, opened_.st_uid, opened_.st_gid) == 0;
                if (!ownerKept && errno != EPERM && errno != EINVAL) {
                    error = errno;
                    ownerKept = true;
                }
            }
            if (!error && ownerKept && Sys::fchmod(fd, opened_.st_mode & 07777) != 0) error = errno;
            if (!error && ownerKept) {
                Aside::run([&] { error = Sys::fsync(fd) == 0 ? 0 : errno; }, repainting(progress_),
                           RepaintEvery);
            }
            if (fd >= 0 && Sys::close(fd) != 0 && !error) error = errno;
        }
        // Damage found in the catalogue comes first: it is what the user has to put right.
        if (CompactResult checked = check_->outcome(progress_); !checked.compacted()) return giveUp(checked);
        // An owner that cannot be given is no fault of the folder or the disk.
        if (!ownerKept) return giveUp(failure(CompactFailure::OwnerNotKept));
        if (error) return giveUp(fromErrno(error, temp_));
        if (fault(CompactStep::Check)) return giveUp(failure(CompactFailure::CopyNotSound));
        if (CompactResult checked = checkCopy(db_.handle(), temp_); !checked.compacted())
            return giveUp(checked);
        return std::nullopt;
    }

    // Looked at again at the last moment (a file moved into place takes no notice of SQLite's locks), the
    // copy is renamed over the catalogue.
    CompactResult replace() {
        if (!pathHoldsOpenedFile()) return giveUp(replacedOrFailed());
        if (logBeside() || lookFailed_) return giveUp(logOrFailed());
        int error = fault(CompactStep::Rename);
        if (!error &&
            Sys::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(target_).constData()) != 0)
            error = errno;
        if (error) return giveUp(fromErrno(error, temp_));
        tempIsOurs_ = false;
        // Renamed: the catalogue is the compacted copy. Where the disk did not confirm its folder, the rename
        // may not last: that is told.
        CompactResult result;
        result.catalogue = shown_;
        result.notSyncedFolder = QFileInfo(target_).absolutePath();
        result.notSynced = SqliteFile::syncFolder(result.notSyncedFolder);
        // What the system fails as the catalogue is let go (the engine's unlock, its close, a look it makes
        // as it closes; the close of the descriptor that locks it against a second copy) loses nothing: the
        // file let go is the one the copy replaced, of which nothing was written since its last save was
        // flushed, and every row of it is in the copy, flushed before the rename.
        db_.close();
        return result;
    }

    Database& db_;
    const CompactProgress& progress_;
    const CompactFault& failAt_;
    const QString target_, shown_, temp_;
    bool tempIsOurs_ = false;
    SqliteFile::SystemError lookFailed_;
    struct stat opened_ {};
    std::unique_ptr<EngineCheck> check_;
    bool checkOnOpenedFile_ = false;
};

} // namespace

CompactResult compactCatalogue(Database& db, const CompactProgress& progress, const CompactFault& failAt) {
    if (!db.isOpen()) return failure(CompactFailure::SystemError, EBADF);
    EngineCalls::forget();
    return Compaction(db, progress, failAt).run();
}
