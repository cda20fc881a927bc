#pragma once

#include "data/kinds.h"
#include "platform/units.h"
#include "windows/common/kind_steps.h"

#include <QString>
#include <QStringList>
#include <vector>

// What an Add window of a kind is made of: its entry boxes with their places in twips, its field
// labels, its record source and display name. Everything about a box's column (name, limits,
// identifier, value kind, pending input) is in the kind's description, which each box refers to.
// One AddWindow serves every kind from these descriptors.

struct AddBox {
    QString name{};   // TxtApellidos
    QString column{}; // its column, as Save names it ("Url" for URL); case does not matter
    TwRect place{};
    double points = 9.75;
    // One of the Orchestra's three exclusive name boxes for the column Nombre, with the type code
    // it stands for: 1 orchestra, 2 ensemble, 3 choir. The kind's steps write and keep them.
    int typeCode = 0;
    const ColumnDef* def = nullptr; // the column's description

    bool isNotes() const { return def->kind == ValueKind::Notes; }
    bool isNumeric() const { return def->kind == ValueKind::Number; }
    bool isIdentifier() const { return typeCode == 0 && def->identifier; }
    int maxLength() const { return def->maxLength; }
    // Pending input (MemoCompApellidos); "" when a step of the kind keeps it.
    const QString& memo() const { return def->memo; }
};

struct AddLabel {
    QString text;
    TwRect place{};
    double points = 9.75;
    Qt::Alignment align = Qt::AlignRight;
    bool circled = false; // the Format's "P" and "C" in a navy circle
};

struct AddKind {
    QString table{};
    QString recordSource{};      // set by Save, exactly (with or without its trailing blank)
    std::vector<AddBox> boxes{}; // in load, Limpiar and tab order
    std::vector<AddLabel> labels{};
    QStringList nameBoxes{};          // the display name: their texts joined by one blank
    bool clearBlankIdentifier = true; // a blank identifier is emptied at Save (a single identifier box)
    KindSteps steps = KindSteps::None;

    // Taken from the kind's description when the table is built.
    int number = 0; // window number
    const KindDef* def = nullptr;
    int group = 1;         // 1 FormBasesDatos, 2 FormBasesDatos2
    int dataIndex = 0;     // Data(index) of its data form
    QStringList campos{};  // the columns Save writes, in order: every column but the key
    int fieldCount = 0;    // rows of Campos handed to the writer
    QString pictureMemo{}; // Memo<Abr>Imagen

    const AddBox* box(const QString& name) const;
    const AddBox* boxForColumn(const QString& column) const;
};

namespace AddKinds {
// The descriptor of Add window number (1 to 6, 29 to 35), or nullptr.
const AddKind* byNumber(int number);
const std::vector<AddKind>& all();
} // namespace AddKinds
