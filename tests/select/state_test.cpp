// Building, accepting and restoring a selection in the real Select windows: the window states, the
// kind's kept state across switches of window, New, All, AND and OR, the 20-filter limit, the value
// box's rules and the windows that follow an accepted selection.
#include "select_fixture.h"

#include "report/form_informe.h"
#include "support/line_edit_checks.h"
#include "windows/show/show_window.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

namespace {

// Drives real Select windows with clicks and typing and compares what they show with what the
// program stores. A typical test opens a window, builds filters with New, Add..., AND and OR, and
// ends with Accept, which writes the query to the kind's data control and the counts and sort
// order to its KindState. At each stage pattern() names the controls that are on, and the string
// constants give the expected set. Several tests leave the window and open it again, to separate
// what is kept from what is lost.
const QString AllChosen = "BtnNueva BtnTodo ComboCampoOrden ComboCriterioOrden BtnAceptar";

class SelectStateTest : public SelectTest {
  protected:
    void SetUp() override {
        SelectTest::SetUp();
        // The order and the years matter: a selection without ORDER BY is expected back in
        // insertion order, two surnames contain 'ov', and of those two only Rachmaninov has a
        // Fecha1 above 1700.
        sql("INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2) VALUES "
            "('Sergei', 'Rachmaninov', 1873, 1943), ('Ivan', 'Ovchinnikov', 1650, 1700), "
            "('Jo', 'Dowland', 1563, 1626), ('Anton', 'Arensky', 1861, 1906), ('Wolfgang', 'Mozart', 1756, "
            "1791)");
        sql("INSERT INTO Director (Nombre, Apellidos) VALUES ('Evgeny', 'Svetlanov'), ('Karl', 'Bohm')");
        restart();
    }

    // Leaves the window for another one and comes back through the strip's procedures.
    SelectWindow& leaveAndReturn(int n, int other = 15) {
        FormSolapas& s = ctx->formSolapas();
        s.OcultarFormulario();
        s.MostrarFormulario(other);
        ctx->registry().window(other).CargaReg();
        // deleteLater() takes effect only when DeferredDelete events are delivered, and the test
        // body does not return to an event loop that would do it. Flushing them here finishes such
        // deletions before the window opens again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return open(n);
    }

    QString rows(const QString& table) {
        return column("SELECT group_concat(quote(Nombre) || quote(Apellidos) || "
                      "Fecha1, ',') FROM " +
                      table)
            .join("");
    }
};

// Follows one selection from idle to Accept. Each stage is compared as the full set of controls
// that are on, so one control wrongly on or off fails the test.
TEST_F(SelectStateTest, TheWindowMovesThroughItsStates) {
    open(8);
    EXPECT_EQ(pattern(), Idle);
    EXPECT_EQ(text("LabNumRegTotal"), "5");
    EXPECT_EQ(text("LabNumReg"), "5");
    EXPECT_EQ(text("LabNumFiltros"), "0");
    EXPECT_EQ(text("ComboCampo"), "              FIELD");
    EXPECT_EQ(text("ComboCriterio"), "            CRITERIA");
    EXPECT_EQ(text("ComboCampoOrden"), "              FIELD");
    EXPECT_EQ(text("ComboCriterioOrden"), "Historical");

    click("BtnNueva");
    EXPECT_EQ(pattern(), FirstFilter);
    // The prompt items are out and the first field and criterion chosen.
    EXPECT_EQ(items("ComboCampo"), QStringList({"Name", "Surname", "Date 1", "Date 2", "Notes"}));
    EXPECT_EQ(text("ComboCampo"), "Name");
    EXPECT_EQ(text("ComboCriterio"), "Same as");
    // The window keeps the database side of each choice next to the text shown: the column Nombre
    // for Name, and the operator with its blanks for Same as.
    EXPECT_EQ(window(8).Campo, "Nombre");
    EXPECT_EQ(window(8).Criterio, " = ");

    // Add... without touching the value box, or with blanks only, does nothing.
    QTest::mouseClick(c<QPushButton>("BtnAnadir"), Qt::LeftButton);
    typeValue("   ");
    QTest::mouseClick(c<QPushButton>("BtnAnadir"), Qt::LeftButton);
    EXPECT_EQ(pattern(), FirstFilter);
    EXPECT_TRUE(lines().isEmpty());
    // MemoSelNT is 2 while no selection is being built, so New alone has not changed the kept
    // state.
    EXPECT_EQ(state(8).MemoSelNT, 2);

    addFilter("", "Surname", "Contains", "ov");
    EXPECT_EQ(pattern(), FilterAdded);
    EXPECT_EQ(text("ComboCampo"), "              FIELD");
    EXPECT_EQ(items("ComboCampo").size(), 6);
    EXPECT_EQ(text("TxtValFiltro"), "          FILTER Value");
    EXPECT_EQ(c<QListWidget>("ListFiltros")->currentRow(), 2); // the last line is left selected
    // A kind without an accepted order proposes its first sort field and "Historical".
    EXPECT_EQ(text("ComboCampoOrden"), "Name");
    EXPECT_EQ(items("ComboCampoOrden").size(), 4);
    EXPECT_EQ(text("ComboCriterioOrden"), "Historical");

    click("BtnO");
    EXPECT_EQ(pattern(), NextFilter);
    addFilter("", "Date 1", "Smaller than", "1700");
    EXPECT_EQ(window(8).Condicion, "(Apellidos LIKE '*ov*' OR Fecha1 < 1700)");

    click("BtnTodo");
    EXPECT_EQ(pattern(), AllChosen);
    click("BtnAceptar");
    EXPECT_EQ(pattern(), Idle);
    EXPECT_TRUE(takeMessages().empty());
}

// Separates three things: the filters, kept from each Add... on; the sort choice, lost on leaving;
// and the accepted selection, which stays the whole table until Accept.
TEST_F(SelectStateTest, ASelectionBeingBuiltSurvivesASwitch) {
    open(8);
    click("BtnNueva");
    addFilter("", "Surname", "Contains", "ov");
    addFilter("AND", "Date 1", "Bigger than", "1700");
    addFilter("OR", "Name", "Same as", "Jo");
    sortBy("Surname", "Descending"); // not kept: only an Accept stores the order

    leaveAndReturn(8);
    // Three filters take 3 + 4 + 4 = 11 lines: field, criterion and value for the first, and one
    // more line for the connector of each later one.
    EXPECT_EQ(lines().size(), 11);
    EXPECT_EQ(text("LabNumFiltros"), "3");
    EXPECT_EQ(text("LabOpcionSQL"), "");
    EXPECT_EQ(text("LabNumReg"), "5");
    EXPECT_EQ(text("LabNumRegFiltros"), "0");
    EXPECT_EQ(pattern(), FilterAdded);
    EXPECT_EQ(text("ComboCampoOrden"), "Name");
    EXPECT_EQ(text("ComboCriterioOrden"), "Historical");

    // New, then leaving, loses nothing that was stored.
    click("BtnNueva");
    EXPECT_TRUE(lines().isEmpty());
    leaveAndReturn(8, 57);
    EXPECT_EQ(lines().size(), 11);
    EXPECT_EQ(text("LabNumFiltros"), "3");

    // Accepting at once runs the restored condition.
    click("BtnAceptar");
    EXPECT_EQ(data(8).RecordSource(),
              "SELECT * FROM Compositor WHERE ((Apellidos LIKE '*ov*' AND Fecha1 > 1700) OR Nombre = 'Jo')");
    // Rachmaninov passes both AND terms. Ovchinnikov contains 'ov' but 1650 fails the year, and
    // Dowland comes in through Nombre = 'Jo' alone.
    EXPECT_EQ(found(8, "Apellidos"), QStringList({"Rachmaninov", "Dowland"}));
    EXPECT_EQ(state(8).ContFil, 3);
    expectShowsItsBeginning(c<QLineEdit>("LabOpcionSQL"));

    // Reopened after the Accept: the accepted filters, the readable text and the counts, idle.
    leaveAndReturn(8);
    EXPECT_EQ(pattern(), Idle);
    EXPECT_EQ(lines().size(), 11);
    // The two blanks before OR belong there: a join ends with a bracket and a blank, and the next
    // connector brings a blank of its own. The year is quoted here although the condition leaves
    // it bare.
    const QString readable = "((Surname Contains 'ov' AND Date 1 Bigger than '1700')  OR Name Same as 'Jo') ";
    EXPECT_EQ(text("LabOpcionSQL"), readable);
    EXPECT_EQ(c<QWidget>("LabOpcionSQL")->toolTip(), readable);
    // Longer than its box: it shows from its beginning, the tool tip has it whole.
    expectShowsItsBeginning(c<QLineEdit>("LabOpcionSQL"));
    EXPECT_EQ(text("LabNumReg"), "2");
    EXPECT_EQ(text("LabNumFiltros"), "3");
    EXPECT_EQ(text("LabNumRegFiltros"), "3");
}

// A connector chosen without a filter after it is dropped: Accept runs the two filters already
// added, and the pending OR leaves no trace in the query.
TEST_F(SelectStateTest, AcceptAfterAndAcceptsTheFiltersSoFar) {
    open(8);
    click("BtnNueva");
    addFilter("", "Surname", "Contains", "ov");
    addFilter("AND", "Date 1", "Bigger than", "1700");
    click("BtnO");
    EXPECT_FALSE(enabled("ComboCampoOrden")); // the order stays as Add... chose it
    click("BtnAceptar");
    EXPECT_EQ(data(8).RecordSource(),
              "SELECT * FROM Compositor WHERE (Apellidos LIKE '*ov*' AND Fecha1 > 1700)");
    EXPECT_EQ(state(8).ContSel, 1);
    EXPECT_EQ(state(8).ContFil, 2);
    // Index 0 is Name and 2 is Historical. The proposed order is stored though nobody touched the
    // combos, and Historical adds no ORDER BY.
    EXPECT_EQ(state(8).MemoSelCampoOrden, 0);
    EXPECT_EQ(state(8).MemoSelCriterioOrden, 2);
    leaveAndReturn(8);
    EXPECT_EQ(pattern(), Idle);
    EXPECT_EQ(lines().size(), 7);
    EXPECT_EQ(text("ComboCampoOrden"), "Name");
    EXPECT_EQ(items("ComboCampoOrden").size(), 4); // a stored order has no prompt item
}

// All empties the list, the count and the readable text at once. Accept then writes a query
// without WHERE that still carries the chosen order.
TEST_F(SelectStateTest, AllClearsTheFiltersAndSelectsEveryRecordInTheChosenOrder) {
    open(8);
    click("BtnNueva");
    addFilter("", "Surname", "Contains", "ov");
    addFilter("AND", "Date 1", "Bigger than", "1700");
    addFilter("OR", "Name", "Same as", "Jo");
    click("BtnTodo");
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(text("LabNumFiltros"), "0");
    EXPECT_EQ(text("LabOpcionSQL"), "");
    EXPECT_EQ(c<QWidget>("TxtValFiltro")->toolTip(), "");
    sortBy("Date 1", "Descending");
    click("BtnAceptar");
    EXPECT_EQ(data(8).RecordSource(), "SELECT * FROM Compositor ORDER BY Fecha1 DESC");
    EXPECT_EQ(found(8, "Apellidos"),
              QStringList({"Rachmaninov", "Arensky", "Mozart", "Ovchinnikov", "Dowland"}));
    const KindState& s = state(8);
    // Only ContSel is named, so the other members of the expected value take their defaults:
    // nothing of the three filters may remain.
    expectKeptSelection(s, {.ContSel = 5});
    EXPECT_EQ(s.MemoSelCampoOrden, 2);
    EXPECT_EQ(s.MemoSelCriterioOrden, 1);

    // The value box's tool tip comes back with the next load; All then proposes the kept order.
    leaveAndReturn(8);
    EXPECT_EQ(c<QWidget>("TxtValFiltro")->toolTip(), "Insert Value");
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(text("ComboCampoOrden"), "Date 1");
    EXPECT_EQ(text("ComboCriterioOrden"), "Descending");
    click("BtnTodo");
    EXPECT_EQ(text("ComboCampoOrden"), "Date 1");
    sortBy("Date 1", "Historical");
    click("BtnAceptar");
    EXPECT_EQ(data(8).RecordSource(), "SELECT * FROM Compositor");
    EXPECT_EQ(found(8, "Apellidos"),
              QStringList({"Rachmaninov", "Ovchinnikov", "Dowland", "Arensky", "Mozart"}));
}

// The first Accept stores Surname and Ascending. Each Add... puts the combos back to that pair, so
// an order chosen between two filters is lost; to count, it has to be chosen after the last Add...
TEST_F(SelectStateTest, TheSortCombosReturnToTheStoredChoiceAtEachAdd) {
    open(8);
    click("BtnTodo");
    sortBy("Surname", "Ascending");
    click("BtnAceptar");
    click("BtnNueva");
    addFilter("", "Date 1", "Bigger than", "1700");
    EXPECT_EQ(text("ComboCampoOrden"), "Surname");
    sortBy("Date 2", "Descending");
    addFilter("AND", "Date 2", "Smaller than", "1950");
    EXPECT_EQ(text("ComboCampoOrden"), "Surname");
    EXPECT_EQ(text("ComboCriterioOrden"), "Ascending");
    click("BtnAceptar");
    EXPECT_EQ(data(8).RecordSource(),
              "SELECT * FROM Compositor WHERE (Fecha1 > 1700 AND Fecha2 < 1950) ORDER BY Apellidos ASC");
    EXPECT_EQ(found(8, "Apellidos"), QStringList({"Arensky", "Mozart", "Rachmaninov"}));
}

// The kept list text separates its lines with '#', so a value holding one would be split when read
// back. The box drops the character from typed and pasted text alike.
TEST_F(SelectStateTest, TheValueBoxRefusesHashAndForgetsWhatItHeldWhenEnteredAgain) {
    open(8);
    click("BtnNueva");
    typeValue("a#b");
    EXPECT_EQ(text("TxtValFiltro"), "ab");
    QApplication::clipboard()->setText("c#d");
    c<TextBox>("TxtValFiltro")->paste();
    EXPECT_EQ(text("TxtValFiltro"), "abcd");
    EXPECT_EQ(window(8).ValFiltro, "abcd");
    // Leaving the box for a combo and coming back erases the value.
    c<QWidget>("ComboCriterio")->setFocus(Qt::MouseFocusReason);
    c<QWidget>("TxtValFiltro")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(text("TxtValFiltro"), "");
    EXPECT_EQ(window(8).ValFiltro, "");
    // Blanks around a value are kept everywhere.
    typeValue("  ov ");
    choose("ComboCampo", "Surname");
    choose("ComboCriterio", "Contains");
    click("BtnAnadir");
    EXPECT_EQ(window(8).Condicion, "Apellidos LIKE '*  ov *'");
    EXPECT_EQ(lines().last(), "'  ov '");
    EXPECT_EQ(state(8).MemoSelValorFiltro, "Surname Contains '  ov '");
}

// The 20th Add... still goes through and is the one that gives the message; the 19 before it are
// silent.
TEST_F(SelectStateTest, TwentyFiltersAtMost) {
    open(8);
    click("BtnNueva");
    addFilter("", "Date 1", "Bigger than", "0");
    for (int i = 2; i <= 19; ++i)
        addFilter(i % 2 ? "AND" : "OR", "Date 1", "Bigger than", QString::number(i));
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(pattern(), FilterAdded);
    addFilter("AND", "Surname", "Does not contain", "zz");
    expectOneMessage("20 Filters Maximum.", 48);
    EXPECT_EQ(text("LabNumFiltros"), "20");
    EXPECT_EQ(pattern(), Full);
    // 3 + 19 * 4 = 79 lines, and each of them ends with a '#' in the kept text.
    EXPECT_EQ(lines().size(), 79);
    EXPECT_EQ(state(8).MemoSelLista.count('#'), 79);
    // Each of the 19 joins puts brackets around everything before it, so the condition opens with
    // 19 of them and the innermost pair holds the first two filters.
    EXPECT_TRUE(window(8).Condicion.startsWith(QString(19, '(') + "Fecha1 > 0 OR Fecha1 > 2)"));

    // Reopened with 20 filters being built: AND and OR stay off, without a message.
    leaveAndReturn(8);
    EXPECT_EQ(text("LabNumFiltros"), "20");
    EXPECT_EQ(pattern(), Full);
    EXPECT_TRUE(takeMessages().empty());
    click("BtnAceptar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(state(8).ContFil, 20);
    EXPECT_EQ(found(8, "Apellidos"),
              QStringList({"Rachmaninov", "Ovchinnikov", "Dowland", "Arensky", "Mozart"}));
}

// Saving a composer discards the unfinished filters of that kind, so its Select window opens as if
// New had never been clicked, with the new record in the total.
TEST_F(SelectStateTest, ASaveInTheAddWindowResetsTheSelectionBeingBuilt) {
    open(8);
    click("BtnNueva");
    addFilter("", "Surname", "Contains", "ov");
    ctx->formSolapas().OcultarFormulario();
    ctx->formSolapas().MostrarFormulario(1);
    AppWindow& add = ctx->registry().window(1);
    add.CargaReg();
    auto* surname = add.control<TextBox>("TxtApellidos");
    ASSERT_TRUE(surname);
    QTest::keyClicks(surname, "Brahms");
    QTest::mouseClick(add.control<QPushButton>("BtnGuardar"), Qt::LeftButton);
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open(8);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(text("LabOpcionSQL"), "");
    EXPECT_EQ(text("ComboCampoOrden"), "              FIELD");
    EXPECT_EQ(text("LabNumRegTotal"), "6");
    EXPECT_EQ(pattern(), Idle);
}

// Orchestras, ensembles and choirs share one table and differ in OrqGrpCor, so a filter on a name
// must carry the type too. Two rows with the same name but different types show that it takes
// part.
TEST_F(SelectStateTest, AnOrchestraFilterWithoutAChosenFieldIsAnOrchestraNameFilter) {
    sql("INSERT INTO Orquesta (OrqGrpCor, Nombre) VALUES ('1', 'Tallis'), ('3', 'Tallis')");
    restart();
    open(10);
    click("BtnNueva");
    typeValue("Tallis");
    click("BtnAnadir");
    click("BtnAceptar");
    EXPECT_EQ(data(10).RecordSource(), "SELECT * FROM Orquesta WHERE Nombre = 'Tallis' AND OrqGrpCor='1'");
    EXPECT_EQ(found(10, "OrqGrpCor"), QStringList({"1"}));
    // The type follows the name field last chosen, not the other fields.
    click("BtnNueva");
    choose("ComboCampo", "Choir");
    choose("ComboCampo", "Gender");
    choose("ComboCampo", "Choir");
    choose("ComboCriterio", "Contains");
    typeValue("all");
    click("BtnAnadir");
    EXPECT_EQ(window(10).Condicion, "Nombre LIKE '*all*' AND OrqGrpCor='3'");
    EXPECT_EQ(lines(), QStringList({"Choir", "Contains", "'all'"}));
}

// Each kind has its own KindState and data control. Building and accepting a selection of
// directors must leave the composers' query, count and finished state as they were.
TEST_F(SelectStateTest, TheKindsKeepSelectionsOfTheirOwn) {
    open(8);
    click("BtnNueva");
    addFilter("", "Surname", "Contains", "ov");
    click("BtnAceptar");
    open(11);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(text("LabNumReg"), "2");
    click("BtnNueva");
    addFilter("", "Surname", "Contains", "ov");
    EXPECT_EQ(state(8).MemoSelNT, 2);
    EXPECT_EQ(state(8).ContSel, 2);
    click("BtnAceptar");
    EXPECT_EQ(data(11).RecordSource(), "SELECT * FROM Director WHERE Apellidos LIKE '*ov*'");
    EXPECT_EQ(found(11, "Apellidos"), QStringList({"Svetlanov"}));
    EXPECT_EQ(data(8).RecordSource(), "SELECT * FROM Compositor WHERE Apellidos LIKE '*ov*'");
    EXPECT_EQ(state(8).ContSel, 2);
    EXPECT_EQ(state(11).ContSel, 1);
}

TEST_F(SelectStateTest, TheShowEditWindowAndTheReportFollowTheAcceptedSelection) {
    // Position 4 would lie past the end of the 2 records selected below, so Accept has to bring it
    // back to 1.
    state(8).Posicion = 4;
    open(8);
    click("BtnNueva");
    addFilter("", "Date 1", "Bigger than", "1800");
    sortBy("Date 1", "Ascending");
    click("BtnAceptar");
    EXPECT_EQ(state(8).Posicion, 1);

    FormSolapas& s = ctx->formSolapas();
    s.OcultarFormulario();
    s.MostrarFormulario(15);
    auto& show = static_cast<ShowWindow&>(ctx->registry().window(15));
    show.CargaReg();
    EXPECT_EQ(show.boxText("TxtApellidos"), "Arensky");
    EXPECT_EQ(show.control<QLabel>("LabNumRegSeleccion")->text(), "2");
    EXPECT_EQ(show.control<QLabel>("LabNumFiltros")->text(), "1");
    show.control<QScrollBar>("HScroll")->setValue(2);
    EXPECT_EQ(show.boxText("TxtApellidos"), "Rachmaninov");

    s.OcultarFormulario();
    s.MostrarFormulario(57);
    // The report's load procedure is not called here: its counts must be right as soon as it is
    // shown.
    AppWindow& report = ctx->registry().window(57);
    EXPECT_EQ(report.control<QLabel>("LabComNumRegSeleccion")->text(), "2");
    EXPECT_EQ(report.control<QLabel>("LabComNumFiltros")->text(), "1");
}

// An empty result is still a valid selection: no message, a count of 0, the filter kept, and the
// position set to 1 although there is no record there.
TEST_F(SelectStateTest, ASelectionThatFindsNothing) {
    state(8).Posicion = 3;
    open(8);
    click("BtnNueva");
    addFilter("", "Surname", "Same as", "Nobody");
    click("BtnAceptar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(text("LabNumReg"), "0");
    EXPECT_EQ(state(8).ContSel, 0);
    EXPECT_EQ(state(8).Posicion, 1);
    EXPECT_EQ(state(8).MemoSelValorFiltro, "Surname Same as 'Nobody'");
    EXPECT_EQ(data(8).RecordCount(), 0);
}

// Switches windows through the tabs instead of the calls open() makes, so tab and window numbers
// must stay in step: tabs 0 to 5 give windows 8 to 13, and tabs 0 to 6 of the second group give 36
// to 42.
TEST_F(SelectStateTest, TheStripsSelectTabsOpenTheRealWindows) {
    FormSolapas& s = ctx->formSolapas();
    s.OcultarFormulario();
    s.MostrarFormulario(15);
    ctx->registry().window(15).CargaReg();
    s.TabNivel1->setTab(0);
    s.TabRegistros1->setTab(1);
    for (int tab = 0; tab < 6; ++tab) {
        s.TabReg1Seleccionar->setTab(tab);
        EXPECT_EQ(ctx->VentanaMostrandose, 8 + tab);
        auto* w = dynamic_cast<SelectWindow*>(&ctx->registry().window(8 + tab));
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->root()->isVisibleTo(ctx->clientArea()));
        EXPECT_EQ(w->control<QLabel>("LabNumRegTotal")->text(), QString::number(state(8 + tab).Cont));
    }
    s.TabNivel1->setTab(1);
    s.TabRegistros2->setTab(1);
    for (int tab = 6; tab >= 0; --tab) {
        s.TabReg2Seleccionar->setTab(tab);
        EXPECT_EQ(ctx->VentanaMostrandose, 36 + tab);
        auto* w = dynamic_cast<SelectWindow*>(&ctx->registry().window(36 + tab));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->control<QLabel>("LabBaseDatos")->text(), SelectKinds::byNumber(36 + tab)->facts().title);
    }
}

TEST_F(SelectStateTest, AWindowLoadedWithoutBeingShownShowsTheKeptOrder) {
    // Another window (the printing of a list) reads the title, the filters' tool tip and the order.
    open(13);
    click("BtnTodo");
    sortBy("Location", "Descending");
    click("BtnAceptar");
    ctx->formSolapas().OcultarFormulario();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int n : {13, 8, 36}) {
        SelectWindow& w = window(n);
        w.load();
        // pattern() and c() look at the window numbered current, so it must be set by hand where
        // open() is not used.
        current = n;
        EXPECT_FALSE(w.root()->isVisible());
        EXPECT_EQ(c<QWidget>("ListFiltros")->toolTip(), "Filters");
        EXPECT_EQ(pattern(), Idle);
    }
    current = 13;
    EXPECT_EQ(text("LabBaseDatos"), "Format");
    EXPECT_EQ(items("ComboCampoOrden").size(), 9);
    EXPECT_EQ(text("ComboCampoOrden"), "Location");
    EXPECT_EQ(combo("ComboCampoOrden")->currentIndex(), 8);
    EXPECT_EQ(text("ComboCriterioOrden"), "Descending");
    EXPECT_EQ(text("LabNumRegTotal"), "0"); // Records I windows count in their load procedure
    current = 8;
    // Without a stored order the prompt is the last item and the chosen one, so the indexes of the
    // real fields still start at 0.
    EXPECT_EQ(items("ComboCampoOrden").last(), "              FIELD");
    EXPECT_EQ(text("ComboCampoOrden"), "              FIELD");
    EXPECT_EQ(text("ComboCriterioOrden"), "Historical");
    // A reader choosing an item changes only the window's own variables.
    combo("ComboCampoOrden")->setCurrentIndex(1);
    EXPECT_EQ(window(8).CampoOrden, "Apellidos");
    EXPECT_EQ(state(8).MemoSelCampoOrden, -1);
    sql("INSERT INTO Instrumento (Instrumento) VALUES ('Lute')");
    restart();
    window(36).load();
    current = 36;
    EXPECT_EQ(text("LabNumRegTotal"), "1"); // Records II windows count at load

    // A record added while the window stays loaded is counted when the window is opened.
    FormSolapas& strip = ctx->formSolapas();
    strip.load();
    strip.OcultarFormulario();
    strip.MostrarFormulario(29);
    AppWindow& add = ctx->registry().window(29);
    add.CargaReg();
    QTest::keyClicks(add.control<TextBox>("TxtInstrumento"), "Viol");
    QTest::mouseClick(add.control<QPushButton>("BtnGuardar"), Qt::LeftButton);
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    open(36);
    EXPECT_EQ(text("LabNumRegTotal"), "2");
}

// MemoSelNT 0 marks a selection being built, but the list text "#" holds no lines. Loading must
// treat that as nothing begun and set MemoSelNT to 2, even with a condition text left in place.
TEST_F(SelectStateTest, ABuildingStateWithoutLinesOpensIdle) {
    KindState& s = state(39);
    s.MemoSelNT = 0;
    s.MemoSelOpcionSQL = "Pais = 'x'";
    s.MemoSelLista = "#";
    open(39);
    EXPECT_EQ(s.MemoSelNT, 2);
    EXPECT_EQ(pattern(), Idle);
    // The usual count, (lines + 1) / 4, would give 0.25 for an empty list; the label has to show
    // 0.
    EXPECT_EQ(text("LabNumFiltros"), "0");
}

// Follows Qt's focus chain from New and notes the names it meets. The chain is a ring, so the 14
// steps are just enough for the 11 working controls and the three list and text boxes.
TEST_F(SelectStateTest, TheFocusGoesThroughTheWorkingControlsInOrder) {
    for (int n : {8, 10, 36, 37}) {
        SelectWindow& w = open(n);
        QStringList order;
        QWidget* at = w.control<QWidget>("BtnNueva");
        for (int i = 0; i < 14; ++i) {
            order << at->objectName();
            at = at->nextInFocusChain();
            // Passes over widgets that are not direct children of the root, such as the inner
            // parts of a combo, and those that take no focus. Being disabled does not matter, so
            // controls that are off in an idle window still count.
            while (at->parentWidget() != w.root() || at->focusPolicy() == Qt::NoFocus)
                at = at->nextInFocusChain();
        }
        const QString working = "BtnNueva BtnTodo ComboCampo ComboCriterio TxtValFiltro BtnAnadir BtnY BtnO "
                                "ComboCampoOrden ComboCriterioOrden BtnAceptar ";
        const bool listFirst = n == 8 || n == 36;
        EXPECT_EQ(order.join(' '),
                  working + (listFirst ? "ListFiltros List2 LabOpcionSQL" : "LabOpcionSQL List2 ListFiltros"))
            << n;
    }
}

} // namespace
