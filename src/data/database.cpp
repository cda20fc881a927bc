#include "database.h"

#include "errors.h"
#include "record_source.h"
#include "sentences.h"
#include "sqlite_file.h"
#include "system_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sys = SystemCalls;

namespace {
constexpr size_t MaxCachedStatements = 128;
}

Database::~Database() {
    close();
}

void Database::LockedFile::release() {
    if (fd >= 0) Sys::close(fd);
    fd = -1;
}

namespace {

// Whether a statement reaches one of the engine's limits on this connection: a deeper expression, more
// SELECTs in a compound, more parameters, or more nesting than its parser's stack holds (a fixed 100
// entries).
bool reachesEngineLimits(sqlite3* db, const QString& sql) {
    constexpr int ParserStackEntries = 100;
    const StatementSize size = measureStatement(sql);
    return size.expressionDepth > sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, -1) ||
           size.compoundTerms > sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, -1) ||
           size.variables > sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) ||
           size.parserStack >= ParserStackEntries;
}

} // namespace

int Database::closeConnection() {
    cache_.clear();
    beginRead_.finalize();
    commitRead_.finalize();
    dataVersionQuery_.finalize();
    tables_.clear();
    return conn_.close();
}

int Database::close() {
    ++epoch_;
    // A record whose notice was told is not told again at the next start.
    if (!recordLeft_.isEmpty()) Recovery::removeRecord(recordLeft_);
    recordLeft_.clear();
    const int rc = closeConnection();
    if (rc == SQLITE_OK) {
        path_.clear();
        filePath_.clear();
        file_.release();
    }
    return rc;
}

std::int64_t Database::dataVersion(int* rc) {
    std::int64_t version = -1;
    int result = SQLITE_MISUSE;
    if (dataVersionQuery_) {
        result = sqlite3_step(dataVersionQuery_.get());
        if (result == SQLITE_ROW) {
            version = sqlite3_column_int64(dataVersionQuery_.get(), 0);
            result = SQLITE_OK;
        }
        sqlite3_reset(dataVersionQuery_.get());
    }
    if (rc) *rc = result;
    return version;
}

SqliteFile::SystemError Database::readFileState(FileState* state) const {
    struct stat st {};
    if (file_.fd < 0) return {EBADF, filePath_};
    if (Sys::fstat(file_.fd, &st) != 0) return {errno, filePath_};
    state->size = st.st_size;
    state->modifiedSeconds = st.st_mtim.tv_sec;
    state->modifiedNanoseconds = st.st_mtim.tv_nsec;
    // A file cut below its header reads short: what is missing stays zero, and the size tells it anyway.
    state->header.fill(0);
    if (Sys::pread(file_.fd, state->header.data(), state->header.size(), 0) < 0) return {errno, filePath_};
    return {};
}

SqliteFile::SystemError Database::takeFileState() {
    // A state that cannot be read is no change of another's: it is taken again at the next look.
    if (const SqliteFile::SystemError failed = readFileState(&fileState_)) return failed;
    struct stat folder {};
    const QString folderPath = QFileInfo(filePath_).absolutePath();
    if (Sys::stat(QFile::encodeName(folderPath).constData(), &folder) != 0) return {errno, folderPath};
    folderSeconds_ = folder.st_mtim.tv_sec;
    folderNanoseconds_ = folder.st_mtim.tv_nsec;
    return {};
}

bool Database::changeUndone(const FileState& now) {
    if (now.size != fileState_.size || now.header != fileState_.header) return false;
    // Every change the engine commits moves the header's change counter; a change taken back before its
    // commit puts back the pages it had written, and moves only the file's time. This run knows its own
    // (its undo left a journal, now rolled back); another program's leaves its journal's trace in the folder
    // (the journal made and removed) or beside the file (a journal kept, written since).
    const QString journal = filePath_ + QStringLiteral("-journal");
    if (ownJournalLeft_) return !SqliteFile::hotJournal(journal);
    struct stat seen {};
    if (Sys::stat(QFile::encodeName(QFileInfo(filePath_).absolutePath()).constData(), &seen) == 0 &&
        (seen.st_mtim.tv_sec != folderSeconds_ || seen.st_mtim.tv_nsec != folderNanoseconds_))
        return true;
    const bool writtenSince = Sys::lstat(QFile::encodeName(journal).constData(), &seen) == 0 &&
                              S_ISREG(seen.st_mode) &&
                              (seen.st_mtim.tv_sec > fileState_.modifiedSeconds ||
                               (seen.st_mtim.tv_sec == fileState_.modifiedSeconds &&
                                seen.st_mtim.tv_nsec >= fileState_.modifiedNanoseconds));
    return writtenSince && !SqliteFile::hotJournal(journal);
}

int Database::checkFile() {
    checkFailed_ = {};
    if (changedUnder_ || !isOpen()) return SQLITE_OK;
    if (ownWritesPending_ && sqlite3_get_autocommit(conn_.get())) {
        settle();
        if (ownWritesPending_) return SQLITE_IOERR_READ;
    }
    if (checkPath().path != Rescue::Path::Holds) return SQLITE_OK;
    // While another program writes the file (it holds a write lock) what is read of it tells nothing yet:
    // the check is made again at the next step. A look the system failed tells nothing either.
    int lookError = 0;
    const bool writing = SqliteFile::anotherProgramWrites(file_.fd, &lookError);
    if (lookError) {
        checkFailed_ = {lookError, filePath_};
        return SQLITE_IOERR_LOCK;
    }
    if (writing) return SQLITE_BUSY;
    int rc = SQLITE_OK;
    // The journal this run's failed write left is rolled back by the engine at its next read: that read is
    // made first, so that the file is judged as the undo leaves it.
    if (ownJournalLeft_ && SqliteFile::hotJournal(filePath_ + QStringLiteral("-journal"))) {
        dataVersion(&rc);
        if (rc != SQLITE_OK) return rc;
    }
    FileState now;
    if (const SqliteFile::SystemError failed = readFileState(&now)) {
        checkFailed_ = failed;
        return SQLITE_IOERR_READ;
    }
    bool ownUndo = false;
    if (now != fileState_) {
        if (!changeUndone(now)) {
            changedUnder_ = true;
            // Cut: what is left is the beginning of the file as this run left it (or too little to tell).
            cutUnder_ = now.size < fileState_.size && (now.size < 100 || now.header == fileState_.header);
            return SQLITE_OK;
        }
        ownUndo = ownJournalLeft_;
        ownJournalLeft_ = false;
        if (const SqliteFile::SystemError failed = takeFileState()) {
            checkFailed_ = failed;
            return SQLITE_IOERR_READ;
        }
    }
    // While another program holds the file locked for writing its data version cannot be read: that is no
    // answer, and the check is made again at the next step.
    const std::int64_t version = dataVersion(&rc);
    if (rc != SQLITE_OK) return rc;
    // A version the open could not read is the one found while the file is still as the open left it; the
    // engine counts the undo of this run's own journal as a change of its own.
    if (openedDataVersion_ < 0 || ownUndo) openedDataVersion_ = version;
    changedUnder_ = version != openedDataVersion_;
    return SQLITE_OK;
}

bool Database::changedByAnotherProgram(SqliteFile::SystemError* failed) {
    checkFile();
    if (failed) *failed = checkFailed_;
    return changedUnder_;
}

void Database::checkUnchanged() {
    const int rc = checkFile();
    if (changedUnder_)
        throw DbError(
            SQLITE_READONLY_DBMOVED,
            QStringLiteral("The catalogue file was changed by another program while this one had it "
                           "open."));
    if (rc != SQLITE_OK) throw DbError(errorNumber(rc));
}

const Database::Rescue& Database::checkPath() {
    if (!isOpen()) return rescue_;
    if (rescue_.path != Rescue::Path::Holds) {
        // A copy that could not be made is tried again, and so is the flush of its folder.
        if (rescue_.copy.isEmpty())
            makeRescueCopy(rescue_.path);
        else if (rescue_.notSynced)
            syncRescueFolder();
        return rescue_;
    }
    struct stat opened {
    }, now{};
    // A look the system failed proves no other file there.
    if (Sys::fstat(file_.fd, &opened) != 0) return rescue_;
    if (Sys::stat(QFile::encodeName(filePath_).constData(), &now) == 0) {
        if (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino)
            makeRescueCopy(Rescue::Path::Replaced);
    } else if (errno == ENOENT || errno == ENOTDIR) {
        makeRescueCopy(Rescue::Path::Removed);
    }
    return rescue_;
}

void Database::makeRescueCopy(Rescue::Path path) {
    rescue_.path = path;
    changedUnder_ = true;
    const QString copy = Recovery::freeNameBeside(filePath_, QStringLiteral("as this program left it"));
    if (copy.isEmpty()) {
        rescue_.why = Sentences::open(Sentences::Open::NoFreeNameForCopies);
        return;
    }
    // The file is copied as it lies: no transaction of this run is open when a check finds the path
    // changed, so it holds every save of this run.
    struct stat opened {};
    const mode_t mode = Sys::fstat(file_.fd, &opened) == 0 ? opened.st_mode & 0666 : 0644;
    if (const SqliteFile::SystemError failed = SqliteFile::copyInto(file_.fd, filePath_, copy, mode)) {
        rescue_.why = SqliteFile::systemReason(failed.error);
        return;
    }
    rescue_.copy = copy;
    rescue_.why.clear();
    syncRescueFolder();
    rescue_.sound = CatalogueCheck::check(copy).sound();
}

QString Database::Rescue::notSyncedText() const {
    if (copy.isEmpty() || !notSynced) return QString();
    return ' ' + Sentences::keptCopyNotSynced().arg(QDir::toNativeSeparators(copy),
                                                    SqliteFile::systemReason(notSynced));
}

void Database::syncRescueFolder() {
    // The copy is named to the user as what keeps this run's saves: only a folder the disk confirmed keeps
    // it.
    const int fault = rescueSyncFault ? rescueSyncFault() : 0;
    rescue_.notSynced = fault ? fault : SqliteFile::syncFolder(QFileInfo(rescue_.copy).absolutePath());
}

void Database::settle() {
    if (!ownWritesPending_ || !isOpen() || !sqlite3_get_autocommit(conn_.get())) return;
    ownWritesPending_ = false;
    if (changedUnder_) return;
    // A journal this run's own write left (its undo could not be written) is rolled back by the engine at
    // the next read, which moves the file's time and the engine's count of changes: no change of another's.
    const QString journal = filePath_ + QStringLiteral("-journal");
    const bool undone = ownJournalLeft_ && !SqliteFile::hotJournal(journal);
    // Not taken, it is taken again before the file is next looked at (checkFile): until then what this run
    // wrote is not known, and never taken for another program's change.
    if (const SqliteFile::SystemError failed = takeFileState()) {
        ownWritesPending_ = true;
        checkFailed_ = failed;
        return;
    }
    if (undone) {
        ownJournalLeft_ = false;
        if (const std::int64_t version = dataVersion(); version >= 0) openedDataVersion_ = version;
    }
    if (SqliteFile::hotJournal(journal)) ownJournalLeft_ = true;
}

void Database::startTracking() {
    ++epoch_;
    rowsWritten_.clear();
    rowsHooked_ = 0;
    changesBase_ = sqlite3_total_changes64(conn_.get());
    sqlite3_update_hook(conn_.get(), &Database::rowWritten, this);
    // Rows a rollback takes back were counted when written: every set read since may be wrong. A write
    // transaction of this run that ends either way may have written to the file, whose state is then taken
    // again (settle); a write refused before it began (the file locked by another program) wrote nothing,
    // and the file's state is not taken while another program may be writing it.
    sqlite3_rollback_hook(
        conn_.get(),
        [](void* self) {
            auto* d = static_cast<Database*>(self);
            ++d->epoch_;
            d->ownWritesPending_ = true;
        },
        this);
    sqlite3_commit_hook(
        conn_.get(),
        [](void* self) {
            static_cast<Database*>(self)->ownWritesPending_ = true;
            return 0;
        },
        this);
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(conn_.get(), "PRAGMA data_version", -1, &raw, nullptr);
    dataVersionQuery_ = Statement(raw);
    dataVersion_ = -1;
    writeGuarded_ = false;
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
    const std::int64_t version = dataVersion();
    if (version != dataVersion_ || version < 0) {
        ++epoch_;
        dataVersion_ = version;
    }
    const auto it = rowsWritten_.find(table.toLower().toStdString());
    return {epoch_, it == rowsWritten_.end() ? 0 : it->second};
}

int Database::writesRefusedBySystem() const {
    if (!isOpen()) return 0;
    if (const int error = SqliteFile::refusesWrites(file_.fd)) return error;
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath_).absolutePath());
    if (Sys::access(folder.constData(), W_OK) == 0) return 0;
    return errno == EPERM || errno == EACCES || errno == EROFS ? errno : 0;
}

int Database::errorNumber(int rc) const {
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return ErrNo::DuplicateKey;
    // The engine reports a write the system refused (an immutable or read-only file, a folder that may not
    // be written) as it reports a failing disk: the file says which it was.
    switch (rc) {
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_DELETE:
        if (writesRefusedBySystem()) return SQLITE_PERM;
        break;
    default:
        break;
    }
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

void Database::fail(int rc) const {
    throw DbError(errorNumber(rc));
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
    // So is one past the engine's other limits, which it refuses with the code it gives a misspelt name: the
    // statement's size tells them apart.
    if (rc == SQLITE_ERROR && reachesEngineLimits(conn_.get(), sql))
        throw DbError(ErrNo::QueryTooComplex, QStringLiteral("past the engine's limits"));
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
    // A write outside a transaction checked at its start is checked on its own.
    if (!sqlite3_stmt_readonly(stmt) && !writeGuarded_) checkUnchanged();
    const int rc = sqlite3_step(stmt);
    settle();
    return rc;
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
    // With the write lock held no other connection can commit until this one ends; the file is checked once.
    try {
        db_.checkUnchanged();
    } catch (const DbError&) {
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    db_.writeGuarded_ = true;
}

Database::Transaction::~Transaction() {
    if (!done_ && db_.isOpen()) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    db_.writeGuarded_ = false;
    db_.settle();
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
    db_.settle();
}

void Database::Transaction::commit() {
    db_.exec(QStringLiteral("COMMIT"));
    done_ = true;
    db_.writeGuarded_ = false;
}
