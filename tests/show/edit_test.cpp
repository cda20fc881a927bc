/*
 * Takes the Show - Edit windows through their modes and compares boxes, counters and stored rows
 * afterwards. BtnModificar enters modify mode and BtnEliminar remove mode; BtnGuardar then carries
 * the change out and BtnDeshacer drops it, both leading back to browse mode unless a save is
 * refused. One table of box and column names lets the same test body run for every kind. A test
 * seeds rows, sets the position if it matters, opens the window and only then clicks, while
 * platform.messages collects what the program would have told the user.
 */
#include "show_fixture.h"

#include "support/kind_params.h"

namespace {

// One row per kind: its window, table and key, the identifier box and column, a plain box and
// column, a numeric box and column (none for Format), the columns the seed needs besides, and
// whether a refused identifier box is emptied.
struct KindCase {
    // The window's number, which also selects the kind's state and data control.
    int n;
    const char* table;
    // Seeding relies on the database to number the rows, so row i is found under key i until a
    // test changes the keys.
    const char* key;
    const char* idBox;
    const char* idColumn;
    const char* textBox;
    const char* textColumn;
    // Null together with yearColumn when the kind has no such box, so each use has to test it
    // first.
    const char* yearBox;
    const char* yearColumn;
    // Two halves parted by '|', the column names and their values. Both begin with a comma because
    // they are appended to lists already begun.
    const char* extraColumns; // "column, value" pairs for the seed
    // Tells what the box holds after a refused save: nothing when true, the blanks as typed when
    // false.
    bool clearsIdentifier;
};

// Some tests pick rows by index, such as Cases[6] for the instrument and Cases[11] for the
// station, so a new row belongs at the end.
const KindCase Cases[] = {
    {15, "Compositor", "Id", "TxtApellidos", "Apellidos", "TxtNombre", "Nombre", "TxtFecha1", "Fecha1", "",
     true},
    {16, "Obra", "Id", "TxtAutor", "Autor", "TxtOpus", "Opus", "TxtFecha2", "Fecha2",
     ", Nombre, Movimientos, TiempoMovimientos|, 'Sonata', '#', '#'", false},
    {17, "Orquesta", "IdOrquesta", "TxtNombreOrquesta", "Nombre", "TxtGenero", "Genero", "TxtFecha", "Fecha",
     ", OrqGrpCor|, '1'", false},
    {18, "Director", "IdDirector", "TxtApellidos", "Apellidos", "TxtNombre", "Nombre", "TxtFecha2", "Fecha2",
     "", true},
    {19, "Interprete", "IdInterprete", "TxtApellidos", "Apellidos", "TxtInstrumento", "Instrumento",
     "TxtFecha1", "Fecha1", "", true},
    {20, "Soporte", "Id", "TxtNumeroCatalogo", "NumeroCatalogo", "TxtNumeroColeccion", "NumeroReferencia",
     nullptr, nullptr, ", Discografica|, 'DG'", false},
    {43, "Instrumento", "Id", "TxtInstrumento", "Instrumento", "TxtModelo", "Modelo", "TxtSiglo", "Siglo", "",
     true},
    {44, "Agrupacion", "Id", "TxtEntidad", "Entidad", "TxtPais", "Pais", "TxtFecha", "Fecha", "", true},
    {45, "Evento", "Id", "TxtEvento", "Evento", "TxtActividad", "Actividad", "TxtFecha", "Fecha", "", true},
    {46, "Escenario", "Id", "TxtEscenario", "Escenario", "TxtCiudad", "Ciudad", "TxtFecha", "Fecha", "",
     true},
    {47, "Publicacion", "Id", "TxtTitulo", "Titulo", "TxtISBN", "ISBN", "TxtFecha", "Fecha", "", true},
    {48, "Emisora", "Id", "TxtEmisora", "Emisora", "TxtFrecuencia", "Frecuencia", "TxtFecha", "Fecha", "",
     true},
    {49, "Internet", "Id", "TxtTitulo", "Titulo", "TxtUrl", "URL", "TxtFecha", "Fecha", "", true},
};

class EditTest : public ShowTest {
  protected:
    // Rows "Rec1" ... "Recn" in the identifier column, "Text<i>" in the plain one, year 1900 + i.
    void seed(const KindCase& k, int rows) {
        // A text without '|' gives a single part, and the size check below then adds nothing. For
        // the orchestra, row 2 becomes the columns Nombre, Genero, Fecha, OrqGrpCor with the
        // values 'Rec2', 'Text2', 1902, '1'.
        const QStringList extra = QString::fromLatin1(k.extraColumns).split('|');
        for (int i = 1; i <= rows; ++i) {
            QString columns = QStringLiteral("%1, %2").arg(k.idColumn, k.textColumn);
            QString values = QStringLiteral("'Rec%1', 'Text%1'").arg(i);
            if (k.yearColumn) {
                columns += QStringLiteral(", ") + k.yearColumn;
                // The instrument's numeric column is a century whose box takes two characters, so
                // its rows hold 11, 12 and so on instead of a year.
                values += QStringLiteral(", %1").arg(k.n == 43 ? 10 + i : 1900 + i);
            }
            if (extra.size() == 2) {
                columns += extra[0];
                values += extra[1];
            }
            sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(k.table, columns, values));
        }
        restart();
    }
    // Reads one column of the row whose key is rec, past the window and straight from the table. A
    // row that is gone gives "<no row>".
    QString stored(const KindCase& k, const QString& column, int rec) {
        return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(column, k.table, k.key).arg(rec));
    }
    int rows(const KindCase& k) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(k.table)).toInt();
    }
    // Modify stays enabled in its own mode, so the mode is told by Remove being off and Save being
    // on.
    bool inModifyMode(int n) {
        return ownEnabled(n, "BtnModificar") && !ownEnabled(n, "BtnEliminar") && ownEnabled(n, "BtnGuardar");
    }
    // Asks for all four buttons and the unlocked tabs together, so a mode left only halfway is
    // noticed. In remove mode Modify would be off.
    bool inBrowseMode(int n) {
        return ownEnabled(n, "BtnModificar") && ownEnabled(n, "BtnEliminar") &&
               !ownEnabled(n, "BtnGuardar") && !ownEnabled(n, "BtnDeshacer") && !tabsLocked();
    }
};

// Every kind: each test runs once per kind, named after its table.
class EditKindTest : public EditTest, public ::testing::WithParamInterface<KindCase> {};
INSTANTIATE_TEST_SUITE_P(Kinds, EditKindTest, ::testing::ValuesIn(Cases), KindName());

// Follows one change from the boxes to the table and back to the reloaded window. It works on the
// second of two rows, so that writing to the wrong row or falling back to the first position would
// be seen.
TEST_P(EditKindTest, ModifyWritesTheBoxesAndReturnsToBrowseMode) {
    const KindCase& k = GetParam();
    seed(k, 2);
    state(k.n).Posicion = 2;
    open(k.n);
    EXPECT_TRUE(box(k.n, k.textBox)->isReadOnly());
    click(k.n, "BtnModificar");
    EXPECT_TRUE(inModifyMode(k.n));
    EXPECT_TRUE(tabsLocked());
    EXPECT_FALSE(box(k.n, k.textBox)->isReadOnly());
    // Moving to another record is barred while modifying, by the scroll bar and by the order box
    // alike.
    EXPECT_FALSE(ownEnabled(k.n, "HScroll"));
    EXPECT_FALSE(ownEnabled(k.n, "TxtOrden"));
    retype(k.n, k.textBox, " it's  new ");
    retype(k.n, k.idBox, "Renamed");
    // An emptied number is stored as 0, which the checks below look for in the table.
    if (k.yearBox) retype(k.n, k.yearBox, "");
    click(k.n, "BtnGuardar");
    EXPECT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    EXPECT_TRUE(inBrowseMode(k.n));
    EXPECT_EQ(stored(k, k.textColumn, 2), " it's  new "); // as typed, quote and blanks included
    EXPECT_EQ(stored(k, k.idColumn, 2), "Renamed");
    if (k.yearBox) {
        EXPECT_EQ(stored(k, k.yearColumn, 2), "0");
        EXPECT_EQ(text(k.n, k.yearBox), ""); // shown empty again after the reload
    }
    // The other row must be untouched.
    EXPECT_EQ(stored(k, k.textColumn, 1), "Text1");
    EXPECT_EQ(text(k.n, k.idBox), "Renamed");
    EXPECT_EQ(state(k.n).Posicion, 2);
}

// Keys another program wrote (UPDATE ... SET Id = -Id, and the like): every key a row can have is a record's,
// shown, modified and removed like any other, and only the record shown.
TEST_P(EditKindTest, RecordsOfAnyKeyAreShownModifiedAndRemoved) {
    const KindCase& k = GetParam();
    seed(k, 4);
    // The two ends of the signed 64-bit range, a negative key and 0, which could be mistaken for
    // no key at all. They ascend, so row i keeps position i.
    const QString keys[] = {"-9223372036854775808", "-30", "0", "9223372036854775807"};
    // A single UPDATE picks every new key from the old one, so the rows 1 to 4 take the four keys
    // in turn.
    sql(QStringLiteral("UPDATE %1 SET %2 = CASE %2 WHEN 1 THEN %3 WHEN 2 THEN %4 WHEN 3 THEN %5 ELSE %6 END")
            .arg(k.table, k.key, keys[0], keys[1], keys[2], keys[3]));
    restart();
    // The key goes in as text because stored() takes an int, too small for the two outermost keys.
    const auto storedText = [&](const QString& key) {
        return scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(k.textColumn, k.table, k.key, key));
    };
    open(k.n);
    for (int p = 1; p <= 4; ++p) {
        scrollTo(k.n, p);
        EXPECT_EQ(text(k.n, k.idBox), QStringLiteral("Rec%1").arg(p)) << p;
        EXPECT_EQ(text(k.n, k.textBox), QStringLiteral("Text%1").arg(p)) << p;
    }
    // Modified: the record shown, and only that one.
    scrollTo(k.n, 2);
    click(k.n, "BtnModificar");
    retype(k.n, k.textBox, "Changed");
    click(k.n, "BtnGuardar");
    EXPECT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    EXPECT_TRUE(inBrowseMode(k.n));
    // The neighbour with the smallest key is read as well, to show that the update met one row
    // only.
    EXPECT_EQ(storedText(keys[1]), "Changed");
    EXPECT_EQ(storedText(keys[0]), "Text1");
    EXPECT_EQ(text(k.n, k.textBox), "Changed");
    // Removed: the record of key 0 shown, then the one of the largest key.
    for (const int p : {3, 3}) {
        scrollTo(k.n, p);
        // Kept before the removal, after which the box shows another record.
        const QString shown = text(k.n, k.idBox);
        click(k.n, "BtnEliminar");
        click(k.n, "BtnGuardar");
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '%3'").arg(k.table, k.idColumn, shown)),
            "0");
    }
    EXPECT_EQ(column(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(k.key, k.table)),
              (QStringList{keys[0], keys[1]}));
    EXPECT_EQ(text(k.n, k.idBox), "Rec2");
    // Both removals are counted.
    EXPECT_EQ(state(k.n).ContEli, 2);
}

TEST_P(EditKindTest, ABlankIdentifierIsRefusedAndTheWindowStaysInModifyMode) {
    const KindCase& k = GetParam();
    seed(k, 1);
    open(k.n);
    click(k.n, "BtnModificar");
    retype(k.n, k.idBox, "   ");
    EXPECT_EQ(back(k.n, k.idBox), QColor(Qt::white));
    // From here on only the save can add a message, so exactly one is expected.
    platform.messages.clear();
    click(k.n, "BtnGuardar");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.lastText(), "IDENTIFIER must be Introduced.");
    EXPECT_EQ(platform.lastStyle(), 48);
    // Either way the window stays in modify mode with the tabs locked, and the table keeps "Rec1".
    EXPECT_EQ(text(k.n, k.idBox), k.clearsIdentifier ? "" : "   ");
    EXPECT_TRUE(inModifyMode(k.n));
    EXPECT_TRUE(tabsLocked());
    EXPECT_EQ(stored(k, k.idColumn, 1), "Rec1");
    // Undo drops the refused text and shows the stored identifier again.
    click(k.n, "BtnDeshacer");
    EXPECT_TRUE(inBrowseMode(k.n));
    EXPECT_EQ(text(k.n, k.idBox), "Rec1");
    platform.messages.clear();
}

// Follows the position and the counters through two removals, one in the middle and one at the
// start, where the window must choose the next record to show differently.
TEST_P(EditKindTest, RemoveTakesTheRecordShownAndKeepsTheCounters) {
    const KindCase& k = GetParam();
    seed(k, 5);
    // A reference, so the later checks see the values the window has written meanwhile.
    KindState& s = state(k.n);
    s.Posicion = 3;
    open(k.n);
    platform.messages.clear();
    click(k.n, "BtnEliminar");
    // Kinds for which recordsOne() holds ask first, as soon as Remove is clicked; the others enter
    // remove mode without a word.
    if (ShowKinds::byNumber(k.n)->recordsOne()) {
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.lastText(),
                  "ATTENTION:\r\rThis record will be also removed from 'Recording'.\r\rWould "
                  "you like to continue?");
        EXPECT_EQ(platform.lastStyle(), 68);
    } else {
        EXPECT_TRUE(platform.messages.empty());
    }
    // Remove mode: nothing deleted yet.
    EXPECT_FALSE(ownEnabled(k.n, "BtnModificar"));
    EXPECT_TRUE(ownEnabled(k.n, "BtnGuardar"));
    EXPECT_TRUE(tabsLocked());
    EXPECT_EQ(rows(k), 5);
    click(k.n, "BtnGuardar");
    EXPECT_EQ(rows(k), 4);
    EXPECT_EQ(stored(k, k.idColumn, 3), "<no row>");
    // After the third of five records goes, the one before it is shown, so the position drops from
    // 3 to 2.
    EXPECT_EQ(text(k.n, k.idBox), "Rec2");
    EXPECT_EQ(text(k.n, "TxtOrden"), "2");
    EXPECT_EQ(s.Posicion, 2);
    // No filter is set, so the count of the table and that of the selection fall together from 5
    // to 4.
    EXPECT_EQ(s.Cont, 4);
    EXPECT_EQ(s.ContSel, 4);
    EXPECT_EQ(s.ContEli, 1);
    EXPECT_EQ(text(k.n, "LabNumRegSeleccion"), "4");
    EXPECT_EQ(text(k.n, "LabNumRegEliminados"), "1");
    EXPECT_TRUE(inBrowseMode(k.n));
    // The first record: the new first is shown.
    scrollTo(k.n, 1);
    // No record comes before the first, so the position stays 1 and the following record, "Rec2",
    // moves into it.
    click(k.n, "BtnEliminar");
    click(k.n, "BtnGuardar");
    EXPECT_EQ(text(k.n, k.idBox), "Rec2");
    EXPECT_EQ(s.Posicion, 1);
    EXPECT_EQ(s.ContEli, 2);
    // The counters come back with the window.
    open(k.n);
    EXPECT_EQ(text(k.n, "LabNumRegEliminados"), "2");
    // Two of the five rows are gone and three are left.
    EXPECT_EQ(text(k.n, "LabNumRegSeleccion"), "3");
    EXPECT_TRUE(platform.messages.empty() || ShowKinds::byNumber(k.n)->recordsOne());
}

TEST_F(EditTest, RemoveAnsweredNoOrCancelledDeletesNothing) {
    const KindCase& k = Cases[0];
    seed(k, 2);
    open(15);
    // One scripted answer, used up by the first click. A No leads straight back to browse mode.
    platform.answers = {MsgAnswer::No};
    click(15, "BtnEliminar");
    EXPECT_TRUE(inBrowseMode(15));
    click(15, "BtnEliminar"); // unscripted: Yes
    click(15, "BtnDeshacer");
    EXPECT_TRUE(inBrowseMode(15));
    // Neither way out may touch the rows or the counter of removed records.
    EXPECT_EQ(rows(k), 2);
    EXPECT_EQ(state(15).ContEli, 0);
    // A Records II window asks nothing and cancels the same way.
    const KindCase& r2 = Cases[7];
    seed(r2, 2);
    open(r2.n);
    click(r2.n, "BtnEliminar");
    click(r2.n, "BtnDeshacer");
    EXPECT_EQ(rows(r2), 2);
    EXPECT_TRUE(inBrowseMode(r2.n));
}

// A kind of each data form.
class EditFilteredSelectionTest : public EditKindTest {};
INSTANTIATE_TEST_SUITE_P(Kinds, EditFilteredSelectionTest, ::testing::Values(Cases[0], Cases[12]),
                         KindName());

TEST_P(EditFilteredSelectionTest, RemovingItsOnlyRecordEmptiesTheWindow) {
    const KindCase& k = GetParam();
    seed(k, 3);
    DataControl& d = data(k.n);
    // Narrows the selection to one of the three rows through the data control, without the filter
    // windows.
    d.setRecordSource(QStringLiteral("SELECT * FROM %1 WHERE %2 = 'Rec2'").arg(k.table, k.idColumn));
    d.Refresh();
    KindState& s = state(k.n);
    // The selection was changed by hand, so its counters have to be set by hand as well before the
    // window shows them.
    s.ContSel = 1;
    s.ContFil = 1;
    open(k.n);
    EXPECT_EQ(text(k.n, "LabNumFiltros"), "1");
    click(k.n, "BtnEliminar");
    click(k.n, "BtnGuardar");
    EXPECT_EQ(text(k.n, k.idBox), "");
    EXPECT_EQ(text(k.n, "TxtOrden"), "");
    // The position stays at 1 although no record is left to show.
    EXPECT_EQ(s.Posicion, 1);
    // The two counts part here: the selection falls from 1 to 0, the whole table from 3 to 2.
    EXPECT_EQ(s.ContSel, 0);
    EXPECT_EQ(s.Cont, 2);
    EXPECT_EQ(text(k.n, "LabNumRegSeleccion"), "0");
    EXPECT_EQ(rows(k), 2);
    EXPECT_TRUE(inBrowseMode(k.n));
}

TEST_F(EditTest, ASecondModifyOrRemoveDoesNothing) {
    const KindCase& k = Cases[0];
    seed(k, 1);
    open(15);
    click(15, "BtnModificar");
    retype(15, "TxtNombre", "Typed");
    // A second click must not load the record again, or the typed text would be lost.
    click(15, "BtnModificar");
    EXPECT_EQ(text(15, "TxtNombre"), "Typed");
    click(15, "BtnEliminar"); // disabled in modify mode
    EXPECT_TRUE(platform.messages.empty());
    click(15, "BtnDeshacer");
    click(15, "BtnEliminar");
    // Already in remove mode, so the question is asked once for the two clicks.
    click(15, "BtnEliminar");
    EXPECT_EQ(platform.messages.size(), 1u);
    // Modify is off in remove mode, and the boxes stay read-only.
    click(15, "BtnModificar");
    EXPECT_TRUE(box(15, "TxtNombre")->isReadOnly());
}

TEST_F(EditTest, NumericBoxesKeepOnlyNumbers) {
    const KindCase& k = Cases[6]; // Instrument: century and date
    seed(k, 1);
    open(43);
    // The seed's 10 + 1 for the first row.
    EXPECT_EQ(text(43, "TxtSiglo"), "11");
    click(43, "BtnModificar");
    retype(43, "TxtFecha", "19");
    QTest::keyClicks(box(43, "TxtFecha"), "a");
    EXPECT_EQ(text(43, "TxtFecha"), ""); // the whole box, not the letter only
    // The leading zero is typed but not stored: the column reads 950 after the save.
    retype(43, "TxtFecha", "0950");
    retype(43, "TxtSiglo", "x");
    EXPECT_EQ(text(43, "TxtSiglo"), "");
    // The third key is refused, so the box ends as "12".
    QTest::keyClicks(box(43, "TxtSiglo"), "123"); // two characters at most
    EXPECT_EQ(text(43, "TxtSiglo"), "12");
    click(43, "BtnGuardar");
    EXPECT_EQ(stored(k, "Siglo", 1), "12");
    EXPECT_EQ(stored(k, "Fecha", 1), "950");
    // An empty century is written as 0 and shown empty.
    click(43, "BtnModificar");
    retype(43, "TxtSiglo", "");
    click(43, "BtnGuardar");
    EXPECT_EQ(stored(k, "Siglo", 1), "0");
    EXPECT_EQ(text(43, "TxtSiglo"), "");
    // A blank identifier is refused before the numeric boxes are looked at.
    click(43, "BtnModificar");
    retype(43, "TxtInstrumento", "");
    click(43, "BtnGuardar");
    EXPECT_EQ(platform.lastText(), "IDENTIFIER must be Introduced.");
    EXPECT_EQ(text(43, "TxtSiglo"), "");
}

TEST_F(EditTest, DisplayNamesFollowTheirBoxesWhileModifying) {
    // The maker is not seeded, so the name is the instrument followed by the parting blank.
    seed(Cases[6], 1); // Instrument: instrument and maker
    open(43);
    EXPECT_EQ(text(43, "LabNombre"), "Rec1 ");
    click(43, "BtnModificar");
    QTest::keyClicks(box(43, "TxtConstructor"), "Amati");
    EXPECT_EQ(text(43, "LabNombre"), "Rec1 Amati");
    // Added after the shown text, as the user does: the cursor to the end first.
    QTest::keyClick(box(43, "TxtModelo"), Qt::Key_End);
    QTest::keyClicks(box(43, "TxtModelo"), "Viola");
    // The model is no part of the name: its key strokes change its own tool tip and leave the
    // label alone.
    EXPECT_EQ(text(43, "LabNombre"), "Rec1 Amati");
    EXPECT_EQ(box(43, "TxtModelo")->toolTip(), "Text1Viola");
    click(43, "BtnDeshacer");
    seed(Cases[11], 1); // Station: the identifier alone
    open(48);
    click(48, "BtnModificar");
    retype(48, "TxtEmisora", "BBC");
    // This column is text, so the comma, the slash and the blanks are stored as typed.
    retype(48, "TxtFrecuencia", "FM 98,5 / 101.2");
    EXPECT_EQ(text(48, "LabNombre"), "BBC");
    EXPECT_EQ(c<QLabel>(48, "LabNombre")->toolTip(), "BBC");
    click(48, "BtnGuardar");
    EXPECT_EQ(stored(Cases[11], "Frecuencia", 1), "FM 98,5 / 101.2");
    // Format: both identifiers; a blank catalogue number keeps its blanks.
    seed(Cases[5], 1);
    open(20);
    EXPECT_EQ(text(20, "LabNombre"), "DG Rec1");
    click(20, "BtnModificar");
    // "DG", the parting blank and the two typed ones give "DG" with three blanks after it.
    retype(20, "TxtNumeroCatalogo", "  ");
    EXPECT_EQ(text(20, "LabNombre"), "DG   ");
    // The save is refused. This kind does not empty the box, so the blanks stay in it while the
    // table keeps "Rec1".
    click(20, "BtnGuardar");
    EXPECT_EQ(text(20, "TxtNumeroCatalogo"), "  ");
    EXPECT_EQ(box(20, "TxtNumeroCatalogo")->toolTip(), "Identifier");
    EXPECT_EQ(stored(Cases[5], "NumeroCatalogo", 1), "Rec1");
}

} // namespace
