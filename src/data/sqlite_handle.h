#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>

// Thin RAII owners of SQLite's C handles.

class Statement {
  public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept {
        if (this != &other) {
            finalize();
            stmt_ = std::exchange(other.stmt_, nullptr);
        }
        return *this;
    }
    ~Statement() { finalize(); }

    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }
    void finalize() {
        if (stmt_) sqlite3_finalize(std::exchange(stmt_, nullptr));
    }

    // Binding: text is copied by SQLite (a temporary UTF-8 buffer would dangle otherwise).
    int bindText(int index, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        return sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                                 SQLITE_TRANSIENT);
    }
    int bindInt64(int index, std::int64_t value) { return sqlite3_bind_int64(stmt_, index, value); }
    int bindNull(int index) { return sqlite3_bind_null(stmt_, index); }

    int columnCount() const { return sqlite3_column_count(stmt_); }
    std::int64_t columnInt64(int col) const { return sqlite3_column_int64(stmt_, col); }
    int columnType(int col) const { return sqlite3_column_type(stmt_, col); }
    QString columnText(int col) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        if (!text) return QString();
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, col));
    }
    QString columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(stmt_, col)); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A statement lent by a cache: it comes reset with its bindings cleared, and it is reset again when the
// handle goes, however its scope is left, so that no cached statement keeps a read open. The cache counts
// the handles out (lent) and keeps their statements while they are.
class CachedStatement {
  public:
    CachedStatement(sqlite3_stmt* stmt, int* lent) : stmt_(stmt), lent_(lent) {
        if (lent_) ++*lent_;
    }
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    CachedStatement(CachedStatement&& other) noexcept
        : stmt_(std::exchange(other.stmt_, nullptr)), lent_(std::exchange(other.lent_, nullptr)) {}
    CachedStatement& operator=(CachedStatement&&) = delete;
    ~CachedStatement() {
        reset();
        if (lent_) --*lent_;
    }

    sqlite3_stmt* get() const { return stmt_; }
    // Ends the statement's run now (its result code is in the connection's error state).
    void reset() {
        if (stmt_) sqlite3_reset(stmt_);
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int* lent_ = nullptr;
};

class Connection {
  public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    sqlite3* get() const { return db_; }
    void reset(sqlite3* db) {
        close();
        db_ = db;
    }
    int close() {
        if (!db_) return SQLITE_OK;
        int rc = sqlite3_close(db_);
        if (rc == SQLITE_OK) db_ = nullptr;
        return rc;
    }

  private:
    sqlite3* db_ = nullptr;
};
