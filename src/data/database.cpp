#include "database.h"

#include "errors.h"
#include "jet_text.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t MaxCachedStatements = 128;
}

Database::~Database() {
    close();
}

void Database::LockedFile::release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

namespace {

// Why a path that exists cannot be a catalogue file ("" for a regular file).
QString notARegularFile(mode_t mode) {
    if (S_ISREG(mode)) return QString();
    if (S_ISDIR(mode)) return QStringLiteral("is a folder, not a catalogue file");
    if (S_ISFIFO(mode)) return QStringLiteral("is a named pipe (FIFO), not a catalogue file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("is a device, not a catalogue file");
    if (S_ISSOCK(mode)) return QStringLiteral("is a socket, not a catalogue file");
    return QStringLiteral("is not a regular file");
}

// The fixed parts of a SQLite file header that SQLite itself insists on.
bool headerIsSound(const unsigned char* h) {
    const unsigned pageSize = (unsigned(h[16]) << 8) | h[17];
    const bool sizeOk =
        pageSize == 1 || (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
    return sizeOk && (h[18] == 1 || h[18] == 2) && (h[19] == 1 || h[19] == 2) && h[21] == 64 && h[22] == 32 &&
           h[23] == 32;
}

QString pragmaText(sqlite3* db, const char* sql, int* rc) {
    sqlite3_stmt* raw = nullptr;
    *rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement st(raw);
    if (*rc != SQLITE_OK) return QString();
    *rc = sqlite3_step(st.get());
    if (*rc == SQLITE_ROW) {
        *rc = SQLITE_OK;
        return st.columnText(0);
    }
    if (*rc == SQLITE_DONE) *rc = SQLITE_OK;
    return QString();
}

} // namespace

QString Database::open(const QString& path) {
    close();
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    auto says = [&](const QString& what) { return QStringLiteral("\"%1\" %2").arg(shown, what); };
    const QByteArray name = QFile::encodeName(path);

    // What the path names is looked at before it is opened: opening a FIFO or a device could block
    // or have effects of its own.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return says(QStringLiteral("does not exist."));
        return says(QStringLiteral("cannot be read: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (const QString what = notARegularFile(st.st_mode); !what.isEmpty()) return says(what + '.');
    LockedFile file;
    file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        return says(QStringLiteral("cannot be read: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (::fstat(file.fd, &st) != 0) return says(QStringLiteral("cannot be read."));
    if (const QString what = notARegularFile(st.st_mode); !what.isEmpty()) return says(what + '.');

    // One catalogue, one running copy: a second copy would write over the first one's work at
    // compaction, and SQLite's own locks last only as long as a transaction. An exclusive flock()
    // on the file itself, held until the file is closed, leaves no lock file behind after a crash
    // (the kernel drops it with the process), does not touch SQLite's fcntl() locks, and does not
    // keep other tools (the sqlite3 shell) from reading the catalogue.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return says(
            QStringLiteral("is already open in another copy of the program. A catalogue is used by one "
                           "copy at a time: this copy ends without touching it."));

    if (st.st_size == 0)
        return says(QStringLiteral("is empty (0 bytes): it is not a catalogue database. "
                                   "Restore it from a copy or replace it with an empty catalogue."));
    unsigned char header[100] = {};
    const ssize_t got = ::pread(file.fd, header, sizeof header, 0);
    if (got < 0)
        return says(QStringLiteral("cannot be read: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0)
        return says(QStringLiteral("is not a SQLite database."));
    if (got < 100 || !headerIsSound(header))
        return says(
            QStringLiteral("is damaged: it begins like a SQLite database, but its header is not valid. "
                           "Restore it from a copy."));
    // The journal is written beside the file itself, so the folder that matters is the real file's.
    const QString realPath = info.canonicalFilePath();
    if (!QFileInfo(QFileInfo(realPath).absolutePath()).isWritable())
        return says(QStringLiteral("cannot be written: its folder cannot be written."));

    sqlite3* raw = nullptr;
    // One thread uses the connection: no mutex around each call (a tenth of the work of reading a row).
    int rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    conn_.reset(raw);
    auto failWith = [&](const QString& message) {
        cache_.clear();
        beginRead_.finalize();
        commitRead_.finalize();
        dataVersionQuery_.finalize();
        tables_.clear();
        conn_.close();
        return message; // the file's lock goes last, with `file`
    };
    if (rc != SQLITE_OK)
        return failWith(says(QStringLiteral("cannot be opened: %1").arg(sqlite3_errstr(rc))));
    struct stat now {};
    if (::stat(name.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return failWith(
            says(QStringLiteral("was replaced while it was being opened. Start the program again.")));
    sqlite3_extended_result_codes(conn_.get(), 1);
    sqlite3_busy_timeout(conn_.get(), 2000);
    // The catalogue is data, never code: nothing in the file may run or alter the file behind the
    // program's back (the check below refuses triggers and views; these settings also hold against
    // one added by another program while this one runs).
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(conn_.get(), SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
    rc = JetText::registerOn(conn_.get());
    if (rc != SQLITE_OK) return failWith(says(QString::fromUtf8(sqlite3_errstr(rc))));
    if (sqlite3_db_readonly(conn_.get(), "main") == 1)
        return failWith(says(QStringLiteral("cannot be written.")));

    const Schema::Problem problem = Schema::check(conn_.get());
    switch (problem.kind) {
    case Schema::Problem::None:
        break;
    case Schema::Problem::Unreadable:
        return failWith(says(QStringLiteral("is damaged: it is not a readable catalogue database (%1). "
                                            "Restore it from a copy.")
                                 .arg(problem.detail)));
    case Schema::Problem::Foreign:
        return failWith(
            says(QStringLiteral("cannot be used as a catalogue: %1. It was not opened and is left as it was.")
                     .arg(problem.detail)));
    case Schema::Problem::Missing:
        return failWith(
            says(QStringLiteral("is not a complete catalogue database: it lacks %1.").arg(problem.detail)));
    }

    // Another tool may have left the file in write-ahead-log mode. Compaction replaces the file,
    // and a log left beside the new file would be replayed onto it: the program works in rollback
    // journal mode only. Switching back merges the log into the file; it needs the file to itself.
    const QString mode = pragmaText(conn_.get(), "PRAGMA main.journal_mode", &rc);
    if (rc != SQLITE_OK)
        return failWith(
            says(QStringLiteral("cannot be read: %1").arg(QString::fromUtf8(sqlite3_errmsg(conn_.get())))));
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 &&
        pragmaText(conn_.get(), "PRAGMA main.journal_mode=DELETE", &rc)
                .compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        return failWith(
            says(QStringLiteral("is in write-ahead-log mode and another program has it open, so it "
                                "cannot be returned to the program's journal mode. Close the other "
                                "program and start this one again.")));

    // A file cut short (or grown) outside SQLite still reads, with zeros where bytes are missing,
    // and compaction would make that permanent.
    const QString pages = pragmaText(conn_.get(), "PRAGMA main.page_count", &rc);
    const QString pageSize =
        rc == SQLITE_OK ? pragmaText(conn_.get(), "PRAGMA main.page_size", &rc) : QString();
    if (rc != SQLITE_OK || ::fstat(file.fd, &now) != 0)
        return failWith(
            says(QStringLiteral("cannot be read: %1").arg(QString::fromUtf8(sqlite3_errmsg(conn_.get())))));
    if (pages.toLongLong() * pageSize.toLongLong() != static_cast<long long>(now.st_size))
        return failWith(
            says(QStringLiteral("is damaged: it is %1 bytes long, but its %2 pages of %3 bytes make %4. "
                                "It may have been cut short or copied incompletely. Restore it from a copy.")
                     .arg(now.st_size)
                     .arg(pages, pageSize)
                     .arg(pages.toLongLong() * pageSize.toLongLong())));

    // The page cache keeps SQLite's default size, which also sizes the sorter's runs: a larger one makes a
    // million-row ORDER BY about twice as slow. Two helper threads sort runs while the scan goes on. The
    // file is mapped only once rows are read at random.
    sqlite3_exec(conn_.get(), "PRAGMA threads=2;", nullptr, nullptr, nullptr);
    mapped_ = false;
    startTracking();

    // A write lock that cannot be taken means the file cannot be written now.
    char* err = nullptr;
    rc = sqlite3_exec(conn_.get(), "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString why = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        sqlite3_exec(conn_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
        return failWith(says(QStringLiteral("cannot be written: %1").arg(why)));
    }
    path_ = path;
    filePath_ = realPath;
    std::swap(file_.fd, file.fd);
    return QString();
}

int Database::close() {
    cache_.clear();
    beginRead_.finalize();
    commitRead_.finalize();
    tables_.clear();
    dataVersionQuery_.finalize();
    ++epoch_;
    const int rc = conn_.close();
    if (rc == SQLITE_OK) {
        path_.clear();
        filePath_.clear();
        file_.release();
    }
    return rc;
}

void Database::mapForRandomReads() {
    if (mapped_ || !isOpen()) return;
    mapped_ = true;
    sqlite3_exec(conn_.get(), "PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
}

void Database::startTracking() {
    ++epoch_;
    rowsWritten_.clear();
    rowsHooked_ = 0;
    changesBase_ = sqlite3_total_changes64(conn_.get());
    sqlite3_update_hook(conn_.get(), &Database::rowWritten, this);
    // Rows a rollback takes back were counted when written: every set read since may be wrong.
    sqlite3_rollback_hook(
        conn_.get(), [](void* self) { ++static_cast<Database*>(self)->epoch_; }, this);
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(conn_.get(), "PRAGMA data_version", -1, &raw, nullptr);
    dataVersionQuery_ = Statement(raw);
    dataVersion_ = -1;
}

void Database::rowWritten(void* self, int, const char* db, const char* table, sqlite3_int64) {
    auto* d = static_cast<Database*>(self);
    ++d->rowsHooked_;
    if (std::strcmp(db, "main") != 0) return;
    std::string key(table);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ++d->rowsWritten_[key];
}

Database::ChangeStamp Database::changeStamp(const QString& table) {
    if (!isOpen()) return {epoch_, 0};
    // Rows SQLite counts as changed but the hook was not told of (a DELETE without WHERE empties a table
    // without naming its rows): any table may have changed.
    const std::int64_t changes = sqlite3_total_changes64(conn_.get());
    if (changes != changesBase_ + rowsHooked_) {
        ++epoch_;
        changesBase_ = changes - rowsHooked_;
    }
    // Another connection's commits, this program's or another's.
    std::int64_t version = -1;
    if (dataVersionQuery_ && sqlite3_step(dataVersionQuery_.get()) == SQLITE_ROW)
        version = sqlite3_column_int64(dataVersionQuery_.get(), 0);
    if (dataVersionQuery_) sqlite3_reset(dataVersionQuery_.get());
    if (version != dataVersion_ || version < 0) {
        ++epoch_;
        dataVersion_ = version;
    }
    const auto it = rowsWritten_.find(table.toLower().toStdString());
    return {epoch_, it == rowsWritten_.end() ? 0 : it->second};
}

int Database::errorNumber(int rc) const {
    const int primary = rc & 0xFF;
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return ErrNo::DuplicateKey;
    if (primary == SQLITE_ERROR && conn_.get()) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(conn_.get()));
        if (msg.contains(QLatin1String("too large")) || msg.contains(QLatin1String("too many")) ||
            msg.contains(QLatin1String("stack overflow")))
            return ErrNo::QueryTooComplex;
    }
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

void Database::fail(int rc) const {
    const QString msg =
        conn_.get() ? QString::fromUtf8(sqlite3_errmsg(conn_.get())) : QString(sqlite3_errstr(rc));
    throw DbError(errorNumber(rc), msg);
}

Statement Database::prepare(const QString& sql) {
    if (!isOpen()) throw DbError(SQLITE_MISUSE, QStringLiteral("no database open"));
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(conn_.get(), text.constData(), static_cast<int>(text.size()), &raw, &tail);
    Statement st(raw);
    // A statement longer than the engine takes (a selection of a great many ids) is a query too complex.
    if ((rc & 0xFF) == SQLITE_TOOBIG)
        throw DbError(ErrNo::QueryTooComplex, QStringLiteral("statement too long"));
    if (rc != SQLITE_OK) fail(rc);
    if (!st) throw DbError(SQLITE_ERROR, QStringLiteral("empty statement"));
    if (tail) {
        for (const char* c = tail; *c; ++c)
            if (!isspace(static_cast<unsigned char>(*c)) && *c != ';')
                throw DbError(SQLITE_ERROR, QStringLiteral("only one statement is allowed"));
    }
    return st;
}

CachedStatement Database::cached(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        // A full cache starts again, but a statement lent out stays until its handle goes.
        if (cache_.size() >= MaxCachedStatements)
            std::erase_if(cache_, [](const auto& e) { return e.second.lent == 0; });
        it = cache_.emplace(sql, CacheEntry{prepare(sql)}).first;
    }
    sqlite3_stmt* st = it->second.statement.get();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return CachedStatement(st, &it->second.lent);
}

int Database::step(sqlite3_stmt* stmt) {
    if (faultHook) {
        const int injected = faultHook(QString::fromUtf8(sqlite3_sql(stmt)));
        if (injected != 0) {
            sqlite3_reset(stmt);
            return injected;
        }
    }
    return sqlite3_step(stmt);
}

void Database::exec(const QString& sql) {
    Statement st = prepare(sql);
    int rc;
    while ((rc = step(st.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(rc);
}

std::shared_ptr<const Database::TableInfo> Database::table(const QString& name) {
    const QString key = name.toLower();
    auto it = tables_.find(key);
    if (it != tables_.end()) return it->second;
    if (!isOpen()) return nullptr;
    Statement st =
        prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(name).replace('"', "\"\"")));
    auto info = std::make_shared<TableInfo>();
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        Column c{st.columnText(1), false};
        const QString type = st.columnText(2).toUpper();
        c.numeric = type.contains("INT") || type.contains("REAL") || type.contains("NUM") ||
                    type.contains("FLOA") || type.contains("DOUB");
        info->indexByName.insert(c.name, static_cast<int>(info->columns.size()));
        info->indexByLowerName.insert(c.name.toLower(), static_cast<int>(info->columns.size()));
        info->columns.push_back(c);
    }
    if (rc != SQLITE_DONE) fail(rc);
    if (info->columns.empty()) return nullptr;
    info->name = name;
    return tables_.emplace(key, std::move(info)).first->second;
}

Database::Transaction::Transaction(Database& db) : db_(db) {
    db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Database::Transaction::~Transaction() {
    if (!done_ && db_.isOpen()) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// A page of a list opens a read transaction at every turn: the statements that open and close it are
// kept, as parsing them again would cost more than the reads of a short page.
bool Database::runKept(Statement& kept, const char* sql) {
    if (!kept) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(conn_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return false;
        }
        kept = Statement(raw);
    }
    const int rc = sqlite3_step(kept.get());
    sqlite3_reset(kept.get());
    return rc == SQLITE_DONE;
}

Database::ReadTransaction::ReadTransaction(Database& db) : db_(db) {
    if (db_.isOpen() && sqlite3_get_autocommit(db_.handle())) begun_ = db_.runKept(db_.beginRead_, "BEGIN");
}

Database::ReadTransaction::~ReadTransaction() {
    if (!begun_ || !db_.isOpen() || sqlite3_get_autocommit(db_.handle())) return;
    if (!db_.runKept(db_.commitRead_, "COMMIT"))
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Transaction::commit() {
    db_.exec(QStringLiteral("COMMIT"));
    done_ = true;
}
