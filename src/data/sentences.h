#pragma once

#include <QString>
#include <cstdint>

// What the data layer says to a person, in one place: each sentence says what happened and what to do.
namespace Sentences {

// What a person reads after "Has occurred Error: " and a database number ("" for none): what went wrong
// and what to do about it. %1 is the catalogue file.
QString databaseError(int number, bool changedByAnotherProgram);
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
    JournalNotKept,      // %1 the journal, %2 why the copies could not be made
    NoFreeNameForCopies, // why: every name for them is taken
    CannotOpenBecause,   // %1 SQLite's reason
    ReplacedWhileOpened,
    NotWritable,
    NotWritableBecause, // %1 SQLite's reason
    LogModeHeld,
    Damaged,          // %1 what SQLite found
    TablesUnreadable, // %1 what SQLite found
    Foreign,          // %1 what the file holds that a catalogue does not
    Incomplete,       // %1 the table or column it lacks
    WrongSize,        // %1 its size, %2 its pages, %3 the page size, %4 what they make
    RestoreFromCopy,  // how the damaged ones end
    // Whole sentences, not after the file's name.
    KeptBeforeRecovery, // %1 the kept catalogue, %2 the kept journal
    KeptCopyFirst,      // %1 the kept catalogue, %2 the catalogue in quotes
    Recovered, // %1 the catalogue in quotes, %2 its journal, %3 KeptBeforeRecovery, %4 the kept catalogue
    JournalSetAside, // %1 the catalogue in quotes, %2 its journal, %3 the kept journal, %4 the kept catalogue
};
QString open(Open which);

} // namespace Sentences
