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
enum class CompactStep { RemoveStale, Lock, Copy, Check, Flush, Rename };

// The temporary copy of an open catalogue.
QString compactionTempPath(const Database& db);

// Removes what a compaction cut short (the program killed) left beside the open catalogue: the temporary
// copy and its journal. Returns "" or the path of one that cannot be removed; refuse lets tests make a
// removal fail.
QString removeLeftoverCopy(const Database& db, const std::function<bool()>& refuse = {});

// Returns true when the catalogue was replaced by its compacted copy; otherwise why (when given)
// says what stopped it. The database is closed in either case. failAt lets tests make a step fail.
bool compactCatalogue(Database& db, const std::function<bool(CompactStep)>& failAt = {},
                      QString* why = nullptr);
