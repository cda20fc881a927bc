#include "recovery.h"

#include "sqlite_file.h"
#include "sqlite_handle.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Recovery {

namespace {

using SqliteFile::Soundness;
using Stop = Outcome::Stop;

QString stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

// The names of a recovery's files beside the catalogue and in its work folder.
struct Names {
    QString catalogue, journal, folder, name;
    QString work;                        // the work folder
    QString workFile, workJournal;       // the copy the change is undone in, and its journal
    QString keepingFile, keepingJournal; // the kept copies while they are made
    QString trial, trialFile;            // where a kept pair is tried (pairUndoesSound)

    explicit Names(const QString& path) : catalogue(path), journal(path + QStringLiteral("-journal")) {
        const QFileInfo info(path);
        folder = info.absolutePath();
        name = info.fileName();
        work = path + QStringLiteral(" being recovered");
        workFile = QDir(work).filePath(name);
        workJournal = workFile + QStringLiteral("-journal");
        keepingFile = QDir(work).filePath(QStringLiteral("kept catalogue"));
        keepingJournal = QDir(work).filePath(QStringLiteral("kept journal"));
        trial = path + QStringLiteral(" being checked");
        trialFile = QDir(trial).filePath(name);
    }
    QString keptFile(const QString& suffix) const { return catalogue + suffix; }
    QString keptJournal(const QString& suffix) const { return journal + suffix; }
};

const QString BeforeRecovery = QStringLiteral(" before recovery ");

// Takes away the work folder and what an attempt cut short left in it. "" or what is in the way.
QString removeWork(const Names& n) {
    struct stat st {};
    const QByteArray work = QFile::encodeName(n.work);
    if (::lstat(work.constData(), &st) != 0) return QString();
    if (!S_ISDIR(st.st_mode)) return n.work;
    for (const QString& ours : {n.workFile, n.workJournal, n.keepingFile, n.keepingJournal})
        if (SqliteFile::exists(ours)) ::unlink(QFile::encodeName(ours).constData());
    return ::rmdir(work.constData()) == 0 ? QString() : n.work;
}

// The suffix of a pair of copies kept by an earlier attempt on this very journal (its copy holds the same
// bytes), or "" when there is none.
QString earlierAttempt(const Names& n) {
    const QFileInfo journal(n.journal);
    const QDir folder(n.folder);
    const QString prefix = journal.fileName() + BeforeRecovery;
    for (const QFileInfo& kept :
         folder.entryInfoList({prefix + '*'}, QDir::Files | QDir::Hidden, QDir::Name)) {
        if (kept.isSymLink() || kept.size() != journal.size()) continue;
        if (SqliteFile::sameBytes(kept.filePath(), n.journal))
            return kept.fileName().mid(journal.fileName().size());
    }
    return QString();
}

// A suffix free for both copies of a new pair.
QString freeSuffix(const Names& n) {
    const QString when = BeforeRecovery + stamp();
    for (int i = 1; i < 100; ++i) {
        const QString suffix = when + (i == 1 ? QString() : QStringLiteral(" (%1)").arg(i));
        if (!SqliteFile::exists(n.keptFile(suffix)) && !SqliteFile::exists(n.keptJournal(suffix)))
            return suffix;
    }
    return QString();
}

// The free room on the disk that holds path, and all the room it has, in bytes (-1 when it cannot be told).
qint64 freeRoom(const QString& path) {
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(path).constData(), &vfs) != 0) return -1;
    return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
}

bool roomLacking(int error) {
    return error == ENOSPC || error == EDQUOT;
}

class Attempt {
  public:
    Attempt(const QString& catalogue, int* fd, const Seams& seams) : n_(catalogue), fd_(fd), seams_(seams) {}

    Outcome run() {
        reach(Step::Tidy);
        if (const QString inTheWay = removeWork(n_); !inTheWay.isEmpty())
            return notDone(Stop::InTheWay, 0, inTheWay);
        if (::fstat(*fd_, &st_) != 0) return notDone(Stop::SystemError, errno);
        struct stat journal {};
        if (::stat(QFile::encodeName(n_.journal).constData(), &journal) != 0)
            return notDone(Stop::SystemError, errno);
        // What carries a mark the system keeps every change from (the catalogue, replaced; the journal,
        // removed; the folder, written) stops the recovery before anything is written.
        if (const auto mark = SqliteFile::markOf(*fd_); mark != SqliteFile::Mark::None)
            return marked(n_.catalogue, mark);
        for (const QString& path : {n_.journal, n_.folder})
            if (const auto mark = SqliteFile::markOf(path); mark != SqliteFile::Mark::None)
                return marked(path, mark);

        // A journal the engine would undo nothing of, or one taken of a file larger than the whole disk, is
        // not the catalogue's: it is set aside without being tried.
        outcome_.foreign = foreignByHeader(n_.journal, n_.folder, &outcome_.journaledSize);
        const bool tryUndo = outcome_.foreign == Outcome::Foreign::Damaging;

        // The copies kept by an earlier attempt on this journal are the catalogue as it was before it: the
        // catalogue has not changed since, as only a recovery that ends replaces it.
        suffix_ = earlierAttempt(n_);
        const bool keptBefore = !suffix_.isEmpty();
        if (!keptBefore) suffix_ = freeSuffix(n_);
        if (suffix_.isEmpty()) return notDone(Stop::NoFreeName);
        outcome_.keptFile = n_.keptFile(suffix_);
        outcome_.keptJournal = n_.keptJournal(suffix_);
        const bool fileKept = keptBefore && SqliteFile::exists(outcome_.keptFile);

        // Room for what is written: the kept copies not made yet, and the work copies, the catalogue's
        // growing to the size the journal gives it back.
        const qint64 work =
            tryUndo ? std::max<qint64>(st_.st_size, outcome_.journaledSize) + journal.st_size : 0;
        outcome_.needed = work + (keptBefore ? 0 : journal.st_size) + (fileKept ? 0 : st_.st_size);
        const qint64 room = freeRoom(n_.folder);
        if (room >= 0 && room < outcome_.needed) return noRoom();

        if (::mkdir(QFile::encodeName(n_.work).constData(), 0700) != 0) return failedWrite(errno);
        const mode_t keptMode = st_.st_mode & 0666;
        // Each kept copy is made whole in the work folder, then renamed into its place: a kept copy is
        // whole or absent. The journal's copy first: it is what a later attempt finds them by.
        if (!keptBefore) {
            reach(Step::KeepJournal);
            if (const int e =
                    SqliteFile::copyFile(n_.journal, n_.keepingJournal, keptMode, fault(Step::KeepJournal)))
                return failedWrite(e);
            if (::rename(QFile::encodeName(n_.keepingJournal).constData(),
                         QFile::encodeName(outcome_.keptJournal).constData()) != 0)
                return failedWrite(errno);
        }
        if (!fileKept) {
            reach(Step::KeepCatalogue);
            if (const int e =
                    SqliteFile::copyInto(*fd_, n_.keepingFile, keptMode, fault(Step::KeepCatalogue)))
                return failedWrite(e);
            if (::rename(QFile::encodeName(n_.keepingFile).constData(),
                         QFile::encodeName(outcome_.keptFile).constData()) != 0)
                return failedWrite(errno);
        }
        // The kept copies must last before anything they stand for is changed.
        if (const int e = syncFolder(Step::KeepCatalogue)) return failedWrite(e);

        if (tryUndo) {
            reach(Step::CopyCatalogue);
            if (const int e =
                    SqliteFile::copyInto(*fd_, n_.workFile, S_IRUSR | S_IWUSR, fault(Step::CopyCatalogue)))
                return failedWrite(e);
            reach(Step::CopyJournal);
            if (const int e = SqliteFile::copyFile(n_.journal, n_.workJournal, S_IRUSR | S_IWUSR,
                                                   fault(Step::CopyJournal)))
                return failedWrite(e);

            reach(Step::RollBack);
            switch (rollBackInCopy()) {
            case Soundness::Sound:
                return replace();
            case Soundness::Damaged:
                break;
            case Soundness::Unknown:
                return finish(outcome_); // rollBackInCopy said why
            }
        }
        // The change the journal held damaged the copy, or could not be the catalogue's: the journal is not
        // the catalogue's, unless the catalogue was damaged already.
        if (!SqliteFile::soundAsItLies(n_.catalogue)) {
            outcome_.kind = Outcome::BothDamaged;
            return finish(outcome_);
        }
        reach(Step::SetJournalAside);
        // Left beside the catalogue, the journal would be rolled into it at the first read.
        if (const int e = writeFault(Step::SetJournalAside);
            e || ::unlink(QFile::encodeName(n_.journal).constData()) != 0)
            return failedWrite(e ? e : errno);
        SqliteFile::syncFolder(n_.folder);
        outcome_.kind = Outcome::JournalSetAside;
        return finish(outcome_);
    }

  private:
    void reach(Step step) {
        if (seams_.reached) seams_.reached(step);
    }
    int writeFault(Step step) const { return seams_.failWrite ? seams_.failWrite(step) : 0; }
    int syncFolder(Step step) const {
        if (const int e = seams_.failSync ? seams_.failSync(step) : 0) return e;
        return SqliteFile::syncFolder(n_.folder);
    }
    std::function<int()> fault(Step step) const {
        return [this, step] { return writeFault(step); };
    }

    // Ends the attempt: the work folder goes, whatever the outcome.
    Outcome finish(Outcome outcome) {
        reach(Step::RemoveWork);
        removeWork(n_);
        reach(Step::Done);
        return outcome;
    }
    // What stopped the attempt, said in outcome_; the attempt is then finished by its caller.
    void stoppedBy(Stop stop, int error = 0, const QString& inTheWay = QString()) {
        outcome_.kind = Outcome::NotDone;
        outcome_.stop = stop;
        outcome_.error = error;
        outcome_.inTheWay = inTheWay;
    }
    void stoppedByWrite(int error) {
        if (roomLacking(error))
            outcome_.kind = Outcome::NoRoom;
        else
            stoppedBy(Stop::SystemError, error);
    }
    Outcome notDone(Stop stop, int error = 0, const QString& inTheWay = QString()) {
        stoppedBy(stop, error, inTheWay);
        return finish(outcome_);
    }
    Outcome marked(const QString& path, SqliteFile::Mark mark) {
        outcome_.kind = Outcome::Marked;
        outcome_.marked = path;
        outcome_.mark = mark;
        return finish(outcome_);
    }
    Outcome noRoom() {
        outcome_.kind = Outcome::NoRoom;
        return finish(outcome_);
    }
    Outcome failedWrite(int error) {
        stoppedByWrite(error);
        return finish(outcome_);
    }

    // Undoes the change in the work copy (the engine rolls the journal back at its first read) and checks
    // the result.
    Soundness rollBackInCopy() {
        if (const int e = writeFault(Step::RollBack)) {
            stoppedByWrite(e);
            return Soundness::Unknown;
        }
        sqlite3* raw = nullptr;
        int rc =
            sqlite3_open_v2(QFile::encodeName(n_.workFile).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        Connection copy;
        copy.reset(raw);
        int code = rc;
        const Soundness found =
            rc == SQLITE_OK ? SqliteFile::quickCheck(copy.get(), &code) : Soundness::Unknown;
        const int system = copy.get() ? sqlite3_system_errno(copy.get()) : 0;
        copy.close();
        if (found == Soundness::Unknown || SqliteFile::hotJournal(n_.workJournal)) {
            if ((code & 0xFF) == SQLITE_FULL || roomLacking(system))
                outcome_.kind = Outcome::NoRoom;
            else
                stoppedBy(Stop::NotUndone, system);
            return Soundness::Unknown;
        }
        return found;
    }

    // Puts the checked copy in the catalogue's place, then sets the journal aside.
    Outcome replace() {
        reach(Step::Flush);
        const QByteArray work = QFile::encodeName(n_.workFile);
        const int fd = ::open(work.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return failedWrite(errno);
        struct stat copied {};
        int error = writeFault(Step::Flush);
        if (!error && ::fstat(fd, &copied) != 0) error = errno;
        // A copy whose owner would change is not put in the catalogue's place: the catalogue's owner could no
        // longer use it.
        if (!error && (copied.st_uid != st_.st_uid || copied.st_gid != st_.st_gid) &&
            ::fchown(fd, st_.st_uid, st_.st_gid) != 0) {
            ::close(fd);
            return notDone(Stop::OwnerNotKept);
        }
        if (!error && (::fchmod(fd, st_.st_mode & 07777) != 0 || ::fsync(fd) != 0)) error = errno;
        // Locked before it takes the catalogue's place: a second copy of the program never finds it open. A
        // file system that keeps no such locks is told at the open, as it is for the catalogue.
        if (!error && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) error = errno;
        if (error) {
            ::close(fd);
            return failedWrite(error);
        }
        reach(Step::Replace);
        error = writeFault(Step::Replace);
        if (!error && ::rename(work.constData(), QFile::encodeName(n_.catalogue).constData()) != 0)
            error = errno;
        if (error) {
            ::close(fd);
            return failedWrite(error);
        }
        ::close(*fd_);
        *fd_ = fd;
        // The journal goes only once the disk has the recovered catalogue in its place: should the rename
        // not last, the journal is what the catalogue back in its place needs. Left beside the recovered
        // catalogue, it is undone into it again at the next start, which writes the same pages again.
        if (const int e = syncFolder(Step::Replace)) {
            outcome_.kind = Outcome::NotSynced;
            outcome_.error = e;
            return finish(outcome_);
        }
        reach(Step::SetJournalAside);
        if (!writeFault(Step::SetJournalAside) && ::unlink(QFile::encodeName(n_.journal).constData()) == 0)
            SqliteFile::syncFolder(n_.folder);
        outcome_.kind = Outcome::Recovered;
        return finish(outcome_);
    }

    Names n_;
    int* fd_;
    const Seams& seams_;
    struct stat st_ {};
    QString suffix_;
    Outcome outcome_;
};

} // namespace

Outcome::Foreign foreignByHeader(const QString& journal, const QString& folder, qint64* journaledSize) {
    const SqliteFile::JournalHeader header = SqliteFile::journalHeader(journal);
    *journaledSize = header.fileSize;
    if (!header.usable) return Outcome::Foreign::HeaderUnusable;
    // A file system that tells no size of its own (some network ones say 0) proves nothing.
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &vfs) == 0 && vfs.f_blocks > 0 &&
        header.fileSize > static_cast<qint64>(vfs.f_blocks) * static_cast<qint64>(vfs.f_frsize))
        return Outcome::Foreign::TooLarge;
    return Outcome::Foreign::Damaging;
}

Outcome recover(const QString& catalogue, int* fd, const Seams& seams) {
    return Attempt(catalogue, fd, seams).run();
}

KeptCopy newestSoundKeptCopy(const QString& catalogue, const QString& passedOver) {
    const QFileInfo info(catalogue);
    const QString beforeRecovery = info.fileName() + BeforeRecovery;
    QFileInfoList copies = info.dir().entryInfoList(
        {beforeRecovery + '*', info.fileName() + QStringLiteral(" as this program left it *")},
        QDir::Files | QDir::Hidden);
    std::sort(copies.begin(), copies.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    for (const QFileInfo& copy : copies) {
        if (copy.isSymLink() || copy.filePath() == passedOver) continue;
        // A copy kept before a recovery goes back with its journal: alone it may be the file that change
        // left half-written. The pair is sound when its catalogue's copy is (whatever the journal proves to
        // be, the recovery then ends sound), or when the change undone in a copy of the pair leaves it so.
        // A journal its header alone proves not the catalogue's is no part of the way back.
        KeptCopy kept{copy.filePath(), {}};
        if (copy.fileName().startsWith(beforeRecovery)) {
            const QString journal = Names(catalogue).keptJournal(copy.fileName().mid(info.fileName().size()));
            qint64 size = 0;
            if (SqliteFile::hotJournal(journal) &&
                foreignByHeader(journal, info.absolutePath(), &size) == Outcome::Foreign::Damaging)
                kept.journal = journal;
        }
        if (SqliteFile::soundAsItLies(copy.filePath()) ||
            (!kept.journal.isEmpty() && pairUndoesSound(catalogue, kept.file, kept.journal)))
            return kept;
    }
    return {};
}

bool pairUndoesSound(const QString& catalogue, const QString& keptFile, const QString& keptJournal) {
    const Names n(catalogue);
    removeTrialLeftBehind(catalogue);
    const QByteArray folder = QFile::encodeName(n.trial);
    struct stat file {
    }, journal{};
    if (::stat(QFile::encodeName(keptFile).constData(), &file) != 0 ||
        ::stat(QFile::encodeName(keptJournal).constData(), &journal) != 0)
        return false;
    const qint64 room = freeRoom(n.folder);
    if (room >= 0 && room < 2 * (file.st_size + journal.st_size)) return false;
    if (::mkdir(folder.constData(), 0700) != 0) return false;
    Soundness found = Soundness::Unknown;
    if (SqliteFile::copyFile(keptFile, n.trialFile, S_IRUSR | S_IWUSR) == 0 &&
        SqliteFile::copyFile(keptJournal, n.trialFile + QStringLiteral("-journal"), S_IRUSR | S_IWUSR) == 0) {
        sqlite3* raw = nullptr;
        const int rc =
            sqlite3_open_v2(QFile::encodeName(n.trialFile).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        Connection copy;
        copy.reset(raw);
        if (rc == SQLITE_OK) found = SqliteFile::quickCheck(copy.get());
        copy.close();
        if (SqliteFile::hotJournal(n.trialFile + QStringLiteral("-journal"))) found = Soundness::Unknown;
    }
    removeTrialLeftBehind(catalogue);
    return found == Soundness::Sound;
}

void removeTrialLeftBehind(const QString& catalogue) {
    const Names n(catalogue);
    struct stat st {};
    const QByteArray folder = QFile::encodeName(n.trial);
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    for (const QString& ours : {n.trialFile, n.trialFile + QStringLiteral("-journal")})
        if (SqliteFile::exists(ours)) ::unlink(QFile::encodeName(ours).constData());
    ::rmdir(folder.constData());
}

bool workLeftBehind(const QString& catalogue) {
    struct stat st {};
    return ::lstat(QFile::encodeName(Names(catalogue).work).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void removeWorkLeftBehind(const QString& catalogue) {
    const Names n(catalogue);
    removeWork(n);
    SqliteFile::syncFolder(n.folder);
}

EarlierRecovery earlierRecovery(const QString& catalogue) {
    const Names n(catalogue);
    const QFileInfo journal(n.journal);
    QFileInfoList kept = QDir(n.folder).entryInfoList({journal.fileName() + BeforeRecovery + '*'},
                                                      QDir::Files | QDir::Hidden, QDir::Name);
    std::sort(kept.begin(), kept.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    for (const QFileInfo& keptJournal : kept) {
        const QString suffix = keptJournal.fileName().mid(journal.fileName().size());
        const QString keptFile = n.keptFile(suffix);
        if (keptJournal.isSymLink() || !SqliteFile::exists(keptFile)) continue;
        return {keptFile, keptJournal.filePath(), SqliteFile::sameBytes(keptFile, catalogue)};
    }
    return {};
}

QString freeNameBeside(const QString& catalogue, const QString& what) {
    const QString base = catalogue + ' ' + what + ' ' + stamp();
    for (int i = 1; i < 100; ++i) {
        const QString name = base + (i == 1 ? QString() : QStringLiteral(" (%1)").arg(i));
        if (!SqliteFile::exists(name)) return name;
    }
    return QString();
}

} // namespace Recovery
