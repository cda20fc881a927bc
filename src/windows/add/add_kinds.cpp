/*
 * Holds the table that describes the Add windows, one entry for each of thirteen kinds. build
 * writes down what is particular to a window: boxes, labels, record source and naming boxes.
 * describe then completes each entry from the kind's own description, with its window number, data
 * control, column pointers and the list of columns to save. AddKinds::all runs both once, on first
 * use, and afterwards serves the same constant table, in which byNumber, box and boxForColumn
 * search.
 */
#include "add_kinds.h"

#include "core/window_registry.h"

#include <stdexcept>

namespace {

// The usual column of an entry area: labels right-aligned ending at 4605, boxes from 4755.
constexpr double LabelLeft = 3360, LabelWidth = 1245, BoxLeft = 4755, BoxHeight = 390, LongBox = 5100,
                 MidBox = 3300, YearBox = 675;
// Starts 15 twips left of the usual boxes and ends 15 right of the long ones, at 9870. Its bottom
// is at 3360 + 4215 = 7575, so anything placed below must start after that or bring its own,
// shorter notes place.
const TwRect NotesPlace{4740, 3360, 5130, 4215};

// A box for a column of the kind, named as Save names it.
AddBox box(const QString& name, const QString& column, TwRect place, double points = 9.75) {
    // typeCode stays 0 and def stays null here. The queries of AddBox read def, so they can be
    // used only after describe has run.
    return {.name = name, .column = column, .place = place, .points = points};
}
AddBox notes(TwRect place = NotesPlace) {
    return box("TxtNotas", "Notas", place);
}
AddBox orchestraName(const QString& name, int code, double top) {
    // The three boxes share the column Nombre and differ by typeCode, which also keeps them out of
    // boxForColumn and isIdentifier.
    return {.name = name, .column = "Nombre", .place = {BoxLeft, top, LongBox, BoxHeight}, .typeCode = code};
}
TwRect row(double top, double width = LongBox, double left = BoxLeft) {
    // With the defaults a box ends at 4755 + 5100 = 9855. Shorter boxes on the right are placed to
    // meet the same edge, as a year box at 9180 + 675 = 9855.
    return {left, top, width, BoxHeight};
}
AddLabel label(const QString& text, double left, double top, double width,
               Qt::Alignment align = Qt::AlignRight) {
    return {text, {left, top, width, 330}, 9.75, align};
}
// A label beside a box of the usual column.
AddLabel field(const QString& text, double boxTop) {
    // The 45 added to the top sets the label's text level with the box: a box at 720 has its label
    // at 765. Labels placed by hand next to a full-size box mostly follow the same offset.
    return label(text, LabelLeft, boxTop + 45, LabelWidth);
}
// The Format and Performer windows have longer labels: their boxes start further right, at WideBoxLeft.
constexpr double WideBoxLeft = 4935;
AddLabel wideField(const QString& text, double boxTop) {
    // Ends at 3270 + 1545 = 4815, leaving 120 before WideBoxLeft.
    return label(text, 3270, boxTop + 45, 1545);
}

// Composer and Conductor: one design.
AddKind person(const QString& table) {
    // The one label "Dates" serves both year boxes. The notes label stands above its box, at 3000,
    // rather than beside it.
    return {.table = table,
            .recordSource = "SELECT * FROM " + table + ' ',
            .boxes = {box("TxtNombre", "Nombre", row(720, MidBox)),
                      box("TxtApellidos", "Apellidos", row(1170, MidBox)),
                      box("TxtFecha1", "Fecha1", row(1620, YearBox)),
                      box("TxtFecha2", "Fecha2", row(2070, YearBox)), notes()},
            .labels = {field("Name", 720), field("Surname", 1170), field("Dates", 1620),
                       label("Notes", BoxLeft, 3000, LabelWidth, Qt::AlignLeft)},
            .nameBoxes = {"TxtNombre", "TxtApellidos"}};
}

// Grouping, Event and Scenario: one design.
AddKind place(const QString& table, const QString& first, const QString& caption) {
    // The first column gives its name to the box as well: "Entidad" makes TxtEntidad. It is also
    // the only naming box, so the display name is that one text.
    const QString firstBox = "Txt" + first;
    return {.table = table,
            .recordSource = "SELECT * FROM " + table + ' ',
            .boxes = {box(firstBox, first, row(720)), box("TxtCiudad", "Ciudad", row(1170)),
                      box("TxtPais", "Pais", row(1620, MidBox)),
                      box("TxtFecha", "Fecha", row(1620, YearBox, 9180)),
                      box("TxtActividad", "Actividad", row(2115)), notes()},
            .labels = {field(caption, 720), field("City", 1170), field("Country", 1620),
                       label("Date", 8280, 1665, 750), field("Activity", 2115), field("Notes", 3360)},
            .nameBoxes = {firstBox}};
}

std::vector<AddKind> build() {
    // The order of the entries is the order all() returns. The record sources are kept letter by
    // letter: those of Interprete and Soporte end without a blank, the others with one.
    std::vector<AddKind> k;
    k.push_back(person("Compositor"));

    // The notes end at 5445 + 1935 = 7380 to leave room for the small author box at 7470, which
    // the usual notes place would cover. Three boxes make up the display name, and
    // clearBlankIdentifier is switched off.
    AddKind obra{.table = "Obra",
                 .recordSource = "SELECT * FROM Obra ",
                 .boxes = {box("TxtNombre", "Nombre", row(240)), box("TxtNumero", "Numero", row(690, 1200)),
                           box("TxtTonalidad", "Tonalidad", row(690, 2880, 6975)),
                           box("TxtOpus", "Opus", row(1140, 1200)),
                           box("TxtNumeroOpus", "NumeroOpus", row(1140, 1200, 6975)),
                           box("TxtCatalogo", "Catalogo", row(1590, 1200)),
                           box("TxtNumeroCatalogo", "NumeroCatalogo", row(1590, 1200, 6975)),
                           box("TxtFecha1", "Fecha1", row(1140, YearBox, 9180)),
                           box("TxtFecha2", "Fecha2", row(1590, YearBox, 9180)),
                           box("TxtSubtitulo", "Subtitulo", row(2040)), notes({4740, 5445, 5130, 1935}),
                           box("TxtAutor", "Autor", {5625, 7470, 4230, 285}, 6.75)},
                 .labels = {field("Work", 240),
                            field("No.", 690),
                            label("Tonality", 5985, 735, 900),
                            field("Opus", 1140),
                            label("No.", 5985, 1185, 900),
                            field("Catalogue", 1590),
                            label("No.", 5985, 1635, 900),
                            label("Dates", 8220, 1185, 900),
                            field("Subtitle", 2040),
                            field("Notes", 5445),
                            {"Author", {4275, 7500, 1215, 210}, 6.75, Qt::AlignRight}},
                 .nameBoxes = {"TxtNombre", "TxtNumero", "TxtTonalidad"},
                 .clearBlankIdentifier = false,
                 .steps = KindSteps::Work};
    k.push_back(obra);

    // nameBoxes is left empty, so joining them yields no name for this kind: its name stands in
    // one of three exclusive boxes, which KindSteps::Orchestra looks after.
    AddKind orquesta{
        .table = "Orquesta",
        .recordSource = "SELECT * FROM Orquesta ",
        .boxes = {orchestraName("TxtNombreOrquesta", 1, 720), orchestraName("TxtNombreGrupo", 2, 1170),
                  orchestraName("TxtNombreCoro", 3, 1620), box("TxtGenero", "Genero", row(2115, MidBox)),
                  box("TxtFecha", "Fecha", row(2115, YearBox, 9180)), notes()},
        .labels = {field("Orchestra", 720), field("Ensemble", 1170), field("Choir", 1620),
                   field("Gender", 2115), label("  Date", 8280, 2160, 750), field("  Notes", 3360)},
        .clearBlankIdentifier = false,
        .steps = KindSteps::Orchestra};
    k.push_back(orquesta);

    k.push_back(person("Director"));

    // Both dates share one row: the first box ends at 4935 + 675 = 5610 and the second starts 90
    // further on, at 5700.
    AddKind interprete{
        .table = "Interprete",
        .recordSource = "SELECT * FROM Interprete",
        .boxes = {box("TxtNombre", "Nombre", row(720, MidBox, WideBoxLeft)),
                  box("TxtApellidos", "Apellidos", row(1170, MidBox, WideBoxLeft)),
                  box("TxtInstrumento", "Instrumento", row(1620, MidBox, WideBoxLeft)),
                  box("TxtFecha1", "Fecha1", row(2070, YearBox, WideBoxLeft)),
                  box("TxtFecha2", "Fecha2", row(2070, YearBox, 5700)), notes({4740, 2805, 5130, 4770})},
        .labels = {wideField("Name", 720), wideField("Surname", 1170), wideField("Instrument - Voice", 1620),
                   wideField("Dates", 2070), label("Notes", 8625, 2460, LabelWidth)},
        .nameBoxes = {"TxtNombre", "TxtApellidos"}};
    k.push_back(interprete);

    // TxtNumeroColeccion belongs to the column NumeroReferencia, so a column cannot be worked out
    // from its box's name; go through the column member. The circled P stands beside
    // TxtRecopilacion and the C beside TxtEdicion. The notes end at 7530, above the small box at
    // 7590.
    AddKind soporte{.table = "Soporte",
                    .recordSource = "SELECT * FROM Soporte",
                    .boxes = {box("TxtDiscografica", "Discografica", row(720, 4920, WideBoxLeft)),
                              box("TxtNumeroCatalogo", "NumeroCatalogo", row(1170, 4920, WideBoxLeft)),
                              box("TxtColeccion", "Coleccion", row(1620, 4920, WideBoxLeft)),
                              box("TxtNumeroColeccion", "NumeroReferencia", row(2070, 4920, WideBoxLeft)),
                              box("TxtFormato", "Formato", row(2520, 2370, WideBoxLeft)),
                              box("TxtGrabacion", "Grabacion", row(2970, 2370, WideBoxLeft)),
                              box("TxtRecopilacion", "Recopilacion", row(2520, 1965, 7890)),
                              box("TxtEdicion", "Edicion", row(2970, 1965, 7890)),
                              notes({4740, 3465, 5130, 4065}),
                              box("TxtEmplazamiento", "Emplazamiento", {7500, 7590, 2355, 285}, 6.75)},
                    .labels = {wideField("Record Company", 720),
                               wideField("Catalogue Number", 1170),
                               wideField("Collection", 1620),
                               wideField("No. - Reference", 2070),
                               wideField("Format", 2520),
                               wideField("Recording", 2970),
                               {"P", {7455, 2557, 315, 315}, 9.75, Qt::AlignCenter, true},
                               {"C", {7455, 3007, 315, 315}, 9.75, Qt::AlignCenter, true},
                               field("Notes", 3465),
                               {"Location", {6150, 7620, 1215, 210}, 6.75, Qt::AlignRight}},
                    .nameBoxes = {"TxtDiscografica", "TxtNumeroCatalogo"},
                    .clearBlankIdentifier = false};
    k.push_back(soporte);

    AddKind instrumento{
        .table = "Instrumento",
        .recordSource = "SELECT * FROM Instrumento ",
        .boxes = {box("TxtInstrumento", "Instrumento", row(720, MidBox)),
                  box("TxtConstructor", "Constructor", row(1170, MidBox)),
                  box("TxtModelo", "Modelo", row(1620, MidBox)), box("TxtSiglo", "Siglo", row(2115, 450)),
                  box("TxtFecha", "Fecha", row(2115, YearBox, 6150)), notes()},
        .labels = {field("Instrument", 720), field("Maker", 1170), field("Model - Type", 1620),
                   field("Century", 2115), label("Date", 5310, 2160, 750),
                   label("Notes", BoxLeft, 3000, LabelWidth, Qt::AlignLeft)},
        .nameBoxes = {"TxtInstrumento", "TxtConstructor"}};
    k.push_back(instrumento);

    k.push_back(place("Agrupacion", "Entidad", "Entity"));
    k.push_back(place("Evento", "Evento", "Event"));
    k.push_back(place("Escenario", "Escenario", "Scenario"));

    // The usual notes place fits here, because the small box below it starts at 7635, after the
    // notes' end at 7575.
    AddKind publicacion{.table = "Publicacion",
                        .recordSource = "SELECT * FROM Publicacion ",
                        .boxes = {box("TxtTitulo", "Titulo", row(345)), box("TxtAutor", "Autor", row(795)),
                                  box("TxtFormato", "Formato", row(1290, 1830)),
                                  box("TxtTema", "Tema", row(1290, 2190, 7665)),
                                  box("TxtISBN", "ISBN", row(1785)),
                                  box("TxtEditorial", "Editorial", row(2235, 3480)),
                                  box("TxtFecha", "Fecha", row(2415, YearBox, 9180)), notes(),
                                  box("TxtEmplazamiento", "Emplazamiento", {7500, 7635, 2355, 285}, 6.75)},
                        .labels = {field("Title", 345),
                                   field("Author", 795),
                                   field("Format", 1290),
                                   label("Subject", 6705, 1335, 810),
                                   field("Id. - ISBN", 1785),
                                   field("Publishers", 2235),
                                   label("Date", 8280, 2460, 750),
                                   field("Notes", 3360),
                                   {"Location", {6150, 7665, 1215, 210}, 6.75, Qt::AlignRight}},
                        .nameBoxes = {"TxtTitulo"}};
    k.push_back(publicacion);

    // The unit is a plain label 150 after the frequency box, which ends at 4755 + 2100 = 6855; it
    // is no part of the box's text.
    AddKind emisora{
        .table = "Emisora",
        .recordSource = "SELECT * FROM Emisora ",
        .boxes = {box("TxtEmisora", "Emisora", row(720)), box("TxtMedio", "Medio", row(1170, 1560)),
                  box("TxtPais", "Pais", row(1170, 2550, 7305)), box("TxtZona", "Zona", row(1665)),
                  box("TxtFrecuencia", "Frecuencia", row(2115, 2100)),
                  box("TxtFecha", "Fecha", row(2295, YearBox, 9180)), notes()},
        .labels = {field("Station", 720), field("Media", 1170), label("Country", 6345, 1215, 810),
                   field("Zone", 1665), field("Frequency", 2115),
                   label("MHz", 7005, 2160, 600, Qt::AlignLeft), label("Date", 8280, 2340, 750),
                   field("Notes", 3360)},
        .nameBoxes = {"TxtEmisora"}};
    k.push_back(emisora);

    // The column is spelt "Url" on purpose of the saved name: describe puts the box's spelling,
    // not the description's, into campos.
    AddKind internet{.table = "Internet",
                     .recordSource = "SELECT * FROM Internet ",
                     .boxes = {box("TxtTitulo", "Titulo", row(720)), box("TxtUrl", "Url", row(1170)),
                               box("TxtEMail", "EMail", row(1620)), box("TxtTema", "Tema", row(2115)),
                               box("TxtFecha", "Fecha", row(2655, YearBox, 9180)), notes()},
                     .labels = {field("Title", 720), field("URL", 1170), field("E-Mail", 1620),
                                field("Subject", 2115), label("Date", 8280, 2700, 750), field("Notes", 3360)},
                     .nameBoxes = {"TxtTitulo"}};
    k.push_back(internet);
    return k;
}

// What the window takes from its kind's description: its window number, each box's column, the data control,
// the columns Save writes (every column but the key, under the name its box gives it) and the picture's
// pending input.
void describe(AddKind& k) {
    // Has to run once per entry, since campos is appended to and a second run would list the
    // columns twice.
    k.def = Kinds::byTable(k.table);
    // A table name without a description stops the building of the whole table, before the pointer
    // is used below.
    if (!k.def) throw std::logic_error(("no kind " + k.table).toStdString());
    k.number = windowNumber(*k.def, Family::Add);
    k.group = k.def->group;
    k.dataIndex = k.def->dataIndex;
    // The address is kept, not a copy, and the loop below compares it with the elements of
    // def->columns. Both must therefore be the same objects, or no box would match its column.
    for (AddBox& b : k.boxes)
        b.def = &Kinds::column(k.table, b.column);
    for (const ColumnDef& c : k.def->columns) {
        if (c.kind == ValueKind::Key) continue;
        // A column without a box is saved under its own name. The three Nombre boxes of Orquesta
        // all match one column, which still gives a single entry, as the loop runs over columns
        // and not boxes.
        QString name = c.name;
        for (const AddBox& b : k.boxes)
            if (b.def == &c) name = b.column;
        k.campos << name;
    }
    // Counts the columns without the key, so it always agrees with campos.
    k.fieldCount = static_cast<int>(k.campos.size());
    // This makes the column Imagen a requirement for each kind in the table.
    k.pictureMemo = Kinds::column(k.table, QStringLiteral("Imagen")).memo;
}

} // namespace

const AddBox* AddKind::box(const QString& name) const {
    // Names are compared exactly, including case. The pointer leads into boxes and holds as long
    // as that vector is not changed.
    for (const AddBox& b : boxes)
        if (b.name == name) return &b;
    return nullptr;
}

const AddBox* AddKind::boxForColumn(const QString& column) const {
    // Boxes with a type code are passed over, so "Nombre" finds nothing for Orquesta, where no
    // single box stands for the column. The comparison minds case: "Url" is found for Internet and
    // "URL" is not, while names taken from campos match because they carry the box's spelling.
    for (const AddBox& b : boxes)
        if (b.typeCode == 0 && b.column == column) return &b;
    return nullptr;
}

namespace AddKinds {

const std::vector<AddKind>& all() {
    // Built at the first call, and C++ makes other threads wait until it is done. If describe
    // throws, the table counts as not built and the next call tries again. Once built it never
    // changes, so pointers into it stay valid until the program ends.
    static const std::vector<AddKind> table = [] {
        std::vector<AddKind> k = build();
        for (AddKind& kind : k)
            describe(kind);
        return k;
    }();
    return table;
}

const AddKind* byNumber(int number) {
    // The window numbers come from describe, so the search goes through all(), which builds the
    // table if needed.
    for (const AddKind& k : all())
        if (k.number == number) return &k;
    return nullptr;
}

} // namespace AddKinds
