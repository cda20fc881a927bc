#pragma once

#include "recovery.h"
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

    // What an open came to: the catalogue open, or refused with what the user reads (the file's name, what
    // is wrong with it and what to do).
    struct OpenResult {
        enum class Status { Opened, Refused };
        Status status = Status::Refused;
        QString message; // "" when opened
        bool opened() const { return status == Status::Opened; }
    };
    // Opens an existing catalogue, in steps: the file is found, what lies beside it looked at, a change left
    // unfinished recovered (see recovery.h), the connection made, and what the file holds checked. On a
    // refusal nothing is open and the file is left exactly as it was: every check that can refuse it runs
    // before anything is written to it (a catalogue another tool left in write-ahead-log mode is then
    // returned to the rollback journal, its log merged). The one exception is a recovery, which replaces the
    // catalogue only by a copy already checked sound, and keeps the catalogue and the journal as they were
    // beside it; recoveryNotice() says so. The file stays locked against a second copy of the program until
    // it is closed.
    OpenResult open(const QString& path);
    // After an open that recovered the catalogue or set a journal aside: what was done and where the earlier
    // state is kept ("" when nothing was).
    const QString& recoveryNotice() const { return recoveryNotice_; }
    // Tells what the user learns once the catalogue is open, each notice a message of its own through tell:
    // the recovery's notice, then that the file cannot be locked against a second copy of the program. Once
    // the recovery's is told, its record goes: a start stopped before then tells it again.
    void tellNotices(const std::function<void(const QString&)>& tell);
    // Tells the refusal of the last open (or of the first reads after it) through tell. A refusal that tells
    // what a recovery did whole (one that found the catalogue and what its journal gives both damaged, or
    // set the journal aside, or that refuses the catalogue the recovery put in its place; one of the first
    // reads after an open that recovered, followed by the recovery's notice, and never saying that the file
    // was left as it was where the recovery replaced it) takes the recovery's record away once told: a start
    // stopped before then names the pair it kept again.
    void tellRefusal(const QString& refusal, const std::function<void(const QString&)>& tell);
    // Test seams of the recovery at the next open.
    Recovery::Seams recoverySeams;
    // Test seam: the lock that keeps a second copy out fails with the errno value returned (0: it is taken).
    std::function<int()> lockFault;
    // Test seam: asked as the open's checks of the catalogue at rest (after a recovery that found nothing
    // sound) look at it and open it.
    CatalogueCheck::Fault checkFault;

    // The sentence that refuses a catalogue a read of the open found unreadable (the data forms' first
    // reads), for the error number it failed with and the system's error behind it (systemError, asked before
    // the connection went): the file's name, what is wrong and what to do.
    QString unreadableAtOpen(const QString& path, int number,
                             const SqliteFile::SystemError& systemError) const;

    // The advice that ends what the user reads of a damaged catalogue at realPath (every link resolved; shown
    // as shown): to put the newest sound copy kept beside it (alone, or a pair kept before a recovery), other
    // than passedOver, in its place first. "" when no such copy is kept.
    static QString soundCopyFirst(const QString& realPath, const QString& shown,
                                  const QString& passedOver = QString());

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
    // connection committed (PRAGMA data_version), the file was rewritten in place without SQLite (its
    // header, size or modification time differ), or its path holds another file or none. Once true it stays
    // so until the file is opened again. Only evidence of a change counts: a check that cannot be made
    // (another program keeps the file locked for writing) answers false, and is made again at the next call.
    // A change undone is no change: the file's time moved while its header and size are what this run left,
    // after this run's own write failed and was undone, or after another program's journal came and went.
    // A look the system failed is no change either: *failed, when asked for, gets it (none when each look was
    // made).
    bool changedByAnotherProgram(SqliteFile::SystemError* failed = nullptr);
    // Whether that change emptied the file or cut it short (it is smaller than this run left it).
    bool cutByAnotherProgram() const { return cutUnder_; }
    // Refuses a write to a file changed by another program: throws DbError 1032, the number of a file
    // moved or replaced under the program. A check that cannot be made throws the error that stopped it
    // (SQLITE_BUSY while another program keeps the file locked). Every write statement and Transaction
    // checks it first.
    void checkUnchanged();

    // When the catalogue's path no longer holds the file this run opened (another program moved a file over
    // it, or removed it), the file as this program left it, every save of this run in it, is copied beside
    // the path ("DataVQ.mdb as this program left it <when>") and the copy checked. The new file at the path
    // is never written. The copy is made as soon as a check finds the path changed.
    struct Rescue {
        enum class Path { Holds, Replaced, Removed };
        Path path = Path::Holds;
        QString copy; // "" when none could be made
        bool sound = false;
        QString why;       // when no copy could be made: what stopped it
        int notSynced = 0; // the copy is made, but the disk did not confirm that its folder keeps it: errno
        // What follows the sentence naming the copy when notSynced (with a space before it), else "".
        QString notSyncedText() const;
    };
    // Looks at the path (only: the file is not read, so this never waits for a lock) and makes the copy if
    // the path no longer holds the file and none was made yet (a copy whose folder the disk did not confirm
    // is flushed again).
    const Rescue& checkPath();
    // Test seam: the flush of the copy's folder fails with the errno value returned (0: it is made).
    std::function<int()> rescueSyncFault;
    const Rescue& rescue() const { return rescue_; }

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
    SqliteFile::SystemError readFileState(FileState* state) const;
    // Takes the file's state (and its folder's time) as this run leaves it; a look the system failed leaves
    // it as it was.
    SqliteFile::SystemError takeFileState();
    // Whether the file's time alone moved since its state was taken, and a change undone explains it.
    bool changeUndone(const FileState& now);
    // Whether the system refuses writes to the open file or its folder (an immutable or read-only file, a
    // folder or disk that cannot be written): the errno value, or 0.
    int writesRefusedBySystem() const;
    // The steps of open, each "" or the refusal.
    struct Opening;
    QString findFile(Opening& o);
    QString checkBeside(Opening& o);
    QString recoverJournal(Opening& o);
    void takeRecovery(Opening& o, const Recovery::Outcome& r);
    QString connect(Opening& o);
    QString checkContents(Opening& o);
    QString tidyEarlierRecovery(Opening& o);
    QString startUsing(Opening& o);
    // The refusal for the failure the engine last reported on the connection.
    QString engineRefusal(const Opening& o) const;
    OpenResult refuse(Opening& o, QString message);
    void tellRecovery(const QString& text, const std::function<void(const QString&)>& tell);
    int closeConnection(); // finalizes every statement and closes the connection: SQLite's result code
    void makeRescueCopy(Rescue::Path path);
    void syncRescueFolder();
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
    bool recoveryReplaced_ =
        false; // a recovery (the last open's, or one it told from its record) put the catalogue in its place
    // The catalogue (its real path) whose recovery record goes once what the last open tells of that
    // recovery, its notice or its refusal, has been told ("" when none goes).
    QString recoveryRecordOf_;
    // The catalogue whose recovery record the system failed to take away once its notice was told: it goes at
    // the close ("" when none is left).
    QString recordLeft_;
    QString lockNotice_;
    QString recordNotice_;                // the record of an earlier recovery could not be read
    SqliteFile::SystemError checkFailed_; // the look at the file the last check could not make
    FileState fileState_;
    std::int64_t openedDataVersion_ = -1;
    bool changedUnder_ = false;
    bool cutUnder_ = false;
    bool ownWritesPending_ = false; // a write transaction ended since the state was last taken
    bool ownJournalLeft_ = false; // a write of this run failed and its undo left its journal beside the file
    std::int64_t folderSeconds_ = 0, folderNanoseconds_ = 0; // the folder's time with the file's state
    Rescue rescue_;
    bool writeGuarded_ = false; // a Transaction checked the file at its start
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
