#pragma once

#include "sqlite_file.h"

#include <QString>
#include <cstdint>
#include <utility>

// What the data layer says to a person, in one place: each sentence says what happened and what to do.
namespace Sentences {

// What a person reads after "Has occurred Error: " and a database number: what went wrong and what to do
// about it. %1 is the catalogue file. typed: the failure stopped a save of what the user typed, which is kept
// (a read, a removal or a page turn keeps nothing typed).
enum class Typed { No, Yes };
QString databaseError(int number, bool changedByAnotherProgram, Typed typed);
// The same for a write the system refused because the catalogue file is marked append-only: the mark and the
// command that lifts it. %1 is the catalogue file.
QString refusedAppendOnly(Typed typed);
// What follows the sentence of a catalogue replaced or removed under the program: where the copy of the file
// as the program left it is kept. %1 is the catalogue file, %2 the copy, or why none could be made.
enum class Kept { Replaced, Removed, CopyNotSound, NoCopy };
QString keptWhenReplaced(Kept which);
// Told at the end of a run that found its catalogue replaced or removed, and told no one yet: %1 the
// catalogue file, then the sentence of keptWhenReplaced.
QString replacedAtExit();
// The same for the printer's numbers (PrintErrNo). %1 is the file a printout to a file was written to, which
// a failure of the file names; in a refusal of a printout to a printer, or one whose outcome the print
// service left unknown, it is the printer, and %2 the temporary folder its document is kept in.
QString printerError(int number);
// The print service's silence told before a printer was chosen (PrintServiceUnreachable with no printer).
QString printServiceSilent();
// What follows the message of a printout to a file that stopped before its end: what the file holds, the
// first records of the count it was printing on its pages, or, with no record printed, that nothing was
// written to it. %1 is the file.
QString printedFile(std::int64_t records, std::int64_t count, int pages);

// What lies at a path where a file was to be, in a few words ("a folder").
enum class Thing { Folder, NamedPipe, Device, Socket, SymbolicLink, Other };
QString thing(Thing which);
// The size of a file, as a person reads it, to the nearest: in bytes below 1 KB, else in the largest unit it
// makes one of, 1 KB being 1024 bytes, 1 MB 1024 KB, 1 GB 1024 MB and 1 TB 1024 GB, with a decimal below 10
// of it ("1.4 MB", "12 MB", "1,023 KB"), which keeps the figure within 5% of the size.
QString amount(std::int64_t bytes);
// Room asked for on a disk: as amount tells it, but rounded up, so that freeing that much is enough, with a
// decimal more where that keeps the figure within 5% of the room ("1.01 MB").
QString roomAmount(std::int64_t bytes);
// A count of bytes, in full ("1,474,560 bytes").
QString bytes(std::int64_t count);
// Two sizes told together so that their difference shows: each as amount says it where the two texts differ,
// else both in bytes ("1,474,560 bytes").
std::pair<QString, QString> amountsApart(std::int64_t first, std::int64_t second);
// A mark that makes the system refuse every change to a file or folder: what it is ("marked immutable") and
// the command that takes it away ("chattr -i").
QString marked(SqliteFile::Mark which);
QString unmark(SqliteFile::Mark which);
// Several files or folders that carry marks, each in quotes with its mark ("\"/a/x\" is marked immutable and
// \"/a\" is marked append-only"), and the commands that take them away, each with what it marks ("chattr -i
// \"/a/x\" and chattr -a \"/a\"").
QString markedPaths(const SqliteFile::MarkedPaths& marked);
QString unmarkPaths(const SqliteFile::MarkedPaths& marked);
// A sentence naming what is marked: single where one file is (filled with beside, when given, then its path,
// its mark and the command that takes it away), else several (beside, then markedPaths and unmarkPaths).
QString namingMarks(const QString& single, const QString& several, const SqliteFile::MarkedPaths& marked,
                    const QString& beside = QString());

// What the open of a catalogue says when it refuses the file, and what it tells after a recovery. The
// refusals follow the file's name in quotes; %1, %2 ... are filled in by the open as noted.
enum class Open {
    DoesNotExist,
    LinkToNothing,     // %1 the place the link leads to, where nothing lies
    CannotReadBecause, // %1 the system's reason
    CannotReadNoPermission,
    CannotRead,
    IsA, // %1 what it is (thing)
    IsNotARegularFile,
    AlreadyOpen,
    CannotLock, // a notice: %1 the system's reason

    Empty,
    NotASqliteDatabase,
    HeaderNotValid,
    FolderNotWritable,       // %1 the folder
    LinkedFolderNotWritable, // the catalogue a link: %1 the file it leads to, %2 that file's folder
    FolderMarked, // %1 the folder, %2 its mark (marked), %3 the command that takes it away (unmark)
    // several of the folder, the catalogue and its journal marked: %1 markedPaths, %2 unmarkPaths
    MarkedSeveral,
    // the same with a recovery's work folder (%1) or what is in it: %2 markedPaths, %3 unmark
    MarkedSeveralWithWork,
    InUse,
    StrayLog,                  // %1 the log
    JournalInTheWay,           // %1 the journal's path, %2 what lies there
    RecoveryNeedsRoom,         // %1 the journal, %2 the room it needs (roomAmount)
    RecoveryRanOutOfRoom,      // %1 the journal, %2 how much more room than was free it needs (roomAmount)
    RecoveryNotDone,           // %1 the journal, %2 what stopped it
    RecoveryInTheWay,          // %1 the journal, %2 what is in the way
    RecoveryMarked,            // %1 the journal, %2 what is marked, %3 its mark (marked), %4 unmark
    RecoveryMarkedSeveral,     // %1 the journal, %2 what is marked (markedPaths), %3 unmarkPaths
    RecoveryWorkMarked,        // %1 the work folder, %2 what is marked, %3 its mark (marked), %4 unmark
    RecoveryWorkMarkedSeveral, // %1 the work folder, %2 what is marked (markedPaths), %3 unmarkPaths
    RecoveryNotSynced,         // %1 the journal, %2 the folder, %3 the system's reason
    NoFreeNameForCopies,       // why: every name for them is taken
    NotUndoneInCopy,           // why: the engine could not undo the change in its copy
    NotUndoneInCopyBecause,    // why, %1 the system's reason
    OwnerNotKept,              // why: the recovered copy cannot be given the catalogue's owner
    RecoveryReadFailed,        // %1 the journal, %2 what the system said of the read (ReadFailedOnDevice)
    ReadFailedOnDevice,        // what: the disk reported an input/output error (EIO)
    FailedOnDevice,            // the same of one file or folder
    CallFailedOn,              // what: %1 the file or folder the system failed a call on, %2 what it said
    RecoveryCallFailed, // %1 the journal, %2 the file or folder the system failed a call on, %3 what it said
    ReplacedWhileOpened,
    NotWritableImmutable,    // the system refuses every change to it
    NotWritableAppendOnly,   // the system lets nothing in it change, only more be added
    NotWritableNoPermission, // this user may not change it
    NotWritableReadOnlyDisk, // it lies on a disk mounted read-only
    // the same with the journal of an unfinished change beside it: %1 the catalogue, %2 the journal
    NotWritableReadOnlyDiskWithJournal,
    NotWritableBecause, // %1 the system's reason
    LogModeHeld,
    Damaged,
    DeviceError,
    CallFailed, // %1 the file or folder the system failed a call on, %2 what it said (FailedOnDevice)
    DiskFull,
    OutOfMemory,
    EngineError,      // %1 the engine's error number
    TablesUnreadable, // %1 the engine's error number
    Foreign,          // %1 what the file holds that a catalogue does not
    Incomplete,       // %1 the table or column it lacks
    WrongSize,        // %1 its size, %2 its pages, %3 the page size, %4 what they make (each but %2 in bytes)
    RestoreFromCopy,  // how the damaged ones end
    LeftAsItWas,      // how those of a file nothing changed end
    // Whole sentences, not after the file's name.
    KeptBeforeRecovery, // %1 the kept catalogue, %2 the kept journal
    // %1 the kept journal (its catalogue's copy not made)
    KeptJournalBeforeRecovery,
    KeptCopyFirst,       // %1 the kept catalogue, %2 the catalogue in quotes
    RecoveryNotTheCause, // after KeptBeforeRecovery: the pair gives the same catalogue again
    PairNotTried,        // the same where the journal was refused by its header: the pair was not tried
    JournalRefused,      // beside a catalogue no catalogue: %1 the journal, %2 why it is not the catalogue's
    SoundCopyFirst,      // %1 a sound copy kept beside the catalogue, %2 the catalogue in quotes
    SoundPairFirst,      // %1 a sound kept copy, %2 its journal's, %3 the catalogue in quotes, %4 its journal
    Recovered, // %1 the catalogue in quotes, %2 its journal, %3 KeptBeforeRecovery, %4 the kept catalogue
    RecoveredHalfWritten, // %1 the catalogue in quotes, %2 its journal, %3 KeptBeforeRecovery
    RecoveredCopyUnread,  // the same, %4 the kept catalogue, %5 what the system said of its read
    // a record of a recovery that could not be read: %1 the record, %2 what the system said
    RecordUnread,
    // the record of a recovery just told that could be neither removed nor emptied: %1 the record, %2 what
    // the system said
    RecordNotRemoved,
    // after any of the three: the group the catalogue had (%1), which it could not be given, the group it has
    // now (%2), its permissions now (%3) and before (%4), in octal
    RecoveredGroupChanged,
    JournalSetAside, // %1 the catalogue in quotes, %2 its journal, %3 the kept journal, %4 the kept catalogue
    // the same, %5 why it cannot be the catalogue's (JournalHeaderUnusable, JournalTooLarge)
    JournalNotUsable,
    JournalHeaderUnusable,
    JournalTooLarge, // %1 the size its header gives (amount)
    // A recovery's further corners.
    RestoreOrReplace,          // how the files that are no catalogue database at all end
    RecoveryUnderWay,          // %1 the journal, %2 the work folder
    RecoveryUnderWayElsewhere, // %1 the journal, %2 the work folder, %3 the computer the other copy runs on
    JournalEmpties,            // why it cannot be the catalogue's
    JournalGrows,              // why: %1 the size its header gives, %2 what the pages there are make (amount)
    JournalPastHeader,   // why: %1 the size its header gives, %2 what the page count it gives back makes
    UndoneDamaging,      // why: undoing it in a copy damaged the copy
    UndoneEmpty,         // why: what undoing it in a copy gave
    UndoneLacking,       // why: %1 what the copy lacked
    UndoneNotACatalogue, // why: %1 what the copy held that a catalogue does not
    UndoneWrongSize,     // why: %1 the copy's size, %2 what its pages make (each in bytes)
};
QString open(Open which);

// Why the catalogue could not be compacted at the end of a run; it stays as it was. %1 is the catalogue's
// folder (NotWritable), what is in the way (LeftoverInTheWay), the catalogue file (Changed, Cut, Replaced,
// ReplacedKept, LogBeside, Marked, Damaged), the engine's error number (EngineError) or the compacted copy
// left behind (CopyLeft, CopyLeftMarked); %2 the copy that keeps what this run saved (ReplacedKept), the mark
// (Marked), what the engine's check found (Damaged: damage) or the system's reason (CopyLeft), %3 the command
// that takes the mark away (Marked). Damaged ends with the advice of a damaged catalogue at the open
// (Open::RestoreFromCopy, or the sound copy kept beside it); CopyLeft and CopyLeftMarked follow another.
enum class NotCompacted {
    DiskFull,
    NotWritable,
    LeftoverInTheWay,
    InUse,
    OwnerNotKept,
    Changed,
    Cut,
    Replaced,
    ReplacedKept,
    LogBeside,
    CopyNotSound,
    Marked,
    MarkedSeveral, // %1 what is marked (markedPaths), %2 unmarkPaths
    EngineError,
    SystemError, // %1 the system's reason
    CallFailed,  // %1 the file or folder the system failed a call on, %2 what it said
    // compacted, but the disk did not confirm the copy's place: %1 the folder, %2 what the system said
    NotSynced,
    Damaged,
    CopyLeft,
    CopyLeftMarked,        // the copy cannot be removed while the folder carries its mark
    CopyLeftItselfMarked,  // %1 the copy, which carries a mark itself: %2 the mark (marked), %3 unmark
    CopyLeftSeveralMarked, // the copy and its journal, each marked: %1 markedPaths, %2 unmarkPaths
};
QString notCompacted(NotCompacted why);
// What the engine's check of a damaged catalogue found, in a few words that follow "found that".
enum class Damage {
    RowsOutOfOrder,  // a table's rows are not in the order of their keys
    PagesMisplaced,  // pages that belong nowhere, or to two places at once
    PageBroken,      // a page whose contents cannot be read as one
    ValueNotAllowed, // a field holds what its table does not allow
    Unreadable,      // anything else: part of it cannot be read as a catalogue
};
QString damage(Damage which);
// Follows the sentence that names the copy keeping everything this run saved (keptWhenReplaced, and the
// compaction's ReplacedKept) when the disk did not confirm that its folder keeps it: %1 the copy, %2 the
// system's reason.
QString keptCopyNotSynced();

// What the program itself asks and says, outside the catalogue's data.
enum class Program {
    NotFound,          // followed by the catalogue's path
    UnsavedWorkAtExit, // the question before closing over work not saved
    CompactQuestion,   // the question at the end of a run
    ClosesAfterError,  // follows the error that ends the program
    OutOfMemory,       // an action ended for want of memory
    UnexpectedFailure, // an action ended by a failure of the program's own
    ErrorNumber,       // %1 an error number with no sentence of its own
};
QString program(Program which);

// What the Recording windows say of a group holding more members than the window can change, after the
// group's own limit message: %1 the members it holds, %2 what they are, %3 how many an Accept would lose.
QString groupBeyondSlots();
// What the Recording windows say when a Composer, Work or Format chosen for a Recording has a key of 0 or
// less, which its field in the Recording's row would read back as no link: %1 the kind ("Composer"), %2 the
// record's key.
QString singleLinkKeyRefused();

} // namespace Sentences
