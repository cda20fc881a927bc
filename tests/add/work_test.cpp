// The Work Add window: its movements editor, the stored movement lists, the display name and the layout.
#include "add_fixture.h"

#include "data/errors.h"
#include "platform/units.h"
#include "windows/add/work_steps.h"

#include <QApplication>
#include <QClipboard>
#include <QTableWidget>

namespace {

// Drives the Work window's movements editor through its boxes, button and grid, then checks three
// places that must agree: the captions, the kept state and the newest row of Obra. A movement
// travels from four text boxes into a grid row and a running total, and Save turns the rows into
// '#'-terminated lists with the total in seconds. Most tests open the window, fill the editor with
// the fixture's helpers and save; a Save is preceded by a title and an author. The last test calls
// the list writer and reader directly, without a window.
struct Movement {
    const char* name;
    const char* hours;
    const char* minutes;
    const char* seconds;
};

class WorkAddTest : public AddTest {
  protected:
    AddWindow& openWork() {
        AddWindow& w = open(2);
        return w;
    }
    // Looked up through the current window on each call, so after a switch of window the helpers
    // reach the editor now showing rather than one remembered from before.
    MovementsEditor& editor() { return *current().work()->editor(); }
    QTableWidget* grid() { return editor().MSFlexGrid1; }
    void identify() {
        type("TxtNombre", "Sonata");
        type("TxtAutor", "Haydn");
    }
    // Expects the four boxes to be empty, as they are after an accepted movement. Text left by a
    // refused one has to be cleared first, or the new text joins it.
    void add(const Movement& m) {
        type("TxtMovimiento", m.name);
        type("TxtHoras", m.hours);
        type("TxtMinutos", m.minutes);
        type("TxtSegundos", m.seconds);
        click("BtnAMList");
    }
    QStringList row(int r) {
        QStringList out;
        // A cell without an item reads as an empty string, so a row that was never filled shows up
        // as a difference instead of a null dereference.
        for (int c = 0; c < grid()->columnCount(); ++c)
            out << (grid()->item(r, c) ? grid()->item(r, c)->text() : "");
        return out;
    }
    void doubleClickRow(int r) {
        // Pending layout work has to finish first, since the clicks are aimed at the rectangle the
        // cell has at that moment.
        QApplication::processEvents();
        // visualRect answers in the viewport's coordinates, which is why the mouse events go to
        // the viewport and not to the grid itself.
        const QRect cell = grid()->visualRect(grid()->model()->index(r, 0));
        // As the desktop delivers a double-click: press, release, double-click, release.
        QWidget* viewport = grid()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    QString stored(const QString& column) {
        // The newest Work comes first, so a test that saves several in a loop reads the one it has
        // just stored.
        return scalar("SELECT " + column + " FROM Obra ORDER BY Id DESC");
    }
};

// Each time is stored in whole seconds with a space before it and '#' after it: 7 min 5 s gives
// 7*60+5 = 425, one hour gives 3600, and the total 4025 is shown as 01:07:05. Hours are not folded
// into days or cut to two digits, so 712800 s reads 198:00:00. A Work with no movements stores a
// lone '#' in both lists.
TEST_F(WorkAddTest, MovementsAreStoredAsHashTerminatedListsWithTheirTotal) {
    struct Case {
        const char* what;
        std::vector<Movement> movements;
        const char* names;
        const char* times;
        const char* total;
        const char* count;
        const char* totalCaption;
    };
    const std::vector<Case> cases = {
        {"none", {}, "#", "#", "0", "0", ""},
        {"minutes and seconds, then an hour",
         {{"Allegro", "", "7", "5"}, {"Adagio", "1", "", ""}},
         "Allegro#Adagio#",
         " 425# 3600#",
         "4025",
         "2",
         "01:07:05"},
        {"seconds carried into minutes",
         {{"I", "", "", "40"}, {"II", "", "", "30"}, {"III", "", "", "50"}},
         "I#II#III#",
         " 40# 30# 50#",
         "120",
         "3",
         "00:02:00"},
        {"hours",
         {{"Act 1", "60", "", ""}, {"Act 2", "39", "", ""}},
         "Act 1#Act 2#",
         " 216000# 140400#",
         "356400",
         "2",
         "99:00:00"},
        {"more than 99 hours",
         {{"a", "99", "", ""}, {"b", "99", "", ""}},
         "a#b#",
         " 356400# 356400#",
         "712800",
         "2",
         "198:00:00"},
        {"leading zeros and blanks in a name",
         {{" Presto ", "00", "05", "09"}},
         " Presto #",
         " 309#",
         "309",
         "1",
         "00:05:09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWork();
        identify();
        for (const Movement& m : c.movements)
            add(m);
        EXPECT_EQ(grid()->rowCount(), static_cast<int>(c.movements.size()));
        // Before the first movement the caption is blank, although the count stored for such a
        // Work is 0.
        EXPECT_EQ(caption("TxtNumeroMovimientos"), c.movements.empty() ? "" : c.count);
        EXPECT_EQ(caption("TxtTotal"), c.totalCaption);
        click("BtnGuardar");
        // Taking the messages also empties the queue, so the next case counts its own alone.
        ASSERT_EQ(takeMessages().size(), 1u);
        EXPECT_EQ(stored("Movimientos"), c.names);
        EXPECT_EQ(stored("TiempoMovimientos"), c.times);
        EXPECT_EQ(stored("TiempoTotal"), c.total);
        EXPECT_EQ(stored("NumeroMovimientos"), c.count);
        // A successful Save also resets the editor; otherwise the rows and seconds of one case
        // would be added to the next.
        EXPECT_EQ(grid()->rowCount(), 0);
        EXPECT_EQ(caption("TxtTotal"), "");
        EXPECT_EQ(current().work()->movements.SegundosTotales, 0);
    }
}

// A Save refused because the Works' numbers have run out keeps the movements typed, with their total, and
// the same Save stores them once a number is free again.
TEST_F(WorkAddTest, MovementsAreKeptWhenTheWorksNumbersHaveRunOut) {
    // This is the largest 64-bit key, and SQLite refuses an insert into an AUTOINCREMENT table
    // once the sequence has reached it.
    sql("INSERT INTO sqlite_sequence (name, seq) VALUES ('Obra', 9223372036854775807)");
    openWork();
    identify();
    add({"Allegro", "", "7", "5"});
    add({"Adagio", "1", "", ""});
    click("BtnGuardar");
    expectDatabaseError(ErrNo::KeysRunOut, Stopped::Save);
    EXPECT_EQ(scalar("SELECT count(*) FROM Obra"), "0");
    EXPECT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(row(1), (QStringList{"Adagio", "1", "0", "0"}));
    EXPECT_EQ(caption("TxtTotal"), "01:07:05");
    EXPECT_EQ(text("TxtNombre"), "Sonata");
    // With its sequence row gone and the table still empty, SQLite numbers from the start again.
    // Nothing is retyped before the second Save, so what it stores can only come from what the
    // editor kept.
    sql("DELETE FROM sqlite_sequence WHERE name = 'Obra'");
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    EXPECT_EQ(stored("Movimientos"), "Allegro#Adagio#");
    EXPECT_EQ(stored("TiempoTotal"), "4025");
}

TEST_F(WorkAddTest, GridCellsHoldTheNumbersTyped) {
    openWork();
    add({"One", "", "05", ""});
    // Blank boxes become 0 and leading zeros go, so "05" is kept as 5.
    EXPECT_EQ(row(0), QStringList({"One", "0", "5", "0"}));
    // A minus sign only arrives by pasting: the cell keeps the absolute value.
    type("TxtMovimiento", "Two");
    QApplication::clipboard()->setText("-5");
    box("TxtSegundos")->paste();
    EXPECT_EQ(text("TxtSegundos"), "-5");
    click("BtnAMList");
    EXPECT_EQ(row(1), QStringList({"Two", "0", "0", "5"}));
    for (const char* b : {"TxtMovimiento", "TxtHoras", "TxtMinutos", "TxtSegundos"})
        EXPECT_EQ(text(b), "");
}

TEST_F(WorkAddTest, TheButtonRefusesWhatCannotBeAMovement) {
    openWork();
    struct Case {
        const char* what;
        Movement typed;
        const char* emptiedBox; // "" when nothing is emptied
    };
    const std::vector<Case> cases = {
        {"minutes above 59", {"x", "", "60", ""}, "TxtMinutos"},
        {"seconds above 59", {"x", "", "", "75"}, "TxtSegundos"},
        {"a name of blanks", {"   ", "1", "", ""}, ""},
        {"no name", {"", "", "3", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add(c.typed);
        // The grid stays empty through all the cases, because each refusal leaves no row behind
        // and shows no message.
        EXPECT_EQ(grid()->rowCount(), 0);
        if (*c.emptiedBox) {
            EXPECT_EQ(text(c.emptiedBox), "");
        }
        EXPECT_TRUE(takeMessages().empty());
        // A refusal can leave text in the other boxes, and the next case would type onto it.
        for (const char* b : {"TxtMovimiento", "TxtHoras", "TxtMinutos", "TxtSegundos"})
            box(b)->setTextFromCode(QString());
    }
    // The highest value each box takes is still accepted: 99 hours, 59 minutes and 59 seconds.
    add({"Largo", "99", "59", "59"});
    EXPECT_EQ(row(0), QStringList({"Largo", "99", "59", "59"}));
    EXPECT_EQ(caption("TxtTotal"), "99:59:59");
}

// '#' ends each name in the stored list, so one inside a name would split it in two when read
// back. It is dropped whether typed or pasted, and the rest of the text stays.
TEST_F(WorkAddTest, HashCannotEnterAMovementName) {
    openWork();
    type("TxtMovimiento", "Scherzo #2");
    EXPECT_EQ(text("TxtMovimiento"), "Scherzo 2");
    box("TxtMovimiento")->clear();
    QApplication::clipboard()->setText("#Finale# in F#");
    box("TxtMovimiento")->paste();
    EXPECT_EQ(text("TxtMovimiento"), "Finale in F");
}

TEST_F(WorkAddTest, ARowIsModifiedOrRemovedAfterADoubleClick) {
    openWork();
    add({"Allegro", "", "7", "5"});
    add({"Adagio", "", "10", ""});
    // The double-click copies the row into the boxes and turns the button to Modify. The boxes
    // take the cells' values, so seconds left blank when typed come back as 0.
    doubleClickRow(1);
    EXPECT_EQ(caption("BtnAMList"), "Modify");
    EXPECT_EQ(text("TxtMovimiento"), "Adagio");
    EXPECT_EQ(text("TxtMinutos"), "10");
    EXPECT_EQ(text("TxtSegundos"), "0");

    // Selecting the old name makes the typed one replace it instead of joining it.
    box("TxtMovimiento")->selectAll();
    type("TxtMovimiento", "Andante");
    click("BtnAMList");
    EXPECT_EQ(caption("BtnAMList"), "Add");
    EXPECT_EQ(row(1), QStringList({"Andante", "0", "10", "0"}));
    // Changing only the name leaves the total alone: 425 s + 600 s = 1025 s, or 17 min 5 s.
    EXPECT_EQ(caption("TxtTotal"), "00:17:05");

    // An emptied name removes the row.
    doubleClickRow(0);
    box("TxtMovimiento")->clear();
    click("BtnAMList");
    EXPECT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(row(0), QStringList({"Andante", "0", "10", "0"}));
    EXPECT_EQ(caption("TxtNumeroMovimientos"), "1");
    EXPECT_EQ(caption("TxtTotal"), "00:10:00");
    // The kept state follows the captions at once, without waiting for a Save or a switch of
    // window.
    EXPECT_EQ(state("Obra").Memo("MemoObraNumeroMovimientos"), "1");
    EXPECT_EQ(state("Obra").Memo("MemoObraTiempoTotal"), "00:10:00");

    // Removing the only row leaves an empty grid, and a Work saved then has no movements.
    doubleClickRow(0);
    box("TxtMovimiento")->clear();
    click("BtnAMList");
    EXPECT_EQ(grid()->rowCount(), 0);
    // The columns go with the last row, so code that reads a column must first make sure there is
    // one.
    EXPECT_EQ(grid()->columnCount(), 0);
    // After a removal the captions show zeros, unlike the blanks of an editor just opened or
    // emptied by Save.
    EXPECT_EQ(caption("TxtNumeroMovimientos"), "0");
    EXPECT_EQ(caption("TxtTotal"), "00:00:00");
    identify();
    click("BtnGuardar");
    EXPECT_EQ(stored("Movimientos"), "#");
    EXPECT_EQ(stored("TiempoMovimientos"), "#");
    EXPECT_EQ(stored("TiempoTotal"), "0");
    EXPECT_EQ(stored("NumeroMovimientos"), "0");
}

TEST_F(WorkAddTest, OneHundredFiftyMovementsAtMost) {
    // A grid of 150 rows kept from an earlier visit.
    KindState& s = state("Obra");
    // The rows are put in the kept table before the window opens, as opening fills the grid from
    // it. At one minute each, 150 rows make the 02:30:00 set as the total.
    for (int r = 0; r < 150; ++r)
        ctx->module1.TablaMovimientosAnadir[r] = {QString("M%1").arg(r), "0", "1", "0"};
    s.Memo("MemoObraNumeroMovimientos") = "150";
    s.Memo("MemoObraTiempoTotal") = "02:30:00";
    openWork();
    ASSERT_EQ(grid()->rowCount(), 150);
    EXPECT_EQ(caption("TxtTotal"), "02:30:00");

    // The limit applies to adding: the grid stays at 150, and the name typed has to be cleared
    // before going on.
    add({"One more", "", "1", ""});
    expectOneMessage("150 Movements Maximum.", 48);
    EXPECT_EQ(grid()->rowCount(), 150);

    // A row can still be corrected, and after a removal a movement can be added again.
    box("TxtMovimiento")->clear();
    doubleClickRow(0);
    box("TxtMovimiento")->selectAll();
    type("TxtMovimiento", "First");
    click("BtnAMList");
    EXPECT_EQ(row(0)[0], "First");
    doubleClickRow(1);
    box("TxtMovimiento")->clear();
    click("BtnAMList");
    EXPECT_EQ(grid()->rowCount(), 149);
    add({"Last", "", "2", ""});
    EXPECT_EQ(grid()->rowCount(), 150);
    // Rows count from 0, so the movement added after the removal lands at the end, as row 149.
    EXPECT_EQ(row(149)[0], "Last");
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(WorkAddTest, MovementsSurviveASwitchOfWindow) {
    openWork();
    identify();
    add({"Allegro", "", "7", "5"});
    add({"Adagio", "1", "", ""});
    leaveAndReturn(2);
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(row(0), QStringList({"Allegro", "0", "7", "5"}));
    EXPECT_EQ(row(1), QStringList({"Adagio", "1", "0", "0"}));
    EXPECT_EQ(caption("TxtNumeroMovimientos"), "2");
    EXPECT_EQ(caption("TxtTotal"), "01:07:05");
    EXPECT_EQ(caption("BtnAMList"), "Add");
    // The title and author are not typed again after the return, and the times are stored as if
    // the window had never been left.
    click("BtnGuardar");
    EXPECT_EQ(stored("TiempoTotal"), "4025");
    EXPECT_EQ(stored("TiempoMovimientos"), " 425# 3600#");
}

TEST_F(WorkAddTest, EmptyingTheWindowReturnsTheEditorToAddMode) {
    openWork();
    identify();
    add({"Allegro", "", "7", "5"});
    // Saving with a row still selected is the point here: a selection that outlived the Save would
    // make the next Work's first movement a change to a row that is gone.
    doubleClickRow(0);
    ASSERT_EQ(caption("BtnAMList"), "Modify");
    click("BtnGuardar");
    takeMessages();
    EXPECT_EQ(caption("BtnAMList"), "Add");
    EXPECT_EQ(current().work()->movements.FilaSeleccionada, -1);
    EXPECT_EQ(current().work()->movements.SegundosTotales, 0);
    // The next Work starts from an empty editor.
    identify();
    add({"Presto", "", "", "30"});
    EXPECT_EQ(grid()->rowCount(), 1);
    click("BtnGuardar");
    // The total is 30 and not 455, which shows that the 425 s of the saved Work were not carried
    // over.
    EXPECT_EQ(stored("TiempoTotal"), "30");
    EXPECT_EQ(stored("Movimientos"), "Presto#");
}

// The number and the tonality each bring their own leading words and space, so a missing title
// leaves a space in front. A number made of blanks counts as none.
TEST_F(WorkAddTest, DisplayNameFromTitleNumberAndTonality) {
    struct Case {
        const char* title;
        const char* number;
        const char* tonality;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"Symphony", "5", "C minor", "Symphony No. 5 in C minor"},
        {"", "5", "", " No. 5"},
        {"", "", "D", " in D"},
        {"Mass", "  ", "B minor", "Mass in B minor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        AddWindow& w = openWork();
        type("TxtNombre", c.title);
        type("TxtNumero", c.number);
        type("TxtTonalidad", c.tonality);
        EXPECT_EQ(w.picture()->LabNombre->text(), c.shown);
        EXPECT_EQ(w.picture()->LabNombre->toolTip(), c.shown);
        // Emptied by hand because nothing is saved here, and the next case would otherwise type
        // onto these texts.
        w.Limpiar();
    }
}

TEST_F(WorkAddTest, TheWideLayoutIsKeptForTheRun) {
    openWork();
    // An empty grid has no columns, so a movement is needed before a column's width can be
    // measured.
    add({"Allegro", "", "7", "5"});
    EXPECT_EQ(grid()->columnWidth(0), twipsToPixels(3585));
    QTest::mouseClick(editor().LabExpandir, Qt::LeftButton);
    EXPECT_EQ(editor().LabExpandir->text(), "><");
    EXPECT_TRUE(state("Obra").MemoAnaObraAmpRed);
    EXPECT_EQ(editor().gridWidthTw(), 6315);
    EXPECT_EQ(grid()->columnWidth(0), twipsToPixels(4770));

    leaveAndReturn(2);
    EXPECT_EQ(editor().LabExpandir->text(), "><");
    EXPECT_EQ(editor().gridWidthTw(), 6315);
    EXPECT_EQ(grid()->columnWidth(0), twipsToPixels(4770));
    // Widening moves the left edge and keeps the right one: 3555 + 6315 and 4740 + 5130 both make
    // 9870. The 1185 twips gained all go to the name column, from 3585 to 4770.
    EXPECT_EQ(grid()->geometry(), twipsRect(3555, 3780, 6315, 1290));

    QTest::mouseClick(editor().LabExpandir, Qt::LeftButton);
    EXPECT_EQ(editor().LabExpandir->text(), "<>");
    EXPECT_FALSE(state("Obra").MemoAnaObraAmpRed);
    EXPECT_EQ(grid()->geometry(), twipsRect(4740, 3780, 5130, 1290));
}

TEST(MovementLists, ReadBackAsTheyWereWritten) {
    TablaMovimientos written{};
    written[0] = {"Allegro", "0", "2", "5"};
    written[1] = {"Adagio", "1", "2", "5"};
    written[2] = {"Coda", "0", "0", "59"};
    // The rows come to 125 + 3725 + 59 = 3909 s, the total handed in along with the number of rows
    // used.
    const Movements::StoredLists lists = Movements::storedLists(written, 3, 3909);
    EXPECT_EQ(lists.Movimientos, "Allegro#Adagio#Coda#");
    EXPECT_EQ(lists.TiempoMovimientos, " 125# 3725# 59#");
    TablaMovimientos read{};
    // Reading splits the seconds back into hours, minutes and seconds, so 3725 must return as 1, 2
    // and 5. The result is the number of rows filled, and the loop below relies on it being 3.
    ASSERT_EQ(Movements::readLists(lists.Movimientos, lists.TiempoMovimientos, read), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(read[r], written[r]);
    // A lone '#' is how no movements are written, so it must read as 0 rows and not as one with an
    // empty name.
    EXPECT_EQ(Movements::readLists("#", "#", read), 0);
}

} // namespace
