#include "database.h"

#include "errors.h"
#include "jet_text.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr size_t MaxCachedStatements = 128;
}

Database::~Database() { close(); }

QString Database::open(const QString& path) {
    close();
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists()) return QStringLiteral("\"%1\" does not exist.").arg(shown);
    if (!info.isFile()) return QStringLiteral("\"%1\" is not a file.").arg(shown);
    if (info.size() == 0)
        return QStringLiteral("\"%1\" is empty (0 bytes): it is not a catalogue database. "
                              "Restore it from a copy or replace it with an empty catalogue.")
            .arg(shown);
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("\"%1\" cannot be read.").arg(shown);
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return QStringLiteral("\"%1\" is not a SQLite database.").arg(shown);
    }
    if (!QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("The folder of \"%1\" cannot be written.").arg(shown);

    sqlite3* raw = nullptr;
    const QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    conn_.reset(raw);
    auto failWith = [&](const QString& message) {
        cache_.clear();
        tables_.clear();
        conn_.close();
        return message;
    };
    if (rc != SQLITE_OK)
        return failWith(QStringLiteral("\"%1\" cannot be opened: %2").arg(shown, sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(conn_.get(), 1);
    sqlite3_busy_timeout(conn_.get(), 2000);
    // Moving about a large selection reads rows at random: keep pages in memory.
    sqlite3_exec(conn_.get(), "PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
    rc = JetText::registerOn(conn_.get());
    if (rc != SQLITE_OK) return failWith(QStringLiteral("\"%1\": %2").arg(shown, sqlite3_errstr(rc)));
    if (sqlite3_db_readonly(conn_.get(), "main") == 1)
        return failWith(QStringLiteral("\"%1\" cannot be written.").arg(shown));

    int schemaRc = SQLITE_OK;
    const QString missing = Schema::missingParts(conn_.get(), &schemaRc);
    if (schemaRc != SQLITE_OK)
        return failWith(QStringLiteral("\"%1\" is not a readable catalogue database: %2").arg(shown, missing));
    if (!missing.isEmpty())
        return failWith(QStringLiteral("\"%1\" is not a complete catalogue database: it lacks %2.").arg(shown, missing));

    // A write lock that cannot be taken means the file cannot be written now.
    char* err = nullptr;
    rc = sqlite3_exec(conn_.get(), "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString why = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        sqlite3_exec(conn_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
        return failWith(QStringLiteral("\"%1\" cannot be written: %2").arg(shown, why));
    }
    path_ = path;
    return QString();
}

int Database::close() {
    cache_.clear();
    tables_.clear();
    path_.clear();
    return conn_.close();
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
    const QString msg = conn_.get() ? QString::fromUtf8(sqlite3_errmsg(conn_.get())) : QString(sqlite3_errstr(rc));
    throw DbError(errorNumber(rc), msg);
}

Statement Database::prepare(const QString& sql) {
    if (!isOpen()) throw DbError(SQLITE_MISUSE, QStringLiteral("no database open"));
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(conn_.get(), text.constData(), static_cast<int>(text.size()), &raw, &tail);
    Statement st(raw);
    if (rc != SQLITE_OK) fail(rc);
    if (!st) throw DbError(SQLITE_ERROR, QStringLiteral("empty statement"));
    if (tail) {
        for (const char* c = tail; *c; ++c)
            if (!isspace(static_cast<unsigned char>(*c)) && *c != ';')
                throw DbError(SQLITE_ERROR, QStringLiteral("only one statement is allowed"));
    }
    return st;
}

sqlite3_stmt* Database::cached(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        if (cache_.size() >= MaxCachedStatements) cache_.clear();
        it = cache_.emplace(sql, prepare(sql)).first;
    }
    sqlite3_stmt* st = it->second.get();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return st;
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
    Statement st = prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(name).replace('"', "\"\"")));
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

Database::Transaction::Transaction(Database& db) : db_(db) { db_.exec(QStringLiteral("BEGIN IMMEDIATE")); }

Database::Transaction::~Transaction() {
    if (!done_ && db_.isOpen()) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Database::ReadTransaction::ReadTransaction(Database& db) : db_(db) {
    if (db_.isOpen() && sqlite3_get_autocommit(db_.handle()))
        begun_ = sqlite3_exec(db_.handle(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

Database::ReadTransaction::~ReadTransaction() {
    if (!begun_ || !db_.isOpen() || sqlite3_get_autocommit(db_.handle())) return;
    if (sqlite3_exec(db_.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Transaction::commit() {
    db_.exec(QStringLiteral("COMMIT"));
    done_ = true;
}
