#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The record kinds (BaseDatos): one description per kind and per column, the only place where a
// column's name, bound box, value kind, limits, pending input and list position are told. The windows
// of a kind keep only their own layout and refer to these columns by name. listedText is the one step
// from a listed column to its text, for the List - Print grids and the printed lines alike.

enum class ValueKind {
    Key,      // assigned by the database, never written by the program
    Text,     // free text
    Number,   // whole number (a year, a century, a count, seconds), 0 means none
    Notes,    // notes, at most 25,000 characters
    Picture,  // path of a picture file
    LinkId,   // key of a row of another table
    HashList, // items each followed by "#"
    TypeCode, // one-character code
};

// How a List - Print grid shows a listed column in a record's row.
enum class ListCell {
    Text,      // the field as stored
    Year,      // empty when the text's numeric value is 0, else as stored (years, centuries)
    Notes,     // the whole plain text, uncut
    Picture,   // no grid column: the picture becomes the row's thumbnail
    Movements, // a Work's movements, one line each with its duration (the durationsColumn)
    TotalTime, // a Work's total seconds as hh:mm:ss
};

struct ColumnDef {
    QString name{};     // as spelled in the database
    QString boundBox{}; // BDReg1ComNom and the like
    ValueKind kind = ValueKind::Text;
    bool identifier = false; // must not be blank when a record is saved or accepted
    int maxLength = 0;       // of its entry boxes; 0 when none
    QString label{};         // "Name", "Date 1": the column as the Select and List - Print windows name it
    QString memo{};          // pending input of the Add window, Memo<Abr><Field>; "" when none
    int chosen = -1; // its entry of CamposElegidos<Kind> (List - Print item order); -1 when not listed
    // Its cell in the List - Print grid when it is not the one of its value kind (listCell()).
    std::optional<ListCell> listAs{};
    QString durationsColumn{}; // Movements: the column of the movements' durations

    bool isNumeric() const {
        return kind == ValueKind::Key || kind == ValueKind::Number || kind == ValueKind::LinkId;
    }
    // Text as stored, a Number as a year, Notes uncut, the Picture as a thumbnail, unless listAs says.
    ListCell listCell() const;
};

// How a medium writes the listed columns of a record: the List - Print grid's cells (ListCells::Grid) and
// the printed line's pieces (PrintedFields::Pieces). Each rule gets the column's stored text.
struct ListedTextRules {
    QString (*text)(const QString& stored);   // a text or the notes
    QString (*number)(const QString& stored); // a Number column listed as text (the Work's movement count)
    QString (*year)(const QString& stored);   // ListCell::Year
    QString (*movements)(const QString& names, const QString& durations);
    QString (*totalTime)(const QString& stored);
};

// The text of listed column c of one record in a medium: read(name) gives the record's stored text of a
// column of c's kind (the Work's movements also read their durations). The picture has none.
template <class Read> QString listedText(const ColumnDef& c, const ListedTextRules& medium, Read&& read) {
    switch (c.listCell()) {
    case ListCell::Movements:
        return medium.movements(read(c.name), read(c.durationsColumn));
    case ListCell::TotalTime:
        return medium.totalTime(read(c.name));
    case ListCell::Year:
        return medium.year(read(c.name));
    case ListCell::Picture:
        return QString();
    case ListCell::Text:
    case ListCell::Notes:
        break;
    }
    return c.kind == ValueKind::Number ? medium.number(read(c.name)) : medium.text(read(c.name));
}

// A field of a kind's Select window (ComboCampo or ComboCampoOrden): a column of the kind
// (KindDef::column), under the column's label unless the item has a label of its own. A filter on it
// compares numbers when the column holds numbers, text otherwise.
struct SelectItem {
    QString column{}; // as the condition text and ORDER BY write it
    QString label{};  // "" for the column's label
    int typeCode = 0; // Orchestra - Ensemble name items: the type (OrqGrpCor) the filter asks for too
};

// What a kind's Select window shows and builds.
struct SelectFacts {
    QString title{};                   // the kind's title (LabBaseDatos), also the printed list's heading
    int valueMaxLength = 0;            // characters of the filter value (TxtValFiltro)
    std::vector<SelectItem> filters{}; // ComboCampo, before its prompt item
    std::vector<SelectItem> sorts{};   // ComboCampoOrden, before its prompt item
    // Filters after the first write a number compared with =, < or > back as its shortest decimal text.
    bool rewriteNumbers = false;
    QStringList diagramFields{};     // the drawn List panel (List2); empty: the filters' labels
    bool listFirstInTabOrder = true; // after the working controls, ListFiltros before LabOpcionSQL
};

// An item of the Recording's Select and List - Print windows: a column of the Recording or of a kind it
// links, under the label each window gives it.
struct LinkedItem {
    QString table{};       // Compositor ... Grabacion
    QString column{};      // Nombre
    QString filterLabel{}; // its Select window's field ("COM Name"); empty: not a filter field
    QString listLabel{};   // its List - Print window's item ("COM Name")
};

struct KindDef {
    QString table{};       // Compositor ... Internet, or a relation table
    QString englishName{}; // caption of its kind tabs (without the trailing blank)
    int group = 1;         // 1 Records I (FormBasesDatos), 2 Records II (FormBasesDatos2)
    int dataIndex = 0;     // index of its data control on its data form
    int tabIndex = -1;     // position of its tab in its group; -1 for relation tables
    QString keyColumn{};   // the key the program reads; empty for Records II
    int fieldsPerRecord = 0;
    QString abbreviation{};   // Comp, Obra, Dir ... as in MemoComp..., MemoSelComp...
    QString boundBoxPrefix{}; // BDReg1Com ...
    QString frame{};          // Frame1 ...
    QString frameCaption{};
    std::vector<ColumnDef> columns{}; // key first (when bound), then the order of the table
    int chosenFields = 0; // entries of CamposElegidos<Kind>; 0 when the kind has no List - Print window
    SelectFacts select{}; // its Select window; no filters for Recording, whose window is its own
    // The Recording's items from the kinds it links and its own notes, in the order of its windows.
    std::vector<LinkedItem> linkedItems{};

    // The List - Print field list is listItems(): the columns with a `chosen` entry, with their labels
    // and cell rules. The printed list prints the same items: each by its value kind (a Number without
    // value when 0), the Work's movements and total time by their cell rule.

    bool isRelation() const { return tabIndex < 0; }
    // The key column of the table as created: Records II tables carry one the program never reads.
    QString schemaKey() const { return keyColumn.isEmpty() ? QStringLiteral("Id") : keyColumn; }
    const ColumnDef* column(const QString& name) const; // case-insensitive
    const ColumnDef* columnByBoundBox(const QString& box) const;
    QStringList identifierColumns() const;
    // The pending input of its Add window, Memo<Abr><Field>, in column order.
    QStringList pending() const;
    // The items of its List - Print field list, in order (entry i of CamposElegidos<Kind> is item i);
    // the picture is the last. Empty for the Recording, whose items come from the kinds it links.
    std::vector<const ColumnDef*> listItems() const;
};

namespace Kinds {
constexpr int Compositor = 0, Obra = 1, Director = 2, Orquesta = 3, Soporte = 4, Interprete = 5,
              Grabacion = 6;
constexpr int Instrumento = 0, Agrupacion = 1, Evento = 2, Escenario = 3, Publicacion = 4, Emisora = 5,
              Internet = 6;
constexpr int RelacionDirector = 7, RelacionOrquesta = 8, RelacionInterprete = 9;

// The 11-character prefix that names the Internet kind.
inline const QString InternetName = QStringLiteral("http://www.");

// The 14 kinds and the 3 relation tables, in data-control order (group 1 then group 2).
const std::vector<KindDef>& all();
const std::vector<KindDef>& kinds();          // the 14 kinds
const KindDef* byTable(const QString& table); // case-insensitive
const KindDef& byData(int group, int dataIndex);
const KindDef& byTab(int group, int tabIndex);
int dataControlCount(int group); // 10 and 7

// A column of a kind, for the windows' tables: throws std::logic_error when the kind has no such
// column, so that a misspelt table fails at its first use.
const ColumnDef& column(const QString& table, const QString& name);
} // namespace Kinds
