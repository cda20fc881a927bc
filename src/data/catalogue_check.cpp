#include "catalogue_check.h"

#include "schema.h"
#include "sqlite_file.h"

#include <QFile>

#include <sys/stat.h>

namespace CatalogueCheck {

namespace {

qint64 pragmaNumber(sqlite3* db, const char* sql, int* rc) {
    sqlite3_stmt* raw = nullptr;
    *rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement st(raw);
    if (*rc != SQLITE_OK) return 0;
    *rc = sqlite3_step(st.get());
    if (*rc != SQLITE_ROW) return 0;
    *rc = SQLITE_OK;
    return st.columnInt64(0);
}

bool sizeFits(const Check& check, const Rules& rules) {
    switch (rules.size) {
    case Size::Exact:
        return check.size == check.expected;
    case Size::AtLeast:
        return check.size >= check.expected;
    case Size::WholePages:
        return check.pageSize > 0 && check.size % check.pageSize == 0 &&
               check.size >= rules.mergedPages * check.pageSize;
    }
    return false;
}

} // namespace

Check check(sqlite3* db, qint64 fileSize, const Rules& rules) {
    Check check;
    check.size = fileSize;
    auto unreadable = [&](int code) {
        check.kind = Check::Unreadable;
        check.code = code;
        return check;
    };
    // The schema is read without the program's text rules: an index another tool made with the built-in
    // ones (a partial index using LIKE) is then read, and refused by name.
    const Schema::Problem problem = Schema::check(db);
    switch (problem.kind) {
    case Schema::Problem::None:
        break;
    case Schema::Problem::Unreadable:
        check.tables = true;
        return unreadable(problem.sqliteError);
    case Schema::Problem::Foreign:
    case Schema::Problem::Missing:
        check.kind = Check::NotACatalogue;
        check.detail = problem.detail;
        check.lacks = problem.kind == Schema::Problem::Missing;
        return check;
    }
    int rc = SQLITE_OK;
    check.pageSize = pragmaNumber(db, "PRAGMA main.page_size", &rc);
    if (rc != SQLITE_OK) return unreadable(sqlite3_extended_errcode(db));
    check.expected = pragmaNumber(db, "PRAGMA main.page_count", &rc) * check.pageSize;
    if (rc != SQLITE_OK) return unreadable(sqlite3_extended_errcode(db));
    // A file cut short outside the engine still reads, with zeros where bytes are missing.
    if (!sizeFits(check, rules)) {
        check.kind = Check::WrongSize;
        return check;
    }
    const bool longer = rules.size != Size::WholePages && check.size > check.expected;
    if (rules.engine == Engine::WhenLonger && !longer) {
        check.kind = Check::Sound;
        return check;
    }
    int code = SQLITE_OK;
    switch (SqliteFile::quickCheck(db, &code)) {
    case SqliteFile::Soundness::Sound:
        check.kind = Check::Sound;
        return check;
    case SqliteFile::Soundness::Damaged:
        check.kind = Check::Damaged;
        return check;
    case SqliteFile::Soundness::Unknown:
        break;
    }
    return unreadable(code);
}

Check check(const QString& path, const Rules& rules) {
    Check found;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return found;
    found.size = st.st_size;
    if (st.st_size == 0) {
        found.kind = Check::Empty;
        return found;
    }
    Connection db;
    if (SqliteFile::openAsItLies(path, &db) != SQLITE_OK) return found;
    return check(db.get(), st.st_size, rules);
}

} // namespace CatalogueCheck
