#pragma once

#include "sqlite_file.h"

#include <QString>
#include <QtGlobal>
#include <functional>

// A journal left beside the catalogue by a change that was not finished. SQLite would roll it back into the
// catalogue at the first read, and nothing tells whose it is: the catalogue's own (a save cut short) or
// another file's (rolled in, it damages the catalogue or turns it into that file). The recovery never undoes
// it in place: the catalogue and its journal are copied into a folder of the program's beside the catalogue
// ("DataVQ.mdb being recovered"), the change is undone there and the result checked, and only a result found
// sound takes the catalogue's place, by one rename. Until that rename the catalogue and its journal are as
// they were, so a recovery cut short at any moment (the program killed, the power gone, a full disk) is made
// again from the start at the next start. The catalogue and the journal as they were before the first attempt
// are kept beside it for good ("DataVQ.mdb before recovery <when>" and "DataVQ.mdb-journal before recovery
// <when>"); a later attempt on the same journal keeps no other copy.
namespace Recovery {

// The steps of a recovery, in order; Done is reached when it ended, whatever the outcome.
enum class Step {
    Tidy,            // what an attempt cut short left in the work folder goes
    KeepJournal,     // the journal is copied aside for good
    KeepCatalogue,   // so is the catalogue
    CopyCatalogue,   // the catalogue is copied into the work folder
    CopyJournal,     // so is its journal
    RollBack,        // the change is undone in the copy, which is then checked
    Flush,           // the checked copy takes the catalogue's mode and owner, and is flushed
    Replace,         // it is renamed over the catalogue
    SetJournalAside, // the journal beside the catalogue goes (its copy is kept)
    RemoveWork,      // the work folder goes
    Done,
};
constexpr int StepCount = static_cast<int>(Step::Done) + 1;

// Test seams: reached is called as each step begins (a test may stop the program there); failWrite, asked
// at each step that writes, makes its write fail with the errno value it returns (ENOSPC: a full disk);
// failSync, asked where the folder is flushed after the step's renames (KeepCatalogue, Replace), makes that
// flush fail so.
struct Seams {
    std::function<void(Step)> reached;
    std::function<int(Step)> failWrite;
    std::function<int(Step)> failSync;
};

struct Outcome {
    enum Kind {
        Recovered,       // the catalogue is now the copy the change was undone in, found sound
        JournalSetAside, // the journal was not the catalogue's (foreign says how that was found); the
                         // catalogue is untouched and the journal set aside
        BothDamaged,     // so did the catalogue as it lies: nothing sound to go on with, nothing changed
        NoRoom,          // the disk lacks the room the recovery needs (needed): nothing changed
        Marked,    // marked (a file or folder the system lets nobody change) is in the way: nothing changed
        NotSynced, // recovered, but the disk did not confirm the new catalogue's place (error): the
                   // journal is kept beside it, to be undone again at the next start
        NotDone,   // something else stopped it (stop, error): the catalogue is as it was
    };
    // How a journal was found not to be the catalogue's.
    enum class Foreign {
        Damaging,       // undone in the copy, it damaged it
        HeaderUnusable, // the engine could not use its header: it would undo nothing of it
        TooLarge, // its header gives a file larger than the disk that holds the catalogue (journaledSize)
    };
    // What else stopped a recovery.
    enum class Stop {
        SystemError,  // the system refused a step (error)
        NoFreeName,   // every name for the kept copies is taken
        NotUndone,    // the engine could not undo the change in its copy (error, when the system said why)
        OwnerNotKept, // the recovered copy cannot be given the catalogue's owner
        InTheWay,     // inTheWay is in the work's way
    };
    Kind kind = NotDone;
    QString keptFile, keptJournal; // the copies as they were before the first attempt
    qint64 needed = 0;             // NoRoom: the free room the recovery needs, in bytes
    Foreign foreign = Foreign::Damaging;
    qint64 journaledSize = 0; // TooLarge
    Stop stop = Stop::SystemError;
    int error = 0;    // NotDone, NotSynced: the errno value, when the system gave one
    QString inTheWay; // NotDone: a file or folder that is in the work's way, when that is why
    QString marked;   // Marked: the file or folder that carries the mark
    SqliteFile::Mark mark = SqliteFile::Mark::None; // Marked: the mark it carries
};

// What a journal's header alone proves of it: that it is not the catalogue's (the engine could not use the
// header, or it gives a file larger than the disk that holds folder: *journaledSize), or nothing yet
// (Damaging: whether it is, only undoing it in a copy tells).
Outcome::Foreign foreignByHeader(const QString& journal, const QString& folder, qint64* journaledSize);

// Recovers the catalogue at catalogue (its real path, every link resolved), open as *fd and locked. When it
// is replaced, *fd is the new file's, locked, and the old descriptor is closed.
Outcome recover(const QString& catalogue, int* fd, const Seams& seams = {});

// A copy kept beside the catalogue that can take its place: a copy of the catalogue alone, sound as it lies,
// or a pair kept before a recovery (journal not empty), to be put back together: the next start then makes
// that recovery again. A pair is named only where its catalogue's copy is sound as it lies, so that what the
// recovery makes of it is sound whatever the journal proves to be.
struct KeptCopy {
    QString file, journal;
    bool found() const { return !file.isEmpty(); }
};
// The newest of the copies kept beside the catalogue (before a recovery, or when the catalogue was replaced
// under the program) that can take its place, other than passedOver; none found when there is none.
KeptCopy newestSoundKeptCopy(const QString& catalogue, const QString& passedOver = QString());

// Whether a pair kept before a recovery, put back together, makes a sound catalogue: the change is undone in
// copies of the two in a folder of the program's beside the catalogue ("DataVQ.mdb being checked"), which
// goes again. False also where the disk lacks the room.
bool pairUndoesSound(const QString& catalogue, const QString& keptFile, const QString& keptJournal);
// Takes away that folder, where a trial cut short left it.
void removeTrialLeftBehind(const QString& catalogue);

// The work folder of a recovery cut short after the journal was taken away (the program killed before the
// folder went): what a later start finds beside a catalogue with no journal left. The newest pair kept
// beside the catalogue (their suffix; "" when none) is the one that recovery kept, and whether it recovered
// the catalogue or set the journal aside the catalogue's bytes tell.
bool workLeftBehind(const QString& catalogue);
// Takes that work folder away (what is not the recovery's own in it stays, and so does the folder then).
void removeWorkLeftBehind(const QString& catalogue);
struct EarlierRecovery {
    QString keptFile, keptJournal; // "" when no pair is kept
    bool journalSetAside = false;  // the catalogue holds the kept copy's bytes: the journal was set aside
};
EarlierRecovery earlierRecovery(const QString& catalogue);

// A name beside the catalogue for a copy: the catalogue's name, what the copy is and when it was made,
// numbered when that name is taken ("" when every number is).
QString freeNameBeside(const QString& catalogue, const QString& what);

} // namespace Recovery
