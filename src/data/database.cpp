#include "database.h"

#include "errors.h"
#include "jet_text.h"
#include "read_ahead.h"
#include "record_source.h"
#include "schema.h"
#include "sentences.h"
#include "sqlite_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t MaxCachedStatements = 128;
}

Database::~Database() {
    close();
}

void Database::LockedFile::release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

namespace {

using Sentences::Open;

// Why a path that exists cannot be a catalogue file ("" for a regular file).
QString notARegularFile(mode_t mode) {
    if (S_ISREG(mode)) return QString();
    if (S_ISDIR(mode)) return Sentences::open(Open::IsAFolder);
    if (S_ISFIFO(mode)) return Sentences::open(Open::IsANamedPipe);
    if (S_ISCHR(mode) || S_ISBLK(mode)) return Sentences::open(Open::IsADevice);
    if (S_ISSOCK(mode)) return Sentences::open(Open::IsASocket);
    return Sentences::open(Open::IsNotARegularFile);
}

// The fixed parts of a SQLite file header that SQLite itself insists on.
bool headerIsSound(const unsigned char* h) {
    const unsigned pageSize = (unsigned(h[16]) << 8) | h[17];
    const bool sizeOk =
        pageSize == 1 || (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
    return sizeOk && (h[18] == 1 || h[18] == 2) && (h[19] == 1 || h[19] == 2) && h[21] == 64 && h[22] == 32 &&
           h[23] == 32;
}

QString pragmaText(sqlite3* db, const char* sql, int* rc) {
    sqlite3_stmt* raw = nullptr;
    *rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement st(raw);
    if (*rc != SQLITE_OK) return QString();
    *rc = sqlite3_step(st.get());
    if (*rc == SQLITE_ROW) {
        *rc = SQLITE_OK;
        return st.columnText(0);
    }
    if (*rc == SQLITE_DONE) *rc = SQLITE_OK;
    return QString();
}

// Whether another process holds one of SQLite's write locks on the file (reserved, pending or exclusive):
// it is writing to the file, or about to. Readers' shared locks do not count.
bool anotherProgramWrites(int fd) {
    constexpr off_t PendingByte = 0x40000000; // SQLite's lock bytes: pending, reserved, then 510 shared
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = PendingByte;
    lock.l_len = 2 + 510;
    return ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// A journal SQLite would roll back at the first read: a file that is not empty and does not begin with
// zero (a journal kept but finished does).
bool hotJournal(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true; // SQLite would still try it
    char first = 0;
    const bool hot = ::pread(fd, &first, 1, 0) != 1 || first != 0;
    ::close(fd);
    return hot;
}

// Copies all of from into a new file at path with the given mode, flushed. "" or why not (then no file).
QString copyInto(int from, const QString& path, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    const int to = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
    if (to < 0) return QString::fromLocal8Bit(std::strerror(errno));
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    QString why;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) why = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        for (ssize_t done = 0; done < n && why.isEmpty();) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                why = QString::fromLocal8Bit(std::strerror(w < 0 ? errno : ENOSPC));
            else
                done += w;
        }
        if (!why.isEmpty()) break;
        at += n;
    }
    if (why.isEmpty() && ::fsync(to) != 0) why = QString::fromLocal8Bit(std::strerror(errno));
    ::close(to);
    if (!why.isEmpty()) ::unlink(name.constData());
    return why;
}

struct Kept {
    QString file, journal;
};

// Keeps the catalogue (open as fd) and its journal as they are, beside the catalogue, under names that
// say what they are and that SQLite never takes for a journal of either. "" or why they could not be.
QString keepBeforeRecovery(int fd, const struct stat& st, const QString& realPath, const QString& journal,
                           Kept* kept) {
    const QFileInfo file(realPath);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    for (int n = 1; n < 100; ++n) {
        const QString suffix = QStringLiteral(" before recovery %1").arg(stamp) +
                               (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n));
        kept->file = file.dir().filePath(file.fileName() + suffix);
        kept->journal = file.dir().filePath(file.fileName() + QStringLiteral("-journal") + suffix);
        if (QFileInfo::exists(kept->file) || QFileInfo::exists(kept->journal)) continue;
        const mode_t mode = st.st_mode & 0666;
        if (QString why = copyInto(fd, kept->file, mode); !why.isEmpty()) return why;
        const int from = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        QString why =
            from < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : copyInto(from, kept->journal, mode);
        if (from >= 0) ::close(from);
        if (!why.isEmpty()) {
            QFile::remove(kept->file);
            return why;
        }
        SqliteFile::syncFolder(file.absolutePath());
        return QString();
    }
    return Sentences::open(Open::NoFreeNameForCopies);
}

enum class Soundness { Sound, Damaged, Unknown };

// The engine's structural check of the open file ("PRAGMA quick_check"): sound, damaged (with *detail, the
// first fault found), or unknown when the check itself could not run for another reason (the file busy, a
// read error), which the checks that follow then report.
Soundness quickCheck(sqlite3* db, QString* detail) {
    int rc = SQLITE_OK;
    QString found = pragmaText(db, "PRAGMA main.quick_check(1)", &rc);
    if (rc == SQLITE_OK) {
        if (found == QLatin1String("ok")) return Soundness::Sound;
        // The first fault comes after a line that names the schema ("*** in database main ***").
        if (found.startsWith(QLatin1String("***")) && found.contains('\n'))
            found = found.mid(found.indexOf('\n') + 1);
        *detail = found;
        return Soundness::Damaged;
    }
    const int primary = sqlite3_extended_errcode(db) & 0xFF;
    if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) return Soundness::Unknown;
    *detail = QString::fromUtf8(sqlite3_errmsg(db));
    return Soundness::Damaged;
}

// Whether the file at path passes the same check, read as it lies: nothing beside it is applied to it and
// nothing is written.
bool soundAsItLies(const QString& path) {
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Connection db;
    db.reset(raw);
    QString detail;
    return rc == SQLITE_OK && quickCheck(db.get(), &detail) == Soundness::Sound;
}

// Puts the copy kept at `kept` in the place of the catalogue at realPath, whose connection is closed: the
// copy is written beside it under another name, flushed, locked and renamed over it, so that the catalogue
// is at every moment either the one or the other and never unlocked. A journal still beside the catalogue
// (it is kept too) is taken away first: SQLite would roll it into the copy. Returns "" with *fd the new
// file's, locked (the old file's descriptor closed), or why not; then the catalogue is as it was.
QString putBack(const QString& kept, const QString& realPath, const QString& journal, mode_t mode, int* fd) {
    const int from = ::open(QFile::encodeName(kept).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (from < 0) return QString::fromLocal8Bit(std::strerror(errno));
    QString temp;
    for (int n = 1; n < 100 && temp.isEmpty(); ++n) {
        const QString name = realPath + QStringLiteral(" being put back") +
                             (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n));
        if (!QFileInfo::exists(name)) temp = name;
    }
    QString why = temp.isEmpty() ? Sentences::open(Open::NoFreeNameForCopies) : copyInto(from, temp, mode);
    ::close(from);
    if (!why.isEmpty()) return why;
    const QByteArray tempName = QFile::encodeName(temp);
    const int locked =
        ::open(tempName.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (locked < 0 || ::flock(locked, LOCK_EX | LOCK_NB) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (hotJournal(journal) && ::unlink(QFile::encodeName(journal).constData()) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (::rename(tempName.constData(), QFile::encodeName(realPath).constData()) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    if (!why.isEmpty()) {
        if (locked >= 0) ::close(locked);
        ::unlink(tempName.constData());
        return why;
    }
    SqliteFile::syncFolder(QFileInfo(realPath).absolutePath());
    ::close(*fd);
    *fd = locked;
    return QString();
}

// Whether a statement reaches one of the engine's limits on this connection: a deeper expression, more
// SELECTs in a compound, more parameters, or more nesting than its parser's stack holds (a fixed 100
// entries).
bool reachesEngineLimits(sqlite3* db, const QString& sql) {
    constexpr int ParserStackEntries = 100;
    const StatementSize size = measureStatement(sql);
    return size.expressionDepth > sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, -1) ||
           size.compoundTerms > sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, -1) ||
           size.variables > sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) ||
           size.parserStack >= ParserStackEntries;
}

} // namespace

QString Database::open(const QString& path) {
    close();
    recoveryNotice_.clear();
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    auto says = [&](const QString& what) { return QStringLiteral("\"%1\" %2").arg(shown, what); };
    auto refused = [&](Open which) { return says(Sentences::open(which)); };
    auto cannotReadBecause = [&](int error) {
        return says(
            Sentences::open(Open::CannotReadBecause).arg(QString::fromLocal8Bit(std::strerror(error))));
    };
    const QByteArray name = QFile::encodeName(path);

    // What the path names is looked at before it is opened: opening a FIFO or a device could block
    // or have effects of its own.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return refused(Open::DoesNotExist);
        return cannotReadBecause(errno);
    }
    if (const QString what = notARegularFile(st.st_mode); !what.isEmpty()) return says(what);
    LockedFile file;
    file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) return cannotReadBecause(errno);
    if (::fstat(file.fd, &st) != 0) return refused(Open::CannotRead);
    if (const QString what = notARegularFile(st.st_mode); !what.isEmpty()) return says(what);

    // One catalogue, one running copy: a second copy would write over the first one's work at
    // compaction, and SQLite's own locks last only as long as a transaction. An exclusive flock()
    // on the file itself, held until the file is closed, leaves no lock file behind after a crash
    // (the kernel drops it with the process), does not touch SQLite's fcntl() locks, and does not
    // keep other tools (the sqlite3 shell) from reading the catalogue.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return refused(Open::AlreadyOpen);

    if (st.st_size == 0) return refused(Open::Empty);
    unsigned char header[100] = {};
    const ssize_t got = ::pread(file.fd, header, sizeof header, 0);
    if (got < 0) return cannotReadBecause(errno);
    if (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0) return refused(Open::NotASqliteDatabase);
    if (got < 100 || !headerIsSound(header)) return refused(Open::HeaderNotValid);
    // The journal and the log lie beside the file itself, so the folder that matters is the real file's.
    const QString realPath = info.canonicalFilePath();
    if (!QFileInfo(QFileInfo(realPath).absolutePath()).isWritable()) return refused(Open::FolderNotWritable);

    // Nothing below may write to the file until every check that can refuse it has passed. SQLite writes
    // at its first read whatever it finds beside the file (a log it applies, a journal it rolls back), and
    // neither can be checked against the file it claims: they are looked at first.
    const QString inUse = refused(Open::InUse);
    if (anotherProgramWrites(file.fd)) return inUse;
    const bool logMode = header[18] == 2 || header[19] == 2;
    const QString log = realPath + QStringLiteral("-wal");
    const QByteArray logName = QFile::encodeName(log);
    struct stat logSt {};
    const bool logExisted = ::lstat(logName.constData(), &logSt) == 0;
    // A file in rollback-journal mode keeps no log: one beside it was left by another file, and applying
    // it would write that file's pages into the catalogue. An empty one holds nothing to apply.
    if (!logMode && logExisted && (!S_ISREG(logSt.st_mode) || logSt.st_size > 0))
        return says(Sentences::open(Open::StrayLog).arg(QDir::toNativeSeparators(log)));
    // A journal left by a change that was not finished is rolled back at the first read. It may be this
    // program's own (a save cut short) or another file's (it would turn the catalogue into that file), and
    // nothing tells them apart: the catalogue and the journal are first kept as they are.
    const QString journal = realPath + QStringLiteral("-journal");
    QString keptText, keptFile, keptJournal;
    if (hotJournal(journal)) {
        Kept kept;
        const QString why = keepBeforeRecovery(file.fd, st, realPath, journal, &kept);
        if (!why.isEmpty())
            return says(Sentences::open(Open::JournalNotKept).arg(QDir::toNativeSeparators(journal), why));
        keptFile = kept.file;
        keptJournal = kept.journal;
        keptText = Sentences::open(Open::KeptBeforeRecovery)
                       .arg(QDir::toNativeSeparators(kept.file), QDir::toNativeSeparators(kept.journal));
        recoveryNotice_ = Sentences::open(Open::Recovered)
                              .arg('"' + shown + '"', QDir::toNativeSeparators(journal), keptText,
                                   QDir::toNativeSeparators(kept.file));
    }

    // Said after a refusal when the catalogue was put back as it was before the recovery.
    QString putBackText;
    auto closeConnection = [&] {
        cache_.clear();
        beginRead_.finalize();
        commitRead_.finalize();
        dataVersionQuery_.finalize();
        tables_.clear();
        conn_.close();
    };
    auto failWith = [&](QString message) {
        closeConnection();
        // A log SQLite made for a file in log mode that had none is taken away again.
        struct stat made {};
        if (!logExisted && ::lstat(logName.constData(), &made) == 0 && S_ISREG(made.st_mode) &&
            made.st_size == 0)
            ::unlink(logName.constData());
        recoveryNotice_.clear();
        if (!keptText.isEmpty()) {
            // The copy kept before the recovery holds every record the catalogue held then: it is the first
            // thing to put back, before any older backup.
            const QString restore = Sentences::open(Open::RestoreFromCopy);
            if (message.endsWith(restore)) message.chop(restore.size());
            message += ' ' + keptText + ' ' +
                       Sentences::open(Open::KeptCopyFirst)
                           .arg(QDir::toNativeSeparators(keptFile), '"' + shown + '"');
        }
        if (!putBackText.isEmpty()) message += ' ' + putBackText;
        return message; // the file's lock goes last, with `file`
    };
    // The connection to the file `file` holds ("" or why not).
    int rc = SQLITE_OK;
    struct stat now {};
    auto connect = [&]() -> QString {
        sqlite3* raw = nullptr;
        // One thread uses the connection: no mutex around each call (a tenth of the work of reading a row).
        // Its file is read through the layer that reads whole tables ahead (ReadAhead).
        rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             ReadAhead::vfsName());
        conn_.reset(raw);
        if (rc != SQLITE_OK)
            return failWith(says(Sentences::open(Open::CannotOpenBecause).arg(sqlite3_errstr(rc))));
        if (::stat(name.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
            return failWith(refused(Open::ReplacedWhileOpened));
        sqlite3_extended_result_codes(conn_.get(), 1);
        sqlite3_busy_timeout(conn_.get(), 2000);
        // The catalogue is data, never code: nothing in the file may run or alter the file behind the
        // program's back (the check below refuses triggers and views; these settings also hold against
        // one added by another program while this one runs).
        sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
        // A refused file in log mode is closed without merging its log into it.
        sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (sqlite3_db_readonly(conn_.get(), "main") == 1) return failWith(refused(Open::NotWritable));
        // A file in log mode is read with the log's index in this program's memory, not in a file beside
        // it, and the file to itself until it is back in the program's journal mode.
        if (logMode)
            sqlite3_exec(conn_.get(), "PRAGMA main.locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        return QString();
    };
    if (const QString error = connect(); !error.isEmpty()) return error;
    // SQLite cannot tell a journal of another file from the catalogue's own: rolled back, it may leave the
    // catalogue damaged, and every later save would go into a damaged file. After a recovery the file is
    // checked; damaged, it is put back as it was before, the journal set aside, when that copy is sound.
    if (!keptFile.isEmpty()) {
        QString fault;
        if (quickCheck(conn_.get(), &fault) == Soundness::Damaged) {
            const QString damaged = says(Sentences::open(Open::Damaged).arg(fault));
            if (!soundAsItLies(keptFile)) return failWith(damaged);
            closeConnection();
            if (!putBack(keptFile, realPath, journal, st.st_mode & 0666, &file.fd).isEmpty())
                return failWith(damaged);
            if (::fstat(file.fd, &st) != 0) return failWith(refused(Open::CannotRead));
            putBackText = Sentences::open(Open::JournalSetAside)
                              .arg('"' + shown + '"', QDir::toNativeSeparators(journal),
                                   QDir::toNativeSeparators(keptJournal), QDir::toNativeSeparators(keptFile));
            keptText.clear();
            if (const QString error = connect(); !error.isEmpty()) return error;
            recoveryNotice_ = putBackText;
        }
    }

    const QString logHeld = refused(Open::LogModeHeld);
    // Only a file SQLite finds malformed is called damaged: advice to restore a copy could replace a sound
    // catalogue with an older one.
    auto cannotRead = [&](int code, const QString& detail) {
        switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return logMode ? logHeld : inUse;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return says(Sentences::open(Open::Damaged).arg(detail));
        case SQLITE_ERROR:
            return says(Sentences::open(Open::TablesUnreadable).arg(detail));
        default:
            return says(Sentences::open(Open::CannotReadBecause).arg(detail));
        }
    };
    auto lastError = [&] {
        return cannotRead(sqlite3_extended_errcode(conn_.get()),
                          QString::fromUtf8(sqlite3_errmsg(conn_.get())));
    };

    // The schema is read without the program's text rules: an index another tool made with the built-in
    // ones (a partial index using LIKE) is then read, and refused by name.
    const Schema::Problem problem = Schema::check(conn_.get());
    switch (problem.kind) {
    case Schema::Problem::None:
        break;
    case Schema::Problem::Unreadable:
        return failWith(cannotRead(problem.sqliteError, problem.detail));
    case Schema::Problem::Foreign:
        return failWith(says(Sentences::open(Open::Foreign).arg(problem.detail)));
    case Schema::Problem::Missing:
        return failWith(says(Sentences::open(Open::Incomplete).arg(problem.detail)));
    }

    // A file cut short (or grown) outside SQLite still reads, with zeros where bytes are missing, and
    // compaction would make that permanent. A file in log mode lacks, until its log is merged, the pages
    // the log holds, but never a part of a page nor a page it held when its log was last merged.
    const long long pageSize = pragmaText(conn_.get(), "PRAGMA main.page_size", &rc).toLongLong();
    if (rc != SQLITE_OK) return failWith(lastError());
    auto wholePages = [&](bool logPending) -> QString {
        const QString pages = pragmaText(conn_.get(), "PRAGMA main.page_count", &rc);
        if (rc != SQLITE_OK) return lastError();
        if (::fstat(file.fd, &now) != 0) return refused(Open::CannotRead);
        const long long size = now.st_size, expected = pages.toLongLong() * pageSize;
        const long long merged = static_cast<long long>(SqliteFile::headerPageCount(header)) * pageSize;
        const bool sound =
            logPending ? pageSize > 0 && size % pageSize == 0 && size >= merged : size == expected;
        if (sound) return QString();
        return says(Sentences::open(Open::WrongSize).arg(size).arg(pages).arg(pageSize).arg(expected));
    };
    struct stat logNow {};
    const bool logPending = logMode && ::stat(logName.constData(), &logNow) == 0 && logNow.st_size > 32;
    if (const QString damaged = wholePages(logPending); !damaged.isEmpty()) return failWith(damaged);

    // Another tool may have left the file in write-ahead-log mode. Compaction replaces the file,
    // and a log left beside the new file would be replayed onto it: the program works in rollback
    // journal mode only. Switching back merges the log into the file (an empty log beside a file in
    // rollback mode puts the connection in log mode too, with nothing to merge).
    const QString mode = pragmaText(conn_.get(), "PRAGMA main.journal_mode", &rc);
    if (rc != SQLITE_OK) return failWith(lastError());
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        const QString changed = pragmaText(conn_.get(), "PRAGMA main.journal_mode=DELETE", &rc);
        if (rc != SQLITE_OK || changed.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            return failWith(rc == SQLITE_OK ? logHeld : lastError());
        if (const QString damaged = wholePages(false); !damaged.isEmpty()) return failWith(damaged);
    }
    if (logMode) sqlite3_exec(conn_.get(), "PRAGMA main.locking_mode=NORMAL", nullptr, nullptr, nullptr);

    rc = JetText::registerOn(conn_.get());
    if (rc != SQLITE_OK) return failWith(says(QString::fromUtf8(sqlite3_errstr(rc))));
    // The page cache keeps SQLite's default size, which also sizes the sorter's runs: a larger one makes a
    // million-row ORDER BY about twice as slow. Two helper threads sort runs while the scan goes on. The
    // file is never mapped into memory: a mapped file that another program cuts short kills the program
    // at the next read (SIGBUS), where a plain read returns an error the program reports.
    sqlite3_exec(conn_.get(), "PRAGMA threads=2; PRAGMA mmap_size=0;", nullptr, nullptr, nullptr);
    startTracking();

    // A write lock that cannot be taken means the file cannot be written now.
    char* err = nullptr;
    rc = sqlite3_exec(conn_.get(), "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(conn_.get());
        QString why = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        sqlite3_exec(conn_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
        const int primary = code & 0xFF;
        return failWith(primary == SQLITE_BUSY || primary == SQLITE_LOCKED
                            ? inUse
                            : says(Sentences::open(Open::NotWritableBecause).arg(why)));
    }
    path_ = path;
    filePath_ = realPath;
    std::swap(file_.fd, file.fd);
    // What the file is now: a change another program makes from here on is told before the next write.
    changedUnder_ = false;
    ownWritesPending_ = false;
    openedDataVersion_ = dataVersion();
    if (!readFileState(&fileState_)) changedUnder_ = true;
    return QString();
}

int Database::close() {
    cache_.clear();
    beginRead_.finalize();
    commitRead_.finalize();
    tables_.clear();
    dataVersionQuery_.finalize();
    ++epoch_;
    const int rc = conn_.close();
    if (rc == SQLITE_OK) {
        path_.clear();
        filePath_.clear();
        file_.release();
    }
    return rc;
}

std::int64_t Database::dataVersion(int* rc) {
    std::int64_t version = -1;
    int result = SQLITE_MISUSE;
    if (dataVersionQuery_) {
        result = sqlite3_step(dataVersionQuery_.get());
        if (result == SQLITE_ROW) {
            version = sqlite3_column_int64(dataVersionQuery_.get(), 0);
            result = SQLITE_OK;
        }
        sqlite3_reset(dataVersionQuery_.get());
    }
    if (rc) *rc = result;
    return version;
}

bool Database::readFileState(FileState* state) const {
    struct stat st {};
    if (file_.fd < 0 || ::fstat(file_.fd, &st) != 0) return false;
    state->size = st.st_size;
    state->modifiedSeconds = st.st_mtim.tv_sec;
    state->modifiedNanoseconds = st.st_mtim.tv_nsec;
    // A file cut below its header reads short: what is missing stays zero, and the size tells it anyway.
    state->header.fill(0);
    return ::pread(file_.fd, state->header.data(), state->header.size(), 0) >= 0;
}

int Database::checkFile() {
    if (changedUnder_ || !isOpen()) return SQLITE_OK;
    FileState now;
    if (!readFileState(&now)) return SQLITE_IOERR_READ;
    if (now != fileState_) {
        changedUnder_ = true;
        return SQLITE_OK;
    }
    // While another program holds the file locked for writing its data version cannot be read: that is no
    // answer, and the check is made again at the next step.
    int rc = SQLITE_OK;
    const std::int64_t version = dataVersion(&rc);
    if (rc != SQLITE_OK) return rc;
    // A version the open could not read is the one found while the file is still as the open left it.
    if (openedDataVersion_ < 0) openedDataVersion_ = version;
    changedUnder_ = version != openedDataVersion_;
    return SQLITE_OK;
}

bool Database::changedByAnotherProgram() {
    checkFile();
    return changedUnder_;
}

void Database::checkUnchanged() {
    const int rc = checkFile();
    if (changedUnder_)
        throw DbError(
            SQLITE_READONLY_DBMOVED,
            QStringLiteral("The catalogue file was changed by another program while this one had it "
                           "open."));
    if (rc != SQLITE_OK) throw DbError(errorNumber(rc), QString::fromUtf8(sqlite3_errstr(rc)));
}

void Database::settle() {
    if (!ownWritesPending_ || !isOpen() || !sqlite3_get_autocommit(conn_.get())) return;
    ownWritesPending_ = false;
    if (!changedUnder_ && !readFileState(&fileState_)) changedUnder_ = true;
}

void Database::startTracking() {
    ++epoch_;
    rowsWritten_.clear();
    rowsHooked_ = 0;
    changesBase_ = sqlite3_total_changes64(conn_.get());
    sqlite3_update_hook(conn_.get(), &Database::rowWritten, this);
    // Rows a rollback takes back were counted when written: every set read since may be wrong. A write
    // transaction of this run that ends either way may have written to the file, whose state is then taken
    // again (settle); a write refused before it began (the file locked by another program) wrote nothing,
    // and the file's state is not taken while another program may be writing it.
    sqlite3_rollback_hook(
        conn_.get(),
        [](void* self) {
            auto* d = static_cast<Database*>(self);
            ++d->epoch_;
            d->ownWritesPending_ = true;
        },
        this);
    sqlite3_commit_hook(
        conn_.get(),
        [](void* self) {
            static_cast<Database*>(self)->ownWritesPending_ = true;
            return 0;
        },
        this);
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(conn_.get(), "PRAGMA data_version", -1, &raw, nullptr);
    dataVersionQuery_ = Statement(raw);
    dataVersion_ = -1;
    writeGuarded_ = false;
}

void Database::rowWritten(void* self, int, const char* db, const char* table, sqlite3_int64) {
    auto* d = static_cast<Database*>(self);
    ++d->rowsHooked_;
    if (std::strcmp(db, "main") != 0) return;
    std::string key(table);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ++d->rowsWritten_[key];
}

Database::ChangeStamp Database::changeStamp(const QString& table) {
    if (!isOpen()) return {epoch_, 0};
    // Rows SQLite counts as changed but the hook was not told of (a DELETE without WHERE empties a table
    // without naming its rows): any table may have changed.
    const std::int64_t changes = sqlite3_total_changes64(conn_.get());
    if (changes != changesBase_ + rowsHooked_) {
        ++epoch_;
        changesBase_ = changes - rowsHooked_;
    }
    // Another connection's commits, this program's or another's.
    const std::int64_t version = dataVersion();
    if (version != dataVersion_ || version < 0) {
        ++epoch_;
        dataVersion_ = version;
    }
    const auto it = rowsWritten_.find(table.toLower().toStdString());
    return {epoch_, it == rowsWritten_.end() ? 0 : it->second};
}

int Database::errorNumber(int rc) const {
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return ErrNo::DuplicateKey;
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

void Database::fail(int rc) const {
    const QString msg =
        conn_.get() ? QString::fromUtf8(sqlite3_errmsg(conn_.get())) : QString(sqlite3_errstr(rc));
    throw DbError(errorNumber(rc), msg);
}

Statement Database::prepare(const QString& sql) {
    if (!isOpen()) throw DbError(SQLITE_MISUSE, QStringLiteral("no database open"));
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(conn_.get(), text.constData(), static_cast<int>(text.size()), &raw, &tail);
    Statement st(raw);
    // A statement longer than the engine takes (a selection of a great many ids) is a query too complex.
    if ((rc & 0xFF) == SQLITE_TOOBIG)
        throw DbError(ErrNo::QueryTooComplex, QStringLiteral("statement too long"));
    // So is one past the engine's other limits, which it refuses with the code it gives a misspelt name: the
    // statement's size tells them apart.
    if (rc == SQLITE_ERROR && reachesEngineLimits(conn_.get(), sql))
        throw DbError(ErrNo::QueryTooComplex, QString::fromUtf8(sqlite3_errmsg(conn_.get())));
    if (rc != SQLITE_OK) fail(rc);
    if (!st) throw DbError(SQLITE_ERROR, QStringLiteral("empty statement"));
    if (tail) {
        for (const char* c = tail; *c; ++c)
            if (!isspace(static_cast<unsigned char>(*c)) && *c != ';')
                throw DbError(SQLITE_ERROR, QStringLiteral("only one statement is allowed"));
    }
    return st;
}

CachedStatement Database::cached(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        // A full cache starts again, but a statement lent out stays until its handle goes.
        if (cache_.size() >= MaxCachedStatements)
            std::erase_if(cache_, [](const auto& e) { return e.second.lent == 0; });
        it = cache_.emplace(sql, CacheEntry{prepare(sql)}).first;
    }
    sqlite3_stmt* st = it->second.statement.get();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return CachedStatement(st, &it->second.lent);
}

int Database::step(sqlite3_stmt* stmt) {
    if (faultHook) {
        const int injected = faultHook(QString::fromUtf8(sqlite3_sql(stmt)));
        if (injected != 0) {
            sqlite3_reset(stmt);
            return injected;
        }
    }
    // A write outside a transaction checked at its start is checked on its own.
    if (!sqlite3_stmt_readonly(stmt) && !writeGuarded_) checkUnchanged();
    const int rc = sqlite3_step(stmt);
    settle();
    return rc;
}

void Database::exec(const QString& sql) {
    Statement st = prepare(sql);
    int rc;
    while ((rc = step(st.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(rc);
}

std::shared_ptr<const Database::TableInfo> Database::table(const QString& name) {
    const QString key = name.toLower();
    auto it = tables_.find(key);
    if (it != tables_.end()) return it->second;
    if (!isOpen()) return nullptr;
    Statement st =
        prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(name).replace('"', "\"\"")));
    auto info = std::make_shared<TableInfo>();
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        Column c{st.columnText(1), false};
        const QString type = st.columnText(2).toUpper();
        c.numeric = type.contains("INT") || type.contains("REAL") || type.contains("NUM") ||
                    type.contains("FLOA") || type.contains("DOUB");
        info->indexByName.insert(c.name, static_cast<int>(info->columns.size()));
        info->indexByLowerName.insert(c.name.toLower(), static_cast<int>(info->columns.size()));
        info->columns.push_back(c);
    }
    if (rc != SQLITE_DONE) fail(rc);
    if (info->columns.empty()) return nullptr;
    info->name = name;
    return tables_.emplace(key, std::move(info)).first->second;
}

Database::Transaction::Transaction(Database& db) : db_(db) {
    db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // With the write lock held no other connection can commit until this one ends; the file is checked once.
    try {
        db_.checkUnchanged();
    } catch (const DbError&) {
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    db_.writeGuarded_ = true;
}

Database::Transaction::~Transaction() {
    if (!done_ && db_.isOpen()) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    db_.writeGuarded_ = false;
    db_.settle();
}

// A page of a list opens a read transaction at every turn: the statements that open and close it are
// kept, as parsing them again would cost more than the reads of a short page.
bool Database::runKept(Statement& kept, const char* sql) {
    if (!kept) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(conn_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return false;
        }
        kept = Statement(raw);
    }
    const int rc = sqlite3_step(kept.get());
    sqlite3_reset(kept.get());
    return rc == SQLITE_DONE;
}

Database::ReadTransaction::ReadTransaction(Database& db) : db_(db) {
    if (db_.isOpen() && sqlite3_get_autocommit(db_.handle())) begun_ = db_.runKept(db_.beginRead_, "BEGIN");
}

Database::ReadTransaction::~ReadTransaction() {
    if (!begun_ || !db_.isOpen() || sqlite3_get_autocommit(db_.handle())) return;
    if (!db_.runKept(db_.commitRead_, "COMMIT"))
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    db_.settle();
}

void Database::Transaction::commit() {
    db_.exec(QStringLiteral("COMMIT"));
    done_ = true;
    db_.writeGuarded_ = false;
}
