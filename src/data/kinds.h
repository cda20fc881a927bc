#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The record kinds (BaseDatos): one description per kind and per column, the only place where a
// column's name, bound box, value kind, limits, pending input and list position are told. The windows
// of a kind keep only their own layout and refer to these columns by name.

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

struct ColumnDef {
    QString name{};     // as spelled in the database
    QString boundBox{}; // BDReg1ComNom and the like
    ValueKind kind = ValueKind::Text;
    bool identifier = false; // must not be blank when a record is saved or accepted
    int maxLength = 0;       // of its entry boxes; 0 when none
    QString label{};         // "Name", "Date 1": the column as the Select and List - Print windows name it
    QString memo{};          // pending input of the Add window, Memo<Abr><Field>; "" when none
    int chosen = -1; // its entry of CamposElegidos<Kind> (List - Print item order); -1 when not listed

    bool isNumeric() const {
        return kind == ValueKind::Key || kind == ValueKind::Number || kind == ValueKind::LinkId;
    }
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

    // Room for the per-kind facts of the Select, List - Print and printing windows, added here by those
    // windows rather than as tables of their own. Each item names a column of this kind (KindDef::column),
    // whose label and value kind are told above:
    // - Select: the filter items (ComboCampo) and sort items (ComboCampoOrden), in order;
    // - List - Print: the items of the field list (List), in order, with their cell rules; the entry of
    //   each in CamposElegidos<Kind> is its column's `chosen`;
    // - printing: the printed fields.

    bool isRelation() const { return tabIndex < 0; }
    // The key column of the table as created: Records II tables carry one the program never reads.
    QString schemaKey() const { return keyColumn.isEmpty() ? QStringLiteral("Id") : keyColumn; }
    const ColumnDef* column(const QString& name) const; // case-insensitive
    const ColumnDef* columnByBoundBox(const QString& box) const;
    QStringList identifierColumns() const;
    // The pending input of its Add window, Memo<Abr><Field>, in column order.
    QStringList pending() const;
};

namespace Kinds {
constexpr int Compositor = 0, Obra = 1, Director = 2, Orquesta = 3, Soporte = 4, Interprete = 5, Grabacion = 6;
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
