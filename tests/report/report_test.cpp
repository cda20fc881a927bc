/*
 * Checks the Report window, number 57, by putting rows or counters in place, choosing its tab and
 * reading its labels back by object name. The figures come from each kind's KindState and from the
 * item choices in module1, and the window fills its cells when its tab is chosen, so a test sets
 * its values first and calls openReport() afterwards. Rows meant to be counted at start-up go into
 * the database before openContext(). The tests cover the fixed design, the counters, their sums
 * and products, and how long figures fit in their cells.
 */
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "support/counter_checks.h"
#include "support/fixture.h"
#include "support/ink.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTest>
#include <limits>
#include <map>

namespace {

// Kinds in the Report's row order, with the abbreviation of their cells.
const struct {
    // Named only in failure messages here; the labels are found through the abbreviation.
    const char* table;
    // Middle part of a label's name: Com with NumRegTotal gives LabComNumRegTotal. Interprete is
    // Int and Internet is Inte, so a slip between the two reads another row's cell without any
    // missing-label failure.
    const char* abbreviation;
} Rows[] = {{"Compositor", "Com"}, {"Obra", "Obra"},    {"Orquesta", "Orq"},  {"Director", "Dir"},
            {"Interprete", "Int"}, {"Soporte", "Sop"},  {"Grabacion", "Gra"}, {"Instrumento", "Ins"},
            {"Agrupacion", "Agr"}, {"Evento", "Eve"},   {"Escenario", "Esc"}, {"Publicacion", "Pub"},
            {"Emisora", "Emi"},    {"Internet", "Inte"}};

// Last part of the label names, for the nine cells of a row that change with the data. The names
// ending in 1 belong to the Listed columns. The two cells with the fixed number of fields per
// record are named LabelNN and are not here.
const char* const KindCells[] = {"NumRegTotal",      "NumRegSeleccion", "NumFiltros",       "Orden",
                                 "NumRegEliminados", "NumRegNuevos",    "NumRegSeleccion1", "NumCampos",
                                 "NumFiltros1"};
// Eight column sums and three sums of records x fields. LabSumaOrden is left out because it shows
// a dash, and so are Label64 and Label65, whose 143 is fixed; the size check in
// ManyDigitFiguresStayInsideTheirOwnCells adds these three by hand.
const char* const SumCells[] = {
    "LabSumaNumRegTotal",  "LabSumaNumRegSeleccion",  "LabSumaNumFiltros",     "LabSumaNumRegEliminados",
    "LabSumaNumRegNuevos", "LabSumaNumRegSeleccion1", "LabSumaNumCampos",      "LabSumaNumFiltros1",
    "LabRxCNumRegTotal",   "LabRxCNumRegSeleccion",   "LabRxCNumRegSeleccion1"};

// Gives the tests a way to the live counters of a kind, to the Report as a user reaches it, and to
// its cells by name.
class ReportTest : public ContextTest {
  protected:
    // Returns the live state by reference, so that assigning to its members changes what the next
    // visit shows. The table must be one that Kinds knows: the pointer found is used without a
    // check.
    KindState& state(const char* table) {
        const KindDef* k = Kinds::byTable(table);
        return ctx->dataForm(k->group).state(k->dataIndex);
    }

    // Leaves the start-up window as the user does, then chooses the Report tab (again, when it is chosen).
    void openReport() {
        FormSolapas& s = ctx->formSolapas();
        if (!s.isLoaded()) {
            // The tab form is not loaded until the start-up window, number 0, is left through
            // LabContinuar. Later calls in the same run skip this step.
            s.MostrarFormulario(0);
            QTest::mouseClick(ctx->registry().window(0).control("LabContinuar"), Qt::LeftButton);
            // A failed ASSERT returns from this helper only; the calling test goes on to its own
            // checks.
            ASSERT_TRUE(s.isLoaded());
        }
        // Going by tab 4 makes the choice of tab 2 a real change when the Report is already in
        // front. Without it the cells would keep the figures of the earlier visit.
        if (s.TabNivel1->Tab() == 2) s.TabNivel1->setTab(4);
        s.TabNivel1->setTab(2);
        ASSERT_EQ(ctx->VentanaMostrandose, 57);
        ASSERT_TRUE(ctx->registry().window(57).isLoaded());
    }

    // A missing label is recorded as a failure and null is returned, so callers have to check
    // before using it.
    QLabel* label(const QString& name) {
        auto* l = ctx->registry().window(57).control<QLabel>(name);
        EXPECT_NE(l, nullptr) << name.toStdString();
        return l;
    }
    QString cell(const QString& name) {
        QLabel* l = label(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    QString kindCell(const char* abbreviation, const char* column) {
        return cell(QStringLiteral("Lab%1%2").arg(QLatin1String(abbreviation), QLatin1String(column)));
    }
};

TEST_F(ReportTest, FixedTextsPlacesAndStyles) {
    openReport();
    const struct {
        const char* name;
        QString caption;
        QRect twips; // left, top, width, height
        double points;
        bool bold;
        // Written 0xRRGGBB, the reverse byte order of the background below: 0x000080 here is dark
        // blue, while a background of 0xC0FFFF is red FF, green FF, blue C0, a light yellow.
        QRgb fore;
        int back; // &HBBGGRR, -1 transparent
        const char* toolTip;
    } cases[] = {
        {"Label2", "General Report of Records", {2430, 180, 7725, 300}, 9, true, 0x000080, -1, ""},
        {"Label3", "Database", {315, 570, 1770, 300}, 9, true, 0x000080, -1, ""},
        {"Label4", "Total", {2430, 570, 1125, 210}, 6.75, false, 0, -1, ""},
        {"Label7", "Removed", {6555, 570, 900, 210}, 6.75, false, 0, -1, ""},
        {"Label9", "Listed", {8430, 570, 1725, 210}, 6.75, false, 0, -1, ""},
        {"Label15", "No.", {5910, 750, 525, 240}, 8.25, false, 0, -1, ""},
        {"Label20", "Fl", {9630, 750, 525, 240}, 8.25, false, 0, -1, ""},
        {"Label21", "Composer", {315, 1020, 1770, 300}, 9, false, 0, 0xE0E0E0, ""},
        {"Label27", "Orchestra-Ensemble", {315, 1800, 1770, 300}, 9, false, 0, 0xE0E0E0, ""},
        {"Label60", "http://www.", {315, 6090, 1770, 300}, 9, false, 0, 0xE0E0E0, ""},
        {"Label22", "6", {3030, 1050, 525, 240}, 8.25, false, 0, 0xC0FFFF, "No. of Fields per Record"},
        {"Label41",
         "39",
         {4470, 3390, 525, 240},
         8.25,
         false,
         0,
         0xC0FFFF,
         "No. of Fields per Selected Record"},
        {"Label63", "Sum", {315, 6750, 1770, 300}, 9, true, 0x000080, 0xC0C0C0, ""},
        {"Label64", "143", {3030, 6780, 525, 240}, 8.25, false, 0, 0xC0E0FF, "Total No. of Fields"},
        {"Label65", "143", {4470, 6780, 525, 240}, 8.25, false, 0, 0xC0E0FF, "Total No. of Fields"},
        {"LabSumaOrden", "-", {5910, 6780, 525, 240}, 8.25, false, 0, 0xC0E0FF, ""},
        {"Label67", "Sum of (R x F)", {315, 7095, 1770, 270}, 8.25, false, 0x000080, 0xC0C0C0, ""},
        {"Label72", "Fl", {420, 7785, 105, 240}, 8.25, false, 0, -1, ""},
        {"Label73", "Filters", {645, 7815, 840, 180}, 6.75, false, 0x000080, -1, ""},
        {"Label1", "- Tavorindela -", {5205, 7890, 1200, 180}, 6.75, false, 0x000080, 0xC0C0C0, ""},
        {"LabComNumRegTotal", "0", {2430, 1050, 525, 240}, 8.25, false, 0, 0xC0FFFF, "Total No. of Records"},
        {"LabInteNumCampos",
         "0",
         {9030, 6120, 525, 240},
         8.25,
         false,
         0,
         0xC0FFFF,
         "No. of Fields per Listed Record"},
        {"LabIntOrden", "0", {5910, 2610, 525, 240}, 8.25, false, 0, 0xC0FFFF, "Order No. of the Record"},
        {"LabSumaNumRegSeleccion1",
         "0",
         {8235, 6780, 720, 240},
         8.25,
         false,
         0,
         0xC0E0FF,
         "No. of Listed Records"},
        {"LabRxCNumRegSeleccion",
         "0",
         {4140, 7110, 855, 240},
         8.25,
         false,
         0,
         0xC0E0FF,
         "Sum of (No. of Selected Records x No. of Fields per Selected Record)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel* l = label(c.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), c.caption);
        EXPECT_EQ(l->geometry(), twipsRect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
        EXPECT_EQ(l->font().family(), "Comic Sans MS");
        EXPECT_DOUBLE_EQ(l->font().pointSizeF(), c.points);
        EXPECT_EQ(l->font().bold(), c.bold);
        // The mask drops the alpha byte, which QRgb keeps on top: an opaque 0xFF000080 becomes
        // 0x000080.
        EXPECT_EQ(l->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, c.fore);
        // A transparent label still has a Window colour in its palette, so transparency is read
        // from this flag and the colour is compared only when the background is painted.
        EXPECT_EQ(l->autoFillBackground(), c.back >= 0);
        if (c.back >= 0) {
            EXPECT_EQ(l->palette().color(QPalette::Window), vbColor(c.back));
        }
        EXPECT_EQ(l->toolTip(), c.toolTip);
    }
    auto* watermark = ctx->registry().window(57).control<PictureBox>("ImagenFondo");
    ASSERT_NE(watermark, nullptr);
    // At 15 twips to the pixel, 6750 x 5445 twips is 450 x 363 pixels, exactly the size of the
    // picture, so the watermark is shown unscaled.
    EXPECT_EQ(watermark->geometry(), twipsRect(3360, 210, 6750, 5445));
    EXPECT_EQ(watermark->picture().size(), QSize(450, 363));
}

TEST_F(ReportTest, EmptyCatalogueShowsZerosBesideTheFixedTexts) {
    openReport();
    for (const auto& r : Rows)
        for (const char* column : KindCells)
            EXPECT_EQ(kindCell(r.abbreviation, column), "0") << r.table << column;
    for (const char* name : SumCells)
        EXPECT_EQ(cell(name), "0") << name;
    EXPECT_EQ(cell("Label64"), "143");
    EXPECT_EQ(cell("LabSumaOrden"), "-");
    EXPECT_EQ(cell("Label25"), "16"); // Work, fields per record, Total column
    EXPECT_EQ(cell("Label26"), "16"); // and Selection column
}

// At start-up the selection is the whole table, so Total, Selection and Listed agree for each
// kind. The order is 1 where there is a record and 0 where there is none.
TEST_F(ReportTest, RightAfterStartUpOnASmallCatalogue) {
    for (int i = 0; i < 12; ++i)
        sql(QStringLiteral("INSERT INTO Compositor (Apellidos) VALUES ('c%1')").arg(i));
    sql("INSERT INTO Obra (Nombre, Autor) VALUES ('Symphony', 'Haydn'), ('Mass', 'Haydn')");
    sql("INSERT INTO Internet (Titulo) VALUES ('Archive')");
    openContext();
    openReport();
    const struct {
        const char* abbreviation;
        const char* records;
        const char* order;
    } expected[] = {
        {"Com", "12", "1"}, {"Obra", "2", "1"}, {"Orq", "0", "0"}, {"Inte", "1", "1"}, {"Esc", "0", "0"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.abbreviation);
        EXPECT_EQ(kindCell(e.abbreviation, "NumRegTotal"), e.records);
        EXPECT_EQ(kindCell(e.abbreviation, "NumRegSeleccion"), e.records);
        EXPECT_EQ(kindCell(e.abbreviation, "NumRegSeleccion1"), e.records);
        EXPECT_EQ(kindCell(e.abbreviation, "Orden"), e.order);
        for (const char* zero :
             {"NumFiltros", "NumRegEliminados", "NumRegNuevos", "NumCampos", "NumFiltros1"})
            EXPECT_EQ(kindCell(e.abbreviation, zero), "0") << zero;
    }
    EXPECT_EQ(cell("LabSumaNumRegTotal"), "15");
    EXPECT_EQ(cell("LabRxCNumRegTotal"), "111"); // 12 x 6 + 2 x 16 + 1 x 7
    EXPECT_EQ(cell("LabRxCNumRegSeleccion"), "111");
    // No item is chosen for listing yet, so each record counts for zero fields: 12 x 0 + 2 x 0 + 1
    // x 0.
    EXPECT_EQ(cell("LabRxCNumRegSeleccion1"), "0");
}

TEST_F(ReportTest, CountersOfTheRunAndTheirSums) {
    for (int i = 0; i < 12; ++i)
        sql(QStringLiteral("INSERT INTO Compositor (Apellidos) VALUES ('c%1')").arg(i));
    sql("INSERT INTO Grabacion (IdSoporte) VALUES (1), (2), (3)");
    openContext();
    KindState& composer = state("Compositor");
    // The counters are set by hand and differ from the 12 rows on purpose: the cells must show the
    // counters, not a fresh count of the table.
    composer.ContSel = 4;
    composer.ContFil = 2;
    composer.ContEli = 1;
    composer.ContNew = 5;
    auto& composerFields = ctx->module1.CamposElegidos("Compositor");
    composerFields[0] = composerFields[2] = composerFields[5] = true; // three items, the picture included
    state("Grabacion").ContNew = 3;
    auto& recordingFields = ctx->module1.CamposElegidos("Grabacion");
    // Choosing every Recording item gives 34, not the 39 fields of a whole record, so the Listed
    // product uses another factor than the Total and Selection products.
    std::fill(recordingFields.begin(), recordingFields.end(), true);
    // A kind with no records still adds its removed records and filters to the sums: 1 + 7 = 8
    // removed and 2 + 1 = 3 filters.
    KindState& station = state("Emisora");
    station.ContEli = 7;
    station.ContFil = 1;
    openReport();

    const struct {
        const char* name;
        const char* value;
    } cells[] = {
        {"LabComNumRegTotal", "12"},       {"LabComNumRegSeleccion", "4"},   {"LabComNumFiltros", "2"},
        {"LabComNumRegEliminados", "1"},   {"LabComNumRegNuevos", "5"},      {"LabComNumRegSeleccion1", "4"},
        {"LabComNumCampos", "3"},          {"LabComNumFiltros1", "2"},       {"LabGraNumCampos", "34"},
        {"LabGraNumRegNuevos", "3"},       {"LabEmiNumRegEliminados", "7"},  {"LabEmiNumFiltros", "1"},
        {"LabEmiNumFiltros1", "1"},        {"LabSumaNumRegTotal", "15"},     {"LabSumaNumRegSeleccion", "7"},
        {"LabSumaNumFiltros", "3"},        {"LabSumaNumFiltros1", "3"},      {"LabSumaNumRegEliminados", "8"},
        {"LabSumaNumRegNuevos", "8"},      {"LabSumaNumRegSeleccion1", "7"}, {"LabSumaNumCampos", "37"},
        {"LabRxCNumRegTotal", "189"},      // 12 x 6 + 3 x 39
        {"LabRxCNumRegSeleccion", "141"},  // 4 x 6 + 3 x 39
        {"LabRxCNumRegSeleccion1", "114"}, // 4 x 3 + 3 x 34
    };
    for (const auto& c : cells)
        EXPECT_EQ(cell(c.name), c.value) << c.name;
}

// A position above 1 is shown as it stands, even with nothing selected. Any lower one gives 1 when
// the selection holds a record and 0 when it is empty: -4 shows 1 over three composers, and 1
// shows 0 over none.
TEST_F(ReportTest, OrderColumnFollowsThePositionOrWhetherTheSelectionHoldsARecord) {
    for (int i = 0; i < 3; ++i)
        sql(QStringLiteral("INSERT INTO Compositor (Apellidos) VALUES ('c%1')").arg(i));
    openContext();
    const struct {
        std::int64_t position;
        bool emptySelection;
        const char* shown;
    } cases[] = {
        {7, false, "7"}, // beyond the selection: the position is shown as kept
        {2, false, "2"}, {1, false, "1"}, {0, false, "1"}, {-4, false, "1"},
        {1, true, "0"},  {0, true, "0"},  {2, true, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        SCOPED_TRACE(c.emptySelection);
        state("Compositor").Posicion = c.position;
        DataControl& data = ctx->formBasesDatos.Data(Kinds::Compositor);
        data.setRecordSource(c.emptySelection ? "SELECT * FROM Compositor WHERE Apellidos = 'nobody'"
                                              : "Compositor");
        data.Refresh();
        // The position and the selection must both be in place by now, since this visit is what
        // fills the cell. From the second case on it leaves the Report tab and comes back.
        openReport();
        EXPECT_EQ(cell("LabComOrden"), c.shown);
    }
}

TEST_F(ReportTest, SumsBeyondSixteenAndThirtyTwoBitsAreExact) {
    // Twice this value is 2^64 - 2, too big for a signed 64-bit sum, and 22 times it (6 + 16
    // fields) is too big for an unsigned one, so the last case needs wider arithmetic.
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t composers;
        std::int64_t works;
        // Expected in the Total, Selection and Listed columns alike, because Cont and ContSel are
        // given the same figure.
        const char* sum;
        const char* weighted; // composers x 6 + works x 16
        const char* listed;   // works x 16, every Work item chosen
    } cases[] = {
        {32767, 1, "32768", "196618", "16"},
        {40000, 30000, "70000", "720000", "480000"},
        {2147483647, 2147483647, "4294967294", "47244640234", "34359738352"},
        {3000000000, 2000000000, "5000000000", "50000000000", "32000000000"},
        {Max, Max, "18446744073709551614", "202914184810805067754", "147573952589676412912"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sum);
        for (const char* table : {"Compositor", "Obra"}) {
            KindState& s = state(table);
            s.Cont = s.ContSel = table[0] == 'C' ? c.composers : c.works;
        }
        auto& workFields = ctx->module1.CamposElegidos("Obra");
        // Only Work items are chosen, so composers add nothing to the listed product: in the first
        // case 32767 x 0 + 1 x 16 = 16.
        std::fill(workFields.begin(), workFields.end(), true);
        openReport();
        EXPECT_EQ(kindCell("Com", "NumRegTotal"), QString::number(c.composers));
        EXPECT_EQ(cell("LabSumaNumRegTotal"), c.sum);
        EXPECT_EQ(cell("LabSumaNumRegSeleccion"), c.sum);
        EXPECT_EQ(cell("LabSumaNumRegSeleccion1"), c.sum);
        EXPECT_EQ(cell("LabRxCNumRegTotal"), c.weighted);
        EXPECT_EQ(cell("LabRxCNumRegSeleccion"), c.weighted);
        EXPECT_EQ(cell("LabRxCNumRegSeleccion1"), c.listed);
    }
}

// The cells of figures, yellow in the kinds' rows and orange in the sums' rows, by name.
std::map<QString, QLabel*> figureCells(QWidget* root) {
    std::map<QString, QLabel*> out;
    for (QLabel* l : root->findChildren<QLabel*>()) {
        const QColor back = l->palette().color(QPalette::Window);
        // The flag matters as well as the colour, as an unpainted label may carry any palette
        // colour. Captions are left out by their grey backgrounds.
        if (l->autoFillBackground() && (back == vbColor(0xC0FFFF) || back == vbColor(0xC0E0FF)))
            out[l->objectName()] = l;
    }
    return out;
}

// Figures of seven to ten digits, and their sums: every cell shows its figure whole on one line inside its
// own box, in the place, size and colours a figure of one digit has, its ink clear of the box's edges; no
// cell covers another.
TEST_F(ReportTest, ManyDigitFiguresStayInsideTheirOwnCells) {
    ctx->clientArea()->show();
    openReport();
    // Places and colours from the empty catalogue, taken before any long figure is shown, as the
    // measure for both cases below.
    std::map<QString, std::pair<QRect, QColor>> design;
    for (const auto& [name, cell] : figureCells(ctx->registry().window(57).root()))
        design[name] = {cell->geometry(), cell->palette().color(QPalette::Window)};
    // 14 rows of 11 cells (nine that change and two fixed), 11 sums, then Label64, Label65 and
    // LabSumaOrden: 168 in all. As the map is keyed by name, a duplicate or unnamed cell would
    // also upset this count.
    ASSERT_EQ(design.size(), 14u * 11 + std::size(SumCells) + 3);

    const struct {
        const char* what;
        std::int64_t figure;
        bool everyKind;
    } cases[] = {{"a million Composers", 1000000, false}, {"ten digits everywhere", 9876543210, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const KindDef& kind : Kinds::kinds()) {
            if (!c.everyKind && kind.table != "Compositor") continue;
            // The temporary byte array lives until the end of this statement, long enough for the
            // lookup; the reference kept is to the state, not to the text.
            KindState& s = state(kind.table.toLatin1().constData());
            s.Cont = s.ContSel = c.figure;
            // The second case fills the remaining counters and the position too. The sums grow
            // longer than their parts: 14 x 9876543210 = 138271604940, twelve digits.
            if (c.everyKind) s.ContFil = s.ContEli = s.ContNew = s.Posicion = c.figure;
        }
        openReport();
        EXPECT_EQ(kindCell("Com", "NumRegTotal"), QString::number(c.figure));
        EXPECT_EQ(kindCell("Com", "NumRegSeleccion1"), QString::number(c.figure));
        const std::map<QString, QLabel*> cells = figureCells(ctx->registry().window(57).root());
        ASSERT_EQ(cells.size(), design.size());
        // A figure drawn smaller sits where the full-size figures of its row sit.
        if (!c.everyKind) {
            // Only the first case has a one-digit neighbour at full size to compare with; in the
            // second that neighbour holds ten digits as well.
            expectFigureMiddleAsBeside(*cells.at("LabComNumRegTotal"), *cells.at("LabComNumFiltros"));
        }
        for (const auto& [name, cell] : cells) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << " " << cell->text().toStdString());
            ASSERT_TRUE(design.count(name));
            EXPECT_EQ(cell->geometry(), design[name].first);
            EXPECT_EQ(cell->palette().color(QPalette::Window), design[name].second);
            // The lines and the font really drawn are known to the project's Label, not to QLabel,
            // whose font() need not be the size used for a long figure.
            auto* own = qobject_cast<Label*>(cell);
            ASSERT_TRUE(own);
            EXPECT_EQ(own->shownLines(), QStringList{cell->text()});
            const QFontMetricsF metrics(own->shownFont());
            const QString figure = cell->text();
            // The last digit's ink can reach past its advance width, so the larger of the two has
            // to fit.
            EXPECT_LE(std::max(metrics.horizontalAdvance(figure), metrics.boundingRect(figure).right()),
                      cell->contentsRect().width());
            EXPECT_LE(metrics.height(), cell->contentsRect().height());
            const auto [first, last] = inkColumns(*cell);
            EXPECT_GT(first, 0);
            // The outermost columns must stay free of ink: in a cell of 525 twips, 35 pixels wide,
            // the figure has to lie within columns 1 to 33.
            EXPECT_LT(last, cell->width() - 1);
            for (const auto& [otherName, other] : cells) {
                if (other == cell) continue;
                // Each pair is met from both sides, so an overlap is reported under both names.
                // Cells that merely touch do not intersect.
                EXPECT_FALSE(cell->geometry().intersects(other->geometry())) << otherName.toStdString();
            }
        }
    }
}

TEST_F(ReportTest, EveryVisitShowsTheCountersOfThatMoment) {
    openReport();
    EXPECT_EQ(cell("LabPubNumRegNuevos"), "0");
    state("Publicacion").ContNew = 2;
    state("Publicacion").Cont = 2;
    EXPECT_EQ(cell("LabPubNumRegNuevos"), "0"); // nothing refreshes while the window is shown
    openReport();
    EXPECT_EQ(cell("LabPubNumRegNuevos"), "2");
    EXPECT_EQ(cell("LabSumaNumRegNuevos"), "2");
    // Two records of 10 fields each; only Cont was raised, with no row added to the table.
    EXPECT_EQ(cell("LabRxCNumRegTotal"), "20");
}

} // namespace
