#pragma once

#include <QString>
#include <functional>

class Database;

// Compaction of the catalogue at the end of a run. With the file locked against every other
// writer, the catalogue is copied compacted into "VQTemp.mdb" beside the file itself (after
// symbolic links), the copy is checked, given the file's mode and owner and flushed, and renamed
// over the file in one atomic step. The copy replaces the file only while its path still holds the
// very file this run opened, no write-ahead log lies beside it and no other program changed it while
// this one ran (Database::changedByAnotherProgram); otherwise, and on any failure,
// the catalogue stays exactly as it was. No temporary file or journal is left in any case.
enum class CompactStep { RemoveStale, Lock, Create, Copy, Check, Owner, Flush, Rename };

// What kept a compaction from being done. The user, who asked for it, is told of a full disk, a folder that
// cannot be written, a copy left by an earlier compaction that cannot be removed, a catalogue another
// program keeps in use and one whose owner the copy cannot be given; the rest (another program changed or
// replaced the file, a copy found unsound) are not. In every case the catalogue stays as it was.
enum class CompactFailure { None, DiskFull, NotWritable, LeftoverInTheWay, InUse, OwnerNotKept, Other };

struct CompactResult {
    CompactFailure failure = CompactFailure::None;
    QString why;      // what stopped it, in a few words; "" when compacted
    QString leftover; // LeftoverInTheWay: the file that cannot be removed
    bool compacted() const { return failure == CompactFailure::None; }
};

// The sentence that tells the user why the catalogue in folder was not compacted; "" for a failure that is
// not told.
QString compactFailureText(const CompactResult& result, const QString& folder);

// Called now and then while the copy is made, with the share of the catalogue copied (0 to 1). It may let
// the windows repaint, but nothing it runs may use the catalogue's connection.
using CompactProgress = std::function<void(double done)>;
// Test seam: 0 lets the step run; anything else makes it fail with that error: an errno value for the
// steps on files (RemoveStale, Create, Flush, Rename), an SQLite result code for Lock and Copy, any for
// Check (the copy found unsound) and Owner (the copy cannot be given the catalogue's owner).
using CompactFault = std::function<int(CompactStep)>;

// The temporary copy of an open catalogue.
QString compactionTempPath(const Database& db);

// Removes what a compaction cut short (the program killed) left beside the open catalogue: the temporary
// copy and its journal. Returns "" or the path of one that cannot be removed.
QString removeLeftoverCopy(const Database& db);

// Replaces the catalogue by its compacted copy, or says why it was not. The database is closed in either
// case.
CompactResult compactCatalogue(Database& db, const CompactProgress& progress = {},
                               const CompactFault& failAt = {});
