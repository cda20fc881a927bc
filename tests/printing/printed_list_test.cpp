// The printed list of a selection on the recording printer: the header of page 1, the record lines
// of every kind, pictures, page breaks, the progress bar and the failures.
#include "print_fixture.h"

#include "core/window_registry.h"

#include <gtest/gtest.h>

namespace {

// The bytes run blue, green, red from the highest, as in &H00BBGGRR, so 0x800000 is half-strength
// blue. Read as RRGGBB it would be a dark red.
constexpr std::uint32_t Navy = 0x800000;

// One printed text as a test expects it. The defaulted comparison takes x, y and size exactly,
// without a tolerance, so expected positions have to be the same sums of whole twips that the
// printing makes.
struct Out {
    QString text;
    double x, y, size;
    bool bold;
    std::uint32_t colour;
    bool operator==(const Out&) const = default;
};
// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Out. The stream keeps its number base between calls: without the closing
// std::dec the coordinates of the next Out would come out in hexadecimal.
void PrintTo(const Out& o, std::ostream* os) {
    *os << "{\"" << o.text.toStdString() << "\" " << o.x << "," << o.y << " " << o.size
        << (o.bold ? " bold" : "") << " &H" << std::hex << o.colour << std::dec << "}";
}

// Takes the first count texts in the order they were printed and skips the other operations, so a
// test can check the header and the first record and ignore what follows. With fewer texts on the
// printer the result is shorter, and the comparison with the expected vector fails on its size.
std::vector<Out> texts(const RecordingSurface& p, int count) {
    std::vector<Out> out;
    for (const auto& e : p.entries)
        if (e.op == RecordingSurface::Op::Text && static_cast<int>(out.size()) < count)
            out.push_back({e.text, e.x, e.y, e.size, e.bold, e.colour});
    return out;
}

// Starts each test with two groups, Coro in Madrid and Banda in Sevilla. The context is opened
// again after the rows are written, and a test that adds rows of its own has to call restart() as
// well.
class Header : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        sql("INSERT INTO Agrupacion (Entidad, Ciudad) VALUES ('Coro', 'Madrid'), ('Banda', 'Sevilla')");
        restart();
    }
    void restart() { openContext(); }
    // Returns a reference, so what a test writes here (counts, filter text, kept order) is what
    // the next print puts in the header.
    KindState& state() { return ctx->formBasesDatos2.state("Agrupacion"); }
};

// The item -1 stands for the picture: it is chosen last here, yet "Image" comes first in the
// fields line. The positions follow from the character widths: 15 characters of 80 twips are 1200,
// so the banner starts at (11000 - 1200) / 2 = 4900. Downwards, 440 plus the banner's own line and
// four empty ones of 192 gives 1400 for the title, and two lines of 336 more give 2072.
TEST_F(Header, WithoutFiltersNeverOrdered) {
    print("Agrupacion", {0, 1, -1});
    // Banner centred at 8 points (15 characters of 80 twips), the page number 904 from the right;
    // four empty lines of 192; the title at 14 points and one empty line of 336; then lines of 216.
    const std::vector<Out> expected = {
        {"- Tavorindela -", 4900, 440, 8, false, Navy},
        {"- 1 -", 11000 - 400 - 904, 440, 8, false, 0},
        {"'Grouping'", 904, 1400, 14, true, Navy},
        {"Selection:   ", 904, 2072, 8, false, 0},
        {"/ 2 R / 7 F / 0 Fl /", 904 + 13 * 80, 2072, 9, false, Navy},
        {"Order:   ", 904, 2288, 8, false, 0},
        {"/ FIELD / Historical /", 904 + 9 * 80, 2288, 9, false, Navy},
        {"Print:   ", 904, 2504, 8, false, 0},
        {"( 3 F ) ", 904 + 9 * 80, 2504, 9, false, Navy},
        {"/ Image / Entity / City /", 904 + 9 * 80 + 8 * 90, 2504, 9, false, Navy},
        // Three empty lines after the fields line: the first record starts at 2504 + 4 x 216. Its text
        // " 1- /..." loses its leading blank as every line printed by ImprimirTexto does.
        {"1- /  Coro  /  Madrid  /", 904, 3368, 9, false, 0},
    };
    EXPECT_EQ(texts(*printer, 11), expected);
}

// The extra Filters line moves everything below it down by one line of 216: Order goes from 2288
// to 2504 and the first record from 3368 to 3584.
TEST_F(Header, WithFiltersAndOrder) {
    DataControl& data = ctx->formBasesDatos2.Data(Kinds::Agrupacion);
    data.setRecordSource("SELECT * FROM Agrupacion WHERE Ciudad = 'Sevilla'");
    data.Refresh();
    // The record count in the Selection line comes from this state, so it is set by hand to agree
    // with the one row the new query finds.
    state().ContSel = 1;
    state().ContFil = 1;
    state().MemoSelValorFiltro = "City Same as Sevilla";
    state().MemoSelCampoOrden = 1;
    state().MemoSelCriterioOrden = 1;
    print("Agrupacion", {0});
    const std::vector<Out> expected = {
        {"- Tavorindela -", 4900, 440, 8, false, Navy},
        {"- 1 -", 9696, 440, 8, false, 0},
        {"'Grouping'", 904, 1400, 14, true, Navy},
        {"Selection:   ", 904, 2072, 8, false, 0},
        {"/ 1 R / 7 F / 1 Fl /", 1944, 2072, 9, false, Navy},
        {"Filters:   ", 904, 2288, 8, false, 0},
        {"/ City Same as Sevilla /", 904 + 11 * 80, 2288, 9, false, Navy},
        {"Order:   ", 904, 2504, 8, false, 0},
        {"/ City / Descending /", 1624, 2504, 9, false, Navy},
        {"Print:   ", 904, 2720, 8, false, 0},
        {"( 1 F ) ", 1624, 2720, 9, false, Navy},
        {"/ Entity /", 2344, 2720, 9, false, Navy},
        {"1- /  Banda  /", 904, 3584, 9, false, 0},
    };
    EXPECT_EQ(texts(*printer, 13), expected);
}

// The kept field counts from 0 in list order, and the directions are 0 Ascending, 1 Descending and
// 2 Historical. Only when both are -1 does the line show the FIELD prompt with Historical; a
// single -1 leaves just its own part blank.
TEST_F(Header, OrderLineFromTheKeptFieldAndDirection) {
    struct {
        int field, criterion;
        QString line;
    } cases[] = {
        {-1, -1, "Order:   / FIELD / Historical /"},
        {1, 1, "Order:   / City / Descending /"},
        {0, 2, "Order:   / Entity / Historical /"},
        {4, 0, "Order:   / Activity / Ascending /"}, // the last sort field, not the prompt
        {-1, 0, "Order:   /  / Ascending /"},
        {3, -1, "Order:   / Date /  /"},
    };
    for (const auto& c : cases) {
        state().MemoSelCampoOrden = c.field;
        state().MemoSelCriterioOrden = c.criterion;
        EXPECT_EQ(print("Agrupacion", {0}).at(3), c.line) << c.field << " " << c.criterion;
    }
    // The captions come from the kinds' description: no Select or Show - Edit window was loaded.
    for (int n = 1; n <= 56; ++n)
        EXPECT_FALSE(ctx->registry().isCreated(n)) << n;
}

// ContFil is not set, so it is the filter text that brings the Filters line. The text is 6 x 25 +
// 19 = 169 characters, 173 with its slashes: too long for the 96 beside the label, but the rest
// fits in one further line.
TEST_F(Header, LongFilterTextWrapsToTheMargin) {
    state().MemoSelValorFiltro = QString("Entity Contains aaaa AND ").repeated(6) + "City Same as Madrid";
    const QStringList lines = print("Agrupacion", {0});
    // 11000 wide: room for 106 characters from the margin, 96 after the label.
    ASSERT_GE(lines.size(), 8);
    EXPECT_TRUE(lines[3].startsWith("Filters:   / Entity Contains aaaa AND ")) << lines[3].toStdString();
    const auto all = printer->lines();
    // The continuation starts at the left margin, not under the text beside the label.
    EXPECT_EQ(all[4].x, 904);
    EXPECT_TRUE(all[4].text.endsWith("City Same as Madrid /")) << all[4].text.toStdString();
    EXPECT_EQ(lines[5], "Order:   / FIELD / Historical /");
}

// The picture counts as a field in the header but adds no text to a record, which leaves only its
// number and the opening slash.
TEST_F(Header, OnlyImageChosen) {
    const QStringList lines = print("Agrupacion", {-1});
    EXPECT_EQ(lines[4], "Print:   ( 1 F ) / Image /");
    EXPECT_EQ(records(), (QStringList{"1- /", "2- /"}));
}

TEST_F(Header, EmptySelectionPrintsTheHeaderOnly) {
    DataControl& data = ctx->formBasesDatos2.Data(Kinds::Agrupacion);
    data.setRecordSource("SELECT * FROM Agrupacion WHERE Ciudad = 'Lima'");
    data.Refresh();
    state().ContSel = 0;
    const QStringList lines = print("Agrupacion", {0, 1});
    EXPECT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2], "Selection:   / 0 R / 7 F / 0 Fl /");
    EXPECT_TRUE(printer->ended);
    // A QProgressBar whose minimum and maximum are both 0 shows an endless busy animation, so a
    // selection of no records still needs a maximum of 1.
    EXPECT_EQ(win->ProgressBar.maximum(), 1); // never a busy bar
    EXPECT_EQ(win->ProgressBar.value(), 0);
}

// With no field chosen, printing stops before the print dialog is opened, so the count of dialogs
// stays 0. A cancelled dialog is counted, but gives neither a printer nor a message.
TEST_F(Header, NothingChosenDoesNothingCancelSaysNothing) {
    print("Agrupacion", {});
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(printer);
    cancel = true;
    print("Agrupacion", {0});
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(printer);
    EXPECT_TRUE(platform.messages.empty());
}

// The first two records were inserted without a Fecha and the third with 0, and both print as a
// dash, as does an empty text.
TEST_F(Header, FieldsWithoutValuePrintADash) {
    sql("INSERT INTO Agrupacion (Entidad, Ciudad, Fecha) VALUES ('', '', 0)");
    restart();
    print("Agrupacion", {0, 3});
    EXPECT_EQ(records(), (QStringList{"1- /  Coro  /  -  /", "2- /  Banda  /  -  /", "3- /  -  /  -  /"}));
    // The recordset stays on the last record; the List keeps its choice, its current item the last title.
    EXPECT_EQ(ctx->formBasesDatos2.Data(Kinds::Agrupacion).AbsolutePosition(), 2);
    EXPECT_EQ(win->List.selectedItems().size(), 2);
    EXPECT_EQ(win->List.currentRow(), 3);
}

// One record of each kind with every field but the picture chosen.
struct KindCase {
    QString table;
    // Pasted as it stands after the table's name in an INSERT statement, so quotes inside a value
    // need SQL's own escaping.
    QString insert; // columns and values
    QString line;
};
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.table.toStdString();
}

// Derives from PrintTest and not from Header, whose two groups would make the Agrupacion record
// number 3 instead of 1.
class RecordLine : public PrintTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(RecordLine, EveryFieldInListOrder) {
    const KindCase& c = GetParam();
    // The two-argument arg() fills both places in one pass, so a percent sign and digit inside the
    // values would not be taken for a place marker.
    sql(QStringLiteral("INSERT INTO %1 %2").arg(c.table, c.insert));
    openContext();
    // The Obra line has 160 characters, which at 90 twips each is 14400, more than the 11000 of
    // the header tests, where it would wrap into several lines.
    scaleWidth = 100000; // one line for the whole record
    const KindDef& kind = *Kinds::byTable(c.table);
    const int items = static_cast<int>(kind.listItems().size());
    window(c.table, {});
    // The picture is the last item of the list, so stopping one short selects every other field.
    for (int i = 0; i < items - 1; ++i)
        win->List.item(i)->setSelected(true);
    win->printout->BtnImprimir_Click();
    ASSERT_TRUE(printer);
    EXPECT_EQ(records(), QStringList{c.line});
}

// Each expected line follows the order of the kind's list, not the columns of the INSERT. A 0 in a
// year or century prints as a dash, while the text '0' of Soporte's NumeroReferencia stays 0. In
// Obra 425 seconds are 7 x 60 + 5, printed 0:7:5 for a movement, and the total of 1037 is 17 x 60
// + 17, printed with two digits as 00:17:17. Orquesta's OrqGrpCor is stored but not printed.
const KindCase kindCases[] = {
    {"Compositor",
     "(Nombre, Apellidos, Fecha1, Fecha2, Notas) VALUES ('Johann Sebastian', 'Bach', 1685, 0, 'Cantor')",
     "1- /  Johann Sebastian  /  Bach  /  1685  /  -  /  Cantor  /"},
    {"Director", "(Nombre, Apellidos, Fecha1, Fecha2, Notas) VALUES ('Carlos', 'Kleiber', 1930, 2004, '')",
     "1- /  Carlos  /  Kleiber  /  1930  /  2004  /  -  /"},
    {"Orquesta", "(OrqGrpCor, Nombre, Genero, Fecha, Notas) VALUES ('C', 'Monteverdi', 'Baroque', 1964, 'x')",
     "1- /  Monteverdi  /  Baroque  /  1964  /  x  /"},
    {"Interprete",
     "(Nombre, Apellidos, Instrumento, Fecha1, Fecha2, Notas) VALUES ('Pau', 'Casals', 'Cello', 1876, 1973, "
     "'Suites')",
     "1- /  Pau  /  Casals  /  Cello  /  1876  /  1973  /  Suites  /"},
    {"Soporte",
     "(Discografica, NumeroCatalogo, Coleccion, NumeroReferencia, Formato, Grabacion, Recopilacion, Edicion, "
     "Notas, "
     "Emplazamiento) VALUES ('DG', '415 1', '', '0', 'CD', 'DDD', '1985', '1986', 'Box', 'Shelf 3')",
     "1- /  DG  /  415 1  /  -  /  0  /  CD  /  DDD  /  1985  /  1986  /  Box  /  Shelf 3  /"},
    {"Obra",
     "(Nombre, Numero, Tonalidad, Opus, NumeroOpus, Catalogo, NumeroCatalogo, Fecha1, Fecha2, Subtitulo, "
     "Movimientos, TiempoMovimientos, TiempoTotal, NumeroMovimientos, Notas, Autor) VALUES ('Symphony', '5', "
     "'C minor', '67', '', '', '', 1807, 0, 'Fate', 'Allegro#Adagio#', ' 425# 612#', 1037, 2, '', "
     "'Beethoven')",
     "1- /  Symphony  /  5  /  C minor  /  67  /  -  /  -  /  -  /  1807  /  -  /  Fate  /"
     "  Allegro  0:7:5 * Adagio  0:10:12  /  00:17:17  /  2  /  -  /  Beethoven  /"},
    {"Instrumento",
     "(Instrumento, Constructor, Modelo, Siglo, Fecha, Notas) VALUES ('Violin', 'Stradivari', 'Messiah', 0, "
     "1716, '')",
     "1- /  Violin  /  Stradivari  /  Messiah  /  -  /  1716  /  -  /"},
    {"Agrupacion",
     "(Entidad, Ciudad, Pais, Fecha, Actividad, Notas) VALUES ('Coro', 'Madrid', 'Spain', 1950, 'Choir', "
     "'n')",
     "1- /  Coro  /  Madrid  /  Spain  /  1950  /  Choir  /  n  /"},
    {"Evento", "(Evento, Ciudad, Pais, Fecha, Actividad, Notas) VALUES ('Proms', 'London', '', 1895, '', '')",
     "1- /  Proms  /  London  /  -  /  1895  /  -  /  -  /"},
    {"Escenario",
     "(Escenario, Ciudad, Pais, Fecha, Actividad, Notas) VALUES ('Musikverein', 'Wien', 'AT', 0, 'Hall', '')",
     "1- /  Musikverein  /  Wien  /  AT  /  -  /  Hall  /  -  /"},
    {"Publicacion",
     "(Titulo, Autor, Formato, Tema, ISBN, Editorial, Fecha, Notas, Emplazamiento) VALUES ('Bach', 'Spitta', "
     "'Book', 'Life', '0-486', 'Dover', 1873, '', 'Shelf 1')",
     "1- /  Bach  /  Spitta  /  Book  /  Life  /  0-486  /  Dover  /  1873  /  -  /  Shelf 1  /"},
    {"Emisora",
     "(Emisora, Medio, Pais, Zona, Frecuencia, Fecha, Notas) VALUES ('Radio 3', 'FM', 'UK', '', '91.5', "
     "1967, '')",
     "1- /  Radio 3  /  FM  /  UK  /  -  /  91.5  /  1967  /  -  /"},
    {"Internet",
     "(Titulo, URL, EMail, Tema, Fecha, Notas) VALUES ('IMSLP', 'imslp.org', '', 'Scores', 2006, 'Free')",
     "1- /  IMSLP  /  imslp.org  /  -  /  Scores  /  2006  /  Free  /"},
};

// Makes one test for each row, numbered from 0 in the order of the array, so the Obra case ends in
// /5. Inserting a row in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordLine, ::testing::ValuesIn(kindCases));

} // namespace
