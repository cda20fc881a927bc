/*
 * Builds a fixed table that describes each record kind of two groups: its table, its place among
 * the data controls and tabs, its columns, and the facts of its Select window. The table is
 * assembled on the first call of Kinds::all() and stays constant from then on, so the pointers and
 * references handed out by the lookups last as long as the program. The lookups scan it linearly
 * by table name, data index or tab. The KindDef methods then derive lists from per-column marks: a
 * chosen number puts a column in the list items, a memo name in the pending input, an identifier
 * flag among the identifiers.
 */
#include "kinds.h"

#include <algorithm>
#include <stdexcept>

namespace {

using VK = ValueKind;

// Key and link columns are never typed, listed or kept as pending input.
ColumnDef key(const QString& name, const QString& box) {
    // The memo is left out here, which is what keeps a key out of pending(). Designated
    // initialisers must follow the order in which ColumnDef declares its members, so moving a
    // member there means moving it in each initialiser below.
    return {.name = name, .boundBox = box, .kind = VK::Key};
}
// A link has no memo either. Its identifier flag is passed as true in one place, the IdSoporte
// column of the Recording, so identifierColumns() names the format link for that kind.
ColumnDef link(const QString& name, const QString& box, bool identifier = false) {
    return {.name = name, .boundBox = box, .kind = VK::LinkId, .identifier = identifier};
}
// The column name, kind, length limit and label are the same wherever this helper is used; the
// box, memo name and list position differ. The Recording writes out its notes column by hand,
// because it has neither memo nor list position, so a change of the 25000 limit has to be made
// there too.
ColumnDef notes(const QString& box, const QString& memo, int chosen) {
    return {.name = "Notas",
            .boundBox = box,
            .kind = VK::Notes,
            .maxLength = 25000,
            .label = "Notes",
            .memo = memo,
            .chosen = chosen};
}
// No length limit is set for a picture. In the kinds that use this helper the picture takes the
// highest chosen number, so a column added to the list before it means raising this number and the
// kind's chosenFields.
ColumnDef picture(const QString& box, const QString& memo, int chosen) {
    return {.name = "Imagen",
            .boundBox = box,
            .kind = VK::Picture,
            .label = "Image",
            .memo = memo,
            .chosen = chosen};
}

// Composer and Conductor share their columns.
std::vector<ColumnDef> personColumns(const QString& keyName, const QString& p, const QString& a) {
    // The box prefix and the memo suffix are separate arguments because they need not agree: the
    // Composer passes "BDReg1Com" and "Comp", which gives the box BDReg1ComNom beside the memo
    // MemoCompNombre. The Conductor passes "BDReg1Dir" and "Dir", giving BDReg1DirNom and
    // MemoDirNombre. The key column's name is an argument as well, since one table calls it Id and
    // the other IdDirector.
    const QString m = "Memo" + a;
    return {key(keyName, p + "Id"),
            {.name = "Nombre",
             .boundBox = p + "Nom",
             .maxLength = 50,
             .label = "Name",
             .memo = m + "Nombre",
             .chosen = 0},
            {.name = "Apellidos",
             .boundBox = p + "Ape",
             .identifier = true,
             .maxLength = 50,
             .label = "Surname",
             .memo = m + "Apellidos",
             .chosen = 1},
            {.name = "Fecha1",
             .boundBox = p + "Fe1",
             .kind = VK::Number,
             .maxLength = 4,
             .label = "Date 1",
             .memo = m + "Fecha1",
             .chosen = 2},
            {.name = "Fecha2",
             .boundBox = p + "Fe2",
             .kind = VK::Number,
             .maxLength = 4,
             .label = "Date 2",
             .memo = m + "Fecha2",
             .chosen = 3},
            notes(p + "Not", m + "Notas", 4),
            picture(p + "Ima", m + "Imagen", 5)};
}

// Grouping, Event and Scenario share their shape.
std::vector<ColumnDef> placeColumns(const QString& first, const QString& firstBox, const QString& label,
                                    const QString& p, const QString& a) {
    // The first column is the one that differs between the three kinds, and it is their
    // identifier. Its memo is built from the column name but its box from firstBox: "Entidad" with
    // "Ent" for the Grouping gives the memo MemoAgrEntidad and the box BDReg2AgrEnt. The remaining
    // names differ only by their prefixes.
    const QString m = "Memo" + a;
    return {{.name = first,
             .boundBox = p + firstBox,
             .identifier = true,
             .maxLength = 75,
             .label = label,
             .memo = m + first,
             .chosen = 0},
            {.name = "Ciudad",
             .boundBox = p + "Ciu",
             .maxLength = 75,
             .label = "City",
             .memo = m + "Ciudad",
             .chosen = 1},
            {.name = "Pais",
             .boundBox = p + "Pai",
             .maxLength = 50,
             .label = "Country",
             .memo = m + "Pais",
             .chosen = 2},
            {.name = "Fecha",
             .boundBox = p + "Fec",
             .kind = VK::Number,
             .maxLength = 4,
             .label = "Date",
             .memo = m + "Fecha",
             .chosen = 3},
            {.name = "Actividad",
             .boundBox = p + "Act",
             .maxLength = 75,
             .label = "Activity",
             .memo = m + "Actividad",
             .chosen = 4},
            notes(p + "Not", m + "Notas", 5),
            picture(p + "Ima", m + "Imagen", 6)};
}

// Select items: columns under their own labels.
std::vector<SelectItem> items(std::initializer_list<const char*> columns) {
    // Each item gets a column name and nothing else; label and typeCode stay at their defaults.
    // The order of the arguments becomes the order of the items, so inserting a column in a list
    // shifts the positions of those after it.
    std::vector<SelectItem> out;
    for (const char* c : columns)
        out.push_back({.column = c});
    return out;
}

// The sort items of a Select window are its filter items but the notes.
SelectFacts withSorts(SelectFacts f) {
    // The items are copied whole, so a label or typeCode set on a filter carries over to its sort.
    // Leaving out the notes shifts what follows them: in the Work, Autor is filter 14 but sort 13,
    // counted from 0, and Emplazamiento moves from 9 to 8 in the Format and from 8 to 7 in the
    // Publication. A position in one list must therefore not be used in the other. The function
    // appends, so the facts passed in must have no sorts yet.
    for (const SelectItem& i : f.filters)
        if (i.column != QLatin1String("Notas")) f.sorts.push_back(i);
    return f;
}

// Composer and Conductor share their Select fields.
SelectFacts personSelect(const QString& title) {
    // The value limit of 50 is the largest maxLength among the filtered columns other than the
    // notes, and the other Select windows with filters keep the same rule. The diagram fields
    // repeat the six labels of personColumns() in chosen order, so the two need to change
    // together.
    return withSorts({.title = title,
                      .valueMaxLength = 50,
                      .filters = items({"Nombre", "Apellidos", "Fecha1", "Fecha2", "Notas"}),
                      .diagramFields = {"Name", "Surname", "Date 1", "Date 2", "Notes", "Image"}});
}

// Grouping, Event and Scenario too.
SelectFacts placeSelect(const QString& title, const char* first, bool listFirst) {
    // The column name in first must be the one given to placeColumns() for the same kind, as
    // "Entidad" is for the Grouping; nothing here compares them. It is a const char* because
    // items() takes a list of that type, into which a QString would not convert.
    return withSorts({.title = title,
                      .valueMaxLength = 75,
                      .filters = items({first, "Ciudad", "Pais", "Fecha", "Actividad", "Notas"}),
                      .listFirstInTabOrder = listFirst});
}

// Several numbers in an entry must agree by hand, as nothing checks them. The dataIndex is unique
// within its group and counts up from 0, and the frame name is that index plus one, so data index
// 3 has Frame4. The chosen numbers of a kind run from 0 without gaps or repeats, and chosenFields
// is their count; the Recording counts its linkedItems instead. Box names start with the kind's
// boundBoxPrefix. A new data control also changes dataControlCount().
std::vector<KindDef> build() {
    // The entries are appended in order of group and dataIndex, and all(), kinds() and the lookups
    // keep that order. Where more than one entry could match, the lookups return the first.
    std::vector<KindDef> k;
    // Records I, in data-control order.
    k.push_back({.table = "Compositor",
                 .englishName = "Composer",
                 .group = 1,
                 .dataIndex = 0,
                 .tabIndex = 0,
                 .keyColumn = "Id",
                 .fieldsPerRecord = 6,
                 .abbreviation = "Comp",
                 .boundBoxPrefix = "BDReg1Com",
                 .frame = "Frame1",
                 .frameCaption = "Composer",
                 .columns = personColumns("Id", "BDReg1Com", "Comp"),
                 .chosenFields = 6,
                 .select = personSelect("Composer")});
    {
        // The braces around this kind and others like it limit p, m and select to one entry, so
        // the same short names can be used again for the next kind without one prefix leaking into
        // another.
        const QString p = "BDReg1Obra", m = "MemoObra";
        // Fifteen filters give fourteen sorts. The picture is the one list column that is not a
        // filter. The names are plain text here and are not compared with the columns below, so
        // renaming a column means changing it in both places.
        const SelectFacts select =
            withSorts({.title = "Work",
                       .valueMaxLength = 75,
                       .filters = items({"Nombre", "Numero", "Tonalidad", "Opus", "NumeroOpus", "Catalogo",
                                         "NumeroCatalogo", "Fecha1", "Fecha2", "Subtitulo", "Movimientos",
                                         "TiempoTotal", "NumeroMovimientos", "Notas", "Autor"})});
        // A memo name cannot be worked out from the column name: Nombre has the memo MemoObraObra,
        // so it has to be read from the column. Movimientos names its partner TiempoMovimientos
        // through durationsColumn, and that text must stay equal to the partner's column name. The
        // partner has no label, memo or chosen number of its own. TiempoTotal and
        // NumeroMovimientos are numbers but not years, so both set listAs to override what
        // listCell() would choose. Nombre and Autor together are the identifiers.
        k.push_back({.table = "Obra",
                     .englishName = "Work",
                     .group = 1,
                     .dataIndex = 1,
                     .tabIndex = 1,
                     .keyColumn = "Id",
                     .fieldsPerRecord = 16,
                     .abbreviation = "Obra",
                     .boundBoxPrefix = p,
                     .frame = "Frame2",
                     .frameCaption = "Work",
                     .columns = {key("Id", p + "Id"),
                                 {.name = "Nombre",
                                  .boundBox = p + "Obr",
                                  .identifier = true,
                                  .maxLength = 75,
                                  .label = "Work",
                                  .memo = m + "Obra",
                                  .chosen = 0},
                                 {.name = "Numero",
                                  .boundBox = p + "Num",
                                  .maxLength = 15,
                                  .label = "No.",
                                  .memo = m + "Numero",
                                  .chosen = 1},
                                 {.name = "Tonalidad",
                                  .boundBox = p + "Ton",
                                  .maxLength = 35,
                                  .label = "Tonality",
                                  .memo = m + "Tonalidad",
                                  .chosen = 2},
                                 {.name = "Opus",
                                  .boundBox = p + "Opu",
                                  .maxLength = 15,
                                  .label = "Opus",
                                  .memo = m + "Opus",
                                  .chosen = 3},
                                 {.name = "NumeroOpus",
                                  .boundBox = p + "NOp",
                                  .maxLength = 15,
                                  .label = "Opus No.",
                                  .memo = m + "NumeroOpus",
                                  .chosen = 4},
                                 {.name = "Catalogo",
                                  .boundBox = p + "Cat",
                                  .maxLength = 15,
                                  .label = "Catalogue",
                                  .memo = m + "Catalogo",
                                  .chosen = 5},
                                 // The pending input of the catalogue number is spelt without its "u".
                                 {.name = "NumeroCatalogo",
                                  .boundBox = p + "NCa",
                                  .maxLength = 15,
                                  .label = "Catalogue No.",
                                  .memo = m + "NmeroCatalogo",
                                  .chosen = 6},
                                 {.name = "Fecha1",
                                  .boundBox = p + "Fe1",
                                  .kind = VK::Number,
                                  .maxLength = 4,
                                  .label = "Date 1",
                                  .memo = m + "Fecha1",
                                  .chosen = 7},
                                 {.name = "Fecha2",
                                  .boundBox = p + "Fe2",
                                  .kind = VK::Number,
                                  .maxLength = 4,
                                  .label = "Date 2",
                                  .memo = m + "Fecha2",
                                  .chosen = 8},
                                 {.name = "Subtitulo",
                                  .boundBox = p + "Sub",
                                  .maxLength = 75,
                                  .label = "Subtitle",
                                  .memo = m + "Subtitulo",
                                  .chosen = 9},
                                 // The movements are kept in the movement grid, not as pending input.
                                 {.name = "Movimientos",
                                  .boundBox = p + "Mov",
                                  .kind = VK::HashList,
                                  .label = "Movements",
                                  .chosen = 10,
                                  .listAs = ListCell::Movements,
                                  .durationsColumn = "TiempoMovimientos"},
                                 {.name = "TiempoMovimientos", .boundBox = p + "TMo", .kind = VK::HashList},
                                 {.name = "TiempoTotal",
                                  .boundBox = p + "TTo",
                                  .kind = VK::Number,
                                  .label = "Total Time",
                                  .memo = m + "TiempoTotal",
                                  .chosen = 11,
                                  .listAs = ListCell::TotalTime},
                                 {.name = "NumeroMovimientos",
                                  .boundBox = p + "NMo",
                                  .kind = VK::Number,
                                  .label = "No. of Movements",
                                  .memo = m + "NumeroMovimientos",
                                  .chosen = 12,
                                  .listAs = ListCell::Text},
                                 notes(p + "Not", m + "Notas", 13),
                                 {.name = "Autor",
                                  .boundBox = p + "Aut",
                                  .identifier = true,
                                  .maxLength = 50,
                                  .label = "Author",
                                  .memo = m + "Autor",
                                  .chosen = 14},
                                 picture(p + "Ima", m + "Imagen", 15)},
                     .chosenFields = 16,
                     .select = select});
    }
    // Data index and tab part company from here on in group 1: the Conductor has data index 2 but
    // tab 3, while the Orchestra has data index 3 and tab 2. Code that holds a tab number must go
    // through byTab() and read dataIndex from the result rather than use one number for the other.
    k.push_back({.table = "Director",
                 .englishName = "Conductor",
                 .group = 1,
                 .dataIndex = 2,
                 .tabIndex = 3,
                 .keyColumn = "IdDirector",
                 .fieldsPerRecord = 6,
                 .abbreviation = "Dir",
                 .boundBoxPrefix = "BDReg1Dir",
                 .frame = "Frame3",
                 .frameCaption = "Conductor",
                 .columns = personColumns("IdDirector", "BDReg1Dir", "Dir"),
                 .chosenFields = 6,
                 .select = personSelect("Conductor")});
    {
        // These prefixes serve the name boxes of one table that holds orchestras, ensembles and
        // choirs, told apart by the OrqGrpCor column.
        const QString p = "BDReg1Orq", m = "MemoOrq";
        // The filters are written out instead of using items(), since three of them share the
        // column Nombre and differ only in label and typeCode. An item of this window is therefore
        // not identified by its column alone. The six filters yield five sorts, and the three name
        // sorts keep their codes 1, 2 and 3. The diagram has seven fields although the kind lists
        // five columns, because the single name column is shown there as three.
        const SelectFacts select =
            withSorts({.title = "Orchestra-Ensemble",
                       .valueMaxLength = 75,
                       // The three name items filter the name and the type together.
                       .filters = {{.column = "Nombre", .label = "Orchestra", .typeCode = 1},
                                   {.column = "Nombre", .label = "Ensemble", .typeCode = 2},
                                   {.column = "Nombre", .label = "Choir", .typeCode = 3},
                                   {.column = "Genero"},
                                   {.column = "Fecha"},
                                   {.column = "Notas"}},
                       .diagramFields = {"Orquesta", "Grupo", "Coro", "Género", "Fecha", "Notas", "Imagen"},
                       .listFirstInTabOrder = false});
        // OrqGrpCor and Nombre are marked in opposite ways. The type code has a memo but no chosen
        // number or label, so it is in pending() and is given no place in the list. The name has a
        // chosen number but no memo, so listItems() returns it and pending() does not. The result
        // is five pending names, MemoOrqOrqGrpCor, MemoOrqGenero, MemoOrqFecha, MemoOrqNotas and
        // MemoOrqImagen, and code that walks them has to deal with the name separately.
        k.push_back(
            {.table = "Orquesta",
             .englishName = "Orchestra - Ensemble",
             .group = 1,
             .dataIndex = 3,
             .tabIndex = 2,
             .keyColumn = "IdOrquesta",
             .fieldsPerRecord = 5,
             .abbreviation = "Orq",
             .boundBoxPrefix = p,
             .frame = "Frame4",
             .frameCaption = "Orchestra",
             .columns = {key("IdOrquesta", p + "Id"),
                         {.name = "OrqGrpCor",
                          .boundBox = p + "OrGrpCor",
                          .kind = VK::TypeCode,
                          .memo = m + "OrqGrpCor"},
                         // The name is typed in one of three exclusive boxes, kept by the Add window itself.
                         {.name = "Nombre",
                          .boundBox = p + "Nom",
                          .identifier = true,
                          .maxLength = 75,
                          .label = "Name",
                          .chosen = 0},
                         {.name = "Genero",
                          .boundBox = p + "Gen",
                          .maxLength = 50,
                          .label = "Gender",
                          .memo = m + "Genero",
                          .chosen = 1},
                         {.name = "Fecha",
                          .boundBox = p + "Fec",
                          .kind = VK::Number,
                          .maxLength = 4,
                          .label = "Date",
                          .memo = m + "Fecha",
                          .chosen = 2},
                         notes(p + "Not", m + "Notas", 3),
                         picture(p + "Ima", m + "Imagen", 4)},
             .chosenFields = 5,
             .select = select});
    }
    {
        const QString p = "BDReg1Sop", m = "MemoSop";
        // Here the notes are not the last filter: Emplazamiento follows them, so its position
        // differs between the filters and the sorts made from them.
        const SelectFacts select = withSorts(
            {.title = "Format",
             .valueMaxLength = 70,
             .filters = items({"Discografica", "NumeroCatalogo", "Coleccion", "NumeroReferencia", "Formato",
                               "Grabacion", "Recopilacion", "Edicion", "Notas", "Emplazamiento"})});
        // Two columns are identifiers, so identifierColumns() returns Discografica and
        // NumeroCatalogo in that order. The column Grabacion is a text of this table and has
        // nothing but its name in common with the table Grabacion, so a column name has to be
        // looked up together with its table. Data index 4 goes with tab 5, the reverse of the
        // Performer.
        k.push_back({.table = "Soporte",
                     .englishName = "Format",
                     .group = 1,
                     .dataIndex = 4,
                     .tabIndex = 5,
                     .keyColumn = "Id",
                     .fieldsPerRecord = 11,
                     .abbreviation = "Sop",
                     .boundBoxPrefix = p,
                     .frame = "Frame5",
                     .frameCaption = "Format",
                     .columns = {key("Id", p + "Id"),
                                 {.name = "Discografica",
                                  .boundBox = p + "Dis",
                                  .identifier = true,
                                  .maxLength = 70,
                                  .label = "Record Company",
                                  .memo = m + "Discografica",
                                  .chosen = 0},
                                 {.name = "NumeroCatalogo",
                                  .boundBox = p + "NCa",
                                  .identifier = true,
                                  .maxLength = 70,
                                  .label = "Catalogue No.",
                                  .memo = m + "NumeroCatalogo",
                                  .chosen = 1},
                                 {.name = "Coleccion",
                                  .boundBox = p + "Col",
                                  .maxLength = 70,
                                  .label = "Collection",
                                  .memo = m + "Coleccion",
                                  .chosen = 2},
                                 {.name = "NumeroReferencia",
                                  .boundBox = p + "NRe",
                                  .maxLength = 70,
                                  .label = "No. - Reference",
                                  .memo = m + "NumeroReferencia",
                                  .chosen = 3},
                                 {.name = "Formato",
                                  .boundBox = p + "For",
                                  .maxLength = 30,
                                  .label = "Format",
                                  .memo = m + "Formato",
                                  .chosen = 4},
                                 {.name = "Grabacion",
                                  .boundBox = p + "Gra",
                                  .maxLength = 30,
                                  .label = "Recording",
                                  .memo = m + "Grabacion",
                                  .chosen = 5},
                                 {.name = "Recopilacion",
                                  .boundBox = p + "Rec",
                                  .maxLength = 20,
                                  .label = "( P )",
                                  .memo = m + "Recopilacion",
                                  .chosen = 6},
                                 {.name = "Edicion",
                                  .boundBox = p + "Edi",
                                  .maxLength = 20,
                                  .label = "( C )",
                                  .memo = m + "Edicion",
                                  .chosen = 7},
                                 notes(p + "Not", m + "Notas", 8),
                                 {.name = "Emplazamiento",
                                  .boundBox = p + "Emp",
                                  .maxLength = 50,
                                  .label = "Location",
                                  .memo = m + "Emplazamiento",
                                  .chosen = 9},
                                 picture(p + "Ima", m + "Imagen", 10)},
                     .chosenFields = 11,
                     .select = select});
    }
    {
        const QString p = "BDReg1Int", m = "MemoInt";
        // The values are limited to 50 characters, the length of the three text columns among the
        // filters; the two dates take 4.
        const SelectFacts select = withSorts(
            {.title = "Performer",
             .valueMaxLength = 50,
             .filters = items({"Nombre", "Apellidos", "Instrumento", "Fecha1", "Fecha2", "Notas"})});
        // The columns look like those of personColumns(), but Instrumento stands between the
        // surname and the dates and moves the later chosen numbers up by one: Fecha1 is 3 here and
        // 2 for a Composer. That is why the list is spelt out and the kind has seven list columns,
        // not six.
        k.push_back({.table = "Interprete",
                     .englishName = "Performer",
                     .group = 1,
                     .dataIndex = 5,
                     .tabIndex = 4,
                     .keyColumn = "IdInterprete",
                     .fieldsPerRecord = 7,
                     .abbreviation = "Int",
                     .boundBoxPrefix = p,
                     .frame = "Frame6",
                     .frameCaption = "Performer",
                     .columns = {key("IdInterprete", p + "Id"),
                                 {.name = "Nombre",
                                  .boundBox = p + "Nom",
                                  .maxLength = 50,
                                  .label = "Name",
                                  .memo = m + "Nombre",
                                  .chosen = 0},
                                 {.name = "Apellidos",
                                  .boundBox = p + "Ape",
                                  .identifier = true,
                                  .maxLength = 50,
                                  .label = "Surname",
                                  .memo = m + "Apellidos",
                                  .chosen = 1},
                                 {.name = "Instrumento",
                                  .boundBox = p + "Ins",
                                  .maxLength = 50,
                                  .label = "Instrument - Voice",
                                  .memo = m + "Instrumento",
                                  .chosen = 2},
                                 {.name = "Fecha1",
                                  .boundBox = p + "Fe1",
                                  .kind = VK::Number,
                                  .maxLength = 4,
                                  .label = "Date 1",
                                  .memo = m + "Fecha1",
                                  .chosen = 3},
                                 {.name = "Fecha2",
                                  .boundBox = p + "Fe2",
                                  .kind = VK::Number,
                                  .maxLength = 4,
                                  .label = "Date 2",
                                  .memo = m + "Fecha2",
                                  .chosen = 4},
                                 notes(p + "Not", m + "Notas", 5),
                                 picture(p + "Ima", m + "Imagen", 6)},
                     .chosenFields = 7,
                     .select = select});
    }
    // The Recording's list items come from the kinds it links as well as from its own columns.
    k.push_back({.table = "Grabacion",
                 .englishName = "Recording",
                 .group = 1,
                 .dataIndex = 6,
                 .tabIndex = 6,
                 .keyColumn = "IdGrabacion",
                 .fieldsPerRecord = 39,
                 .abbreviation = "Gra",
                 .boundBoxPrefix = "BDReg1Gra",
                 .frame = "Frame7",
                 .frameCaption = "Recording",
                 .columns = {key("IdGrabacion", "BDReg1GraId"),
                             link("IdCompositor", "BDReg1GraIdComp"),
                             link("IdObra", "BDReg1GraIdObr"),
                             link("IdSoporte", "BDReg1GraIdSop", true),
                             {.name = "Notas",
                              .boundBox = "BDReg1GraNot",
                              .kind = VK::Notes,
                              .maxLength = 25000,
                              .label = "Notes"}},
                 .chosenFields = 34,
                 .select = {.title = "Recording", .valueMaxLength = 75},
                 .linkedItems = {
                     {"Compositor", "Nombre", "COM Name", "COM Name"},
                     {"Compositor", "Apellidos", "COM Surname", "COM Surname"},
                     {"Compositor", "Fecha1", "COM Date 1", "COM Date 1"},
                     {"Compositor", "Fecha2", "COM Date 2", "COM Date 2"},
                     {"Obra", "Nombre", "WOR Work", "WOR Work"},
                     {"Obra", "Numero", "WOR No.", "WOR No."},
                     {"Obra", "Tonalidad", "WOR Tonality", "WOR Tonality"},
                     {"Obra", "Opus", "WOR Opus", "WOR Opus"},
                     {"Obra", "NumeroOpus", "WOR Opus No.", "WOR Opus No."},
                     {"Obra", "Catalogo", "WOR Catalogue", "WOR Catalogue"},
                     {"Obra", "NumeroCatalogo", "WOR Catalogue No.", "WOR Catalogue No."},
                     {"Obra", "Fecha1", "WOR Date 1", "WOR Date 1"},
                     {"Obra", "Fecha2", "WOR Date 2", "WOR Date 2"},
                     {"Obra", "Subtitulo", "WOR Subtitle", "WOR Subtitle"},
                     {"Obra", "Movimientos", "WOR Movements", "WOR Movements"},
                     {"Obra", "TiempoTotal", "WOR Total Time", "WOR Total Time"},
                     {"Obra", "NumeroMovimientos", "WOR No. of  Movements", "WOR No. of  Mov"},
                     {"Orquesta", "Nombre", "ORC Orc-Ens-Cho", "ORC Orc-Ens-Cho"},
                     {"Director", "Nombre", "CON Name", "CON Name"},
                     {"Director", "Apellidos", "CON Surname", "CON Surname"},
                     {"Interprete", "Nombre", "PER Name", "PER Name"},
                     {"Interprete", "Apellidos", "PER Surname", "PER Surname"},
                     {"Interprete", "Instrumento", "PER Instrument-Voice", "PER Ins-Voice"},
                     {"Soporte", "Discografica", "FOR Record Company", "FOR Rec Company"},
                     {"Soporte", "NumeroCatalogo", "FOR Catalogue No.", "FOR Catalogue No."},
                     {"Soporte", "Coleccion", "FOR Collection", "FOR Collection"},
                     {"Soporte", "NumeroReferencia", "FOR No.-Reference", "FOR No.-Reference"},
                     {"Soporte", "Formato", "FOR Format", "FOR Format"},
                     {"Soporte", "Grabacion", "FOR Recording", "FOR Recording"},
                     {"Soporte", "Recopilacion", "FOR ( P )", "FOR ( P )"},
                     {"Soporte", "Edicion", "FOR ( C )", "FOR ( C )"},
                     {"Soporte", "Emplazamiento", "FOR Location", "FOR Location"},
                     {"Grabacion", "Notas", "REC Notes", "REC Notes"},
                     {"Soporte", "Imagen", "", "FOR Image"},
                 }});
    // A recording row holds one composer, one work and one format in its own link columns, while
    // conductors, orchestras and performers are tied to it by rows of the three relation tables,
    // so one recording can have several of each. The link columns carry the names of the key
    // columns of the tables they join, here IdGrabacion and IdDirector. A relation has no tab,
    // shown by -1, and no memo, identifier or Select facts, so pending() and identifierColumns()
    // return empty lists for it.
    k.push_back({.table = "RelacionDirector",
                 .group = 1,
                 .dataIndex = 7,
                 .tabIndex = -1,
                 .boundBoxPrefix = "BDReg1RD",
                 .frame = "Frame8",
                 .frameCaption = "Registros 1 | Relacion Director",
                 .columns = {link("IdGrabacion", "BDReg1RDIdGra"), link("IdDirector", "BDReg1RDIdDir")}});
    // The box names spell out the whole column name here, as in BDReg1ROIdGrabacion, whereas the
    // conductor relation shortens it to BDReg1RDIdGra. The names cannot be formed by one pattern,
    // so look them up through the column.
    k.push_back(
        {.table = "RelacionOrquesta",
         .group = 1,
         .dataIndex = 8,
         .tabIndex = -1,
         .boundBoxPrefix = "BDReg1RO",
         .frame = "Frame9",
         .frameCaption = "Registros 1 | Relacion Orquesta",
         .columns = {link("IdGrabacion", "BDReg1ROIdGrabacion"), link("IdOrquesta", "BDReg1ROIdOrquesta")}});
    // This is the last data control of group 1. Its index 9 makes ten controls, 0 to 9, the number
    // that dataControlCount() returns for the group.
    k.push_back({.table = "RelacionInterprete",
                 .group = 1,
                 .dataIndex = 9,
                 .tabIndex = -1,
                 .boundBoxPrefix = "BDReg1RI",
                 .frame = "Frame10",
                 .frameCaption = "Registros 1 | Relacion Interprete",
                 .columns = {link("IdGrabacion", "BDReg1RIIdGrabacion"),
                             link("IdInterprete", "BDReg1RIIdInterprete")}});

    // Records II: data-control order and tab order are the same.
    {
        // The kinds of group 2 differ from the main ones of group 1 in having no key column:
        // keyColumn is not set and no column is made by key(). Each has exactly one identifier,
        // its first column. Data indexes, tabs and frame names start again from the beginning, so
        // they mean something only together with the group.
        const QString p = "BDReg2Ins", m = "MemoIns";
        const SelectFacts select = withSorts(
            {.title = "Instrument",
             .valueMaxLength = 50,
             .filters = items({"Instrumento", "Constructor", "Modelo", "Siglo", "Fecha", "Notas"})});
        // Siglo is a number of at most two digits without a listAs, so listCell() treats it like
        // the four-digit Fecha and answers Year for both.
        k.push_back({.table = "Instrumento",
                     .englishName = "Instrument",
                     .group = 2,
                     .dataIndex = 0,
                     .tabIndex = 0,
                     .fieldsPerRecord = 7,
                     .abbreviation = "Ins",
                     .boundBoxPrefix = p,
                     .frame = "Frame1",
                     .frameCaption = "Instrument",
                     .columns = {{.name = "Instrumento",
                                  .boundBox = p + "Inst",
                                  .identifier = true,
                                  .maxLength = 50,
                                  .label = "Instrument",
                                  .memo = m + "Instrumento",
                                  .chosen = 0},
                                 {.name = "Constructor",
                                  .boundBox = p + "Con",
                                  .maxLength = 50,
                                  .label = "Maker",
                                  .memo = m + "Constructor",
                                  .chosen = 1},
                                 {.name = "Modelo",
                                  .boundBox = p + "Mod",
                                  .maxLength = 50,
                                  .label = "Model - Type",
                                  .memo = m + "Modelo",
                                  .chosen = 2},
                                 {.name = "Siglo",
                                  .boundBox = p + "Sig",
                                  .kind = VK::Number,
                                  .maxLength = 2,
                                  .label = "Century",
                                  .memo = m + "Siglo",
                                  .chosen = 3},
                                 {.name = "Fecha",
                                  .boundBox = p + "Fec",
                                  .kind = VK::Number,
                                  .maxLength = 4,
                                  .label = "Date",
                                  .memo = m + "Fecha",
                                  .chosen = 4},
                                 notes(p + "Not", m + "Notas", 5),
                                 picture(p + "Ima", m + "Imagen", 6)},
                     .chosenFields = 7,
                     .select = select});
    }
    // "Entidad" is passed twice, to the columns and to the Select facts, and both must name the
    // same column. The seven columns that placeColumns() makes, numbered 0 to 6, account for the
    // value of chosenFields.
    k.push_back({.table = "Agrupacion",
                 .englishName = "Grouping",
                 .group = 2,
                 .dataIndex = 1,
                 .tabIndex = 1,
                 .fieldsPerRecord = 7,
                 .abbreviation = "Agr",
                 .boundBoxPrefix = "BDReg2Agr",
                 .frame = "Frame2",
                 .frameCaption = "Grouping",
                 .columns = placeColumns("Entidad", "Ent", "Entity", "BDReg2Agr", "Agr"),
                 .chosenFields = 7,
                 .select = placeSelect("Grouping", "Entidad", false)});
    // The table and its first column are both called Evento, and the box of that column repeats
    // the abbreviation: BDReg2Eve plus Eve gives BDReg2EveEve. Unlike the Grouping, this kind sets
    // listFirstInTabOrder to true.
    k.push_back({.table = "Evento",
                 .englishName = "Event",
                 .group = 2,
                 .dataIndex = 2,
                 .tabIndex = 2,
                 .fieldsPerRecord = 7,
                 .abbreviation = "Eve",
                 .boundBoxPrefix = "BDReg2Eve",
                 .frame = "Frame3",
                 .frameCaption = "Event",
                 .columns = placeColumns("Evento", "Eve", "Event", "BDReg2Eve", "Eve"),
                 .chosenFields = 7,
                 .select = placeSelect("Event", "Evento", true)});
    // The first column again shares the table's name, so its memo is MemoEscEscenario and its box
    // BDReg2EscEsc.
    k.push_back({.table = "Escenario",
                 .englishName = "Scenario",
                 .group = 2,
                 .dataIndex = 3,
                 .tabIndex = 3,
                 .fieldsPerRecord = 7,
                 .abbreviation = "Esc",
                 .boundBoxPrefix = "BDReg2Esc",
                 .frame = "Frame4",
                 .frameCaption = "Scenario",
                 .columns = placeColumns("Escenario", "Esc", "Scenario", "BDReg2Esc", "Esc"),
                 .chosenFields = 7,
                 .select = placeSelect("Scenario", "Escenario", true)});
    {
        const QString p = "BDReg2Pub", m = "MemoPub";
        // Emplazamiento comes after the notes, as it does in the Format, so its filter position 8
        // becomes sort position 7.
        const SelectFacts select =
            withSorts({.title = "Publication - Video",
                       .valueMaxLength = 75,
                       .filters = items({"Titulo", "Autor", "Formato", "Tema", "ISBN", "Editorial", "Fecha",
                                         "Notas", "Emplazamiento"})});
        // The ten list columns include the notes at 7 and the location at 8, in front of the
        // picture at 9. Text limits vary from 30 to 75, and the Select window takes the largest of
        // them.
        k.push_back({.table = "Publicacion",
                     .englishName = "Publication - Video",
                     .group = 2,
                     .dataIndex = 4,
                     .tabIndex = 4,
                     .fieldsPerRecord = 10,
                     .abbreviation = "Pub",
                     .boundBoxPrefix = p,
                     .frame = "Frame5",
                     .frameCaption = "Publication",
                     .columns = {{.name = "Titulo",
                                  .boundBox = p + "Tit",
                                  .identifier = true,
                                  .maxLength = 75,
                                  .label = "Title",
                                  .memo = m + "Titulo",
                                  .chosen = 0},
                                 {.name = "Autor",
                                  .boundBox = p + "Aut",
                                  .maxLength = 75,
                                  .label = "Author",
                                  .memo = m + "Autor",
                                  .chosen = 1},
                                 {.name = "Formato",
                                  .boundBox = p + "For",
                                  .maxLength = 30,
                                  .label = "Format",
                                  .memo = m + "Formato",
                                  .chosen = 2},
                                 {.name = "Tema",
                                  .boundBox = p + "Tem",
                                  .maxLength = 35,
                                  .label = "Subject",
                                  .memo = m + "Tema",
                                  .chosen = 3},
                                 {.name = "ISBN",
                                  .boundBox = p + "ISB",
                                  .maxLength = 75,
                                  .label = "Id. - ISBN",
                                  .memo = m + "ISBN",
                                  .chosen = 4},
                                 {.name = "Editorial",
                                  .boundBox = p + "Edi",
                                  .maxLength = 50,
                                  .label = "Publishers",
                                  .memo = m + "Editorial",
                                  .chosen = 5},
                                 {.name = "Fecha",
                                  .boundBox = p + "Fec",
                                  .kind = VK::Number,
                                  .maxLength = 4,
                                  .label = "Date",
                                  .memo = m + "Fecha",
                                  .chosen = 6},
                                 notes(p + "Not", m + "Notas", 7),
                                 {.name = "Emplazamiento",
                                  .boundBox = p + "Emp",
                                  .maxLength = 50,
                                  .label = "Location",
                                  .memo = m + "Emplazamiento",
                                  .chosen = 8},
                                 picture(p + "Ima", m + "Imagen", 9)},
                     .chosenFields = 10,
                     .select = select});
    }
    {
        const QString p = "BDReg2Emi", m = "MemoEmi";
        // Seven filters and six sorts; the notes are last, so the positions of the other columns
        // are the same in both lists.
        const SelectFacts select = withSorts(
            {.title = "Station",
             .valueMaxLength = 75,
             .filters = items({"Emisora", "Medio", "Pais", "Zona", "Frecuencia", "Fecha", "Notas"})});
        // The identifier column has the same name as its table, so Kinds::column() is called with
        // "Emisora" for both arguments to reach it.
        k.push_back({.table = "Emisora",
                     .englishName = "Station",
                     .group = 2,
                     .dataIndex = 5,
                     .tabIndex = 5,
                     .fieldsPerRecord = 8,
                     .abbreviation = "Emi",
                     .boundBoxPrefix = p,
                     .frame = "Frame6",
                     .frameCaption = "Station",
                     .columns = {{.name = "Emisora",
                                  .boundBox = p + "Emi",
                                  .identifier = true,
                                  .maxLength = 75,
                                  .label = "Station",
                                  .memo = m + "Emisora",
                                  .chosen = 0},
                                 {.name = "Medio",
                                  .boundBox = p + "Med",
                                  .maxLength = 25,
                                  .label = "Media",
                                  .memo = m + "Medio",
                                  .chosen = 1},
                                 {.name = "Pais",
                                  .boundBox = p + "Pai",
                                  .maxLength = 50,
                                  .label = "Country",
                                  .memo = m + "Pais",
                                  .chosen = 2},
                                 {.name = "Zona",
                                  .boundBox = p + "Zon",
                                  .maxLength = 75,
                                  .label = "Zone",
                                  .memo = m + "Zona",
                                  .chosen = 3},
                                 {.name = "Frecuencia",
                                  .boundBox = p + "Fre",
                                  .maxLength = 30,
                                  .label = "Frequency",
                                  .memo = m + "Frecuencia",
                                  .chosen = 4},
                                 {.name = "Fecha",
                                  .boundBox = p + "Fec",
                                  .kind = VK::Number,
                                  .maxLength = 4,
                                  .label = "Date",
                                  .memo = m + "Fecha",
                                  .chosen = 5},
                                 notes(p + "Not", m + "Notas", 6),
                                 picture(p + "Ima", m + "Imagen", 7)},
                     .chosenFields = 8,
                     .select = select});
    }
    {
        // The Performer in group 1 has the same abbreviation and the same memo prefix, so
        // MemoIntNotas and MemoIntImagen name a column in both kinds. A memo name therefore
        // identifies a column only together with its kind. The box names do not clash, because
        // their prefixes carry the group: BDReg1Int and BDReg2Int.
        const QString p = "BDReg2Int", m = "MemoInt";
        // The filter says Url where the column below is called URL. KindDef::column() ignores case
        // and still finds it; an exact comparison of the two names would not. This is the one
        // Select window that sets rewriteNumbers.
        const SelectFacts select =
            withSorts({.title = Kinds::InternetName,
                       .valueMaxLength = 75,
                       // The condition text spells the address column Url.
                       .filters = items({"Titulo", "Url", "EMail", "Tema", "Fecha", "Notas"}),
                       .rewriteNumbers = true});
        // Three spellings of one field meet here: the column URL, the memo MemoIntUrl and the box
        // BDReg2IntUrl. The memo and box are matched by their own exact text, so they should not
        // be made uniform without changing whatever uses them.
        k.push_back({.table = "Internet",
                     .englishName = Kinds::InternetName,
                     .group = 2,
                     .dataIndex = 6,
                     .tabIndex = 6,
                     .fieldsPerRecord = 7,
                     .abbreviation = "Int",
                     .boundBoxPrefix = p,
                     .frame = "Frame7",
                     .frameCaption = "Internet",
                     .columns = {{.name = "Titulo",
                                  .boundBox = p + "Tit",
                                  .identifier = true,
                                  .maxLength = 75,
                                  .label = "Title",
                                  .memo = m + "Titulo",
                                  .chosen = 0},
                                 {.name = "URL",
                                  .boundBox = p + "Url",
                                  .maxLength = 75,
                                  .label = "URL",
                                  .memo = m + "Url",
                                  .chosen = 1},
                                 {.name = "EMail",
                                  .boundBox = p + "EMa",
                                  .maxLength = 75,
                                  .label = "E-Mail",
                                  .memo = m + "EMail",
                                  .chosen = 2},
                                 {.name = "Tema",
                                  .boundBox = p + "Tem",
                                  .maxLength = 75,
                                  .label = "Subject",
                                  .memo = m + "Tema",
                                  .chosen = 3},
                                 {.name = "Fecha",
                                  .boundBox = p + "Fec",
                                  .kind = VK::Number,
                                  .maxLength = 4,
                                  .label = "Date",
                                  .memo = m + "Fecha",
                                  .chosen = 4},
                                 notes(p + "Not", m + "Notas", 5),
                                 picture(p + "Ima", m + "Imagen", 6)},
                     .chosenFields = 7,
                     .select = select});
    }
    return k;
}

} // namespace

// Case is ignored, so "url" and "Url" both find the column URL. The result is null for an unknown
// name and otherwise points into this KindDef's own columns: it stays valid while that object
// lives and its columns are not changed. For a KindDef from all() or kinds() that is the life of
// the program.
const ColumnDef* KindDef::column(const QString& name) const {
    for (const auto& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Unlike column(), this compares with exact case, and it takes the full box name with its prefix,
// such as BDReg1SopNCa and not NCa. Since the prefix belongs to one kind, asking another kind for
// the same box gives null.
const ColumnDef* KindDef::columnByBoundBox(const QString& box) const {
    for (const auto& c : columns)
        if (c.boundBox == box) return &c;
    return nullptr;
}

// An explicit listAs wins; otherwise the value kind decides. The Work shows why both are needed:
// its Fecha1 is a plain number and becomes Year, while TiempoTotal and NumeroMovimientos are
// numbers too but ask for TotalTime and Text. A new number column that is not a year needs a
// listAs, or it will be listed as one.
ListCell ColumnDef::listCell() const {
    if (listAs) return *listAs;
    switch (kind) {
    case ValueKind::Number:
        return ListCell::Year;
    case ValueKind::Notes:
        return ListCell::Notes;
    case ValueKind::Picture:
        return ListCell::Picture;
    // Keys, links, type codes and hash lists end up here as well as ordinary text. Movimientos
    // avoids this through its listAs. A value kind added later would also be treated as text
    // without any warning from the switch.
    default:
        return ListCell::Text;
    }
}

// A column takes part when its chosen number is 0 or more, and the result follows those numbers
// rather than the column order. The Recording is a special case: none of its columns sets a chosen
// number, and its 34 list entries, the value of its chosenFields, are in linkedItems, each naming
// a table and a column. The pointers refer to this object's columns, so do not call this on a
// temporary KindDef and keep the result.
std::vector<const ColumnDef*> KindDef::listItems() const {
    std::vector<const ColumnDef*> items;
    for (const auto& c : columns)
        if (c.chosen >= 0) items.push_back(&c);
    // std::sort gives no fixed order to equal elements, so the result is definite only because no
    // two columns of a kind share a chosen number. In the present table the columns already stand
    // in that order; the sort lets a column be moved without changing the list.
    std::sort(items.begin(), items.end(),
              [](const ColumnDef* a, const ColumnDef* b) { return a->chosen < b->chosen; });
    return items;
}

// An empty memo is the mark of a column without pending input. That drops the keys and links, the
// two movement columns of the Work, the orchestra's name and the notes of the Recording. The names
// come in column order, so for the Composer the list starts with MemoCompNombre and
// MemoCompApellidos and ends with MemoCompImagen, six in all. Positions in it need not match
// chosen numbers.
QStringList KindDef::pending() const {
    QStringList out;
    for (const auto& c : columns)
        if (!c.memo.isEmpty()) out << c.memo;
    return out;
}

// The names come in column order. A Work gives Nombre and Autor, a Composer just Apellidos, and a
// Recording IdSoporte, which is a link and not a text. Callers must be ready for one name, two, or
// none, as with the relation tables.
QStringList KindDef::identifierColumns() const {
    QStringList out;
    for (const auto& c : columns)
        if (c.identifier) out << c.name;
    return out;
}

namespace Kinds {

// The local static is built once, on the first call, and C++ makes that initialisation safe when
// several threads arrive together. While it runs, build() must not call all() or a lookup that
// uses it, because entering the initialisation of the same static again is undefined behaviour.
const std::vector<KindDef>& all() {
    static const std::vector<KindDef> table = build();
    return table;
}

// This list is a second static made of copies, filled from all() without the entries for which
// isRelation() is true. The same kind thus exists at two addresses: a KindDef or ColumnDef pointer
// obtained here never equals one from byTable(), so compare table and column names instead. A
// position in this list is not a dataIndex either, since both groups follow one another in it.
const std::vector<KindDef>& kinds() {
    static const std::vector<KindDef> only = [] {
        std::vector<KindDef> out;
        for (const auto& k : all())
            if (!k.isRelation()) out.push_back(k);
        return out;
    }();
    return only;
}

// This searches the relation tables too and ignores case. The names are the Spanish table names,
// so "Work" finds nothing while "obra" finds the Work. An unknown name gives null, unlike byData()
// and byTab(), which throw.
const KindDef* byTable(const QString& table) {
    for (const auto& k : all())
        if (k.table.compare(table, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

// Both numbers are needed, because the indexes start from 0 in each group: index 3 is the
// Orchestra in group 1 and the Scenario in group 2. The relation tables can be reached this way,
// at 7 to 9 in group 1. A pair that does not exist throws std::out_of_range, so there is no null
// to test for.
const KindDef& byData(int group, int dataIndex) {
    for (const auto& k : all())
        if (k.group == group && k.dataIndex == dataIndex) return k;
    throw std::out_of_range("no data control with that index");
}

// In group 1 tab 2 leads to the Orchestra with data index 3, and tab 5 to the Format with data
// index 4; in group 2 the two numbers are equal. Pass real tab numbers from 0 to 6: the relation
// tables all carry -1, so that value in group 1 matches the first of them instead of throwing.
const KindDef& byTab(int group, int tabIndex) {
    for (const auto& k : all())
        if (k.group == group && k.tabIndex == tabIndex) return k;
    throw std::out_of_range("no kind with that tab");
}

// The counts are written out rather than taken from the table, so they must follow it: ten entries
// in group 1, including the three relations, and seven in group 2. A group other than 1 is
// answered as group 2. Valid data indexes run from 0 to the count minus one.
int dataControlCount(int group) {
    return group == 1 ? 10 : 7;
}

// This is for names fixed in the code, where a miss is a programming error: it throws
// std::logic_error instead of returning null. Use byTable() and KindDef::column() when the name
// may legitimately be absent.
const ColumnDef& column(const QString& table, const QString& name) {
    const KindDef* k = byTable(table);
    // The test of k comes first because byTable() may return null; an unknown table then leads to
    // the same exception as an unknown column, and its message names both parts, in the form "no
    // column Obra.Titulo".
    const ColumnDef* c = k ? k->column(name) : nullptr;
    if (!c) throw std::logic_error(("no column " + table + '.' + name).toStdString());
    return *c;
}

} // namespace Kinds
