/*
 * Drives window 16, which shows records of the Obra table, through the widgets a user would touch,
 * and compares the movements grid, the text boxes and the stored columns. The tests insert rows
 * with plain SQL, then restart the program and open the window before reading anything. Changes
 * start with BtnModificar and reach the table only through BtnGuardar, so the tests read the
 * database after that click to see what was written. Movements are stored as two parallel lists,
 * names and seconds, with each entry closed by "#".
 */
#include "show_fixture.h"
#include "windows/show/work_show_steps.h"

#include <QTableWidget>

namespace {

class WorkTest : public ShowTest {
  protected:
    // Names go in as "Allegro#Adagio#" and durations as " 125# 3725#", each number led by a space.
    // The total and count are stored as given, not derived from the lists, so a test can make them
    // disagree. Texts are pasted between single quotes, so they must hold no apostrophe.
    void addWork(const QString& nombre, const QString& numero, const QString& tonalidad,
                 const QString& movimientos, const QString& tiempos, int total, int count,
                 const QString& autor = "Beethoven") {
        // The five texts are filled in by one call and the numbers and author by later ones, each
        // of which takes the lowest marker still left; the order of the calls must therefore
        // follow %6, %7, %8.
        sql(QStringLiteral(
                "INSERT INTO Obra (Nombre, Numero, Tonalidad, Movimientos, TiempoMovimientos, TiempoTotal, "
                "NumeroMovimientos, Autor) VALUES ('%1', '%2', '%3', '%4', '%5', %6, %7, '%8')")
                .arg(nombre, numero, tonalidad, movimientos, tiempos)
                .arg(total)
                .arg(count)
                .arg(autor));
    }
    QTableWidget* grid() { return c<QTableWidget>(16, "MSFlexGrid1"); }
    // One string per row, the four cells joined by commas: name, hours, minutes, seconds. A cell
    // with no item gives "-", which keeps it apart from an item with empty text.
    QStringList rows() {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < 4; ++col)
                cells << (grid()->item(r, col) ? grid()->item(r, col)->text() : "-");
            out << cells.join(',');
        }
        return out;
    }
    // Columns of the first Work, or of the one with the given key.
    QString stored(const QString& columns, int id = 0) {
        // Zero can stand for "no key given" because automatic keys start at 1.
        return id ? scalar(QStringLiteral("SELECT %1 FROM Obra WHERE Id = %2").arg(columns).arg(id))
                  : scalar(QStringLiteral("SELECT %1 FROM Obra ORDER BY Id").arg(columns));
    }
    // A double-click on a row of the movements grid.
    void doubleClickRow(int row) {
        // Item views take mouse events on their viewport, and visualItemRect gives its
        // coordinates. The row needs an item in column 0 to be found.
        QWidget* viewport = grid()->viewport();
        const QPoint at = grid()->visualItemRect(grid()->item(row, 0)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    }
    // An SQL expression that joins the four movement columns into one text, so a single comparison
    // covers them all. A NULL in any of them would make the whole result NULL.
    const QString lists =
        "Movimientos || '|' || TiempoMovimientos || '|' || TiempoTotal || '|' || NumeroMovimientos";
    // The same button adds, modifies or removes a row, depending on whether a row was
    // double-clicked before and whether the name box is empty.
    void movementButton() { click(16, "BtnAMList"); }
};

// A total another program wrote past what a whole number of seconds can hold is shown as the largest one.
TEST_F(WorkTest, ATotalBeyondAWholeNumberIsShownAtItsLimit) {
    addWork("Sonata", "", "", "Allegro#", " 125#", 0, 1);
    // Set by a separate statement because addWork takes the total as an int.
    sql("UPDATE Obra SET TiempoTotal = 1e300");
    restart();
    open(16);
    EXPECT_EQ(rows(), QStringList({"Allegro,0,2,5"}));
    // 2562047788015215 hours, 30 minutes and 7 seconds are 9223372036854775807 seconds, the
    // largest signed 64-bit number.
    EXPECT_EQ(text(16, "TxtTotal"), "2562047788015215:30:07");
}

TEST_F(WorkTest, StoredMovementsAreReadBackAndWrittenAgainUnchanged) {
    addWork("Sonata", "", "", "Allegro#Adagio#", " 125# 3725#", 3850, 2);
    restart();
    open(16);
    // 125 seconds are 2 minutes 5, and 3725 are 1 hour, 2 minutes 5. Their sum, 3850, is the
    // 01:04:10 expected below.
    EXPECT_EQ(rows(), QStringList({"Allegro,0,2,5", "Adagio,1,2,5"}));
    EXPECT_EQ(text(16, "TxtTotal"), "01:04:10");
    EXPECT_EQ(text(16, "TxtNumeroMovimientos"), "2");
    // The shared table behind the window is indexed by row, then by column in the grid's order,
    // and holds texts.
    const TablaMovimientos& t = ctx->module1.TablaMovimientosMostrar;
    EXPECT_EQ(t[1][0], "Adagio");
    EXPECT_EQ(t[1][1], "1");
    click(16, "BtnModificar");
    click(16, "BtnGuardar");
    EXPECT_EQ(stored(lists), "Allegro#Adagio#| 125# 3725#|3850|2");
}

TEST_F(WorkTest, DurationsAreReadDigitByDigit) {
    struct Case {
        const char* movimientos;
        const char* tiempos;
        QStringList rows;
    };
    // In the third case "1x5" reads as 105 seconds, hence 1 minute 45.
    const Case cases[] = {
        {"A#B#C#", " 59# 60#", {"A,0,0,59", "B,0,1,0", "C,,,"}}, // three names, two durations
        {"A#B#", " 3600# 1# 7#", {"A,1,0,0", "B,0,0,7"}},        // a third duration overwrites the last row
        {"A#", " 1x5#", {"A,0,1,45"}},                           // any other character counts as a zero
        {"#", "#", {}},
    };
    for (const Case& k : cases) {
        sql("DELETE FROM Obra");
        addWork("Work", "", "", k.movimientos, k.tiempos, 0, 0);
        restart();
        open(16);
        EXPECT_EQ(rows(), k.rows) << k.movimientos << k.tiempos;
    }
    // The last case: no rows, blank count and total; accepted unchanged it writes "#", "#", 0, 0.
    EXPECT_EQ(grid()->columnCount(), 0);
    EXPECT_EQ(text(16, "TxtNumeroMovimientos"), "");
    EXPECT_EQ(text(16, "TxtTotal"), "");
    click(16, "BtnModificar");
    click(16, "BtnGuardar");
    EXPECT_EQ(stored(lists), "#|#|0|0");
}

// The first Work leaves a total of 300 in the window. Accepting the second one must write its own
// zero, not what was left over from the record shown before.
TEST_F(WorkTest, AWorkWithoutMovementsShownAfterOneWithWritesATotalOfZero) {
    addWork("First", "", "", "Allegro#", " 300#", 300, 1);
    addWork("Second", "", "", "#", "#", 0, 0);
    restart();
    open(16);
    scrollTo(16, 2);
    click(16, "BtnModificar");
    click(16, "BtnGuardar");
    EXPECT_EQ(stored(lists, 2), "#|#|0|0");
}

TEST_F(WorkTest, MovementsAreEditedWhileModifyingAndWrittenByAccept) {
    addWork("Sonata", "", "", "Allegro#Adagio#", " 125# 3725#", 3850, 2);
    restart();
    open(16);
    // Browsing, the area is locked and a double-click does nothing.
    EXPECT_FALSE(ownEnabled(16, "BtnAMList"));
    EXPECT_TRUE(box(16, "TxtMovimiento")->isReadOnly());
    doubleClickRow(0);
    EXPECT_EQ(text(16, "BtnAMList"), "Add");
    click(16, "BtnModificar");
    EXPECT_TRUE(ownEnabled(16, "BtnAMList"));
    // "#" closes an entry in the stored lists, so the name box drops it as it is typed; kept, it
    // would split one movement into two.
    QTest::keyClicks(box(16, "TxtMovimiento"), "Pres#to");
    EXPECT_EQ(text(16, "TxtMovimiento"), "Presto");
    QTest::keyClicks(box(16, "TxtHoras"), "7");
    QTest::keyClicks(box(16, "TxtMinutos"), "5");
    movementButton();
    EXPECT_EQ(rows().last(), "Presto,7,5,0");
    EXPECT_EQ(text(16, "TxtNumeroMovimientos"), "3");
    // 7 hours 5 minutes are 25500 seconds; with the stored 3850 that makes 29350, or 08:09:10.
    EXPECT_EQ(text(16, "TxtTotal"), "08:09:10");
    // Minutes above 59 are refused.
    QTest::keyClicks(box(16, "TxtMovimiento"), "Coda");
    QTest::keyClicks(box(16, "TxtMinutos"), "75");
    movementButton();
    EXPECT_EQ(text(16, "TxtMinutos"), "");
    EXPECT_EQ(grid()->rowCount(), 3);
    // A row changed through a double-click, another removed by emptying its name.
    doubleClickRow(0);
    EXPECT_EQ(text(16, "BtnAMList"), "Modify");
    EXPECT_EQ(text(16, "TxtMovimiento"), "Allegro");
    retype(16, "TxtSegundos", "6");
    movementButton();
    EXPECT_EQ(text(16, "BtnAMList"), "Add");
    doubleClickRow(1);
    EXPECT_EQ(text(16, "TxtMovimiento"), "Adagio");
    retype(16, "TxtMovimiento", "");
    EXPECT_EQ(text(16, "TxtMovimiento"), "");
    // The button must stay enabled with an empty name, since that is how a chosen row is removed.
    EXPECT_TRUE(ownEnabled(16, "BtnAMList"));
    movementButton();
    EXPECT_EQ(text(16, "BtnAMList"), "Add");
    EXPECT_EQ(rows(), QStringList({"Allegro,0,2,6", "Presto,7,5,0"}));
    click(16, "BtnGuardar");
    // Allegro is now 126 seconds and Adagio is gone: 126 + 25500 = 25626, shown as 07:07:06.
    EXPECT_EQ(stored(lists), "Allegro#Presto#| 126# 25500#|25626|2");
    EXPECT_EQ(text(16, "TxtTotal"), "07:07:06");
    // Cancel drops the changes made with the button.
    click(16, "BtnModificar");
    QTest::keyClicks(box(16, "TxtMovimiento"), "Finale");
    movementButton();
    EXPECT_EQ(grid()->rowCount(), 3);
    click(16, "BtnDeshacer");
    EXPECT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(stored("NumeroMovimientos"), "2");
}

// Starts one short of the limit so that the last allowed addition and the first refused one are
// both seen. The durations 1 to 149 add up to 149 * 150 / 2 = 11175.
TEST_F(WorkTest, TheHundredFiftiethMovementIsTheLast) {
    QString names, times;
    for (int i = 1; i <= 149; ++i) {
        names += QStringLiteral("M%1#").arg(i);
        times += QStringLiteral(" %1#").arg(i);
    }
    addWork("Long", "", "", names, times, 11175, 149);
    restart();
    open(16);
    click(16, "BtnModificar");
    QTest::keyClicks(box(16, "TxtMovimiento"), "M150");
    movementButton();
    EXPECT_EQ(grid()->rowCount(), 150);
    EXPECT_TRUE(platform.messages.empty());
    QTest::keyClicks(box(16, "TxtMovimiento"), "M151");
    movementButton();
    EXPECT_EQ(platform.lastText(), "150 Movements Maximum.");
    EXPECT_EQ(platform.lastStyle(), 48);
    EXPECT_EQ(grid()->rowCount(), 150);
    click(16, "BtnGuardar");
    EXPECT_EQ(stored("NumeroMovimientos"), "150");
    EXPECT_TRUE(stored("Movimientos").endsWith("M149#M150#"));
}

TEST_F(WorkTest, TheDisplayNameIsTitleNumberAndKey) {
    struct Case {
        const char *nombre, *numero, *tonalidad, *shown;
    };
    // A number made only of blanks counts as none, as the last case shows.
    const Case cases[] = {{"Symphony", "5", "C minor", "Symphony No. 5 in C minor"},
                          {"Requiem", "", "", "Requiem"},
                          {"Sonata", "", "A", "Sonata in A"},
                          {"Fugue", "  ", "", "Fugue"}};
    for (const Case& k : cases)
        addWork(k.nombre, k.numero, k.tonalidad, "#", "#", 0, 0);
    restart();
    open(16);
    // Positions count from 1 while the cases count from 0, and the records are expected in the
    // order they were inserted.
    for (int i = 0; i < 4; ++i) {
        scrollTo(16, i + 1);
        EXPECT_EQ(text(16, "LabNombre"), cases[i].shown);
    }
    // While modifying: the title emptied, the author changed.
    scrollTo(16, 1);
    click(16, "BtnModificar");
    retype(16, "TxtTonalidad", "");
    retype(16, "TxtNombre", "");
    // The number part brings its own leading space, which stays when the title is empty.
    EXPECT_EQ(text(16, "LabNombre"), " No. 5");
    EXPECT_EQ(back(16, "TxtNombre"), QColor(Qt::white));
    EXPECT_EQ(box(16, "TxtNombre")->toolTip(), "Identifier");
    retype(16, "TxtNombre", "Symphony");
    // An author of blanks alone is refused like an empty one: the message appears, the box keeps
    // its text, and the emptied key is not written either.
    retype(16, "TxtAutor", "   ");
    EXPECT_EQ(text(16, "LabNombre"), "Symphony No. 5");
    click(16, "BtnGuardar");
    EXPECT_EQ(platform.lastText(), "IDENTIFIER must be Introduced.");
    EXPECT_EQ(text(16, "TxtAutor"), "   ");
    EXPECT_EQ(stored("Tonalidad"), "C minor");
    // Years: empty written as 0, a typed one as typed; 17 fields, numbers such as "5a" as typed.
    retype(16, "TxtAutor", "Beethoven");
    retype(16, "TxtNumero", "5a");
    QTest::keyClicks(box(16, "TxtFecha1"), "1808");
    click(16, "BtnGuardar");
    // The text ends in "|" because the key was emptied. It is stored as an empty text; NULL would
    // have made the whole joined result NULL.
    EXPECT_EQ(stored("Numero || '|' || Fecha1 || '|' || Fecha2 || '|' || Tonalidad"), "5a|1808|0|");
    EXPECT_EQ(text(16, "TxtFecha2"), "");
}

TEST_F(WorkTest, TheWideLayoutIsKeptForTheRun) {
    addWork("Sonata", "", "", "Allegro#", " 1#", 1, 1);
    restart();
    open(16);
    clickLabel(16, "LabExpandir");
    EXPECT_EQ(text(16, "LabExpandir"), "><");
    EXPECT_TRUE(state(16).MemoMosObraAmpRed);
    // Another window is opened in between, so the layout has to come from the remembered flag when
    // window 16 is opened again.
    open(15);
    open(16);
    EXPECT_EQ(text(16, "LabExpandir"), "><");
    // Positions are checked in twips, 15 to the pixel: 237 pixels make 3555, and the column's 4770
    // twips make 318.
    EXPECT_EQ(grid()->geometry().left() * 15, 3555);
    EXPECT_EQ(grid()->columnWidth(0), 318); // 4770 twips
    clickLabel(16, "LabExpandir");
    EXPECT_FALSE(state(16).MemoMosObraAmpRed);
    EXPECT_EQ(grid()->columnWidth(0), 239); // 3585 twips
}

TEST_F(WorkTest, AnEmptySelectionEmptiesTheWholeWindow) {
    addWork("Only", "1", "", "A#", " 5#", 5, 1);
    restart();
    open(16);
    click(16, "BtnEliminar");
    // Deleting also takes effect only on Accept. With the only Work gone there is no record to
    // show, so nothing of it may remain in the boxes, the grid or the shared link.
    click(16, "BtnGuardar");
    EXPECT_EQ(text(16, "LabNombre"), "");
    EXPECT_EQ(grid()->rowCount(), 0);
    EXPECT_EQ(text(16, "TxtTotal"), "");
    EXPECT_EQ(text(16, "TxtNumeroMovimientos"), "");
    EXPECT_EQ(ctx->module1.EnlacesMostrar.IdObra, RecordLink::asStored());
    EXPECT_EQ(box(16, "TxtAutor")->toolTip(), "Identifier");
}

} // namespace
