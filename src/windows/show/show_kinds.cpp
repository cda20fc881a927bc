/*
 * Describes the thirteen Show - Edit windows in one table that the rest of the program reads by
 * window number or as a whole. build sets down by hand what belongs to the windows themselves:
 * boxes, columns, places, labels and extras. describe then completes each entry from the kind
 * descriptions, and only after that can the questions of ShowField that read def, such as
 * isNumeric or maxLength, be asked. The table is made on the first call of all and stays unchanged
 * afterwards, so pointers into it can be kept.
 */
#include "show_kinds.h"

#include "core/module1.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "show_window.h"
#include "windows/common/fields.h"

#include <stdexcept>

namespace {

// A box of the field area with its label on its left.
ShowField box(const QString& name, const QString& column, TwRect rect, const QString& labelName = {},
              const QString& caption = {}, TwRect label = {}) {
    // def stays null here and is set by describe. Without the label arguments labelName stays
    // empty, as for the second date box, which has no label of its own.
    ShowField f;
    f.box = name;
    f.column = column;
    f.rect = rect;
    f.labelName = labelName;
    f.labelCaption = caption;
    f.labelRect = label;
    return f;
}

// One of the Orchestra - Ensemble's three exclusive name boxes.
ShowField nameBox(const QString& name, int code, TwRect rect, const QString& labelName,
                  const QString& caption, TwRect label) {
    // The three boxes share the column Nombre, and a code other than 0 makes isIdentifier false
    // for each of them. OrchestraShowSteps::identifierMissing therefore tests them together: the
    // name is missing only when all three are blank.
    ShowField f = box(name, QStringLiteral("Nombre"), rect, labelName, caption, label);
    f.exclusiveName = code;
    return f;
}

// This helper and the next three take the field by value and return the changed copy, so they can
// be nested around box in any order, as in noFocusRule(small(box(...))).
ShowField namePart(ShowField f) {
    f.namePart = true;
    return f;
}

// Applied to two boxes of Publicacion, TxtEditorial and TxtEmplazamiento.
ShowField noFocusRule(ShowField f) {
    f.focusRule = false;
    return f;
}

// For notes labels that stand above their box instead of beside it: a label at top 3015 with
// height 330 ends at 3345, just over the box at 3360.
ShowField leftLabel(ShowField f) {
    f.labelAlign = Qt::AlignLeft;
    return f;
}

// The small pair at the bottom right of some windows (Location, Author): 6.75 pt.
ShowField small(ShowField f) {
    f.fontSize = 6.75;
    f.labelFontSize = 6.75;
    return f;
}

// The box name and the column are the same for each kind that has notes; place and label vary.
ShowField notes(TwRect rect, const QString& labelName, const QString& caption, TwRect label) {
    return box("TxtNotas", "Notas", rect, labelName, caption, label);
}

// With no box name, indexOfBox passes over this entry, yet writes() is true for it, so it still
// takes a row of Campos.
ShowField picture() {
    return box({}, "Imagen", {});
}

// The letters in circles beside the Format's two plain boxes.
ShowExtraLabel circled(const QString& name, const QString& caption, TwRect rect, double circleLeft,
                       double circleTop) {
    // rect places the letter, circleLeft and circleTop place the circle; moving the pair means
    // changing both.
    ShowExtraLabel e;
    e.name = name;
    e.caption = caption;
    e.rect = rect;
    e.align = Qt::AlignHCenter;
    e.circled = true;
    e.circleLeft = circleLeft;
    e.circleTop = circleTop;
    return e;
}

// This and the next two functions serve as displayText of the group boxes. They read the window's
// boxes at the moment of the call, so the text follows what the boxes show, not what is stored.
QString nameAndSurname(ShowWindow& w) {
    return w.boxText("TxtNombre") + ' ' + w.boxText("TxtApellidos");
}
// Gives "Name Surname, Instrument".
QString performerText(ShowWindow& w) {
    return nameAndSurname(w) + ", " + w.boxText("TxtInstrumento");
}
// Looks at the boxes in the same order as OrchestraShowSteps::boxInUse: orchestra, ensemble, then
// choir without a test. With all three blank the result is the choir box's blank text.
QString orchestraText(ShowWindow& w) {
    for (const char* name : {"TxtNombreOrquesta", "TxtNombreGrupo"})
        if (!Fields::isBlank(w.boxText(name))) return w.boxText(name);
    return w.boxText("TxtNombreCoro");
}

// The values follow the member order of ShowGroupDef, so a member added there in the middle shifts
// them here. limit and limitMessage belong together: a new limit needs a message that fits it. The
// span refers to the LinkSet's own slots and copies nothing, so it is valid only as long as that
// LinkSet.
const ShowGroupDef ConductorGroup{"Conductors Group",
                                  "Label22",
                                  10,
                                  &FormBasesDatos::MensaMax10Directores,
                                  [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoDirector); },
                                  nameAndSurname,
                                  false,
                                  6210,
                                  690};
const ShowGroupDef OrchestraGroup{"Group Orchestra-Choir-Ensemble",
                                  "Label24",
                                  10,
                                  &FormBasesDatos::MensaMax10OrqGrpCor,
                                  [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoOrquesta); },
                                  orchestraText,
                                  false,
                                  6210,
                                  690};
// The one group with a count label. Its title starts 600 higher than the other two and its grid is
// 600 taller, so the lower end stays level: 5610 + 1290 and 6210 + 690 both give 6900.
const ShowGroupDef PerformerGroup{"Performers Group (Soloists)",
                                  "Label23",
                                  100,
                                  &FormBasesDatos::MensaMax100Interpretes,
                                  [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoInterprete); },
                                  performerText,
                                  true,
                                  5610,
                                  1290};

// Composer and Conductor: the same boxes at the same places; the Conductor's notes box is shorter
// to leave room for its group box.
std::vector<ShowField> personFields(double notesHeight) {
    // A rectangle is left, top, width, height. The notes start at 3360: a height of 4215 takes
    // them to 7575, while the Conductor's 2595 ends them at 5955, above its group title at 6210.
    // TxtFecha2 stands under TxtFecha1 and shares its "Dates" label.
    return {namePart(box("TxtNombre", "Nombre", {6555, 720, 3300, 390}, "Label18", "Name",
                         {4710, 765, 1695, 330})),
            namePart(box("TxtApellidos", "Apellidos", {6555, 1170, 3300, 390}, "Label19", "Surname",
                         {4710, 1215, 1695, 330})),
            box("TxtFecha1", "Fecha1", {6555, 1800, 675, 390}, "Label20", "Dates", {4710, 1845, 1695, 330}),
            box("TxtFecha2", "Fecha2", {6555, 2250, 675, 390}),
            leftLabel(notes({4740, 3360, 5130, notesHeight}, "Label21", "Notes", {4755, 3015, 1695, 330})),
            picture()};
}

// Grouping, Event and Scenario share their field area.
std::vector<ShowField> placeFields(const QString& first, const QString& column, const QString& caption) {
    // Only the first box differs between the three kinds. Its name must be the one the caller also
    // gives in nameParts, otherwise the display name would be joined from another box than the one
    // marked as name part.
    return {namePart(box(first, column, {4755, 720, 5100, 390}, "Label14", caption, {3360, 765, 1245, 330})),
            box("TxtCiudad", "Ciudad", {4755, 1170, 5100, 390}, "Label15", "City", {3360, 1215, 1245, 330}),
            box("TxtPais", "Pais", {4755, 1620, 3300, 390}, "Label16", "Country", {3360, 1665, 1245, 330}),
            box("TxtFecha", "Fecha", {9180, 1620, 675, 390}, "Label17", "Date", {8280, 1665, 750, 330}),
            box("TxtActividad", "Actividad", {4755, 2115, 5100, 390}, "Label18", "Activity",
                {3360, 2160, 1245, 330}),
            notes({4740, 3360, 5130, 4215}, "Label19", "Notes", {3360, 3405, 1245, 330}),
            picture()};
}

// Sets only what every kind has. The other members keep their defaults (no group box, no steps of
// its own, clearIdentifierOnRefuse true) until build changes them on the entry just added.
ShowKind kind(const QString& table, const QString& loadProcedure, TwRect backButton,
              std::vector<ShowField> fields, QStringList nameParts = {}) {
    ShowKind k;
    k.table = table;
    k.loadProcedure = loadProcedure;
    k.backButton = backButton;
    k.fields = std::move(fields);
    k.nameParts = std::move(nameParts);
    return k;
}

// Settings made through k.back() apply to the kind pushed last, so they have to stay between its
// push_back and the next one. The order of a kind's fields is the order of its rows in Campos.
std::vector<ShowKind> build() {
    std::vector<ShowKind> k;
    // Shared by Obra, Orquesta, Interprete and Soporte; the other kinds give their own place.
    const TwRect back{4800, 7200, 1215, 330};

    // Records I.
    k.push_back(kind("Compositor", "CargaReg1MosCompositor", {4800, 7230, 1215, 330}, personFields(4215),
                     {"TxtNombre", "TxtApellidos"}));
    k.back().idVariable = ShowIdVariable::Compositor;
    // Set for the three kinds of persons: Compositor, Director and Interprete.
    k.back().scrollBarFirst = true;

    // Ten fields come before Movimientos and take rows 0 to 9, which is why the movements start at
    // row 10; a field inserted before them moves those rows. The single Movimientos entry stands
    // for four columns and has no box, since the movements editor shows them. nameParts is left
    // empty because ObraShowWindow::displayName builds the name itself.
    k.push_back(
        kind("Obra", "CargaReg1MosObra", back,
             {namePart(box("TxtNombre", "Nombre", {4755, 345, 5100, 390}, "Label18", "Work",
                           {3360, 390, 1245, 330})),
              namePart(box("TxtNumero", "Numero", {4755, 795, 990, 390}, "Label19", "No.",
                           {3360, 840, 1245, 330})),
              namePart(box("TxtTonalidad", "Tonalidad", {7215, 795, 2640, 390}, "Label20", "Tonality",
                           {5895, 840, 1170, 330})),
              box("TxtOpus", "Opus", {4755, 1290, 1260, 390}, "Label21", "Opus", {3360, 1335, 1245, 330}),
              box("TxtNumeroOpus", "NumeroOpus", {6600, 1290, 1260, 390}, "Label22", "No.",
                  {6075, 1335, 375, 330}),
              box("TxtCatalogo", "Catalogo", {4755, 1740, 1260, 390}, "Label24", "Catalogue",
                  {3360, 1785, 1245, 330}),
              box("TxtNumeroCatalogo", "NumeroCatalogo", {6600, 1740, 1260, 390}, "Label25", "No.",
                  {6075, 1785, 375, 330}),
              box("TxtFecha1", "Fecha1", {9180, 1290, 675, 390}, "Label23", "Dates", {8130, 1335, 900, 330}),
              box("TxtFecha2", "Fecha2", {9180, 1740, 675, 390}),
              box("TxtSubtitulo", "Subtitulo", {4755, 2235, 5100, 390}, "Label26", "Subtitle",
                  {3360, 2280, 1245, 330}),
              box({}, "Movimientos", {}),
              notes({4740, 5505, 5130, 2070}, "Label32", "Notes", {3360, 5550, 1245, 330}),
              small(box("TxtAutor", "Autor", {7500, 7635, 2355, 285}, "Label33", "Author",
                        {6150, 7665, 1215, 210})),
              picture()}));
    k.back().idVariable = ShowIdVariable::Obra;
    // Obra, Orquesta and Soporte turn this off; the other kinds keep the default.
    k.back().clearIdentifierOnRefuse = false;
    k.back().steps = KindSteps::Work;

    // The type code comes first and has no box: OrchestraShowSteps::campoValue derives it from the
    // name box in use, so a name in the choir box, index 2, gives "3". The name boxes are not
    // marked as name parts, because the steps set the display name themselves.
    k.push_back(kind(
        "Orquesta", "CargaReg1MosOrquesta", back,
        {box({}, "OrqGrpCor", {}),
         nameBox("TxtNombreOrquesta", 1, {4755, 720, 5100, 390}, "Label18", "Orchestra",
                 {3360, 765, 1245, 330}),
         nameBox("TxtNombreGrupo", 2, {4755, 1215, 5100, 390}, "Label19", "Ensemble",
                 {3360, 1260, 1245, 330}),
         nameBox("TxtNombreCoro", 3, {4755, 1710, 5100, 390}, "Label20", "Choir", {3360, 1755, 1245, 330}),
         box("TxtGenero", "Genero", {4755, 2340, 3300, 390}, "Label21", "Gender", {3360, 2385, 1245, 330}),
         box("TxtFecha", "Fecha", {9180, 2490, 675, 390}, "Label22", "Date", {8130, 2535, 900, 330}),
         notes({4740, 3360, 5130, 2595}, "Label23", "  Notes", {3360, 3405, 1245, 330}), picture()}));
    k.back().clearIdentifierOnRefuse = false;
    k.back().groupBox = &OrchestraGroup;
    k.back().steps = KindSteps::Orchestra;

    k.push_back(kind("Director", "CargaReg1MosDirector", {4800, 7230, 1215, 330}, personFields(2595),
                     {"TxtNombre", "TxtApellidos"}));
    // The Conductor shares the Composer's boxes but has this group box and leaves idVariable at
    // None.
    k.back().groupBox = &ConductorGroup;
    k.back().scrollBarFirst = true;

    {
        // The label of TxtInstrumento starts further left to hold its longer caption, but ends at
        // 6405 like the others: 3360 + 3045 and 4710 + 1695. Here TxtFecha2 stands to the right of
        // TxtFecha1, not under it.
        k.push_back(kind(
            "Interprete", "CargaReg1MosInterprete", back,
            {namePart(box("TxtNombre", "Nombre", {6555, 345, 3300, 390}, "Label18", "Name",
                          {4710, 390, 1695, 330})),
             namePart(box("TxtApellidos", "Apellidos", {6555, 795, 3300, 390}, "Label19", "Surname",
                          {4710, 840, 1695, 330})),
             box("TxtInstrumento", "Instrumento", {6555, 1245, 3300, 390}, "Label20", "Instrument - Voice",
                 {3360, 1290, 3045, 330}),
             box("TxtFecha1", "Fecha1", {6555, 1875, 675, 390}, "Label21", "Dates", {4710, 1920, 1695, 330}),
             box("TxtFecha2", "Fecha2", {7305, 1875, 675, 390}),
             notes({4740, 2805, 5130, 2595}, "Label22", "Notes", {8160, 2460, 1695, 330}), picture()},
            {"TxtNombre", "TxtApellidos"}));
        k.back().groupBox = &PerformerGroup;
        k.back().scrollBarFirst = true;
    }

    {
        // The labels share one left edge and width, ending at 5160, before the boxes at 5310. The
        // argument is the top of the box plus 45, which centres a label 330 high on a box 390 high
        // visually: 345 gives 390.
        auto label = [](double top) { return TwRect{3360, top, 1800, 330}; };
        // TxtNumeroColeccion writes the column NumeroReferencia, so the box name cannot be used to
        // derive the column. TxtRecopilacion and TxtEdicion get no label of their own; the circled
        // letters below stand beside them.
        k.push_back(kind(
            "Soporte", "CargaReg1MosSoporte", back,
            {namePart(box("TxtDiscografica", "Discografica", {5310, 345, 4545, 390}, "Label18",
                          "Record Company", label(390))),
             namePart(box("TxtNumeroCatalogo", "NumeroCatalogo", {5310, 795, 4545, 390}, "Label19",
                          "Catalogue Number", label(840))),
             box("TxtColeccion", "Coleccion", {5310, 1290, 4545, 390}, "Label20", "Collection", label(1335)),
             box("TxtNumeroColeccion", "NumeroReferencia", {5310, 1740, 4545, 390}, "Label21",
                 "No. - Reference", label(1785)),
             box("TxtFormato", "Formato", {5310, 2370, 1920, 390}, "Label22", "Format", label(2415)),
             box("TxtGrabacion", "Grabacion", {5310, 2820, 1920, 390}, "Label23", "Recording", label(2865)),
             box("TxtRecopilacion", "Recopilacion", {8550, 2520, 1305, 390}),
             box("TxtEdicion", "Edicion", {8550, 2970, 1305, 390}),
             notes({4740, 3900, 5130, 3675}, "Label26", "Notes", {3360, 3945, 1245, 330}),
             small(box("TxtEmplazamiento", "Emplazamiento", {7500, 7635, 2355, 285}, "Label27", "Location",
                       {6150, 7665, 1215, 210})),
             picture()},
            {"TxtDiscografica", "TxtNumeroCatalogo"}));
        k.back().idVariable = ShowIdVariable::Soporte;
        k.back().clearIdentifierOnRefuse = false;
        // With a width of 315 each circle runs from 8085 to 8400 and stays clear of its box, which
        // starts at 8550.
        k.back().extraLabels = {circled("Label24", "P", {8175, 2580, 180, 330}, 8085, 2565),
                                circled("Label25", "C", {8160, 3030, 180, 330}, 8085, 3015)};
    }

    // Records II.
    {
        // The group number of these kinds comes from their description in describe, not from their
        // place in this list.
        k.push_back(kind(
            "Instrumento", "CargaReg2MosInstrumento", {5400, 7080, 735, 255},
            {namePart(box("TxtInstrumento", "Instrumento", {6555, 720, 3300, 390}, "Label14", "Instrument",
                          {4710, 765, 1695, 330})),
             namePart(box("TxtConstructor", "Constructor", {6555, 1170, 3300, 390}, "Label15", "Maker",
                          {4710, 1215, 1695, 330})),
             box("TxtModelo", "Modelo", {6555, 1620, 3300, 390}, "Label16", "Model - Type",
                 {4710, 1665, 1695, 330}),
             box("TxtSiglo", "Siglo", {6555, 2250, 675, 390}, "Label17", "Century", {4710, 2295, 1695, 330}),
             box("TxtFecha", "Fecha", {9180, 2250, 675, 390}, "Label18", "Date", {7830, 2295, 1200, 330}),
             leftLabel(notes({4740, 3360, 5130, 4215}, "Label19", "Notes", {4755, 3015, 1695, 330})),
             picture()},
            {"TxtInstrumento", "TxtConstructor"}));
    }
    // The column of the name box is Entidad, not the kind's name, unlike the two kinds that
    // follow.
    k.push_back(kind("Agrupacion", "CargaReg2MosAgrupacion", {5640, 6600, 735, 255},
                     placeFields("TxtEntidad", "Entidad", "Entity"), {"TxtEntidad"}));
    k.push_back(kind("Evento", "CargaReg2MosEvento", {5880, 6360, 735, 255},
                     placeFields("TxtEvento", "Evento", "Event"), {"TxtEvento"}));
    k.push_back(kind("Escenario", "CargaReg2MosEscenario", {5880, 6240, 735, 255},
                     placeFields("TxtEscenario", "Escenario", "Scenario"), {"TxtEscenario"}));
    {
        // TxtEmplazamiento lies at 7635, under the notes that end at 7575, and so uses the small
        // type.
        k.push_back(kind(
            "Publicacion", "CargaReg2MosPublicacion", {5520, 6480, 735, 255},
            {namePart(box("TxtTitulo", "Titulo", {4755, 345, 5100, 390}, "Label14", "Title",
                          {3360, 390, 1245, 330})),
             box("TxtAutor", "Autor", {4755, 795, 5100, 390}, "Label15", "Author", {3360, 840, 1245, 330}),
             box("TxtFormato", "Formato", {4755, 1290, 1830, 390}, "Label16", "Format",
                 {3360, 1335, 1245, 330}),
             box("TxtTema", "Tema", {7665, 1290, 2190, 390}, "Label17", "Subject", {6705, 1335, 810, 330}),
             box("TxtISBN", "ISBN", {4755, 1785, 5100, 390}, "Label18", "Id. - ISBN",
                 {3360, 1830, 1245, 330}),
             noFocusRule(box("TxtEditorial", "Editorial", {4755, 2235, 3480, 390}, "Label19", "Publishers",
                             {3360, 2280, 1245, 330})),
             box("TxtFecha", "Fecha", {9180, 2415, 675, 390}, "Label20", "Date", {8280, 2460, 750, 330}),
             notes({4740, 3360, 5130, 4215}, "Label21", "Notes", {3360, 3405, 1245, 330}),
             noFocusRule(small(box("TxtEmplazamiento", "Emplazamiento", {7500, 7635, 2355, 285}, "Label22",
                                   "Location", {6150, 7665, 1215, 210}))),
             picture()},
            {"TxtTitulo"}));
    }
    {
        // TxtFrecuencia ends at 4755 + 2100 = 6855, which leaves room for the unit label at 7005.
        k.push_back(kind(
            "Emisora", "CargaReg2MosEmisora", {5520, 6240, 735, 255},
            {namePart(box("TxtEmisora", "Emisora", {4755, 720, 5100, 390}, "Label14", "Station",
                          {3360, 765, 1245, 330})),
             box("TxtMedio", "Medio", {4755, 1170, 1560, 390}, "Label15", "Media", {3360, 1215, 1245, 330}),
             box("TxtPais", "Pais", {7305, 1170, 2550, 390}, "Label16", "Country", {6345, 1215, 810, 330}),
             box("TxtZona", "Zona", {4755, 1665, 5100, 390}, "Label17", "Zone", {3360, 1710, 1245, 330}),
             box("TxtFrecuencia", "Frecuencia", {4755, 2115, 2100, 390}, "Label18", "Frequency",
                 {3360, 2160, 1245, 330}),
             box("TxtFecha", "Fecha", {9180, 2295, 675, 390}, "Label20", "Date", {8280, 2340, 750, 330}),
             notes({4740, 3360, 5130, 4215}, "Label21", "Notes", {3360, 3405, 1245, 330}), picture()},
            {"TxtEmisora"}));
        // The unit is a label apart and never part of the text in TxtFrecuencia.
        ShowExtraLabel mhz;
        mhz.name = "Label19";
        mhz.caption = "MHz";
        mhz.rect = {7005, 2160, 600, 330};
        mhz.align = Qt::AlignLeft;
        k.back().extraLabels = {mhz};
    }
    {
        // The date box is the lowest of the one-line boxes; it ends at 3045, still above the notes
        // at 3360.
        k.push_back(kind(
            "Internet", "CargaReg2MosInternet", {5520, 6240, 735, 255},
            {namePart(box("TxtTitulo", "Titulo", {4755, 720, 5100, 390}, "Label14", "Title",
                          {3360, 765, 1245, 330})),
             box("TxtUrl", "Url", {4755, 1170, 5100, 390}, "Label15", "URL", {3360, 1215, 1245, 330}),
             box("TxtEMail", "EMail", {4755, 1620, 5100, 390}, "Label16", "E-Mail", {3360, 1665, 1245, 330}),
             box("TxtTema", "Tema", {4755, 2115, 5100, 390}, "Label17", "Subject", {3360, 2160, 1245, 330}),
             box("TxtFecha", "Fecha", {9180, 2655, 675, 390}, "Label18", "Date", {8280, 2700, 750, 330}),
             notes({4740, 3360, 5130, 4215}, "Label19", "Notes", {3360, 3405, 1245, 330}), picture()},
            {"TxtTitulo"}));
    }
    return k;
}

// What the window takes from its kind's description: its window number, each field's column and the data
// control.
void describe(ShowKind& k) {
    // The table name is the key to the kind's description, so it must be one that Kinds knows.
    k.def = Kinds::byTable(k.table);
    // Stops a wrong table name here, before def is dereferenced below. The exception leaves all()
    // without a finished table, and the next call would build it again.
    if (!k.def) throw std::logic_error(("no kind " + k.table).toStdString());
    k.number = windowNumber(*k.def, Family::ShowEdit);
    k.group = k.def->group;
    k.dataIndex = k.def->dataIndex;
    k.fieldsPerRecord = QString::number(k.def->fieldsPerRecord);
    // Each field keeps a pointer to its column's description, not a copy. The column is looked up
    // by the field's own column name, so the three name boxes of Orquesta get the same
    // description.
    for (ShowField& f : k.fields)
        f.def = &Kinds::column(k.table, f.column);
}

} // namespace

// Orquesta has eight entries but six rows, because its second and third name boxes do not write.
// Obra has fourteen entries and seventeen rows, the movements counting four.
int ShowKind::fieldCount() const {
    int n = 0;
    // The movements are tested first: writes() is true for them as well and would count them as
    // one row.
    for (const ShowField& f : fields)
        n += f.isMovements() ? 4 : (f.writes() ? 1 : 0);
    return n;
}

// The comparison is exact, case included. An empty name gives -1 instead of the first entry
// without a box, such as the picture or the type code.
int ShowKind::indexOfBox(const QString& name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].box.isEmpty() && fields[i].box == name) return static_cast<int>(i);
    return -1;
}

namespace ShowKinds {

const std::vector<ShowKind>& all() {
    // A local static is initialised once, even when several threads make the first call together.
    static const std::vector<ShowKind> table = [] {
        // describe runs on the finished list, so the order of the kinds in build has no effect on
        // their numbers.
        std::vector<ShowKind> k = build();
        for (ShowKind& kind : k)
            describe(kind);
        return k;
    }();
    return table;
}

// Searches the whole table, since the numbers have a gap between the two groups and cannot serve
// as an index. The pointer refers to the static table and must not be deleted.
const ShowKind* byNumber(int number) {
    for (const ShowKind& k : all())
        if (k.number == number) return &k;
    return nullptr;
}

} // namespace ShowKinds
