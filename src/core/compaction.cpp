/*
 * Replaces the catalogue with a compacted copy. SQLite writes the copy, copyIsSound compares it
 * with the still open original, then the copy is flushed, the connection closed and the copy
 * renamed into place. The copy takes the catalogue's name only at that last step, so a failure
 * before it needs nothing undone but the temporary file. failAt is asked at each step and can make
 * that step fail.
 */
#include "compaction.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/kinds.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

bool syncPath(const QString& path, bool directory) {
    // A directory can't be opened for writing, so it is opened read-only; fsync needs only a
    // descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Gives -1 when the count can't be read, which keeps a failed read apart from an empty table's 0.
long long countRows(sqlite3* db, const QString& table) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return -1;
    long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

// The copy opens, passes the integrity check, holds every table with its columns and as many rows.
bool copyIsSound(sqlite3* source, const QString& copyPath) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Connection copy;
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle gets its owner
    // before rc is looked at.
    copy.reset(raw);
    if (rc != SQLITE_OK) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(copy.get(), "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) return false;
    Statement check(st);
    if (sqlite3_step(st) != SQLITE_ROW || check.columnText(0) != QLatin1String("ok")) return false;
    check.finalize();
    int schemaRc = SQLITE_OK;
    if (!Schema::missingParts(copy.get(), &schemaRc).isEmpty() || schemaRc != SQLITE_OK) return false;
    for (const KindDef& k : Kinds::all()) {
        const long long n = countRows(source, k.table);
        // The test for n < 0 comes first because two failed counts would both be -1 and pass as
        // equal.
        if (n < 0 || n != countRows(copy.get(), k.table)) return false;
    }
    return true;
}

} // namespace

bool compactCatalogue(Database& db, const QString& dbPath, const QString& tempPath,
                      const std::function<bool(CompactStep)>& failAt) {
    auto failed = [&](CompactStep step) { return failAt && failAt(step); };
    auto removeTemp = [&] { QFile::remove(tempPath); };

    // A copy left by an earlier run would make the copy step fail for ever.
    if (QFileInfo::exists(tempPath) && (failed(CompactStep::RemoveStale) || !QFile::remove(tempPath))) return false;
    if (!db.isOpen()) return false;
    try {
        if (failed(CompactStep::Copy)) throw std::runtime_error("copy");
        // The path stands inside an SQL string literal, so each quote in it is doubled: a'b
        // becomes a''b.
        db.exec(QStringLiteral("VACUUM INTO '%1'").arg(QString(tempPath).replace('\'', QLatin1String("''"))));
    } catch (...) {
        removeTemp();
        return false;
    }
    if (failed(CompactStep::Check) || !copyIsSound(db.handle(), tempPath)) {
        removeTemp();
        return false;
    }
    // The data must reach the disk before the rename, or a power cut could leave the catalogue's
    // name on a half-written file.
    if (failed(CompactStep::Flush) || !syncPath(tempPath, false)) {
        removeTemp();
        return false;
    }
    if (failed(CompactStep::Close) || db.close() != SQLITE_OK) {
        removeTemp();
        return false;
    }
    std::error_code ec;
    if (failed(CompactStep::Rename)) {
        removeTemp();
        return false;
    }
    std::filesystem::rename(QFile::encodeName(tempPath).toStdString(), QFile::encodeName(dbPath).toStdString(), ec);
    if (ec) {
        removeTemp();
        return false;
    }
    // Flushing the folder makes the rename itself durable. The catalogue is already replaced here,
    // so the result stays true whatever this gives.
    syncPath(QFileInfo(dbPath).absolutePath(), true);
    return true;
}
