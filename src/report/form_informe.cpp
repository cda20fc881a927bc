/*
 * Draws the one-page report window and fills it with counters. build lays out the kind rows, the
 * sum rows and the legend, and names each counter cell from a prefix, the row's abbreviation and a
 * column suffix. Form_Load then collects each kind's state from its data form and writes the
 * figures into those cells through setCell. The cell names are the link between the two methods,
 * so a name changed in one must be changed in the other.
 */
#include "form_informe.h"

#include "core/app_context.h"
#include "data/kinds.h"
#include "help/face.h"
#include "help/resources.h"
#include "platform/controls.h"
#include "platform/units.h"

#include <QLabel>

namespace {

// Colours are written blue, green, red from the high byte down. KindCell is thus red FF, green FF,
// blue C0, a light yellow; read as red, green, blue it would come out light cyan.
constexpr std::uint32_t Navy = 0x800000;
constexpr std::uint32_t PanelGrey = 0xC0C0C0;
constexpr std::uint32_t RowGrey = 0xE0E0E0;
constexpr std::uint32_t KindCell = 0xC0FFFF; // light yellow
constexpr std::uint32_t SumCell = 0xC0E0FF;  // light orange

// The first row's cells start at 1050 and the fourteenth's at 1050 + 390 * 13 = 6120, ending at
// 6360, above the line at 6540. A fifteenth row would start at 6510 and run into that line.
constexpr double RowStep = 390;
constexpr double SumTop = 6780;
constexpr double WeightedTop = 7110;

// Sums of counters are kept in 128 bits: fourteen 64-bit counters times their fields per record
// cannot leave that range, so no figure is ever shown wrapped.
using Wide = __int128;

// Takes the digits from the right and puts each in front of the earlier ones. The remainder of a
// negative value is negative, so the sign is dropped digit by digit instead of negating v, which
// would overflow for the lowest value. For -305 the remainders are -5, 0 and -3, giving "305" and
// then "-305".
QString wholeText(Wide v) {
    if (v == 0) return QStringLiteral("0");
    const bool negative = v < 0;
    QString digits;
    while (v != 0) {
        const int d = static_cast<int>(v % 10);
        digits.prepend(QChar('0' + (d < 0 ? -d : d)));
        v /= 10;
    }
    return negative ? '-' + digits : digits;
}

// The computed cells of a kind row, left to right; the two F columns are fixed texts between them.
struct Column {
    const char* suffix;
    double left;
    const char* toolTip;
};
// Form_Load spells these suffixes again as literals, so a suffix renamed here must be renamed
// there too, or its cells keep their starting "0".
const Column KindColumns[] = {
    {"NumRegTotal", 2430, "Total No. of Records"},
    {"NumRegSeleccion", 3870, "No. of Selected Records"},
    {"NumFiltros", 5070, "No. of Selected Filters"},
    {"Orden", 5910, "Order No. of the Record"},
    {"NumRegEliminados", 6750, "No. of Removed Records"},
    {"NumRegNuevos", 7590, "No. of New Records"},
    {"NumRegSeleccion1", 8430, "No. of Listed Records"},
    {"NumCampos", 9030, "No. of Fields per Listed Record"},
    {"NumFiltros1", 9630, "No. of Listed Filters"},
};

struct SumCellDef {
    const char* name;
    double left;
    double width;
    const char* caption;
    const char* toolTip;
};
// The 720 wide cells start further left but keep the right edge of their column: 2235 + 720 = 2955
// = 2430 + 525. Form_Load leaves Label64, Label65 and LabSumaOrden alone; the 143 is a literal, so
// a change in the kinds' field counts has to be carried here by hand.
const SumCellDef SumRow[] = {
    {"LabSumaNumRegTotal", 2235, 720, "0", "Total No. of Records"},
    {"Label64", 3030, 525, "143", "Total No. of Fields"},
    {"LabSumaNumRegSeleccion", 3675, 720, "0", "No. of Selected Records"},
    {"Label65", 4470, 525, "143", "Total No. of Fields"},
    {"LabSumaNumFiltros", 5070, 525, "0", "No. of Selected Filters"},
    {"LabSumaOrden", 5910, 525, "-", ""},
    {"LabSumaNumRegEliminados", 6750, 525, "0", "No. of Removed Records"},
    {"LabSumaNumRegNuevos", 7590, 525, "0", "No. of New Records"},
    {"LabSumaNumRegSeleccion1", 8235, 720, "0", "No. of Listed Records"},
    {"LabSumaNumCampos", 9030, 525, "0", "No. of Listed Fields"},
    {"LabSumaNumFiltros1", 9630, 525, "0", "No. of Listed Filters"},
};
// Each cell ends at the right edge of an F column, since its figure joins the R and F beside it:
// 2700 + 855 = 3555 = 3030 + 525.
const SumCellDef WeightedRow[] = {
    {"LabRxCNumRegTotal", 2700, 855, "0", "Sum of (Total No. of Records x No. of Fields per Record)"},
    {"LabRxCNumRegSeleccion", 4140, 855, "0",
     "Sum of (No. of Selected Records x No. of Fields per Selected Record)"},
    {"LabRxCNumRegSeleccion1", 8700, 855, "0",
     "Sum of (No. of Listed Records x No. of Fields per Listed Record)"},
};

// "Lab", "Com" and "NumRegTotal" give LabComNumRegTotal. Both build and Form_Load make their names
// here.
QString name(const char* prefix, const QString& abbreviation, const char* suffix) {
    return QLatin1String(prefix) + abbreviation + QLatin1String(suffix);
}

QString labelName(int number) {
    return QStringLiteral("Label%1").arg(number);
}

// A cell of a figure, 240 twips high: it keeps its place between its neighbours, and a figure wider than
// it takes the largest smaller size that fits, as the record windows' counters do.
QLabel* addCell(QWidget* parent, const QString& name, const QString& figure, double left, double top,
                double width, std::uint32_t back, const QString& toolTip) {
    LabelLook look;
    look.back = back;
    // The static cast is not checked at run time: it relies on addLabel creating a Label.
    auto* cell = static_cast<Label*>(addLabel(parent, name, figure, left, top, width, 240, look, toolTip));
    cell->setWidening(false);
    return cell;
}

} // namespace

// The number must stay the one createReportWindow tests for.
FormInforme::FormInforme(AppContext& c) : AppWindow(c, 57, QStringLiteral("FormInforme")) {}

const std::vector<FormInforme::Row>& FormInforme::rows() {
    // The order is that of the rows from top to bottom. Abbreviations must differ, as they tell
    // the cells' names apart, and each table must be known to Kinds::byTable, whose result is used
    // directly. Form_Load keeps pointers to these rows, which stay valid because the table is
    // static and constant.
    static const std::vector<Row> table = {
        {"Compositor", "Composer", "Com"},
        {"Obra", "Work", "Obra"},
        {"Orquesta", "Orchestra-Ensemble", "Orq"},
        {"Director", "Conductor", "Dir"},
        {"Interprete", "Performer", "Int"},
        {"Soporte", "Format", "Sop"},
        {"Grabacion", "Recording", "Gra"},
        {"Instrumento", "Instrument", "Ins"},
        {"Agrupacion", "Grouping", "Agr"},
        {"Evento", "Event", "Eve"},
        {"Escenario", "Scenario", "Esc"},
        {"Publicacion", "Publication - Video", "Pub"},
        {"Emisora", "Station", "Emi"},
        {"Internet", Kinds::InternetName, "Inte"},
    };
    return table;
}

void FormInforme::build(QWidget* root) {
    root->setPalette(QPalette(vbColor(0x8000000F)));
    // Qt stacks later children above earlier ones, so the order matters: the panel first, then the
    // picture, then the lines, and last the labels and cells that lie over them.
    addPanel(root, QStringLiteral("Shape1"), 90, 90, 10230, 7935, PanelGrey);

    addPicture(root, QStringLiteral("ImagenFondo"), 3360, 210, 6750, 5445,
               QStringLiteral(":/pictures/watermark.png"));

    addRaisedEdge(root, Width, Height);
    // The count is fixed at 14 and has to match rows(). Each line runs at half the height of its
    // row's cells: 1050 + 240 / 2 = 1170 for the first.
    for (int row = 1; row <= 14; ++row) {
        const double y = 1170 + RowStep * (row - 1);
        addLine(root, QStringLiteral("Line%1").arg(row + 4), 1200, y, 9900, y, Navy);
    }
    addLine(root, QStringLiteral("Line19"), 315, 6540, 10155, 6540, Navy);
    // These two lines cross the sum cells in the same way: 6780 + 120 = 6900 and 7110 + 120 =
    // 7230.
    addLine(root, QStringLiteral("Line20"), 1200, 6900, 9900, 6900, Navy);
    addLine(root, QStringLiteral("Line21"), 1200, 7230, 9135, 7230, Navy);

    LabelLook heading;
    heading.points = 9;
    heading.bold = true;
    heading.fore = Navy;
    addLabel(root, QStringLiteral("Label2"), QStringLiteral("General Report of Records"), 2430, 180, 7725,
             300, heading);
    addLabel(root, QStringLiteral("Label3"), QStringLiteral("Database"), 315, 570, 1770, 300, heading);

    LabelLook small;
    small.points = 6.75;
    const struct {
        int number;
        const char* caption;
        double left, width;
    } headers[] = {{4, "Total", 2430, 1125},  {5, "Selection", 3870, 1725}, {6, "Order", 5910, 525},
                   {7, "Removed", 6555, 900}, {8, "New", 7545, 630},        {9, "Listed", 8430, 1725}};
    for (const auto& h : headers)
        addLabel(root, labelName(h.number), QLatin1String(h.caption), h.left, 570, h.width, 210, small);

    const struct {
        const char* caption;
        double left;
    } subHeaders[] = {{"R", 2430}, {"F", 3030}, {"R", 3870}, {"F", 4470}, {"Fl", 5070}, {"No.", 5910},
                      {"R", 6750}, {"R", 7590}, {"R", 8430}, {"F", 9030}, {"Fl", 9630}};
    // The eleven letters take Label10 to Label20, so the rows' labels can go on from Label21.
    int number = 10;
    for (const auto& s : subHeaders)
        addLabel(root, labelName(number++), QLatin1String(s.caption), s.left, 750, 525, 240, LabelLook());

    LabelLook rowCaption;
    rowCaption.points = 9;
    rowCaption.back = RowGrey;
    int k = 1;
    for (const Row& r : rows()) {
        const KindDef* kind = Kinds::byTable(r.table);
        const double captionTop = 1020 + RowStep * (k - 1);
        const double cellTop = 1050 + RowStep * (k - 1);
        // Each row uses three numbers: the caption 18 + 3k and the two F cells after it. Row 1 has
        // Label21 to Label23 and row 14 has Label60 to Label62, just before Label63 of the sum.
        addLabel(root, labelName(18 + 3 * k), r.caption, 315, captionTop, 1770, 300, rowCaption);
        for (const Column& c : KindColumns)
            addCell(root, name("Lab", r.abbreviation, c.suffix), QStringLiteral("0"), c.left, cellTop, 525,
                    KindCell, QLatin1String(c.toolTip));
        // Both F cells show the same count, and Form_Load does not touch them again.
        const QString fields = QString::number(kind->fieldsPerRecord);
        addCell(root, labelName(19 + 3 * k), fields, 3030, cellTop, 525, KindCell,
                QStringLiteral("No. of Fields per Record"));
        addCell(root, labelName(20 + 3 * k), fields, 4470, cellTop, 525, KindCell,
                QStringLiteral("No. of Fields per Selected Record"));
        ++k;
    }

    LabelLook sumCaption;
    sumCaption.points = 9;
    sumCaption.bold = true;
    sumCaption.fore = Navy;
    sumCaption.back = PanelGrey;
    addLabel(root, QStringLiteral("Label63"), QStringLiteral("Sum"), 315, 6750, 1770, 300, sumCaption);
    LabelLook weightedCaption;
    weightedCaption.fore = Navy;
    weightedCaption.back = PanelGrey;
    addLabel(root, QStringLiteral("Label67"), QStringLiteral("Sum of (R x F)"), 315, 7095, 1770, 270,
             weightedCaption);
    for (const SumCellDef& s : SumRow)
        addCell(root, QLatin1String(s.name), QLatin1String(s.caption), s.left, SumTop, s.width, SumCell,
                QLatin1String(s.toolTip));
    for (const SumCellDef& s : WeightedRow)
        addCell(root, QLatin1String(s.name), QLatin1String(s.caption), s.left, WeightedTop, s.width, SumCell,
                QLatin1String(s.toolTip));

    // The legend of the letters.
    const struct {
        const char* letter;
        const char* word;
        double top;
    } legend[] = {{"R", "Records", 7485}, {"F", "Fields", 7635}, {"Fl", "Filters", 7785}};
    LabelLook legendWord;
    legendWord.points = 6.75;
    legendWord.fore = Navy;
    legendWord.align = Qt::AlignLeft | Qt::AlignTop;
    number = 68;
    for (const auto& l : legend) {
        addLabel(root, labelName(number++), QLatin1String(l.letter), 420, l.top, 105, 240, LabelLook());
        addLabel(root, labelName(number++), QLatin1String(l.word), 645, l.top + 30, 840, 180, legendWord);
    }
    addSignature(root, 5205, PanelGrey);
}

void FormInforme::setCell(const QString& cell, const QString& text) {
    // A name that matches no label is skipped silently, so a misspelt one shows only as a cell
    // that never changes.
    if (auto* label = control<QLabel>(cell)) label->setText(text);
}

void FormInforme::Form_Load() {
    struct Figures {
        const Row* row;
        const KindDef* kind;
        const KindState* state;
        const DataControl* data;
        int listedFields = 0;
    };
    // The kinds are looked up once, and the passes below all read through these pointers. The
    // rows' order is kept.
    std::vector<Figures> figures;
    for (const Row& r : rows()) {
        const KindDef* kind = Kinds::byTable(r.table);
        DataForm& form = ctx.dataForm(kind->group);
        figures.push_back({&r, kind, &form.state(kind->dataIndex), &form.Data(kind->dataIndex)});
    }
    const auto cell = [](const Figures& f, const char* suffix) {
        return name("Lab", f.row->abbreviation, suffix);
    };

    // 1. Total.
    Wide total = 0, totalWeighted = 0;
    for (const Figures& f : figures) {
        setCell(cell(f, "NumRegTotal"), wholeText(f.state->Cont));
        total += f.state->Cont;
        // The product is summed per kind, not taken from the two sums: 10 records of 12 fields and
        // 5 of 8 give 120 + 40 = 160. Widening comes before the multiplication, so the product
        // itself cannot wrap at 64 bits.
        totalWeighted += Wide(f.state->Cont) * f.kind->fieldsPerRecord;
    }
    setCell(QStringLiteral("LabSumaNumRegTotal"), wholeText(total));
    setCell(QStringLiteral("LabRxCNumRegTotal"), wholeText(totalWeighted));

    // 2. and 3. Selection: records and filters, then their sums.
    for (const Figures& f : figures)
        setCell(cell(f, "NumRegSeleccion"), wholeText(f.state->ContSel));
    Wide filters = 0, selected = 0, selectedWeighted = 0;
    for (const Figures& f : figures) {
        setCell(cell(f, "NumFiltros"), wholeText(f.state->ContFil));
        filters += f.state->ContFil;
        selected += f.state->ContSel;
        selectedWeighted += Wide(f.state->ContSel) * f.kind->fieldsPerRecord;
    }
    setCell(QStringLiteral("LabSumaNumFiltros"), wholeText(filters));
    setCell(QStringLiteral("LabSumaNumRegSeleccion"), wholeText(selected));
    setCell(QStringLiteral("LabRxCNumRegSeleccion"), wholeText(selectedWeighted));

    // 4. Order number: the position shown, or whether the selection holds a record at all.
    for (const Figures& f : figures) {
        // Positions below 2 do not tell an empty selection from one standing at its first record,
        // so RecordCount decides: position 0 with three records shows 1, position 1 with none
        // shows 0. Position 5 is shown as it is.
        const std::int64_t p = f.state->Posicion;
        setCell(cell(f, "Orden"),
                p >= 2 ? wholeText(p) : QLatin1String(f.data->RecordCount() != 0 ? "1" : "0"));
    }

    // 5. Removed, 6. New.
    Wide removed = 0, added = 0;
    for (const Figures& f : figures) {
        setCell(cell(f, "NumRegEliminados"), wholeText(f.state->ContEli));
        removed += f.state->ContEli;
    }
    setCell(QStringLiteral("LabSumaNumRegEliminados"), wholeText(removed));
    for (const Figures& f : figures) {
        setCell(cell(f, "NumRegNuevos"), wholeText(f.state->ContNew));
        added += f.state->ContNew;
    }
    setCell(QStringLiteral("LabSumaNumRegNuevos"), wholeText(added));

    // 7. Listed filters, 8. listed fields (the items chosen at the kind's last listing), 9. listed records.
    for (const Figures& f : figures)
        setCell(cell(f, "NumFiltros1"), wholeText(f.state->ContFil));
    // Taken by reference, since the count is stored in the row's figures and the sums in step 10
    // read it.
    for (Figures& f : figures) {
        for (bool chosen : ctx.module1.CamposElegidos(f.kind->table))
            if (chosen) ++f.listedFields;
        setCell(cell(f, "NumCampos"), wholeText(f.listedFields));
    }
    for (const Figures& f : figures)
        setCell(cell(f, "NumRegSeleccion1"), wholeText(f.state->ContSel));

    // 10. Listed sums.
    Wide listedFields = 0, listedWeighted = 0;
    for (const Figures& f : figures) {
        listedFields += f.listedFields;
        // Here the fields are those chosen for the listing, not fieldsPerRecord: 40 selected
        // records with 3 chosen fields add 120.
        listedWeighted += Wide(f.state->ContSel) * f.listedFields;
    }
    setCell(QStringLiteral("LabSumaNumCampos"), wholeText(listedFields));
    // The listed filters and records come from the same counters as the selection, so the sums
    // from step 2 and 3 are used again.
    setCell(QStringLiteral("LabSumaNumFiltros1"), wholeText(filters));
    setCell(QStringLiteral("LabSumaNumRegSeleccion1"), wholeText(selected));
    setCell(QStringLiteral("LabRxCNumRegSeleccion1"), wholeText(listedWeighted));
}
