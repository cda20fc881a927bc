#pragma once

#include "sqlite_handle.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// The catalogue file: one SQLite connection with the catalogue's text rules registered,
// a cache of prepared statements and the columns of every table.
class Database {
public:
    struct Column {
        QString name;
        bool numeric;  // the column holds whole numbers
    };
    struct TableInfo {
        QString name;
        std::vector<Column> columns;
        QHash<QString, int> indexByLowerName;
        int columnIndex(const QString& name) const { return indexByLowerName.value(name.toLower(), -1); }
    };

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens an existing catalogue. Returns "" or a message that says what is wrong with which file;
    // on failure nothing is open and the file is left exactly as it was (a catalogue another tool
    // left in write-ahead-log mode is first returned to the rollback journal, its log merged).
    // The file stays locked against a second copy of the program until it is closed.
    QString open(const QString& path);
    // Finalizes every statement and closes the file. Returns SQLite's result code.
    int close();
    bool isOpen() const { return conn_.get() != nullptr; }
    sqlite3* handle() const { return conn_.get(); }
    const QString& path() const { return path_; }
    // The catalogue file itself, every symbolic link resolved: what compaction replaces.
    const QString& filePath() const { return filePath_; }
    // The file this run opened, whatever its path holds now (-1 when nothing is open).
    int fileDescriptor() const { return file_.fd; }

    // A prepared statement kept for reuse: reset, bindings cleared. Throws DbError.
    sqlite3_stmt* cached(const QString& sql);
    // A fresh statement of exactly one SQL statement (a non-blank tail is refused). Throws DbError.
    Statement prepare(const QString& sql);
    // Steps a statement; the test seam may make it fail.
    int step(sqlite3_stmt* stmt);
    // Runs a statement without results. Throws DbError.
    void exec(const QString& sql);

    // Columns of a table (case-insensitive name); nullptr when there is no such table.
    std::shared_ptr<const TableInfo> table(const QString& name);

    // The number shown to the user for a failed SQLite call.
    int errorNumber(int rc) const;
    [[noreturn]] void fail(int rc) const;

    // All or nothing for rows that belong together.
    class Transaction {
    public:
        explicit Transaction(Database& db);  // BEGIN IMMEDIATE; throws DbError
        ~Transaction();                      // ROLLBACK unless committed
        void commit();                       // throws DbError
    private:
        Database& db_;
        bool done_ = false;
    };

    // Test seam: called with the SQL text before every step; a non-zero result is returned as the
    // step's result code (the statement is not run).
    std::function<int(const QString& sql)> faultHook;

private:
    // The catalogue file as this run opened it, holding the lock that keeps a second copy out.
    struct LockedFile {
        int fd = -1;
        ~LockedFile() { release(); }
        void release();
    };

    LockedFile file_;  // released after the connection: closing it earlier would drop SQLite's own locks
    Connection conn_;
    QString path_;
    QString filePath_;
    std::unordered_map<QString, Statement> cache_;
    std::unordered_map<QString, std::shared_ptr<const TableInfo>> tables_;
};
