/*
 * Drives the List - Print windows through their own controls on a small database and checks what
 * the grid, page bar, zoom bar, labels and thumbnails then show. A typical test inserts records
 * with SQL, restarts, opens a window by its number, chooses items and lists them, then turns pages
 * or zooms. The chosen items, the page and the zoom are also held in a state per window that
 * outlives a switch to another window, so many tests leave and come back to see what is restored.
 * The order matters: records go in before the restart, and a listing must exist before its pages
 * can be turned. Positions are in twips, 15 to a pixel, unless they come from a widget's own
 * geometry.
 */
#include "list_fixture.h"

#include "support/hang_watch.h"
#include "support/ink.h"
#include "support/kind_params.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Entry, listing and emptying

TEST_F(ListTest, FirstEntryShowsTheEmptiedWindowWhateverPageAndZoomAreKept) {
    seedComposers(3);
    restart();
    // MemoLisPosicion is the kept page and MemoLisPosicion2 the kept zoom. They are set without
    // any chosen item, so the entry has a page and a zoom to restore but nothing to list.
    state(22).MemoLisPosicion = 4;
    state(22).MemoLisPosicion2 = 7;
    open(22);
    EXPECT_EQ(grid(22).Rows(), 0);
    EXPECT_EQ(grid(22).Cols(), 0);
    EXPECT_FALSE(ownEnabled(hscroll(22)));
    EXPECT_FALSE(ownEnabled(c<QPushButton>(22, "BtnAImagen")));
    EXPECT_FALSE(ownEnabled(vscroll(22)));
    EXPECT_TRUE(vscroll(22)->isHidden());
    EXPECT_TRUE(ownEnabled(c<QPushButton>(22, "BtnImprimir")));
    EXPECT_TRUE(ownEnabled(c<QPushButton>(22, "BtnListar")));
    // The label shows zoom 1 although 7 is kept, since nothing is listed at the kept zoom.
    EXPECT_EQ(caption(22, "LabZoom"), "1");
    EXPECT_EQ(caption(22, "LabNumCampos"), "0");
    EXPECT_EQ(caption(22, "LabNumRegSeleccion"), "3");
    EXPECT_EQ(caption(22, "LabNumRegSeleccion1"), "3");
    EXPECT_EQ(caption(22, "LabNumFiltros"), "0");
    // The six items of the Composer are its five text fields and Image, which is counted although
    // it never becomes a grid column.
    EXPECT_EQ(caption(22, "LabCampos"), "6");
    EXPECT_FALSE(c<QLabel>(22, "Label16")->isHidden());
    // The emptied window leaves room for a picture column of zoom 5: 165 + 1500 + 30 = 1695. With
    // a width of 8430 the grid ends at 10125, the same right edge it has when it starts at 195 and
    // is 9930 wide.
    EXPECT_EQ(grid(22).Left(), 1695);
    EXPECT_EQ(grid(22).Width(), 8430);
    EXPECT_FALSE(c<PictureBox>(22, "ImagenFondo")->picture().isNull());
    // Nothing listed: the kept choice stays empty, page and zoom as they were.
    EXPECT_EQ(std::count(chosen(22).begin(), chosen(22).end(), true), 0);
    // Showing zoom 1 must not overwrite the kept 7.
    EXPECT_EQ(state(22).MemoLisPosicion2, 7);
}

// One kind of record: its window, the SQL for a single record, and the header and row expected
// with every item chosen. The header has as many entries as there are items, because the number
// column comes in and Image, which stands outside the grid, drops out.
struct ListCase {
    int number;
    const char* table;
    const char* insert;
    QStringList header;
    QStringList firstRow;
    int fields;
};

// The table is a static inside the function, so it is built on the first call. The test suite
// below asks for it while the program's globals are still being initialised, and this way it does
// not depend on their order. The records mix year fields of 0, which show empty, with text fields
// of '0', which show "0": in the Work's row, Catalogue No. is "0" while Date 1 is "".
const std::vector<ListCase>& listCases() {
    static const std::vector<ListCase> cases = {
        {22,
         "Compositor",
         "INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2, Notas) VALUES ('Johann', 'Bach', 1685, "
         "0, 'N')",
         {"No.", "Name", "Surname", "Date 1", "Date 2", "Notes"},
         {"1", "Johann", "Bach", "1685", "", "N"},
         6},
        {23,
         "Obra",
         "INSERT INTO Obra (Nombre, Numero, Tonalidad, Opus, NumeroOpus, Catalogo, NumeroCatalogo, Fecha1, "
         "Fecha2, "
         "Subtitulo, Movimientos, TiempoMovimientos, TiempoTotal, NumeroMovimientos, Notas, Autor) VALUES "
         "('Symphony', "
         "'5', 'C minor', 'Op.', '67', 'K', '0', 0, 1808, 'Fate', 'Allegro#Adagio#', ' 307# 600#', 907, 2, "
         "'N', "
         "'Beethoven')",
         {"No.", "Work", "No.", "Tonality", "Opus", "Opus No.", "Catalogue", "Catalogue No.", "Date 1",
          "Date 2", "Subtitle", "Movements", "Total Time", "No. of Movements", "Notes", "Author"},
         {"1", "Symphony", "5", "C minor", "Op.", "67", "K", "0", "", "1808", "Fate",
          "Allegro   0:5:7\rAdagio   0:10:0", "00:15:07", "2", "N", "Beethoven"},
         16},
        {24,
         "Orquesta",
         "INSERT INTO Orquesta (OrqGrpCor, Nombre, Genero, Fecha, Notas) VALUES ('3', 'Choir', 'Baroque', 0, "
         "'')",
         {"No.", "Name", "Gender", "Date", "Notes"},
         {"1", "Choir", "Baroque", "", ""},
         5},
        {25,
         "Director",
         "INSERT INTO Director (Nombre, Apellidos, Fecha1, Fecha2) VALUES ('Carlos', 'Kleiber', 1930, 2004)",
         {"No.", "Name", "Surname", "Date 1", "Date 2", "Notes"},
         {"1", "Carlos", "Kleiber", "1930", "2004", ""},
         6},
        {26,
         "Interprete",
         "INSERT INTO Interprete (Nombre, Apellidos, Instrumento, Fecha1, Fecha2) VALUES ('Glenn', 'Gould', "
         "'Piano', "
         "0, 1950)",
         {"No.", "Name", "Surname", "Instrument - Voice", "Date 1", "Date 2", "Notes"},
         {"1", "Glenn", "Gould", "Piano", "", "1950", ""},
         7},
        {27,
         "Soporte",
         "INSERT INTO Soporte (Discografica, NumeroCatalogo, Coleccion, NumeroReferencia, Formato, "
         "Grabacion, "
         "Recopilacion, Edicion, Notas, Emplazamiento) VALUES ('DG', '0', '0', 'R1', 'CD', 'Live', 'P 1980', "
         "'C 1981', "
         "'N', 'Shelf 3')",
         {"No.", "Record Company", "Catalogue No.", "Collection", "No. - Reference", "Format", "Recording",
          "( P )", "( C )", "Notes", "Location"},
         {"1", "DG", "0", "0", "R1", "CD", "Live", "P 1980", "C 1981", "N", "Shelf 3"},
         11},
        {50,
         "Instrumento",
         "INSERT INTO Instrumento (Instrumento, Constructor, Modelo, Siglo, Fecha, Notas) VALUES ('Violin', "
         "'Stradivari', 'Messiah', 18, 0, '')",
         {"No.", "Instrument", "Maker", "Model - Type", "Century", "Date", "Notes"},
         {"1", "Violin", "Stradivari", "Messiah", "18", "", ""},
         7},
        {51,
         "Agrupacion",
         "INSERT INTO Agrupacion (Entidad, Ciudad, Pais, Fecha, Actividad, Notas) VALUES ('Society', "
         "'Vienna', "
         "'Austria', 0, '0', '')",
         {"No.", "Entity", "City", "Country", "Date", "Activity", "Notes"},
         {"1", "Society", "Vienna", "Austria", "", "0", ""},
         7},
        {52,
         "Evento",
         "INSERT INTO Evento (Evento, Ciudad, Pais, Fecha, Actividad, Notas) VALUES ('Festival', 'Salzburg', "
         "'Austria', 1920, 'Music', 'N')",
         {"No.", "Event", "City", "Country", "Date", "Activity", "Notes"},
         {"1", "Festival", "Salzburg", "Austria", "1920", "Music", "N"},
         7},
        {53,
         "Escenario",
         "INSERT INTO Escenario (Escenario, Ciudad, Pais, Fecha, Actividad, Notas) VALUES ('Musikverein', "
         "'Vienna', "
         "'Austria', 1870, 'Hall', '')",
         {"No.", "Scenario", "City", "Country", "Date", "Activity", "Notes"},
         {"1", "Musikverein", "Vienna", "Austria", "1870", "Hall", ""},
         7},
        {54,
         "Publicacion",
         "INSERT INTO Publicacion (Titulo, Autor, Formato, Tema, ISBN, Editorial, Fecha, Notas, "
         "Emplazamiento) VALUES "
         "('Bach', 'Spitta', 'Book', 'Life', '0', 'Dover', 1873, 'N', 'Shelf')",
         {"No.", "Title", "Author", "Format", "Subject", "Id. - ISBN", "Publishers", "Date", "Notes",
          "Location"},
         {"1", "Bach", "Spitta", "Book", "Life", "0", "Dover", "1873", "N", "Shelf"},
         10},
        {55,
         "Emisora",
         "INSERT INTO Emisora (Emisora, Medio, Pais, Zona, Frecuencia, Fecha, Notas) VALUES ('Radio 3', "
         "'FM', 'UK', "
         "'London', '91.3', 1967, '')",
         {"No.", "Station", "Media", "Country", "Zone", "Frequency", "Date", "Notes"},
         {"1", "Radio 3", "FM", "UK", "London", "91.3", "1967", ""},
         8},
        {56,
         "Internet",
         "INSERT INTO Internet (Titulo, URL, EMail, Tema, Fecha, Notas) VALUES ('Bach site', 'http://b', "
         "'a@b', "
         "'Bach', 0, '')",
         {"No.", "Title", "URL", "E-Mail", "Subject", "Date", "Notes"},
         {"1", "Bach site", "http://b", "a@b", "Bach", "", ""},
         7},
    };
    return cases;
}

// Joins the window fixture to a ListCase parameter, so that each row of the table runs as a test
// of its own, with its own fixture and a failure that names its kind.
class EveryKindListTest : public ListTest, public ::testing::WithParamInterface<ListCase> {};
INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindListTest, ::testing::ValuesIn(listCases()), KindName());

// The single record is enough here: this test is about which columns appear, under which titles
// and with which text, not about paging. It also holds the item list, the labels and the kept
// choice to the same count of fields.
TEST_P(EveryKindListTest, ItsItemsAreListedWithEveryFieldChosen) {
    const ListCase& k = GetParam();
    sql(k.insert);
    restart();
    ListWindow& w = open(k.number);
    EXPECT_EQ(w.formName(), WindowRegistry::formName(k.number));
    EXPECT_EQ(caption(k.number, "LabCampos"), QString::number(k.fields));
    EXPECT_EQ(list(k.number)->count(), k.fields);
    // Image is the last item of each kind. The tests of the kept choice rely on this, since its
    // flags follow the list's order.
    EXPECT_EQ(list(k.number)->item(k.fields - 1)->text(), "Image");
    listAll(k.number);
    EXPECT_EQ(header(k.number), k.header);
    EXPECT_EQ(row(k.number, 1), k.firstRow);
    // For the Work this is 16: the number column and the 15 items other than Image.
    EXPECT_EQ(w.NumColumnas, k.fields);
    EXPECT_EQ(caption(k.number, "LabNumCampos"), QString::number(k.fields));
    EXPECT_EQ(std::count(chosen(k.number).begin(), chosen(k.number).end(), true), k.fields);
    // The number column's design width, which is 33 pixels at 15 twips each; a one-digit number
    // fits it without widening.
    EXPECT_EQ(grid(k.number).ColWidth(0), 495);
    EXPECT_EQ(grid(k.number).cellForeColor(0, 1), 0x800000u);
    EXPECT_EQ(grid(k.number).cellBackColor(1, 0), 0xC0C0C0u);
    // The picture column stands left of the grid.
    EXPECT_FALSE(c<QLabel>(k.number, "Label16")->isHidden());
    // At zoom 1 the picture column takes 300 twips, with 165 before it and 30 after, so the grid
    // starts at 495.
    EXPECT_EQ(grid(k.number).Left(), 165 + 300 + 30);
    EXPECT_TRUE(ownEnabled(hscroll(k.number)));
    EXPECT_TRUE(ownEnabled(c<QPushButton>(k.number, "BtnAImagen")));
    // The Work's Movements cell keeps its carriage returns; the grid shows them as lines.
    if (k.number == 23) {
        // Column 11 is Movements, counting the number column as 0. The stored text and the drawn
        // text differ, so both are checked: row 1 above holds the carriage return and this the
        // line feed.
        EXPECT_EQ(grid(23).shownText(1, 11), "Allegro   0:5:7\nAdagio   0:10:0");
    }
}

// The click order is Activity, then Entity, but columns follow the item list. Two windows are
// tried because their fields differ: in the second the chosen items are not neighbours, so a
// column that took the field next to it would show the wrong text.
TEST_F(ListTest, OnlyTheChosenItemsTakeColumnsInListOrder) {
    sql("INSERT INTO Agrupacion (Entidad, Ciudad, Pais, Fecha, Actividad, Notas) VALUES ('Society', "
        "'Vienna', "
        "'Austria', 0, '0', '')");
    sql("INSERT INTO Interprete (Nombre, Apellidos, Instrumento, Fecha1, Fecha2) VALUES ('G', 'Gould', "
        "'Piano', 0, "
        "1950)");
    restart();
    open(51);
    listFields(51, {"Activity", "Entity"}); // chosen in the other order
    EXPECT_EQ(header(51), QStringList({"No.", "Entity", "Activity"}));
    EXPECT_EQ(row(51, 1), QStringList({"1", "Society", "0"}));
    EXPECT_TRUE(c<QLabel>(51, "Label16")->isHidden());
    // Without Image there is no picture column and the grid moves left to where that column would
    // have started.
    EXPECT_EQ(grid(51).Left(), 195);
    EXPECT_EQ(grid(51).Width(), 9990 - 60 + 0); // one page: no page bar, the grid takes its place
    EXPECT_EQ(window(51).NumColumnas, 3);
    // One flag for each item of the list, Image included as the seventh, and none for the number
    // column. Entity is at 0 and Activity at 4, so the window has three columns but two flags set.
    const std::vector<bool> expected = {true, false, false, false, true, false, false};
    EXPECT_EQ(chosen(51), expected);

    open(26);
    listFields(26, {"Surname", "Date 2"});
    EXPECT_EQ(header(26), QStringList({"No.", "Surname", "Date 2"}));
    EXPECT_EQ(row(26, 1), QStringList({"1", "Gould", "1950"}));
}

// List can end with no rows in two ways, no item chosen or no record selected, and both must clear
// the grid, the page bar and the kept choice. What differs is the item list: in the second case
// the items stay highlighted and counted until the window is left.
TEST_F(ListTest, ListWithNothingChosenOrNoRecordEmptiesTheWindowAndForgetsTheChoice) {
    seedComposers(30);
    restart();
    open(22);
    listAll(22);
    // Thirty records make two pages at zoom 1. The page bar is therefore in use before the
    // emptying, and its being hidden afterwards is a real change.
    ASSERT_EQ(dataRows(22), 20);
    hscroll(22)->setValue(3);
    // While records are listed the line ends at 10185. After the emptying it ends at 1680, which
    // is 195 plus the 1485 of the wide picture column.
    EXPECT_EQ(window(22).lineImagenX2(), 195 + 9990);
    // Nothing chosen: emptied, the zoom stays.
    listFields(22, {});
    EXPECT_EQ(grid(22).Rows(), 0);
    EXPECT_EQ(grid(22).Cols(), 0);
    EXPECT_EQ(caption(22, "LabNumCampos"), "0");
    EXPECT_FALSE(ownEnabled(hscroll(22)));
    EXPECT_FALSE(ownEnabled(vscroll(22)));
    EXPECT_TRUE(vscroll(22)->isHidden());
    // Unlike the first entry, which shows 1, emptying a window in use leaves its zoom alone.
    EXPECT_EQ(caption(22, "LabZoom"), "3");
    EXPECT_EQ(std::count(chosen(22).begin(), chosen(22).end(), true), 0);
    EXPECT_EQ(grid(22).Left(), 1695);
    EXPECT_FALSE(c<QLabel>(22, "Label16")->isHidden());
    // The width in pixels times 15 gives twips: 99 * 15 = 1485. That is the thumbnail side of zoom
    // 5, although the zoom still stands at 3, because an emptied window goes back to its design
    // layout.
    EXPECT_EQ(c<QLabel>(22, "Label16")->width() * 15, 1485);
    EXPECT_EQ(window(22).lineImagenX2(), 1680);
    // Runs over all the picture boxes from 0 to 20, not just those of the last page, so that a
    // thumbnail from an earlier and longer page cannot stay behind.
    for (int i = 0; i <= 20; ++i)
        EXPECT_TRUE(window(22).Imagen(i)->picture().isNull()) << i;

    // Items chosen on an empty selection: emptied too, the items stay selected and counted.
    listAll(22);
    // The window is listed in full just before this, so the empty selection has rows to clear
    // away.
    select(22, "SELECT * FROM Compositor WHERE Nombre = 'nobody'");
    listFields(22, {"Name", "Notes"});
    EXPECT_EQ(grid(22).Rows(), 0);
    EXPECT_EQ(caption(22, "LabNumCampos"), "2");
    EXPECT_EQ(selectedTitles(22), QStringList({"Name", "Notes"}));
    // The label says 2 and the items are still highlighted, yet nothing is kept: the kept choice
    // describes a listing, and none came about.
    EXPECT_EQ(std::count(chosen(22).begin(), chosen(22).end(), true), 0);
    // ...and the next entry finds nothing kept.
    switchAway();
    // Entry takes its items from the kept choice, not from what was highlighted on leaving, so the
    // two highlighted items are gone.
    open(22);
    EXPECT_TRUE(selectedTitles(22).isEmpty());
    EXPECT_EQ(grid(22).Rows(), 0);
}

// Image adds no grid column, so a listing can consist of the number column alone. It must still
// count as a listing, with rows, thumbnails and a choice that survives a switch.
TEST_F(ListTest, OnlyTheImageChosenListsNumbersAndThumbnails) {
    const QString pic = pictureFile("a.png", 40, 20);
    sql(QStringLiteral("INSERT INTO Escenario (Escenario, Imagen) VALUES ('Hall', '%1'), ('Empty', '')")
            .arg(pic));
    restart();
    open(53);
    listFields(53, {"Image"});
    // This 1 is the number column, while the 1 in the label below is the chosen item Image. The
    // two counts agree here by coincidence.
    EXPECT_EQ(window(53).NumColumnas, 1);
    EXPECT_EQ(caption(53, "LabNumCampos"), "1");
    EXPECT_EQ(header(53), QStringList({"No."}));
    EXPECT_EQ(numbers(53), QStringList({"1", "2"}));
    EXPECT_FALSE(window(53).Imagen(0)->picture().isNull());
    EXPECT_TRUE(window(53).Imagen(1)->picture().isNull());
    // Kept: only the picture, which counts as a choice.
    switchAway();
    open(53);
    EXPECT_EQ(selectedTitles(53), QStringList({"Image"}));
    EXPECT_EQ(numbers(53), QStringList({"1", "2"}));
    EXPECT_EQ(caption(53, "LabNumCampos"), "1");
}

// ---------------------------------------------------------------------------------------------
// Pages and zoom

// Formats with every field chosen have columns wider than the grid; with one field they fit.
TEST_F(ListTest, PagesByRecordCountZoomAndOverflow) {
    // The same arithmetic as the paging functions, but reached through the scroll bars and read
    // back from the grid. The inputs come first. Whether the columns overflow is not set directly:
    // it follows from listing every item or a single one.
    struct Case {
        int records;
        int zoom;
        bool overflow;
        int wanted;
        // expected
        int perPage, pages, page, first, rows;
        bool filler;
    } const cases[] = {
        {45, 1, false, 3, 20, 3, 3, 41, 5, false},
        {45, 1, false, 1, 20, 3, 1, 1, 20, true},
        {40, 1, false, 2, 20, 2, 2, 21, 20, false},
        {20, 1, false, 1, 20, 1, 1, 1, 20, false},
        {45, 1, true, 3, 19, 3, 3, 39, 7, false},
        {45, 3, false, 2, 6, 8, 2, 7, 6, true},
        {45, 4, true, 2, 4, 12, 2, 5, 4, true},
        {41, 7, false, 21, 2, 21, 21, 41, 1, false},
        {12, 10, true, 12, 1, 12, 12, 12, 1, false},
        {12, 20, false, 5, 1, 12, 5, 5, 1, true},
        // zoom 20 with overflowing columns ends at zoom 19
        {12, 20, true, 3, 1, 12, 3, 3, 1, true},
        {45, 1, false, 9, 20, 3, 3, 41, 5, false},
    };
    sql("BEGIN");
    for (int i = 1; i <= 45; ++i)
        sql(QStringLiteral("INSERT INTO Soporte (Discografica, Formato) VALUES ('Label%1', 'CD')").arg(i));
    sql("COMMIT");
    restart();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.records << " records, zoom " << k.zoom
                                        << (k.overflow ? " overflowing" : "") << ", page " << k.wanted);
        // The table holds 45 records and each case cuts it to its own count by rowid, so the data
        // is inserted once.
        select(27, QStringLiteral("SELECT * FROM Soporte WHERE rowid <= %1").arg(k.records));
        open(27);
        if (k.overflow)
            listAll(27);
        else
            listFields(27, {"Record Company"});
        // To the last page and back, then the zoom, then the page wanted.
        vscroll(27)->setValue(vscroll(27)->maximum());
        // A zoom change keeps the record that heads the page. Starting from page 1 keeps record 1
        // at the head, so each case reaches its zoom on page 1 and then makes a plain page turn.
        vscroll(27)->setValue(1);
        hscroll(27)->setValue(k.zoom);
        // A scroll bar limits its value to its range, so the last case, which asks for page 9 of
        // 3, ends on page 3.
        vscroll(27)->setValue(k.wanted);
        // Confirms that the chosen items really give the case its overflow. The row counts below
        // depend on it: 20 a page at zoom 1 without it, 19 with it.
        EXPECT_EQ(ListPaging::overflows(grid(27).Width(), window(27).AnchoColumnas), k.overflow);
        // FilasPagina counts the header row too, so 20 records a page make it 21.
        EXPECT_EQ(window(27).FilasPagina, k.perPage + 1);
        EXPECT_EQ(vscroll(27)->maximum(), k.pages);
        EXPECT_EQ(vscroll(27)->isHidden(), k.pages < 2);
        EXPECT_EQ(vscroll(27)->value(), k.page);
        EXPECT_EQ(state(27).MemoLisPosicion, k.page);
        // With overflowing columns zoom 20 has no room for a record, so the bar itself is moved
        // back to 19. The label and the kept zoom must follow the bar and not the value asked for.
        EXPECT_EQ(hscroll(27)->value(), k.zoom == 20 && k.overflow ? 19 : k.zoom);
        EXPECT_EQ(caption(27, "LabZoom"), QString::number(hscroll(27)->value()));
        EXPECT_EQ(state(27).MemoLisPosicion2, hscroll(27)->value());
        // For 45 records at zoom 4 overflowing, 4 fit a page, so page 2 starts at record 5.
        EXPECT_EQ(window(27).PrimerRegistro, k.first);
        EXPECT_EQ(dataRows(27), k.rows);
        EXPECT_EQ(grid(27).text(1, 0), QString::number(k.first));
        // The filler is a row without a number after the last record of a page that has another
        // page behind it, so the last page has none.
        EXPECT_EQ(hasFiller(27), k.filler);
        EXPECT_EQ(grid(27).RowHeight(1), 300.0 * hscroll(27)->value());
        // Leaves the window so that the next case changes the selection while it is not shown and
        // then enters it afresh.
        switchAway();
    }
}

// Every fill (List, a page turn, a zoom, the restore) counts the columns it lists on the grid it lays
// out: no record row lies under the grid's horizontal scroll bar, a page takes room for the bar exactly
// when the bar shows, and paging to the end and back shows every record once, in order. Work with every
// field is wider than the grid at every zoom; Composer with its picture only from the zoom where the
// picture column leaves the grid too narrow; Composer's Name always fits.
TEST_F(ListTest, EveryFillCountsTheColumnsListedAndNoRecordGoesUnderTheBar) {
    // Each case names a window, the items to list and how many of the 25 records to select. The
    // case of one record matters because a single page has no page bar, and the grid then takes
    // its place and is wider.
    struct Case {
        int window;
        QStringList fields; // empty: every item
        int records;
    } const cases[] = {
        {23, {}, 25},
        {22, {}, 25},
        {22, {"Name"}, 25},
        {22, {}, 1},
    };
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25) "
        "INSERT INTO Obra (Nombre, Numero, Tonalidad, Opus, Notas) SELECT 'Work ' || i, i, 'C major', 'Op.', "
        "'Notes' FROM n");
    seedComposers(25);
    restart();
    for (const Case& k : cases) {
        const int n = k.window;
        select(n, QStringLiteral("SELECT * FROM %1 WHERE rowid <= %2").arg(kind(n).table).arg(k.records));
        open(n);
        if (k.fields.isEmpty())
            listAll(n);
        else
            listFields(n, k.fields);
        // Names the step that filled the page. The check below captures it by reference, so a
        // failure tells whether List, a zoom, a page turn or the restore was at fault.
        QString fill = "List";
        // The records of the page shown, checked against the bar.
        const auto shownPage = [&] {
            SCOPED_TRACE(testing::Message()
                         << "window " << n << ", " << k.records << " records, " << fill.toStdString()
                         << ", zoom " << hscroll(n)->value() << ", page " << vscroll(n)->value());
            const ListGrid& g = grid(n);
            const QScrollBar* bar = g.horizontalScrollBar();
            // The first pixel row that records may not use: the top of the scroll bar when it
            // shows, otherwise the height of the view.
            const int below = bar->isHidden() ? g.view()->height() : bar->geometry().top();
            // Ties two separate facts together: the rows the window planned for and the bar that
            // is really on screen. If the window measured its columns before changing the grid's
            // width, the two would disagree.
            EXPECT_EQ(window(n).FilasPagina - 1,
                      ListPaging::recordsPerPage(hscroll(n)->value(), !bar->isHidden()));
            QList<int> records;
            for (int r = 1; r < g.Rows(); ++r) {
                // The filler row and other rows without a number hold no record, so they may lie
                // under the bar and are left out of the list.
                if (g.text(r, 0).isEmpty()) continue;
                records << g.text(r, 0).toInt();
                // A rectangle's bottom() is its last pixel inside, so a row that just touches the
                // bar ends at below - 1.
                EXPECT_LE(g.cellRect(r, 0).bottom(), below - 1) << "record " << g.text(r, 0).toStdString();
            }
            return records;
        };
        shownPage();
        for (int zoom = 1; zoom <= ListPaging::MaxZoom; ++zoom) {
            fill = "zoom";
            hscroll(n)->setValue(zoom);
            // The zoom is changed with record 1 at the head, so the page shown now is page 1, and
            // the loop below can begin at page 2.
            QList<int> forth = shownPage(), back;
            fill = "page turn";
            for (int p = 2; p <= vscroll(n)->maximum(); ++p) {
                vscroll(n)->setValue(p);
                forth << shownPage();
            }
            // Begins on the last page, where the bar already stands, so that page is read a second
            // time without a new fill.
            for (int p = vscroll(n)->maximum(); p >= 1; --p) {
                vscroll(n)->setValue(p);
                // Each earlier page goes in front, so the list comes out in rising order and can
                // be compared with the same expected numbers as the way forward.
                back = shownPage() + back;
            }
            QList<int> all;
            for (int i = 1; i <= k.records; ++i)
                all << i;
            EXPECT_EQ(forth, all) << "window " << n << ", zoom " << hscroll(n)->value();
            EXPECT_EQ(back, all) << "window " << n << ", zoom " << hscroll(n)->value();
            fill = "restore";
            switchAway();
            open(n);
            // The returned numbers are not needed; the call is made for the checks inside it, now
            // on a page filled by entering the window.
            shownPage();
        }
        switchAway();
    }
}

// Follows one record through several zooms. Record 41 heads a page at each of the zooms used, with
// 20, 4 and 1 records a page, so the way back to zoom 1 must land on the very page it started
// from.
TEST_F(ListTest, AZoomChangeKeepsTheTopRecordInView) {
    seedComposers(100);
    restart();
    open(22);
    listFields(22, {"Name"});
    vscroll(22)->setValue(3);
    ASSERT_EQ(numbers(22).front(), "41");
    // 1 -> 5: four a page, page 11 (records 41 to 44).
    hscroll(22)->setValue(5);
    EXPECT_EQ(vscroll(22)->value(), 11);
    EXPECT_EQ(numbers(22).mid(0, 4), QStringList({"41", "42", "43", "44"}));
    EXPECT_EQ(window(22).PrimerRegistro, 41);
    // 5 -> 20 -> 1: still aimed at record 41.
    hscroll(22)->setValue(20);
    EXPECT_EQ(vscroll(22)->value(), 41);
    EXPECT_EQ(dataRows(22), 1);
    hscroll(22)->setValue(1);
    // The one-record page 41 turns back into (41 - 1) / 20 + 1 = 3.
    EXPECT_EQ(vscroll(22)->value(), 3);
    EXPECT_EQ(numbers(22).front(), "41");
    // "Zoom 5" at zoom 1, then again at zoom 5.
    QTest::mouseClick(c<QPushButton>(22, "BtnAImagen"), Qt::LeftButton);
    EXPECT_EQ(hscroll(22)->value(), 5);
    EXPECT_EQ(caption(22, "LabZoom"), "5");
    EXPECT_EQ(vscroll(22)->value(), 11);
    QTest::mouseClick(c<QPushButton>(22, "BtnAImagen"), Qt::LeftButton);
    // The zoom is 5 already, so the second click must change nothing; sending the page bar to page
    // 1 here would lose the user's place.
    EXPECT_EQ(vscroll(22)->value(), 11);
    // List again at zoom 5 on page 11: page 1 at zoom 5.
    QTest::mouseClick(c<QPushButton>(22, "BtnListar"), Qt::LeftButton);
    // List begins a new listing, so it goes to page 1, but it keeps the zoom. This is the opposite
    // of a zoom change, which keeps the record.
    EXPECT_EQ(vscroll(22)->value(), 1);
    EXPECT_EQ(state(22).MemoLisPosicion, 1);
    EXPECT_EQ(state(22).MemoLisPosicion2, 5);
    EXPECT_EQ(dataRows(22), 4);
}

TEST_F(ListTest, TheGridDrawsLightGreyLinesBetweenLightGreyCellsAndBlackOnesAroundTheHeader) {
    seedComposers(3);
    restart();
    open(22);
    listFields(22, {"Name"});
    // Painting the view into an image lets the test read single pixels, so it checks the colours
    // really drawn and not the grid's settings.
    const QImage shot = grid(22).view()->grab().toImage();
    // The line that closes column 0 and row 1, and a point inside the Name cell of row 1.
    const QRect number = grid(22).cellRect(1, 0), name = grid(22).cellRect(1, 1);
    // A cell's rectangle includes its closing lines: the last pixel column is the vertical line
    // and the last pixel row the horizontal one.
    const int lineX = number.right();
    const int lineY = name.bottom();
    const int midY = name.center().y();
    // Three pixels inside the closing line, so the sample falls on the cell's background.
    const int cellX = name.right() - 3;
    EXPECT_EQ(shot.pixelColor(lineX, midY), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(shot.pixelColor(cellX, lineY), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(shot.pixelColor(cellX, midY), QColor(0xE0, 0xE0, 0xE0));
    // The fixed header row: its lines black.
    const QRect title = grid(22).cellRect(0, 1);
    EXPECT_EQ(shot.pixelColor(title.right(), title.center().y()), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(title.center().x(), title.bottom()), QColor(0, 0, 0));
}

// Goes from columns that fit, to columns that do not, and back to ones that fit. The last step
// shows that the bar is hidden again by a new listing and not just absent at the start.
TEST_F(ListTest, TheGridScrollsSidewaysOnlyWhileItsColumnsAreWider) {
    seedComposers(3);
    restart();
    open(22);
    listFields(22, {"Name"});
    QScrollBar* bar = grid(22).horizontalScrollBar();
    EXPECT_TRUE(bar->isHidden());
    // Every field of a Work: wider than the grid.
    sql("INSERT INTO Obra (Nombre, Autor, Tonalidad) VALUES ('Far right', 'Bach', 'C minor')");
    restart();
    open(23);
    listAll(23);
    ListGrid& g = grid(23);
    // Taken again because the pointer still refers to the bar of window 22's grid.
    bar = g.horizontalScrollBar();
    // Each column is converted to pixels before it is added. Adding up the twips first could round
    // differently, and the bar's maximum is compared to the exact pixel.
    int total = 0;
    for (int col = 0; col < g.Cols(); ++col)
        total += twipsToPixels(g.ColWidth(col));
    // Without this the checks on the bar would have nothing to scroll.
    ASSERT_GT(total, g.view()->width());
    EXPECT_FALSE(bar->isHidden());
    // The bar counts in pixels and its maximum is the part of the columns that does not fit, so at
    // the far end the last column closes exactly at the view's edge.
    EXPECT_EQ(bar->maximum(), total - g.view()->width());
    EXPECT_EQ(bar->geometry().bottom(), g.view()->height() - 1);
    // The keys move the columns; the cells are drawn where the bar puts them.
    const int before = g.cellRect(1, 1).left();
    g.view()->setFocus();
    QTest::keyClick(g.view(), Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The cell rectangles already include the scroll position, so a cell moves left by as much as
    // the bar moves right and may have a negative left edge.
    EXPECT_EQ(g.cellRect(1, 1).left(), before - bar->maximum());
    const QImage shot = g.view()->grab().toImage();
    const QRect last = g.cellRect(1, g.Cols() - 1);
    EXPECT_EQ(last.right(), g.view()->width() - 1);
    EXPECT_EQ(shot.pixelColor(last.right(), last.center().y()), QColor(0xC0, 0xC0, 0xC0));
    QTest::keyClick(g.view(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    // Listing fewer fields hides the bar again.
    listFields(23, {"Work"});
    EXPECT_TRUE(bar->isHidden());
}

// The picture column's title shows "Image" whole inside its own cell at every zoom, in a smaller size
// where the column is too narrow for the window's, and stays left of the grid, which scrolls beside it.
TEST_F(ListTest, ThePictureColumnsTitleShowsWholeInsideItsCellAtEveryZoom) {
    sql("INSERT INTO Obra (Nombre, Autor) VALUES ('Mass', 'Bach'), ('Passion', 'Bach'), ('Motet', 'Bach')");
    restart();
    open(23);
    listAll(23);
    auto* title = c<Label>(23, "Label16");
    for (int zoom = 1; zoom <= ListPaging::MaxZoom; ++zoom) {
        SCOPED_TRACE(zoom);
        hscroll(23)->setValue(zoom);
        // With every item of a Work the columns are wider than the grid, so a request for zoom 20
        // ends at 19. The value is read back so that the expected cell has the real zoom's width.
        const int z = hscroll(23)->value();
        ASSERT_FALSE(title->isHidden());
        // Its cell: the picture column, from the background's edge to the grid.
        const QRect cell = twipsRect(195, 150, ListPaging::thumbnailSide(z), 285);
        EXPECT_EQ(title->geometry(), cell);
        EXPECT_LT(cell.right(), grid(23).view()->geometry().left());
        // One unbroken line: the title is neither wrapped nor shortened, so a narrow column must
        // be met with a smaller font. At zoom 1 the cell is 285 twips, just 19 pixels.
        EXPECT_EQ(title->shownLines(), QStringList{"Image"});
        const QFontMetricsF metrics(title->shownFont());
        EXPECT_LE(metrics.horizontalAdvance("Image"), cell.width());
        EXPECT_LE(metrics.height(), cell.height());
        EXPECT_LE(title->shownFont().pointSizeF(), 9);
        // Drawn: ink inside the cell, clear of both edges (a cut text runs to the right edge).
        const auto [first, last] = inkColumns(*title);
        // Ink in the first or last pixel column would mean that the text touches the edge, and so
        // may go on past it. This checks the painted result, as the font metrics above are only a
        // calculation.
        EXPECT_GT(first, 0);
        EXPECT_LT(last, title->width() - 1);
        // Scrolled sideways, the grid's titles pass beside it, never under it.
        grid(23).horizontalScrollBar()->setValue(grid(23).horizontalScrollBar()->maximum() / 2);
        EXPECT_EQ(title->geometry(), cell);
        EXPECT_LT(cell.right(), grid(23).view()->geometry().left());
        // Set back to the start so that the next zoom is checked from the same position.
        grid(23).horizontalScrollBar()->setValue(0);
    }
    // Where the column is wide enough the window's own size shows.
    hscroll(23)->setValue(5);
    // At zoom 5 the cell is 99 pixels wide, enough for the title at 9 points, which shows that the
    // reduction is undone when room returns.
    EXPECT_EQ(title->shownFont().pointSizeF(), 9);
}

// The navy lines that join the lower panel's captions and buttons run beneath them: where a line meets a
// caption with a background or a button, the caption or button covers it; between them it shows.
TEST_F(ListTest, TheConnectorLinesRunBeneathTheCaptionsAndButtonsTheyJoin) {
    seedComposers(3);
    restart();
    open(22);
    listFields(22, {"Name"});
    // The whole window is painted into one image, because the stacking of lines, captions and
    // buttons can be seen only where they are drawn together.
    QWidget* root = window(22).root();
    const QImage shot = root->grab().toImage();
    const QColor navy(0, 0, 128);
    QStringList covered;
    for (const char* name : {"Line5", "Line6", "Line8", "Line9"}) {
        SCOPED_TRACE(name);
        const QRect line = c<QWidget>(22, name)->geometry();
        // Starts as the whole line and loses the part under each widget that covers it. What
        // remains is where the line has to be visible.
        QRegion open(line);
        // Direct children share the root's coordinates, as the image does, so their rectangles can
        // be compared with the line's and used as pixel positions without conversion.
        for (QWidget* w : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            auto* label = qobject_cast<QLabel*>(w);
            // A label without a filled background lets the line show through, so it does not count
            // as covering it.
            const bool opaque = (label && label->autoFillBackground()) || qobject_cast<QPushButton*>(w);
            if (!opaque || !w->isVisibleTo(root) || !w->geometry().intersects(line)) continue;
            covered << w->objectName();
            const QRect under = w->geometry() & line;
            open -= under;
            for (int x = under.left(); x <= under.right(); ++x)
                for (int y = under.top(); y <= under.bottom(); ++y)
                    EXPECT_NE(shot.pixelColor(x, y), navy)
                        << w->objectName().toStdString() << " at " << x << ", " << y;
        }
        // Between them the line shows.
        int shown = 0;
        for (const QRect& r : open)
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    shown += shot.pixelColor(x, y) == navy;
        // Some navy is enough: the test asks that the line appears between the captions, not that
        // each of its pixels is navy.
        EXPECT_GT(shown, 0);
    }
    // Guards against an empty success. If a caption were moved off its line the loop above would
    // skip it without a failure, so the five names are required to have been met.
    for (const char* joined : {"Label4", "Label14", "BtnListar", "BtnImprimir", "BtnAImagen"})
        EXPECT_TRUE(covered.contains(joined)) << joined;
}

TEST_F(ListTest, AssistiveTechnologyReadsTheGridAsATableOfCells) {
    seedComposers(3);
    restart();
    open(22);
    listFields(22, {"Name", "Surname"});
    // Asks for the same interface that a screen reader gets, so the grid is tested through its
    // public role as a table and not through its own class.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid(22).view());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_TRUE(cells);
    // The header row counts as row 0 of the table, which is why its cells are given a different
    // role below.
    EXPECT_EQ(cells->rowCount(), grid(22).Rows());
    EXPECT_EQ(cells->columnCount(), 3);
    EXPECT_EQ(cells->columnDescription(2), "Surname");
    for (int r = 0; r < grid(22).Rows(); ++r)
        for (int col = 0; col < 3; ++col) {
            QAccessibleInterface* cell = cells->cellAt(r, col);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->text(QAccessible::Name), grid(22).text(r, col));
            EXPECT_EQ(cell->role(), r == 0 ? QAccessible::ColumnHeader : QAccessible::Cell);
            // Children are numbered row by row: with three columns, the cell in row 1, column 1 is
            // child 1 * 3 + 1 = 4.
            EXPECT_EQ(table->indexOfChild(cell), r * 3 + col);
        }
    QAccessibleInterface* name = cells->cellAt(1, 1);
    const QPoint middle = name->rect().center();
    // The cell's rectangle and childAt both use screen coordinates, so the centre can be passed on
    // as it is, and the lookup by position must give the cell found by row and column.
    EXPECT_EQ(table->childAt(middle.x(), middle.y()), name);
    // Rows count from 0, so the row count itself is one past the end and gives no cell.
    EXPECT_FALSE(cells->cellAt(grid(22).Rows(), 0));
    // A new listing, with an assistive technology listening: the table follows the grid.
    QAccessible::setActive(true);
    listFields(22, {"Name"});
    vscroll(22)->setValue(1);
    // The same interface as before the new listing is asked again. It must read the grid as it is
    // now, with the number column and Name, and not repeat the three columns it had at first.
    EXPECT_EQ(cells->columnCount(), 2);
    EXPECT_EQ(cells->cellAt(1, 1)->text(QAccessible::Name), grid(22).text(1, 1));
    // The setting belongs to the whole process, so it is switched off again for the tests that
    // follow.
    QAccessible::setActive(false);
}

TEST_F(ListTest, APageTurnFillsThePageOnce) {
    seedComposers(45);
    restart();
    open(22);
    listFields(22, {"Name"});
    int fills = 0;
    // A fill moves the progress bar up from 0, so it passes 1 once in each fill. Counting the 1s
    // therefore counts fills without a hook in the window.
    QObject::connect(c<QProgressBar>(22, "ProgressBar"), &QProgressBar::valueChanged, [&](int v) {
        if (v == 1) ++fills;
    });
    vscroll(22)->setValue(2);
    EXPECT_EQ(fills, 1);
    // The bar is back at 0 once the page is filled, so the next fill passes 1 again; its maximum
    // stays at the page's 20 records.
    EXPECT_EQ(c<QProgressBar>(22, "ProgressBar")->value(), 0);
    EXPECT_EQ(c<QProgressBar>(22, "ProgressBar")->maximum(), 20);
    EXPECT_EQ(numbers(22).front(), "21");
    EXPECT_TRUE(hasFiller(22));
    // The data control ends on the last record listed.
    EXPECT_EQ(data(22).AbsolutePosition(), 39);
}

// ---------------------------------------------------------------------------------------------
// Restoring on entry

TEST_F(ListTest, TheKeptChoicePageAndZoomComeBackAfterASwitch) {
    // Enough records for several pages in each of the three windows, so that a kept page above 1
    // means something.
    seedComposers(100);
    sql("BEGIN");
    for (int i = 1; i <= 30; ++i)
        sql(QStringLiteral("INSERT INTO Evento (Evento) VALUES ('E%1')").arg(i));
    for (int i = 1; i <= 30; ++i)
        sql(QStringLiteral("INSERT INTO Instrumento (Instrumento) VALUES ('I%1')").arg(i));
    sql("COMMIT");
    restart();
    open(50);
    listFields(50, {"Instrument", "Notes"});
    hscroll(50)->setValue(5);
    vscroll(50)->setValue(3);
    // At zoom 5 a page holds 4 records, so page 3 starts at 2 * 4 + 1 = 9.
    ASSERT_EQ(numbers(50).front(), "9");
    open(52);
    // A second window is listed with a different choice in between. If the windows shared their
    // kept state, this would overwrite the first one's.
    listFields(52, {"Event"});
    switchAway();
    open(50);
    EXPECT_EQ(selectedTitles(50), QStringList({"Instrument", "Notes"}));
    EXPECT_EQ(caption(50, "LabNumCampos"), "2");
    EXPECT_EQ(hscroll(50)->value(), 5);
    EXPECT_EQ(caption(50, "LabZoom"), "5");
    EXPECT_EQ(vscroll(50)->value(), 3);
    EXPECT_EQ(numbers(50).front(), "9");
    EXPECT_EQ(header(50), QStringList({"No.", "Instrument", "Notes"}));
    EXPECT_TRUE(ownEnabled(hscroll(50)));
    // The Event window keeps only its own.
    open(52);
    EXPECT_EQ(selectedTitles(52), QStringList({"Event"}));
    EXPECT_EQ(hscroll(52)->value(), 1);
    EXPECT_EQ(vscroll(52)->value(), 1);

    // Composer: zoom 3, page 7; the selection shrinks to 4 pages at zoom 3: the last page.
    open(22);
    listFields(22, {"Surname"});
    hscroll(22)->setValue(3);
    vscroll(22)->setValue(7);
    // At zoom 3 a page holds 6 records, so page 7 starts at 6 * 6 + 1 = 37.
    ASSERT_EQ(numbers(22).front(), "37");
    select(22, "SELECT * FROM Compositor WHERE rowid <= 24");
    switchAway();
    open(22);
    EXPECT_EQ(vscroll(22)->maximum(), 4);
    // The kept page 7 no longer exists, as 24 records at 6 a page make 4 pages, so the entry shows
    // page 4 and keeps that number in its place.
    EXPECT_EQ(vscroll(22)->value(), 4);
    EXPECT_EQ(numbers(22), QStringList({"19", "20", "21", "22", "23", "24"}));
    EXPECT_EQ(state(22).MemoLisPosicion, 4);
    // Fits on one page: page 1, the page bar hidden, 1 kept.
    select(22, "SELECT * FROM Compositor WHERE rowid <= 5");
    switchAway();
    open(22);
    EXPECT_EQ(vscroll(22)->value(), 1);
    EXPECT_TRUE(vscroll(22)->isHidden());
    // The kept page is rewritten along with the one shown, so a selection that grows again later
    // starts from page 1 and not from the old page.
    EXPECT_EQ(state(22).MemoLisPosicion, 1);
    EXPECT_EQ(dataRows(22), 5);
    // Empty now: the kept items selected, the zoom shown, no rows, the page bar disabled and hidden.
    select(22, "SELECT * FROM Compositor WHERE rowid < 0");
    switchAway();
    open(22);
    EXPECT_EQ(selectedTitles(22), QStringList({"Surname"}));
    EXPECT_EQ(caption(22, "LabZoom"), "3");
    EXPECT_EQ(grid(22).Rows(), 0);
    EXPECT_FALSE(ownEnabled(vscroll(22)));
    EXPECT_TRUE(vscroll(22)->isHidden());
    // Differs from List on an empty selection: entering with a kept choice leaves the zoom
    // controls usable, and the choice itself stays kept, as the count of 1 below shows.
    EXPECT_TRUE(ownEnabled(hscroll(22)));
    EXPECT_TRUE(ownEnabled(c<QPushButton>(22, "BtnAImagen")));
    EXPECT_EQ(std::count(chosen(22).begin(), chosen(22).end(), true), 1);
}

TEST_F(ListTest, ARestoredPageIsFilledOnce) {
    seedComposers(100);
    restart();
    open(22);
    listFields(22, {"Name"});
    // Page 1 and a later page reach the restore by different ways: a scroll bar reports a change
    // only when its value differs, so setting page 3 may trigger a fill of its own while page 1
    // may not. Both must end with a single fill.
    for (int page : {1, 3}) {
        SCOPED_TRACE(page);
        vscroll(22)->setValue(page);
        switchAway();
        // The strip's steps, with the fills counted in between: shown, then the load procedure.
        s().OcultarFormulario();
        s().MostrarFormulario(22);
        int fills = 0;
        // Counted while this step lasts: the next one moves the bar again.
        QObject counting;
        // The connection is tied to the local object and ends with it. Otherwise it would live on
        // into the next round with a reference to a counter that no longer exists.
        QObject::connect(c<QProgressBar>(22, "ProgressBar"), &QProgressBar::valueChanged, &counting,
                         [&](int v) {
                             if (v == 1) ++fills;
                         });
        // Called directly, after the window is shown, so that the count takes in the load step
        // alone.
        window(22).CargaReg();
        EXPECT_EQ(fills, 1);
        EXPECT_EQ(vscroll(22)->value(), page);
        // Page 3 at 20 records a page starts at 20 * 2 + 1 = 41.
        EXPECT_EQ(numbers(22).front(), QString::number(20 * (page - 1) + 1));
    }
}

// ---------------------------------------------------------------------------------------------
// Big selections

TEST_F(ListTest, AFortyThousandRecordSelectionPagesToItsEnd) {
    sql("BEGIN");
    // The recursive query makes the numbers 1 to 40000 inside the database, so one statement
    // inserts them all. The number is part of each name, which lets a row show which record it
    // came from.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        "INSERT INTO Compositor (Nombre, Apellidos, Fecha1) SELECT 'N' || i, 'S' || i, 1700 FROM n");
    sql("COMMIT");
    restart();
    open(22);
    listFields(22, {"Name", "Surname"});
    // 40000 / 20 gives exactly 2000 pages, so the last page is full and needs no filler.
    EXPECT_EQ(vscroll(22)->maximum(), 2000);
    vscroll(22)->setValue(2000);
    EXPECT_EQ(numbers(22).front(), "39981");
    EXPECT_EQ(numbers(22).back(), "40000");
    EXPECT_EQ(row(22, 20), QStringList({"40000", "N40000", "S40000"}));
    EXPECT_FALSE(hasFiller(22));
    EXPECT_EQ(state(22).MemoLisPosicion, 2000);
    // One record a page: 40,000 pages; the last record is on the last.
    hscroll(22)->setValue(20);
    // Page numbers of 40,000 do not fit a signed 16-bit integer, so the bar, the kept page and the
    // first record must all use a wider type.
    EXPECT_EQ(vscroll(22)->maximum(), 40000);
    // The zoom keeps record 39981 at the head, and with one record a page its page has the same
    // number.
    EXPECT_EQ(vscroll(22)->value(), 39981);
    vscroll(22)->setValue(40000);
    EXPECT_EQ(numbers(22), QStringList({"40000"}));
    EXPECT_EQ(window(22).PrimerRegistro, 40000);
    // Kept across a switch.
    switchAway();
    open(22);
    EXPECT_EQ(vscroll(22)->value(), 40000);
    EXPECT_EQ(numbers(22), QStringList({"40000"}));
}

} // namespace

namespace {

TEST_F(ListTest, TheWorksMovementsAndTotalTimeCells) {
    // Each record sets the movements against the total time differently: no movements, two
    // durations that add up (307 + 600 = 907), a durations list that is too short, a time of 100
    // hours, and an empty total.
    sql("INSERT INTO Obra (Nombre, Movimientos, TiempoMovimientos, TiempoTotal, NumeroMovimientos) VALUES "
        "('None', '#', '#', 0, 0), "
        "('Two', 'Allegro#Adagio#', ' 307# 600#', 907, 2), "
        "('Short', 'One#Two#Three#', ' 3725#', 3725, 3), "
        "('Long', 'Largo#', ' 360000#', 360000, 1), "
        "('Odd', 'Largo#', ' 59#', '', 1)");
    restart();
    open(23);
    listFields(23, {"Movements", "Total Time", "No. of Movements"});
    EXPECT_EQ(header(23), QStringList({"No.", "Movements", "Total Time", "No. of Movements"}));
    // A lone "#" holds no names, so the cell is empty and not a bare duration, while the total of
    // 0 still shows as a time.
    EXPECT_EQ(row(23, 1), QStringList({"1", "", "00:00:00", "0"}));
    EXPECT_EQ(row(23, 2), QStringList({"2", "Allegro   0:5:7\rAdagio   0:10:0", "00:15:07", "2"}));
    // A durations list shorter than the names: the movements without one show 0:0:0.
    EXPECT_EQ(row(23, 3), QStringList({"3", "One   1:2:5\rTwo   0:0:0\rThree   0:0:0", "01:02:05", "3"}));
    // The same 360000 seconds is written in two ways: 100:0:0 without padding beside the movement,
    // and 100:00:00 in the total.
    EXPECT_EQ(row(23, 4), QStringList({"4", "Largo   100:0:0", "100:00:00", "1"}));
    // The total is read from its own field and not added up from the movements, so an empty one
    // shows as zero beside a movement of 59 seconds.
    EXPECT_EQ(row(23, 5), QStringList({"5", "Largo   0:0:59", "00:00:00", "1"}));
    // With "No." chosen the header shows "No." twice.
    listFields(23, {"No.", "Work"});
    // The first is the record's order number and the second the Work's own number field, so
    // columns cannot be told apart by title.
    EXPECT_EQ(header(23), QStringList({"No.", "Work", "No."}));
}

} // namespace

namespace {

// The List window shows the selection the Select window accepted, in its order, and its counters.
TEST_F(ListTest, TheSelectionAcceptedInTheSelectWindowIsListed) {
    // Two surnames contain "ov", Rachmaninov and Ovchinnikov, and two do not, so the filter has
    // something to keep and something to drop.
    sql("INSERT INTO Compositor (Nombre, Apellidos, Fecha1) VALUES ('Sergei', 'Rachmaninov', 1873), "
        "('Ivan', 'Ovchinnikov', 1650), ('Jo', 'Dowland', 1563), ('Wolfgang', 'Mozart', 1756)");
    restart();
    QWidget* area = ctx->clientArea();
    area->show();
    area->activateWindow();
    // Keyboard focus needs an active window, and activation arrives later from the window system,
    // so the test waits for it before it types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
    open(22);
    listFields(22, {"Surname", "Date 1"});
    // The full listing comes first: its items are what the window must still show after the
    // selection has changed elsewhere.
    ASSERT_EQ(dataRows(22), 4);

    s().TabRegistros1->setTab(1); // Select, Composer
    ASSERT_EQ(ctx->VentanaMostrandose, 8);
    AppWindow& select = ctx->registry().window(8);
    // A failed ASSERT in a lambda leaves just the lambda, and the test itself goes on. The count
    // checked after BtnAceptar is what stops it if a step did not work.
    auto button = [&](const char* name) {
        auto* b = select.control<QPushButton>(name);
        ASSERT_TRUE(b && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    auto choose = [&](const char* combo, const QString& item) {
        auto* cb = select.control<QComboBox>(combo);
        ASSERT_TRUE(cb);
        // An item that is not found gives index -1, which leaves the combo box with nothing
        // selected.
        cb->setCurrentIndex(cb->findText(item, Qt::MatchExactly));
    };
    button("BtnNueva");
    choose("ComboCampo", "Surname");
    choose("ComboCriterio", "Contains");
    auto* value = select.control<TextBox>("TxtValFiltro");
    // The box is given the focus as if by a click before the keys are sent, since the filter's
    // value is typed and not set.
    value->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(value, "ov");
    button("BtnAnadir");
    choose("ComboCampoOrden", "Surname");
    choose("ComboCriterioOrden", "Descending");
    button("BtnAceptar");
    // Two records are accepted, seen in the Composer's state before the List window is entered
    // again.
    ASSERT_EQ(state(22).ContSel, 2);

    s().TabRegistros1->setTab(3); // back to List - Print, Composer
    ASSERT_EQ(ctx->VentanaMostrandose, 22);
    EXPECT_EQ(caption(22, "LabNumRegSeleccion"), "2");
    EXPECT_EQ(caption(22, "LabNumFiltros"), "1");
    EXPECT_EQ(caption(22, "LabNumFiltros1"), "1");
    // Nobody pressed List after the return: the entry itself lists the kept items on the new
    // selection.
    EXPECT_EQ(header(22), QStringList({"No.", "Surname", "Date 1"}));
    // Descending order puts Rachmaninov before Ovchinnikov, and the order numbers start from 1 in
    // the new selection.
    EXPECT_EQ(row(22, 1), QStringList({"1", "Rachmaninov", "1873"}));
    EXPECT_EQ(row(22, 2), QStringList({"2", "Ovchinnikov", "1650"}));
    EXPECT_EQ(dataRows(22), 2);
}

} // namespace
