#pragma once

#include "catalogue_check.h"
#include "sqlite_file.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// A journal left beside the catalogue by a change that was not finished. SQLite would roll it back into the
// catalogue at the first read, and nothing tells whose it is: the catalogue's own (a save cut short) or
// another file's (rolled in, it damages the catalogue or turns it into that file). The recovery never undoes
// it in place: the catalogue and its journal are copied into a folder of the program's beside the catalogue
// ("DataVQ.mdb being recovered"), the change is undone there and the result checked, and only a result that
// is a catalogue by every check the open makes takes the catalogue's place, by one rename. Until that rename
// the catalogue and its journal are as they were, so a recovery cut short at any moment (the program killed,
// the power gone, a full disk, a read the disk fails, which proves nothing of the journal) is made again from
// the start at the next start. The catalogue and the journal as they were before the first attempt are kept
// beside it for good ("DataVQ.mdb before recovery <when>" and "DataVQ.mdb-journal before recovery <when>"); a
// later attempt on the same journal keeps no other copy.
// What a recovery did is recorded beside the catalogue ("DataVQ.mdb recovery record") before it changes
// anything, and the record lasts until its notice has been told: a start after one killed at any later
// moment tells that notice from the record.
namespace Recovery {

// The steps of a recovery, in order; Done is reached when it ended, whatever the outcome. Tell and Told are
// reached by the open's owner as it tells the notice, and once it has told it (the record then goes).
enum class Step {
    Tidy,            // what an attempt cut short left in the work folder goes
    KeepJournal,     // the journal is copied aside for good
    KeepCatalogue,   // so is the catalogue
    CopyCatalogue,   // the catalogue is copied into the work folder
    CopyJournal,     // so is its journal
    RollBack,        // the change is undone in the copy, which is then checked
    Flush,           // the checked copy takes the catalogue's mode and owner, and is flushed
    Record,          // what the recovery is about to do is recorded beside the catalogue
    Replace,         // the copy is renamed over the catalogue
    SetJournalAside, // the journal beside the catalogue goes (its copy is kept)
    RemoveWork,      // the work folder goes
    Done,
    Tell,
    Told,
};
constexpr int StepCount = static_cast<int>(Step::Told) + 1;

// Test seams: reached is called as each step begins (a test may stop the program there); failWrite, asked
// at each step that writes, makes its write fail with the errno value it returns (ENOSPC: a full disk);
// failSync, asked where the folder is flushed after the step's renames (KeepCatalogue, Replace), makes that
// flush fail so.
struct Seams {
    std::function<void(Step)> reached;
    std::function<int(Step)> failWrite;
    std::function<int(Step)> failSync;
};

// What a file at rest is by the checks of a catalogue.
using Check = CatalogueCheck::Check;

struct Outcome {
    enum Kind {
        Recovered,       // the catalogue is now the copy the change was undone in, found a catalogue
        JournalSetAside, // the journal was not the catalogue's (foreign says how that was found); the
                         // catalogue is untouched and the journal set aside
        BothDamaged,     // so was the catalogue as it lies no catalogue: nothing sound to go on with; the
                         // journal is set aside all the same
        NoRoom,          // the disk lacks the room the recovery needs (needed): nothing changed
        Marked,    // marked (files or folders the system lets nobody change) are in the way: nothing changed
        NotSynced, // recovered, but the disk did not confirm the new catalogue's place (error): the
                   // journal is kept beside it, to be undone again at the next start
        UnderWay,  // another copy of the program is recovering the catalogue now (in inTheWay, on the
                   // computer elsewhere when not this one): nothing changed
        NotDone,   // something else stopped it (stop, error): the catalogue is as it was
    };
    // How a journal was found not to be the catalogue's: by its header, without undoing it, or by what
    // undoing it in a copy gave (undone).
    enum class Foreign {
        None,           // nothing proves it so by its header: only undoing it in a copy tells
        HeaderUnusable, // the engine could not use its header: it would undo nothing of it
        TooLarge, // its header gives a file larger than the disk that holds the catalogue (journaledSize)
        Empties,  // its header gives the file no pages at all
        Grows,    // its header grows the file (to journaledSize) past both its own pages and those the
                  // journal holds (reach bytes)
        Damaging, // undone in a copy, it damaged it
        NotACatalogue, // undone in a copy, it left no catalogue (undone)
        WrongSize,     // undone in a copy, it left a file whose size is not its pages' (undone)
        // its header gives the file (journaledSize) more than the page count of the header it gives back
        // (reach bytes): what undoing it leaves is longer than it says, no catalogue
        PastItsHeader,
    };
    // What else stopped a recovery.
    enum class Stop {
        SystemError,  // the system refused a step (error)
        ReadFailed,   // a read of the copies or of the catalogue failed (error): the disk's, proving nothing
        NoFreeName,   // every name for the kept copies is taken
        NotUndone,    // the engine could not undo the change in its copy (error, when the system said why)
        OwnerNotKept, // the recovered copy cannot be given the catalogue's owner
        InTheWay,     // inTheWay is in the work's way
    };
    Kind kind = NotDone;
    QString keptFile, keptJournal; // the copies as they were before the first attempt
    // Whether each lies beside the catalogue as the attempt ends (kept by it, or by an earlier attempt on
    // this journal): every outcome names what was kept.
    bool fileKept = false, journalKept = false;
    qint64 needed = 0; // NoRoom: the free room the recovery needs, in bytes
    qint64 more = 0;   // NoRoom, when it ran out of room part way: how much more room than was free it needs
    Foreign foreign = Foreign::None;
    qint64 journaledSize = 0; // TooLarge, Grows, PastItsHeader
    qint64 reach = 0;         // Grows, PastItsHeader
    Check undone;             // NotACatalogue, WrongSize
    Stop stop = Stop::SystemError;
    int error = 0;     // NotDone, NotSynced: the errno value, when the system gave one
    QString met;       // NotDone: the file or folder the call the system failed was made on, when known
    QString inTheWay;  // NotDone: a file or folder that is in the work's way, when that is why; UnderWay
    QString elsewhere; // UnderWay: the computer the other copy runs on, when not this one
    SqliteFile::MarkedPaths marked; // Marked: every file or folder in the way that carries a mark, with it
    // Recovered, where this user could not give the recovered catalogue the catalogue's group (not one of its
    // groups): the group it had and its permissions then, and the group it has now. Its permissions now give
    // its group and others each no more than both had (groupRights).
    bool groupChanged = false;
    uint groupBefore = 0, groupNow = 0;
    uint modeBefore = 0;
};

// The permissions of a file given another group than it had: the owner's as they were, and its group's and
// others' each no more than both had, so that neither the members of the new group nor those of the old one
// may do more with it than before (the group's set-ID mark goes with the group).
mode_t groupRights(mode_t mode);

// What a journal's header (and the records the engine would read after it) alone proves of it, beside the
// catalogue at catalogue: that it is not the catalogue's (Foreign::None: nothing yet). *journaledSize and
// *reach say the sizes for TooLarge, Grows and PastItsHeader; *growth, the bytes undoing it writes past the
// catalogue's end (the engine lengthens the file by writing its last page alone: the rest takes no room
// until a page held is written there).
// A call the system failed as they were read proves nothing: *error holds its errno value, *met the file it
// failed on, and None is returned.
Outcome::Foreign foreignByHeader(const QString& journal, const QString& catalogue, qint64* journaledSize,
                                 qint64* reach, qint64* growth, int* error, QString* met);

// The room a file of that many bytes takes on a disk of blocks of that size: its whole blocks, and the blocks
// a file system that maps a file's blocks by pointers (ext2, ext3, ext4 made without extents) takes to point
// to them. Past the twelve blocks a file's entry points to itself, a block of pointers points to block / 4
// more; past those, a double-indirect block points to up to block / 4 blocks of pointers, and past the
// (block / 4)^2 blocks they point to, a triple-indirect block points to double-indirect ones. Counted so on
// every disk: what a file system that maps blocks otherwise (by extents) does not take is left free.
qint64 roomTaken(qint64 bytes, qint64 block);
// The room that writing written bytes (whole blocks) past the end of a file of size bytes takes, the file
// made newSize bytes long: the blocks written and the blocks of pointers they add.
qint64 roomToLengthen(qint64 size, qint64 newSize, qint64 written, qint64 block);

// Recovers the catalogue at catalogue (its real path, every link resolved), open as *fd and locked. When it
// is replaced, *fd is the new file's, locked, and the old descriptor is closed.
Outcome recover(const QString& catalogue, int* fd, const Seams& seams = {});

// The record of a recovery that recovered the catalogue, set its journal aside or found both damaged, whose
// notice was not told
// yet, when it describes the catalogue open as fd as that recovery left it (the same file, size and time, and
// both kept copies beside it). A record that is damaged, of another file or stale is taken away, and none
// returned. One the system failed to look at or read (*failed: the call, with the file it met) stays as it
// is, and none is returned: a later start tells it.
std::optional<Outcome> recorded(const QString& catalogue, int fd, SqliteFile::SystemError* failed);
// Takes the record away once its notice has been told; false when the system failed to (it is still there).
// A record the system does not let go is emptied, so that no later start tells it again (one that finds it
// empty takes it away); *failed, when asked for, gets the removal that failed where it could not be emptied
// either: a later start would tell it again as a recovery not yet told.
bool removeRecord(const QString& catalogue, SqliteFile::SystemError* failed = nullptr);

// A copy kept beside the catalogue that can take its place: a copy of the catalogue alone, a catalogue as it
// lies, or a pair kept before a recovery, to be put back together (the next start then makes that recovery
// again), named only where undoing its journal in copies of the two gives a catalogue.
struct KeptCopy {
    QString file, journal;
    bool found() const { return !file.isEmpty(); }
};
// The newest of the copies kept beside the catalogue (before a recovery, or when the catalogue was replaced
// under the program) that can take its place, other than passedOver; none found when there is none.
KeptCopy newestSoundKeptCopy(const QString& catalogue, const QString& passedOver = QString());

// What a pair kept before a recovery makes, put back together: the journal not proved foreign by its header,
// the change is undone in copies of the two in a folder of the program's beside the catalogue ("DataVQ.mdb
// being checked"), which goes again. Sound: a catalogue by every check of the recovery's. Foreign: the
// journal was not the file's (by its header, or what undoing it gave is no catalogue). Untried: the trial
// could not be made (no room on the disk, the folder or a copy not made, the engine not undoing it), which
// proves nothing of the journal: the copy alone may be the file as the change left it half-written.
enum class PairTrial { Sound, Foreign, Untried };
PairTrial tryKeptPair(const QString& catalogue, const QString& keptFile, const QString& keptJournal);
// Takes away that folder, where a trial cut short left it.
void removeTrialLeftBehind(const QString& catalogue);

// The work folder of a recovery cut short after the journal was taken away (the program killed before the
// folder went): what a later start finds beside a catalogue with no journal left. The record tells what that
// recovery did.
// A look the system failed is no folder gone: *failed gets it.
bool workLeftBehind(const QString& catalogue, SqliteFile::SystemError* failed);
// The path of that work folder.
QString workFolder(const QString& catalogue);
// The marks on that work folder and on what is in it, which keep it there (none where there is no such
// folder). (*failed: a look or a listing the system failed, which proves nothing.)
SqliteFile::MarkedPaths marksOfWorkLeftBehind(const QString& catalogue, SqliteFile::SystemError* failed);
// Takes that work folder away, unless another copy of the program is at work in it (what is not the
// recovery's own in it stays, and so does the folder then). Returns the marks that keep it (the folder's and
// those of what is left in it), when any do; a call the system failed on the way (*failed, when asked for)
// leaves the folder for a later start.
SqliteFile::MarkedPaths removeWorkLeftBehind(const QString& catalogue,
                                             SqliteFile::SystemError* failed = nullptr);

// A name beside the catalogue for a copy: the catalogue's name, what the copy is and when it was made,
// numbered when that name is taken ("" when every number is).
QString freeNameBeside(const QString& catalogue, const QString& what);

} // namespace Recovery
