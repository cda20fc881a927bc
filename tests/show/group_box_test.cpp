#include "show_fixture.h"
#include "support/hang_watch.h"
#include "windows/common/fields.h"
#include "windows/show/group_box.h"

#include <QTableWidget>

namespace {

class GroupBoxTest : public ShowTest {
  protected:
    void seedConductors(int n) {
        for (int i = 1; i <= n; ++i)
            sql(QStringLiteral("INSERT INTO Director (Nombre, Apellidos) VALUES ('%1', 'C%2')")
                    .arg(i == 2 ? QString() : QStringLiteral("N%1").arg(i))
                    .arg(i));
    }
    void seedPerformers(int n) {
        for (int i = 1; i <= n; ++i)
            sql(QStringLiteral(
                    "INSERT INTO Interprete (Nombre, Apellidos, Instrumento) VALUES ('N%1', 'P%1', '%2')")
                    .arg(i)
                    .arg(i == 1 ? QString() : QStringLiteral("Cello")));
    }
    QTableWidget* grid(int n) { return c<QTableWidget>(n, "MSFlexGrid1"); }
    QStringList rows(int n) {
        QStringList out;
        for (int r = 0; r < grid(n)->rowCount(); ++r)
            out << grid(n)->item(r, 0)->text() + '|' + grid(n)->item(r, 1)->text();
        return out;
    }
    // The entries of a link list, up to its end, and the link of the slot that ends it.
    template <size_t N> QStringList entries(const std::array<LinkSlot, N>& list) {
        QStringList out;
        const int n = linkListLength(list);
        for (int i = 0; i < n; ++i)
            out << list[i].text + '|' + linkShown(list[i].link);
        if (n < static_cast<int>(N)) out << "end " + linkShown(list[n].link);
        for (size_t i = n + 1; i < N; ++i)
            if (list[i].link.linked()) out << QStringLiteral("stray %1").arg(i);
        return out;
    }
    void add(int n) { click(n, QStringLiteral("BtnAñadirGrupo")); }
    void remove(int n) { click(n, "BtnEliminarGrupo"); }
    bool addEnabled(int n) { return ownEnabled(n, QStringLiteral("BtnAñadirGrupo")); }
    LinkSet& addSide() { return ctx->module1.EnlacesAnadir; }
    LinkSet& showSide() { return ctx->module1.EnlacesMostrar; }
};

TEST_F(GroupBoxTest, AddingAndRemovingKeepsTheGridAndTheAddSideListEqual) {
    seedConductors(3);
    restart();
    open(18);
    EXPECT_EQ(grid(18)->rowCount(), 0);
    add(18);
    scrollTo(18, 2);
    add(18);
    add(18); // the same conductor again: nothing, and no message
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(rows(18), QStringList({"N1 C1|1", " C2|2"}));
    EXPECT_EQ(entries(addSide().GrupoDirector), QStringList({"N1 C1|1", " C2|2", "end none"}));
    EXPECT_EQ(entries(showSide().GrupoDirector), QStringList({"end none"}));
    // "Remove" right after a refused duplicate takes out that conductor's row.
    scrollTo(18, 1);
    add(18);
    remove(18);
    EXPECT_EQ(entries(addSide().GrupoDirector), QStringList({" C2|2", "end none"}));
    scrollTo(18, 3);
    add(18);
    scrollTo(18, 1);
    add(18);
    EXPECT_EQ(rows(18), QStringList({" C2|2", "N3 C3|3", "N1 C1|1"}));
    // A clicked row is the one removed; with no click since the last change, the last row.
    const QRect firstRow = grid(18)->visualItemRect(grid(18)->item(0, 0));
    QTest::mouseClick(grid(18)->viewport(), Qt::LeftButton, {}, firstRow.center());
    remove(18);
    EXPECT_EQ(rows(18), QStringList({"N3 C3|3", "N1 C1|1"}));
    remove(18);
    EXPECT_EQ(rows(18), QStringList({"N3 C3|3"}));
    // One row goes whatever is selected; an empty group only writes the end marker again.
    remove(18);
    EXPECT_EQ(grid(18)->rowCount(), 0);
    EXPECT_EQ(entries(addSide().GrupoDirector), QStringList({"end none"}));
    remove(18);
    EXPECT_EQ(entries(addSide().GrupoDirector), QStringList({"end none"}));
}

TEST_F(GroupBoxTest, TheGroupSurvivesClosingAndReopeningTheWindow) {
    seedConductors(3);
    restart();
    open(18);
    for (int i : {3, 1, 2}) {
        scrollTo(18, i);
        add(18);
    }
    open(15);
    open(18);
    EXPECT_EQ(rows(18), QStringList({"N3 C3|3", "N1 C1|1", " C2|2"}));
    // With no click since, "Remove" takes the last.
    remove(18);
    EXPECT_EQ(rows(18), QStringList({"N3 C3|3", "N1 C1|1"}));
}

// By keys: the arrows move the row that Remove takes, and the grid shows it while it has the focus.
TEST_F(GroupBoxTest, TheRowRemoveTakesIsMovedByArrowsAndShown) {
    seedConductors(3);
    restart();
    QWidget* area = ctx->clientArea();
    area->show();
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
    open(18);
    for (int i : {1, 2, 3}) {
        scrollTo(18, i);
        add(18);
    }
    grid(18)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid(18), Qt::Key_Up);
    ASSERT_EQ(grid(18)->currentRow(), 1);
    const auto rowColour = [&](const QImage& shot, int row) {
        const QRect r = grid(18)->visualRect(grid(18)->model()->index(row, 0));
        return QColor(shot.pixel(r.right() - 4, r.center().y()));
    };
    const QImage focused = grid(18)->viewport()->grab().toImage();
    EXPECT_EQ(rowColour(focused, 1), vbColor(Fields::CurrentRowBack));
    EXPECT_EQ(rowColour(focused, 2), vbColor(Fields::LightGrey));
    remove(18);
    EXPECT_EQ(rows(18), QStringList({"N1 C1|1", "N3 C3|3"}));
}

TEST_F(GroupBoxTest, TheTenthConductorReachesTheLimit) {
    seedConductors(11);
    restart();
    open(18);
    for (int i = 1; i <= 10; ++i) {
        scrollTo(18, i);
        add(18);
        if (i < 10) {
            EXPECT_TRUE(platform.messages.empty());
        }
    }
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.lastText(), "10 Conductors Maximum.");
    EXPECT_EQ(platform.lastStyle(), 48);
    EXPECT_FALSE(addEnabled(18));
    EXPECT_EQ(linkListLength(addSide().GrupoDirector), 10);
    // Full when the window opens again: "Add" stays off until a row goes.
    open(18);
    EXPECT_EQ(grid(18)->rowCount(), 10);
    EXPECT_FALSE(addEnabled(18));
    scrollTo(18, 11);
    EXPECT_FALSE(addEnabled(18));
    remove(18);
    EXPECT_TRUE(addEnabled(18));
    add(18);
    EXPECT_EQ(grid(18)->item(9, 1)->text(), "11");
    EXPECT_EQ(platform.messages.size(), 2u);
}

TEST_F(GroupBoxTest, TheHundredthPerformerAndTheCountLabel) {
    seedPerformers(101);
    restart();
    open(19);
    EXPECT_EQ(text(19, "LabNumeroInterpretes"), "");
    add(19);
    EXPECT_EQ(rows(19).front(), "N1 P1, |1"); // no instrument: a trailing ", "
    EXPECT_EQ(text(19, "LabNumeroInterpretes"), "1");
    for (int i = 2; i <= 100; ++i) {
        scrollTo(19, i);
        add(19);
    }
    EXPECT_EQ(text(19, "LabNumeroInterpretes"), "100");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.lastText(), "100 Performers Maximum.");
    EXPECT_FALSE(addEnabled(19));
    EXPECT_EQ(linkListLength(addSide().GrupoInterprete), 100);
    EXPECT_EQ(addSide().GrupoInterprete[100].link, RecordLink::none());
    EXPECT_EQ(addSide().GrupoInterprete[99].text, "N100 P100, Cello");
    // Emptied row by row, the label ends empty.
    for (int i = 0; i < 100; ++i)
        remove(19);
    EXPECT_EQ(text(19, "LabNumeroInterpretes"), "");
    EXPECT_EQ(entries(addSide().GrupoInterprete), QStringList({"end none"}));
}

TEST_F(GroupBoxTest, WhileTheRecordingEditsItsLinksOnlyTheShowSideChanges) {
    seedConductors(2);
    restart();
    ctx->module1.EditandoEnlaces = true;
    showSide().GrupoDirector[0] = {"Known", RecordLink::to(7)};
    open(18);
    EXPECT_EQ(rows(18), QStringList({"Known|7"}));
    add(18);
    EXPECT_EQ(entries(showSide().GrupoDirector), QStringList({"Known|7", "N1 C1|1", "end none"}));
    EXPECT_EQ(entries(addSide().GrupoDirector), QStringList({"end none"}));
    // An accepted modification drops the Add side only; the grid is refilled at the next load.
    addSide().GrupoDirector[0] = {"Pending", RecordLink::to(2)};
    click(18, "BtnModificar");
    click(18, "BtnGuardar");
    EXPECT_EQ(grid(18)->rowCount(), 0);
    EXPECT_EQ(entries(addSide().GrupoDirector), QStringList({"end none"}));
    EXPECT_EQ(linkListLength(showSide().GrupoDirector), 2);
    scrollTo(18, 2);
    EXPECT_EQ(grid(18)->rowCount(), 2);
}

TEST_F(GroupBoxTest, AnAcceptedChangeDropsTheGroupARefusedOneKeepsIt) {
    seedConductors(11);
    restart();
    open(18);
    for (int i = 1; i <= 10; ++i) {
        scrollTo(18, i);
        add(18);
    }
    EXPECT_FALSE(addEnabled(18));
    // Refused for a blank surname: the group stays.
    click(18, "BtnModificar");
    retype(18, "TxtApellidos", "");
    click(18, "BtnGuardar");
    EXPECT_EQ(grid(18)->rowCount(), 10);
    click(18, "BtnDeshacer");
    EXPECT_EQ(grid(18)->rowCount(), 10);
    // A failed write keeps it too.
    click(18, "BtnModificar");
    retype(18, "TxtNombre", "Claudio");
    ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("UPDATE") ? 13 : 0; };
    click(18, "BtnGuardar");
    ctx->db.faultHook = nullptr;
    EXPECT_EQ(linkListLength(addSide().GrupoDirector), 10);
    // Accepted: empty, and "Add" on again.
    click(18, "BtnGuardar");
    EXPECT_EQ(grid(18)->rowCount(), 0);
    EXPECT_EQ(grid(18)->columnCount(), 0);
    EXPECT_EQ(entries(addSide().GrupoDirector), QStringList({"end none"}));
    EXPECT_TRUE(addEnabled(18));
    // A removal drops it as well.
    add(18);
    click(18, "BtnEliminar");
    click(18, "BtnGuardar");
    EXPECT_EQ(grid(18)->rowCount(), 0);
    EXPECT_EQ(linkListLength(addSide().GrupoDirector), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Director"), "10");
}

TEST_F(GroupBoxTest, AddDoesNothingWithoutARecordShown) {
    seedConductors(1);
    restart();
    addSide().GrupoDirector[0] = {"Kept", RecordLink::to(5)};
    DataControl& d = data(18);
    d.setRecordSource("SELECT * FROM Director WHERE Apellidos = 'nobody'");
    d.Refresh();
    open(18);
    EXPECT_EQ(rows(18), QStringList({"Kept|5"}));
    add(18);
    EXPECT_EQ(rows(18), QStringList({"Kept|5"}));
    // The only conductor removed: the window is empty and "Add" does nothing.
    d.setRecordSource("Director");
    d.Refresh();
    open(18);
    click(18, "BtnEliminar");
    click(18, "BtnGuardar");
    EXPECT_EQ(state(18).Cont, 0);
    add(18);
    EXPECT_EQ(grid(18)->rowCount(), 0);
}

TEST_F(GroupBoxTest, TheOrchestraIsListedUnderTheNameInUse) {
    sql("INSERT INTO Orquesta (OrqGrpCor, Nombre) VALUES ('2', 'Il Giardino'), ('3', 'Monteverdi Choir')");
    restart();
    open(17);
    add(17);
    scrollTo(17, 2);
    add(17);
    EXPECT_EQ(rows(17), QStringList({"Il Giardino|1", "Monteverdi Choir|2"}));
    EXPECT_EQ(entries(addSide().GrupoOrquesta),
              QStringList({"Il Giardino|1", "Monteverdi Choir|2", "end none"}));
    // The display text is taken from the boxes as they are while modifying.
    scrollTo(17, 1);
    click(17, "BtnModificar");
    retype(17, "TxtNombreGrupo", "  ");
    QTest::keyClicks(box(17, "TxtNombreCoro"), "Edited");
    remove(17);
    remove(17);
    add(17);
    EXPECT_EQ(rows(17), QStringList({"Edited|1"}));
}

// A conductor whose record the window could not read is never put in the group: Add reads it again, and is
// refused with the failure's sentence while it cannot be read.
TEST_F(GroupBoxTest, AddRefusesARecordTheWindowCouldNotRead) {
    seedConductors(3);
    restart();
    open(18);
    add(18);
    const QString row = "SELECT * FROM \"Director\" WHERE rowid=?";
    ctx->db.faultHook = [&](const QString& sql) { return sql == row ? SQLITE_IOERR_READ : 0; };
    // The window opened again on the second conductor.
    window(18).unload();
    state(18).Posicion = 2;
    open(18);
    expectDatabaseError(SQLITE_IOERR_READ);
    ASSERT_EQ(text(18, "TxtApellidos"), "");
    add(18);
    expectDatabaseError(SQLITE_IOERR_READ);
    EXPECT_EQ(rows(18), QStringList({"N1 C1|1"}));
    EXPECT_EQ(entries(addSide().GrupoDirector), QStringList({"N1 C1|1", "end none"}));
    // Readable again, the record is read and added.
    ctx->db.faultHook = nullptr;
    add(18);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(rows(18), QStringList({"N1 C1|1", " C2|2"}));
}

} // namespace
