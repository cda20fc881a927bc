// The program's connection reads whole tables ahead: what it reads so is what plain reads of the file give,
// whatever changed the file since the last read.
#include "data/data_control.h"
#include "data/database.h"
#include "data/read_ahead.h"
#include "support/catalogue.h"
#include "support/sql_reads.h"

#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

class ReadAheadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(db.open(catalogue.path()).message, "");
        // Many pages of long notes, and a page cache too small to keep them: every pass reads the file. The
        // table's first page is not the one after the file's first: a read after a change that starts with
        // them does not read a new piece before it reaches the table's last pages.
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO Director (Apellidos, Notas) SELECT 'c' || i, hex(randomblob(400)) FROM n");
        sqlite3_exec(db.handle(), "PRAGMA cache_size = 8", nullptr, nullptr, nullptr);
        ASSERT_EQ(
            sqlite3_open_v2(catalogue.path().toUtf8().constData(), &plain, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(plain); }

    // The rows of the table that `rows` picks, in its order; rc: the result code of the read's last step.
    static std::string readAll(sqlite3* connection, int* rc, const char* rows = "ORDER BY rowid") {
        sqlite3_stmt* st = nullptr;
        std::string out;
        const std::string sql = std::string("SELECT rowid, Apellidos, Notas FROM Director ") + rows;
        *rc = sqlite3_prepare_v2(connection, sql.c_str(), -1, &st, nullptr);
        while (*rc == SQLITE_OK && (*rc = sqlite3_step(st)) == SQLITE_ROW) {
            *rc = SQLITE_OK;
            for (int c = 0; c < 3; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                out.append(text ? text : "-").push_back('|');
            }
        }
        sqlite3_finalize(st);
        return out;
    }
    void plainSql(const char* sql) {
        ASSERT_EQ(sqlite3_exec(plain, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }

    TempCatalogue catalogue;
    Database db;
    sqlite3* plain = nullptr; // a connection of SQLite's own, on the same file
};

// A read ahead kept alive across a change, by this connection or another, gives the rows as they are now;
// a file cut short under it fails as the plain read fails.
TEST_F(ReadAheadTest, ReadsGiveWhatPlainReadsGiveAfterAnyChange) {
    struct Change {
        const char* name;
        std::function<void()> make;
        bool fails = false; // the reads after it fail
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"this connection's change",
         [&] { db.exec("UPDATE Director SET Notas = 'x' || Notas WHERE rowid % 3 = 0"); }},
        {"this connection's removals", [&] { db.exec("DELETE FROM Director WHERE rowid % 4 = 2"); }},
        // From here on the program writes no more to the file: another program changed it.
        {"another connection's change across the table",
         [&] { plainSql("UPDATE Director SET Notas = lower(Notas) WHERE rowid % 7 = 0 OR rowid > 2990"); }},
        {"another connection's removals and additions",
         [&] {
             plainSql("DELETE FROM Director WHERE rowid % 5 = 1");
             plainSql("INSERT INTO Director (Apellidos, Notas) SELECT Apellidos || 'b', Notas FROM Director "
                      "WHERE rowid % 9 = 0");
         }},
        // Last: the file is of no more use.
        {"the file cut short by another program",
         [&] {
             const off_t size = static_cast<off_t>(QFileInfo(catalogue.path()).size());
             ASSERT_EQ(::truncate(catalogue.path().toUtf8().constData(), size / 2), 0);
         },
         true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const ReadAhead ahead(db.handle());
        int rc = SQLITE_OK, plainRc = SQLITE_OK;
        const std::string before = readAll(db.handle(), &rc);
        EXPECT_EQ(rc, SQLITE_DONE);
        EXPECT_EQ(before, readAll(plain, &plainRc));
        change.make();
        // The pages read ahead last are read again first: the last row, then every row from the last back.
        for (const char* rows : {"WHERE rowid = (SELECT max(rowid) FROM Director)", "ORDER BY rowid DESC"}) {
            SCOPED_TRACE(rows);
            const std::string after = readAll(db.handle(), &rc, rows);
            const std::string plainAfter = readAll(plain, &plainRc, rows);
            EXPECT_EQ(rc, plainRc);
            EXPECT_EQ(rc != SQLITE_DONE, change.fails) << rc;
            if (rc == SQLITE_DONE) {
                EXPECT_EQ(after, plainAfter);
            }
        }
    }
}

// Within a transaction the connection reads back what it wrote, pages it wrote out to the file included.
TEST_F(ReadAheadTest, AWriteIsReadBackInItsTransaction) {
    const ReadAhead ahead(db.handle());
    int rc = SQLITE_OK;
    std::string inside;
    {
        Database::Transaction t(db);
        readAll(db.handle(), &rc);
        // More pages than the cache holds: most are written to the file before the commit.
        db.exec("UPDATE Director SET Notas = 'y' || Notas WHERE rowid % 2 = 0");
        inside = readAll(db.handle(), &rc, "ORDER BY rowid DESC");
        EXPECT_EQ(rc, SQLITE_DONE);
        t.commit();
    }
    EXPECT_EQ(inside, readAll(plain, &rc, "ORDER BY rowid DESC"));
    EXPECT_NE(inside.find("|y"), std::string::npos);
}

// The calls this thread made to the system to read (pread among them), as the kernel counts them.
long long systemReads() {
    std::ifstream io("/proc/thread-self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "syscr:") return value;
    return -1;
}

// A whole table's pass reads the file in pieces of many pages: a call to the system for every few dozen
// pages, where a plain connection makes one for every page. Judged by the system's own count of this
// thread's reads, a pass of SQLite's and the data control's count of a whole table.
TEST_F(ReadAheadTest, AWholeTablesPassReadsTheFileInPiecesOfManyPages) {
    if (systemReads() < 0) GTEST_SKIP() << "this system does not count a thread's reads";
    const long long pages =
        firstValue(db, "SELECT count(*) FROM dbstat WHERE name = 'Director'").toLongLong();
    ASSERT_GT(pages, 300);
    auto readsOf = [](const std::function<void()>& pass) {
        const long long before = systemReads();
        pass();
        return systemReads() - before;
    };
    int rc = SQLITE_OK, plainRc = SQLITE_OK;
    std::string rows, plainRows;
    const long long plainReads = readsOf([&] { plainRows = readAll(plain, &plainRc); });
    const long long aheadReads = readsOf([&] {
        const ReadAhead ahead(db.handle());
        rows = readAll(db.handle(), &rc);
    });
    EXPECT_EQ(rc, SQLITE_DONE);
    EXPECT_EQ(rows, plainRows);
    EXPECT_GE(plainReads, pages);
    EXPECT_LE(aheadReads * 8, plainReads) << aheadReads << " reads ahead, " << plainReads << " plain";

    // The data control's count of a whole table, against the same count on a connection of SQLite's own.
    sqlite3_close(plain);
    ASSERT_EQ(sqlite3_open_v2(catalogue.path().toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const long long plainCount = readsOf([&] {
        EXPECT_EQ(sqlite3_exec(plain, "SELECT count(*) FROM Director", nullptr, nullptr, nullptr), SQLITE_OK);
    });
    DataControl directors(db, QStringLiteral("Director"));
    const long long controlCount = readsOf([&] { directors.Refresh(); });
    EXPECT_EQ(directors.RecordCount(), 3000);
    EXPECT_GE(plainCount, pages);
    EXPECT_LE(controlCount * 8, plainCount) << controlCount << " reads ahead, " << plainCount << " plain";
}

} // namespace
