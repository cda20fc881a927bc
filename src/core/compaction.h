#pragma once

#include <QString>
#include <functional>

class Database;

// Compaction at exit. The catalogue is copied compacted into the temporary file, the copy is
// checked and flushed, the connection closed, and the copy renamed over the catalogue in one
// atomic step. On any failure the catalogue stays exactly as it was and no temporary file is left.
enum class CompactStep { RemoveStale, Copy, Check, Flush, Close, Rename };

// Returns true when the catalogue was replaced by its compacted copy. The connection is closed
// in either case once the copy has been checked. failAt lets tests make a step fail.
bool compactCatalogue(Database& db, const QString& dbPath, const QString& tempPath,
                      const std::function<bool(CompactStep)>& failAt = {});
