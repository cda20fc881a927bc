// What every Add window does, kind by kind: save, identifier refusal, numeric boxes, Undo and the
// pending input that survives a switch of window.
#include "add_fixture.h"
#include "data/errors.h"
#include "support/kept_selection.h"
#include "support/kind_params.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

// One box of an Add window paired with the column its text is stored in. The two names can differ:
// TxtNombreGrupo is stored in Nombre, and TxtNumeroColeccion in NumeroReferencia.
struct Entry {
    const char* box;
    const char* column;
    const char* typed;
};

// The expectations for one Add window. The tests index required[0] without a check, so a new entry
// needs at least one identifier; numeric may be empty, as it is for Soporte.
struct KindCase {
    // The window number, as open() and the window registry take it.
    int number;
    const char* table;
    std::vector<Entry> required; // identifier boxes, the first one tested blank
    Entry plain;                 // a box without rule, with its pending input
    const char* plainMemo;
    std::vector<Entry> numeric;  // the first one typed, the others left empty
    // Compared character for character, so the blank that ends some of these texts and is absent
    // from others is part of the expected value.
    const char* source;          // the record source Save sets
    // False for Obra and Soporte, which have two identifier boxes, and for Orquesta, whose name
    // can go into one of three boxes: there the blanks stay after the refusal.
    bool blankIdentifierEmptied; // a single identifier box is emptied when refused
};

const std::vector<KindCase>& cases() {
    // Some typed values carry a case of their own: "0012", "05" and "0099" must lose their leading
    // zeros when stored as numbers, and " Grove " must keep the blanks around it.
    static const std::vector<KindCase> all = {
        {1,
         "Compositor",
         {{"TxtApellidos", "Apellidos", "Bach"}},
         {"TxtNombre", "Nombre", "Johann Sebastian"},
         "MemoCompNombre",
         {{"TxtFecha1", "Fecha1", "0012"}, {"TxtFecha2", "Fecha2", ""}},
         "SELECT * FROM Compositor ",
         true},
        {2,
         "Obra",
         {{"TxtNombre", "Nombre", "Symphony"}, {"TxtAutor", "Autor", "Brahms"}},
         {"TxtSubtitulo", "Subtitulo", "Tragic"},
         "MemoObraSubtitulo",
         {{"TxtFecha1", "Fecha1", "1876"}, {"TxtFecha2", "Fecha2", ""}},
         "SELECT * FROM Obra ",
         false},
        {3,
         "Orquesta",
         {{"TxtNombreGrupo", "Nombre", "Hilliard"}},
         {"TxtGenero", "Genero", "Vocal"},
         "MemoOrqGenero",
         {{"TxtFecha", "Fecha", "1974"}},
         "SELECT * FROM Orquesta ",
         false},
        {4,
         "Director",
         {{"TxtApellidos", "Apellidos", "Abbado"}},
         {"TxtNombre", "Nombre", "Claudio"},
         "MemoDirNombre",
         {{"TxtFecha1", "Fecha1", "1933"}, {"TxtFecha2", "Fecha2", ""}},
         "SELECT * FROM Director ",
         true},
        {5,
         "Interprete",
         {{"TxtApellidos", "Apellidos", "Gould"}},
         {"TxtInstrumento", "Instrumento", "Piano"},
         "MemoIntInstrumento",
         {{"TxtFecha1", "Fecha1", "1932"}, {"TxtFecha2", "Fecha2", ""}},
         "SELECT * FROM Interprete",
         true},
        {6,
         "Soporte",
         {{"TxtDiscografica", "Discografica", "DG"}, {"TxtNumeroCatalogo", "NumeroCatalogo", "415 1"}},
         {"TxtNumeroColeccion", "NumeroReferencia", "Vol. 3"},
         "MemoSopNumeroReferencia",
         {},
         "SELECT * FROM Soporte",
         false},
        {29,
         "Instrumento",
         {{"TxtInstrumento", "Instrumento", "Viola"}},
         {"TxtModelo", "Modelo", "da gamba"},
         "MemoInsModelo",
         {{"TxtSiglo", "Siglo", "05"}, {"TxtFecha", "Fecha", ""}},
         "SELECT * FROM Instrumento ",
         true},
        {30,
         "Agrupacion",
         {{"TxtEntidad", "Entidad", "Society"}},
         {"TxtCiudad", "Ciudad", "Leipzig"},
         "MemoAgrCiudad",
         {{"TxtFecha", "Fecha", "0099"}},
         "SELECT * FROM Agrupacion ",
         true},
        {31,
         "Evento",
         {{"TxtEvento", "Evento", "Festival"}},
         {"TxtActividad", "Actividad", "Opera"},
         "MemoEveActividad",
         {{"TxtFecha", "Fecha", "1951"}},
         "SELECT * FROM Evento ",
         true},
        {32,
         "Escenario",
         {{"TxtEscenario", "Escenario", "Musikverein"}},
         {"TxtPais", "Pais", "Austria"},
         "MemoEscPais",
         {{"TxtFecha", "Fecha", "1870"}},
         "SELECT * FROM Escenario ",
         true},
        {33,
         "Publicacion",
         {{"TxtTitulo", "Titulo", " Grove "}},
         {"TxtISBN", "ISBN", "0-333-23111-2"},
         "MemoPubISBN",
         {{"TxtFecha", "Fecha", "1987"}},
         "SELECT * FROM Publicacion ",
         true},
        {34,
         "Emisora",
         {{"TxtEmisora", "Emisora", "Radio 3"}},
         {"TxtFrecuencia", "Frecuencia", "88-90 MHz"},
         "MemoEmiFrecuencia",
         {{"TxtFecha", "Fecha", "2001"}},
         "SELECT * FROM Emisora ",
         true},
        {35,
         "Internet",
         {{"TxtTitulo", "Titulo", "Scores"}},
         {"TxtUrl", "URL", "imslp.org"},
         "MemoIntUrl",
         {{"TxtFecha", "Fecha", "2006"}},
         "SELECT * FROM Internet ",
         true},
    };
    return all;
}

// Every kind: each test runs once per kind, named after its table.
class AddKindsTest : public AddTest, public ::testing::WithParamInterface<KindCase> {
  protected:
    // Types a whole valid record except notes and picture. Typing adds to what a box already
    // holds, so the boxes must be empty when this is called.
    void fill(const KindCase& c) {
        for (const Entry& e : c.required)
            type(e.box, e.typed);
        type(c.plain.box, c.plain.typed);
        if (!c.numeric.empty()) type(c.numeric[0].box, c.numeric[0].typed);
    }
    // The column goes into the SQL as it is, so an expression such as typeof(Fecha1) or
    // length(Notas) works too. The default condition 1 is true for each row, which suits a table
    // of one record; with more, pass a condition that picks one.
    QString stored(const KindCase& c, const QString& column, const QString& where = "1") {
        return scalar(QString("SELECT %1 FROM %2 WHERE %3").arg(column, c.table, where));
    }
    int rows(const KindCase& c) { return scalar(QString("SELECT COUNT(*) FROM %1").arg(c.table)).toInt(); }
};
INSTANTIATE_TEST_SUITE_P(Kinds, AddKindsTest, ::testing::ValuesIn(cases()), KindName());

// The kinds with numeric boxes (all but the Format).
class AddNumericBoxesTest : public AddKindsTest {};
// Soporte is left out because its numeric list is empty: the loops over that list would run zero
// times and the tests would pass without checking anything.
std::vector<KindCase> withNumericBoxes() {
    std::vector<KindCase> out;
    for (const KindCase& c : cases())
        if (!c.numeric.empty()) out.push_back(c);
    return out;
}
INSTANTIATE_TEST_SUITE_P(Kinds, AddNumericBoxesTest, ::testing::ValuesIn(withNumericBoxes()), KindName());

// Starts from an empty table and a selection already narrowed, then follows one Save through the
// message, the stored row, the counters, the selection, the record source and the emptied boxes.
TEST_P(AddKindsTest, SaveWritesTheRecordCountsItAndResetsTheSelection) {
    const KindCase& c = GetParam();
    AddWindow& w = open(c.number);
    KindState& s = state(c.table);
    // A selection built in the kind's Select window.
    s.MemoSelNT = 0;
    // Each value set here differs from the one expected after Save, so a field that Save forgets
    // to reset is noticed. Posicion is the exception: its 7 must still be there afterwards.
    s.ContFil = 2;
    s.ContSel = 0;
    s.MemoSelLista = "Name = x#";
    s.MemoSelOpcionSQL = "SELECT * FROM x";
    s.MemoSelValorFiltro = "x";
    s.MemoSelCampoOrden = 1;
    s.MemoSelCriterioOrden = 2;
    s.Posicion = 7;

    fill(c);
    click("BtnGuardar");

    expectOneMessage("Record SAVED correctly.", 64);

    // The checks that follow read the table's only row, so the test stops here if there is none or
    // more than one.
    ASSERT_EQ(rows(c), 1);
    for (const Entry& e : c.required)
        EXPECT_EQ(stored(c, e.column), e.typed);
    EXPECT_EQ(stored(c, c.plain.column), c.plain.typed);
    // Years are stored as numbers, and an empty one as 0.
    for (size_t i = 0; i < c.numeric.size(); ++i) {
        const QString column = c.numeric[i].column;
        // The type is checked apart from the value because the text "0012" would also convert to
        // 12 and pass the comparison below.
        EXPECT_EQ(stored(c, "typeof(" + column + ")"), "integer") << column.toStdString();
        // For the Composer, "0012" typed in the first box gives 12, and the second box, left
        // empty, gives 0. QString::toInt reads base 10, so leading zeros do not turn the number
        // into octal.
        const int expected = i == 0 ? QString(c.numeric[0].typed).toInt() : 0;
        EXPECT_EQ(stored(c, column).toInt(), expected) << column.toStdString();
    }
    EXPECT_EQ(stored(c, "Notas"), "");
    EXPECT_EQ(stored(c, "Imagen"), "");

    EXPECT_EQ(s.Cont, 1);
    EXPECT_EQ(s.ContNew, 1);
    EXPECT_EQ(caption("LabNumRegTotal"), "1");
    EXPECT_EQ(caption("LabNumRegNuevos"), "1");
    // ContSel was set to 0 above, so the 1 comes from Save: the selection is the whole table
    // again, which now holds one record.
    expectKeptSelection(s, {.ContSel = 1});
    EXPECT_EQ(s.MemoSelOpcionSQL, "");
    EXPECT_EQ(s.MemoSelCampoOrden, -1);
    EXPECT_EQ(s.MemoSelCriterioOrden, -1);
    EXPECT_EQ(s.Posicion, 7);
    DataControl& d = w.dataForm().Data(w.kind().dataIndex);
    EXPECT_EQ(d.RecordSource(), c.source);
    EXPECT_EQ(d.RecordCount(), 1);

    // The window is empty again and Undo is offered.
    EXPECT_TRUE(enabled("BtnDeshacer"));
    for (const Entry& e : c.required) {
        EXPECT_EQ(text(e.box), "");
        // White is the colour of an identifier box without a name; one that holds a name is light
        // grey.
        EXPECT_EQ(backColour(e.box), Fields::White);
    }
    EXPECT_EQ(text(c.plain.box), "");
    EXPECT_EQ(s.Memo(c.plainMemo), "");
    // Goes through all the pending fields the kind lists, so those of boxes this test never typed
    // in are covered as well.
    for (const QString& memo : s.kind->pending())
        EXPECT_EQ(s.Memo(memo), "") << memo.toStdString();
}

// Fills a valid record and then blanks only the first identifier. For Obra and Soporte the second
// identifier is still filled in, so one blank identifier is enough for the refusal.
TEST_P(AddKindsTest, ABlankIdentifierIsRefused) {
    const KindCase& c = GetParam();
    open(c.number);
    fill(c);
    const Entry& id = c.required[0];
    // With the old text selected, the three blanks replace it instead of being added to it.
    box(id.box)->selectAll();
    type(id.box, "   ");
    // Blanks do not count as a name, so the box turns back from grey to white before Save is even
    // clicked.
    EXPECT_EQ(backColour(id.box), Fields::White);
    click("BtnGuardar");

    expectOneMessage("IDENTIFIER must be Introduced.", 48);
    EXPECT_EQ(rows(c), 0);
    EXPECT_EQ(text(id.box), c.blankIdentifierEmptied ? "" : "   ");
    EXPECT_EQ(backColour(id.box), Fields::White);
    EXPECT_EQ(text(c.plain.box), c.plain.typed); // the rest of the input stays
    EXPECT_EQ(state(c.table).Memo(c.plainMemo), c.plain.typed);
    // Nothing was stored, so there is no Save to take back.
    EXPECT_FALSE(enabled("BtnDeshacer"));
    current().Limpiar();
}

TEST_P(AddNumericBoxesTest, DropsWhatIsNotANumberWhole) {
    const KindCase& c = GetParam();
    for (const Entry& e : c.numeric) {
        SCOPED_TRACE(e.box);
        open(c.number);
        // "19a" in a year box, "1a" in the two-character Century box.
        const bool shortBox = box(e.box)->maxLengthLimit() == 2;
        // The digits go in first and are checked, so that the letter is seen to empty a box that
        // held a valid number. The two-character box gets one digit only: with two it would be
        // full, and its length limit would stop the letter before the number rule saw it.
        type(e.box, shortBox ? "1" : "19");
        EXPECT_EQ(text(e.box), shortBox ? "1" : "19");
        type(e.box, "a");
        EXPECT_EQ(text(e.box), "");
        // The kind's description of the box gives the name of its pending field, which must be
        // emptied together with the box, or the dropped digits could come back later.
        const AddBox* b = current().kind().box(e.box);
        EXPECT_EQ(state(c.table).Memo(b->memo()), "");
        EXPECT_EQ(current().control<QWidget>(e.box)->toolTip(), "Numerical");
    }
}

TEST_P(AddKindsTest, UndoTakesBackOnlyTheLastSave) {
    const KindCase& c = GetParam();
    open(c.number);
    KindState& s = state(c.table);
    fill(c);
    click("BtnGuardar");
    fill(c);
    // Makes the second record's identifier differ from the first, "Bach2" against "Bach", so that
    // the row left after Undo shows which of the two was removed.
    type(c.required[0].box, "2");
    click("BtnGuardar");
    ASSERT_EQ(rows(c), 2);
    // Clears away the messages of the two saves, so that the check at the end sees only what Undo
    // itself might say.
    takeMessages();
    type(c.plain.box, "next"); // typing of the next record is not touched by Undo

    click("BtnDeshacer");
    EXPECT_EQ(rows(c), 1);
    EXPECT_EQ(stored(c, c.required[0].column), c.required[0].typed);
    EXPECT_EQ(s.Cont, 1);
    EXPECT_EQ(s.ContNew, 1);
    EXPECT_EQ(s.ContSel, 1);
    EXPECT_EQ(caption("LabNumRegTotal"), "1");
    EXPECT_EQ(caption("LabNumRegNuevos"), "1");
    // Undo goes back a single step: the first record can no longer be taken back, although it was
    // also saved in this window.
    EXPECT_FALSE(enabled("BtnDeshacer"));
    EXPECT_EQ(text(c.plain.box), "next");
    EXPECT_EQ(s.Memo(c.plainMemo), "next");
    EXPECT_TRUE(takeMessages().empty());
    current().Limpiar();
}

TEST_P(AddKindsTest, PendingInputSurvivesASwitchOfWindow) {
    const KindCase& c = GetParam();
    open(c.number);
    fill(c);
    QTest::keyClicks(current().notesBox(), "Some notes");
    KindState& s = state(c.table);
    EXPECT_EQ(s.Memo(c.plainMemo), c.plain.typed);
    // This Save is here to enable Undo and raise the counters to 1. After the switch of window
    // Undo must be off while the counters keep their value.
    click("BtnGuardar");
    takeMessages();
    fill(c);
    QTest::keyClicks(current().notesBox(), "More");
    ASSERT_TRUE(enabled("BtnDeshacer"));

    AddWindow& w = leaveAndReturn(c.number);
    for (const Entry& e : c.required) {
        EXPECT_EQ(text(e.box), e.typed);
        // The colour follows from the name put back in the box, so the returning window must apply
        // the identifier rule and not just restore the text.
        EXPECT_EQ(backColour(e.box), Fields::LightGrey);
    }
    EXPECT_EQ(text(c.plain.box), c.plain.typed);
    if (!c.numeric.empty()) {
        EXPECT_EQ(text(c.numeric[0].box), c.numeric[0].typed);
    }
    EXPECT_EQ(w.notesBox()->toPlainText(), "More");
    EXPECT_FALSE(enabled("BtnDeshacer"));
    EXPECT_EQ(caption("LabNumRegTotal"), "1");
    EXPECT_EQ(caption("LabNumRegNuevos"), "1");
    EXPECT_TRUE(w.picture()->LabNombre->text().contains(c.required[0].typed));
    EXPECT_EQ(w.picture()->LabNombre->toolTip(), w.picture()->LabNombre->text());
    w.Limpiar();
}

TEST_P(AddKindsTest, AFailedSaveKeepsWhatWasTyped) {
    const KindCase& c = GetParam();
    AddWindow& w = open(c.number);
    KindState& s = state(c.table);
    fill(c);
    // A first record is saved so that the counters stand at 1 and Undo is enabled. Had they been
    // at zero and off, a failure that wrongly reset them would go unnoticed.
    click("BtnGuardar");
    ASSERT_EQ(rows(c), 1);
    takeMessages();
    s.MemoSelNT = 0; // a selection being built meanwhile
    s.MemoSelLista = "x#";
    s.ContSel = 0;
    fill(c);
    QTest::keyClicks(w.notesBox(), "notes");

    // The hook sees the text of a statement and returns the error it should fail with, or 0 to let
    // it run. Here only the INSERT fails, so whatever Save reads before it works normally.
    ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("INSERT") ? SQLITE_FULL : 0; };
    click("BtnGuardar");
    // The hook must be gone before the second click on Save below, or that INSERT would fail too.
    ctx->db.faultHook = nullptr;

    expectDatabaseError(SQLITE_FULL, Stopped::Save);
    // The failure has been told, and its flag must not stay raised for the operations that follow.
    EXPECT_FALSE(ctx->module1.ErrorBaseDatos);
    EXPECT_EQ(rows(c), 1);
    // The input is all there, in the boxes and in the pending input.
    for (const Entry& e : c.required)
        EXPECT_EQ(text(e.box), e.typed);
    EXPECT_EQ(text(c.plain.box), c.plain.typed);
    EXPECT_EQ(s.Memo(c.plainMemo), c.plain.typed);
    EXPECT_EQ(w.notesBox()->toPlainText(), "notes");
    // Counters and Undo as before the attempt; the selection describes the whole table now in force.
    EXPECT_EQ(s.Cont, 1);
    EXPECT_EQ(s.ContNew, 1);
    EXPECT_EQ(caption("LabNumRegTotal"), "1");
    EXPECT_TRUE(enabled("BtnDeshacer"));
    EXPECT_EQ(w.dataForm().Data(w.kind().dataIndex).RecordSource(), c.source);
    expectKeptSelection(s, {.ContSel = 1});

    // The user tries again.
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    EXPECT_EQ(rows(c), 2);
    // The table holds two rows by now, and only the newest, the one with the highest rowid, has
    // notes.
    EXPECT_EQ(stored(c, "Notas", "rowid = (SELECT MAX(rowid) FROM " + QString(c.table) + ")"), "notes");
    EXPECT_EQ(s.Cont, 2);
    EXPECT_EQ(s.ContNew, 2);
    w.Limpiar();
}

// Another program gave a record the largest key a row can have: the kind's numbers have run out, which the
// engine tells as a full disk. Save says what it is, stores nothing and keeps what was typed; so it does once
// that record is removed, as the engine never gives a key again.
TEST_P(AddKindsTest, ASaveWhenTheKindsNumbersHaveRunOutSaysSoAndKeepsWhatWasTyped) {
    const KindCase& c = GetParam();
    const QString key = Kinds::byTable(c.table)->schemaKey();
    // The row is put in before the window opens, and its key is the largest signed 64-bit integer,
    // 2^63 - 1, so no higher one is left to give.
    sql(QStringLiteral("INSERT INTO %1 (%2, Notas) VALUES (9223372036854775807, 'the last')")
            .arg(c.table, key));
    AddWindow& w = open(c.number);
    KindState& s = state(c.table);
    // The first round runs with that row in the table, the second after deleting it. Failing again
    // in the second shows that the highest key ever used is what counts, not the rows still
    // present.
    for (const char* last : {"stored", "removed"}) {
        SCOPED_TRACE(last);
        if (QLatin1String(last) == QLatin1String("removed"))
            sql(QStringLiteral("DELETE FROM %1 WHERE %2 = 9223372036854775807").arg(c.table, key));
        // Counted in each round because it changes: 1 while the row is there, 0 once it is
        // deleted.
        const int before = rows(c);
        fill(c);
        click("BtnGuardar");
        // The error expected is the application's own code for this case, not SQLITE_FULL, so the
        // user is not told that the disk is full.
        expectDatabaseError(ErrNo::KeysRunOut, Stopped::Save);
        EXPECT_EQ(rows(c), before);
        for (const Entry& e : c.required)
            EXPECT_EQ(text(e.box), e.typed);
        EXPECT_EQ(text(c.plain.box), c.plain.typed);
        EXPECT_EQ(s.Memo(c.plainMemo), c.plain.typed);
        EXPECT_EQ(s.ContNew, 0);
        // SQLite keeps its rollback journal under this name while a write is under way, so none
        // may remain once the refused Save has ended.
        EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
        // Empties the boxes for the next round, where fill() would otherwise add its text to what
        // is already there.
        w.Limpiar();
    }
}

// A successful Save stores an empty year as 0. This checks that, when Save fails, the 0 does not
// show up in a box or in its pending field, where the user would find a year never typed.
TEST_P(AddNumericBoxesTest, AFailedSaveLeavesThemEmpty) {
    // The write refused, and the reading of the table before it.
    const std::pair<const char*, int> failures[] = {{"INSERT", SQLITE_FULL}, {"SELECT", SQLITE_IOERR_READ}};
    const KindCase& c = GetParam();
    for (const auto& [statement, error] : failures) {
        SCOPED_TRACE(statement);
        AddWindow& w = open(c.number);
        KindState& s = state(c.table);
        // Only the identifiers are typed, enough for Save to get past its own check and reach the
        // database with the numeric boxes empty.
        for (const Entry& e : c.required)
            type(e.box, e.typed);

        ctx->db.faultHook = [statement, error](const QString& sql) {
            return sql.startsWith(QLatin1String(statement)) ? error : 0;
        };
        click("BtnGuardar");
        ctx->db.faultHook = nullptr;

        const auto messages = takeMessages();
        // Stops the test if there is no message, as the next line reads the first one.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, errorText(error, false, Stopped::Save));
        EXPECT_EQ(rows(c), 0);
        for (const Entry& e : c.numeric) {
            EXPECT_EQ(text(e.box), "") << e.box;
            EXPECT_EQ(s.Memo(w.kind().box(e.box)->memo()), "") << e.box;
        }
        // Also after a visit to another window.
        leaveAndReturn(c.number);
        for (const Entry& e : c.numeric)
            EXPECT_EQ(text(e.box), "") << e.box;
        for (const Entry& e : c.required)
            EXPECT_EQ(text(e.box), e.typed);
        current().Limpiar();
    }
}

TEST_P(AddKindsTest, NotesTakeAtMost25000CharactersAsPlainText) {
    const KindCase& c = GetParam();
    AddWindow& w = open(c.number);
    NotesBox* notes = w.notesBox();
    auto* mime = new QMimeData;
    mime->setHtml("<b>Bold</b> text");
    mime->setText("Bold text");
    // The clipboard takes ownership of the QMimeData, so the test must not delete it.
    QApplication::clipboard()->setMimeData(mime);
    notes->paste();
    EXPECT_EQ(notes->toPlainText(), "Bold text");
    notes->clear();
    QApplication::clipboard()->setText(QString(25010, 'x'));
    notes->paste();
    // A paste that is too long is cut, not refused: of the 25010 characters the first 25000 fit
    // and 10 are dropped.
    EXPECT_EQ(notes->toPlainText().size(), 25000);
    QTest::keyClicks(notes, "yz");
    EXPECT_EQ(notes->toPlainText().size(), 25000);
    // The pending field must respect the same limit, as it is what refills the box after a switch
    // of window.
    EXPECT_EQ(state(c.table).Memo(w.kind().box("TxtNotas")->memo()).size(), 25000);
    fill(c);
    click("BtnGuardar");
    EXPECT_EQ(stored(c, "length(Notas)"), "25000");
    sql(QString("DELETE FROM %1").arg(c.table));
}

class AddWindowsTest : public AddTest {};

TEST_F(AddWindowsTest, TheStripOpensEveryAddWindow) {
    // One empty row per table, added before the context is opened, makes each total read 1. A
    // label that its load procedure never filled in can then be told apart.
    for (const KindCase& c : cases())
        sql(QString("INSERT INTO %1 DEFAULT VALUES").arg(c.table));
    openContext();
    ctx->clientArea()->show();
    FormSolapas& strip = ctx->formSolapas();
    strip.MostrarFormulario(15);
    // An ASSERT that fails in here leaves only this lambda, so the remaining windows are still
    // tried; the trace tells which number failed.
    auto expectShown = [&](int number) {
        SCOPED_TRACE(number);
        // Casting the pointer gives null when the window is of another class, which the next line
        // reports instead of crashing.
        auto* w = dynamic_cast<AddWindow*>(&ctx->registry().window(number));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isLoaded());
        EXPECT_TRUE(w->root()->isVisible());
        EXPECT_EQ(w->root()->objectName(), WindowRegistry::formName(number));
        EXPECT_EQ(w->LabNumRegTotal->text(), "1"); // its load procedure has run
        EXPECT_FALSE(w->BtnDeshacer->isEnabled());
    };
    strip.TabRegistros1->setTab(0);
    expectShown(1);
    // Tab 0 was checked just above through window 1, so the inner tabs start at 1: tabs 1 to 5
    // open windows 2 to 6.
    for (int t = 1; t <= 5; ++t) {
        strip.TabReg1Anadir->setTab(t);
        expectShown(1 + t);
    }
    strip.TabNivel1->setTab(1);
    strip.TabRegistros2->setTab(0);
    expectShown(29);
    // The second group works the same way from 29: tabs 1 to 6 open windows 30 to 35. With the
    // first group's six windows that makes thirteen, one for each entry of cases().
    for (int t = 1; t <= 6; ++t) {
        strip.TabReg2Anadir->setTab(t);
        expectShown(29 + t);
    }
}

} // namespace
