// Building a Recording selection in the real Select window: its design and states, the readable text,
// the filter lines and the group conditions, the 20-filter limit, the value box's rules, the selection
// being built kept across switches of window, and the Accept's failures.
#include "recording_select_fixture.h"

#include "platform/units.h"

#include <QApplication>
#include <QClipboard>

namespace {

// These tests work the Select window's own controls step by step and compare its states, its
// filter lines and the conditions it builds for the seven groups. A filter moves from the boxes
// into three places at once: the visible lines, the condition of its group and the readable
// description. The same data is stored with the Recording's state, from which a later visit
// rebuilds the window. The last part makes reads fail during Accept and checks that the window
// falls back to all Recordings, or to the selection in force when even those cannot be read.
const QString FieldPrompt = "              FIELD";
const QString CriterionPrompt = "            CRITERIA";
// The prompts are compared as whole texts, so their leading blanks count.
const QString ValuePrompt = "          FILTER Value";

// It adds nothing to the fixture; it gives these tests a suite name and the failure tests below a
// base.
class SelectWindowTest : public RecordingSelectTest {};

TEST_F(SelectWindowTest, TheDesignListsTheFieldsOfTheSevenTables) {
    openSelect();
    const QStringList fields = items("ComboCampo");
    // The list has 33 fields and the prompt as its last entry, at index 33. The slices below use
    // fixed indexes, so a field inserted or moved shifts all that follow it and these numbers must
    // follow.
    ASSERT_EQ(fields.size(), 34);
    EXPECT_EQ(fields.mid(0, 5),
              QStringList({"COM Name", "COM Surname", "COM Date 1", "COM Date 2", "WOR Work"}));
    EXPECT_EQ(fields[16], "WOR No. of  Movements");
    EXPECT_EQ(fields.mid(17, 6), QStringList({"ORC Orc-Ens-Cho", "CON Name", "CON Surname", "PER Name",
                                              "PER Surname", "PER Instrument-Voice"}));
    EXPECT_EQ(fields.mid(26, 7), QStringList({"FOR No.-Reference", "FOR Format", "FOR Recording", "FOR ( P )",
                                              "FOR ( C )", "FOR Location", "REC Notes"}));
    EXPECT_EQ(fields[33], FieldPrompt);
    EXPECT_EQ(items("ComboCriterio"), QStringList({"Same as", "Contains", "Does not contain", "Smaller than",
                                                   "Bigger than", CriterionPrompt}));
    EXPECT_EQ(items("ComboCampoOrden"), QStringList({"Field", FieldPrompt}));
    EXPECT_EQ(items("ComboCriterioOrden"), QStringList({"Histórical"}));
    // This list holds the same 33 fields in the same order, without the prompt.
    EXPECT_EQ(items("List2"), fields.mid(0, 33));
    EXPECT_EQ(c<TextBox>("TxtValFiltro")->maxLengthLimit(), 75);
    EXPECT_EQ(c("ListFiltros")->toolTip(), "Filters");
    EXPECT_EQ(text("LabBaseDatos"), "Recording");
    QStringList kinds;
    for (int tab = 0; tab < 6; ++tab)
        kinds << text(QStringLiteral("LabKind%1").arg(tab));
    EXPECT_EQ(kinds,
              QStringList({"Composer", "Work", "Orchestra-Ensemble", "Conductor", "Performer", "Format"}));
    EXPECT_EQ(text("LabNumCampos"), "39");
    // The expected rectangles are given in twips and go through the same conversion to pixels,
    // which keeps the numbers those of the design.
    EXPECT_EQ(c("BtnAceptar")->geometry(), twipsRect(3960, 4590, 1215, 330));
    EXPECT_EQ(c("ListFiltros")->geometry(), twipsRect(195, 345, 2385, 3885));
}

TEST_F(SelectWindowTest, TheWindowMovesThroughItsStates) {
    // Before New is pressed the boxes show their prompts, and the counts describe the selection in
    // force: all five Recordings and no filter.
    openSelect();
    EXPECT_EQ(pattern(), Idle);
    EXPECT_EQ(text("LabNumRegTotal"), "5");
    EXPECT_EQ(text("LabNumReg"), "5");
    EXPECT_EQ(text("LabNumFiltros"), "0");
    EXPECT_EQ(text("LabOpcionSQL"), "");
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(current("ComboCampo"), FieldPrompt);
    EXPECT_EQ(current("ComboCriterio"), CriterionPrompt);
    EXPECT_EQ(current("ComboCampoOrden"), FieldPrompt);
    EXPECT_EQ(current("ComboCriterioOrden"), "Histórical");
    EXPECT_EQ(text("TxtValFiltro"), ValuePrompt);

    // New puts the first field and criterion in place of the prompts and takes the field prompt
    // out of the list, which falls from 34 entries to 33. Campo and Criterio hold the column and
    // the operator for the query, the operator with its blanks, not the words shown.
    press("BtnNueva");
    EXPECT_EQ(pattern(), FirstFilter);
    EXPECT_EQ(current("ComboCampo"), "COM Name");
    EXPECT_EQ(current("ComboCriterio"), "Same as");
    EXPECT_EQ(window().Campo, "Nombre");
    EXPECT_EQ(window().Criterio, " = ");
    EXPECT_EQ(items("ComboCampo").size(), 33);

    // Nothing to add: the prompt, or blanks only.
    press("BtnAnadir");
    typeValue("   ");
    press("BtnAnadir");
    EXPECT_EQ(pattern(), FirstFilter);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(takeMessages().empty());

    // Once a filter is added the boxes go back to their prompts, and the next one needs AND or OR
    // first.
    typeValue("Bach");
    press("BtnAnadir");
    EXPECT_EQ(pattern(), FilterAdded);
    EXPECT_EQ(current("ComboCampo"), FieldPrompt);
    EXPECT_EQ(current("ComboCampoOrden"), "Field");
    EXPECT_EQ(items("ComboCampoOrden"), QStringList({"Field"}));
    EXPECT_EQ(text("TxtValFiltro"), ValuePrompt);
    EXPECT_EQ(window().Campo, "Nombre"); // kept while the prompt is shown

    // OR brings the first field back into the box, ready for the next filter, but adds no line
    // yet.
    press("BtnO");
    EXPECT_EQ(pattern(), NextFilter);
    EXPECT_EQ(current("ComboCampo"), "COM Name");
    // New empties the visible lines and their count. The filter added before it stays in the
    // stored list, which is what the last two comparisons show.
    press("BtnNueva");
    EXPECT_EQ(pattern(), FirstFilter);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(text("LabNumFiltros"), "0");
    // New changes nothing kept.
    EXPECT_EQ(recording().MemoSelLista, "COM Name#Same as#'Bach'#");
    EXPECT_EQ(recording().MemoSelNT, 0);
}

TEST_F(SelectWindowTest, FiltersBuildTheReadableTextTheLinesAndTheGroupConditions) {
    openSelect();
    // A single filter gives a bare condition and a bare description, without brackets or a closing
    // blank. In the condition the column name stands where the description has the field's label.
    addFilter("", "COM Surname", "Same as", "Bach");
    EXPECT_EQ(window().Condiciones[Kinds::Compositor], "Apellidos = 'Bach'");
    EXPECT_EQ(window().Descripcion, "COM Surname Same as 'Bach'");
    EXPECT_EQ(lines(), QStringList({"COM Surname", "Same as", "'Bach'"}));
    EXPECT_EQ(recording().MemoSelLista, "COM Surname#Same as#'Bach'#");
    EXPECT_EQ(text("LabNumFiltros"), "1");

    // The Work goes into the condition of its own group, so the OR does not appear in it; the
    // description takes both filters into brackets and ends with a blank.
    addFilter("OR", "WOR Work", "Contains", "Mass");
    EXPECT_EQ(window().Condiciones[Kinds::Obra], "Nombre LIKE '*Mass*'");
    EXPECT_EQ(window().Descripcion, "(COM Surname Same as 'Bach' OR WOR Work Contains 'Mass') ");
    EXPECT_EQ(lines().mid(3), QStringList({"       OR", "WOR Work", "Contains", "'Mass'"}));
    EXPECT_EQ(text("LabNumFiltros"), "2");

    // The third filter returns to the composers and is joined to Bach by its own AND, with the
    // Work's filter left out. The number stands without quotes in the condition but with them in
    // the description. The description's two blanks before AND are the one that closes the inner
    // bracket and the one before the joiner.
    addFilter("AND", "COM Date 1", "Bigger than", "1700");
    EXPECT_EQ(window().Condiciones[Kinds::Compositor], "(Apellidos = 'Bach' AND Fecha1 > 1700)");
    // The first filter gives three lines and the two others four each, 3 + 4 + 4 = 11, so the last
    // row counted from 0 is 10.
    EXPECT_EQ(lines().size(), 11);
    EXPECT_EQ(text("LabNumFiltros"), "3");
    // The last line read stays selected.
    EXPECT_EQ(c<QListWidget>("ListFiltros")->currentRow(), 10);
    EXPECT_EQ(kept(), QStringList({"(Apellidos = 'Bach' AND Fecha1 > 1700)", "Nombre LIKE '*Mass*'", "", "",
                                   "", "", ""}));
    EXPECT_EQ(
        recording().MemoSelValorFiltro,
        "((COM Surname Same as 'Bach' OR WOR Work Contains 'Mass')  AND COM Date 1 Bigger than '1700') ");

    // One filter and the condition expected from it; group is the index under which the window
    // keeps that condition.
    struct Term {
        QString field, criterion, value, term;
        int group;
    };
    // The column decides the form of the value, not what was typed: Fecha1 and TiempoTotal take a
    // bare number, Numero and Recopilacion quote even digits. A value that is no number becomes -1
    // for a numeric column, with Contains as well, so "abc" gives '*-1*'. A quote within a text is
    // doubled.
    const Term terms[] = {
        {"COM Date 1", "Same as", "abc", "Fecha1 = -1", Kinds::Compositor},
        {"COM Date 1", "Contains", "18", "Fecha1 LIKE '*18*'", Kinds::Compositor},
        {"COM Date 1", "Contains", "abc", "Fecha1 LIKE '*-1*'", Kinds::Compositor},
        {"WOR No.", "Bigger than", "5", "Numero > '5'", Kinds::Obra},
        {"WOR Total Time", "Smaller than", "3600", "TiempoTotal < 3600", Kinds::Obra},
        {"FOR Record Company", "Smaller than", "M", "Discografica < 'M'", Kinds::Soporte},
        {"FOR ( P )", "Same as", "1987", "Recopilacion = '1987'", Kinds::Soporte},
        {"ORC Orc-Ens-Cho", "Same as", "O'Neil's Band", "Nombre = 'O''Neil''s Band'", Kinds::Orquesta},
        {"CON Name", "Does not contain", "x", "Nombre NOT LIKE '*x*'", Kinds::Director},
        {"PER Instrument-Voice", "Same as", "Piano", "Instrumento = 'Piano'", Kinds::Interprete},
        {"REC Notes", "Contains", "live", "Notas  LIKE '*live*'", Kinds::Grabacion},
    };
    // The empty joiner starts a new selection in each round, so the condition read back comes from
    // this one filter.
    for (const Term& t : terms) {
        SCOPED_TRACE(t.term.toStdString());
        addFilter("", t.field, t.criterion, t.value);
        // kept() lists the groups as Compositor, Obra, Orquesta, Director, Interprete, Soporte, Grabacion.
        constexpr int keptIndex[] = {0, 1, 3, 2, 5, 4, 6};
        // The two orders differ in the middle: orchestras and conductors change places, and so do
        // performers and formats. The table turns a group's index into its place in kept().
        EXPECT_EQ(kept()[keptIndex[t.group]], t.term);
        // The line shows the value as it was typed, with a quote not doubled and "abc" not turned
        // into -1.
        EXPECT_EQ(lines().last(), "'" + t.value + "'");
    }
    // A second filter of the Recording's notes.
    addFilter("AND", "REC Notes", "Does not contain", "studio");
    // The filter joins the notes filter left by the last row of the table, so a row added after
    // that one would change this result.
    EXPECT_EQ(window().Condiciones[Kinds::Grabacion],
              "(Notas  LIKE '*live*' AND Notas  NOT LIKE '*studio*')");
}

TEST_F(SelectWindowTest, TwentyFiltersAtMost) {
    openSelect();
    addFilter("", "COM Date 1", "Bigger than", "0");
    // The 18 rounds bring the count to 19, one below the limit, with OR for even numbers and AND
    // for odd ones. The values differ from one another, so no two of these filters are alike.
    for (int i = 2; i <= 19; ++i)
        addFilter(i % 2 ? "AND" : "OR", "FOR Format", "Does not contain", QString::number(i));
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(pattern(), FilterAdded);
    // The twentieth filter is still taken; the message comes with it and not with an attempt at
    // one more.
    addFilter("AND", "REC Notes", "Contains", "live");
    expectOneMessage("20 Filters Maximum.", 48);
    EXPECT_EQ(pattern(), Full);
    EXPECT_EQ(text("LabNumFiltros"), "20");
    // Three lines for the first filter and four for each of the other nineteen: 3 + 19 * 4 = 79.
    EXPECT_EQ(lines().size(), 79);

    // Kept and taken up again at 20: AND and OR stay off, without a message.
    leaveAndReturn();
    EXPECT_EQ(pattern(), Full);
    EXPECT_EQ(text("LabNumFiltros"), "20");
    EXPECT_TRUE(takeMessages().empty());
    press("BtnAceptar");
    EXPECT_EQ(recording().ContFil, 20);
    // Every Recording links a format without those digits, and the last filter keeps the live ones.
    EXPECT_EQ(found(), QStringList({"1", "3", "5"}));
}

TEST_F(SelectWindowTest, ASelectionBeingBuiltSurvivesASwitch) {
    openSelect();
    // Both filters are added but not accepted, so what comes back after the switch can only stem
    // from the stored state.
    addFilter("", "PER Surname", "Same as", "Gould");
    addFilter("OR", "REC Notes", "Contains", "Leipzig");
    leaveAndReturn();
    EXPECT_EQ(lines().size(), 7);
    EXPECT_EQ(text("LabNumFiltros"), "2");
    // The number of records and the description label belong to the selection in force, which is
    // still all five Recordings, while the filter count belongs to the one being built.
    EXPECT_EQ(text("LabNumReg"), "5");
    EXPECT_EQ(text("LabOpcionSQL"), "");
    EXPECT_EQ(pattern(), FilterAdded);
    // The conditions and the description are there again as well as the lines, which lets the next
    // filter be joined as if the window had not been left.
    EXPECT_EQ(window().Condiciones[Kinds::Interprete], "Apellidos = 'Gould'");
    EXPECT_EQ(window().Condiciones[Kinds::Grabacion], "Notas  LIKE '*Leipzig*'");
    EXPECT_EQ(window().Descripcion, "(PER Surname Same as 'Gould' OR REC Notes Contains 'Leipzig') ");

    // A further filter after the switch joins the kept ones.
    addFilter("AND", "FOR Record Company", "Same as", "DG");
    press("BtnAceptar");
    // The brackets follow the order of entry: performers OR notes first, then AND the format.
    // Gould gives Recordings 1 and 5 and both are on format 1, so they stay.
    EXPECT_EQ(
        data(Kinds::Grabacion).RecordSource(),
        "SELECT * FROM Grabacion WHERE (((IDGrabacion =1 OR IDGrabacion =5) OR (Notas  LIKE '*Leipzig*')) "
        "AND (IdSoporte=1))");
    EXPECT_EQ(found(), QStringList({"1", "5"}));
    EXPECT_EQ(text("LabNumFiltros"), "3");
    EXPECT_EQ(text("LabNumRegFiltros"), "3");

    // After All, the next visit opens in the initial state and says no selection is being built.
    addFilter("", "COM Surname", "Same as", "Bach");
    press("BtnTodo");
    leaveAndReturn();
    EXPECT_EQ(pattern(), Idle);
    EXPECT_EQ(recording().MemoSelNT, 2);
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(SelectWindowTest, AcceptAfterAndOrTakesTheFiltersAddedSoFar) {
    openSelect();
    addFilter("", "COM Surname", "Same as", "Handel");
    // AND opens the boxes for a second filter that is not added. Accept then works with the one
    // filter there is, and the open AND leaves no trace in the description or the count.
    press("BtnY");
    EXPECT_EQ(pattern(), NextFilter);
    press("BtnAceptar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(found(), QStringList({"2", "4"}));
    EXPECT_EQ(text("LabNumReg"), "2");
    EXPECT_EQ(text("LabNumFiltros"), "1");
    EXPECT_EQ(text("LabNumRegFiltros"), "1");
    EXPECT_EQ(text("LabOpcionSQL"), "COM Surname Same as 'Handel'");
    EXPECT_EQ(c("LabOpcionSQL")->toolTip(), "COM Surname Same as 'Handel'");
    EXPECT_EQ(recording().ContFil, 1);
    EXPECT_EQ(recording().MemoSelNT, 2);
    EXPECT_EQ(pattern(), Idle);

    // New keeps nothing of its own: a selection being built before it comes back at the next visits.
    addFilter("", "COM Surname", "Same as", "Bach");
    press("BtnNueva");
    leaveAndReturn();
    EXPECT_EQ(lines(), QStringList({"COM Surname", "Same as", "'Bach'"}));
    EXPECT_EQ(pattern(), FilterAdded);
    press("BtnNueva");
    leaveAndReturn();
    EXPECT_EQ(lines().size(), 3);
    // Accept takes the filter that was brought back, although it was not entered anew in this
    // visit: Bach, Recording 1.
    press("BtnAceptar");
    EXPECT_EQ(found(), QStringList({"1"}));
    EXPECT_EQ(text("LabNumRegFiltros"), "1");
}

TEST_F(SelectWindowTest, TheValueBoxRefusesHashAndForgetsWhatItHeldWhenEnteredAgain) {
    openSelect();
    press("BtnNueva");
    // The stored list uses # between its pieces, so a # within a value would split it into two
    // when the list is read back.
    typeValue("a#b");
    EXPECT_EQ(text("TxtValFiltro"), "ab");
    // Pasting reaches the box without key presses, so it has to be checked apart from typing. The
    // pasted "cd" follows the "ab" already there.
    QApplication::clipboard()->setText("c#d");
    c<TextBox>("TxtValFiltro")->paste();
    EXPECT_EQ(text("TxtValFiltro"), "abcd");
    EXPECT_EQ(window().ValFiltro, "abcd");
    // Focus has to leave the box first, since a box that already has it is not entered again.
    // Entering empties both the text and the value held for the query.
    c<QWidget>("ComboCriterio")->setFocus(Qt::MouseFocusReason);
    c<QWidget>("TxtValFiltro")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(text("TxtValFiltro"), "");
    EXPECT_EQ(window().ValFiltro, "");

    typeValue("Bach");
    press("BtnAnadir");
    EXPECT_EQ(pattern(), FilterAdded);
    // Entering the box again turns AND and OR off.
    c<QWidget>("TxtValFiltro")->setEnabled(true);
    c<QWidget>("TxtValFiltro")->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(enabled("BtnY"));
    EXPECT_FALSE(enabled("BtnO"));
}

// NUL and a surrogate without its partner cannot reach the query text as typed: a pasted value loses them.
TEST_F(SelectWindowTest, APastedValueLosesWhatTheQueryCannotTake) {
    openSelect();
    press("BtnNueva");
    choose("ComboCampo", "PER Surname");
    choose("ComboCriterio", "Same as");
    // One unusable character sits inside the name and one at its end, so the test covers both
    // places. What remains is "Gould", which finds the same Recordings as the typed name.
    pasteValue(QStringLiteral("Gou") + QChar(0) + "ld" + QChar(0xDC00));
    EXPECT_EQ(text("TxtValFiltro"), "Gould");
    press("BtnAnadir");
    EXPECT_EQ(lines(), QStringList({"PER Surname", "Same as", "'Gould'"}));
    press("BtnAceptar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(found(), QStringList({"1", "5"}));
    EXPECT_EQ(recording().MemoSelValorFiltro, "PER Surname Same as 'Gould'");
}

TEST_F(SelectWindowTest, AWindowLoadedWithoutBeingShownHasItsDesignItems) {
    openSelect();
    addFilter("", "COM Surname", "Same as", "Bach");
    // The window is left with a filter pending, then loaded on its own. The list is nevertheless
    // empty: loading gives the design's items, and the stored selection is not read into it.
    openTabs(2, 0);
    AppWindow& w = ctx->registry().window(14);
    w.load();
    EXPECT_EQ(w.control<QListWidget>("ListFiltros")->count(), 0);
    EXPECT_EQ(w.control<QListWidget>("ListFiltros")->toolTip(), "Filters");
    EXPECT_EQ(w.control<QComboBox>("ComboCampoOrden")->currentText(), FieldPrompt);
    EXPECT_EQ(w.control<QComboBox>("ComboCampoOrden")->count(), 2);
    EXPECT_EQ(w.control<QComboBox>("ComboCriterioOrden")->currentText(), "Histórical");
    w.unload();
}

TEST_F(SelectWindowTest, TheEntryCheckRunsOnEntryAndItsCancelLeadsToTheKindsSelectWindow) {
    DataControl& composers = data(Kinds::Compositor);
    // The composers are narrowed to one of three and the counter is set to match, which is the
    // kind of selection the entry check asks about.
    composers.setRecordSource("SELECT * FROM Compositor WHERE Id = 1");
    composers.Refresh();
    state(Kinds::Compositor).ContSel = 1;
    // The answer has to be ready before the window is entered, since the question comes during the
    // entry itself.
    platform.answers = {MsgAnswer::Cancel};
    openTabs(1, 6);
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].style, 33);
    EXPECT_EQ(shown(), 8);
    // Cancel leaves the narrowed selection alone and leads to window 8; the record tab moves to 0
    // with it.
    EXPECT_EQ(strip().SolapaRegistros1, 0);

    // With OK the same entry goes through to window 14, and the composers have their whole table
    // of three back.
    platform.answers = {MsgAnswer::Ok};
    openTabs(1, 6);
    EXPECT_EQ(shown(), 14);
    EXPECT_EQ(composers.RecordSource(), "SELECT * FROM Compositor");
    EXPECT_EQ(state(Kinds::Compositor).ContSel, 3);
    // Leaving restores nothing.
    composers.setRecordSource("SELECT * FROM Compositor WHERE Id = 2");
    composers.Refresh();
    strip().OcultarFormulario();
    EXPECT_EQ(composers.RecordSource(), "SELECT * FROM Compositor WHERE Id = 2");
}

// ---- Failures of the Accept ----

class AcceptFailureTest : public SelectWindowTest {
  protected:
    // A first accepted selection, then a second one being built across three groups.
    void buildAfterAnAcceptedSelection() {
        openSelect();
        addFilter("", "COM Surname", "Same as", "Handel");
        press("BtnAceptar");
        ASSERT_EQ(recording().ContSel, 2);
        recording().Posicion = 2;
        addFilter("", "COM Surname", "Same as", "Bach");
        addFilter("OR", "PER Surname", "Same as", "Gould");
        addFilter("AND", "REC Notes", "Contains", "live");
    }
    // The state after a failed Accept: the whole table in force at its first record, no filters,
    // nothing pending, and the linked kinds and relation tables without a condition. It reads the
    // catalogue, so the callers take off their fault hook before it.
    void expectAllRecordingsInForce() {
        DataControl& d = data(Kinds::Grabacion);
        EXPECT_EQ(d.RecordSource(), "SELECT * FROM Grabacion");
        EXPECT_EQ(d.RecordCount(), 5);
        EXPECT_EQ(d.AbsolutePosition(), 0);
        const KindState& s = recording();
        expectKeptSelection(s, {.ContSel = 5});
        EXPECT_EQ(s.Posicion, 1);
        EXPECT_EQ(kept(), QStringList({"", "", "", "", "", "", ""}));
        EXPECT_EQ(text("LabNumReg"), "5");
        EXPECT_EQ(text("LabNumFiltros"), "0");
        EXPECT_EQ(text("LabNumRegFiltros"), "0");
        EXPECT_EQ(text("LabOpcionSQL"), "");
        EXPECT_EQ(c("LabOpcionSQL")->toolTip(), "");
        EXPECT_TRUE(lines().isEmpty());
        EXPECT_EQ(pattern(), Idle);
        EXPECT_TRUE(window().Condiciones[Kinds::Compositor].isEmpty());
        EXPECT_TRUE(window().Condiciones[Kinds::Grabacion].isEmpty());
        EXPECT_TRUE(window().Descripcion.isEmpty());
        // The linked kinds and relation tables as after a good Accept.
        for (int k :
             {Kinds::Compositor, Kinds::Obra, Kinds::Director, Kinds::Orquesta, Kinds::Soporte,
              Kinds::Interprete, Kinds::RelacionDirector, Kinds::RelacionOrquesta, Kinds::RelacionInterprete})
            EXPECT_EQ(data(k).RecordSource(), "SELECT * FROM " + Kinds::byData(1, k).table);
    }
};

TEST_F(AcceptFailureTest, AFailingQueryIsReportedAndAllRecordingsAreSelected) {
    buildAfterAnAcceptedSelection();
    // The relation query of the performers fails.
    ctx->db.faultHook = [](const QString& sql) {
        return sql.contains("WHERE (IdInterprete") ? SQLITE_IOERR_READ : 0;
    };
    press("BtnAceptar");
    ctx->db.faultHook = nullptr;
    expectDatabaseError(SQLITE_IOERR_READ);
    expectAllRecordingsInForce();

    // Reopened, the window shows all Recordings and can start again.
    leaveAndReturn();
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(text("LabNumReg"), "5");
    addFilter("", "COM Surname", "Same as", "Purcell");
    press("BtnAceptar");
    EXPECT_EQ(found(), QStringList({"3"}));
}

// Each failure of a read of the Accept is told once, with its own sentence.
TEST_F(AcceptFailureTest, EachReadFailureIsToldWithItsSentence) {
    buildAfterAnAcceptedSelection();
    // This is the read of one composer's row by its key. The comparison takes the whole text, so
    // the other statements of the Accept go through.
    const QString composerRow = QStringLiteral("SELECT * FROM \"Compositor\" WHERE rowid=?");
    for (int rc : ReadFailures) {
        SCOPED_TRACE(rc);
        ctx->db.faultHook = [&](const QString& sql) { return sql == composerRow ? rc : 0; };
        press("BtnAceptar");
        ctx->db.faultHook = nullptr;
        expectDatabaseError(rc);
        expectAllRecordingsInForce();
        // The failure has thrown the pending selection away, so a new one on the composers is
        // needed for the next round to reach the same read. The one added in the last round is
        // accepted without a fault below.
        addFilter("", "COM Surname", "Same as", "Bach");
    }
    press("BtnAceptar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(found(), QStringList({"1"}));
}

TEST_F(AcceptFailureTest, AQueryOnAFileThatChangedSaysSo) {
    buildAfterAnAcceptedSelection();
    // The file is changed after the selections are built, so the error met during the Accept is
    // told as a changed file. Here 11 is the value of SQLITE_CORRUPT.
    touchCatalogue();
    ctx->db.faultHook = [](const QString& sql) {
        return sql.contains("WHERE (IdInterprete") ? SQLITE_CORRUPT : 0;
    };
    press("BtnAceptar");
    ctx->db.faultHook = nullptr;
    expectFileChangedMessage(11);
    expectAllRecordingsInForce();
}

TEST_F(AcceptFailureTest, AQueryTooComplexSaysSo) {
    buildAfterAnAcceptedSelection();
    // The engine's limit on nested expressions, lowered so that a few filters of one group reach it.
    sqlite3_limit(ctx->db.handle(), SQLITE_LIMIT_EXPR_DEPTH, 6);
    // With the "live" filter already there the notes group grows to seven terms in one chain, and
    // a chain of ORs nests one level deeper with each term. The nine filters in all stay below the
    // limit of 20, so the complaint is not about their number.
    for (int i = 0; i < 6; ++i)
        addFilter("OR", "REC Notes", "Contains", QString::number(i));
    press("BtnAceptar");
    expectOneMessage("Too Complex.", 16);
    expectAllRecordingsInForce();
}

TEST_F(AcceptFailureTest, AnIdListTooLongToRunIsTooComplex) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO Compositor (Nombre, Apellidos) SELECT 'Anon', 'Many' FROM n");
    // The restart precedes the lowered limit on purpose: such a limit belongs to one open
    // connection and has to be set on the one the Accept will use.
    restart();
    buildAfterAnAcceptedSelection();
    sqlite3_limit(ctx->db.handle(), SQLITE_LIMIT_SQL_LENGTH, 10000);
    // One short filter is enough. It finds 3,000 composers, and at about 20 characters for each id
    // the list comes to some 60,000 characters, far above the 10,000 allowed.
    addFilter("", "COM Name", "Same as", "Anon");
    press("BtnAceptar");
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Too Complex.");
    expectAllRecordingsInForce();
}

TEST_F(AcceptFailureTest, WhenEvenAllRecordingsCannotBeReadTheSelectionInForceStaysDescribed) {
    buildAfterAnAcceptedSelection();
    // A copy, not a reference, because the Accept changes the live state and the comparison below
    // needs the values from before it.
    const KindState building = recording();
    const QStringList keptConditions = kept();
    // The text matches the selection of the Recordings and also the query for all of them, so the
    // way back to all Recordings fails too.
    ctx->db.faultHook = [](const QString& sql) { return sql.contains("Grabacion") ? SQLITE_IOERR_READ : 0; };
    press("BtnAceptar");
    ctx->db.faultHook = nullptr;
    // Told once: the failed read of all Recordings is not told again.
    expectDatabaseError(SQLITE_IOERR_READ);
    DataControl& d = data(Kinds::Grabacion);
    // With neither query readable, the earlier Handel selection stays in force with its two
    // Recordings.
    EXPECT_EQ(d.RecordSource(), "SELECT * FROM Grabacion WHERE ((IdCompositor=2))");
    EXPECT_EQ(d.RecordCount(), 2);
    EXPECT_EQ(recording().ContSel, 2);
    EXPECT_EQ(recording().ContFil, 1);
    EXPECT_EQ(text("LabNumReg"), "2");
    EXPECT_EQ(pattern(), Idle);
    // Nothing else was accepted: the selection being built is kept as it was, and comes back.
    expectKeptSelection(recording(), {.ContSel = 2,
                                      .ContFil = 1,
                                      .MemoSelNT = 0,
                                      .MemoSelValorFiltro = building.MemoSelValorFiltro,
                                      .MemoSelLista = building.MemoSelLista});
    EXPECT_EQ(kept(), keptConditions);
    leaveAndReturn();
    // Its three filters give 3 + 4 + 4 = 11 lines, while the number of records remains that of the
    // Handel selection.
    EXPECT_EQ(lines().size(), 11);
    EXPECT_EQ(text("LabNumReg"), "2");
}

} // namespace
