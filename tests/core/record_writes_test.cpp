#include "data/errors.h"
#include "support/campos.h"
#include "support/fixture.h"

namespace {

class RecordWriterTest : public ContextTest {
  protected:
    Module1& m() { return ctx->module1; }
    DataControl& composers() { return ctx->formBasesDatos.Data(0); }
    void seed(int n) {
        for (int i = 1; i <= n; ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Apellidos) VALUES ('c%1')").arg(i));
        composers().Refresh();
    }
};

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
    if (c.rowsBefore > 0) composers().setAbsolutePosition(0);
    const TablaCampos t = campos({{"Apellidos", "new"}, {"Nombre", "n"}});
    m().GuardarRegistro1(0, c.numCampos, c.modo, t);
    EXPECT_FALSE(m().ErrorBaseDatos);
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
        t[i][0] = "Apellidos";
        t[i][1] = QString::number(i);
    }
    t[100][0] = "NoSuchColumn"; // row 100 is never read
    m().GuardarRegistro1(0, 100, -1, t);
    EXPECT_FALSE(m().ErrorBaseDatos);
    EXPECT_EQ(scalar("SELECT Apellidos FROM Compositor"), "99"); // the later row of a column wins
}

TEST_F(RecordWriterTest, RefreshesAndStandsOnTheFirstRow) {
    seed(3);
    composers().MoveLast();
    m().GuardarRegistro1(0, 1, -1, campos({{"Apellidos", "Ravel"}}));
    EXPECT_EQ(composers().RecordCount(), 4);
    EXPECT_EQ(composers().AbsolutePosition(), 0);
    composers().MoveLast();
    EXPECT_EQ(composers().fieldText("Apellidos"), "Ravel");
}

TEST_F(RecordWriterTest, AChangedRowLeavesAFilteredSet) {
    seed(2);
    composers().setRecordSource("SELECT * FROM Compositor WHERE Apellidos LIKE 'c*'");
    composers().Refresh();
    m().GuardarRegistro1(0, 1, 0, campos({{"Apellidos", "Zelenka"}}));
    EXPECT_EQ(composers().RecordCount(), 1);
}

TEST_F(RecordWriterTest, FailuresSetTheFlagKeepTheNumberAndStoreNothing) {
    seed(1);
    const std::vector<std::tuple<const char*, std::function<void()>, int, const char*>> cases = {
        {"unknown column",
         [&] {
             m().GuardarRegistro1(0, 2, -1, campos({{"Apellidos", "x"}, {"Edad", "3"}}));
         },
         ErrNo::ItemNotFound, "c1"},
        {"text in a number",
         [&] {
             m().GuardarRegistro1(0, 2, -1, campos({{"Apellidos", "x"}, {"Fecha1", "abc"}}));
         },
         ErrNo::DataTypeConversion, "c1"},
        {"no such data control",
         [&] {
             m().GuardarRegistro1(10, 1, -1, campos({{"Apellidos", "x"}}));
         },
         ErrNo::SubscriptOutOfRange, "c1"},
        {"no such data control II",
         [&] {
             m().GuardarRegistro2(7, 1, -1, campos({{"Instrumento", "x"}}));
         },
         ErrNo::SubscriptOutOfRange, "c1"},
        {"disk full on insert",
         [&] {
             ctx->db.faultHook = [](const QString& s) { return s.startsWith("INSERT") ? SQLITE_FULL : 0; };
             m().GuardarRegistro1(0, 1, -1, campos({{"Apellidos", "x"}}));
         },
         SQLITE_FULL, "c1"},
        {"remover fails",
         [&] {
             ctx->db.faultHook = [](const QString& s) {
                 return s.startsWith("DELETE") ? SQLITE_IOERR_WRITE : 0;
             };
             composers().Refresh();
             m().EliminarRegistro1(0);
         },
         SQLITE_IOERR_WRITE, "c1"},
    };
    for (const auto& [name, call, number, rows] : cases) {
        SCOPED_TRACE(name);
        ctx->db.faultHook = nullptr;
        m().ErrorBaseDatos = false;
        m().NumeroErrorBaseDatos = 0;
        call();
        ctx->db.faultHook = nullptr;
        EXPECT_TRUE(m().ErrorBaseDatos);
        EXPECT_EQ(m().NumeroErrorBaseDatos, number);
        EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), rows);
        EXPECT_TRUE(platform.messages.empty());
    }
}

TEST_F(RecordWriterTest, AFailedRefreshComesAfterTheRowIsStored) {
    seed(1);
    ctx->db.faultHook = [](const QString& s) {
        return s.startsWith("SELECT \"Compositor\".rowid") || s.startsWith("SELECT rowid") ? SQLITE_IOERR_READ
                                                                                           : 0;
    };
    m().GuardarRegistro1(0, 1, -1, campos({{"Apellidos", "kept"}}));
    ctx->db.faultHook = nullptr;
    EXPECT_TRUE(m().ErrorBaseDatos);
    EXPECT_TRUE(m().lastWriteStored);
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), "c1,kept");
}

TEST_F(RecordWriterTest, FlagStaysUntilTheCallerClearsIt) {
    seed(1);
    m().GuardarRegistro1(0, 1, -1, campos({{"Nope", "x"}}));
    m().GuardarRegistro1(0, 1, -1, campos({{"Apellidos", "ok"}}));
    EXPECT_TRUE(m().ErrorBaseDatos);
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), "c1,ok");
}

TEST_F(RecordWriterTest, RemoverDeletesMovesOnAndSaysWhenNothingIsChosen) {
    seed(2);
    composers().MoveLast();
    m().EliminarRegistro1(0);
    EXPECT_FALSE(m().ErrorBaseDatos);
    EXPECT_TRUE(composers().Eof());
    EXPECT_EQ(composers().RecordCount(), 1);
    m().EliminarRegistro1(0); // nothing current any more
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "A record has been not chosen.");
    EXPECT_EQ(platform.messages[0].style, 16);
    EXPECT_EQ(platform.messages[0].title, "Tavorindela (1.01 EN)");
    EXPECT_FALSE(m().ErrorBaseDatos);
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), "c1");
    // Records II uses the same message.
    ctx->formBasesDatos2.Data(0).Refresh();
    m().EliminarRegistro2(0);
    EXPECT_EQ(platform.messages.size(), 2u);
}

TEST_F(RecordWriterTest, InternetUrlIsWrittenAsUrl) {
    m().GuardarRegistro2(6, 2, -1, campos({{"Titulo", "Label"}, {"Url", "http://www.example.org"}}));
    EXPECT_FALSE(m().ErrorBaseDatos);
    ctx->formBasesDatos2.Data(6).MoveFirst();
    EXPECT_EQ(ctx->formBasesDatos2.boundText("BDReg2IntUrl"), "http://www.example.org");
}

TEST_F(RecordWriterTest, RelationTablesAppendWithoutAPriorRefresh) {
    m().GuardarRegistro1(7, 2, -1, campos({{"IdGrabacion", "1"}, {"IdDirector", "5"}}));
    m().GuardarRegistro1(7, 2, -1, campos({{"IdGrabacion", "1"}, {"IdDirector", "3"}}));
    EXPECT_FALSE(m().ErrorBaseDatos);
    EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector ORDER BY Id").join(','), "5,3");
}

} // namespace
