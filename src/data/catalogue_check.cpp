#include "catalogue_check.h"

#include "schema.h"
#include "sqlite_file.h"
#include "system_calls.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace Sys = SystemCalls;

namespace CatalogueCheck {

namespace {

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
    // A read the disk failed is told by the system's error, never as what the file holds.
    auto unreadable = [&](int code) {
        check.kind = Check::Unreadable;
        check.code = code;
        const SqliteFile::SystemError failed = SqliteFile::failureOf(db, code);
        check.error = failed.error;
        check.file = failed.file;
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
    check.pageSize = SqliteFile::queryNumber(db, "PRAGMA main.page_size", &rc);
    if (rc != SQLITE_OK) return unreadable(sqlite3_extended_errcode(db));
    check.expected = SqliteFile::queryNumber(db, "PRAGMA main.page_count", &rc) * check.pageSize;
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

Check check(const QString& path, const Rules& rules, const Fault& fault) {
    Check found;
    // A file the system will not let the program look at or open is unreadable, for the reason it gives:
    // nothing is known of what it holds.
    auto unreadable = [&found, &path](int error, int code = 0, const QString& file = QString()) {
        found.kind = Check::Unreadable;
        found.error = error;
        found.code = code;
        found.file = file.isEmpty() ? path : file;
        return found;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (const int error = fault ? fault(Call::Stat) : 0) return unreadable(error);
    if (Sys::stat(name.constData(), &st) != 0) return unreadable(errno);
    if (!S_ISREG(st.st_mode)) return found;
    found.size = st.st_size;
    if (st.st_size == 0) {
        found.kind = Check::Empty;
        return found;
    }
    if (const int error = fault ? fault(Call::Open) : 0) return unreadable(error, SQLITE_CANTOPEN);
    Connection db;
    if (const int rc = SqliteFile::openAsItLies(path, &db); rc != SQLITE_OK) {
        const SqliteFile::SystemError failed = SqliteFile::failureOf(db.get(), rc);
        return unreadable(failed.error, rc, failed.file);
    }
    Check checked = check(db.get(), st.st_size, rules);
    // A read the engine reports without the call behind it was a read of this file.
    if (checked.kind == Check::Unreadable && checked.error != 0 && checked.file.isEmpty())
        checked.file = path;
    return checked;
}

} // namespace CatalogueCheck
