#include "database.h"

#include "catalogue_check.h"
#include "engine_calls.h"
#include "errors.h"
#include "jet_text.h"
#include "read_ahead.h"
#include "sentences.h"
#include "sqlite_file.h"
#include "system_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sys = SystemCalls;

// The open of the catalogue, step by step, with what it refuses and what it tells.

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

// Where a link at path leads in the end when it leads to nothing: the first place along its links where
// nothing lies ("" where path is no link). A look the system failed on the way is no end: *failed gets it.
QString whereLinkEnds(const QString& path, SqliteFile::SystemError* failed) {
    QString at = path;
    // As many links as the system follows before it gives up (ELOOP).
    for (int hop = 0; hop <= 40; ++hop) {
        const QByteArray name = QFile::encodeName(at);
        struct stat st {};
        if (Sys::lstat(name.constData(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) *failed = {errno, at};
            return hop == 0 ? QString() : at;
        }
        if (!S_ISLNK(st.st_mode)) return hop == 0 ? QString() : at;
        QByteArray target(4096, '\0');
        const ssize_t length = Sys::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length < 0) *failed = {errno, at};
        if (length <= 0 || length >= target.size()) return at;
        target.truncate(length);
        at = QDir::cleanPath(QFileInfo(at).dir().absoluteFilePath(QFile::decodeName(target)));
    }
    return at;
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

// A refusal naming marks in the way of the start (several at once: removing one, the user would meet the
// next at the next start), in order: the catalogue's own, a journal's left beside it, those of the work
// folder of a recovery cut short and what is in it, and the folder's. One mark is told by what carries it.
QString marksRefusal(const SqliteFile::MarkedPaths& marked, const QString& catalogue, const QString& work) {
    const auto inWork = [&work](const SqliteFile::MarkedPath& m) {
        return m.path == work || m.path.startsWith(work + '/');
    };
    const bool anyInWork = std::any_of(marked.begin(), marked.end(), inWork),
               allInWork = std::all_of(marked.begin(), marked.end(), inWork);
    const QString workShown = QDir::toNativeSeparators(work);
    if (allInWork)
        return Sentences::namingMarks(Sentences::open(Open::RecoveryWorkMarked),
                                      Sentences::open(Open::RecoveryWorkMarkedSeveral), marked, workShown);
    if (marked.size() > 1)
        return anyInWork ? Sentences::namingMarks(QString(), Sentences::open(Open::MarkedSeveralWithWork),
                                                  marked, workShown)
                         : Sentences::open(Open::MarkedSeveral)
                               .arg(Sentences::markedPaths(marked), Sentences::unmarkPaths(marked));
    const SqliteFile::MarkedPath& one = marked.front();
    if (one.path == catalogue)
        return Sentences::open(one.mark == Mark::Immutable ? Open::NotWritableImmutable
                                                           : Open::NotWritableAppendOnly);
    return Sentences::open(Open::FolderMarked)
        .arg(QDir::toNativeSeparators(one.path), Sentences::marked(one.mark), Sentences::unmark(one.mark));
}

// The sentence for a file the system does not let the program write: by the mark it carries, named with
// every other mark in the start's way (besides: a journal's left beside it, those of a recovery's work folder
// left beside it), else by the errno value.
QString notWritable(Mark mark, int error, const QString& catalogue = QString(),
                    const SqliteFile::MarkedPaths& besides = {}) {
    if (mark != Mark::None)
        return marksRefusal(SqliteFile::MarkedPaths{{catalogue, mark}} + besides, catalogue,
                            Recovery::workFolder(catalogue));
    switch (error) {
    case EPERM:
        return Sentences::open(Open::NotWritableImmutable);
    case EACCES:
        return Sentences::open(Open::NotWritableNoPermission);
    case EROFS:
        // With the journal of an unfinished change beside it, the catalogue alone is half-written.
        if (!catalogue.isEmpty() && SqliteFile::hotJournal(catalogue + QStringLiteral("-journal")))
            return Sentences::open(Open::NotWritableReadOnlyDiskWithJournal)
                .arg(QDir::toNativeSeparators(catalogue),
                     QDir::toNativeSeparators(catalogue + QStringLiteral("-journal")));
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
    case Stop::ReadFailed:
        break;
    }
    return SqliteFile::systemReason(r.error);
}

// What the system said of a call it failed on the files of a recovery.
QString failedCallReason(int error) {
    return error == EIO ? Sentences::open(Open::ReadFailedOnDevice) : SqliteFile::systemReason(error);
}
// The same of a call on one file or folder.
QString failedOnReason(int error) {
    return error == EIO ? Sentences::open(Open::FailedOnDevice) : SqliteFile::systemReason(error);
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
    QString refusedAs(const CatalogueCheck::Check& check) const {
        using CatalogueCheck::Check;
        switch (check.kind) {
        case Check::Sound:
        case Check::Damaged:
            break;
        case Check::Unreadable:
            if (check.error) return failedCall({check.error, check.file});
            if (check.tables && (check.code & 0xFF) == SQLITE_ERROR)
                return says(Sentences::open(Open::TablesUnreadable).arg(check.code));
            return engineRefusal(check.code);
        case Check::Empty:
            return refused(Open::Empty);
        case Check::NotACatalogue:
            return says(Sentences::open(check.lacks ? Open::Incomplete : Open::Foreign).arg(check.detail));
        case Check::WrongSize:
            return says(Sentences::open(Open::WrongSize)
                            .arg(Sentences::bytes(check.size))
                            .arg(check.pageSize > 0 ? check.expected / check.pageSize : 0)
                            .arg(Sentences::bytes(check.pageSize), Sentences::bytes(check.expected)));
        }
        return refused(Open::Damaged);
    }
    // A file the system does not let the program look at, open or read, for the reason it gives: nothing is
    // known of what it holds.
    QString cannotReadBecause(int error) const {
        toldBySystem = true;
        switch (error) {
        case EIO:
            return refused(Open::DeviceError);
        case EACCES:
            // This user's permissions only where the system says so when asked: otherwise a call it refused
            // once.
            if (Sys::access(name.constData(), R_OK) != 0 && errno == EACCES)
                return refused(Open::CannotReadNoPermission);
            return says(Sentences::open(Open::CannotReadBecause).arg(SqliteFile::systemReason(error)));
        default:
            return says(Sentences::open(Open::CannotReadBecause).arg(SqliteFile::systemReason(error)));
        }
    }
    // A call the system failed, as what it said, with the file it met: the catalogue's own by the sentences
    // of a file that cannot be read, any other by its name.
    QString failedCall(const SqliteFile::SystemError& failed) const {
        toldBySystem = true;
        if (failed.file.isEmpty() || failed.file == realPath || failed.file == path)
            return cannotReadBecause(failed.error);
        return says(Sentences::open(Open::CallFailed)
                        .arg(QDir::toNativeSeparators(failed.file), failedOnReason(failed.error)));
    }
    // Resolves every link of the path into realPath: "" or the refusal for a call the system failed on the
    // way, told with what it met (a folder, a link), the file's own as the file's.
    QString resolve() {
        std::string real, met;
        bool itself = false;
        if (Sys::realPath(name.constData(), &real, &met, &itself) != 0) {
            const int error = errno;
            // The catalogue itself, reached through a linked folder or not, by the sentences of the file.
            return failedCall(
                {error, itself ? QString() : QFile::decodeName(QByteArray::fromStdString(met))});
        }
        realPath = QFile::decodeName(QByteArray::fromStdString(real));
        return QString();
    }
    // The refusal for a failure the engine reported at the open, by what it means. The system's error behind
    // it (SqliteFile::failureOf) comes first: a disk that fails a read may reach the engine as damage, and
    // a sound file on it is no file to restore.
    QString engineRefusal(int code, const SqliteFile::SystemError& system = {}) const {
        switch (ErrNo::causeOf(code, false)) {
        case ErrNo::Cause::InUse:
            return logMode ? refused(Open::LogModeHeld) : refused(Open::InUse);
        case ErrNo::Cause::Damaged:
            return system ? failedCall(system) : refused(Open::Damaged);
        case ErrNo::Cause::ReadFailed:
            return failedCall(system ? system : SqliteFile::SystemError{EIO, {}});
        case ErrNo::Cause::OutOfMemory:
            return refused(Open::OutOfMemory);
        case ErrNo::Cause::DiskFull:
            return refused(Open::DiskFull);
        case ErrNo::Cause::NotWritable:
        case ErrNo::Cause::WriteFailed: {
            int lookError = 0, markError = 0;
            const int error = SqliteFile::refusesWrites(file.fd, &lookError);
            if (lookError) return failedCall({lookError, realPath});
            const Mark mark = SqliteFile::markOf(file.fd, &markError);
            if (markError) return failedCall({markError, realPath});
            if (error || mark != Mark::None) return notWritable(error);
            if (system) return failedCall(system);
            return (code & 0xFF) == SQLITE_IOERR ? refused(Open::DeviceError)
                                                 : says(Sentences::open(Open::EngineError).arg(code));
        }
        case ErrNo::Cause::FileChanged:
        case ErrNo::Cause::Other:
            break;
        }
        if (system) return failedCall(system);
        return says(Sentences::open(Open::EngineError).arg(code));
    }

    // The marks in the start's way beside the catalogue: a journal's left beside it, and those of a
    // recovery's work folder left beside it and of what is in it. A look the system failed: *failed.
    SqliteFile::MarkedPaths marksBeside(SqliteFile::SystemError* failed) const {
        if (realPath.isEmpty()) return {};
        SqliteFile::MarkedPaths marks = SqliteFile::marksOf({journal}, failed);
        if (!*failed) marks += Recovery::marksOfWorkLeftBehind(realPath, failed);
        return marks;
    }
    QString notWritable(int error) const {
        int markError = 0;
        const Mark mark = SqliteFile::markOf(file.fd, &markError);
        if (markError) return failedCall({markError, realPath});
        SqliteFile::SystemError failed;
        const SqliteFile::MarkedPaths besides = marksBeside(&failed);
        if (failed) return failedCall(failed);
        return says(::notWritable(mark, error, realPath, besides));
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
    // A journal that was not the catalogue's, beside a catalogue that is no catalogue either: why it was not,
    // told before the pair kept; and whether it was undone in a copy of the catalogue (the pair tried).
    QString journalRefusedText;
    bool pairTried = false;
    // The file could not be locked against a second copy of the program: told once it is open.
    QString lockText;
    // The record of an earlier recovery could not be read: told once the file is open, or after a refusal.
    QString recordText;
    // The engine opened the file for reading only though the system lets it be written: connected once more.
    bool connectedAgain = false;
    // The refusal came from what the file holds (not from its disk, a lock or the program's memory).
    bool contentsRefused = false;
    // The refusal is the system's: it did not let the file be looked at, opened or read.
    mutable bool toldBySystem = false;
    // The refusal is the notice of a recovery that found nothing sound to go on with.
    bool refusalTellsRecovery = false;
    // This open's recovery put the catalogue in its place: a refusal after it tells that recovery.
    bool recovered = false;
    // This open's recovery, or one of a start stopped before its notice, put the catalogue in its place: a
    // refusal of it never says it was left as it was.
    bool placedByRecovery = false;
};

namespace {

// The marks that stop a recovery, or keep its work folder, told by which (Open::RecoveryMarked,
// RecoveryWorkMarked, or those of several marks) beside what (the journal, the work folder), each with what
// takes it away.
QString markedText(Open which, Open several, const QString& beside, const SqliteFile::MarkedPaths& marked) {
    return Sentences::namingMarks(Sentences::open(which), Sentences::open(several), marked, beside);
}

// What a recovery that undid the change tells, naming the copies it kept. The copy of the catalogue is named
// as the way back only where it is sound on its own: otherwise it is the file the change left half-written.
QString keptPairText(const QString& keptFile, const QString& keptJournal) {
    return Sentences::open(Open::KeptBeforeRecovery)
        .arg(QDir::toNativeSeparators(keptFile), QDir::toNativeSeparators(keptJournal));
}

// What a recovery that stopped had kept beside the catalogue by then, told after its refusal ("" when
// nothing).
QString keptWhenStopped(const Recovery::Outcome& r) {
    if (r.fileKept && r.journalKept) return ' ' + keptPairText(r.keptFile, r.keptJournal);
    if (r.journalKept)
        return ' ' +
               Sentences::open(Open::KeptJournalBeforeRecovery).arg(QDir::toNativeSeparators(r.keptJournal));
    return QString();
}

QString recoveredNotice(const QString& quoted, const QString& journal, const QString& keptFile,
                        const QString& keptJournal) {
    const QString kept = keptPairText(keptFile, keptJournal);
    const CatalogueCheck::Check check = CatalogueCheck::check(keptFile);
    if (check.sound())
        return Sentences::open(Open::Recovered)
            .arg(quoted, journal, kept, QDir::toNativeSeparators(keptFile));
    // A copy the disk failed to read is neither sound nor half-written: nothing is known of it.
    if (check.kind == CatalogueCheck::Check::Unreadable && check.error != 0) {
        // The call that failed, on the copy or on the way to it.
        const QString why = check.file.isEmpty() || check.file == keptFile
                                ? failedOnReason(check.error)
                                : Sentences::open(Open::CallFailedOn)
                                      .arg(QDir::toNativeSeparators(check.file), failedOnReason(check.error));
        return Sentences::open(Open::RecoveredCopyUnread)
            .arg(quoted, journal, kept, QDir::toNativeSeparators(keptFile), why);
    }
    return Sentences::open(Open::RecoveredHalfWritten).arg(quoted, journal, kept);
}

// The group a recovered catalogue could not be given, the one it has now, and its permissions then and now.
QString groupChangedText(const Recovery::Outcome& r) {
    const auto name = [](uint gid) {
        std::vector<char> buffer(16384);
        struct group entry {
        }, *found = nullptr;
        int error = 0;
        while ((error = ::getgrgid_r(gid_t(gid), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
               buffer.size() < (1u << 20))
            buffer.resize(buffer.size() * 2);
        // A group the system names nowhere is told by its number.
        return error == 0 && found ? QString::fromLocal8Bit(found->gr_name) : QString::number(gid);
    };
    return Sentences::open(Open::RecoveredGroupChanged)
        .arg(name(r.groupBefore), name(r.groupNow),
             QString::number(Recovery::groupRights(mode_t(r.modeBefore)), 8),
             QString::number(r.modeBefore, 8));
}

// Why a journal set aside was not the catalogue's, in a few words (the Damaging one has a sentence of its
// own).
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
    case Foreign::Grows: {
        const auto [grown, reach] = Sentences::amountsApart(r.journaledSize, r.reach);
        return Sentences::open(Open::JournalGrows).arg(grown, reach);
    }
    case Foreign::PastItsHeader: {
        const auto [given, counted] = Sentences::amountsApart(r.journaledSize, r.reach);
        return Sentences::open(Open::JournalPastHeader).arg(given, counted);
    }
    case Foreign::NotACatalogue:
        if (r.undone.kind == Recovery::Check::Empty) return Sentences::open(Open::UndoneEmpty);
        return Sentences::open(r.undone.lacks ? Open::UndoneLacking : Open::UndoneNotACatalogue)
            .arg(r.undone.detail);
    case Foreign::WrongSize:
        return Sentences::open(Open::UndoneWrongSize)
            .arg(Sentences::bytes(r.undone.size), Sentences::bytes(r.undone.expected));
    }
    return QString();
}

// Whether the journal was found not to be the catalogue's by undoing it in a copy (not by its header alone).
bool undoneInCopy(const Recovery::Outcome& r) {
    using Foreign = Recovery::Outcome::Foreign;
    return r.foreign == Foreign::Damaging || r.foreign == Foreign::NotACatalogue ||
           r.foreign == Foreign::WrongSize;
}

// Why a journal beside a catalogue found no catalogue either was not undone.
QString journalRefused(const QString& journal, const Recovery::Outcome& r) {
    const QString why = r.foreign == Recovery::Outcome::Foreign::Damaging
                            ? Sentences::open(Open::UndoneDamaging)
                            : notTheCataloguesBecause(r);
    return why.isEmpty() ? QString() : Sentences::open(Open::JournalRefused).arg(journal, why);
}

// A refusal of the file a recovery put in the catalogue's place, which was not left as it was: without the
// ending that says so.
QString notLeftAsItWas(const QString& refusal) {
    const QString leftAlone = Sentences::open(Open::LeftAsItWas);
    return refusal.endsWith(leftAlone) ? refusal.chopped(leftAlone.size()) : refusal;
}

// Why a recovery stopped, told after the catalogue's name (the copies it kept are told after it).
QString recoveryRefusal(const Recovery::Outcome& r, const QString& journal) {
    using Outcome = Recovery::Outcome;
    switch (r.kind) {
    case Outcome::NoRoom:
        if (r.more > 0)
            return Sentences::open(Open::RecoveryRanOutOfRoom).arg(journal, Sentences::roomAmount(r.more));
        return Sentences::open(Open::RecoveryNeedsRoom).arg(journal, Sentences::roomAmount(r.needed));
    case Outcome::Marked:
        return markedText(Open::RecoveryMarked, Open::RecoveryMarkedSeveral, journal, r.marked);
    case Outcome::NotSynced:
        return Sentences::open(Open::RecoveryNotSynced)
            .arg(journal, QDir::toNativeSeparators(r.met), failedOnReason(r.error));
    case Outcome::UnderWay:
        if (r.elsewhere.isEmpty())
            return Sentences::open(Open::RecoveryUnderWay).arg(journal, QDir::toNativeSeparators(r.inTheWay));
        return Sentences::open(Open::RecoveryUnderWayElsewhere)
            .arg(journal, QDir::toNativeSeparators(r.inTheWay), r.elsewhere);
    case Outcome::NotDone:
        break;
    case Outcome::Recovered:
    case Outcome::JournalSetAside:
    case Outcome::BothDamaged:
        return QString();
    }
    // A call the system failed on a file or folder it names is told with that file, as what the system said.
    if (!r.met.isEmpty() && (r.stop == Outcome::Stop::SystemError || r.stop == Outcome::Stop::ReadFailed))
        return Sentences::open(Open::RecoveryCallFailed)
            .arg(journal, QDir::toNativeSeparators(r.met), failedCallReason(r.error));
    switch (r.stop) {
    case Outcome::Stop::InTheWay:
        return Sentences::open(Open::RecoveryInTheWay).arg(journal, QDir::toNativeSeparators(r.inTheWay));
    case Outcome::Stop::ReadFailed:
        // A read the disk failed is the disk's error, told as the open tells it of the catalogue.
        return Sentences::open(Open::RecoveryReadFailed)
            .arg(journal, r.error == EIO || r.error == 0 ? Sentences::open(Open::ReadFailedOnDevice)
                                                         : SqliteFile::systemReason(r.error));
    case Outcome::Stop::SystemError:
    case Outcome::Stop::NoFreeName:
    case Outcome::Stop::NotUndone:
    case Outcome::Stop::OwnerNotKept:
        break;
    }
    return Sentences::open(Open::RecoveryNotDone).arg(journal, recoveryStop(r));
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

// Tells what names a recovery, and takes its record away only once that is told: a start stopped at any
// moment before then tells it again from the record.
void Database::tellRecovery(const QString& text, const std::function<void(const QString&)>& tell) {
    const auto reach = [this](Recovery::Step step) {
        if (recoverySeams.reached) recoverySeams.reached(step);
    };
    reach(Recovery::Step::Tell);
    tell(text);
    reach(Recovery::Step::Told);
    // A record the system does not let go is emptied, and goes at the close; one that cannot be emptied
    // either would be told again by the next start: that is told now.
    SqliteFile::SystemError failed;
    if (!recoveryRecordOf_.isEmpty() && !Recovery::removeRecord(recoveryRecordOf_, &failed))
        recordLeft_ = recoveryRecordOf_;
    recoveryRecordOf_.clear();
    if (failed)
        tell(Sentences::open(Open::RecordNotRemoved)
                 .arg(QDir::toNativeSeparators(failed.file), failedOnReason(failed.error)));
}

void Database::tellNotices(const std::function<void(const QString&)>& tell) {
    if (!recoveryNotice_.isEmpty()) tellRecovery(recoveryNotice_, tell);
    if (!recordNotice_.isEmpty()) tell(recordNotice_);
    if (!lockNotice_.isEmpty()) tell(lockNotice_);
}

void Database::tellRefusal(const QString& refusal, const std::function<void(const QString&)>& tell) {
    // An open that recovered the catalogue, refused by the first reads after it: the refusal, then what the
    // recovery did, in one message.
    if (!recoveryNotice_.isEmpty())
        tellRecovery((recoveryReplaced_ ? notLeftAsItWas(refusal) : refusal) + ' ' + recoveryNotice_, tell);
    else if (recoveryRecordOf_.isEmpty())
        tell(refusal);
    else
        tellRecovery(refusal, tell);
}

Database::OpenResult Database::open(const QString& path) {
    close();
    recoveryNotice_.clear();
    recoveryReplaced_ = false;
    recoveryRecordOf_.clear();
    lockNotice_.clear();
    recordNotice_.clear();
    EngineCalls::forget();
    Opening o(path);
    QString refusal = findFile(o);
    if (refusal.isEmpty()) refusal = checkBeside(o);
    if (refusal.isEmpty()) refusal = recoverJournal(o);
    if (refusal.isEmpty()) refusal = connect(o);
    if (refusal.isEmpty()) {
        refusal = checkContents(o);
        o.contentsRefused = !refusal.isEmpty() && !o.toldBySystem;
    }
    if (refusal.isEmpty()) refusal = tidyEarlierRecovery(o);
    if (refusal.isEmpty()) refusal = startUsing(o);
    if (!refusal.isEmpty()) return refuse(o, refusal);
    recoveryReplaced_ = o.placedByRecovery;
    lockNotice_ = o.lockText;
    recordNotice_ = o.recordText;
    return {OpenResult::Status::Opened, QString()};
}

// What the path names is looked at before it is opened (opening a FIFO or a device could block or have
// effects of its own), then the file is opened, locked against a second copy of the program, and its header
// read.
QString Database::findFile(Opening& o) {
    if (Sys::stat(o.name.constData(), &o.st) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) return o.cannotReadBecause(error);
        // A link to nothing is no missing catalogue: the place it leads to may be a disk not mounted, where
        // the catalogue is whole.
        SqliteFile::SystemError failed;
        const QString end = whereLinkEnds(o.path, &failed);
        if (failed) return o.failedCall(failed);
        if (!end.isEmpty())
            return o.says(Sentences::open(Open::LinkToNothing).arg(QDir::toNativeSeparators(end)));
        return o.refused(Open::DoesNotExist);
    }
    if (const QString what = notARegularFile(o.st.st_mode); !what.isEmpty()) return o.says(what);
    o.file.fd = Sys::open(o.name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (o.file.fd < 0) return o.cannotReadBecause(errno);
    if (Sys::fstat(o.file.fd, &o.st) != 0) return o.cannotReadBecause(errno);
    if (const QString what = notARegularFile(o.st.st_mode); !what.isEmpty()) return o.says(what);

    // One catalogue, one running copy: a second copy would write over the first one's work at
    // compaction, and SQLite's own locks last only as long as a transaction. An exclusive flock()
    // on the file itself, held until the file is closed, leaves no lock file behind after a crash
    // (the kernel drops it with the process), does not touch SQLite's fcntl() locks, and does not
    // keep other tools (the sqlite3 shell) from reading the catalogue.
    // A file system that keeps no such locks cannot keep the second copy out: the user is told, and the
    // catalogue opened. Any other failure of the call is told as it is.
    if (const int error =
            lockFault ? lockFault() : (Sys::flock(o.file.fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno)) {
        if (error == EWOULDBLOCK) return o.refused(Open::AlreadyOpen);
        if (error != ENOLCK && error != EINVAL && error != ENOTSUP && error != ENOSYS)
            return o.cannotReadBecause(error);
        o.lockText = o.says(Sentences::open(Open::CannotLock).arg(SqliteFile::systemReason(error)));
    }

    // Every link resolved: the journal and the log lie beside the file itself, and so do the copies kept of
    // it.
    if (const QString failed = o.resolve(); !failed.isEmpty()) return failed;
    if (o.st.st_size == 0) return o.refused(Open::Empty);
    const ssize_t got = Sys::pread(o.file.fd, o.header, sizeof o.header, 0);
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
    o.journal = o.realPath + QStringLiteral("-journal");
    int lookError = 0;
    if (const Mark mark = SqliteFile::markOf(folderPath, &lookError); mark != Mark::None) {
        // Every other mark in the start's way is named with it.
        SqliteFile::SystemError failed;
        SqliteFile::MarkedPaths marked = o.marksBeside(&failed);
        if (failed) return o.failedCall(failed);
        const Mark file = SqliteFile::markOf(o.file.fd, &lookError);
        if (lookError) return o.failedCall({lookError, o.realPath});
        if (file != Mark::None) marked.prepend({o.realPath, file});
        marked.push_back({folderPath, mark});
        return o.says(marksRefusal(marked, o.realPath, Recovery::workFolder(o.realPath)));
    }
    if (lookError) return o.failedCall({lookError, folderPath});
    const QByteArray folder = QFile::encodeName(folderPath);
    if (Sys::access(folder.constData(), W_OK) != 0) {
        // Only this user's permissions and a disk that can only be read are its answer: any other error is a
        // call that failed.
        if (errno == EROFS) return o.says(notWritable(Mark::None, EROFS, o.realPath));
        if (errno != EACCES && errno != EPERM) return o.failedCall({errno, folderPath});
        // The folder named is the one that holds the file itself: where the catalogue is a link, not the one
        // the user sees it in.
        const QString shownFolder = QDir::toNativeSeparators(folderPath);
        struct stat link {};
        if (Sys::lstat(o.name.constData(), &link) != 0) return o.failedCall({errno, o.path});
        if (S_ISLNK(link.st_mode))
            return o.says(Sentences::open(Open::LinkedFolderNotWritable)
                              .arg(QDir::toNativeSeparators(o.realPath), shownFolder));
        return o.says(Sentences::open(Open::FolderNotWritable).arg(shownFolder));
    }
    const bool writing = SqliteFile::anotherProgramWrites(o.file.fd, &lookError);
    if (lookError) return o.failedCall({lookError, o.realPath});
    if (writing) return o.refused(Open::InUse);
    o.logMode = o.header[18] == 2 || o.header[19] == 2;
    o.log = o.realPath + QStringLiteral("-wal");
    struct stat beside {};
    // A look the system failed is no "nothing there".
    o.logExisted = Sys::lstat(QFile::encodeName(o.log).constData(), &beside) == 0;
    if (!o.logExisted && errno != ENOENT && errno != ENOTDIR) return o.failedCall({errno, o.log});
    // A file in rollback-journal mode keeps no log: one beside it was left by another file, and applying
    // it would write that file's pages into the catalogue. An empty one holds nothing to apply.
    if (!o.logMode && o.logExisted && (!S_ISREG(beside.st_mode) || beside.st_size > 0))
        return o.says(Sentences::open(Open::StrayLog).arg(QDir::toNativeSeparators(o.log)));
    // The journal is written at the path beside the file: what is no file there stops every save.
    if (Sys::lstat(QFile::encodeName(o.journal).constData(), &beside) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return o.failedCall({errno, o.journal});
    } else if (!S_ISREG(beside.st_mode))
        return o.says(
            Sentences::open(Open::JournalInTheWay)
                .arg(QDir::toNativeSeparators(o.journal), Sentences::thing(thingAt(beside.st_mode))));
    return QString();
}

// A journal left by a change that was not finished: the change is undone in a copy, and the catalogue
// replaced only by a result found sound (see recovery.h).
QString Database::recoverJournal(Opening& o) {
    // A recovery that found the catalogue no catalogue either, in this start or in one stopped before it told
    // so: the refusal, told by what the checks of the open find in the catalogue as it lies, names the pair
    // kept. Its record goes only once the refusal is told (tellRefusal).
    auto bothDamaged = [this, &o](const Recovery::Outcome& r) {
        o.keptFile = r.keptFile;
        o.keptText = keptPairText(r.keptFile, r.keptJournal);
        o.journalRefusedText = journalRefused(QDir::toNativeSeparators(o.journal), r);
        o.pairTried = undoneInCopy(r);
        o.refusalTellsRecovery = true;
        recoveryRecordOf_ = o.realPath;
        const CatalogueCheck::Check found = CatalogueCheck::check(o.realPath, {}, checkFault);
        // A catalogue the system does not let the program read is told so, not sent to a backup.
        o.contentsRefused = found.kind != CatalogueCheck::Check::Unreadable || found.error == 0;
        return o.refusedAs(found);
    };
    // A journal the system failed to look at is neither hot nor cold: nothing is done until it can be.
    const SqliteFile::JournalState journalState = SqliteFile::journalState(o.journal);
    if (journalState.error)
        return o.says(Sentences::open(Open::RecoveryCallFailed)
                          .arg(QDir::toNativeSeparators(o.journal), QDir::toNativeSeparators(o.journal),
                               failedCallReason(journalState.error)));
    if (!journalState.hot) {
        // A recovery stopped before its notice was told (the program killed) has it told now, from its
        // record. A record the system failed to read stays, for a later start to tell.
        SqliteFile::SystemError recordError;
        const std::optional<Recovery::Outcome> r = Recovery::recorded(o.realPath, o.file.fd, &recordError);
        // One the system failed to read stays, and is told at a later start: that it could not be read is
        // told now.
        if (recordError)
            o.recordText =
                Sentences::open(Open::RecordUnread)
                    .arg(QDir::toNativeSeparators(recordError.file), failedOnReason(recordError.error));
        if (r && r->kind == Recovery::Outcome::BothDamaged) {
            Recovery::removeWorkLeftBehind(o.realPath);
            return bothDamaged(*r);
        }
        if (r) takeRecovery(o, *r);
        return QString();
    }
    const Recovery::Outcome r = Recovery::recover(o.realPath, &o.file.fd, recoverySeams);
    const QString journal = QDir::toNativeSeparators(o.journal);
    switch (r.kind) {
    case Recovery::Outcome::NoRoom:
    case Recovery::Outcome::Marked:
    case Recovery::Outcome::NotSynced:
    case Recovery::Outcome::UnderWay:
    case Recovery::Outcome::NotDone:
        // Every refusal names what the recovery kept until then.
        return o.says(recoveryRefusal(r, journal) + keptWhenStopped(r));
    case Recovery::Outcome::BothDamaged:
        return bothDamaged(r);
    case Recovery::Outcome::Recovered:
        o.recovered = true;
        takeRecovery(o, r);
        break;
    case Recovery::Outcome::JournalSetAside:
        takeRecovery(o, r);
        break;
    }
    // The catalogue may be another file now, with a header of its own.
    if (Sys::fstat(o.file.fd, &o.st) != 0) return o.cannotReadBecause(errno);
    if (const ssize_t got = Sys::pread(o.file.fd, o.header, sizeof o.header, 0); got != sizeof o.header)
        return got < 0 ? o.cannotReadBecause(errno) : o.refused(Open::CannotRead);
    return QString();
}

// A recovery that recovered the catalogue or set its journal aside, in this start or in one stopped before
// its notice was told: its notice, and what any later refusal tells of the copies it kept.
void Database::takeRecovery(Opening& o, const Recovery::Outcome& r) {
    const QString quoted = '"' + o.shown + '"', journal = QDir::toNativeSeparators(o.journal);
    o.keptFile = r.keptFile;
    recoveryRecordOf_ = o.realPath;
    if (r.kind == Recovery::Outcome::Recovered) {
        // The catalogue is the one a recovery put in its place, in this start or in one stopped before its
        // notice: no refusal of it says it was left as it was.
        o.placedByRecovery = true;
        o.keptText = keptPairText(r.keptFile, r.keptJournal);
        recoveryNotice_ = recoveredNotice(quoted, journal, r.keptFile, r.keptJournal);
        if (r.groupChanged) recoveryNotice_ += ' ' + groupChangedText(r);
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
    const EngineCalls::Watch engineCalls;
    const int rc = sqlite3_open_v2(o.name.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   ReadAhead::vfsName());
    conn_.reset(raw);
    if (rc != SQLITE_OK) return o.engineRefusal(rc, SqliteFile::failureOf(conn_.get(), rc));
    struct stat now {};
    // A look the system failed proves no other file there: its error is told.
    if (Sys::stat(o.name.constData(), &now) != 0 && errno != ENOENT && errno != ENOTDIR)
        return o.cannotReadBecause(errno);
    if (now.st_dev != o.st.st_dev || now.st_ino != o.st.st_ino) return o.refused(Open::ReplacedWhileOpened);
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
    // The engine opens a file it may not write for reading only, whatever stopped its open to write: the
    // system's reason is asked. The file is opened to be written once (the engine holds no lock on it yet,
    // which closing it would drop): what the system says then is told, and a file it opens was refused once
    // (a disk's passing error), and is connected to again.
    if (sqlite3_db_readonly(conn_.get(), "main") == 1) {
        int lookError = 0;
        if (const int error = SqliteFile::refusesWrites(o.file.fd, &lookError)) return o.notWritable(error);
        if (lookError) return o.failedCall({lookError, o.realPath});
        // This user may write it: an open that fails is a call the system failed, unless the file carries a
        // mark (an append-only file may be written by this user, but not opened so).
        const int fd = Sys::open(o.name.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            int markError = 0;
            if (SqliteFile::markOf(o.file.fd, &markError) != Mark::None || markError)
                return o.notWritable(error);
            return o.failedCall({error, o.realPath});
        }
        Sys::close(fd);
        if (o.connectedAgain) {
            const EngineCalls::Failure failed = engineCalls.failure();
            return o.failedCall({failed ? failed.error : EIO, failed.file});
        }
        o.connectedAgain = true;
        conn_.close();
        return connect(o);
    }
    // A file in log mode is read with the log's index in this program's memory, not in a file beside
    // it, and the file to itself until it is back in the program's journal mode.
    if (o.logMode) sqlite3_exec(conn_.get(), "PRAGMA main.locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    return QString();
}

// What the file holds: the catalogue's tables and nothing that does not belong, whole pages, and the
// program's journal mode.
QString Database::checkContents(Opening& o) {
    // A file cut short outside SQLite still reads, with zeros where bytes are missing, and compaction would
    // make that permanent. A file in log mode lacks, until its log is merged, the pages the log holds. A file
    // longer than its pages (a tail the engine never reads) is a catalogue if its pages are sound: only then
    // does the open read every page. Only a file SQLite finds malformed is called damaged: advice to restore
    // a copy could replace a sound catalogue with an older one.
    auto wholePages = [&](bool logPending) -> QString {
        struct stat now {};
        if (Sys::fstat(o.file.fd, &now) != 0) return o.cannotReadBecause(errno);
        using namespace CatalogueCheck;
        const Rules rules{logPending ? Size::WholePages : Size::AtLeast, Engine::WhenLonger,
                          static_cast<qint64>(SqliteFile::headerPageCount(o.header))};
        const Check found = check(conn_.get(), now.st_size, rules);
        return found.sound() ? QString() : o.refusedAs(found);
    };
    struct stat logNow {};
    const bool logThere = o.logMode && Sys::stat(QFile::encodeName(o.log).constData(), &logNow) == 0;
    if (o.logMode && !logThere && errno != ENOENT && errno != ENOTDIR) return o.failedCall({errno, o.log});
    const bool logPending = logThere && logNow.st_size > 32;
    if (const QString damaged = wholePages(logPending); !damaged.isEmpty()) return damaged;
    auto lastError = [&] { return engineRefusal(o); };
    int rc = SQLITE_OK;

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
        Sys::unlink(QFile::encodeName(o.realPath + QStringLiteral("-shm")).constData());
    }
    if (o.logMode) sqlite3_exec(conn_.get(), "PRAGMA main.locking_mode=NORMAL", nullptr, nullptr, nullptr);
    return QString();
}

// The work folder of a recovery cut short after its journal went (killed before the folder was removed): once
// the catalogue is found sound, the folder goes. What that recovery did its record told (recoverJournal).
QString Database::tidyEarlierRecovery(Opening& o) {
    Recovery::removeTrialLeftBehind(o.realPath);
    SqliteFile::SystemError failed;
    const bool left = Recovery::workLeftBehind(o.realPath, &failed);
    if (failed) return o.failedCall(failed);
    if (!left) return QString();
    // A page the disk failed to give stops no statement: the check's own code says so, not the connection's.
    int code = SQLITE_OK;
    switch (SqliteFile::quickCheck(conn_.get(), &code)) {
    case SqliteFile::Soundness::Sound:
        break;
    case SqliteFile::Soundness::Damaged:
        return o.refused(Open::Damaged);
    case SqliteFile::Soundness::Unknown:
        return o.engineRefusal(code, SqliteFile::failureOf(conn_.get(), code));
    }
    // A mark on the folder, or on what is left in it, keeps it at every start: told with what takes it away,
    // and with a journal's left beside the catalogue (a save makes it again).
    const SqliteFile::MarkedPaths kept = Recovery::removeWorkLeftBehind(o.realPath, &failed);
    if (failed) return o.failedCall(failed);
    if (!kept.isEmpty()) {
        const SqliteFile::MarkedPaths journal = SqliteFile::marksOf({o.journal}, &failed);
        if (failed) return o.failedCall(failed);
        return o.says(marksRefusal(journal + kept, o.realPath, Recovery::workFolder(o.realPath)));
    }
    return QString();
}

// The refusal for the failure the engine last reported on the connection, with the system's error behind it.
QString Database::engineRefusal(const Opening& o) const {
    const int code = sqlite3_extended_errcode(conn_.get());
    return o.engineRefusal(code, SqliteFile::failureOf(conn_.get(), code));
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
        const SqliteFile::SystemError systemError = SqliteFile::failureOf(conn_.get(), code);
        sqlite3_exec(conn_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
        int lookError = 0, markError = 0;
        const int error = SqliteFile::refusesWrites(o.file.fd, &lookError);
        if (lookError) return o.failedCall({lookError, o.realPath});
        const Mark mark = SqliteFile::markOf(o.file.fd, &markError);
        if (markError) return o.failedCall({markError, o.realPath});
        if (error || mark != Mark::None) return o.notWritable(error);
        return o.engineRefusal(code, systemError);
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
    // What this run leaves is known, or the open fails: a look the system failed is no change by another.
    if (const SqliteFile::SystemError failed = takeFileState()) {
        std::swap(file_.fd, o.file.fd);
        path_.clear();
        filePath_.clear();
        return o.failedCall(failed);
    }
    return QString();
}

Database::OpenResult Database::refuse(Opening& o, QString message) {
    closeConnection();
    // A log SQLite made for a file in log mode that had none is taken away again.
    struct stat made {};
    const QByteArray log = QFile::encodeName(o.log);
    if (!o.log.isEmpty() && !o.logExisted && Sys::lstat(log.constData(), &made) == 0 &&
        S_ISREG(made.st_mode) && made.st_size == 0)
        Sys::unlink(log.constData());
    const QString notice = recoveryNotice_;
    recoveryNotice_.clear();
    const QString restore = Sentences::open(Open::RestoreFromCopy);
    const bool contents = o.contentsRefused || message.endsWith(restore);
    const bool soundCopyNamed = o.nameSoundCopyFirst(message);
    if (o.recovered) {
        // The file refused is the one this open's recovery put in the catalogue's place, which passed every
        // check of a catalogue: the refusal says why it cannot be used, then what the recovery did. Told so,
        // the recovery's record goes.
        message = notLeftAsItWas(message) + ' ' + notice;
        o.refusalTellsRecovery = true;
    } else if (!o.keptText.isEmpty()) {
        if (o.placedByRecovery) message = notLeftAsItWas(message);
        if (message.endsWith(restore)) message.chop(restore.size());
        if (!o.journalRefusedText.isEmpty()) message += ' ' + o.journalRefusedText;
        message += ' ' + o.keptText;
        // What is wrong with the catalogue a recovery left is mended by a copy that is sound on its own: the
        // copy kept before it, where the journal proved not to be the catalogue's (it is then the catalogue
        // as it was), or else a backup. A kept pair that was undone in a copy gives this same catalogue again
        // put back; one whose journal was refused by its header alone was never tried, and is claimed nothing
        // of.
        if (contents && !soundCopyNamed)
            message += ' ' + (CatalogueCheck::check(o.keptFile).sound()
                                  ? Sentences::open(Open::KeptCopyFirst)
                                        .arg(QDir::toNativeSeparators(o.keptFile), '"' + o.shown + '"')
                              : o.journalRefusedText.isEmpty() || o.pairTried
                                  ? Sentences::open(Open::RecoveryNotTheCause)
                                  : Sentences::open(Open::PairNotTried));
    }
    if (!o.setAsideText.isEmpty()) message += ' ' + o.setAsideText;
    if (!o.recordText.isEmpty()) message += ' ' + o.recordText;
    // A refusal that tells the recovery whole (it found nothing sound; it set the journal aside) takes its
    // record's place once told. One that names only the pair a recovery kept leaves the record, whose notice
    // the start that opens the catalogue tells.
    if (!o.refusalTellsRecovery && o.setAsideText.isEmpty()) recoveryRecordOf_.clear();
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

QString Database::unreadableAtOpen(const QString& path, int number,
                                   const SqliteFile::SystemError& systemError) const {
    Opening o(path);
    if (const QString failed = o.resolve(); !failed.isEmpty()) return failed;
    QString message = o.engineRefusal(number, systemError);
    o.nameSoundCopyFirst(message);
    return message;
}
