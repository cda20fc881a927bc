#include "kinds.h"

#include <stdexcept>

namespace {

using VK = ValueKind;

ColumnDef key(const QString& name, const QString& box) { return {name, box, VK::Key, false, 0, QString()}; }
ColumnDef text(const QString& name, const QString& box, int max, const QString& label, bool id = false) {
    return {name, box, VK::Text, id, max, label};
}
ColumnDef number(const QString& name, const QString& box, int max, const QString& label) {
    return {name, box, VK::Number, false, max, label};
}
ColumnDef notes(const QString& box) { return {QStringLiteral("Notas"), box, VK::LongText, false, 25000, "Notes"}; }
ColumnDef picture(const QString& box) { return {QStringLiteral("Imagen"), box, VK::Picture, false, 0, "Image"}; }
ColumnDef link(const QString& name, const QString& box, bool id = false) { return {name, box, VK::LinkId, id, 0, {}}; }

// Composer and Conductor share their columns.
std::vector<ColumnDef> personColumns(const QString& keyName, const QString& p) {
    return {key(keyName, p + "Id"),           text("Nombre", p + "Nom", 50, "Name"),
            text("Apellidos", p + "Ape", 50, "Surname", true), number("Fecha1", p + "Fe1", 4, "Date 1"),
            number("Fecha2", p + "Fe2", 4, "Date 2"), notes(p + "Not"),
            picture(p + "Ima")};
}

// Grouping, Event and Scenario share their shape.
std::vector<ColumnDef> placeColumns(const QString& first, const QString& firstBox, const QString& label,
                                    const QString& p) {
    return {text(first, p + firstBox, 75, label, true), text("Ciudad", p + "Ciu", 75, "City"),
            text("Pais", p + "Pai", 50, "Country"),      number("Fecha", p + "Fec", 4, "Date"),
            text("Actividad", p + "Act", 75, "Activity"), notes(p + "Not"),
            picture(p + "Ima")};
}

std::vector<KindDef> build() {
    std::vector<KindDef> k;
    // Records I, in data-control order.
    k.push_back({"Compositor", "Composer", 1, 0, 0, "Id", 6, "Comp", "BDReg1Com", "Frame1", "Composer",
                 personColumns("Id", "BDReg1Com"),
                 {"MemoCompNombre", "MemoCompApellidos", "MemoCompFecha1", "MemoCompFecha2", "MemoCompNotas",
                  "MemoCompImagen"}});
    k.push_back({"Obra", "Work", 1, 1, 1, "Id", 16, "Obra", "BDReg1Obra", "Frame2", "Work",
                 {key("Id", "BDReg1ObraId"),
                  text("Nombre", "BDReg1ObraObr", 75, "Work", true),
                  text("Numero", "BDReg1ObraNum", 15, "No."),
                  text("Tonalidad", "BDReg1ObraTon", 35, "Tonality"),
                  text("Opus", "BDReg1ObraOpu", 15, "Opus"),
                  text("NumeroOpus", "BDReg1ObraNOp", 15, "Opus No."),
                  text("Catalogo", "BDReg1ObraCat", 15, "Catalogue"),
                  text("NumeroCatalogo", "BDReg1ObraNCa", 15, "Catalogue No."),
                  number("Fecha1", "BDReg1ObraFe1", 4, "Date 1"),
                  number("Fecha2", "BDReg1ObraFe2", 4, "Date 2"),
                  text("Subtitulo", "BDReg1ObraSub", 75, "Subtitle"),
                  {"Movimientos", "BDReg1ObraMov", VK::HashList, false, 0, "Movements"},
                  {"TiempoMovimientos", "BDReg1ObraTMo", VK::HashList, false, 0, {}},
                  {"TiempoTotal", "BDReg1ObraTTo", VK::Number, false, 0, "Total Time"},
                  {"NumeroMovimientos", "BDReg1ObraNMo", VK::Number, false, 0, "No. of Movements"},
                  notes("BDReg1ObraNot"),
                  text("Autor", "BDReg1ObraAut", 50, "Author", true),
                  picture("BDReg1ObraIma")},
                 {"MemoObraObra", "MemoObraNumero", "MemoObraTonalidad", "MemoObraOpus", "MemoObraNumeroOpus",
                  "MemoObraCatalogo", "MemoObraNmeroCatalogo", "MemoObraFecha1", "MemoObraFecha2",
                  "MemoObraSubtitulo", "MemoObraTiempoTotal", "MemoObraNumeroMovimientos", "MemoObraNotas",
                  "MemoObraAutor", "MemoObraImagen"}});
    k.push_back({"Director", "Conductor", 1, 2, 3, "IdDirector", 6, "Dir", "BDReg1Dir", "Frame3", "Conductor",
                 personColumns("IdDirector", "BDReg1Dir"),
                 {"MemoDirNombre", "MemoDirApellidos", "MemoDirFecha1", "MemoDirFecha2", "MemoDirNotas",
                  "MemoDirImagen"}});
    k.push_back({"Orquesta", "Orchestra - Ensemble", 1, 3, 2, "IdOrquesta", 5, "Orq", "BDReg1Orq", "Frame4",
                 "Orchestra",
                 {key("IdOrquesta", "BDReg1OrqId"),
                  {"OrqGrpCor", "BDReg1OrqOrGrpCor", VK::TypeCode, false, 0, {}},
                  text("Nombre", "BDReg1OrqNom", 75, "Name", true),
                  text("Genero", "BDReg1OrqGen", 50, "Gender"),
                  number("Fecha", "BDReg1OrqFec", 4, "Date"),
                  notes("BDReg1OrqNot"),
                  picture("BDReg1OrqIma")},
                 {"MemoOrqOrqGrpCor", "MemoOrqGenero", "MemoOrqFecha", "MemoOrqNotas", "MemoOrqImagen"}});
    k.push_back({"Soporte", "Format", 1, 4, 5, "Id", 11, "Sop", "BDReg1Sop", "Frame5", "Format",
                 {key("Id", "BDReg1SopId"),
                  text("Discografica", "BDReg1SopDis", 70, "Record Company", true),
                  text("NumeroCatalogo", "BDReg1SopNCa", 70, "Catalogue No.", true),
                  text("Coleccion", "BDReg1SopCol", 70, "Collection"),
                  text("NumeroReferencia", "BDReg1SopNRe", 70, "No. - Reference"),
                  text("Formato", "BDReg1SopFor", 30, "Format"),
                  text("Grabacion", "BDReg1SopGra", 30, "Recording"),
                  text("Recopilacion", "BDReg1SopRec", 20, "( P )"),
                  text("Edicion", "BDReg1SopEdi", 20, "( C )"),
                  notes("BDReg1SopNot"),
                  text("Emplazamiento", "BDReg1SopEmp", 50, "Location"),
                  picture("BDReg1SopIma")},
                 {"MemoSopDiscografica", "MemoSopNumeroCatalogo", "MemoSopColeccion", "MemoSopNumeroReferencia",
                  "MemoSopFormato", "MemoSopGrabacion", "MemoSopRecopilacion", "MemoSopEdicion", "MemoSopNotas",
                  "MemoSopEmplazamiento", "MemoSopImagen"}});
    k.push_back({"Interprete", "Performer", 1, 5, 4, "IdInterprete", 7, "Int", "BDReg1Int", "Frame6", "Performer",
                 {key("IdInterprete", "BDReg1IntId"),
                  text("Nombre", "BDReg1IntNom", 50, "Name"),
                  text("Apellidos", "BDReg1IntApe", 50, "Surname", true),
                  text("Instrumento", "BDReg1IntIns", 50, "Instrument - Voice"),
                  number("Fecha1", "BDReg1IntFe1", 4, "Date 1"),
                  number("Fecha2", "BDReg1IntFe2", 4, "Date 2"),
                  notes("BDReg1IntNot"),
                  picture("BDReg1IntIma")},
                 {"MemoIntNombre", "MemoIntApellidos", "MemoIntInstrumento", "MemoIntFecha1", "MemoIntFecha2",
                  "MemoIntNotas", "MemoIntImagen"}});
    k.push_back({"Grabacion", "Recording", 1, 6, 6, "IdGrabacion", 39, "Gra", "BDReg1Gra", "Frame7", "Recording",
                 {key("IdGrabacion", "BDReg1GraId"),
                  link("IdCompositor", "BDReg1GraIdComp"),
                  link("IdObra", "BDReg1GraIdObr"),
                  link("IdSoporte", "BDReg1GraIdSop", true),
                  notes("BDReg1GraNot")},
                 {}});
    k.push_back({"RelacionDirector", {}, 1, 7, -1, {}, 0, {}, "BDReg1RD", "Frame8", "Registros 1 | Relacion Director",
                 {link("IdGrabacion", "BDReg1RDIdGra"), link("IdDirector", "BDReg1RDIdDir")},
                 {}});
    k.push_back({"RelacionOrquesta", {}, 1, 8, -1, {}, 0, {}, "BDReg1RO", "Frame9", "Registros 1 | Relacion Orquesta",
                 {link("IdGrabacion", "BDReg1ROIdGrabacion"), link("IdOrquesta", "BDReg1ROIdOrquesta")},
                 {}});
    k.push_back({"RelacionInterprete", {}, 1, 9, -1, {}, 0, {}, "BDReg1RI", "Frame10",
                 "Registros 1 | Relacion Interprete",
                 {link("IdGrabacion", "BDReg1RIIdGrabacion"), link("IdInterprete", "BDReg1RIIdInterprete")},
                 {}});
    // Records II: data-control order and tab order are the same.
    k.push_back({"Instrumento", "Instrument", 2, 0, 0, {}, 7, "Ins", "BDReg2Ins", "Frame1", "Instrument",
                 {text("Instrumento", "BDReg2InsInst", 50, "Instrument", true),
                  text("Constructor", "BDReg2InsCon", 50, "Maker"),
                  text("Modelo", "BDReg2InsMod", 50, "Model - Type"),
                  number("Siglo", "BDReg2InsSig", 2, "Century"),
                  number("Fecha", "BDReg2InsFec", 4, "Date"),
                  notes("BDReg2InsNot"),
                  picture("BDReg2InsIma")},
                 {"MemoInsInstrumento", "MemoInsConstructor", "MemoInsModelo", "MemoInsSiglo", "MemoInsFecha",
                  "MemoInsNotas", "MemoInsImagen"}});
    k.push_back({"Agrupacion", "Grouping", 2, 1, 1, {}, 7, "Agr", "BDReg2Agr", "Frame2", "Grouping",
                 placeColumns("Entidad", "Ent", "Entity", "BDReg2Agr"),
                 {"MemoAgrEntidad", "MemoAgrCiudad", "MemoAgrPais", "MemoAgrFecha", "MemoAgrActividad",
                  "MemoAgrNotas", "MemoAgrImagen"}});
    k.push_back({"Evento", "Event", 2, 2, 2, {}, 7, "Eve", "BDReg2Eve", "Frame3", "Event",
                 placeColumns("Evento", "Eve", "Event", "BDReg2Eve"),
                 {"MemoEveEvento", "MemoEveCiudad", "MemoEvePais", "MemoEveFecha", "MemoEveActividad",
                  "MemoEveNotas", "MemoEveImagen"}});
    k.push_back({"Escenario", "Scenario", 2, 3, 3, {}, 7, "Esc", "BDReg2Esc", "Frame4", "Scenario",
                 placeColumns("Escenario", "Esc", "Scenario", "BDReg2Esc"),
                 {"MemoEscEscenario", "MemoEscCiudad", "MemoEscPais", "MemoEscFecha", "MemoEscActividad",
                  "MemoEscNotas", "MemoEscImagen"}});
    k.push_back({"Publicacion", "Publication - Video", 2, 4, 4, {}, 10, "Pub", "BDReg2Pub", "Frame5", "Publication",
                 {text("Titulo", "BDReg2PubTit", 75, "Title", true),
                  text("Autor", "BDReg2PubAut", 75, "Author"),
                  text("Formato", "BDReg2PubFor", 30, "Format"),
                  text("Tema", "BDReg2PubTem", 35, "Subject"),
                  text("ISBN", "BDReg2PubISB", 75, "Id. - ISBN"),
                  text("Editorial", "BDReg2PubEdi", 50, "Publishers"),
                  number("Fecha", "BDReg2PubFec", 4, "Date"),
                  notes("BDReg2PubNot"),
                  text("Emplazamiento", "BDReg2PubEmp", 50, "Location"),
                  picture("BDReg2PubIma")},
                 {"MemoPubTitulo", "MemoPubAutor", "MemoPubFormato", "MemoPubTema", "MemoPubNotas", "MemoPubISBN",
                  "MemoPubEditorial", "MemoPubFecha", "MemoPubEmplazamiento", "MemoPubImagen"}});
    k.push_back({"Emisora", "Station", 2, 5, 5, {}, 8, "Emi", "BDReg2Emi", "Frame6", "Station",
                 {text("Emisora", "BDReg2EmiEmi", 75, "Station", true),
                  text("Medio", "BDReg2EmiMed", 25, "Media"),
                  text("Pais", "BDReg2EmiPai", 50, "Country"),
                  text("Zona", "BDReg2EmiZon", 75, "Zone"),
                  text("Frecuencia", "BDReg2EmiFre", 30, "Frequency"),
                  number("Fecha", "BDReg2EmiFec", 4, "Date"),
                  notes("BDReg2EmiNot"),
                  picture("BDReg2EmiIma")},
                 {"MemoEmiEmisora", "MemoEmiMedio", "MemoEmiPais", "MemoEmiZona", "MemoEmiFrecuencia",
                  "MemoEmiFecha", "MemoEmiNotas", "MemoEmiImagen"}});
    k.push_back({"Internet", Kinds::InternetName, 2, 6, 6, {}, 7, "Int", "BDReg2Int", "Frame7", "Internet",
                 {text("Titulo", "BDReg2IntTit", 75, "Title", true),
                  text("URL", "BDReg2IntUrl", 75, "URL"),
                  text("EMail", "BDReg2IntEMa", 75, "E-Mail"),
                  text("Tema", "BDReg2IntTem", 75, "Subject"),
                  number("Fecha", "BDReg2IntFec", 4, "Date"),
                  notes("BDReg2IntNot"),
                  picture("BDReg2IntIma")},
                 {"MemoIntTitulo", "MemoIntUrl", "MemoIntEMail", "MemoIntTema", "MemoIntFecha", "MemoIntNotas",
                  "MemoIntImagen"}});
    return k;
}

} // namespace

const ColumnDef* KindDef::column(const QString& name) const {
    for (const auto& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

const ColumnDef* KindDef::columnByBoundBox(const QString& box) const {
    for (const auto& c : columns)
        if (c.boundBox == box) return &c;
    return nullptr;
}

QStringList KindDef::identifierColumns() const {
    QStringList out;
    for (const auto& c : columns)
        if (c.identifier) out << c.name;
    return out;
}

namespace Kinds {

const std::vector<KindDef>& all() {
    static const std::vector<KindDef> table = build();
    return table;
}

const std::vector<KindDef>& kinds() {
    static const std::vector<KindDef> only = [] {
        std::vector<KindDef> out;
        for (const auto& k : all())
            if (!k.isRelation()) out.push_back(k);
        return out;
    }();
    return only;
}

const KindDef* byTable(const QString& table) {
    for (const auto& k : all())
        if (k.table.compare(table, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

const KindDef& byData(int group, int dataIndex) {
    for (const auto& k : all())
        if (k.group == group && k.dataIndex == dataIndex) return k;
    throw std::out_of_range("no data control with that index");
}

const KindDef& byTab(int group, int tabIndex) {
    for (const auto& k : all())
        if (k.group == group && k.tabIndex == tabIndex) return k;
    throw std::out_of_range("no kind with that tab");
}

int dataControlCount(int group) { return group == 1 ? 10 : 7; }

} // namespace Kinds
