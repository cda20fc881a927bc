#include "recovery.h"

#include "read_ahead.h"
#include "sqlite_file.h"
#include "sqlite_handle.h"
#include "system_calls.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Sys = SystemCalls;

namespace Recovery {

namespace {

using SqliteFile::Soundness;
using Stop = Outcome::Stop;

QString stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

const QString OwnerPrefix = QStringLiteral("owner ");

// The names of a recovery's files beside the catalogue and in its work folder.
struct Names {
    QString catalogue, journal, folder, name;
    QString work;                        // the work folder
    QString workFile, workJournal;       // the copy the change is undone in, and its journal
    QString keepingFile, keepingJournal; // the kept copies while they are made
    QString record, recording;           // the record beside the catalogue, and while it is written
    QString trial, trialFile;            // where a kept pair is tried (tryKeptPair)

    explicit Names(const QString& path) : catalogue(path), journal(path + QStringLiteral("-journal")) {
        const QFileInfo info(path);
        folder = info.absolutePath();
        name = info.fileName();
        work = path + QStringLiteral(" being recovered");
        workFile = QDir(work).filePath(name);
        workJournal = workFile + QStringLiteral("-journal");
        keepingFile = QDir(work).filePath(QStringLiteral("kept catalogue"));
        keepingJournal = QDir(work).filePath(QStringLiteral("kept journal"));
        record = path + QStringLiteral(" recovery record");
        recording = QDir(work).filePath(QStringLiteral("record"));
        trial = path + QStringLiteral(" being checked");
        trialFile = QDir(trial).filePath(name);
    }
    QString keptFile(const QString& suffix) const { return catalogue + suffix; }
    QString keptJournal(const QString& suffix) const { return journal + suffix; }
};

const QString BeforeRecovery = QStringLiteral(" before recovery ");

bool unlinkPath(const QString& path) {
    return Sys::unlink(QFile::encodeName(path).constData()) == 0;
}

using SqliteFile::SystemError;

// The names in a folder that begin with prefix, in order; *failed, a listing the system failed.
QStringList namesIn(const QString& folder, const QString& prefix, SystemError* failed) {
    std::vector<std::string> names;
    if (Sys::listFolder(QFile::encodeName(folder).constData(), &names) != 0) {
        *failed = {errno, folder};
        return {};
    }
    QStringList found;
    for (const std::string& name : names)
        if (const QString n = QFile::decodeName(QByteArray::fromStdString(name)); n.startsWith(prefix))
            found << n;
    found.sort();
    return found;
}

// A copy of the program that works in a recovery's work folder, as the name of the file it leaves there says:
// "owner <computer> <boot> <process> <process start> <attempt>". A file system that cannot lock lets two
// copies start on one journal at once: the one that made the folder and its owner's file works, the other
// says so and touches nothing.
struct Owner {
    QString computer, boot, attempt;
    qint64 process = 0;
    quint64 started = 0;
    // This copy's own, when the system failed a read of what names it (its boot, its process's start): the
    // call it failed. Such a copy cannot tell its folder from another's, and takes none away.
    SystemError unknown;

    QString fileName() const {
        return OwnerPrefix +
               QStringList{computer, boot, QString::number(process), QString::number(started), attempt}.join(
                   ' ');
    }
    static std::optional<Owner> parse(const QString& fileName) {
        const QStringList parts = fileName.mid(OwnerPrefix.size()).split(' ');
        if (!fileName.startsWith(OwnerPrefix) || parts.size() != 5) return std::nullopt;
        Owner o;
        bool processRead = false, startRead = false;
        o.computer = parts[0];
        o.boot = parts[1];
        o.process = parts[2].toLongLong(&processRead);
        o.started = parts[3].toULongLong(&startRead);
        o.attempt = parts[4];
        if (!processRead || !startRead) return std::nullopt;
        return o;
    }
};

QString computerName() {
    const QString name = QSysInfo::machineHostName().simplified().replace(' ', '-');
    return name.isEmpty() ? QStringLiteral("-") : name;
}

// A small file of the system's (under /proc), whole; the errno value of the call that failed, else 0.
int readSmall(const QString& path, QByteArray* out) {
    const int fd = Sys::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[4096];
    int error = 0;
    for (;;) {
        const ssize_t got = Sys::read(fd, buffer, sizeof buffer);
        if (got < 0) error = errno;
        if (got <= 0) break;
        out->append(buffer, got);
    }
    Sys::close(fd);
    return error;
}

const QString BootIdFile = QStringLiteral("/proc/sys/kernel/random/boot_id");

// This boot's id; *failed, a read of it the system failed.
QString bootId(SystemError* failed) {
    QByteArray id;
    if (const int error = readSmall(BootIdFile, &id)) {
        *failed = {error, BootIdFile};
        return QStringLiteral("-");
    }
    const QString told = QString::fromLatin1(id).trimmed();
    return told.isEmpty() ? QStringLiteral("-") : told;
}

// A process's state and start (in clock ticks since the boot) as the system tells them. Gone when it is not
// there; failed (*failed set) when the system failed the read, which tells nothing of the process.
enum class ProcessLook { Known, Gone, Failed };
ProcessLook processState(qint64 process, char* state, quint64* started, SystemError* failed) {
    const QString path = QStringLiteral("/proc/%1/stat").arg(process);
    QByteArray stat;
    if (const int error = readSmall(path, &stat)) {
        if (error == ENOENT || error == ESRCH) return ProcessLook::Gone;
        *failed = {error, path};
        return ProcessLook::Failed;
    }
    // "pid (name) state ppid ...": the name may hold anything, the fields after its last ')' do not.
    const int end = stat.lastIndexOf(')');
    if (end < 0) return ProcessLook::Gone;
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    if (fields.size() < 20 || fields[0].isEmpty()) return ProcessLook::Gone;
    *state = fields[0][0];
    *started = fields[19].toULongLong();
    return ProcessLook::Known;
}

Owner thisAttempt() {
    Owner o;
    o.computer = computerName();
    o.boot = bootId(&o.unknown);
    o.process = ::getpid();
    char state = 0;
    if (processState(o.process, &state, &o.started, &o.unknown) != ProcessLook::Known && !o.unknown)
        o.unknown = {ESRCH, QStringLiteral("/proc/%1/stat").arg(o.process)};
    o.attempt = QString::number(QRandomGenerator::global()->generate64(), 16);
    return o;
}

// The attempts of this process under way (one runs inside another where the program opens the catalogue
// again meanwhile).
QSet<QString>& attemptsUnderWay() {
    static QSet<QString> attempts;
    return attempts;
}

// Whether the copy that left owner still works: the same attempt as this one (not another copy), alive on
// this computer, gone, or on another computer, which this one cannot look at; or not known, the system having
// failed the look (*failed).
enum class Working { This, Alive, Gone, Elsewhere, Unknown };
Working working(const Owner& owner, const Owner& self, SystemError* failed) {
    if (owner.attempt == self.attempt && owner.process == self.process) return Working::This;
    // An attempt of this very process that has ended (a call the system failed as it took its folder away)
    // works no more.
    if (owner.computer == self.computer && owner.boot == self.boot && owner.process == self.process &&
        owner.started == self.started && !attemptsUnderWay().contains(owner.attempt))
        return Working::Gone;
    if (owner.computer != self.computer) return Working::Elsewhere;
    if (owner.boot != self.boot) return Working::Gone;
    char state = 0;
    quint64 started = 0;
    switch (processState(owner.process, &state, &started, failed)) {
    case ProcessLook::Failed:
        return Working::Unknown;
    case ProcessLook::Gone:
        return Working::Gone;
    case ProcessLook::Known:
        break;
    }
    if (started != owner.started) return Working::Gone;
    return state == 'Z' || state == 'X' ? Working::Gone : Working::Alive;
}

// What lies in the work folder's place, once what a recovery cut short left there is taken away.
struct WorkPlace {
    enum Kind { Free, UnderWay, Marked, InTheWay, Failed };
    Kind kind = Free;
    QString path;                   // UnderWay: the work folder; InTheWay: what is in the way
    QString elsewhere;              // UnderWay: the computer the other copy works on, when not this one
    SqliteFile::MarkedPaths marked; // Marked: what carries a mark, the folder or what is left in it
    int error = 0;                  // Failed: the errno value of the call the system failed on path
};

// The owners named in the work folder: another copy at work in it, when one is (a folder the system failed to
// list is told as that failure).
std::optional<WorkPlace> otherAtWork(const Names& n, const Owner& self, QStringList* gone = nullptr) {
    SystemError failed;
    const QStringList owners = namesIn(n.work, OwnerPrefix, &failed);
    if (failed) return WorkPlace{WorkPlace::Failed, failed.file, QString(), {}, failed.error};
    for (const QString& name : owners) {
        const std::optional<Owner> owner = Owner::parse(name);
        SystemError lookFailed;
        const Working w = owner ? working(*owner, self, &lookFailed) : Working::Gone;
        if (w == Working::Unknown)
            return WorkPlace{WorkPlace::Failed, lookFailed.file, QString(), {}, lookFailed.error};
        if (w == Working::Alive) return WorkPlace{WorkPlace::UnderWay, n.work, QString(), {}};
        if (w == Working::Elsewhere) return WorkPlace{WorkPlace::UnderWay, n.work, owner->computer, {}};
        // This attempt's own, or a gone copy's: the folder's to go with it.
        if (gone) gone->push_back(QDir(n.work).filePath(name));
    }
    return std::nullopt;
}

// Takes away the work folder and what an attempt cut short (or this one) left in it, unless another copy of
// the program is at work in it; says what is in the way when something is.
WorkPlace clearWork(const Names& n, const Owner& self) {
    if (self.unknown) return {WorkPlace::Failed, self.unknown.file, QString(), {}, self.unknown.error};
    struct stat st {};
    const QByteArray work = QFile::encodeName(n.work);
    if (Sys::lstat(work.constData(), &st) != 0) {
        // A folder the system failed to look at is no folder gone, nor another copy's.
        if (errno == ENOENT) return {};
        return {WorkPlace::Failed, n.work, QString(), {}, errno};
    }
    if (!S_ISDIR(st.st_mode)) return {WorkPlace::InTheWay, n.work, QString(), {}};
    QStringList ours;
    if (const auto other = otherAtWork(n, self, &ours)) return *other;
    // An owner's file that appears meanwhile is not taken away: the folder then stays, and is found in use.
    ours << n.workFile << n.workJournal << n.keepingFile << n.keepingJournal << n.recording;
    for (const QString& path : ours) {
        int error = 0;
        if (SqliteFile::exists(path, &error)) unlinkPath(path);
        if (error) return {WorkPlace::Failed, path, QString(), {}, error};
    }
    if (Sys::rmdir(work.constData()) == 0) return {};
    if (errno != ENOTEMPTY && errno != EEXIST && errno != EPERM && errno != EACCES && errno != EBUSY)
        return {WorkPlace::Failed, n.work, QString(), {}, errno};
    // A mark on the folder, or on what is left in it, keeps it there whatever is done: each is told.
    QStringList left = ours;
    left.prepend(n.work);
    SystemError failed;
    if (SqliteFile::MarkedPaths marked = SqliteFile::marksOf(left, &failed); !marked.isEmpty() || failed)
        return failed ? WorkPlace{WorkPlace::Failed, failed.file, QString(), {}, failed.error}
                      : WorkPlace{WorkPlace::Marked, QString(), QString(), marked};
    if (const auto other = otherAtWork(n, self)) return *other;
    return {WorkPlace::InTheWay, n.work, QString(), {}};
}

// The suffix of a pair of copies kept by an earlier attempt on this very journal (its copy holds the same
// bytes), or "" when there is none. A folder or a copy the system failed to list, look at or read proves
// nothing: *failed holds the call, with the path it failed on.
QString earlierAttempt(const Names& n, qint64 journalSize, SystemError* failed) {
    const QString journal = QFileInfo(n.journal).fileName();
    const QDir folder(n.folder);
    *failed = {};
    for (const QString& name : namesIn(n.folder, journal + BeforeRecovery, failed)) {
        const QString kept = folder.filePath(name);
        struct stat st {};
        if (Sys::lstat(QFile::encodeName(kept).constData(), &st) != 0) {
            if (errno == ENOENT) continue;
            *failed = {errno, kept};
            return QString();
        }
        if (!S_ISREG(st.st_mode) || st.st_size != journalSize) continue;
        if (SqliteFile::sameBytes(kept, n.journal, failed)) return name.mid(journal.size());
        if (*failed) return QString();
    }
    return QString();
}

// A suffix free for both copies of a new pair ("" when every one is taken, or a look failed: *failed).
QString freeSuffix(const Names& n, SystemError* failed) {
    const QString when = BeforeRecovery + stamp();
    for (int i = 1; i < 100; ++i) {
        const QString suffix = when + (i == 1 ? QString() : QStringLiteral(" (%1)").arg(i));
        int error = 0;
        bool taken = false;
        for (const QString& path : {n.keptFile(suffix), n.keptJournal(suffix)}) {
            taken = taken || SqliteFile::exists(path, &error);
            if (error) {
                *failed = {error, path};
                return QString();
            }
        }
        if (!taken) return suffix;
    }
    return QString();
}

// The disk that holds a folder, as the room files take on it is counted: whole blocks, and the blocks that
// point to them (roomTaken).
struct Disk {
    qint64 free = -1;    // the free room a program may use, in bytes (-1 when the system cannot tell)
    qint64 block = 4096; // the unit the room is given in
    SystemError failed;  // the look the system failed (a file system that tells nothing of its room did not)

    explicit Disk(const QString& folder) {
        struct statvfs vfs {};
        if (Sys::statvfs(QFile::encodeName(folder).constData(), &vfs) != 0) {
            if (errno != ENOSYS && errno != ENOTSUP) failed = {errno, folder};
            return;
        }
        if (vfs.f_frsize > 0) block = static_cast<qint64>(vfs.f_frsize);
        free = static_cast<qint64>(vfs.f_bavail) * block;
    }
    // The room a file of that many bytes written takes.
    qint64 takes(qint64 bytes) const { return roomTaken(bytes, block); }
    // The room writing that many bytes (whole blocks) past the end of a file takes, the file made newSize
    // bytes long from size.
    qint64 lengthens(qint64 size, qint64 newSize, qint64 written) const {
        return roomToLengthen(size, newSize, written, block);
    }
};

bool roomLacking(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// What undoing the journal beside a copy of the program's own gave: the copy checked, or why it could not be
// undone there, or checked (a call the system failed, which proves nothing of the journal).
struct Undo {
    enum Kind { Checked, NoRoom, NotUndone, ReadFailed, OpenFailed };
    Kind kind = NotUndone;
    SystemError system; // NotUndone, ReadFailed, OpenFailed: the call the system failed, when it said
    Check check;        // Checked
};
Undo undoIn(const QString& copy) {
    Undo undo;
    // What the engine's calls met, where its own result does not tell it.
    const EngineCalls::Watch engineCalls;
    const auto engineFailure = [&engineCalls]() -> SystemError {
        const EngineCalls::Failure failed = engineCalls.failure();
        return {failed.error, failed.file};
    };
    sqlite3* raw = nullptr;
    // Through the program's layer: a read the disk fails, of the copy or of its journal, reaches the engine
    // as a failed read with the system's error, never as damage or as the journal's end.
    const QByteArray name = QFile::encodeName(copy);
    int rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE, ReadAhead::vfsName());
    Connection db;
    db.reset(raw);
    // The engine opens a copy it failed to open to be written for reading only, and undoes nothing in it: the
    // system's reason is asked by opening it so, and a copy the system opens was refused once (a disk's
    // passing error), and is opened again.
    for (int again = 0; rc == SQLITE_OK && sqlite3_db_readonly(db.get(), "main") == 1; ++again) {
        db.close();
        const int fd = Sys::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        undo.kind = Undo::OpenFailed;
        undo.system = {fd < 0 ? errno : EIO, copy};
        if (fd >= 0) Sys::close(fd);
        if (fd >= 0 && again > 0)
            if (const SystemError failed = engineFailure()) undo.system = failed;
        if (fd < 0 || again > 0) return undo;
        rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE, ReadAhead::vfsName());
        db.reset(raw);
    }
    // The engine rolls the journal back as it takes its first lock to read.
    if (rc == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db.get(), "PRAGMA main.schema_version", -1, &st, nullptr);
        Statement version(st);
        if (rc == SQLITE_OK && (rc = sqlite3_step(version.get())) == SQLITE_ROW) rc = SQLITE_OK;
        if (rc != SQLITE_OK) rc = sqlite3_extended_errcode(db.get());
    }
    SystemError system = SqliteFile::failureOf(db.get(), rc);
    db.close();
    const int primary = rc & 0xFF;
    const QString journal = copy + QStringLiteral("-journal");
    const SqliteFile::JournalState left = SqliteFile::journalState(journal);
    if (left.error) {
        undo.kind = Undo::ReadFailed;
        undo.system = {left.error, journal};
        return undo;
    }
    if (left.hot || (rc != SQLITE_OK && primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB)) {
        // A call the engine made that the system failed, where its result names none (a journal still there
        // after an undo it reports done), is that call's failure.
        if (!system) system = engineFailure();
        // A read or a look at the copies the disk failed is told as a failed read, never as the engine's
        // failure (a failed read may reach the engine's caller as a plain input/output error, with the
        // system's error behind it).
        const bool readFailed = (primary == SQLITE_IOERR && system) || primary == SQLITE_OK ||
                                rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ ||
                                rc == SQLITE_IOERR_CORRUPTFS || rc == SQLITE_IOERR_FSTAT ||
                                rc == SQLITE_IOERR_ACCESS;
        // So is a file of them it could not open, for the system's reason.
        const bool openFailed = primary == SQLITE_CANTOPEN && system;
        // A full disk is the room the undo lacks only where a write or a flush of the engine's met it: a look
        // or a read that failed so is the disk's error.
        const EngineCalls::Failure met = engineCalls.failure();
        const bool full = primary == SQLITE_FULL || (roomLacking(system.error) && met.error == system.error &&
                                                     EngineCalls::writes(met.call));
        undo.kind = full         ? Undo::NoRoom
                    : !system    ? Undo::NotUndone
                    : readFailed ? Undo::ReadFailed
                    : openFailed ? Undo::OpenFailed
                                 : Undo::NotUndone;
        undo.system = system;
        return undo;
    }
    undo.kind = Undo::Checked;
    undo.check = rc == SQLITE_OK ? CatalogueCheck::check(copy, {CatalogueCheck::Size::Exact}) : Check{};
    if (undo.check.kind == Check::Unreadable && undo.check.error != 0) {
        undo.kind = Undo::ReadFailed;
        undo.system = {undo.check.error, undo.check.file.isEmpty() ? copy : undo.check.file};
    }
    return undo;
}

// How a journal undone in a copy proved not to be the catalogue's, by what the copy became.
Outcome::Foreign foreignByUndone(const Check& check) {
    switch (check.kind) {
    case Check::Sound:
        return Outcome::Foreign::None;
    case Check::Empty:
    case Check::NotACatalogue:
        return Outcome::Foreign::NotACatalogue;
    case Check::WrongSize:
        return Outcome::Foreign::WrongSize;
    case Check::Damaged:
    case Check::Unreadable:
        break;
    }
    return Outcome::Foreign::Damaging;
}

// The record of a recovery: what it did, the kept pair by name, and the catalogue as it left it. Written as
// one object with the check sum of its text after it.
QByteArray recordText(const Outcome& o, const struct stat& file) {
    QJsonObject undone{{"kind", int(o.undone.kind)},
                       {"detail", o.undone.detail},
                       {"lacks", o.undone.lacks},
                       {"size", QString::number(o.undone.size)},
                       {"expected", QString::number(o.undone.expected)},
                       {"pageSize", QString::number(o.undone.pageSize)}};
    QJsonObject record{
        {"what", o.kind == Outcome::Recovered         ? "recovered"
                 : o.kind == Outcome::JournalSetAside ? "journal set aside"
                                                      : "both damaged"},
        {"foreign", int(o.foreign)},
        {"journaled", QString::number(o.journaledSize)},
        {"reach", QString::number(o.reach)},
        {"undone", undone},
        {"kept", QFileInfo(o.keptFile).fileName()},
        {"keptJournal", QFileInfo(o.keptJournal).fileName()},
        {"file", QJsonObject{{"device", QString::number(quint64(file.st_dev))},
                             {"inode", QString::number(quint64(file.st_ino))},
                             {"size", QString::number(qint64(file.st_size))},
                             {"seconds", QString::number(qint64(file.st_mtim.tv_sec))},
                             {"nanoseconds", QString::number(qint64(file.st_mtim.tv_nsec))}}},
    };
    if (o.groupChanged)
        record.insert("group", QJsonObject{{"before", QString::number(o.groupBefore)},
                                           {"now", QString::number(o.groupNow)},
                                           {"mode", QString::number(o.modeBefore)}});
    const QByteArray body = QJsonDocument(record).toJson(QJsonDocument::Compact);
    return body + '\n' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
}

bool sameFile(const QJsonObject& recorded, const struct stat& file) {
    return recorded.value("device").toString() == QString::number(quint64(file.st_dev)) &&
           recorded.value("inode").toString() == QString::number(quint64(file.st_ino)) &&
           recorded.value("size").toString() == QString::number(qint64(file.st_size)) &&
           recorded.value("seconds").toString() == QString::number(qint64(file.st_mtim.tv_sec)) &&
           recorded.value("nanoseconds").toString() == QString::number(qint64(file.st_mtim.tv_nsec));
}

// The text of the record, at most Largest bytes (more: none); *failed, a call that failed.
QByteArray recordBytes(const Names& n, SystemError* failed) {
    constexpr qint64 Largest = 64 * 1024;
    const int fd = Sys::open(QFile::encodeName(n.record).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *failed = {errno, n.record};
        return {};
    }
    QByteArray text(Largest + 1, '\0');
    const ssize_t got = Sys::pread(fd, text.data(), size_t(text.size()), 0);
    if (got < 0) *failed = {errno, n.record};
    Sys::close(fd);
    text.truncate(got < 0 || got > Largest ? 0 : got);
    return text;
}

// The outcome a record holds, when it is whole and describes the catalogue open as fd. A call that failed
// proves nothing of it: *failed holds it.
std::optional<Outcome> readRecord(const Names& n, int fd, SystemError* failed) {
    const QByteArray text = recordBytes(n, failed);
    if (*failed) return std::nullopt;
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 3 || !lines[2].isEmpty() ||
        QCryptographicHash::hash(lines[0], QCryptographicHash::Sha256).toHex() != lines[1])
        return std::nullopt;
    const QJsonObject r = QJsonDocument::fromJson(lines[0]).object();
    struct stat file {};
    if (Sys::fstat(fd, &file) != 0) {
        *failed = {errno, n.catalogue};
        return std::nullopt;
    }
    if (!sameFile(r.value("file").toObject(), file)) return std::nullopt;
    Outcome o;
    const QString what = r.value("what").toString();
    if (what == QLatin1String("recovered"))
        o.kind = Outcome::Recovered;
    else if (what == QLatin1String("journal set aside"))
        o.kind = Outcome::JournalSetAside;
    else if (what == QLatin1String("both damaged"))
        o.kind = Outcome::BothDamaged;
    else
        return std::nullopt;
    const int foreign = r.value("foreign").toInt(-1);
    if (foreign < int(Outcome::Foreign::None) || foreign > int(Outcome::Foreign::PastItsHeader))
        return std::nullopt;
    o.foreign = Outcome::Foreign(foreign);
    o.journaledSize = r.value("journaled").toString().toLongLong();
    o.reach = r.value("reach").toString().toLongLong();
    const QJsonObject undone = r.value("undone").toObject();
    const int kind = undone.value("kind").toInt(-1);
    if (kind < int(Check::Sound) || kind > int(Check::Unreadable)) return std::nullopt;
    o.undone.kind = Check::Kind(kind);
    o.undone.detail = undone.value("detail").toString();
    o.undone.lacks = undone.value("lacks").toBool();
    o.undone.size = undone.value("size").toString().toLongLong();
    o.undone.expected = undone.value("expected").toString().toLongLong();
    o.undone.pageSize = undone.value("pageSize").toString().toLongLong();
    if (const QJsonObject group = r.value("group").toObject(); !group.isEmpty()) {
        o.groupChanged = true;
        o.groupBefore = group.value("before").toString().toUInt();
        o.groupNow = group.value("now").toString().toUInt();
        o.modeBefore = group.value("mode").toString().toUInt();
    }
    // Both kept copies lie beside the catalogue, under the names a recovery gives them.
    const QString kept = r.value("kept").toString(), keptJournal = r.value("keptJournal").toString();
    const QString suffix = kept.mid(n.name.size());
    if (!kept.startsWith(n.name + BeforeRecovery) || kept.contains('/') ||
        keptJournal != QFileInfo(n.journal).fileName() + suffix)
        return std::nullopt;
    o.keptFile = n.keptFile(suffix);
    o.keptJournal = n.keptJournal(suffix);
    for (const QString& path : {o.keptFile, o.keptJournal}) {
        struct stat st {};
        if (Sys::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            if (errno != ENOENT) *failed = {errno, path};
            return std::nullopt;
        }
        if (!S_ISREG(st.st_mode)) return std::nullopt;
    }
    return o;
}

class Attempt {
  public:
    Attempt(const QString& catalogue, int* fd, const Seams& seams)
        : n_(catalogue), fd_(fd), seams_(seams), self_(thisAttempt()) {
        attemptsUnderWay().insert(self_.attempt);
    }
    ~Attempt() { attemptsUnderWay().remove(self_.attempt); }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    Outcome run() {
        if (std::optional<Outcome> stopped = lookAround()) return *stopped;
        // A journal whose header proves it not the catalogue's is set aside without being tried. A call that
        // failed as the header was read proves nothing of it.
        QString met;
        int error = 0;
        outcome_.foreign = foreignByHeader(n_.journal, n_.catalogue, &outcome_.journaledSize, &outcome_.reach,
                                           &growth_, &error, &met);
        if (error) return failedOn(error, met);
        const bool tryUndo = outcome_.foreign == Outcome::Foreign::None;
        if (std::optional<Outcome> stopped = nameCopies(tryUndo)) return *stopped;
        started_ = true;
        if (std::optional<Outcome> taken = claimWork()) return *taken;
        // A record left by an earlier attempt whose journal is still here is no longer true.
        if (Sys::unlink(QFile::encodeName(n_.record).constData()) != 0 && errno != ENOENT)
            return failedOn(errno, n_.record);
        if (std::optional<Outcome> stopped = keepCopies()) return *stopped;
        if (tryUndo) {
            if (std::optional<Outcome> undone = undoInWork()) return *undone;
        }
        return setJournalAside();
    }

  private:
    // What lies around the catalogue before anything is written: what an attempt cut short left in the work
    // folder goes, and whatever is in the recovery's way, or carries a mark the system keeps every change
    // from (the catalogue, replaced; the journal, removed; the folder, written), stops it.
    std::optional<Outcome> lookAround() {
        reach(Step::Tidy);
        SqliteFile::MarkedPaths marks; // each file or folder in the way that carries a mark
        switch (const WorkPlace place = clearWork(n_, self_); place.kind) {
        case WorkPlace::Free:
            break;
        case WorkPlace::UnderWay:
            return underWay(place);
        case WorkPlace::Marked:
            marks = place.marked;
            break;
        case WorkPlace::InTheWay:
            return notDone(Stop::InTheWay, 0, place.path);
        case WorkPlace::Failed:
            return failedOn(place.error, place.path);
        }
        // The record is written at its place by a rename, which nothing but a file may stand in the way of.
        struct stat beside {};
        if (Sys::lstat(QFile::encodeName(n_.record).constData(), &beside) == 0) {
            if (!S_ISREG(beside.st_mode)) return notDone(Stop::InTheWay, 0, n_.record);
        } else if (errno != ENOENT)
            return failedOn(errno, n_.record);
        if (Sys::fstat(*fd_, &st_) != 0) return failedOn(errno, n_.catalogue);
        if (Sys::stat(QFile::encodeName(n_.journal).constData(), &journal_) != 0)
            return failedOn(errno, n_.journal);
        // Every mark is told at once: removing one, the user would meet the next at the next start.
        SystemError failed;
        SqliteFile::MarkedPaths files = SqliteFile::marksOf({n_.journal, n_.folder}, &failed);
        if (failed) return failedOn(failed);
        int markError = 0;
        const SqliteFile::Mark mark = SqliteFile::markOf(*fd_, &markError);
        if (markError) return failedOn(markError, n_.catalogue);
        if (mark != SqliteFile::Mark::None) files.prepend({n_.catalogue, mark});
        if (!files.isEmpty() || !marks.isEmpty()) return marked(files + marks);
        return std::nullopt;
    }

    // The names of the kept copies (those an earlier attempt on this journal kept, the catalogue as it was
    // before it: the catalogue has not changed since, as only a recovery that ends replaces it), and the room
    // what is still to be written needs.
    std::optional<Outcome> nameCopies(bool tryUndo) {
        // A copy the system failed to compare would make a second pair: nothing is kept then.
        SystemError failed;
        suffix_ = earlierAttempt(n_, journal_.st_size, &failed);
        if (failed) return failedOn(failed);
        keptBefore_ = !suffix_.isEmpty();
        if (!keptBefore_) suffix_ = freeSuffix(n_, &failed);
        if (failed) return failedOn(failed);
        if (suffix_.isEmpty()) return notDone(Stop::NoFreeName);
        outcome_.keptFile = n_.keptFile(suffix_);
        outcome_.keptJournal = n_.keptJournal(suffix_);
        int error = 0;
        fileKept_ = keptBefore_ && SqliteFile::exists(outcome_.keptFile, &error);
        if (error) return failedOn(error, outcome_.keptFile);
        journalMade_ = keptBefore_;
        fileMade_ = fileKept_;

        // Room for what is written, counted as the disk takes it, each at the step that writes it: the work
        // folder and a block more in the catalogue's folder for the names the kept copies and the record add
        // there (where its last block is full), the kept copies not made yet, the work copies and what
        // undoing the change writes past the catalogue's end, and the record.
        const Disk disk(n_.folder);
        if (disk.failed) return failedOn(disk.failed);
        room_ = {{Step::Tidy, 2 * disk.block},
                 {Step::KeepJournal, keptBefore_ ? 0 : disk.takes(journal_.st_size)},
                 {Step::KeepCatalogue, fileKept_ ? 0 : disk.takes(st_.st_size)}};
        if (tryUndo)
            room_.insert(room_.end(),
                         {{Step::CopyCatalogue, disk.takes(st_.st_size)},
                          {Step::CopyJournal, disk.takes(journal_.st_size)},
                          {Step::RollBack, disk.lengthens(st_.st_size, outcome_.journaledSize, growth_)}});
        room_.push_back({Step::Record, disk.block});
        outcome_.needed = roomFrom(Step::Tidy);
        if (disk.free >= 0 && disk.free < outcome_.needed) return noRoom();
        return std::nullopt;
    }
    // The room what is written from that step on takes.
    qint64 roomFrom(Step step) const {
        qint64 room = 0;
        for (const auto& [at, takes] : room_)
            if (at >= step) room += takes;
        return room;
    }

    // Each kept copy is made whole in the work folder, then renamed into its place: a kept copy is whole or
    // absent. The journal's copy first: it is what a later attempt finds them by. Returns nothing, or what
    // stopped it.
    std::optional<Outcome> keepCopies() {
        const mode_t keptMode = st_.st_mode & 0666;
        if (!keptBefore_) {
            reach(Step::KeepJournal);
            if (const SystemError failed =
                    SqliteFile::copyFile(n_.journal, n_.keepingJournal, keptMode, fault(Step::KeepJournal)))
                return failedWriting(failed, n_.keepingJournal);
            if (const SystemError failed = keptGroupRights(n_.keepingJournal)) return failedOn(failed);
            if (Sys::rename(QFile::encodeName(n_.keepingJournal).constData(),
                            QFile::encodeName(outcome_.keptJournal).constData()) != 0)
                return failedWriting(errno, n_.keepingJournal);
            journalMade_ = true;
        }
        if (!fileKept_) {
            reach(Step::KeepCatalogue);
            if (const SystemError failed = SqliteFile::copyInto(*fd_, n_.catalogue, n_.keepingFile, keptMode,
                                                                fault(Step::KeepCatalogue)))
                return failedWriting(failed, n_.keepingFile);
            if (const SystemError failed = keptGroupRights(n_.keepingFile)) return failedOn(failed);
            if (Sys::rename(QFile::encodeName(n_.keepingFile).constData(),
                            QFile::encodeName(outcome_.keptFile).constData()) != 0)
                return failedWriting(errno, n_.keepingFile);
            fileMade_ = true;
        }
        // The kept copies must last before anything they stand for is changed.
        if (const int e = syncFolder(Step::KeepCatalogue)) return failedWriting(e, n_.folder);
        return std::nullopt;
    }

    // A kept copy made with another group than the catalogue's (one this user is not a member of) gives its
    // group no more than others had, as the recovered catalogue does. Returns nothing, or the call that
    // stopped it.
    SystemError keptGroupRights(const QString& path) const {
        const int fd = Sys::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return {errno, path};
        struct stat made {};
        int error = Sys::fstat(fd, &made) != 0 ? errno : 0;
        if (!error && made.st_gid != st_.st_gid && Sys::fchmod(fd, groupRights(st_.st_mode & 0666)) != 0)
            error = errno;
        Sys::close(fd);
        return {error, error ? path : QString()};
    }

    // The change undone in copies of the catalogue and its journal in the work folder: a copy found a
    // catalogue takes the catalogue's place (an outcome); otherwise outcome_ says how the journal proved not
    // to be the catalogue's.
    std::optional<Outcome> undoInWork() {
        reach(Step::CopyCatalogue);
        if (const SystemError failed = SqliteFile::copyInto(*fd_, n_.catalogue, n_.workFile,
                                                            S_IRUSR | S_IWUSR, fault(Step::CopyCatalogue)))
            return failedWriting(failed, n_.workFile);
        reach(Step::CopyJournal);
        if (const SystemError failed =
                SqliteFile::copyFile(n_.journal, n_.workJournal, S_IRUSR | S_IWUSR, fault(Step::CopyJournal)))
            return failedWriting(failed, n_.workJournal);

        reach(Step::RollBack);
        if (const int e = writeFault(Step::RollBack)) return failedWrite(e);
        const Undo undo = undoIn(n_.workFile);
        switch (undo.kind) {
        case Undo::NoRoom:
            return noRoom();
        case Undo::NotUndone:
            return notDone(Stop::NotUndone, undo.system.error);
        case Undo::ReadFailed:
            if (!undo.system.file.isEmpty()) return failedOn(undo.system, Stop::ReadFailed);
            return notDone(Stop::ReadFailed, undo.system.error);
        case Undo::OpenFailed:
            return failedOn(undo.system.error, undo.system.file.isEmpty() ? n_.workFile : undo.system.file);
        case Undo::Checked:
            break;
        }
        if (undo.check.sound()) return replace();
        outcome_.foreign = foreignByUndone(undo.check);
        outcome_.undone = undo.check;
        return std::nullopt;
    }

    // The change the journal held gave no catalogue, or could not be the catalogue's: the journal is not the
    // catalogue's. It is set aside all the same where the catalogue was no catalogue already: left beside
    // it, it would be undone into whatever is put in the catalogue's place.
    Outcome setJournalAside() {
        // Recorded either way: a start stopped from here on still names the pair it kept. A catalogue the
        // disk failed to read is neither: the journal stays beside it, to be dealt with again at the next
        // start.
        const Check found = CatalogueCheck::check(n_.catalogue);
        if (found.kind == Check::Unreadable && found.error != 0)
            return failedOn({found.error, found.file.isEmpty() ? n_.catalogue : found.file},
                            Stop::ReadFailed);
        outcome_.kind = found.sound() ? Outcome::JournalSetAside : Outcome::BothDamaged;
        if (const SystemError failed = writeRecord(st_)) return failedWriting(failed, failed.file);
        reach(Step::SetJournalAside);
        // Left beside the catalogue, the journal would be rolled into it at the first read.
        if (const int e = writeFault(Step::SetJournalAside);
            e || Sys::unlink(QFile::encodeName(n_.journal).constData()) != 0)
            return e ? failedWrite(e) : failedOn(errno, n_.journal);
        SqliteFile::syncFolder(n_.folder);
        return finish(outcome_);
    }

    void reach(Step step) {
        current_ = step;
        if (seams_.reached) seams_.reached(step);
    }
    int writeFault(Step step) const { return seams_.failWrite ? seams_.failWrite(step) : 0; }
    // The flush of the catalogue's folder after the step's renames: 0, or the errno value that stopped it.
    int syncFolder(Step step) const {
        if (const int e = seams_.failSync ? seams_.failSync(step) : 0) return e;
        return SqliteFile::syncFolder(n_.folder);
    }
    std::function<int()> fault(Step step) const {
        return [this, step] { return writeFault(step); };
    }

    // The work folder made, with this attempt's owner's file in it: no other copy of the program works in it
    // then. Another copy that made it first, or made it again meanwhile, is told (an outcome).
    std::optional<Outcome> claimWork() {
        const QByteArray work = QFile::encodeName(n_.work);
        if (Sys::mkdir(work.constData(), 0700) != 0) {
            if (errno != EEXIST) return failedWriting(errno, n_.work);
            const WorkPlace other =
                otherAtWork(n_, self_).value_or(WorkPlace{WorkPlace::UnderWay, n_.work, {}, {}});
            if (other.kind == WorkPlace::Failed) return failedOn(other.error, other.path);
            return underWay(other);
        }
        const int folder = Sys::open(work.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        const QByteArray owner = QFile::encodeName(self_.fileName());
        const int made = folder < 0 ? -1
                                    : Sys::openat(folder, owner.constData(),
                                                  O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        const int error = made < 0 ? errno : 0;
        struct stat opened {
        }, now{};
        // A folder the system failed to look at is no other copy's: the call's error stops this attempt.
        int looked = 0;
        if (made >= 0 && Sys::fstat(folder, &opened) != 0) looked = errno;
        if (made >= 0 && !looked && Sys::lstat(work.constData(), &now) != 0 && errno != ENOENT)
            looked = errno;
        const bool same =
            folder >= 0 && !looked && opened.st_dev == now.st_dev && opened.st_ino == now.st_ino;
        if (made >= 0) Sys::close(made);
        if (folder >= 0) Sys::close(folder);
        if (looked) {
            ownsWork_ = true;
            return failedOn(looked, n_.work);
        }
        // The folder taken away and made again by another copy between the two calls: that copy works.
        if (error == EEXIST || error == ENOENT || (made >= 0 && !same))
            return underWay(WorkPlace{WorkPlace::UnderWay, n_.work, {}, {}});
        if (error) {
            // The folder this attempt made goes with it.
            ownsWork_ = true;
            if (folder < 0) return failedOn(error, n_.work);
            return failedWriting(error, QDir(n_.work).filePath(self_.fileName()));
        }
        // Two copies that made their owners' files in the one folder at once both stop.
        if (const auto other = otherAtWork(n_, self_)) {
            if (other->kind == WorkPlace::Failed) {
                ownsWork_ = true;
                return failedOn(other->error, other->path);
            }
            unlinkPath(QDir(n_.work).filePath(self_.fileName()));
            return underWay(*other);
        }
        ownsWork_ = true;
        return std::nullopt;
    }

    // Ends the attempt: the work folder goes, whatever the outcome, and the record with any outcome that did
    // not change the catalogue or its journal.
    Outcome finish(Outcome outcome) {
        reach(Step::RemoveWork);
        // What of the kept copies lies beside the catalogue now, this attempt's or an earlier one's; where
        // the system failed to look, what this attempt knows it made or found.
        const auto keptThere = [](const QString& path, bool made) {
            int error = 0;
            const bool there = !path.isEmpty() && SqliteFile::exists(path, &error);
            return error ? made : there;
        };
        outcome.fileKept = keptThere(outcome.keptFile, fileMade_);
        outcome.journalKept = keptThere(outcome.keptJournal, journalMade_);
        if (recordWritten_ && outcome.kind != Outcome::Recovered &&
            outcome.kind != Outcome::JournalSetAside && outcome.kind != Outcome::BothDamaged)
            unlinkPath(n_.record);
        if (ownsWork_) clearWork(n_, self_);
        reach(Step::Done);
        return outcome;
    }
    // What stopped the attempt.
    Outcome notDone(Stop stop, int error = 0, const QString& inTheWay = QString()) {
        outcome_.kind = Outcome::NotDone;
        outcome_.stop = stop;
        outcome_.error = error;
        outcome_.inTheWay = inTheWay;
        return finish(outcome_);
    }
    Outcome marked(const SqliteFile::MarkedPaths& marks) {
        outcome_.kind = Outcome::Marked;
        outcome_.marked = marks;
        return finish(outcome_);
    }
    Outcome underWay(const WorkPlace& place) {
        outcome_.kind = Outcome::UnderWay;
        outcome_.inTheWay = place.path;
        outcome_.elsewhere = place.elsewhere;
        return finish(outcome_);
    }
    Outcome noRoom() {
        outcome_.kind = Outcome::NoRoom;
        const Step failed = current_;
        Outcome outcome = finish(outcome_);
        if (started_) outcome.more = lacking(failed);
        return outcome;
    }
    // Out of room part way, though the disk had the room counted at the start (another program took some
    // meanwhile, or the file system more than it was counted to): the room a new attempt takes beyond what
    // is free once this one's work is gone (the kept copies it made stay, for that attempt). Where the count
    // says it fits even so, the write that failed is what it lacked, at least.
    qint64 lacking(Step failed) const {
        const Disk disk(n_.folder);
        qint64 again = 0, failing = disk.block;
        for (const auto& [at, takes] : room_) {
            const bool keptForGood = (at == Step::KeepJournal || at == Step::KeepCatalogue) && at < failed;
            if (!keptForGood) again += takes;
            if (at == failed) failing = std::max(takes, disk.block);
        }
        return disk.free >= 0 && again > disk.free ? again - disk.free : failing;
    }
    Outcome failedWrite(int error) {
        if (roomLacking(error)) return noRoom();
        return notDone(Stop::SystemError, error);
    }
    // A call the system failed on the file or folder at path, told as what the system said of it: a look, a
    // read or a removal that failed, whatever its error, is no count of the room on the disk.
    Outcome failedOn(int error, const QString& path) {
        outcome_.met = path;
        return notDone(Stop::SystemError, error);
    }
    Outcome failedOn(const SystemError& failed, Stop stop = Stop::SystemError) {
        outcome_.met = failed.file;
        return notDone(stop, failed.error);
    }
    // A call the system failed as the attempt wrote at path (a copy, the record, a new name, a flush): a full
    // disk there is the room the recovery lacks. A failure on another file (a read of what was copied) is
    // told as what the system said.
    Outcome failedWriting(const SystemError& failed, const QString& path) {
        if (failed.file == path && roomLacking(failed.error)) return noRoom();
        return failedOn(failed);
    }
    Outcome failedWriting(int error, const QString& path) { return failedWriting({error, path}, path); }

    // Records the outcome (of the catalogue file the recovery leaves, as file), written whole in the work
    // folder, flushed and renamed into its place beside the catalogue. Returns nothing, or the call that
    // stopped it.
    SystemError writeRecord(const struct stat& file) {
        reach(Step::Record);
        const QByteArray text = recordText(outcome_, file);
        const QByteArray recording = QFile::encodeName(n_.recording);
        SystemError failed{writeFault(Step::Record), n_.recording};
        const int fd =
            failed ? -1
                   : Sys::open(recording.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                               S_IRUSR | S_IWUSR);
        if (!failed && fd < 0) failed.error = errno;
        if (fd >= 0) {
            if (Sys::write(fd, text.constData(), size_t(text.size())) < 0 || Sys::fsync(fd) != 0)
                failed.error = errno;
            if (Sys::close(fd) != 0 && !failed) failed.error = errno;
        }
        if (!failed && Sys::rename(recording.constData(), QFile::encodeName(n_.record).constData()) != 0)
            failed.error = errno;
        if (failed) {
            Sys::unlink(recording.constData());
            return failed;
        }
        recordWritten_ = true;
        if (const int e = SqliteFile::syncFolder(n_.folder)) return {e, n_.folder};
        return {};
    }

    // Puts the checked copy in the catalogue's place, then sets the journal aside.
    Outcome replace() {
        reach(Step::Flush);
        const QByteArray work = QFile::encodeName(n_.workFile);
        const int fd = Sys::open(work.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return failedOn(errno, n_.workFile);
        struct stat copied {};
        int error = writeFault(Step::Flush);
        // Whether the failure is of what is written (the copy's flush, the record), not of a look or a change
        // of its owner or mode.
        bool writing = error != 0;
        if (!error && Sys::fstat(fd, &copied) != 0) error = errno;
        // A copy whose owner would change is not put in the catalogue's place: the catalogue's owner could no
        // longer use it.
        if (!error && copied.st_uid != st_.st_uid && Sys::fchown(fd, st_.st_uid, st_.st_gid) != 0) {
            const int refused = errno;
            Sys::close(fd);
            if (refused != EPERM) return failedOn(refused, n_.workFile);
            return notDone(Stop::OwnerNotKept);
        }
        // A group this user is not a member of cannot be given (the catalogue made its own by chown, which
        // leaves the group as it was): the copy keeps the group it was made with, which may do with it only
        // what others may, and the notice says so. A catalogue that could never be opened otherwise opens,
        // and no one may do more with it than before.
        mode_t mode = st_.st_mode & 07777;
        if (!error && copied.st_uid == st_.st_uid && copied.st_gid != st_.st_gid &&
            Sys::fchown(fd, uid_t(-1), st_.st_gid) != 0) {
            if (errno != EPERM && errno != EINVAL) {
                error = errno;
            } else {
                mode = groupRights(mode);
                outcome_.groupChanged = true;
                outcome_.groupBefore = st_.st_gid;
                outcome_.groupNow = copied.st_gid;
                outcome_.modeBefore = st_.st_mode & 07777;
            }
        }
        if (!error && Sys::fchmod(fd, mode) != 0) error = errno;
        if (!error && Sys::fsync(fd) != 0) {
            error = errno;
            writing = true;
        }
        // Locked before it takes the catalogue's place: a second copy of the program never finds it open. A
        // file system that keeps no such locks is told at the open, as it is for the catalogue; any other
        // failure of the call stops the recovery.
        if (!error && Sys::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EINVAL &&
            errno != ENOTSUP && errno != ENOSYS)
            error = errno;
        // The catalogue the recovery leaves is this file, as it is now.
        outcome_.kind = Outcome::Recovered;
        if (!error && Sys::fstat(fd, &copied) != 0) error = errno;
        SystemError failed{error, n_.workFile};
        if (!failed) {
            failed = writeRecord(copied);
            writing = true;
        }
        if (failed) {
            Sys::close(fd);
            return writing ? failedWriting(failed, failed.file) : failedOn(failed);
        }
        reach(Step::Replace);
        error = writeFault(Step::Replace);
        if (!error && Sys::rename(work.constData(), QFile::encodeName(n_.catalogue).constData()) != 0)
            error = errno;
        if (error) {
            Sys::close(fd);
            return failedWriting(error, n_.workFile);
        }
        Sys::close(*fd_);
        *fd_ = fd;
        // The journal goes only once the disk has the recovered catalogue in its place: should the rename
        // not last, the journal is what the catalogue back in its place needs. Left beside the recovered
        // catalogue, it is undone into it again at the next start, which writes the same pages again.
        if (const int e = syncFolder(Step::Replace)) {
            outcome_.kind = Outcome::NotSynced;
            outcome_.error = e;
            outcome_.met = n_.folder;
            return finish(outcome_);
        }
        reach(Step::SetJournalAside);
        if (!writeFault(Step::SetJournalAside) && Sys::unlink(QFile::encodeName(n_.journal).constData()) == 0)
            SqliteFile::syncFolder(n_.folder);
        return finish(outcome_);
    }

    Names n_;
    int* fd_;
    const Seams& seams_;
    Owner self_;
    struct stat st_ {};
    struct stat journal_ {};
    QString suffix_;
    bool keptBefore_ = false; // the copies were kept by an earlier attempt on this journal
    bool fileKept_ = false;   // and the catalogue's copy is still there
    Outcome outcome_;
    bool ownsWork_ = false;
    bool recordWritten_ = false;
    bool journalMade_ = false, fileMade_ = false; // each kept copy lies beside the catalogue, as far as known
    qint64 growth_ = 0;                           // the bytes undoing the journal writes past the catalogue
    std::vector<std::pair<Step, qint64>> room_;   // the room each step's writes take
    bool started_ = false;                        // the room was counted and found free
    Step current_ = Step::Tidy;
};

} // namespace

Outcome::Foreign foreignByHeader(const QString& journal, const QString& catalogue, qint64* journaledSize,
                                 qint64* reach, qint64* growth, int* error, QString* met) {
    // The catalogue's own page size stands for a journal's page size of 0. A call that fails proves nothing
    // of the journal: its error is given, and no verdict.
    *error = 0;
    unsigned char header[100] = {};
    bool headerRead = false;
    qint64 size = 0;
    quint32 pageSize = 4096;
    const int fd = Sys::open(QFile::encodeName(catalogue).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || Sys::fstat(fd, &st) != 0) *error = errno;
    const ssize_t got = *error ? -1 : Sys::pread(fd, header, sizeof header, 0);
    if (!*error && got < 0) *error = errno;
    if (fd >= 0) Sys::close(fd);
    if (*error) {
        *met = catalogue;
        return Outcome::Foreign::None;
    }
    size = st.st_size;
    headerRead = got == sizeof header;
    if (headerRead) pageSize = SqliteFile::pageSizeOf(header);
    const SqliteFile::JournalHeader h = SqliteFile::journalHeader(journal, pageSize);
    if (h.error) {
        *error = h.error;
        *met = journal;
        return Outcome::Foreign::None;
    }
    *journaledSize = h.fileSize;
    struct statvfs vfs {};
    const QString folder = QFileInfo(catalogue).absolutePath();
    const bool disk = Sys::statvfs(QFile::encodeName(folder).constData(), &vfs) == 0;
    // A disk the system failed to tell of proves nothing of the journal.
    if (!disk && errno != ENOSYS && errno != ENOTSUP) {
        *error = errno;
        *met = folder;
        return Outcome::Foreign::None;
    }
    const qint64 block = disk && vfs.f_frsize > 0 ? static_cast<qint64>(vfs.f_frsize) : 4096;
    if (growth && h.usable && h.fileSize > size) {
        // Each page written past the end, in whole blocks: the pages held, and the last, which the engine
        // writes first to lengthen the file.
        const qint64 pages =
            std::min<qint64>((h.fileSize - size + h.pageSize - 1) / h.pageSize, h.recordsHeld + 1);
        *growth = pages * ((qint64(h.pageSize) + block - 1) / block * block);
    }
    if (!h.usable) return Outcome::Foreign::HeaderUnusable;
    // A file system that tells no size of its own (some network ones say 0) proves nothing.
    if (disk && vfs.f_blocks > 0 && h.fileSize > static_cast<qint64>(vfs.f_blocks) * block)
        return Outcome::Foreign::TooLarge;
    if (h.originalPages == 0) return Outcome::Foreign::Empties;
    // The engine journals every page of a file it shortens: a journal that lengthens the file past its pages
    // gives back nothing in what it adds.
    if (h.fileSize > size && !h.holdsUpToOriginal()) {
        if (reach) *reach = std::max<qint64>(size, qint64(h.highestPageHeld) * h.pageSize);
        return Outcome::Foreign::Grows;
    }
    // The file it leaves begins with the first page it gives back, or the catalogue's own: where that header
    // keeps its page count, a file longer than the count says is no catalogue (the open refuses it).
    const unsigned char* first = h.holdsFirstPage ? h.firstPage : headerRead ? header : nullptr;
    if (first && SqliteFile::headerIsSound(first)) {
        const qint64 counted = qint64(SqliteFile::headerPageCount(first)) * SqliteFile::pageSizeOf(first);
        if (counted > 0 && h.fileSize > counted) {
            if (reach) *reach = counted;
            return Outcome::Foreign::PastItsHeader;
        }
    }
    return Outcome::Foreign::None;
}

namespace {

qint64 wholeBlocks(qint64 bytes, qint64 block) {
    return bytes <= 0 ? 0 : bytes / block + (bytes % block != 0);
}
// A file system that maps a file's blocks by pointers: the twelve the file's entry points to itself, then
// those a block of pointers points to (block / 4 of them), those a block of such blocks points to, and those
// a third level points to.
constexpr qint64 Direct = 12;
qint64 pointersPerBlock(qint64 block) {
    return std::max<qint64>(block / 4, 1);
}
// The blocks of pointers a file of that many blocks needs: one for each level it reaches, and under the
// second and third levels one for every block / 4 blocks (or blocks of pointers) they point to.
qint64 pointerBlocks(qint64 blocks, qint64 block) {
    const qint64 p = pointersPerBlock(block);
    qint64 past = blocks - Direct;
    if (past <= 0) return 0;
    qint64 count = 1; // the single-indirect block
    past -= p;
    if (past <= 0) return count;
    const qint64 doubleSpan = p * p;
    count += 1 + wholeBlocks(std::min(past, doubleSpan), p); // the double-indirect block and those it holds
    past -= doubleSpan;
    if (past <= 0) return count;
    // The triple-indirect block, the double-indirect blocks it holds and the blocks of pointers they hold.
    return count + 1 + wholeBlocks(past, doubleSpan) + wholeBlocks(past, p);
}
// How many levels of pointers lie above the last of that many blocks.
int pointerLevels(qint64 blocks, qint64 block) {
    const qint64 p = pointersPerBlock(block);
    if (blocks <= Direct) return 0;
    if (blocks <= Direct + p) return 1;
    if (blocks <= Direct + p + p * p) return 2;
    return 3;
}

} // namespace

qint64 roomTaken(qint64 bytes, qint64 block) {
    const qint64 blocks = wholeBlocks(bytes, block);
    return (blocks + pointerBlocks(blocks, block)) * block;
}

qint64 roomToLengthen(qint64 size, qint64 newSize, qint64 written, qint64 block) {
    const qint64 blocks = wholeBlocks(written, block);
    if (newSize <= size || blocks == 0) return blocks * block;
    const qint64 from = wholeBlocks(size, block), to = wholeBlocks(newSize, block);
    // Written all the way, the file takes the pointers a file of its new length does; written here and there
    // (the engine lengthens the file by writing its last page alone), each block written takes at most one
    // new block of pointers at each level above it.
    const qint64 pointers =
        std::min(pointerBlocks(to, block) - pointerBlocks(from, block), blocks * pointerLevels(to, block));
    return (blocks + pointers) * block;
}

mode_t groupRights(mode_t mode) {
    const mode_t both = (mode >> 3) & mode & 07; // what the group and others may both do
    return (mode & (07777 & ~(S_ISGID | 077))) | (both << 3) | both;
}

Outcome recover(const QString& catalogue, int* fd, const Seams& seams) {
    return Attempt(catalogue, fd, seams).run();
}

std::optional<Outcome> recorded(const QString& catalogue, int fd, SqliteFile::SystemError* failed) {
    const Names n(catalogue);
    *failed = {};
    struct stat st {};
    if (Sys::lstat(QFile::encodeName(n.record).constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) *failed = {errno, n.record};
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    std::optional<Outcome> outcome = readRecord(n, fd, failed);
    // A record the system failed to read stays, to be told at a later start.
    if (!outcome && !*failed) removeRecord(catalogue);
    return outcome;
}

bool removeRecord(const QString& catalogue, SqliteFile::SystemError* failed) {
    const Names n(catalogue);
    if (failed) *failed = {};
    const QByteArray record = QFile::encodeName(n.record);
    struct stat st {};
    SystemError removal;
    if (Sys::lstat(record.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        removal = {errno, n.record};
    } else if (!S_ISREG(st.st_mode)) {
        return true;
    } else if (unlinkPath(n.record)) {
        SqliteFile::syncFolder(n.folder);
        return true;
    } else {
        removal = {errno, n.record};
    }
    // Emptied, it tells nothing: a later start takes it for no record, and takes it away.
    const int fd = Sys::open(record.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return true;
    bool emptied = fd >= 0 && Sys::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Sys::ftruncate(fd, 0) == 0 &&
                   Sys::fsync(fd) == 0;
    if (fd >= 0 && Sys::close(fd) != 0) emptied = false;
    if (!emptied && failed) *failed = removal;
    return false;
}

KeptCopy newestSoundKeptCopy(const QString& catalogue, const QString& passedOver) {
    const QFileInfo info(catalogue);
    const QString beforeRecovery = info.fileName() + BeforeRecovery;
    // The copies kept beside it, newest first: regular files, not links. One the system failed to list or
    // look at is named neither way.
    struct Copy {
        QString path;
        struct timespec modified;
    };
    std::vector<Copy> copies;
    SystemError failed;
    const QString folder = info.absolutePath();
    for (const QString& prefix :
         {beforeRecovery, info.fileName() + QStringLiteral(" as this program left it ")})
        for (const QString& name : namesIn(folder, prefix, &failed)) {
            const QString path = QDir(folder).filePath(name);
            struct stat st {};
            if (Sys::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
                copies.push_back({path, st.st_mtim});
        }
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec > b.modified.tv_sec
                                                      : a.modified.tv_nsec > b.modified.tv_nsec;
    });
    for (const Copy& kept : copies) {
        const QFileInfo copy(kept.path);
        if (copy.filePath() == passedOver) continue;
        // A copy kept before a recovery goes back with its journal where undoing that journal gives a
        // catalogue: alone, it may be the file the change left half-written. Otherwise it goes back alone,
        // where it is a catalogue as it lies.
        // A pair that could not be tried is named neither way.
        if (copy.fileName().startsWith(beforeRecovery)) {
            const QString journal = Names(catalogue).keptJournal(copy.fileName().mid(info.fileName().size()));
            if (SqliteFile::hotJournal(journal)) {
                const PairTrial trial = tryKeptPair(catalogue, copy.filePath(), journal);
                if (trial == PairTrial::Sound) return {copy.filePath(), journal};
                if (trial == PairTrial::Untried) continue;
            }
        }
        if (CatalogueCheck::check(copy.filePath()).sound()) return {copy.filePath(), {}};
    }
    return {};
}

PairTrial tryKeptPair(const QString& catalogue, const QString& keptFile, const QString& keptJournal) {
    qint64 journaled = 0, growth = 0;
    int error = 0;
    QString met;
    const Outcome::Foreign foreign =
        foreignByHeader(keptJournal, keptFile, &journaled, nullptr, &growth, &error, &met);
    if (error) return PairTrial::Untried;
    if (foreign != Outcome::Foreign::None) return PairTrial::Foreign;
    const Names n(catalogue);
    removeTrialLeftBehind(catalogue);
    const QByteArray folder = QFile::encodeName(n.trial);
    struct stat file {
    }, journal{};
    if (Sys::stat(QFile::encodeName(keptFile).constData(), &file) != 0 ||
        Sys::stat(QFile::encodeName(keptJournal).constData(), &journal) != 0)
        return PairTrial::Untried;
    const Disk disk(n.folder);
    // The trial's folder, the copies, and what undoing the journal writes past the copy's end.
    const qint64 needed = disk.block + disk.takes(file.st_size) + disk.takes(journal.st_size) +
                          disk.lengthens(file.st_size, journaled, growth);
    if (disk.failed || (disk.free >= 0 && disk.free < needed)) return PairTrial::Untried;
    if (Sys::mkdir(folder.constData(), 0700) != 0) return PairTrial::Untried;
    PairTrial trial = PairTrial::Untried;
    if (!SqliteFile::copyFile(keptFile, n.trialFile, S_IRUSR | S_IWUSR) &&
        !SqliteFile::copyFile(keptJournal, n.trialFile + QStringLiteral("-journal"), S_IRUSR | S_IWUSR)) {
        const Undo undo = undoIn(n.trialFile);
        if (undo.kind == Undo::Checked) trial = undo.check.sound() ? PairTrial::Sound : PairTrial::Foreign;
    }
    removeTrialLeftBehind(catalogue);
    return trial;
}

void removeTrialLeftBehind(const QString& catalogue) {
    // What the system fails to look at or remove stays, to go at a later start.
    const Names n(catalogue);
    struct stat st {};
    const QByteArray folder = QFile::encodeName(n.trial);
    if (Sys::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    for (const QString& ours : {n.trialFile, n.trialFile + QStringLiteral("-journal")}) {
        int error = 0;
        if (SqliteFile::exists(ours, &error)) unlinkPath(ours);
    }
    Sys::rmdir(folder.constData());
}

bool workLeftBehind(const QString& catalogue, SqliteFile::SystemError* failed) {
    struct stat st {};
    const QString work = Names(catalogue).work;
    *failed = {};
    if (Sys::lstat(QFile::encodeName(work).constData(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENOENT && errno != ENOTDIR) *failed = {errno, work};
    return false;
}

QString workFolder(const QString& catalogue) {
    return Names(catalogue).work;
}

SqliteFile::MarkedPaths marksOfWorkLeftBehind(const QString& catalogue, SqliteFile::SystemError* failed) {
    if (!workLeftBehind(catalogue, failed)) return {};
    const QDir work(Names(catalogue).work);
    QStringList paths{work.path()};
    for (const QString& name : namesIn(work.path(), QString(), failed))
        paths << work.filePath(name);
    if (*failed) return {};
    return SqliteFile::marksOf(paths, failed);
}

SqliteFile::MarkedPaths removeWorkLeftBehind(const QString& catalogue, SqliteFile::SystemError* failed) {
    const Names n(catalogue);
    const WorkPlace place = clearWork(n, thisAttempt());
    if (place.kind == WorkPlace::Failed) {
        if (failed) *failed = {place.error, place.path};
        return {};
    }
    SqliteFile::syncFolder(n.folder);
    return place.marked;
}

QString freeNameBeside(const QString& catalogue, const QString& what) {
    const QString base = catalogue + ' ' + what + ' ' + stamp();
    // A name the system failed to look at is passed over: something may lie there.
    for (int i = 1; i < 100; ++i) {
        const QString name = base + (i == 1 ? QString() : QStringLiteral(" (%1)").arg(i));
        int error = 0;
        if (!SqliteFile::exists(name, &error) && !error) return name;
    }
    return QString();
}

} // namespace Recovery
