#pragma once

#include <QString>
#include <cstdint>

// What the data layer says to a person, in one place: each sentence says what happened and what to do.
namespace Sentences {

// What a person reads after "Has occurred Error: " and a database number: what went wrong and what to do
// about it. %1 is the catalogue file. typed: the failure stopped a save of what the user typed, which is kept
// (a read, a removal or a page turn keeps nothing typed).
enum class Typed { No, Yes };
QString databaseError(int number, bool changedByAnotherProgram, Typed typed);
// What follows the sentence of a catalogue replaced or removed under the program: where the copy of the file
// as the program left it is kept. %1 is the catalogue file, %2 the copy, or why none could be made.
enum class Kept { Replaced, Removed, CopyNotSound, NoCopy };
QString keptWhenReplaced(Kept which);
// Told at the end of a run that found its catalogue replaced or removed, and told no one yet: %1 the catalogue
// file, then the sentence of keptWhenReplaced.
QString replacedAtExit();
// The same for the printer's numbers (PrintErrNo). %1 is the file a printout to a file was written to, which
// a failure of the file names; in a refusal of a printout to a printer it is the printer, and %2 the
// temporary folder its document is kept in.
QString printerError(int number);
// What follows the message of a printout to a file that stopped before its end: what the file holds, the
// first records of the count it was printing on its pages, or, with no record printed, that nothing was
// written to it. %1 is the file.
QString printedFile(std::int64_t records, std::int64_t count, int pages);

// What the open of a catalogue says when it refuses the file, and what it tells after a recovery. The
// refusals follow the file's name in quotes; %1, %2 ... are filled in by the open as noted.
enum class Open {
    DoesNotExist,
    CannotReadBecause, // %1 the system's reason
    CannotRead,
    IsAFolder,
    IsANamedPipe,
    IsADevice,
    IsASocket,
    IsNotARegularFile,
    AlreadyOpen,
    Empty,
    NotASqliteDatabase,
    HeaderNotValid,
    FolderNotWritable,
    InUse,
    StrayLog,            // %1 the log
    JournalInTheWay,     // %1 the journal's path, %2 what lies there
    RecoveryNeedsRoom,   // %1 the journal, %2 the room it needs
    RecoveryNotDone,     // %1 the journal, %2 what stopped it
    RecoveryInTheWay,    // %1 the journal, %2 what is in the way
    NoFreeNameForCopies, // why: every name for them is taken
    ReplacedWhileOpened,
    NotWritableImmutable,    // the system refuses every change to it
    NotWritableNoPermission, // this user may not change it
    NotWritableReadOnlyDisk, // it lies on a disk mounted read-only
    NotWritableBecause,      // %1 the system's reason
    LogModeHeld,
    Damaged,
    DeviceError,
    DiskFull,
    OutOfMemory,
    EngineError,      // %1 the engine's error number
    TablesUnreadable, // %1 the engine's error number
    Foreign,          // %1 what the file holds that a catalogue does not
    Incomplete,       // %1 the table or column it lacks
    WrongSize,        // %1 its size, %2 its pages, %3 the page size, %4 what they make
    RestoreFromCopy,  // how the damaged ones end
    // Whole sentences, not after the file's name.
    KeptBeforeRecovery, // %1 the kept catalogue, %2 the kept journal
    KeptCopyFirst,      // %1 the kept catalogue, %2 the catalogue in quotes
    SoundCopyFirst,     // %1 a sound copy kept beside the catalogue, %2 the catalogue in quotes
    Recovered, // %1 the catalogue in quotes, %2 its journal, %3 KeptBeforeRecovery, %4 the kept catalogue
    JournalSetAside, // %1 the catalogue in quotes, %2 its journal, %3 the kept journal, %4 the kept catalogue
};
QString open(Open which);

// Why the catalogue could not be compacted at the end of a run; it stays as it was. %1 is the catalogue's
// folder (NotWritable) or what is in the way (LeftoverInTheWay).
enum class NotCompacted { DiskFull, NotWritable, LeftoverInTheWay, InUse, OwnerNotKept };
QString notCompacted(NotCompacted why);

} // namespace Sentences
