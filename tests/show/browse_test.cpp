/*
 * Checks what a Show - Edit window displays, and how it moves between records, mostly while
 * nothing is being modified. A test inserts rows by SQL, calls restart(), and then opens a window
 * by its kind's number, 15 to 20 or 43 to 49. The position is shared through state(n).Posicion: it
 * is set before open() to choose the record, and read back after a move by the scroll bar or the
 * order box. Two parameterised suites repeat a check over several kinds, one for the display name
 * of an empty window and one for the focus chain.
 */
#include "show_fixture.h"

#include "support/hang_watch.h"
#include "support/kind_params.h"
#include "support/line_edit_checks.h"

#include <QApplication>

namespace {

class BrowseTest : public ShowTest {
  protected:
    // Ten composers, "Surname1" ... "Surname10"; the third has no first name, the fourth no years.
    void seedComposers(int n = 10) {
        // Each value carries the record's number, so a wrong record shows at once: record 2 has
        // the years 1602 and 1702. Each arg() fills the lowest marker left in all its places, so
        // the one call for %2 sets both the surname and the notes.
        for (int i = 1; i <= n; ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2, Notas) VALUES "
                               "('%1', 'Surname%2', %3, %4, 'Notes %2')")
                    .arg(i == 3 ? QString() : QStringLiteral("Name%1").arg(i))
                    .arg(i)
                    .arg(i == 4 ? 0 : 1600 + i)
                    .arg(i == 4 ? 0 : 1700 + i));
        // The rows go in first and the restart follows, so a test can open a window straight away.
        // A test that adds rows of its own afterwards has to restart again.
        restart();
    }
    // Surnames are unique among the seeded rows, so this one box tells which record the window is
    // on.
    QString shown() { return text(15, "TxtApellidos"); }
};

TEST_F(BrowseTest, OpensAtTheKeptPositionWithTheRecordsFields) {
    seedComposers();
    // The position counts from 1 and has to be set before open(), which reads it to choose the
    // record.
    state(15).Posicion = 2;
    open(15);
    EXPECT_EQ(text(15, "TxtNombre"), "Name2");
    EXPECT_EQ(shown(), "Surname2");
    EXPECT_EQ(text(15, "TxtFecha1"), "1602");
    EXPECT_EQ(text(15, "TxtFecha2"), "1702");
    EXPECT_EQ(c<NotesBox>(15, "TxtNotas")->storedText(), "Notes 2");
    EXPECT_EQ(text(15, "LabNombre"), "Name2 Surname2");
    EXPECT_EQ(c<QLabel>(15, "LabNombre")->toolTip(), "Name2 Surname2");
    EXPECT_EQ(box(15, "TxtApellidos")->toolTip(), "Surname2");
    EXPECT_EQ(text(15, "TxtOrden"), "2");
    // The bar's values are order numbers, so its maximum is the size of the selection.
    EXPECT_EQ(c<QScrollBar>(15, "HScroll")->maximum(), 10);
    // The link to the composer follows the record shown. It is compared with the key read from the
    // table, not with the position, since the two need not be equal.
    EXPECT_EQ(ctx->module1.EnlacesMostrar.IdCompositor,
              scalar("SELECT Id FROM Compositor WHERE Apellidos='Surname2'").toInt());
    EXPECT_EQ(text(15, "LabNumRegSeleccion"), "10");
    EXPECT_EQ(text(15, "LabNumFiltros"), "0");
    EXPECT_EQ(text(15, "LabNumRegEliminados"), "0");
    // Browse mode.
    EXPECT_TRUE(ownEnabled(15, "BtnModificar"));
    EXPECT_TRUE(ownEnabled(15, "BtnEliminar"));
    // Save and Undo belong to the modify and remove modes, so they are off here while Modify and
    // Remove are on.
    EXPECT_FALSE(ownEnabled(15, "BtnGuardar"));
    EXPECT_FALSE(ownEnabled(15, "BtnDeshacer"));
    EXPECT_TRUE(box(15, "TxtNombre")->isReadOnly());
}

TEST_F(BrowseTest, EmptyNamesAndZeroYearsShowAsBlanks) {
    seedComposers();
    state(15).Posicion = 3;
    open(15);
    // The blank between the two name boxes stays when the first is empty, hence the leading blank.
    EXPECT_EQ(text(15, "LabNombre"), " Surname3");
    scrollTo(15, 4);
    // A year stored as 0 means no year and shows as an empty box, whose tool tip then tells the
    // kind of value instead of repeating the text.
    EXPECT_EQ(text(15, "TxtFecha1"), "");
    EXPECT_EQ(text(15, "TxtFecha2"), "");
    EXPECT_EQ(box(15, "TxtFecha1")->toolTip(), "Numerical");
}

TEST_F(BrowseTest, AKeptPositionBeyondTheSelectionShowsItsLastRecord) {
    seedComposers(7);
    state(15).Posicion = 12;
    open(15);
    EXPECT_EQ(shown(), "Surname7");
    EXPECT_EQ(text(15, "TxtOrden"), "7");
    EXPECT_EQ(state(15).Posicion, 12); // until the user moves
    // A negative position also ends on the last record, not on the first.
    state(15).Posicion = -3;
    open(15);
    EXPECT_EQ(shown(), "Surname7");
}

TEST_F(BrowseTest, TheScrollBarMovesAndTheWindowComesBackThere) {
    seedComposers();
    open(15);
    scrollTo(15, 3);
    EXPECT_EQ(shown(), "Surname3");
    EXPECT_EQ(text(15, "TxtOrden"), "3");
    EXPECT_EQ(state(15).Posicion, 3);
    // Another window and back, through the strip.
    ctx->formSolapas().TabReg1Mostrar->setTab(3);
    // Tab t of this strip shows window 15 + t, so tab 3 is window 18 and tab 0 the composers
    // again, on the record kept in the state.
    ctx->formSolapas().TabReg1Mostrar->setTab(0);
    EXPECT_EQ(ctx->VentanaMostrandose, 15);
    EXPECT_EQ(shown(), "Surname3");
}

TEST_F(BrowseTest, TheOrderBoxTakesNumbersKeystrokeByKeystroke) {
    seedComposers();
    struct Case {
        const char* typed;
        const char* record; // shown afterwards
        const char* box;    // the order box afterwards
    };
    // The box is read after each key, so earlier keys leave their mark. "25" shows record 2 at the
    // "2", then 25 exceeds the ten records and the box is emptied while record 2 stays. Halves go
    // to the even number: "3.5" moves from 3 to 4 and the box follows, but "2.5" gives 2, the
    // record already shown, and the typed text stays. "-2" loses its sign and ends as a plain 2.
    const Case cases[] = {
        {"1", "Surname1", "1"},     {"10", "Surname10", "10"},
        {"7", "Surname7", "7"},     {"3.5", "Surname4", "4"},
        {"2.5", "Surname2", "2.5"}, {"11", "Surname1", ""}, // "1" shows record 1 first
        {"25", "Surname2", ""},     {"a", "Surname5", ""},
        {"0", "Surname5", ""},      {"-2", "Surname2", "2"},
        {"6x", "Surname6", ""}, // the minus sign alone empties the box
    };
    for (const Case& k : cases) {
        // Every case starts from record 5, so an entry that moves nothing, such as "a" or "0", is
        // recognised by Surname5.
        state(15).Posicion = 5;
        open(15);
        typeOrder(15, k.typed);
        EXPECT_EQ(shown(), k.record) << k.typed;
        EXPECT_EQ(text(15, "TxtOrden"), k.box) << k.typed;
    }
}

// Boxes the window fills show each record's text from its beginning, however long; the tool tip has it
// whole.
TEST_F(BrowseTest, FilledBoxesShowTheirTextFromItsBeginning) {
    const QString longName = "Carl Philipp Emanuel Bach, called the Berlin or Hamburg Bach";
    sql("INSERT INTO Compositor (Nombre, Apellidos) VALUES ('Johann Sebastian', 'Bach')");
    sql("INSERT INTO Compositor (Nombre, Apellidos) VALUES ('Carl Philipp Emanuel', '" + longName + "')");
    restart();
    // The long name is the second row, so the window fills the box with it on opening.
    state(15).Posicion = 2;
    open(15);
    ASSERT_EQ(shown(), longName);
    expectShowsItsBeginning(box(15, "TxtApellidos"));
    EXPECT_EQ(box(15, "TxtApellidos")->toolTip(), longName);
    // Leaving the record and coming back fills the box a second time, now by scrolling and not by
    // opening.
    scrollTo(15, 1);
    scrollTo(15, 2);
    expectShowsItsBeginning(box(15, "TxtApellidos"));
}

TEST_F(BrowseTest, ASelectionOfOneRecord) {
    seedComposers(1);
    open(15);
    auto* bar = c<QScrollBar>(15, "HScroll");
    // With one record the range is 1 to 1, so the bar has nowhere to go.
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 1);
    EXPECT_EQ(text(15, "TxtOrden"), "1");
    // 2 is beyond the only record: the box is emptied and the record shown stays.
    typeOrder(15, "2");
    EXPECT_EQ(text(15, "TxtOrden"), "");
    EXPECT_EQ(shown(), "Surname1");
}

TEST_F(BrowseTest, AnEmptySelectionShowsAnEmptyWindowWhereModifyAndRemoveDoNothing) {
    // Nothing is seeded here, so the window opens on a selection without records.
    open(15);
    EXPECT_EQ(text(15, "TxtApellidos"), "");
    EXPECT_EQ(text(15, "TxtOrden"), "");
    EXPECT_EQ(back(15, "TxtApellidos"), QColor(Qt::white));
    EXPECT_EQ(box(15, "TxtApellidos")->toolTip(), "Identifier");
    // The link must hold no record's key when none is shown.
    EXPECT_EQ(ctx->module1.EnlacesMostrar.IdCompositor, RecordLink::asStored());
    // Neither click may enter its mode: no question is asked, the tabs stay free and Save stays
    // off.
    click(15, "BtnModificar");
    click(15, "BtnEliminar");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_FALSE(tabsLocked());
    EXPECT_FALSE(ownEnabled(15, "BtnGuardar"));
    // Records II too: the identifier box asks for the identifier.
    open(49);
    EXPECT_EQ(box(49, "TxtTitulo")->toolTip(), "Identifier");
    EXPECT_EQ(text(49, "TxtOrden"), "");
    EXPECT_FALSE(ownEnabled(49, "BtnGuardar"));
}

// A name of two boxes is the first, one blank and the second: " " when both are empty. The Work empties its
// name; a name of one box is empty.
struct EmptyNameCase {
    int n;
    const char* table;
    // Inserts the only record of the table. Its display name has to differ from the one expected
    // of an empty window, or the second half of the test would prove nothing.
    const char* seed;
    const char* name;
};

// Runs the test once per row of the table below, on the browse fixture.
class EmptyDisplayNameTest : public BrowseTest, public ::testing::WithParamInterface<EmptyNameCase> {};
INSTANTIATE_TEST_SUITE_P(
    Kinds, EmptyDisplayNameTest,
    ::testing::Values(
        EmptyNameCase{15, "Compositor", "INSERT INTO Compositor (Apellidos) VALUES ('Bach')", " "},
        EmptyNameCase{
            16, "Obra",
            "INSERT INTO Obra (Nombre, Autor, Movimientos, TiempoMovimientos) VALUES ('Mass', 'Bach', "
            "'#', '#')",
            ""},
        EmptyNameCase{18, "Director", "INSERT INTO Director (Apellidos) VALUES ('Abbado')", " "},
        EmptyNameCase{19, "Interprete", "INSERT INTO Interprete (Apellidos) VALUES ('Gould')", " "},
        EmptyNameCase{20, "Soporte",
                      "INSERT INTO Soporte (Discografica, NumeroCatalogo) VALUES ('DG', '415')", " "},
        EmptyNameCase{43, "Instrumento",
                      "INSERT INTO Instrumento (Instrumento, Constructor) VALUES ('Viola', 'Amati')", " "},
        EmptyNameCase{48, "Emisora", "INSERT INTO Emisora (Emisora) VALUES ('Radio 3')", ""}),
    KindName());

// Reaches the empty selection by two ways, opening without rows and removing the last one, and
// expects the same name in the label and its tool tip both times.
TEST_P(EmptyDisplayNameTest, AnEmptySelectionShowsTheDisplayNameOfEmptyBoxes) {
    const EmptyNameCase& k = GetParam();
    auto expectName = [this](int n, const char* name) {
        EXPECT_EQ(text(n, "LabNombre"), name);
        EXPECT_EQ(c<QLabel>(n, "LabNombre")->toolTip(), name);
    };
    // The window opened on an empty selection, where the boxes were empty already.
    open(k.n);
    expectName(k.n, k.name);
    // The selection emptied by removing its only record.
    sql(k.seed);
    restart();
    open(k.n);
    // Makes sure the record's own name is there first, so that the name checked at the end can
    // only come from the removal.
    ASSERT_NE(text(k.n, "LabNombre"), k.name);
    // Removing takes two clicks: the first enters remove mode, the second carries it out.
    click(k.n, "BtnEliminar");
    click(k.n, "BtnGuardar");
    ASSERT_EQ(data(k.n).RecordCount(), 0);
    expectName(k.n, k.name);
}

TEST_F(BrowseTest, TheCountersFrameKeepsItsLayoutPerKind) {
    seedComposers(2);
    open(15);
    // Reducing moves the frame down from 3750 to 4260 twips. The button's text names what the next
    // click will do, so it reads "Extend" while the frame is reduced.
    clickLabel(15, "BtnReducirAmpliar");
    EXPECT_TRUE(state(15).MemoRedAmp);
    EXPECT_EQ(text(15, "BtnReducirAmpliar"), "Extend");
    EXPECT_EQ(topTw(15, "Frame1"), 4260);
    // Another kind keeps its own.
    open(18);
    EXPECT_EQ(topTw(18, "Frame1"), 3750);
    EXPECT_EQ(text(18, "BtnReducirAmpliar"), "Reduce");
    open(15);
    EXPECT_EQ(topTw(15, "Frame1"), 4260);
    // At 15 twips to the pixel, 2255 twips come to 150 whole pixels, which is 2250 twips again.
    EXPECT_EQ(c<QWidget>(15, "Frame1")->height() * 15, 2250); // 2255 twips, whole pixels
    EXPECT_EQ(text(15, "BtnReducirAmpliar"), "Extend");
    clickLabel(15, "BtnReducirAmpliar");
    EXPECT_EQ(topTw(15, "Frame1"), 3750);
    EXPECT_FALSE(state(15).MemoRedAmp);
    // The Records II windows keep theirs in their own data form.
    open(43);
    // The state is read from formBasesDatos2 directly, to show that windows from 43 on do not
    // share the first form's.
    clickLabel(43, "BtnReducirAmpliar");
    EXPECT_TRUE(ctx->formBasesDatos2.state(Kinds::Instrumento).MemoRedAmp);
}

TEST_F(BrowseTest, EveryKindTabOpensAWorkingWindow) {
    sql("INSERT INTO Compositor (Apellidos) VALUES ('Bach')");
    sql("INSERT INTO Orquesta (OrqGrpCor, Nombre) VALUES ('1', 'Concertgebouw')");
    sql("INSERT INTO Director (Apellidos) VALUES ('Karajan')");
    sql("INSERT INTO Interprete (Apellidos) VALUES ('Gould')");
    sql("INSERT INTO Soporte (Discografica, NumeroCatalogo) VALUES ('DG', '123')");
    sql("INSERT INTO Instrumento (Instrumento) VALUES ('Lute')");
    sql("INSERT INTO Agrupacion (Entidad) VALUES ('Society')");
    sql("INSERT INTO Evento (Evento) VALUES ('Festival')");
    sql("INSERT INTO Escenario (Escenario) VALUES ('Hall')");
    sql("INSERT INTO Publicacion (Titulo) VALUES ('Book')");
    sql("INSERT INTO Emisora (Emisora) VALUES ('Radio')");
    sql("INSERT INTO Internet (Titulo) VALUES ('Site')");
    restart();
    FormSolapas& s = ctx->formSolapas();
    s.MostrarFormulario(0);
    s.OcultarFormulario();
    s.MostrarFormulario(15);
    ctx->registry().window(15).CargaReg(); // as the start-up window's click does
    EXPECT_EQ(text(15, "LabNombre"), " Bach");
    // Pairs of tab and display name. Tab t leads to window 15 + t, so tab 5 is the Format window,
    // 20, whose name joins its two boxes: "DG 123".
    const std::pair<int, const char*> ones[] = {
        {2, "Concertgebouw"}, {3, " Karajan"}, {4, " Gould"}, {5, "DG 123"}};
    for (auto [tab, name] : ones) {
        s.TabReg1Mostrar->setTab(tab);
        EXPECT_EQ(text(15 + tab, "LabNombre"), name) << tab;
    }
    s.TabNivel1->setTab(1);
    // In tab order from window 43. The instrument has no maker, so its name keeps the blank that
    // parts the two boxes.
    const char* twos[] = {"Lute ", "Society", "Festival", "Hall", "Book", "Radio", "Site"};
    for (int tab = 0; tab < 7; ++tab) {
        s.TabReg2Mostrar->setTab(tab);
        EXPECT_EQ(ctx->VentanaMostrandose, 43 + tab);
        EXPECT_EQ(text(43 + tab, "LabNombre"), twos[tab]) << tab;
    }
}

// A million records, beyond 16 bits: the window opens on its saved position and the order box and the
// scroll bar reach any record. How fast is measured by bench_show_browse.
TEST_F(BrowseTest, AMillionRecordsBrowseToAnyOrderNumber) {
    // One statement counts x from 1 to 1000000 and writes "S" and x as surname, so the surname
    // shown is also the order number expected.
    sql("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
        "INSERT INTO Compositor (Apellidos) SELECT 'S' || x FROM n");
    restart();
    state(15).Posicion = 999999;
    open(15);
    EXPECT_EQ(shown(), "S999999");
    EXPECT_EQ(c<QScrollBar>(15, "HScroll")->maximum(), 1000000);
    // Each beginning of the number, 6, 65, 654 and so on, is itself a valid order number here, so
    // the window passes through those records on the way.
    typeOrder(15, "654321");
    EXPECT_EQ(shown(), "S654321");
    scrollTo(15, 1000000);
    EXPECT_EQ(shown(), "S1000000");
    EXPECT_EQ(state(15).Posicion, 1000000);
    // 40000 is above 32767 but below 65536, so a position cut to a signed 16-bit number would turn
    // negative here.
    scrollTo(15, 40000);
    EXPECT_EQ(shown(), "S40000");
}

} // namespace

namespace {

// The focus goes from Modify through the boxes to the picture's button; the scroll bar leads in the
// Composer, Conductor and Performer windows and closes the chain in the others.
class FocusChainTest : public BrowseTest, public ::testing::WithParamInterface<const ShowKind*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, FocusChainTest, ::testing::ValuesIn(pointersTo(ShowKinds::all())),
                         KindName());

TEST_P(FocusChainTest, TheScrollBarLeadsOrClosesItByKind) {
    const ShowKind& k = *GetParam();
    // As in the program, the strip is there before the window: it came with the first window shown.
    open(15);
    open(k.number);
    QWidget* scroll = c<QWidget>(k.number, "HScroll");
    QWidget* modify = c<QWidget>(k.number, "BtnModificar");
    QWidget* lastButton = c<QWidget>(k.number, "BtnImagenEliminar");
    const bool leads = k.number == 15 || k.number == 18 || k.number == 19;
    // Both checks compare for equality with the kind's expectation, so a scroll bar at the wrong
    // end fails in either group of kinds.
    EXPECT_EQ(scroll->nextInFocusChain() == modify, leads);
    EXPECT_EQ(lastButton->nextInFocusChain() == scroll, !leads);
    // The first box of the display name stands for the field boxes. A kind without name parts is
    // checked by its notes box.
    QWidget* box = c<QWidget>(k.number, k.nameParts.isEmpty() ? "TxtNotas" : k.nameParts.front());
    bool boxReached = false;
    // The focus chain is a ring, so the walk ends at the picture's button. A box that comes only
    // after that button counts as not reached.
    for (QWidget* at = modify; at != lastButton && !boxReached; at = at->nextInFocusChain())
        boxReached = at == box;
    EXPECT_TRUE(boxReached) << box->objectName().toStdString();
}

TEST_F(BrowseTest, BrowsingNoFieldBoxKeepsTheFocus) {
    seedComposers(1);
    sql("INSERT INTO Publicacion (Titulo, Editorial) VALUES ('Book', 'Press')");
    sql("INSERT INTO Obra (Nombre, Autor, Movimientos, TiempoMovimientos) VALUES ('Work', 'Me', 'A#', ' "
        "5#')");
    restart();
    open(15);
    QWidget* top = window(15).root()->window();
    // QApplication::focusWidget() reports a widget only while its window is active, so the window
    // is really shown and the test stops if it is not activated in time.
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top, HangWatchMs));
    for (const char* name : {"TxtNombre", "TxtFecha1", "TxtNotas"}) {
        // The box gets the focus as by a mouse click, and the window hands it on to BtnRegresar.
        c<QWidget>(15, name)->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), c<QWidget>(15, "BtnRegresar")) << name;
    }
    // Modifying, a box keeps the focus and its whole text is selected.
    click(15, "BtnModificar");
    TextBox* nombre = box(15, "TxtNombre");
    nombre->setFocus(Qt::MouseFocusReason);
    // Lets pending events run before the selection is checked.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), nombre);
    EXPECT_EQ(nombre->selectedText(), "Name1");
    // Back to browse mode before other windows are opened, as the tabs are locked while modifying.
    click(15, "BtnDeshacer");
    // The Publication window's publishers box has no such rule; the Work's movement boxes have.
    open(47);
    c<QWidget>(47, "TxtEditorial")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), c<QWidget>(47, "TxtEditorial"));
    c<QWidget>(47, "TxtAutor")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), c<QWidget>(47, "BtnRegresar"));
    open(16);
    for (const char* name : {"TxtMovimiento", "TxtHoras", "MSFlexGrid1"}) {
        c<QWidget>(16, name)->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), c<QWidget>(16, "BtnRegresar")) << name;
    }
}

} // namespace
