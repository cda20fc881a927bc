#include "database.h"

#include "errors.h"
#include "jet_text.h"
#include "read_ahead.h"
#include "record_source.h"
#include "schema.h"
#include "sentences.h"
#include "sqlite_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cerrno>
#include <cmath>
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
using SqliteFile::Mark;

// What lies at a path where a file was to be.
Sentences::Thing thingAt(mode_t mode) {
    using Sentences::Thing;
    if (S_ISDIR(mode)) return Thing::Folder;
    if (S_ISFIFO(mode)) return Thing::NamedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return Thing::Device;
    if (S_ISSOCK(mode)) return Thing::Socket;
    if (S_ISLNK(mode)) return Thing::SymbolicLink;
    return Thing::Other;
}

// Why a path that exists cannot be a catalogue file ("" for a regular file).
QString notARegularFile(mode_t mode) {
    if (S_ISREG(mode)) return QString();
    const Sentences::Thing what = thingAt(mode);
    if (what == Sentences::Thing::Other) return Sentences::open(Open::IsNotARegularFile);
    return Sentences::open(Open::IsA).arg(Sentences::thing(what));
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

// Whether the system refuses writes to the open file: the errno value a write would meet, or 0. The file is
// looked at through the descriptor, never opened again (closing a second descriptor of the file would drop
// the engine's locks on it).
int fileRefusesWrites(int fd) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::faccessat(AT_FDCWD, self.constData(), W_OK, AT_EACCESS) == 0) return 0;
    return errno == EPERM || errno == EACCES || errno == EROFS ? errno : 0;
}

// The sentence for a file the system does not let the program write: by the mark it carries, else by the
// errno value.
QString notWritable(int fd, int error) {
    switch (SqliteFile::markOf(fd)) {
    case SqliteFile::Mark::Immutable:
        return Sentences::open(Open::NotWritableImmutable);
    case SqliteFile::Mark::AppendOnly:
        return Sentences::open(Open::NotWritableAppendOnly);
    case SqliteFile::Mark::None:
        break;
    }
    switch (error) {
    case EPERM:
        return Sentences::open(Open::NotWritableImmutable);
    case EACCES:
        return Sentences::open(Open::NotWritableNoPermission);
    case EROFS:
        return Sentences::open(Open::NotWritableReadOnlyDisk);
    default:
        return Sentences::open(Open::NotWritableBecause).arg(SqliteFile::systemReason(error));
    }
}

// What stopped a recovery, in a few words.
QString recoveryStop(const Recovery::Outcome& r) {
    using Stop = Recovery::Outcome::Stop;
    switch (r.stop) {
    case Stop::NoFreeName:
        return Sentences::open(Open::NoFreeNameForCopies);
    case Stop::NotUndone:
        return r.error ? Sentences::open(Open::NotUndoneInCopyBecause).arg(SqliteFile::systemReason(r.error))
                       : Sentences::open(Open::NotUndoneInCopy);
    case Stop::OwnerNotKept:
        return Sentences::open(Open::OwnerNotKept);
    case Stop::SystemError:
    case Stop::InTheWay:
        break;
    }
    return SqliteFile::systemReason(r.error);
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

// What the steps of an open share: the file as it was found, and what was said of it.
struct Database::Opening {
    explicit Opening(const QString& path)
        : path(path), name(QFile::encodeName(path)),
          shown(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())) {}

    // A refusal names the file first.
    QString says(const QString& what) const { return QStringLiteral("\"%1\" %2").arg(shown, what); }
    QString refused(Open which) const { return says(Sentences::open(which)); }
    // The refusal of a file the checks of a catalogue at rest found no catalogue.
    QString refusedAs(const Recovery::Check& check) const {
        using Check = Recovery::Check;
        switch (check.kind) {
        case Check::Sound:
        case Check::Damaged:
            break;
        case Check::Empty:
            return refused(Open::Empty);
        case Check::NotACatalogue:
            return says(Sentences::open(check.lacks ? Open::Incomplete : Open::Foreign).arg(check.detail));
        case Check::WrongSize:
            return says(Sentences::open(Open::WrongSize)
                            .arg(check.size)
                            .arg(check.pageSize > 0 ? check.expected / check.pageSize : 0)
                            .arg(check.pageSize)
                            .arg(check.expected));
        }
        return refused(Open::Damaged);
    }
    QString cannotReadBecause(int error) const {
        return says(Sentences::open(Open::CannotReadBecause).arg(SqliteFile::systemReason(error)));
    }
    // The refusal for a failure the engine reported at the open, by what it means.
    QString engineRefusal(int code) const {
        switch (ErrNo::causeOf(code, false)) {
        case ErrNo::Cause::InUse:
            return logMode ? refused(Open::LogModeHeld) : refused(Open::InUse);
        case ErrNo::Cause::Damaged:
            return refused(Open::Damaged);
        case ErrNo::Cause::ReadFailed:
            return refused(Open::DeviceError);
        case ErrNo::Cause::OutOfMemory:
            return refused(Open::OutOfMemory);
        case ErrNo::Cause::DiskFull:
            return refused(Open::DiskFull);
        case ErrNo::Cause::NotWritable:
        case ErrNo::Cause::WriteFailed:
            if (const int error = fileRefusesWrites(file.fd);
                error || SqliteFile::markOf(file.fd) != Mark::None)
                return says(notWritable(file.fd, error));
            return (code & 0xFF) == SQLITE_IOERR ? refused(Open::DeviceError)
                                                 : says(Sentences::open(Open::EngineError).arg(code));
        case ErrNo::Cause::FileChanged:
        case ErrNo::Cause::Other:
            break;
        }
        return says(Sentences::open(Open::EngineError).arg(code));
    }

    // A refusal that sends the user to a copy (a damaged catalogue): the newest sound copy kept beside the
    // catalogue (alone, or a pair kept before a recovery, to be put back together) is named as the first
    // thing to put back, before any older backup. A pair this open kept is not: it gives this catalogue.
    // Whether one was.
    bool nameSoundCopyFirst(QString& message) const {
        // The advice the sentences of a damaged file, and of one that is no catalogue database, end with.
        QString restore = Sentences::open(Open::RestoreFromCopy);
        if (!message.endsWith(restore)) restore = Sentences::open(Open::RestoreOrReplace);
        if (!message.endsWith(restore) || realPath.isEmpty()) return false;
        const QString first = Database::soundCopyFirst(realPath, shown, keptFile);
        if (first.isEmpty()) return false;
        message.chop(restore.size());
        message += ' ' + first;
        return true;
    }

    QString path;
    QByteArray name;
    QString shown;
    QString realPath; // every symbolic link resolved: the journal and the log lie beside it
    LockedFile file;
    struct stat st {};
    unsigned char header[100] = {};
    bool logMode = false;
    QString log;
    bool logExisted = false;
    QString journal;
    // After a recovery: the copies kept as they were before, told after any later refusal.
    QString keptText, keptFile;
    // After a journal was set aside, told after any later refusal.
    QString setAsideText;
    // The file could not be locked against a second copy of the program: told once it is open.
    QString lockText;
    // The refusal came from what the file holds (not from its disk, a lock or the program's memory).
    bool contentsRefused = false;
};

namespace {

// What a recovery that undid the change tells, naming the copies it kept. The copy of the catalogue is named
// as the way back only where it is sound on its own: otherwise it is the file the change left half-written.
QString keptPairText(const QString& keptFile, const QString& keptJournal) {
    return Sentences::open(Open::KeptBeforeRecovery)
        .arg(QDir::toNativeSeparators(keptFile), QDir::toNativeSeparators(keptJournal));
}

QString recoveredNotice(const QString& quoted, const QString& journal, const QString& keptFile,
                        const QString& keptJournal) {
    const QString kept = keptPairText(keptFile, keptJournal);
    if (Recovery::checkCatalogue(keptFile).sound())
        return Sentences::open(Open::Recovered)
            .arg(quoted, journal, kept, QDir::toNativeSeparators(keptFile));
    return Sentences::open(Open::RecoveredHalfWritten).arg(quoted, journal, kept);
}

// Why a journal set aside was not the catalogue's, in a few words (the Damaging one has a sentence of its own).
QString notTheCataloguesBecause(const Recovery::Outcome& r) {
    using Foreign = Recovery::Outcome::Foreign;
    switch (r.foreign) {
    case Foreign::None:
    case Foreign::Damaging:
        break;
    case Foreign::HeaderUnusable:
        return Sentences::open(Open::JournalHeaderUnusable);
    case Foreign::TooLarge:
        return Sentences::open(Open::JournalTooLarge).arg(Sentences::amount(r.journaledSize));
    case Foreign::Empties:
        return Sentences::open(Open::JournalEmpties);
    case Foreign::Grows:
        return Sentences::open(Open::JournalGrows)
            .arg(Sentences::amount(r.journaledSize), Sentences::amount(r.reach));
    case Foreign::NotACatalogue:
        if (r.undone.kind == Recovery::Check::Empty) return Sentences::open(Open::UndoneEmpty);
        return Sentences::open(r.undone.lacks ? Open::UndoneLacking : Open::UndoneNotACatalogue)
            .arg(r.undone.detail);
    case Foreign::WrongSize:
        return Sentences::open(Open::UndoneWrongSize).arg(r.undone.size).arg(r.undone.expected);
    }
    return QString();
}

// What a recovery that set the journal aside tells: why it was not the catalogue's, and the copies kept.
QString setAsideNotice(const QString& quoted, const QString& journal, const Recovery::Outcome& r) {
    const QString keptJournal = QDir::toNativeSeparators(r.keptJournal),
                  keptFile = QDir::toNativeSeparators(r.keptFile);
    const QString why = notTheCataloguesBecause(r);
    if (why.isEmpty())
        return Sentences::open(Open::JournalSetAside).arg(quoted, journal, keptJournal, keptFile);
    return Sentences::open(Open::JournalNotUsable).arg(quoted, journal, keptJournal, keptFile, why);
}

} // namespace

void Database::tellNotices(const std::function<void(const QString&)>& tell) {
    if (!recoveryNotice_.isEmpty()) {
        const auto reach = [this](Recovery::Step step) {
            if (recoverySeams.reached) recoverySeams.reached(step);
        };
        reach(Recovery::Step::Tell);
        tell(recoveryNotice_);
        reach(Recovery::Step::Told);
        if (!filePath_.isEmpty()) Recovery::removeRecord(filePath_);
    }
    if (!lockNotice_.isEmpty()) tell(lockNotice_);
}

Database::OpenResult Database::open(const QString& path) {
    close();
    recoveryNotice_.clear();
    lockNotice_.clear();
    Opening o(path);
    QString refusal = findFile(o);
    if (refusal.isEmpty()) refusal = checkBeside(o);
    if (refusal.isEmpty()) refusal = recoverJournal(o);
    if (refusal.isEmpty()) refusal = connect(o);
    if (refusal.isEmpty()) {
        refusal = checkContents(o);
        o.contentsRefused = !refusal.isEmpty();
    }
    if (refusal.isEmpty()) refusal = tidyEarlierRecovery(o);
    if (refusal.isEmpty()) refusal = startUsing(o);
    if (!refusal.isEmpty()) return refuse(o, refusal);
    lockNotice_ = o.lockText;
    return {OpenResult::Status::Opened, QString()};
}

// What the path names is looked at before it is opened (opening a FIFO or a device could block or have
// effects of its own), then the file is opened, locked against a second copy of the program, and its header
// read.
QString Database::findFile(Opening& o) {
    if (::stat(o.name.constData(), &o.st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return o.refused(Open::DoesNotExist);
        return o.cannotReadBecause(errno);
    }
    if (const QString what = notARegularFile(o.st.st_mode); !what.isEmpty()) return o.says(what);
    o.file.fd = ::open(o.name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (o.file.fd < 0) return o.cannotReadBecause(errno);
    if (::fstat(o.file.fd, &o.st) != 0) return o.refused(Open::CannotRead);
    if (const QString what = notARegularFile(o.st.st_mode); !what.isEmpty()) return o.says(what);

    // One catalogue, one running copy: a second copy would write over the first one's work at
    // compaction, and SQLite's own locks last only as long as a transaction. An exclusive flock()
    // on the file itself, held until the file is closed, leaves no lock file behind after a crash
    // (the kernel drops it with the process), does not touch SQLite's fcntl() locks, and does not
    // keep other tools (the sqlite3 shell) from reading the catalogue.
    // A file system that keeps no such locks (the call fails for another reason) cannot keep the second copy
    // out: the user is told, and the catalogue opened.
    if (const int error =
            lockFault ? lockFault() : (::flock(o.file.fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno)) {
        if (error == EWOULDBLOCK) return o.refused(Open::AlreadyOpen);
        o.lockText = o.says(Sentences::open(Open::CannotLock).arg(SqliteFile::systemReason(error)));
    }

    // Every link resolved: the journal and the log lie beside the file itself, and so do the copies kept of it.
    o.realPath = QFileInfo(o.path).canonicalFilePath();
    if (o.st.st_size == 0) return o.refused(Open::Empty);
    const ssize_t got = ::pread(o.file.fd, o.header, sizeof o.header, 0);
    if (got < 0) return o.cannotReadBecause(errno);
    if (got < 16 || std::memcmp(o.header, "SQLite format 3", 16) != 0)
        return o.refused(Open::NotASqliteDatabase);
    if (got < 100 || !SqliteFile::headerIsSound(o.header)) return o.refused(Open::HeaderNotValid);
    return QString();
}

// Nothing may write to the file until every check that can refuse it has passed. SQLite writes at its first
// read whatever it finds beside the file (a log it applies, a journal it rolls back), and neither can be
// checked against the file it claims: they are looked at first.
QString Database::checkBeside(Opening& o) {
    // The journal is made in the file's folder: one that cannot be written stops every save. A disk mounted
    // read-only is told as such.
    const QString folderPath = QFileInfo(o.realPath).absolutePath();
    if (const Mark mark = SqliteFile::markOf(folderPath); mark != Mark::None)
        return o.says(
            Sentences::open(Open::FolderMarked)
                .arg(QDir::toNativeSeparators(folderPath), Sentences::marked(mark), Sentences::unmark(mark)));
    const QByteArray folder = QFile::encodeName(folderPath);
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? o.says(notWritable(-1, EROFS)) : o.refused(Open::FolderNotWritable);
    if (anotherProgramWrites(o.file.fd)) return o.refused(Open::InUse);
    o.logMode = o.header[18] == 2 || o.header[19] == 2;
    o.log = o.realPath + QStringLiteral("-wal");
    struct stat beside {};
    o.logExisted = ::lstat(QFile::encodeName(o.log).constData(), &beside) == 0;
    // A file in rollback-journal mode keeps no log: one beside it was left by another file, and applying
    // it would write that file's pages into the catalogue. An empty one holds nothing to apply.
    if (!o.logMode && o.logExisted && (!S_ISREG(beside.st_mode) || beside.st_size > 0))
        return o.says(Sentences::open(Open::StrayLog).arg(QDir::toNativeSeparators(o.log)));
    // The journal is written at the path beside the file: what is no file there stops every save.
    o.journal = o.realPath + QStringLiteral("-journal");
    if (::lstat(QFile::encodeName(o.journal).constData(), &beside) == 0 && !S_ISREG(beside.st_mode))
        return o.says(
            Sentences::open(Open::JournalInTheWay)
                .arg(QDir::toNativeSeparators(o.journal), Sentences::thing(thingAt(beside.st_mode))));
    return QString();
}

// A journal left by a change that was not finished: the change is undone in a copy, and the catalogue
// replaced only by a result found sound (see recovery.h).
QString Database::recoverJournal(Opening& o) {
    if (!SqliteFile::hotJournal(o.journal)) {
        // A recovery stopped before its notice was told (the program killed) has it told now, from its record.
        if (const std::optional<Recovery::Outcome> r = Recovery::recorded(o.realPath, o.file.fd))
            takeRecovery(o, *r);
        return QString();
    }
    const Recovery::Outcome r = Recovery::recover(o.realPath, &o.file.fd, recoverySeams);
    const QString journal = QDir::toNativeSeparators(o.journal);
    switch (r.kind) {
    case Recovery::Outcome::NoRoom:
        return o.says(Sentences::open(Open::RecoveryNeedsRoom).arg(journal, Sentences::amount(r.needed)));
    case Recovery::Outcome::Marked: {
        const Mark mark = r.mark;
        return o.says(Sentences::open(Open::RecoveryMarked)
                          .arg(journal, QDir::toNativeSeparators(r.marked), Sentences::marked(mark),
                               Sentences::unmark(mark)));
    }
    case Recovery::Outcome::NotSynced:
        return o.says(
            Sentences::open(Open::RecoveryNotSynced).arg(journal, SqliteFile::systemReason(r.error)));
    case Recovery::Outcome::UnderWay:
        if (r.elsewhere.isEmpty())
            return o.says(
                Sentences::open(Open::RecoveryUnderWay).arg(journal, QDir::toNativeSeparators(r.inTheWay)));
        return o.says(Sentences::open(Open::RecoveryUnderWayElsewhere)
                          .arg(journal, QDir::toNativeSeparators(r.inTheWay), r.elsewhere));
    case Recovery::Outcome::NotDone:
        if (r.stop == Recovery::Outcome::Stop::InTheWay)
            return o.says(
                Sentences::open(Open::RecoveryInTheWay).arg(journal, QDir::toNativeSeparators(r.inTheWay)));
        return o.says(Sentences::open(Open::RecoveryNotDone).arg(journal, recoveryStop(r)));
    case Recovery::Outcome::BothDamaged:
        o.keptFile = r.keptFile;
        o.keptText = keptPairText(r.keptFile, r.keptJournal);
        o.contentsRefused = true;
        // Told by what the checks of the open find in the catalogue as it lies.
        return o.refusedAs(Recovery::checkCatalogue(o.realPath));
    case Recovery::Outcome::Recovered:
    case Recovery::Outcome::JournalSetAside:
        takeRecovery(o, r);
        break;
    }
    // The catalogue may be another file now, with a header of its own.
    if (::fstat(o.file.fd, &o.st) != 0 || ::pread(o.file.fd, o.header, sizeof o.header, 0) != sizeof o.header)
        return o.refused(Open::CannotRead);
    return QString();
}

// A recovery that recovered the catalogue or set its journal aside, in this start or in one stopped before
// its notice was told: its notice, and what any later refusal tells of the copies it kept.
void Database::takeRecovery(Opening& o, const Recovery::Outcome& r) {
    const QString quoted = '"' + o.shown + '"', journal = QDir::toNativeSeparators(o.journal);
    o.keptFile = r.keptFile;
    if (r.kind == Recovery::Outcome::Recovered) {
        o.keptText = keptPairText(r.keptFile, r.keptJournal);
        recoveryNotice_ = recoveredNotice(quoted, journal, r.keptFile, r.keptJournal);
    } else {
        o.setAsideText = setAsideNotice(quoted, journal, r);
        recoveryNotice_ = o.setAsideText;
    }
}

// The connection to the file the open holds.
QString Database::connect(Opening& o) {
    sqlite3* raw = nullptr;
    // One thread uses the connection: no mutex around each call (a tenth of the work of reading a row).
    // Its file is read through the layer that reads whole tables ahead (ReadAhead).
    const int rc = sqlite3_open_v2(o.name.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   ReadAhead::vfsName());
    conn_.reset(raw);
    if (rc != SQLITE_OK) return o.engineRefusal(rc);
    struct stat now {};
    if (::stat(o.name.constData(), &now) != 0 || now.st_dev != o.st.st_dev || now.st_ino != o.st.st_ino)
        return o.refused(Open::ReplacedWhileOpened);
    sqlite3_extended_result_codes(conn_.get(), 1);
    sqlite3_busy_timeout(conn_.get(), 2000);
    // The catalogue is data, never code: nothing in the file may run or alter the file behind the
    // program's back (the check of the schema refuses triggers and views; these settings also hold against
    // one added by another program while this one runs).
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
    // A refused file in log mode is closed without merging its log into it.
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The engine opens a file it may not write for reading only.
    if (sqlite3_db_readonly(conn_.get(), "main") == 1) {
        const int error = fileRefusesWrites(o.file.fd);
        return o.says(notWritable(o.file.fd, error ? error : EACCES));
    }
    // A file in log mode is read with the log's index in this program's memory, not in a file beside
    // it, and the file to itself until it is back in the program's journal mode.
    if (o.logMode) sqlite3_exec(conn_.get(), "PRAGMA main.locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    return QString();
}

// What the file holds: the catalogue's tables and nothing that does not belong, whole pages, and the
// program's journal mode.
QString Database::checkContents(Opening& o) {
    // Only a file SQLite finds malformed is called damaged: advice to restore a copy could replace a sound
    // catalogue with an older one.
    auto lastError = [&] { return o.engineRefusal(sqlite3_extended_errcode(conn_.get())); };

    // The schema is read without the program's text rules: an index another tool made with the built-in
    // ones (a partial index using LIKE) is then read, and refused by name.
    const Schema::Problem problem = Schema::check(conn_.get());
    switch (problem.kind) {
    case Schema::Problem::None:
        break;
    case Schema::Problem::Unreadable:
        if ((problem.sqliteError & 0xFF) == SQLITE_ERROR)
            return o.says(Sentences::open(Open::TablesUnreadable).arg(problem.sqliteError));
        return o.engineRefusal(problem.sqliteError);
    case Schema::Problem::Foreign:
        return o.says(Sentences::open(Open::Foreign).arg(problem.detail));
    case Schema::Problem::Missing:
        return o.says(Sentences::open(Open::Incomplete).arg(problem.detail));
    }

    // A file cut short outside SQLite still reads, with zeros where bytes are missing, and compaction would
    // make that permanent. A file in log mode lacks, until its log is merged, the pages the log holds, but
    // never a part of a page nor a page it held when its log was last merged. A file longer than its pages
    // (a tail the engine never reads) is a catalogue if its pages are sound.
    int rc = SQLITE_OK;
    const long long pageSize = pragmaText(conn_.get(), "PRAGMA main.page_size", &rc).toLongLong();
    if (rc != SQLITE_OK) return lastError();
    auto wholePages = [&](bool logPending) -> QString {
        const QString pages = pragmaText(conn_.get(), "PRAGMA main.page_count", &rc);
        if (rc != SQLITE_OK) return lastError();
        struct stat now {};
        if (::fstat(o.file.fd, &now) != 0) return o.refused(Open::CannotRead);
        const long long size = now.st_size, expected = pages.toLongLong() * pageSize;
        const long long merged = static_cast<long long>(SqliteFile::headerPageCount(o.header)) * pageSize;
        if (logPending ? pageSize > 0 && size % pageSize == 0 && size >= merged : size == expected)
            return QString();
        if (!logPending && size > expected) {
            switch (SqliteFile::quickCheck(conn_.get())) {
            case SqliteFile::Soundness::Sound:
                return QString();
            case SqliteFile::Soundness::Damaged:
                return o.refused(Open::Damaged);
            case SqliteFile::Soundness::Unknown:
                return lastError();
            }
        }
        return o.says(Sentences::open(Open::WrongSize).arg(size).arg(pages).arg(pageSize).arg(expected));
    };
    struct stat logNow {};
    const bool logPending =
        o.logMode && ::stat(QFile::encodeName(o.log).constData(), &logNow) == 0 && logNow.st_size > 32;
    if (const QString damaged = wholePages(logPending); !damaged.isEmpty()) return damaged;

    // Another tool may have left the file in write-ahead-log mode. Compaction replaces the file,
    // and a log left beside the new file would be replayed onto it: the program works in rollback
    // journal mode only. Switching back merges the log into the file (an empty log beside a file in
    // rollback mode puts the connection in log mode too, with nothing to merge).
    const QString mode = pragmaText(conn_.get(), "PRAGMA main.journal_mode", &rc);
    if (rc != SQLITE_OK) return lastError();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        const QString changed = pragmaText(conn_.get(), "PRAGMA main.journal_mode=DELETE", &rc);
        if (rc != SQLITE_OK || changed.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            return rc == SQLITE_OK ? o.refused(Open::LogModeHeld) : lastError();
        if (const QString damaged = wholePages(false); !damaged.isEmpty()) return damaged;
        // The log's shared index, left by the tool that used the log, belongs to no file now.
        ::unlink(QFile::encodeName(o.realPath + QStringLiteral("-shm")).constData());
    }
    if (o.logMode) sqlite3_exec(conn_.get(), "PRAGMA main.locking_mode=NORMAL", nullptr, nullptr, nullptr);
    return QString();
}

// The work folder of a recovery cut short after its journal went (killed before the folder was removed): once
// the catalogue is found sound, the folder goes. What that recovery did its record told (recoverJournal).
QString Database::tidyEarlierRecovery(Opening& o) {
    Recovery::removeTrialLeftBehind(o.realPath);
    if (!Recovery::workLeftBehind(o.realPath)) return QString();
    switch (SqliteFile::quickCheck(conn_.get())) {
    case SqliteFile::Soundness::Sound:
        break;
    case SqliteFile::Soundness::Damaged:
        return o.refused(Open::Damaged);
    case SqliteFile::Soundness::Unknown:
        return o.engineRefusal(sqlite3_extended_errcode(conn_.get()));
    }
    Recovery::removeWorkLeftBehind(o.realPath);
    return QString();
}

// The program's text rules and settings on the connection, a last check that the file can be written, and
// the file taken as this run's.
QString Database::startUsing(Opening& o) {
    int rc = JetText::registerOn(conn_.get());
    if (rc != SQLITE_OK) return o.engineRefusal(rc);
    // The page cache keeps SQLite's default size, which also sizes the sorter's runs: a larger one makes a
    // million-row ORDER BY about twice as slow. Two helper threads sort runs while the scan goes on. The
    // file is never mapped into memory: a mapped file that another program cuts short kills the program
    // at the next read (SIGBUS), where a plain read returns an error the program reports.
    sqlite3_exec(conn_.get(), "PRAGMA threads=2; PRAGMA mmap_size=0;", nullptr, nullptr, nullptr);
    startTracking();

    // A write lock that cannot be taken means the file cannot be written now.
    rc = sqlite3_exec(conn_.get(), "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(conn_.get());
        sqlite3_exec(conn_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
        if (const int error = fileRefusesWrites(o.file.fd);
            error || SqliteFile::markOf(o.file.fd) != Mark::None)
            return o.says(notWritable(o.file.fd, error));
        return o.engineRefusal(code);
    }
    path_ = o.path;
    filePath_ = o.realPath;
    std::swap(file_.fd, o.file.fd);
    // What the file is now: a change another program makes from here on is told before the next write.
    changedUnder_ = false;
    cutUnder_ = false;
    ownWritesPending_ = false;
    ownJournalLeft_ = false;
    rescue_ = Rescue();
    openedDataVersion_ = dataVersion();
    takeFileState();
    return QString();
}

int Database::closeConnection() {
    cache_.clear();
    beginRead_.finalize();
    commitRead_.finalize();
    dataVersionQuery_.finalize();
    tables_.clear();
    return conn_.close();
}

Database::OpenResult Database::refuse(Opening& o, QString message) {
    closeConnection();
    // A log SQLite made for a file in log mode that had none is taken away again.
    struct stat made {};
    const QByteArray log = QFile::encodeName(o.log);
    if (!o.log.isEmpty() && !o.logExisted && ::lstat(log.constData(), &made) == 0 && S_ISREG(made.st_mode) &&
        made.st_size == 0)
        ::unlink(log.constData());
    recoveryNotice_.clear();
    const QString restore = Sentences::open(Open::RestoreFromCopy);
    const bool contents = o.contentsRefused || message.endsWith(restore);
    const bool soundCopyNamed = o.nameSoundCopyFirst(message);
    if (!o.keptText.isEmpty()) {
        if (message.endsWith(restore)) message.chop(restore.size());
        message += ' ' + o.keptText;
        // What is wrong with the catalogue a recovery left is mended by a copy that is sound on its own: the
        // copy kept before it, where the journal proved not to be the catalogue's (it is then the catalogue
        // as it was), or else a backup. The kept pair put back gives this same catalogue again.
        if (contents && !soundCopyNamed)
            message += ' ' + (Recovery::checkCatalogue(o.keptFile).sound()
                                  ? Sentences::open(Open::KeptCopyFirst)
                                        .arg(QDir::toNativeSeparators(o.keptFile), '"' + o.shown + '"')
                                  : Sentences::open(Open::RecoveryNotTheCause));
    }
    if (!o.setAsideText.isEmpty()) message += ' ' + o.setAsideText;
    return {OpenResult::Status::Refused, message}; // the file's lock goes last, with o
}

QString Database::soundCopyFirst(const QString& realPath, const QString& shown, const QString& passedOver) {
    const Recovery::KeptCopy copy = Recovery::newestSoundKeptCopy(realPath, passedOver);
    if (!copy.found()) return QString();
    const QString quoted = '"' + shown + '"';
    return copy.journal.isEmpty()
               ? Sentences::open(Open::SoundCopyFirst).arg(QDir::toNativeSeparators(copy.file), quoted)
               : Sentences::open(Open::SoundPairFirst)
                     .arg(QDir::toNativeSeparators(copy.file), QDir::toNativeSeparators(copy.journal), quoted,
                          QDir::toNativeSeparators(realPath + QStringLiteral("-journal")));
}

QString Database::unreadableAtOpen(const QString& path, int number) const {
    Opening o(path);
    o.realPath = QFileInfo(path).canonicalFilePath();
    QString message = o.engineRefusal(number);
    o.nameSoundCopyFirst(message);
    return message;
}

int Database::close() {
    ++epoch_;
    const int rc = closeConnection();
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

void Database::takeFileState() {
    if (!readFileState(&fileState_)) changedUnder_ = true;
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(filePath_).absolutePath()).constData(), &folder) == 0) {
        folderSeconds_ = folder.st_mtim.tv_sec;
        folderNanoseconds_ = folder.st_mtim.tv_nsec;
    }
}

bool Database::changeUndone(const FileState& now) {
    if (now.size != fileState_.size || now.header != fileState_.header) return false;
    // Every change the engine commits moves the header's change counter; a change taken back before its
    // commit puts back the pages it had written, and moves only the file's time. This run knows its own
    // (its undo left a journal, now rolled back); another program's leaves its journal's trace in the folder
    // (the journal made and removed) or beside the file (a journal kept, written since).
    const QString journal = filePath_ + QStringLiteral("-journal");
    if (ownJournalLeft_) return !SqliteFile::hotJournal(journal);
    struct stat seen {};
    if (::stat(QFile::encodeName(QFileInfo(filePath_).absolutePath()).constData(), &seen) == 0 &&
        (seen.st_mtim.tv_sec != folderSeconds_ || seen.st_mtim.tv_nsec != folderNanoseconds_))
        return true;
    const bool writtenSince = ::lstat(QFile::encodeName(journal).constData(), &seen) == 0 &&
                              S_ISREG(seen.st_mode) &&
                              (seen.st_mtim.tv_sec > fileState_.modifiedSeconds ||
                               (seen.st_mtim.tv_sec == fileState_.modifiedSeconds &&
                                seen.st_mtim.tv_nsec >= fileState_.modifiedNanoseconds));
    return writtenSince && !SqliteFile::hotJournal(journal);
}

int Database::checkFile() {
    if (changedUnder_ || !isOpen()) return SQLITE_OK;
    if (checkPath().path != Rescue::Path::Holds) return SQLITE_OK;
    // While another program writes the file (it holds a write lock) what is read of it tells nothing yet:
    // the check is made again at the next step.
    if (anotherProgramWrites(file_.fd)) return SQLITE_BUSY;
    int rc = SQLITE_OK;
    // The journal this run's failed write left is rolled back by the engine at its next read: that read is
    // made first, so that the file is judged as the undo leaves it.
    if (ownJournalLeft_ && SqliteFile::hotJournal(filePath_ + QStringLiteral("-journal"))) {
        dataVersion(&rc);
        if (rc != SQLITE_OK) return rc;
    }
    FileState now;
    if (!readFileState(&now)) return SQLITE_IOERR_READ;
    bool ownUndo = false;
    if (now != fileState_) {
        if (!changeUndone(now)) {
            changedUnder_ = true;
            // Cut: what is left is the beginning of the file as this run left it (or too little to tell).
            cutUnder_ = now.size < fileState_.size && (now.size < 100 || now.header == fileState_.header);
            return SQLITE_OK;
        }
        ownUndo = ownJournalLeft_;
        ownJournalLeft_ = false;
        takeFileState();
    }
    // While another program holds the file locked for writing its data version cannot be read: that is no
    // answer, and the check is made again at the next step.
    const std::int64_t version = dataVersion(&rc);
    if (rc != SQLITE_OK) return rc;
    // A version the open could not read is the one found while the file is still as the open left it; the
    // engine counts the undo of this run's own journal as a change of its own.
    if (openedDataVersion_ < 0 || ownUndo) openedDataVersion_ = version;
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
    if (rc != SQLITE_OK) throw DbError(errorNumber(rc));
}

const Database::Rescue& Database::checkPath() {
    if (!isOpen()) return rescue_;
    if (rescue_.path != Rescue::Path::Holds) {
        // A copy that could not be made is tried again, and so is the flush of its folder.
        if (rescue_.copy.isEmpty())
            makeRescueCopy(rescue_.path);
        else if (rescue_.notSynced)
            syncRescueFolder();
        return rescue_;
    }
    struct stat opened {
    }, now{};
    if (::fstat(file_.fd, &opened) != 0) return rescue_;
    if (::stat(QFile::encodeName(filePath_).constData(), &now) == 0) {
        if (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino)
            makeRescueCopy(Rescue::Path::Replaced);
    } else if (errno == ENOENT || errno == ENOTDIR) {
        makeRescueCopy(Rescue::Path::Removed);
    }
    return rescue_;
}

void Database::makeRescueCopy(Rescue::Path path) {
    rescue_.path = path;
    changedUnder_ = true;
    const QString copy = Recovery::freeNameBeside(filePath_, QStringLiteral("as this program left it"));
    if (copy.isEmpty()) {
        rescue_.why = Sentences::open(Sentences::Open::NoFreeNameForCopies);
        return;
    }
    // The file is copied as it lies: no transaction of this run is open when a check finds the path
    // changed, so it holds every save of this run.
    struct stat opened {};
    const mode_t mode = ::fstat(file_.fd, &opened) == 0 ? opened.st_mode & 0666 : 0644;
    if (const int error = SqliteFile::copyInto(file_.fd, copy, mode)) {
        rescue_.why = SqliteFile::systemReason(error);
        return;
    }
    rescue_.copy = copy;
    rescue_.why.clear();
    syncRescueFolder();
    rescue_.sound = Recovery::checkCatalogue(copy).sound();
}

QString Database::Rescue::notSyncedText() const {
    if (copy.isEmpty() || !notSynced) return QString();
    return ' ' + Sentences::keptCopyNotSynced().arg(QDir::toNativeSeparators(copy),
                                                    SqliteFile::systemReason(notSynced));
}

void Database::syncRescueFolder() {
    // The copy is named to the user as what keeps this run's saves: only a folder the disk confirmed keeps it.
    const int fault = rescueSyncFault ? rescueSyncFault() : 0;
    rescue_.notSynced = fault ? fault : SqliteFile::syncFolder(QFileInfo(rescue_.copy).absolutePath());
}

void Database::settle() {
    if (!ownWritesPending_ || !isOpen() || !sqlite3_get_autocommit(conn_.get())) return;
    ownWritesPending_ = false;
    if (changedUnder_) return;
    // A journal this run's own write left (its undo could not be written) is rolled back by the engine at
    // the next read, which moves the file's time and the engine's count of changes: no change of another's.
    const QString journal = filePath_ + QStringLiteral("-journal");
    const bool undone = ownJournalLeft_ && !SqliteFile::hotJournal(journal);
    takeFileState();
    if (undone) {
        ownJournalLeft_ = false;
        if (const std::int64_t version = dataVersion(); version >= 0) openedDataVersion_ = version;
    }
    if (SqliteFile::hotJournal(journal)) ownJournalLeft_ = true;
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

int Database::writesRefusedBySystem() const {
    if (!isOpen()) return 0;
    if (const int error = fileRefusesWrites(file_.fd)) return error;
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath_).absolutePath());
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) == 0) return 0;
    return errno == EPERM || errno == EACCES || errno == EROFS ? errno : 0;
}

int Database::errorNumber(int rc) const {
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return ErrNo::DuplicateKey;
    // The engine reports a write the system refused (an immutable or read-only file, a folder that may not
    // be written) as it reports a failing disk: the file says which it was.
    switch (rc) {
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_DELETE:
        if (writesRefusedBySystem()) return SQLITE_PERM;
        break;
    default:
        break;
    }
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

void Database::fail(int rc) const {
    throw DbError(errorNumber(rc));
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
        throw DbError(ErrNo::QueryTooComplex, QStringLiteral("past the engine's limits"));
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
