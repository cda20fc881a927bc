#include "compaction.h"

#include "database.h"
#include "kinds.h"
#include "schema.h"
#include "sentences.h"
#include "sqlite_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const TempName = "VQTemp.mdb";
// The copy's progress is looked at every this many steps of SQLite's virtual machine: a few thousand
// times a second, too seldom to slow it.
constexpr int ProgressEvery = 1000;

CompactResult failure(CompactFailure why, int code = 0) {
    CompactResult result;
    result.failure = why;
    result.code = code;
    return result;
}

// What an error of the system means for the user: the disk is full, the folder cannot be written, or
// something else, which is told by the system's reason.
CompactResult fromErrno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return failure(CompactFailure::DiskFull);
    case EACCES:
    case EPERM:
    case EROFS:
        return failure(CompactFailure::NotWritable);
    default:
        return failure(CompactFailure::SystemError, error);
    }
}

// The same for an SQLite result code; an I/O error or a file it cannot open says it through the system's.
CompactResult fromSqlite(sqlite3* h, int rc) {
    switch (rc & 0xFF) {
    case SQLITE_FULL:
        return failure(CompactFailure::DiskFull);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return failure(CompactFailure::InUse);
    case SQLITE_READONLY:
        if (rc != SQLITE_READONLY_DBMOVED) return failure(CompactFailure::NotWritable);
        return failure(CompactFailure::Replaced);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        if (const int error = sqlite3_system_errno(h)) return fromErrno(error);
        break;
    default:
        break;
    }
    return failure(CompactFailure::EngineError, rc);
}

// Removes the temporary copy and its journal when present. Returns "" or the one that could not be removed,
// with the errno value in error; fault lets tests make a removal fail.
QString removeLeftovers(const QString& temp, const std::function<int()>& fault, int* error) {
    for (const QString& left : {temp, temp + QStringLiteral("-journal")}) {
        if (!SqliteFile::exists(left)) continue;
        int e = fault ? fault() : 0;
        if (e == 0 && ::unlink(QFile::encodeName(left).constData()) != 0) e = errno;
        if (e != 0) {
            if (error) *error = e;
            return left;
        }
    }
    return QString();
}

// While the copy is made: the pages SQLite has read (the catalogue's, each once) against those it has to.
struct CopyWatch {
    sqlite3* h;
    const CompactProgress& progress;
    double pagesToRead;

    static int report(void* self) {
        const auto* w = static_cast<const CopyWatch*>(self);
        int read = 0, highest = 0;
        sqlite3_db_status(w->h, SQLITE_DBSTATUS_CACHE_MISS, &read, &highest, 0);
        w->progress(std::clamp(read / w->pagesToRead, 0.0, 1.0));
        return 0; // never stops the copy
    }
};

// Every value of the rows a query returns, with its type, byte for byte.
QByteArray rowsOf(sqlite3* db, const QString& sql, bool* ok) {
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    *ok = false;
    if (sqlite3_prepare_v2(db, text.constData(), -1, &raw, nullptr) != SQLITE_OK) return {};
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
    return out;
}

long long pragmaNumber(sqlite3* db, const char* sql) {
    bool ok = false;
    const QByteArray row = rowsOf(db, QString::fromLatin1(sql), &ok);
    if (!ok) return -1;
    const int colon = row.indexOf(':');
    return colon < 0 ? -1 : row.mid(colon + 1).trimmed().toLongLong();
}

// VACUUM INTO is SQLite's own copy: it reads every row through the catalogue's b-trees, writes every
// page through its pager into a file of its own, syncs it, and reports any error it meets on either
// side. A copy it reports as done holds every row, unless something outside SQLite lost what it
// wrote: a file cut short, pages never written, another file under that name. A full scan of the
// copy (integrity_check, or counting the rows of both files) would cost about as much as the copy
// again and catch no more of those. What is checked instead takes a few page reads:
//  - the file is whole: its size is its page count times its page size, and its header agrees
//    (SQLite's fixed bytes, the rollback-journal format, the source's page size, a valid page count);
//  - it has the catalogue's schema, object for object, and passes the check made at open;
//  - sqlite_sequence holds the same last keys, so keys are never reused after compaction;
//  - every table's first and last rows, read from the root of its b-tree down both edges, are the
//    source's byte for byte.
bool copyIsSound(sqlite3* source, const QString& copyPath) {
    const QByteArray name = QFile::encodeName(copyPath);
    unsigned char header[100] = {};
    struct stat st {};
    {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        const bool read = ::fstat(fd, &st) == 0 && ::pread(fd, header, sizeof header, 0) == sizeof header;
        ::close(fd);
        if (!read) return false;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Connection copy;
    copy.reset(raw);
    if (rc != SQLITE_OK) return false;
    sqlite3_db_config(copy.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    const long long pageSize = pragmaNumber(copy.get(), "PRAGMA page_size");
    const long long pages = pragmaNumber(copy.get(), "PRAGMA page_count");
    if (pageSize <= 0 || pages <= 0 || pages * pageSize != static_cast<long long>(st.st_size)) return false;
    if (std::memcmp(header, "SQLite format 3", 16) != 0 || header[18] != 1 || header[19] != 1 ||
        header[21] != 64 || header[22] != 32 || header[23] != 32)
        return false;
    if (SqliteFile::headerPageCount(header) != pages) return false;
    if (pageSize != pragmaNumber(source, "PRAGMA main.page_size")) return false;

    if (Schema::check(copy.get()).kind != Schema::Problem::None) return false;
    auto same = [&](const QString& sql) {
        bool okSource = false, okCopy = false;
        const QByteArray a = rowsOf(source, sql, &okSource);
        const QByteArray b = rowsOf(copy.get(), sql, &okCopy);
        return okSource && okCopy && a == b;
    };
    if (!same(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name")) ||
        !same(QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name")))
        return false;
    for (const KindDef& k : Kinds::all()) {
        const QString table = QStringLiteral("\"%1\"").arg(k.table);
        if (!same(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid LIMIT 1").arg(table)) ||
            !same(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid DESC LIMIT 1").arg(table)))
            return false;
    }
    return true;
}

} // namespace

QString compactFailureText(const CompactResult& result) {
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
            .arg(catalogue, QDir::toNativeSeparators(result.keptCopy));
    case CompactFailure::LogBeside:
        return Sentences::notCompacted(NotCompacted::LogBeside).arg(catalogue);
    case CompactFailure::CopyNotSound:
        return Sentences::notCompacted(NotCompacted::CopyNotSound);
    case CompactFailure::Marked:
        return Sentences::notCompacted(NotCompacted::Marked)
            .arg(QDir::toNativeSeparators(result.marked), Sentences::marked(result.mark),
                 Sentences::unmark(result.mark));
    case CompactFailure::EngineError:
        return Sentences::notCompacted(NotCompacted::EngineError).arg(result.code);
    case CompactFailure::SystemError:
        return Sentences::notCompacted(NotCompacted::SystemError).arg(SqliteFile::systemReason(result.code));
    }
    return QString();
}

QString compactionTempPath(const Database& db) {
    return QFileInfo(db.filePath()).dir().filePath(QString::fromLatin1(TempName));
}

QString removeLeftoverCopy(const Database& db) {
    int error = 0;
    return removeLeftovers(compactionTempPath(db), {}, &error);
}

namespace {

// The mark on the catalogue (looked at through the open file) or its folder that keeps the copy from taking
// its place, when one does.
CompactResult markedResult(const Database& db) {
    const QString folder = QFileInfo(db.filePath()).absolutePath();
    for (const auto& [path, mark] : {std::pair{db.filePath(), SqliteFile::markOf(db.fileDescriptor())},
                                     std::pair{folder, SqliteFile::markOf(folder)}})
        if (mark != SqliteFile::Mark::None) {
            CompactResult result = failure(CompactFailure::Marked);
            result.marked = path;
            result.mark = mark;
            return result;
        }
    return {};
}

// What another program did to the file, when it did anything: replaced or removed it (what this run saved
// is then kept in a copy beside it), emptied or cut it short, or changed it.
CompactResult changedResult(Database& db) {
    if (!db.changedByAnotherProgram()) return {};
    const Database::Rescue& rescue = db.checkPath();
    if (rescue.path != Database::Rescue::Path::Holds) {
        CompactResult result = failure(CompactFailure::Replaced);
        if (rescue.sound) result.keptCopy = rescue.copy;
        return result;
    }
    return failure(db.cutByAnotherProgram() ? CompactFailure::Cut : CompactFailure::Changed);
}

} // namespace

CompactResult compactCatalogue(Database& db, const CompactProgress& progress, const CompactFault& failAt) {
    auto fault = [&](CompactStep step) { return failAt ? failAt(step) : 0; };
    if (!db.isOpen()) return failure(CompactFailure::SystemError, EBADF);
    const QString target = db.filePath();
    const QString shown = db.path();
    const QString temp = compactionTempPath(db);
    const QString tempJournal = temp + QStringLiteral("-journal");
    bool tempIsOurs = false;
    auto giveUp = [&](CompactResult result) {
        if (tempIsOurs) {
            QFile::remove(temp);
            QFile::remove(tempJournal);
        }
        // A step the engine or the system stopped, because another program changed, replaced or removed the
        // file, is told as that change; a file found replaced at any step, with the copy that keeps this run's
        // saves.
        if (result.failure == CompactFailure::EngineError || result.failure == CompactFailure::SystemError ||
            result.failure == CompactFailure::CopyNotSound || result.failure == CompactFailure::Replaced)
            if (CompactResult changed = changedResult(db); !changed.compacted()) result = changed;
        db.close();
        result.catalogue = shown;
        return result;
    };

    // A copy (or its journal) left by an earlier run would make the copy fail for ever. One the folder keeps
    // is told as the folder; any other (a folder of that name, a file of another user in a shared folder)
    // by its name.
    int error = 0;
    if (const QString stale = removeLeftovers(
            temp, [&] { return fault(CompactStep::RemoveStale); }, &error);
        !stale.isEmpty()) {
        CompactResult result = fromErrno(error);
        if (result.failure != CompactFailure::NotWritable) {
            result = failure(CompactFailure::LeftoverInTheWay);
            result.leftover = stale;
        }
        return giveUp(result);
    }

    // From here to the rename no other connection may write the catalogue: what it wrote after the
    // copy was made would be lost. The exclusive lock is kept, once taken, until the connection closes.
    // The transaction that takes it is rolled back: committed, it would write the header of a file another
    // program emptied, before the check below finds the file changed.
    sqlite3* h = db.handle();
    for (sqlite3_stmt* s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s))
        sqlite3_reset(s);
    // The copy is made as the sqlite3 shell makes it, with SQLite's default page cache (the copy gets
    // a cache of the catalogue's size, and the large one the program browses with makes VACUUM INTO
    // half as slow again) and plain reads instead of the memory map.
    int rc = fault(CompactStep::Lock);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h,
                          "PRAGMA main.cache_size=-2000; PRAGMA main.mmap_size=0; "
                          "PRAGMA main.locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; ROLLBACK;",
                          nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        return giveUp(fromSqlite(h, rc));
    }

    // The path must still hold the file this run opened (a backup may have been put in its place),
    // and no write-ahead log may lie beside it to be replayed onto the copy.
    struct stat opened {};
    if (::fstat(db.fileDescriptor(), &opened) != 0) return giveUp(fromErrno(errno));
    auto pathHoldsOpenedFile = [&] {
        struct stat now {};
        return ::stat(QFile::encodeName(target).constData(), &now) == 0 && now.st_dev == opened.st_dev &&
               now.st_ino == opened.st_ino;
    };
    auto logBeside = [&] { return SqliteFile::exists(target + QStringLiteral("-wal")); };
    // Nor is a file another program changed while this one ran written by it.
    if (CompactResult changed = changedResult(db); !changed.compacted()) return giveUp(changed);
    if (!pathHoldsOpenedFile()) return giveUp(failure(CompactFailure::Replaced));
    if (logBeside()) return giveUp(failure(CompactFailure::LogBeside));
    // A mark that keeps the copy from taking the catalogue's place is found before the copy is made.
    if (CompactResult marked = markedResult(db); !marked.compacted()) return giveUp(marked);

    // The copy is made in a file created here, private until it gets the catalogue's own mode.
    {
        error = fault(CompactStep::Create);
        const int fd = error
                           ? -1
                           : ::open(QFile::encodeName(temp).constData(),
                                    O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd < 0) return giveUp(fromErrno(error ? error : errno));
        ::close(fd);
        tempIsOurs = true;
    }
    const QByteArray vacuum =
        QStringLiteral("VACUUM INTO '%1'").arg(QString(temp).replace('\'', QLatin1String("''"))).toUtf8();
    rc = fault(CompactStep::Copy);
    if (rc == SQLITE_OK) {
        // Every page of the catalogue's tables and indexes is read once from the file (the cache emptied
        // first), so the pages read tell how far the copy is.
        const long long pagesInUse = pragmaNumber(h, "PRAGMA main.page_count") -
                                     std::max(0LL, pragmaNumber(h, "PRAGMA main.freelist_count"));
        CopyWatch watch{h, progress, static_cast<double>(std::max(1LL, pagesInUse))};
        if (progress) {
            sqlite3_db_release_memory(h);
            int read = 0, highest = 0;
            sqlite3_db_status(h, SQLITE_DBSTATUS_CACHE_MISS, &read, &highest, 1);
            progress(0);
            sqlite3_progress_handler(h, ProgressEvery, &CopyWatch::report, &watch);
        }
        rc = sqlite3_exec(h, vacuum.constData(), nullptr, nullptr, nullptr);
        if (progress) sqlite3_progress_handler(h, 0, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) return giveUp(fromSqlite(h, rc));
    if (progress) progress(1);
    if (fault(CompactStep::Check) || !copyIsSound(h, temp))
        return giveUp(failure(CompactFailure::CopyNotSound));

    // The copy takes the catalogue's mode and owner; a copy whose owner would change is not used.
    {
        const int fd = ::open(QFile::encodeName(temp).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        struct stat st {};
        error = fd < 0 || ::fstat(fd, &st) != 0 ? errno : fault(CompactStep::Flush);
        bool ownerKept = true;
        if (!error && fault(CompactStep::Owner))
            ownerKept = false;
        else if (!error && (st.st_uid != opened.st_uid || st.st_gid != opened.st_gid))
            ownerKept = ::fchown(fd, opened.st_uid, opened.st_gid) == 0;
        if (!error && ownerKept && (::fchmod(fd, opened.st_mode & 07777) != 0 || ::fsync(fd) != 0))
            error = errno;
        if (fd >= 0) ::close(fd);
        // An owner that cannot be given is no fault of the folder or the disk.
        if (!ownerKept) return giveUp(failure(CompactFailure::OwnerNotKept));
        if (error) return giveUp(fromErrno(error));
    }

    // Looked at again at the last moment: a file moved into place takes no notice of SQLite's locks.
    if (!pathHoldsOpenedFile()) return giveUp(failure(CompactFailure::Replaced));
    if (logBeside()) return giveUp(failure(CompactFailure::LogBeside));
    error = fault(CompactStep::Rename);
    if (!error && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error) {
        // A mark set meanwhile is told as the mark, not as the folder.
        if (error == EPERM)
            if (CompactResult marked = markedResult(db); !marked.compacted()) return giveUp(marked);
        return giveUp(fromErrno(error));
    }
    tempIsOurs = false;
    SqliteFile::syncFolder(QFileInfo(target).absolutePath());
    db.close();
    return {};
}
