#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The record kinds (BaseDatos), their tables, columns and bound boxes.

enum class ValueKind {
    Key,       // assigned by the database, never written by the program
    Text,      // free text
    Number,    // whole number, 0 means none
    LongText,  // notes, at most 25,000 characters
    Picture,   // path of a picture file
    LinkId,    // key of a row of another table
    HashList,  // items each followed by "#"
    TypeCode,  // one-character code
};

struct ColumnDef {
    QString name;      // as spelled in the database
    QString boundBox;  // BDReg1ComNom and the like
    ValueKind kind;
    bool identifier;
    int maxLength;     // of the entry box in the kind's Add window; 0 when none
    QString label;     // as the Select and List - Print windows list it

    bool isNumeric() const { return kind == ValueKind::Key || kind == ValueKind::Number || kind == ValueKind::LinkId; }
};

struct KindDef {
    QString table;          // Compositor ... Internet, or a relation table
    QString englishName;    // caption of its kind tabs (without the trailing blank)
    int group;              // 1 Records I (FormBasesDatos), 2 Records II (FormBasesDatos2)
    int dataIndex;          // index of its data control on its data form
    int tabIndex;           // position of its tab in its group; -1 for relation tables
    QString keyColumn;      // the key the program reads; empty for Records II
    int fieldsPerRecord;
    QString abbreviation;   // Comp, Obra, Dir ... as in MemoComp..., MemoSelComp...
    QString boundBoxPrefix; // BDReg1Com ...
    QString frame;          // Frame1 ...
    QString frameCaption;
    std::vector<ColumnDef> columns;  // key first (when bound), then the listed order
    QStringList pending;    // pending Add input, Memo<Abr><Field>, in order

    bool isRelation() const { return tabIndex < 0; }
    // The key column of the table as created: Records II tables carry one the program never reads.
    QString schemaKey() const { return keyColumn.isEmpty() ? QStringLiteral("Id") : keyColumn; }
    const ColumnDef* column(const QString& name) const;          // case-insensitive
    const ColumnDef* columnByBoundBox(const QString& box) const;
    QStringList identifierColumns() const;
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
const std::vector<KindDef>& kinds();      // the 14 kinds
const KindDef* byTable(const QString& table);  // case-insensitive
const KindDef& byData(int group, int dataIndex);
const KindDef& byTab(int group, int tabIndex);
int dataControlCount(int group);          // 10 and 7
} // namespace Kinds
