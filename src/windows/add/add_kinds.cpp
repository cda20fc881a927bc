#include "add_kinds.h"

namespace {

// The usual column of an entry area: labels right-aligned ending at 4605, boxes from 4755.
constexpr double LabelLeft = 3360, LabelWidth = 1245, BoxLeft = 4755, BoxHeight = 390, LongBox = 5100,
                 MidBox = 3300, YearBox = 675;
const TwipsRect NotesPlace{4740, 3360, 5130, 4215};

AddBox plain(const QString& name, const QString& column, const QString& memo, int max, TwipsRect place,
             double points = 9.75) {
    return {name, column, memo, BoxRole::Plain, max, place, points};
}
AddBox ident(const QString& name, const QString& column, const QString& memo, int max, TwipsRect place,
             double points = 9.75) {
    return {name, column, memo, BoxRole::Identifier, max, place, points};
}
AddBox numeric(const QString& name, const QString& column, const QString& memo, int max, TwipsRect place) {
    return {name, column, memo, BoxRole::Numeric, max, place};
}
AddBox notes(const QString& memo, TwipsRect place = NotesPlace) {
    return {"TxtNotas", "Notas", memo, BoxRole::Notes, 25000, place};
}
AddBox orchestraName(const QString& name, int code, double top) {
    return {name, QString(), QString(), BoxRole::OrchestraName, 75, {BoxLeft, top, LongBox, BoxHeight},
            9.75, code};
}
TwipsRect row(double top, double width = LongBox, double left = BoxLeft) {
    return {left, top, width, BoxHeight};
}
AddLabel label(const QString& text, double left, double top, double width,
               Qt::Alignment align = Qt::AlignRight) {
    return {text, {left, top, width, 330}, 9.75, align};
}
// A label beside a box of the usual column.
AddLabel field(const QString& text, double boxTop) {
    return label(text, LabelLeft, boxTop + 45, LabelWidth);
}
// The Format and Performer windows have longer labels: their boxes start further right, at WideBoxLeft.
constexpr double WideBoxLeft = 4935;
AddLabel wideField(const QString& text, double boxTop) {
    return label(text, 3270, boxTop + 45, 1545);
}

// Composer and Conductor: one design.
AddKind person(int number, int dataIndex, const QString& table, const QString& source, const QString& a) {
    return {number,
            1,
            dataIndex,
            table,
            source,
            6,
            {"Nombre", "Apellidos", "Fecha1", "Fecha2", "Notas", "Imagen"},
            {plain("TxtNombre", "Nombre", "Memo" + a + "Nombre", 50, row(720, MidBox)),
             ident("TxtApellidos", "Apellidos", "Memo" + a + "Apellidos", 50, row(1170, MidBox)),
             numeric("TxtFecha1", "Fecha1", "Memo" + a + "Fecha1", 4, row(1620, YearBox)),
             numeric("TxtFecha2", "Fecha2", "Memo" + a + "Fecha2", 4, row(2070, YearBox)),
             notes("Memo" + a + "Notas")},
            {field("Name", 720), field("Surname", 1170), field("Dates", 1620),
             label("Notes", BoxLeft, 3000, LabelWidth, Qt::AlignLeft)},
            {"TxtNombre", "TxtApellidos"},
            true,
            "Memo" + a + "Imagen"};
}

// Grouping, Event and Scenario: one design.
AddKind place(int number, int dataIndex, const QString& table, const QString& first, const QString& caption,
              const QString& a) {
    const QString box = "Txt" + first;
    return {number,
            2,
            dataIndex,
            table,
            "SELECT * FROM " + table + ' ',
            7,
            {first, "Ciudad", "Pais", "Fecha", "Actividad", "Notas", "Imagen"},
            {ident(box, first, "Memo" + a + first, 75, row(720)),
             plain("TxtCiudad", "Ciudad", "Memo" + a + "Ciudad", 75, row(1170)),
             plain("TxtPais", "Pais", "Memo" + a + "Pais", 50, row(1620, MidBox)),
             numeric("TxtFecha", "Fecha", "Memo" + a + "Fecha", 4, row(1620, YearBox, 9180)),
             plain("TxtActividad", "Actividad", "Memo" + a + "Actividad", 75, row(2115)),
             notes("Memo" + a + "Notas")},
            {field(caption, 720), field("City", 1170), field("Country", 1620), label("Date", 8280, 1665, 750),
             field("Activity", 2115), field("Notes", 3360)},
            {box},
            true,
            "Memo" + a + "Imagen"};
}

std::vector<AddKind> build() {
    std::vector<AddKind> k;
    k.push_back(person(1, 0, "Compositor", "SELECT * FROM Compositor ", "Comp"));

    AddKind obra{
        2,
        1,
        1,
        "Obra",
        "SELECT * FROM Obra ",
        17,
        {"Nombre", "Numero", "Tonalidad", "Opus", "NumeroOpus", "Catalogo", "NumeroCatalogo", "Fecha1",
         "Fecha2", "Subtitulo", "Movimientos", "TiempoMovimientos", "TiempoTotal", "NumeroMovimientos",
         "Notas", "Autor", "Imagen"},
        {ident("TxtNombre", "Nombre", "MemoObraObra", 75, row(240)),
         plain("TxtNumero", "Numero", "MemoObraNumero", 15, row(690, 1200)),
         plain("TxtTonalidad", "Tonalidad", "MemoObraTonalidad", 35, row(690, 2880, 6975)),
         plain("TxtOpus", "Opus", "MemoObraOpus", 15, row(1140, 1200)),
         plain("TxtNumeroOpus", "NumeroOpus", "MemoObraNumeroOpus", 15, row(1140, 1200, 6975)),
         plain("TxtCatalogo", "Catalogo", "MemoObraCatalogo", 15, row(1590, 1200)),
         plain("TxtNumeroCatalogo", "NumeroCatalogo", "MemoObraNmeroCatalogo", 15, row(1590, 1200, 6975)),
         numeric("TxtFecha1", "Fecha1", "MemoObraFecha1", 4, row(1140, YearBox, 9180)),
         numeric("TxtFecha2", "Fecha2", "MemoObraFecha2", 4, row(1590, YearBox, 9180)),
         plain("TxtSubtitulo", "Subtitulo", "MemoObraSubtitulo", 75, row(2040)),
         notes("MemoObraNotas", {4740, 5445, 5130, 1935}),
         ident("TxtAutor", "Autor", "MemoObraAutor", 50, {5625, 7470, 4230, 285}, 6.75)},
        {field("Work", 240),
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
        {"TxtNombre", "TxtNumero", "TxtTonalidad"},
        false,
        "MemoObraImagen",
        KindSteps::Work};
    k.push_back(obra);

    AddKind orquesta{3,
                     1,
                     3,
                     "Orquesta",
                     "SELECT * FROM Orquesta ",
                     6,
                     {"OrqGrpCor", "Nombre", "Genero", "Fecha", "Notas", "Imagen"},
                     {orchestraName("TxtNombreOrquesta", 1, 720), orchestraName("TxtNombreGrupo", 2, 1170),
                      orchestraName("TxtNombreCoro", 3, 1620),
                      plain("TxtGenero", "Genero", "MemoOrqGenero", 50, row(2115, MidBox)),
                      numeric("TxtFecha", "Fecha", "MemoOrqFecha", 4, row(2115, YearBox, 9180)),
                      notes("MemoOrqNotas")},
                     {field("Orchestra", 720), field("Ensemble", 1170), field("Choir", 1620),
                      field("Gender", 2115), label("  Date", 8280, 2160, 750), field("  Notes", 3360)},
                     {},
                     false,
                     "MemoOrqImagen",
                     KindSteps::Orchestra};
    k.push_back(orquesta);

    k.push_back(person(4, 2, "Director", "SELECT * FROM Director ", "Dir"));

    AddKind interprete{
        5,
        1,
        5,
        "Interprete",
        "SELECT * FROM Interprete",
        7,
        {"Nombre", "Apellidos", "Instrumento", "Fecha1", "Fecha2", "Notas", "Imagen"},
        {plain("TxtNombre", "Nombre", "MemoIntNombre", 50, row(720, MidBox, WideBoxLeft)),
         ident("TxtApellidos", "Apellidos", "MemoIntApellidos", 50, row(1170, MidBox, WideBoxLeft)),
         plain("TxtInstrumento", "Instrumento", "MemoIntInstrumento", 50, row(1620, MidBox, WideBoxLeft)),
         numeric("TxtFecha1", "Fecha1", "MemoIntFecha1", 4, row(2070, YearBox, WideBoxLeft)),
         numeric("TxtFecha2", "Fecha2", "MemoIntFecha2", 4, row(2070, YearBox, 5700)),
         notes("MemoIntNotas", {4740, 2805, 5130, 4770})},
        {wideField("Name", 720), wideField("Surname", 1170), wideField("Instrument - Voice", 1620),
         wideField("Dates", 2070), label("Notes", 8625, 2460, LabelWidth)},
        {"TxtNombre", "TxtApellidos"},
        true,
        "MemoIntImagen"};
    k.push_back(interprete);

    AddKind soporte{
        6,
        1,
        4,
        "Soporte",
        "SELECT * FROM Soporte",
        11,
        {"Discografica", "NumeroCatalogo", "Coleccion", "NumeroReferencia", "Formato", "Grabacion",
         "Recopilacion", "Edicion", "Notas", "Emplazamiento", "Imagen"},
        {ident("TxtDiscografica", "Discografica", "MemoSopDiscografica", 70, row(720, 4920, WideBoxLeft)),
         ident("TxtNumeroCatalogo", "NumeroCatalogo", "MemoSopNumeroCatalogo", 70,
               row(1170, 4920, WideBoxLeft)),
         plain("TxtColeccion", "Coleccion", "MemoSopColeccion", 70, row(1620, 4920, WideBoxLeft)),
         plain("TxtNumeroColeccion", "NumeroReferencia", "MemoSopNumeroReferencia", 70,
               row(2070, 4920, WideBoxLeft)),
         plain("TxtFormato", "Formato", "MemoSopFormato", 30, row(2520, 2370, WideBoxLeft)),
         plain("TxtGrabacion", "Grabacion", "MemoSopGrabacion", 30, row(2970, 2370, WideBoxLeft)),
         plain("TxtRecopilacion", "Recopilacion", "MemoSopRecopilacion", 20, row(2520, 1965, 7890)),
         plain("TxtEdicion", "Edicion", "MemoSopEdicion", 20, row(2970, 1965, 7890)),
         notes("MemoSopNotas", {4740, 3465, 5130, 4065}),
         plain("TxtEmplazamiento", "Emplazamiento", "MemoSopEmplazamiento", 50, {7500, 7590, 2355, 285},
               6.75)},
        {wideField("Record Company", 720),
         wideField("Catalogue Number", 1170),
         wideField("Collection", 1620),
         wideField("No. - Reference", 2070),
         wideField("Format", 2520),
         wideField("Recording", 2970),
         {"P", {7455, 2557, 315, 315}, 9.75, Qt::AlignCenter, true},
         {"C", {7455, 3007, 315, 315}, 9.75, Qt::AlignCenter, true},
         field("Notes", 3465),
         {"Location", {6150, 7620, 1215, 210}, 6.75, Qt::AlignRight}},
        {"TxtDiscografica", "TxtNumeroCatalogo"},
        false,
        "MemoSopImagen"};
    k.push_back(soporte);

    AddKind instrumento{
        29,
        2,
        0,
        "Instrumento",
        "SELECT * FROM Instrumento ",
        7,
        {"Instrumento", "Constructor", "Modelo", "Siglo", "Fecha", "Notas", "Imagen"},
        {ident("TxtInstrumento", "Instrumento", "MemoInsInstrumento", 50, row(720, MidBox)),
         plain("TxtConstructor", "Constructor", "MemoInsConstructor", 50, row(1170, MidBox)),
         plain("TxtModelo", "Modelo", "MemoInsModelo", 50, row(1620, MidBox)),
         numeric("TxtSiglo", "Siglo", "MemoInsSiglo", 2, row(2115, 450)),
         numeric("TxtFecha", "Fecha", "MemoInsFecha", 4, row(2115, YearBox, 6150)), notes("MemoInsNotas")},
        {field("Instrument", 720), field("Maker", 1170), field("Model - Type", 1620), field("Century", 2115),
         label("Date", 5310, 2160, 750), label("Notes", BoxLeft, 3000, LabelWidth, Qt::AlignLeft)},
        {"TxtInstrumento", "TxtConstructor"},
        true,
        "MemoInsImagen"};
    k.push_back(instrumento);

    k.push_back(place(30, 1, "Agrupacion", "Entidad", "Entity", "Agr"));
    k.push_back(place(31, 2, "Evento", "Evento", "Event", "Eve"));
    k.push_back(place(32, 3, "Escenario", "Escenario", "Scenario", "Esc"));

    AddKind publicacion{33,
                        2,
                        4,
                        "Publicacion",
                        "SELECT * FROM Publicacion ",
                        10,
                        {"Titulo", "Autor", "Formato", "Tema", "ISBN", "Editorial", "Fecha", "Notas",
                         "Emplazamiento", "Imagen"},
                        {ident("TxtTitulo", "Titulo", "MemoPubTitulo", 75, row(345)),
                         plain("TxtAutor", "Autor", "MemoPubAutor", 75, row(795)),
                         plain("TxtFormato", "Formato", "MemoPubFormato", 30, row(1290, 1830)),
                         plain("TxtTema", "Tema", "MemoPubTema", 35, row(1290, 2190, 7665)),
                         plain("TxtISBN", "ISBN", "MemoPubISBN", 75, row(1785)),
                         plain("TxtEditorial", "Editorial", "MemoPubEditorial", 50, row(2235, 3480)),
                         numeric("TxtFecha", "Fecha", "MemoPubFecha", 4, row(2415, YearBox, 9180)),
                         notes("MemoPubNotas"),
                         plain("TxtEmplazamiento", "Emplazamiento", "MemoPubEmplazamiento", 50,
                               {7500, 7635, 2355, 285}, 6.75)},
                        {field("Title", 345),
                         field("Author", 795),
                         field("Format", 1290),
                         label("Subject", 6705, 1335, 810),
                         field("Id. - ISBN", 1785),
                         field("Publishers", 2235),
                         label("Date", 8280, 2460, 750),
                         field("Notes", 3360),
                         {"Location", {6150, 7665, 1215, 210}, 6.75, Qt::AlignRight}},
                        {"TxtTitulo"},
                        true,
                        "MemoPubImagen"};
    k.push_back(publicacion);

    AddKind emisora{
        34,
        2,
        5,
        "Emisora",
        "SELECT * FROM Emisora ",
        8,
        {"Emisora", "Medio", "Pais", "Zona", "Frecuencia", "Fecha", "Notas", "Imagen"},
        {ident("TxtEmisora", "Emisora", "MemoEmiEmisora", 75, row(720)),
         plain("TxtMedio", "Medio", "MemoEmiMedio", 25, row(1170, 1560)),
         plain("TxtPais", "Pais", "MemoEmiPais", 50, row(1170, 2550, 7305)),
         plain("TxtZona", "Zona", "MemoEmiZona", 75, row(1665)),
         plain("TxtFrecuencia", "Frecuencia", "MemoEmiFrecuencia", 30, row(2115, 2100)),
         numeric("TxtFecha", "Fecha", "MemoEmiFecha", 4, row(2295, YearBox, 9180)), notes("MemoEmiNotas")},
        {field("Station", 720), field("Media", 1170), label("Country", 6345, 1215, 810), field("Zone", 1665),
         field("Frequency", 2115), label("MHz", 7005, 2160, 600, Qt::AlignLeft),
         label("Date", 8280, 2340, 750), field("Notes", 3360)},
        {"TxtEmisora"},
        true,
        "MemoEmiImagen"};
    k.push_back(emisora);

    AddKind internet{35,
                     2,
                     6,
                     "Internet",
                     "SELECT * FROM Internet ",
                     7,
                     {"Titulo", "Url", "EMail", "Tema", "Fecha", "Notas", "Imagen"},
                     {ident("TxtTitulo", "Titulo", "MemoIntTitulo", 75, row(720)),
                      plain("TxtUrl", "Url", "MemoIntUrl", 75, row(1170)),
                      plain("TxtEMail", "EMail", "MemoIntEMail", 75, row(1620)),
                      plain("TxtTema", "Tema", "MemoIntTema", 75, row(2115)),
                      numeric("TxtFecha", "Fecha", "MemoIntFecha", 4, row(2655, YearBox, 9180)),
                      notes("MemoIntNotas")},
                     {field("Title", 720), field("URL", 1170), field("E-Mail", 1620), field("Subject", 2115),
                      label("Date", 8280, 2700, 750), field("Notes", 3360)},
                     {"TxtTitulo"},
                     true,
                     "MemoIntImagen"};
    k.push_back(internet);
    return k;
}

} // namespace

const AddBox* AddKind::box(const QString& name) const {
    for (const AddBox& b : boxes)
        if (b.name == name) return &b;
    return nullptr;
}

const AddBox* AddKind::boxForColumn(const QString& column) const {
    for (const AddBox& b : boxes)
        if (!b.column.isEmpty() && b.column == column) return &b;
    return nullptr;
}

namespace AddKinds {

const std::vector<AddKind>& all() {
    static const std::vector<AddKind> table = build();
    return table;
}

const AddKind* byNumber(int number) {
    for (const AddKind& k : all())
        if (k.number == number) return &k;
    return nullptr;
}

} // namespace AddKinds
