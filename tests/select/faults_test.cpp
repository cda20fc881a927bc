// Queries the database refuses, and input that must never change what a query does: the message, the
// way back to the whole table, and counters and kept state that describe the set in force.
#include "select_fixture.h"

namespace {

class SelectFaultsTest : public SelectTest {
  protected:
    void SetUp() override {
        SelectTest::SetUp();
        sql("INSERT INTO Compositor (Nombre, Apellidos, Fecha1) VALUES ('Sergei', 'Rachmaninov', 1873), "
            "('Ivan', 'Ovchinnikov', 1650), ('Jo', 'Dowland', 1563), ('Liam', 'O''Neil', 1900)");
        restart();
    }
    QString allRows() {
        return column("SELECT group_concat(Id || quote(Nombre) || quote(Apellidos) || Fecha1, ',') FROM "
                      "Compositor")
            .join("");
    }
    // A first accepted selection: Surname Contains ov, sorted by Date 1 descending.
    void acceptFirstSelection() {
        open(8);
        click("BtnNueva");
        addFilter("", "Surname", "Contains", "ov");
        sortBy("Date 1", "Descending");
        click("BtnAceptar");
        ASSERT_EQ(state(8).ContSel, 2);
        state(8).Posicion = 2;
    }
    // Then a selection being built with the given last filter, accepted.
    void acceptRefused(const QString& field, const QString& criterion, const QString& value) {
        click("BtnNueva");
        addFilter("", "Date 1", "Bigger than", "1000");
        addFilter("AND", field, criterion, value);
        click("BtnAceptar");
    }
    void expectWholeTableInForce() {
        EXPECT_EQ(data(8).RecordSource(), "SELECT * FROM Compositor ");
        EXPECT_EQ(data(8).RecordCount(), 4);
        EXPECT_EQ(data(8).AbsolutePosition(), 0);
        const KindState& s = state(8);
        expectKeptSelection(s, {.ContSel = 4});
        EXPECT_EQ(s.Posicion, 1);
        EXPECT_EQ(s.MemoSelOpcionSQL, "");
        EXPECT_EQ(s.MemoSelCampoOrden, -1);
        EXPECT_EQ(s.MemoSelCriterioOrden, -1);
        EXPECT_EQ(text("LabNumReg"), "4");
        EXPECT_EQ(text("LabNumFiltros"), "0");
        EXPECT_EQ(text("LabNumRegFiltros"), "0");
        EXPECT_EQ(text("LabOpcionSQL"), "");
        EXPECT_TRUE(lines().isEmpty());
        EXPECT_EQ(pattern(), "BtnNueva BtnTodo");
        EXPECT_EQ(text("ComboCampoOrden"), "              FIELD");
        EXPECT_EQ(text("ComboCriterioOrden"), "Historical");
        EXPECT_TRUE(window(8).Condicion.isEmpty());
        EXPECT_TRUE(window(8).CampoOrden.isEmpty());
    }
};

TEST_F(SelectFaultsTest, AnUnclosedBracketIsReportedAndTheKindFallsBackToTheWholeTable) {
    const QString before = allRows();
    acceptFirstSelection();
    acceptRefused("Surname", "Contains", "[ab");
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith("Has occurred Error: ")) << messages[0].text.toStdString();
    EXPECT_NE(messages[0].text, "Has occurred Error: 0");
    EXPECT_EQ(messages[0].style, 16);
    expectWholeTableInForce();
    EXPECT_EQ(allRows(), before);

    // Reopened, the window shows the whole table with no filters, and can start again.
    open(8);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(text("LabNumReg"), "4");
    click("BtnNueva");
    addFilter("", "Surname", "Contains", "[a-d]");
    click("BtnAceptar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(found(8, "Apellidos"), QStringList({"Rachmaninov", "Ovchinnikov", "Dowland"}));
}

TEST_F(SelectFaultsTest, AQueryTooComplexSaysSo) {
    acceptFirstSelection();
    // The engine's limit on nested expressions, lowered so that a few filters reach it.
    sqlite3_limit(ctx->db.handle(), SQLITE_LIMIT_EXPR_DEPTH, 4);
    click("BtnNueva");
    addFilter("", "Date 1", "Bigger than", "1000");
    for (int i = 0; i < 5; ++i)
        addFilter("OR", "Date 1", "Bigger than", "1000");
    click("BtnAceptar");
    expectOneMessage("Too Complex.", 16);
    expectWholeTableInForce();
}

TEST_F(SelectFaultsTest, WhenEvenTheWholeTableCannotBeReadTheSelectionInForceStays) {
    acceptFirstSelection();
    click("BtnNueva");
    addFilter("", "Surname", "Contains", "o");
    const KindState building = state(8);
    ctx->db.faultHook = [](const QString& s) { return s.startsWith("SELECT") ? SQLITE_IOERR_READ : 0; };
    click("BtnAceptar");
    ctx->db.faultHook = nullptr;
    // The Accept's failure is told once; the failed read of the whole table is not told again.
    expectDatabaseError(SQLITE_IOERR_READ);
    // The set of the first selection is still the one in force, and its counters say so.
    EXPECT_EQ(data(8).RecordSource(),
              "SELECT * FROM Compositor WHERE Apellidos LIKE '*ov*' ORDER BY Fecha1 DESC");
    EXPECT_EQ(data(8).RecordCount(), 2);
    EXPECT_EQ(state(8).ContSel, 2);
    EXPECT_EQ(state(8).ContFil, 1);
    EXPECT_EQ(state(8).MemoSelCampoOrden, 2);
    EXPECT_EQ(pattern(), "BtnNueva BtnTodo");
    // Nothing else was accepted: the selection being built is kept as it was.
    expectKeptSelection(state(8), {.ContSel = 2,
                                   .ContFil = 1,
                                   .MemoSelNT = 0,
                                   .MemoSelValorFiltro = building.MemoSelValorFiltro,
                                   .MemoSelLista = building.MemoSelLista});
    EXPECT_EQ(state(8).MemoSelOpcionSQL, building.MemoSelOpcionSQL);
}

// A file that went bad under the program is told as every window tells it, with the sentence that says so.
TEST_F(SelectFaultsTest, AQueryOnAFileThatChangedSaysSo) {
    acceptFirstSelection();
    click("BtnNueva");
    addFilter("", "Surname", "Contains", "o");
    touchCatalogue();
    ctx->db.faultHook = [](const QString& s) { return s.contains("'*o*'") ? SQLITE_CORRUPT : 0; };
    click("BtnAceptar");
    ctx->db.faultHook = nullptr;
    expectFileChangedMessage(11);
    expectWholeTableInForce();
}

TEST_F(SelectFaultsTest, QuotesAndInjectionAttemptsAreData) {
    const QString before = allRows();
    struct Case {
        QString field, criterion, value;
        QStringList found;
    };
    const Case cases[] = {
        {"Surname", "Same as", "O'Neil", {"O'Neil"}},
        {"Surname", "Contains", "'", {"O'Neil"}},
        {"Surname", "Same as", "x' OR 'a'='a", {}},
        {"Surname", "Same as", "'; DROP TABLE Compositor; --", {}},
        {"Surname",
         "Does not contain",
         "x') OR ('1'='1",
         {"Rachmaninov", "Ovchinnikov", "Dowland", "O'Neil"}},
        {"Date 1", "Same as", "1 OR 1=1", {}},
        {"Date 1", "Bigger than", "0) OR (1=1", {"Rachmaninov", "Ovchinnikov", "Dowland", "O'Neil"}},
        {"Surname", "Same as", QString(75, '\''), {}},
        {"Surname", "Contains", "%", {}},
        {"Surname", "Contains", "_", {}},
    };
    open(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        click("BtnNueva");
        addFilter("", c.field, c.criterion, c.value);
        EXPECT_EQ(lines().last(), "'" + c.value.left(50) + "'");
        click("BtnAceptar");
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(found(8, "Apellidos"), c.found);
        EXPECT_EQ(state(8).MemoSelValorFiltro, c.field + " " + c.criterion + " '" + c.value.left(50) + "'");
    }
    EXPECT_EQ(allRows(), before);
    EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name = 'Compositor'"), "1");
}

// What cannot reach the query text as typed is dropped from a pasted value, as "#" is: NUL and a surrogate
// without its partner. A character outside the basic plane (a surrogate pair) is kept.
TEST_F(SelectFaultsTest, APastedValueLosesWhatTheQueryCannotTake) {
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    sql("INSERT INTO Compositor (Apellidos) VALUES ('Ba" + clef + "ch')");
    restart();
    const QString before = allRows();
    struct Case {
        QString pasted, criterion, value;
        QStringList found;
    };
    const QChar high(0xD834), low(0xDD1E);
    const Case cases[] = {
        {QStringLiteral("Dow") + QChar(0) + "land", "Same as", "Dowland", {"Dowland"}},
        {QString(QChar(0)) + "ov" + QChar(0), "Contains", "ov", {"Rachmaninov", "Ovchinnikov"}},
        {QStringLiteral("Dow") + high + "land", "Same as", "Dowland", {"Dowland"}},
        {QStringLiteral("O'Neil") + low, "Same as", "O'Neil", {"O'Neil"}},
        {QString(low) + high + "#ov", "Contains", "ov", {"Rachmaninov", "Ovchinnikov"}},
        {clef, "Contains", clef, {"Ba" + clef + "ch"}},
    };
    open(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        click("BtnNueva");
        choose("ComboCampo", "Surname");
        choose("ComboCriterio", c.criterion);
        pasteValue(c.pasted);
        EXPECT_EQ(text("TxtValFiltro"), c.value);
        press("BtnAnadir");
        EXPECT_EQ(lines().last(), "'" + c.value + "'");
        click("BtnAceptar");
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(found(8, "Apellidos"), c.found);
        EXPECT_EQ(state(8).MemoSelValorFiltro, "Surname " + c.criterion + " '" + c.value + "'");
    }
    EXPECT_EQ(allRows(), before);
}

TEST_F(SelectFaultsTest, ValuesOfNumericFieldsGoUnquotedOnlyAsPlainNumbers) {
    struct Case {
        QString value, term;
    };
    const Case cases[] = {
        {"1700", "Fecha1 > 1700"},  {" 1700 ", "Fecha1 >  1700 "}, {"+1700.5", "Fecha1 > +1700.5"},
        {"17th", "Fecha1 > -1"},    {"1e3", "Fecha1 > -1"},        {"1,700", "Fecha1 > -1"},
        {"1.700,0", "Fecha1 > -1"}, {"$1700", "Fecha1 > -1"},      {"&H10", "Fecha1 > -1"},
        {"(5)", "Fecha1 > -1"},
    };
    open(8);
    for (const Case& c : cases) {
        click("BtnNueva");
        addFilter("", "Date 1", "Bigger than", c.value);
        EXPECT_EQ(window(8).Condicion, c.term) << c.value.toStdString();
        EXPECT_EQ(lines().last(), "'" + c.value + "'");
    }
    click("BtnAceptar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(state(8).ContSel, 4);
}

} // namespace

namespace {

TEST_F(SelectTest, SeventyFiveQuotesAreAValueLikeAnyOther) {
    const QString quotes(75, '\'');
    QString stored = quotes;
    stored.replace("'", "''");
    sql("INSERT INTO Obra (Nombre, Autor) VALUES ('Sonata', 'Haydn'), ('" + stored + "', 'Anon')");
    restart();
    open(9);
    for (const char* criterion : {"Same as", "Contains"}) {
        click("BtnNueva");
        addFilter("", "Work", criterion, quotes + "x"); // the 76th character is not taken
        EXPECT_EQ(lines().last(), "'" + quotes + "'");
        click("BtnAceptar");
        EXPECT_TRUE(takeMessages().empty()) << criterion;
        EXPECT_EQ(found(9, "Autor"), QStringList({"Anon"})) << criterion;
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM Obra"), "2");
}

} // namespace
