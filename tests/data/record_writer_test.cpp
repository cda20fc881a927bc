/*
 * Runs RecordWriter's write and remove on the fixture's database and checks both the WriteOutcome
 * returned and the rows left in the table. Rows are seeded by SQL, the control is refreshed and
 * positioned, and then the writer is called with a form and a control's index. Disk failures are
 * imitated by faultHook, which sees a statement's text and returns a SQLite error code, or 0 to
 * let it run.
 */
#include "data/errors.h"
#include "data/record_writer.h"
#include "support/campos.h"
#include "support/data_fixture.h"

#include <functional>

namespace {

class RecordWriterTest : public DataTest {
  protected:
    DataControl& composers() { return data->formBasesDatos.Data(0); }
    void seed(int n) {
        for (int i = 1; i <= n; ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Apellidos) VALUES ('c%1')").arg(i));
        // The rows went in by SQL and not through the control, which has to read its set again to
        // find them.
        composers().Refresh();
    }
};

// Each outcome says what happened: nothing, a failure with its number, and whether the row is stored.
TEST_F(RecordWriterTest, TheOutcomeTellsWhatHappened) {
    struct Case {
        const char* name;
        // Held as a function so that the write, and any fault it sets, waits until the loop has
        // seeded and positioned the table.
        std::function<WriteOutcome()> call;
        bool failed;
        int error;
        // Independent of failed: a row can be stored and the refresh after it fail, while a write
        // with too many fields is neither stored nor failed.
        bool stored;
        const char* rows;
    };
    const std::vector<Case> cases = {
        {"appended",
         [&] {
             return RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "a"}}));
         },
         false, 0, true, "c1,a"},
        {"changed",
         [&] {
             return RecordWriter::write(data->formBasesDatos, 0, 1, 0, campos({{"Apellidos", "b"}}));
         },
         false, 0, true, "b"},
        {"too many fields",
         [&] {
             return RecordWriter::write(data->formBasesDatos, 0, 101, -1, campos({{"Apellidos", "a"}}));
         },
         false, 0, false, "c1"},
        {"unknown column",
         [&] {
             return RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Edad", "3"}}));
         },
         true, ErrNo::ItemNotFound, false, "c1"},
        {"no such data control",
         [&] {
             return RecordWriter::write(data->formBasesDatos2, 7, 1, -1, campos({{"Instrumento", "x"}}));
         },
         true, ErrNo::SubscriptOutOfRange, false, "c1"},
        {"disk full",
         [&] {
             data->db.faultHook = [](const QString& s) { return s.startsWith("INSERT") ? SQLITE_FULL : 0; };
             return RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "a"}}));
         },
         true, SQLITE_FULL, false, "c1"},
        {"stored, then the refresh failed",
         [&] {
             data->db.faultHook = [](const QString& s) {
                 // Both openings of a keyset statement, for a SELECT source and for a bare table
                 // name. The INSERT matches neither, so the row goes in before the error comes.
                 return s.startsWith("SELECT \"Compositor\".rowid") || s.startsWith("SELECT rowid")
                            ? SQLITE_IOERR_READ
                            : 0;
             };
             return RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "a"}}));
         },
         true, SQLITE_IOERR_READ, true, "c1,a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM Compositor");
        seed(1);
        composers().MoveFirst();
        const WriteOutcome outcome = c.call();
        // A fault left set would still be in place when the next case seeds and refreshes.
        data->db.faultHook = nullptr;
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.stored, c.stored);
        EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), c.rows);
    }
}

TEST_F(RecordWriterTest, TheRemoverSaysWhenNoRecordIsCurrentOrTheDeleteFails) {
    seed(2);
    composers().MoveLast();
    WriteOutcome outcome = RecordWriter::remove(data->formBasesDatos, 0);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(outcome.noRecord);
    EXPECT_TRUE(composers().Eof());
    outcome = RecordWriter::remove(data->formBasesDatos, 0);
    EXPECT_TRUE(outcome.noRecord);
    EXPECT_FALSE(outcome.failed);
    // Without a current record the call would end in noRecord, as just above, and never reach the
    // DELETE that is meant to fail.
    composers().MoveFirst();
    data->db.faultHook = [](const QString& s) { return s.startsWith("DELETE") ? SQLITE_IOERR_WRITE : 0; };
    outcome = RecordWriter::remove(data->formBasesDatos, 0);
    data->db.faultHook = nullptr;
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.error, SQLITE_IOERR_WRITE);
    outcome = RecordWriter::remove(data->formBasesDatos, 10);
    EXPECT_EQ(outcome.error, ErrNo::SubscriptOutOfRange);
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), "c1");
}

} // namespace
