#pragma once

#include "sqlite_handle.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The catalogue file: one SQLite connection with the catalogue's text rules registered,
// a cache of prepared statements and the columns of every table.
class Database {
  public:
    struct Column {
        QString name;
        bool numeric; // the column holds whole numbers
    };
    struct TableInfo {
        QString name;
        std::vector<Column> columns;
        QHash<QString, int> indexByName; // as the table spells them: found without a lower-case copy
        QHash<QString, int> indexByLowerName;
        int columnIndex(const QString& name) const {
            const auto exact = indexByName.constFind(name);
            return exact != indexByName.cend() ? *exact : indexByLowerName.value(name.toLower(), -1);
        }
    };

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens an existing catalogue. Returns "" or a message that says what is wrong with which file;
    // on failure nothing is open and the file is left exactly as it was: every check that can refuse it
    // runs before anything is written to it (a catalogue another tool left in write-ahead-log mode is
    // then returned to the rollback journal, its log merged). The one exception is a journal of a change
    // not finished, which SQLite rolls back: the file and the journal are first kept beside it as they
    // were, and recoveryNotice() says so. The file stays locked against a second copy of the program
    // until it is closed.
    QString open(const QString& path);
    // After an open that rolled back a journal: what was done and where the earlier state is kept ("" when
    // nothing was).
    const QString& recoveryNotice() const { return recoveryNotice_; }
    // Finalizes every statement and closes the file. Returns SQLite's result code.
    int close();
    bool isOpen() const { return conn_.get() != nullptr; }
    sqlite3* handle() const { return conn_.get(); }
    const QString& path() const { return path_; }
    // The catalogue file itself, every symbolic link resolved: what compaction replaces.
    const QString& filePath() const { return filePath_; }
    // The file this run opened, whatever its path holds now (-1 when nothing is open).
    int fileDescriptor() const { return file_.fd; }

    // Whether the open file was changed by another program since this one last wrote to it: another
    // connection committed (PRAGMA data_version), or the file was rewritten in place without SQLite (its
    // header, size or modification time differ). Once true it stays so until the file is opened again. Only
    // evidence of a change counts: a check that cannot be made (another program keeps the file locked, so
    // its data version cannot be read) answers false, and is made again at the next call.
    bool changedByAnotherProgram();
    // Refuses a write to a file changed by another program: throws DbError 1032, the number of a file
    // moved or replaced under the program. A check that cannot be made throws the error that stopped it
    // (SQLITE_BUSY while another program keeps the file locked). Every write statement and Transaction
    // checks it first.
    void checkUnchanged();

    // A prepared statement kept for reuse: reset, bindings cleared, and reset again when the handle
    // goes. The handle must go before the cache is cleared or the file closed. Throws DbError.
    CachedStatement cached(const QString& sql);
    // A fresh statement of exactly one SQL statement (a non-blank tail is refused). Throws DbError.
    Statement prepare(const QString& sql);
    // Steps a statement; the test seam may make it fail.
    int step(sqlite3_stmt* stmt);
    // Runs a statement without results. Throws DbError.
    void exec(const QString& sql);

    // Columns of a table (case-insensitive name); nullptr when there is no such table.
    std::shared_ptr<const TableInfo> table(const QString& name);

    // What this connection can tell about changes to the rows of a table: two equal stamps taken at
    // different times mean the table's rows did not change in between. Rows written by this connection
    // count per table; anything it cannot put a table to (another connection's commit, a rollback, a
    // change it was not told of) changes every stamp.
    struct ChangeStamp {
        std::uint64_t epoch = 0;
        std::uint64_t rowsWritten = 0;
        bool operator==(const ChangeStamp&) const = default;
    };
    ChangeStamp changeStamp(const QString& table);

    // The number shown to the user for a failed SQLite call.
    int errorNumber(int rc) const;
    [[noreturn]] void fail(int rc) const;

    // All or nothing for rows that belong together.
    class Transaction {
      public:
        explicit Transaction(Database& db); // BEGIN IMMEDIATE; throws DbError
        ~Transaction();                     // ROLLBACK unless committed
        void commit();                      // throws DbError
      private:
        Database& db_;
        bool done_ = false;
    };

    // Reads that belong together (the rows of a page) under one shared lock: a deferred transaction,
    // begun only when none is open and ended when it goes out of scope. When it cannot begin, the
    // reads run one by one as they would without it.
    class ReadTransaction {
      public:
        explicit ReadTransaction(Database& db);
        ~ReadTransaction();
        ReadTransaction(const ReadTransaction&) = delete;
        ReadTransaction& operator=(const ReadTransaction&) = delete;

      private:
        Database& db_;
        bool begun_ = false;
    };

    // Test seam: how long a step waits for a lock another program holds before it is refused with
    // SQLITE_BUSY (the open sets 2 seconds).
    void setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(conn_.get(), milliseconds); }

    // Test seam: called with the SQL text before every step; a non-zero result is returned as the
    // step's result code (the statement is not run).
    std::function<int(const QString& sql)> faultHook;

  private:
    void startTracking();
    // PRAGMA data_version, or -1 with the result code in rc when it cannot be read.
    std::int64_t dataVersion(int* rc = nullptr);
    // The file as this run last left it.
    struct FileState {
        std::int64_t size = -1;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::array<unsigned char, 100> header{};
        bool operator==(const FileState&) const = default;
    };
    bool readFileState(FileState* state) const;
    // Compares the file with what this run left (changedUnder_ says the result): SQLITE_OK when the check
    // was made, or the result code of the read that could not be made.
    int checkFile();
    // After this run's own writes have ended (no transaction open): takes the file's state again.
    void settle();
    static void rowWritten(void* self, int op, const char* db, const char* table, sqlite3_int64 rowid);

    // The catalogue file as this run opened it, holding the lock that keeps a second copy out.
    struct LockedFile {
        int fd = -1;
        ~LockedFile() { release(); }
        void release();
    };

    LockedFile file_; // released after the connection: closing it earlier would drop SQLite's own locks
    Connection conn_;
    QString path_;
    QString filePath_;
    QString recoveryNotice_;
    FileState fileState_;
    std::int64_t openedDataVersion_ = -1;
    bool changedUnder_ = false;
    bool ownWritesPending_ = false; // a write transaction ended since the state was last taken
    bool writeGuarded_ = false;     // a Transaction checked the file at its start
    struct CacheEntry {
        Statement statement;
        int lent = 0; // handles out
    };
    std::unordered_map<QString, CacheEntry> cache_;
    std::unordered_map<QString, std::shared_ptr<const TableInfo>> tables_;

    // Change tracking (changeStamp).
    std::uint64_t epoch_ = 0;
    std::unordered_map<std::string, std::uint64_t> rowsWritten_; // by lower-case table name
    std::int64_t rowsHooked_ = 0;                                // rows the update hook was told of
    std::int64_t changesBase_ = 0; // sqlite3_total_changes64 less rowsHooked_, while the two agree
    std::int64_t dataVersion_ = 0;
    Statement dataVersionQuery_;
    // The statements of ReadTransaction, prepared at its first use.
    Statement beginRead_, commitRead_;
    bool runKept(Statement& kept, const char* sql);
};
