/*
 * Drives the Show - Edit windows through removals and modifications, some on a filtered selection
 * and some with a database error injected, and checks that the counters, the position, the boxes
 * and the stored rows still agree. A test seeds rows and restarts the program, may narrow the
 * selection or set a kept position, opens a window, then clicks Modify or Remove followed by
 * Accept. Failures come from a hook on the shared database object that picks statements by how
 * their SQL starts, so it has to be set before the Accept and cleared before a retry.
 */
#include "show_fixture.h"

#include <sqlite3.h>

namespace {

// Paths where the stored state and what the window shows could part ways.
class FaultsTest : public ShowTest {
  protected:
    // Leaves composers S1 to Sn and four halls, three of them in Wien and one in Graz, and
    // restarts the program afterwards. Filters must be applied after this call, since they act on
    // the running program's state.
    void seedComposers(int n) {
        for (int i = 1; i <= n; ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Nombre, Apellidos) VALUES ('N%1', 'S%1')").arg(i));
        sql("INSERT INTO Escenario (Escenario, Ciudad) VALUES ('Hall A', 'Wien'), ('Hall B', 'Wien'), "
            "('Hall C', 'Graz'), ('Hall D', 'Wien')");
        restart();
    }
    // A filtered selection, as the Select window leaves it.
    void select(int n, const QString& query) {
        // The count is taken after Refresh, so that ContSel matches the new query. Posicion is
        // left alone: a test that needs a particular or out-of-range position sets it itself
        // before opening the window.
        DataControl& d = data(n);
        d.setRecordSource(query);
        d.Refresh();
        state(n).ContSel = d.RecordCount();
        state(n).ContFil = 1;
    }
};

TEST_F(FaultsTest, RemovingWithAKeptPositionBeyondAShrunkSelectionCountsTheRemoval) {
    seedComposers(5);
    select(15, "SELECT * FROM Compositor WHERE Id <= 3");
    state(15).Posicion = 5; // kept from the whole table
    open(15);
    // Position 5 does not exist among three records, so the window falls back to the last one, S3.
    ASSERT_EQ(text(15, "TxtApellidos"), "S3");
    click(15, "BtnEliminar");
    click(15, "BtnGuardar");
    // Only the confirmation: no error for a removal that was done.
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor"), QStringList({"S1", "S2", "S4", "S5"}));
    KindState& s = state(15);
    EXPECT_EQ(s.ContEli, 1);
    EXPECT_EQ(text(15, "LabNumRegEliminados"), "1");
    // The table goes from 5 to 4 and the selection from 3 to 2. The position follows the shrunken
    // selection to 2, its new last record.
    EXPECT_EQ(s.Cont, 4);
    EXPECT_EQ(s.ContSel, 2);
    EXPECT_EQ(text(15, "LabNumRegSeleccion"), "2");
    EXPECT_EQ(s.Posicion, 2);
    EXPECT_EQ(text(15, "TxtApellidos"), "S2");
    EXPECT_FALSE(tabsLocked());
    // Records II alike.
    select(46, "SELECT * FROM Escenario WHERE Ciudad = 'Wien'");
    state(46).Posicion = 4;
    open(46);
    // Wien selects Halls A, B and D, so position 4 falls back to the third record, Hall D.
    ASSERT_EQ(text(46, "TxtEscenario"), "Hall D");
    click(46, "BtnEliminar");
    click(46, "BtnGuardar");
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(state(46).ContEli, 1);
    EXPECT_EQ(state(46).ContSel, 2);
    EXPECT_EQ(state(46).Posicion, 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Escenario WHERE Escenario = 'Hall D'"), "0");
}

TEST_F(FaultsTest, AModificationThatLeavesTheSelectionUpdatesItsCounters) {
    seedComposers(3);
    // All three surnames match the pattern. Zelenka will not, so accepting that name takes the
    // record out of the selection while its row stays in the table.
    select(15, "SELECT * FROM Compositor WHERE Apellidos LIKE 'S*'");
    state(15).Posicion = 3;
    open(15);
    click(15, "BtnModificar");
    retype(15, "TxtApellidos", "Zelenka");
    click(15, "BtnGuardar");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(scalar("SELECT Apellidos FROM Compositor WHERE Id = 3"), "Zelenka");
    // A reference to the live state: the checks after the second Accept below read the updated
    // counters through it. Here ContSel drops from 3 to 2, while Cont stays 3 because nothing was
    // deleted.
    KindState& s = state(15);
    EXPECT_EQ(s.ContSel, 2);
    EXPECT_EQ(text(15, "LabNumRegSeleccion"), "2");
    EXPECT_EQ(s.Posicion, 2);
    EXPECT_EQ(text(15, "TxtApellidos"), "S2");
    EXPECT_EQ(s.Cont, 3);
    // Removing now takes the record shown, and counts it.
    click(15, "BtnEliminar");
    click(15, "BtnGuardar");
    EXPECT_EQ(s.ContSel, 1);
    EXPECT_EQ(s.ContEli, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Compositor WHERE Apellidos = 'S2'"), "0");
    // The last record of a selection modified out of it: an empty window and an empty selection.
    select(46, "SELECT * FROM Escenario WHERE Ciudad = 'Graz'");
    open(46);
    click(46, "BtnModificar");
    retype(46, "TxtCiudad", "Linz");
    click(46, "BtnGuardar");
    EXPECT_EQ(state(46).ContSel, 0);
    // An empty selection keeps position 1, not 0.
    EXPECT_EQ(state(46).Posicion, 1);
    EXPECT_EQ(text(46, "TxtEscenario"), "");
    EXPECT_EQ(text(46, "LabNumRegSeleccion"), "0");
}

TEST_F(FaultsTest, AFailedAcceptKeepsWhatTheUserTyped) {
    seedComposers(2);
    for (int n : {15, 46}) {
        SCOPED_TRACE(n);
        open(n);
        const QString idBox = n == 15 ? "TxtApellidos" : "TxtEscenario";
        const QString before = text(n, idBox);
        click(n, "BtnModificar");
        retype(n, idBox, "Typed");
        // The hook sees the text of a statement: a nonzero code makes it fail with that code, 0
        // lets it run. Only the write fails here, so reads still work.
        ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("UPDATE") ? SQLITE_FULL : 0; };
        platform.messages.clear();
        click(n, "BtnGuardar");
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.lastText(), errorText(SQLITE_FULL, false, Stopped::Save));
        EXPECT_EQ(platform.lastStyle(), 16);
        EXPECT_EQ(text(n, idBox), "Typed");
        // The window is still modifying: Accept is offered, Remove is not, the box takes input and
        // the tabs stay locked.
        EXPECT_TRUE(ownEnabled(n, "BtnGuardar"));
        EXPECT_FALSE(ownEnabled(n, "BtnEliminar"));
        EXPECT_FALSE(box(n, idBox)->isReadOnly());
        EXPECT_TRUE(tabsLocked());
        EXPECT_FALSE(ctx->module1.ErrorBaseDatos);
        EXPECT_EQ(text(n, "LabNumRegEliminados"), "0");
        // The retry succeeds.
        ctx->db.faultHook = nullptr;
        click(n, "BtnGuardar");
        // Still the one message from the refused Accept, so the retry added none.
        EXPECT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(text(n, idBox), "Typed");
        EXPECT_FALSE(tabsLocked());
        EXPECT_TRUE(box(n, idBox)->isReadOnly());
        // Shows that the text really changed, otherwise the checks on "Typed" would prove nothing.
        EXPECT_NE(before, "Typed");
    }
    EXPECT_EQ(scalar("SELECT Apellidos FROM Compositor WHERE Id = 1"), "Typed");
    EXPECT_EQ(scalar("SELECT Escenario FROM Escenario WHERE Id = 1"), "Typed");
}

// The column behind a box of window n, taken from the first field that uses the box, or a null
// string when no field does.
QString kindColumn(int n, const QString& box) {
    for (const ShowField& f : ShowKinds::byNumber(n)->fields)
        if (f.box == box) return f.column;
    return QString();
}

TEST_F(FaultsTest, AFailedAcceptLeavesEmptyYearBoxesEmpty) {
    // Every kind with year boxes, a record whose years are 0 (shown empty), and a plain box to change.
    const std::pair<int, const char*> kinds[] = {
        {15, "TxtNombre"},      {16, "TxtOpus"},   {17, "TxtGenero"},     {18, "TxtNombre"},
        {19, "TxtInstrumento"}, {43, "TxtModelo"}, {44, "TxtPais"},       {45, "TxtActividad"},
        {46, "TxtCiudad"},      {47, "TxtISBN"},   {48, "TxtFrecuencia"}, {49, "TxtUrl"},
    };
    auto table = [](int n) {
        const ShowKind& kind = *ShowKinds::byNumber(n);
        return Kinds::byData(kind.group, kind.dataIndex).table;
    };
    for (const auto& [n, plain] : kinds) {
        // Columns written by several identifier fields are listed once. The insert names only
        // identifiers, leaving the years to their defaults.
        QStringList identifiers;
        for (const ShowField& f : ShowKinds::byNumber(n)->fields)
            if (f.def->identifier && f.writes() && !identifiers.contains(f.column)) identifiers << f.column;
        // Every identifier gets the text Id. With two columns the join gives Id', 'Id, and the
        // quotes in the template complete it to 'Id', 'Id'.
        sql(QStringLiteral("INSERT INTO %1 (%2) VALUES ('%3')")
                .arg(table(n), identifiers.join(", "), QStringList(identifiers.size(), "Id").join("', '")));
    }
    restart();
    for (const auto& [n, plain] : kinds) {
        SCOPED_TRACE(n);
        QStringList years, columns;
        for (const ShowField& f : ShowKinds::byNumber(n)->fields)
            if (f.isNumeric()) {
                years << f.box;
                columns << f.column;
            }
        // Without a numeric field the loops over the years would pass without checking anything.
        ASSERT_FALSE(years.isEmpty());
        open(n);
        click(n, "BtnModificar");
        retype(n, plain, "Typed");
        ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("UPDATE") ? SQLITE_FULL : 0; };
        platform.messages.clear();
        click(n, "BtnGuardar");
        ctx->db.faultHook = nullptr;
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.lastText(), errorText(SQLITE_FULL, false, Stopped::Save));
        for (const QString& year : years)
            EXPECT_EQ(text(n, year), "") << year.toStdString();
        EXPECT_EQ(text(n, plain), "Typed");
        EXPECT_TRUE(ownEnabled(n, "BtnGuardar")); // still modifying
        // The retry stores the empty years as 0.
        click(n, "BtnGuardar");
        EXPECT_EQ(platform.messages.size(), 1u);
        EXPECT_FALSE(ownEnabled(n, "BtnGuardar"));
        for (const QString& year : years)
            EXPECT_EQ(text(n, year), "") << year.toStdString();
        // This test inserts one row per kind, so the queries need no WHERE.
        for (const QString& column : columns)
            EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM %2").arg(column, table(n))), "0");
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM %2").arg(kindColumn(n, plain), table(n))), "Typed");
    }
}

TEST_F(FaultsTest, AFailedRemovalChangesNoCounter) {
    seedComposers(2);
    open(15);
    click(15, "BtnEliminar");
    // Set between Remove and Accept because the DELETE runs on Accept.
    ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("DELETE") ? SQLITE_IOERR : 0; };
    click(15, "BtnGuardar");
    ctx->db.faultHook = nullptr;
    EXPECT_EQ(platform.lastText(), errorText(SQLITE_IOERR));
    EXPECT_EQ(platform.lastStyle(), 16);
    KindState& s = state(15);
    EXPECT_EQ(s.ContEli, 0);
    EXPECT_EQ(s.Cont, 2);
    EXPECT_EQ(s.ContSel, 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Compositor"), "2");
    EXPECT_EQ(text(15, "TxtApellidos"), "S1");
    // Unlike a refused modification, a refused removal ends the edit: the window is back to
    // browsing, with Modify offered and Accept not.
    EXPECT_FALSE(tabsLocked());
    EXPECT_TRUE(ownEnabled(15, "BtnModificar"));
    EXPECT_FALSE(ownEnabled(15, "BtnGuardar"));
    EXPECT_FALSE(ctx->module1.ErrorBaseDatos);
}

} // namespace
