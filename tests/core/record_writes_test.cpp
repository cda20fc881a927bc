/*
 * Exercises the Module1 calls that store and delete records against a catalogue database, then
 * checks the table, the position of the data control and what is reported. Most tests seed
 * composers through SQL, call a writer or remover, and read the rows back with a separate query,
 * so the result does not rest on the control's own view. Failures are forced through bad arguments
 * or ctx->db.faultHook. They surface twice, in the returned WriteOutcome and in the shared
 * ErrorBaseDatos flag, which outlives the call that set it.
 */
#include "data/errors.h"
#include "support/campos.h"
#include "support/fixture.h"

namespace {

class RecordWriterTest : public ContextTest {
  protected:
    Module1& m() { return ctx->module1; }
    // GuardarRegistro1 and EliminarRegistro1 with index 0 work on this same control, so moving it
    // here chooses the row they change or delete.
    DataControl& composers() { return ctx->formBasesDatos.Data(0); }
    void seed(int n) {
        for (int i = 1; i <= n; ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Apellidos) VALUES ('c%1')").arg(i));
        // The rows went in by SQL, past the control, so it has to reload before a test can
        // position it on them.
        composers().Refresh();
    }
};

// numCampos may differ from the two fields the test supplies: 1 writes the surname alone and 0
// writes neither.
struct ModeCase {
    int rowsBefore;
    int modo;
    int numCampos;
    const char* expectedSurnames; // stored rows afterwards, ',' separated
};

class WriterModes : public RecordWriterTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(WriterModes, AppendsChangesOrIgnores) {
    const ModeCase& c = GetParam();
    seed(c.rowsBefore);
    // Positions count from 0, so a change hits c1: two rows with modo 0 end as "new,c2". An empty
    // table has no row to stand on.
    if (c.rowsBefore > 0) composers().setAbsolutePosition(0);
    const TablaCampos t = campos({{"Apellidos", "new"}, {"Nombre", "n"}});
    // A count out of range is ignored rather than reported: 101 and -1 also come back with failed
    // false and the flag clear.
    EXPECT_FALSE(m().GuardarRegistro1(0, c.numCampos, c.modo, t).failed);
    EXPECT_FALSE(m().ErrorBaseDatos);
    // A row of defaults has a null surname, which ifnull makes visible as '-' in the joined text.
    EXPECT_EQ(column("SELECT ifnull(Apellidos, '-') FROM Compositor").join(','), c.expectedSurnames);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterModes,
                         ::testing::Values(
                             // Any mode other than 0 appends; 0 changes the current row.
                             ModeCase{2, -1, 2, "c1,c2,new"}, ModeCase{2, 1, 2, "c1,c2,new"},
                             ModeCase{2, 7, 1, "c1,c2,new"}, ModeCase{2, 0, 2, "new,c2"},
                             // An empty table gets a new row even in change mode.
                             ModeCase{0, 0, 2, "new"},
                             // No fields: a row of defaults when appending, the row unchanged when changing.
                             ModeCase{1, -1, 0, "c1,-"}, ModeCase{1, 0, 0, "c1"},
                             // Outside 0..100 nothing happens.
                             ModeCase{1, -1, 101, "c1"}, ModeCase{1, -1, -1, "c1"}));

TEST_F(RecordWriterTest, WritesRowsZeroToNinetyNineForOneHundred) {
    seed(0);
    TablaCampos t;
    for (int i = 0; i < 100; ++i) {
        // Column 0 of a row holds the field name and column 1 its value.
        t[i][0] = "Apellidos";
        t[i][1] = QString::number(i);
    }
    // An unknown column makes a write fail, so the checks below would catch a read of this row.
    t[100][0] = "NoSuchColumn"; // row 100 is never read
    EXPECT_FALSE(m().GuardarRegistro1(0, 100, -1, t).failed);
    EXPECT_FALSE(m().ErrorBaseDatos);
    EXPECT_EQ(scalar("SELECT Apellidos FROM Compositor"), "99"); // the later row of a column wins
}

TEST_F(RecordWriterTest, RefreshesAndStandsOnTheFirstRow) {
    seed(3);
    // Starting from the last row shows that position 0 afterwards comes from the write itself.
    composers().MoveLast();
    EXPECT_TRUE(m().GuardarRegistro1(0, 1, -1, campos({{"Apellidos", "Ravel"}})).stored);
    EXPECT_EQ(composers().RecordCount(), 4);
    EXPECT_EQ(composers().AbsolutePosition(), 0);
    composers().MoveLast();
    EXPECT_EQ(composers().fieldText("Apellidos"), "Ravel");
}

TEST_F(RecordWriterTest, AChangedRowLeavesAFilteredSet) {
    seed(2);
    // The control accepts * as the wildcard here, where SQLite's own LIKE uses %.
    composers().setRecordSource("SELECT * FROM Compositor WHERE Apellidos LIKE 'c*'");
    composers().Refresh();
    EXPECT_TRUE(m().GuardarRegistro1(0, 1, 0, campos({{"Apellidos", "Zelenka"}})).stored);
    // The change turns one of the two matches into Zelenka, and the reload after the write drops
    // it from the set.
    EXPECT_EQ(composers().RecordCount(), 1);
}

TEST_F(RecordWriterTest, FailuresSetTheFlagGiveTheNumberAndStoreNothing) {
    seed(1);
    // The calls are held as functions so that each runs inside the loop, after the flag and the
    // hook have been reset.
    const std::vector<std::tuple<const char*, std::function<WriteOutcome()>, int, const char*>> cases = {
        {"unknown column",
         [&] {
             // The valid surname comes before the bad field, so an unchanged table proves that no
             // partial row is kept.
             return m().GuardarRegistro1(0, 2, -1, campos({{"Apellidos", "x"}, {"Edad", "3"}}));
         },
         ErrNo::ItemNotFound, "c1"},
        {"text in a number",
         [&] {
             return m().GuardarRegistro1(0, 2, -1, campos({{"Apellidos", "x"}, {"Fecha1", "abc"}}));
         },
         ErrNo::DataTypeConversion, "c1"},
        {"no such data control",
         [&] {
             return m().GuardarRegistro1(10, 1, -1, campos({{"Apellidos", "x"}}));
         },
         ErrNo::SubscriptOutOfRange, "c1"},
        {"no such data control II",
         [&] {
             return m().GuardarRegistro2(7, 1, -1, campos({{"Instrumento", "x"}}));
         },
         ErrNo::SubscriptOutOfRange, "c1"},
        {"disk full on insert",
         [&] {
             // The hook sees the SQL text and returns an SQLite result code; 0 lets the statement
             // run. The code reaches outcome.error unchanged.
             ctx->db.faultHook = [](const QString& s) { return s.startsWith("INSERT") ? SQLITE_FULL : 0; };
             return m().GuardarRegistro1(0, 1, -1, campos({{"Apellidos", "x"}}));
         },
         SQLITE_FULL, "c1"},
        {"remover fails",
         [&] {
             ctx->db.faultHook = [](const QString& s) {
                 return s.startsWith("DELETE") ? SQLITE_IOERR_WRITE : 0;
             };
             // Puts the control on c1 again, so the remover has a row and gets as far as the
             // DELETE.
             composers().Refresh();
             return m().EliminarRegistro1(0);
         },
         SQLITE_IOERR_WRITE, "c1"},
    };
    for (const auto& [name, call, number, rows] : cases) {
        SCOPED_TRACE(name);
        ctx->db.faultHook = nullptr;
        // A successful call does not clear the flag, so one left from the previous case would hide
        // a failure to set it.
        m().ErrorBaseDatos = false;
        const WriteOutcome outcome = call();
        ctx->db.faultHook = nullptr;
        EXPECT_TRUE(m().ErrorBaseDatos);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.error, number);
        EXPECT_FALSE(outcome.stored);
        EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), rows);
        // The writers only return and flag an error; showing it is left to reportDatabaseError.
        EXPECT_TRUE(platform.messages.empty());
    }
}

TEST_F(RecordWriterTest, AFailedRefreshComesAfterTheRowIsStored) {
    seed(1);
    // Only the reload's queries fail, the INSERT goes through. That is why failed and stored are
    // both true below, and a caller that simply saved again would add the row twice.
    ctx->db.faultHook = [](const QString& s) {
        return s.startsWith("SELECT \"Compositor\".rowid") || s.startsWith("SELECT rowid") ? SQLITE_IOERR_READ
                                                                                           : 0;
    };
    const WriteOutcome outcome = m().GuardarRegistro1(0, 1, -1, campos({{"Apellidos", "kept"}}));
    ctx->db.faultHook = nullptr;
    EXPECT_TRUE(m().ErrorBaseDatos);
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(outcome.stored);
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), "c1,kept");
}

TEST_F(RecordWriterTest, FlagStaysUntilTheFailureIsReported) {
    seed(1);
    // The outcome is kept because the flag says only that something failed, while the report needs
    // the error number to choose its text.
    const WriteOutcome failed = m().GuardarRegistro1(0, 1, -1, campos({{"Nope", "x"}}));
    EXPECT_FALSE(m().GuardarRegistro1(0, 1, -1, campos({{"Apellidos", "ok"}})).failed);
    EXPECT_TRUE(m().ErrorBaseDatos);
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), "c1,ok");
    m().reportDatabaseError(failed);
    EXPECT_FALSE(m().ErrorBaseDatos);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, errorText(ErrNo::ItemNotFound, false, Stopped::Save));
    EXPECT_EQ(platform.messages[0].style, 16);
}

TEST_F(RecordWriterTest, RemoverDeletesMovesOnAndSaysWhenNothingIsChosen) {
    seed(2);
    composers().MoveLast();
    const WriteOutcome removed = m().EliminarRegistro1(0);
    EXPECT_FALSE(removed.failed);
    EXPECT_FALSE(removed.noRecord);
    EXPECT_FALSE(m().ErrorBaseDatos);
    // The deleted row was the last, so moving on leaves no current row, and the second call must
    // not fall back to c1.
    EXPECT_TRUE(composers().Eof());
    EXPECT_EQ(composers().RecordCount(), 1);
    EXPECT_TRUE(m().EliminarRegistro1(0).noRecord); // nothing current any more
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "A record has been not chosen.");
    EXPECT_EQ(platform.messages[0].style, 16);
    EXPECT_EQ(platform.messages[0].title, "Tavorindela (1.01 EN)");
    // Having nothing chosen brings up a message but does not count as a database failure.
    EXPECT_FALSE(m().ErrorBaseDatos);
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), "c1");
    // Records II uses the same message.
    ctx->formBasesDatos2.Data(0).Refresh();
    EXPECT_TRUE(m().EliminarRegistro2(0).noRecord);
    EXPECT_EQ(platform.messages.size(), 2u);
}

TEST_F(RecordWriterTest, InternetUrlIsWrittenAsUrl) {
    EXPECT_TRUE(
        m().GuardarRegistro2(6, 2, -1, campos({{"Titulo", "Label"}, {"Url", "http://www.example.org"}}))
            .stored);
    EXPECT_FALSE(m().ErrorBaseDatos);
    // The bound text follows the current row, so the control must stand on the stored row first.
    ctx->formBasesDatos2.Data(6).MoveFirst();
    EXPECT_EQ(ctx->formBasesDatos2.boundText("BDReg2IntUrl"), "http://www.example.org");
}

TEST_F(RecordWriterTest, RelationTablesAppendWithoutAPriorRefresh) {
    EXPECT_TRUE(m().GuardarRegistro1(7, 2, -1, campos({{"IdGrabacion", "1"}, {"IdDirector", "5"}})).stored);
    EXPECT_TRUE(m().GuardarRegistro1(7, 2, -1, campos({{"IdGrabacion", "1"}, {"IdDirector", "3"}})).stored);
    EXPECT_FALSE(m().ErrorBaseDatos);
    // Ordering by Id gives the order of insertion, 5 before 3, and shows that a second row for the
    // same IdGrabacion is added rather than replacing the first.
    EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector ORDER BY Id").join(','), "5,3");
}

} // namespace
