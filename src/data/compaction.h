#pragma once

#include "sentences.h"
#include "sqlite_file.h"

#include <QString>
#include <functional>

class Database;

// Compaction of the catalogue at the end of a run. With the file locked against every other writer, the
// catalogue is copied compacted into "VQTemp.mdb" beside the file itself (after symbolic links), the copy is
// given the file's mode and owner and flushed while the engine checks the catalogue itself on a connection
// of its own (from the copy's last part on), the copy is checked, and renamed over the file in one atomic
// step. The copy replaces the file only while the catalogue passed its check (a damaged one is never
// compacted: the copy would carry the damage, or drop what it hides), its path still holds the very file
// this run opened, no write-ahead log lies beside it and no other program changed it while this one ran
// (Database::changedByAnotherProgram); otherwise, and on any failure, the catalogue stays exactly as it was,
// and the result says why. No temporary file or journal is left, unless the system refuses its removal (a
// mark on the folder or on the copy): the result then names it, and the next open of the catalogue removes
// it once the mark is gone.
enum class CompactStep { RemoveStale, Lock, Create, Copy, CheckCatalogue, Check, Owner, Flush, Rename };

// What kept a compaction from being done; every one is told to the user, who asked for it. In every case the
// catalogue stays as it was.
enum class CompactFailure {
    None,
    DiskFull,
    NotWritable,      // the folder (or the file) may not be written
    LeftoverInTheWay, // a copy left by an earlier compaction cannot be removed (leftover)
    InUse,            // another program keeps the catalogue in use
    OwnerNotKept,     // the copy cannot be given the catalogue's owner
    Changed,          // another program changed the file while this one had it open
    Cut,              // another program emptied it or cut it short
    Replaced,         // its path no longer holds the file this run opened (keptCopy: what this run saved)
    LogBeside,        // a write-ahead log lies beside it
    CopyNotSound,     // the compacted copy did not pass its check
    Damaged,          // the catalogue itself did not pass the engine's check (damage, soundCopy)
    Marked,           // marked (the file, its folder, the copy or its journal) carry marks the system keeps
                      // every change from
    EngineError,      // the engine stopped with an error this program does not know (code)
    SystemError,      // the system refused a step for a reason of its own (code, an errno value)
    CallFailed,       // the system failed a call on a file or folder (met), for a reason of its own (code)
};

struct CompactResult {
    CompactFailure failure = CompactFailure::None;
    QString catalogue; // the catalogue file, as the user reads it
    QString leftover;  // LeftoverInTheWay: the file that cannot be removed
    QString keptCopy;  // Replaced: the sound copy that holds what this run saved, "" when there is none
    QString keptCopyNotSynced; // keptCopy: what follows its sentence when the disk did not confirm its folder
    SqliteFile::MarkedPaths marked; // Marked: each file or folder in the way that carries a mark, with it
    int code = 0;                   // EngineError, SystemError
    Sentences::Damage damage = Sentences::Damage::Unreadable; // Damaged: what the check found
    QString soundCopy; // Damaged: the advice that names the newest sound copy kept beside it, "" when none
    QString copyLeft;  // the compacted copy the system did not let go, "" when none was left
    int copyLeftError = 0; // copyLeft: the errno value of its removal
    SqliteFile::MarkedPaths
        copyLeftMarked; // copyLeft: those of it and its journal that carry a mark themselves
    QString met;        // CallFailed: the file or folder the call was made on
    // Compacted, but the disk did not confirm that the folder keeps the copy in the catalogue's place: the
    // errno value of the flush of the folder (notSyncedFolder), 0 when it did.
    int notSynced = 0;
    QString notSyncedFolder;
    bool compacted() const { return failure == CompactFailure::None; }
};

// The sentence that tells the user why the catalogue was not compacted, or that the disk did not confirm the
// compacted copy's place ("" when it was compacted, and its place confirmed).
QString compactFailureText(const CompactResult& result);

// Called now and then while the copy is made, with the share of the catalogue copied (0 to 1). It may let
// the windows repaint, but nothing it runs may use the catalogue's connection.
using CompactProgress = std::function<void(double done)>;
// Test seam: 0 lets the step run; anything else makes it fail with that error: an errno value for the
// steps on files (RemoveStale, Create, Flush, Rename), an SQLite result code for Lock, Copy and
// CheckCatalogue (the catalogue's own check stopped with it), any for Check (the copy found unsound) and
// Owner (the copy cannot be given the catalogue's owner).
using CompactFault = std::function<int(CompactStep)>;

// The temporary copy of an open catalogue.
QString compactionTempPath(const Database& db);

// Removes what a compaction cut short (the program killed) or kept from being removed (a mark on the folder)
// left beside the open catalogue: the temporary copy and its journal. A catalogue that itself bears the
// copy's name is never removed. Returns "" or the path of one that cannot be removed.
QString removeLeftoverCopy(const Database& db);

// Replaces the catalogue by its compacted copy, or says why it was not. The database is closed in either
// case.
CompactResult compactCatalogue(Database& db, const CompactProgress& progress = {},
                               const CompactFault& failAt = {});
