#pragma once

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
    Done,
};
constexpr int StepCount = static_cast<int>(Step::Done) + 1;

// Test seams: reached is called as each step begins (a test may stop the program there); failWrite, asked
// at each step that writes, makes its write fail with the errno value it returns (ENOSPC: a full disk).
struct Seams {
    std::function<void(Step)> reached;
    std::function<int(Step)> failWrite;
};

struct Outcome {
    enum Kind {
        Recovered,       // the catalogue is now the copy the change was undone in, found sound
        JournalSetAside, // undoing the change damaged the copy: the journal was not the catalogue's; the
                         // catalogue is untouched and the journal set aside
        BothDamaged,     // so did the catalogue as it lies: nothing sound to go on with, nothing changed
        NoRoom,          // the disk lacks the room the recovery needs (needed): nothing changed
        NotDone,         // something else stopped it (why, a few words): the catalogue is as it was
    };
    Kind kind = NotDone;
    QString keptFile, keptJournal; // the copies as they were before the first attempt
    qint64 needed = 0;             // NoRoom: the free room the recovery needs, in bytes
    QString why;                   // NotDone
    QString inTheWay;              // NotDone: a file or folder that is in the work's way, when that is why
};

// Recovers the catalogue at catalogue (its real path, every link resolved), open as *fd and locked. When it
// is replaced, *fd is the new file's, locked, and the old descriptor is closed.
Outcome recover(const QString& catalogue, int* fd, const Seams& seams = {});

// The newest of the copies kept beside the catalogue (before a recovery, or when the catalogue was replaced
// under the program) that the engine finds sound as it lies; "" when there is none.
QString newestSoundKeptCopy(const QString& catalogue);

// A name beside the catalogue for a copy: the catalogue's name, what the copy is and when it was made,
// numbered when that name is taken ("" when every number is).
QString freeNameBeside(const QString& catalogue, const QString& what);

} // namespace Recovery
