// A data control reads its set again only when the set may have changed: these cases hold its set, after
// every kind of write, against a fresh control that runs the same source.
#include "data/data_control.h"
#include "data/errors.h"
#include "data/record_writer.h"
#include "support/campos.h"
#include "support/data_fixture.h"

#include <tuple>

namespace {

class RefreshTest : public DataTest {
  protected:
    DataControl& composers() { return data->formBasesDatos.Data(0); }
    // The writer and remover on the composers; the number of the first failure is kept in failure.
    void writeRow(int n, int modo, const TablaCampos& t) {
        const WriteOutcome w = RecordWriter::write(data->formBasesDatos, 0, n, modo, t);
        if (w.failed && failure == 0) failure = w.error;
    }
    void removeRow() {
        const WriteOutcome r = RecordWriter::remove(data->formBasesDatos, 0);
        if (r.failed && failure == 0) failure = r.error;
    }
    int failure = 0;

    void seed() {
        sql("INSERT INTO Compositor (Nombre, Apellidos, Fecha1) VALUES ('Johann Sebastian', 'Bach', 1685), "
            "('William', 'Byrd', 1540), ('Isaac', 'Albéniz', 1860), ('Johannes', 'Brahms', 1833), "
            "('Béla', 'Bártok', 1881), ('François', 'Couperin', 1668), ('Wilhelm Friedemann', 'bach', 1710), "
            "('Antonín', 'Dvořák', 1841), ('Alban', 'Berg', 1885), ('Charles-Valentin', 'Alkan', 1813)");
    }

    void select(const QString& source) {
        composers().setRecordSource(source);
        composers().Refresh();
    }

    // The set in force, its count, position and current row, and the ids in order, are those of a fresh
    // control on the same source (d as a Refresh leaves it, on its first row).
    void expectAsFresh(DataControl& d) {
        DataControl fresh(data->db, d.RecordSource());
        fresh.Refresh();
        ASSERT_EQ(d.RecordCount(), fresh.RecordCount());
        EXPECT_EQ(d.AbsolutePosition(), fresh.AbsolutePosition());
        EXPECT_EQ(d.currentRowId(), fresh.currentRowId());
        EXPECT_EQ(d.fieldText("Apellidos"), fresh.fieldText("Apellidos"));
        QStringList got, want;
        for (std::int64_t i = 0; i < fresh.RecordCount(); ++i) {
            d.setAbsolutePosition(i);
            fresh.setAbsolutePosition(i);
            got << QString::number(d.currentRowId().value()) + ' ' + d.fieldText("Apellidos");
            want << QString::number(fresh.currentRowId().value()) + ' ' + fresh.fieldText("Apellidos");
        }
        EXPECT_EQ(got, want);
    }
};

struct WriteCase {
    const char* name;
    int modo; // -1 Save, 0 Accept of the current row
    std::vector<std::pair<QString, QString>> fields;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const Sources[] = {
    "Compositor",
    "SELECT * FROM Compositor ",
    "SELECT * FROM Compositor WHERE Apellidos LIKE 'b*'",
    "SELECT * FROM Compositor WHERE Fecha1 > 1700",
    "SELECT * FROM Compositor ORDER BY Apellidos",
    "SELECT * FROM Compositor WHERE Apellidos LIKE '*a*' ORDER BY Fecha1 DESC",
    "SELECT * FROM Compositor c WHERE (c.Fecha1 < 1850 AND c.Nombre <> 'x') ORDER BY c.Apellidos DESC",
};

const WriteCase Writes[] = {
    {"save a row the filters take",
     -1,
     {{"Apellidos", "Buxtehude"}, {"Nombre", "Dieterich"}, {"Fecha1", "1707"}}},
    {"save a row the filters leave", -1, {{"Apellidos", "Zelenka"}, {"Fecha1", "1679"}}},
    {"save a row of defaults", -1, {}},
    {"modify a column no source reads", 0, {{"Nombre", "Other"}}},
    {"modify nothing", 0, {{"Apellidos", "Brahms"}, {"Fecha1", "1833"}}},
    {"modify the surname to the front", 0, {{"Apellidos", "Aaron"}}},
    {"modify the surname to the back", 0, {{"Apellidos", "Zz"}}},
    {"modify the surname's case only", 0, {{"Apellidos", "BRAHMS"}}},
    {"modify the date", 0, {{"Fecha1", "1500"}}},
    {"modify surname and date", 0, {{"Apellidos", "Bull"}, {"Fecha1", "1900"}}},
    {"modify a date to nothing", 0, {{"Fecha1", ""}}},
};

class WriteThenRefresh : public RefreshTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, WriteCase>> {};

TEST_P(WriteThenRefresh, LeavesTheSetTheSourceYields) {
    const auto& [source, write] = GetParam();
    seed();
    select(source);
    DataControl& d = composers();
    // Accept works on Brahms where the set holds him, else on a row in the middle.
    if (write.modo == 0 && d.RecordCount() > 0) {
        std::int64_t row = d.RecordCount() / 2;
        for (std::int64_t i = 0; i < d.RecordCount(); ++i) {
            d.setAbsolutePosition(i);
            if (d.fieldText("Apellidos") == "Brahms") row = i;
        }
        d.setAbsolutePosition(row);
    }
    TablaCampos t;
    int n = 0;
    for (const auto& [column, value] : write.fields) {
        t[n][0] = column;
        t[n][1] = value;
        ++n;
    }
    writeRow(n, write.modo, t);
    ASSERT_EQ(failure, 0);
    EXPECT_EQ(composers().RecordSource(), source);
    expectAsFresh(d);
    // And so does the next write after it.
    writeRow(2, -1, campos({{"Apellidos", "Bull"}, {"Fecha1", "1763"}}));
    ASSERT_EQ(failure, 0);
    expectAsFresh(d);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteThenRefresh,
                         ::testing::Combine(::testing::ValuesIn(Sources), ::testing::ValuesIn(Writes)),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(RefreshTest, ASequenceOfWritesAndRemovalsKeepsToTheSource) {
    seed();
    for (const char* source : Sources) {
        SCOPED_TRACE(source);
        select(source);
        DataControl& d = composers();
        for (int step = 0; step < 6; ++step) {
            SCOPED_TRACE(step);
            switch (step % 3) {
            case 0:
                writeRow(2, -1, campos({{"Apellidos", QStringLiteral("B%1").arg(step)}, {"Fecha1", "1800"}}));
                break;
            case 1:
                if (d.RecordCount() > 0) d.setAbsolutePosition(0);
                writeRow(1, 0, campos({{"Apellidos", QStringLiteral("C%1").arg(step)}}));
                break;
            default:
                if (d.RecordCount() == 0) break;
                d.setAbsolutePosition(d.RecordCount() - 1);
                removeRow();
                d.Refresh();
            }
            ASSERT_EQ(failure, 0);
            expectAsFresh(d);
        }
    }
}

// Changes the control did not make itself: the next Refresh reads the set again.
TEST_F(RefreshTest, ChangesMadeElsewhereAreReadAgain) {
    seed();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"insert", [&] { sql("INSERT INTO Compositor (Apellidos, Fecha1) VALUES ('Bull', 1800)"); }},
        {"update", [&] { sql("UPDATE Compositor SET Apellidos='Aa', Fecha1=1 WHERE Apellidos='Brahms'"); }},
        {"delete", [&] { sql("DELETE FROM Compositor WHERE Apellidos='Byrd'"); }},
        {"another control's write",
         [&] {
             DataControl other(data->db, "Compositor");
             other.Refresh();
             other.AddNew();
             other.setField("Apellidos", "Bull");
             other.Update();
         }},
        {"a write in a transaction taken back",
         [&] {
             Database::Transaction t(data->db);
             sql("INSERT INTO Compositor (Apellidos) VALUES ('Bzz')");
             composers().Refresh(); // reads the row that the rollback takes back
         }},
        {"emptied", [&] { sql("DELETE FROM Compositor"); }},
        // Last: the program writes no more to a file another program changed.
        {"another connection",
         [&] {
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open(catalogue.path().toUtf8().constData(), &other), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(other, "INSERT INTO Compositor (Apellidos) VALUES ('Bax')", nullptr,
                                    nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(other);
         }},
    };
    for (const char* source : Sources) {
        openData();
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(source) + " / " + name);
            if (column("SELECT count(*) FROM Compositor").front() == "0") seed();
            select(source);
            change();
            composers().Refresh();
            expectAsFresh(composers());
        }
    }
}

// A control that goes from its whole table to a query and back counts the table again only when it changed.
TEST_F(RefreshTest, AWholeTableIsCountedAgainOnlyAfterAChange) {
    seed();
    auto countsFail = [this] {
        data->db.faultHook = [](const QString& sql) {
            return sql.contains("count(*)") ? SQLITE_IOERR_READ : 0;
        };
    };
    select("Compositor");
    select("SELECT * FROM Compositor WHERE Fecha1 > 1800");
    countsFail();
    select("SELECT * FROM Compositor");
    data->db.faultHook = nullptr;
    expectAsFresh(composers());

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"insert", [&] { sql("INSERT INTO Compositor (Apellidos, Fecha1) VALUES ('Bull', 1800)"); }},
        {"delete", [&] { sql("DELETE FROM Compositor WHERE Apellidos='Byrd'"); }},
        {"this control's own write on the query",
         [&] {
             writeRow(1, -1, campos({{"Apellidos", "Zelenka"}}));
         }},
        {"a write in a transaction taken back",
         [&] {
             Database::Transaction t(data->db);
             sql("DELETE FROM Compositor");
         }},
        {"emptied", [&] { sql("DELETE FROM Compositor"); }},
        // Last: the program writes no more to a file another program changed.
        {"another connection",
         [&] {
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open(catalogue.path().toUtf8().constData(), &other), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(other, "INSERT INTO Compositor (Apellidos) VALUES ('Berg')", nullptr,
                                    nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(other);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        select("SELECT * FROM Compositor");
        select("SELECT * FROM Compositor WHERE Fecha1 > 1800");
        change();
        select("SELECT * FROM Compositor");
        expectAsFresh(composers());
    }
}

// A one-row write does not run the source again when the set can be told without it.
TEST_F(RefreshTest, OneRowWritesDoNotRunTheSourceAgain) {
    // Accept works on the first row of the set: Bach, or Albéniz in order of surnames.
    const std::vector<std::tuple<const char*, int, TablaCampos, int>> cases = {
        {"SELECT * FROM Compositor ", -1, campos({{"Apellidos", "Bull"}}), 11},
        {"SELECT * FROM Compositor ", 0, campos({{"Apellidos", "Zz"}}), 10},
        {"SELECT * FROM Compositor WHERE Apellidos LIKE 'b*'", -1, campos({{"Apellidos", "Bull"}}), 7},
        {"SELECT * FROM Compositor WHERE Apellidos LIKE 'b*'", -1, campos({{"Apellidos", "Zelenka"}}), 6},
        {"SELECT * FROM Compositor WHERE Apellidos LIKE 'b*'", 0, campos({{"Nombre", "N"}}), 6},
        {"SELECT * FROM Compositor WHERE Apellidos LIKE 'b*'", 0, campos({{"Apellidos", "Zz"}}), 5},
        {"SELECT * FROM Compositor ORDER BY Apellidos", 0, campos({{"Fecha1", "1999"}}), 10},
        {"SELECT * FROM Compositor ORDER BY Apellidos", 0, campos({{"Apellidos", "Albéniz"}}), 10},
    };
    for (const auto& [source, modo, fields, count] : cases) {
        SCOPED_TRACE(std::string(source) + " " + fields[0][1].toStdString());
        sql("DELETE FROM Compositor");
        seed();
        select(source);
        composers().currentRowId(); // the ids are read, as for a row shown
        // Every statement that reads a set: counts, and queries in some order.
        data->db.faultHook = [](const QString& sql) {
            return (sql.contains("count(*)") || sql.contains("ORDER BY")) && !sql.contains("WHERE rowid>")
                       ? SQLITE_IOERR_READ
                       : 0;
        };
        writeRow(1, modo, fields);
        data->db.faultHook = nullptr;
        ASSERT_EQ(failure, 0);
        EXPECT_EQ(composers().RecordCount(), count);
        expectAsFresh(composers());
    }
}

// Start-up counts each kind without reading its row ids; they are read when a row is first shown.
TEST_F(RefreshTest, StartUpCountsAndReadsIdsOnFirstNeed) {
    seed();
    sql("DELETE FROM Compositor WHERE Fecha1 IN (1685, 1841)"); // Bach and Dvořák
    openData();
    DataControl& d = composers();
    EXPECT_EQ(d.RecordCount(), 8);
    EXPECT_EQ(data->formBasesDatos.state("Compositor").Cont, 8);
    EXPECT_EQ(d.memoryUsed(), 0u);
    d.MoveLast();
    EXPECT_EQ(d.AbsolutePosition(), 7);
    EXPECT_EQ(d.fieldText("Apellidos"), "Alkan");
    EXPECT_GT(d.memoryUsed(), 0u);
    d.MoveFirst();
    expectAsFresh(d);
    // Rows added after the count stay out of the set until the next Refresh, as before.
    openData();
    sql("INSERT INTO Compositor (Apellidos) VALUES ('Bull')");
    EXPECT_EQ(composers().RecordCount(), 8);
    composers().MoveLast();
    EXPECT_EQ(composers().fieldText("Apellidos"), "Alkan");
    composers().Refresh();
    EXPECT_EQ(composers().RecordCount(), 9);
}

// The ids of a whole table counted as it stands, running without a gap, are known without reading them;
// a table with a gap, or changed since its count, is read. Either way the set holds the table's rows in
// order of their ids, at every position and at both ends, and keeps so through the program's own Save of a
// row after the gaps and its removal of a row among them. Tables of many pages are read ahead.
TEST_F(RefreshTest, AWholeTableHoldsItsRowsInOrderOfTheirIds) {
    // The rows the table is made with (10: the seed; more: many pages of long notes), what is done before
    // the count and after it, and whether the ids are then read.
    struct Case {
        const char* name;
        int rows;
        const char* before;
        const char* after;
        bool read;
    };
    const char* const addedAfter = "INSERT INTO Compositor (Apellidos) VALUES ('Bull')";
    const Case cases[] = {
        {"rows only ever added", 10, nullptr, nullptr, false},
        {"the first rows removed", 10, "DELETE FROM Compositor WHERE rowid <= 2", nullptr, false},
        {"the last row removed", 10, "DELETE FROM Compositor WHERE rowid = 10", nullptr, false},
        {"a row in the middle removed", 10, "DELETE FROM Compositor WHERE rowid = 5", nullptr, true},
        {"a row added after the count", 10, nullptr, addedAfter, true},
        {"one row left", 10, "DELETE FROM Compositor WHERE rowid <> 4", nullptr, false},
        {"gaps at both ends and in the middle", 10, "DELETE FROM Compositor WHERE rowid IN (1, 2, 6, 10)",
         nullptr, true},
        {"every other row removed", 10, "DELETE FROM Compositor WHERE rowid % 2 = 0", nullptr, true},
        {"many pages without a gap", 3000, nullptr, nullptr, false},
        {"many pages, one row in fifty removed", 3000, "DELETE FROM Compositor WHERE rowid % 50 = 7", nullptr,
         true},
        {"many pages, removed at both ends and a long run in the middle", 3000,
         "DELETE FROM Compositor WHERE rowid <= 3 OR rowid > 2990 OR rowid BETWEEN 1000 AND 1700", nullptr,
         true},
        {"many pages, one row in fifty removed, a row added after the count", 3000,
         "DELETE FROM Compositor WHERE rowid % 50 = 7", addedAfter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM Compositor");
        if (c.rows == 10)
            seed();
        else
            sql(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO Compositor (Apellidos, Notas) SELECT 'c' || i, hex(randomblob(400)) "
                    "FROM n")
                    .arg(c.rows));
        const std::int64_t first = scalar("SELECT min(rowid) FROM Compositor").toLongLong();
        sql(QStringLiteral("UPDATE Compositor SET rowid = rowid - %1 + 1").arg(first));
        if (c.before) sql(c.before);
        openData();
        DataControl& d = composers();
        if (c.after) sql(c.after);
        const auto table = [this] {
            return column("SELECT rowid || ' ' || Apellidos FROM Compositor ORDER BY rowid");
        };
        QStringList want = table();
        if (c.after) want.removeLast();
        const auto idOf = [](const QString& row) { return row.section(' ', 0, 0).toLongLong(); };
        // Every row shown, with each step of a statement that reads a table's ids noted.
        QStringList idReads;
        data->db.faultHook = [&](const QString& text) {
            if (text.startsWith("SELECT rowid FROM")) idReads << text;
            return 0;
        };
        ASSERT_EQ(d.RecordCount(), want.size());
        d.MoveLast();
        EXPECT_EQ(d.AbsolutePosition(), want.size() - 1);
        EXPECT_EQ(d.currentRowId(), idOf(want.back()));
        d.MoveFirst();
        EXPECT_EQ(d.AbsolutePosition(), 0);
        EXPECT_EQ(d.currentRowId(), idOf(want.front()));
        QStringList shown;
        for (std::int64_t i = 0; i < d.RecordCount(); ++i) {
            d.setAbsolutePosition(i);
            EXPECT_EQ(d.AbsolutePosition(), i);
            shown << QString::number(d.currentRowId().value()) + ' ' + d.fieldText("Apellidos");
        }
        data->db.faultHook = nullptr;
        EXPECT_EQ(!idReads.isEmpty(), c.read) << idReads.join('|').toStdString();
        EXPECT_EQ(shown, want);

        // The program's Save comes last, after every gap; its removal of a row in the middle leaves the row
        // that followed it at the place.
        writeRow(1, -1, campos({{"Apellidos", "Bax"}}));
        ASSERT_EQ(failure, 0);
        want = table();
        ASSERT_EQ(d.RecordCount(), want.size());
        d.MoveLast();
        EXPECT_EQ(d.fieldText("Apellidos"), "Bax");
        EXPECT_EQ(d.currentRowId(), idOf(want.back()));
        const std::int64_t middle = (d.RecordCount() - 1) / 2;
        d.setAbsolutePosition(middle);
        removeRow();
        ASSERT_EQ(failure, 0);
        want.removeAt(middle);
        EXPECT_EQ(d.RecordCount(), want.size());
        EXPECT_EQ(d.currentRowId(), idOf(want[middle]));
        EXPECT_EQ(d.fieldText("Apellidos"), want[middle].section(' ', 1));
        d.Refresh();
        EXPECT_EQ(table(), want);
        expectAsFresh(d);
    }
}

// A Save and its Undo on a table counted but not yet read leave it unread, and the set right.
TEST_F(RefreshTest, SaveAndUndoBeforeTheIdsAreRead) {
    seed();
    openData();
    DataControl& d = composers();
    writeRow(1, -1, campos({{"Apellidos", "Bull"}}));
    ASSERT_EQ(failure, 0);
    EXPECT_EQ(d.RecordCount(), 11);
    EXPECT_EQ(d.memoryUsed(), 0u);
    // Undo: the last row removed.
    d.MoveLast();
    removeRow();
    ASSERT_EQ(failure, 0);
    EXPECT_EQ(d.RecordCount(), 10);
    EXPECT_TRUE(d.Eof());
    EXPECT_EQ(d.memoryUsed(), 0u);
    EXPECT_EQ(scalar("SELECT count(*) FROM Compositor WHERE Apellidos='Bull'"), "0");
    writeRow(1, -1, campos({{"Apellidos", "Bax"}}));
    EXPECT_EQ(d.RecordCount(), 11);
    d.MoveLast();
    EXPECT_EQ(d.fieldText("Apellidos"), "Bax");
    d.MoveFirst();
    expectAsFresh(d);
}

} // namespace
