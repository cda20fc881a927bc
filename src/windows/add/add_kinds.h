#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// What an Add window of a kind is made of: its table, data control, record source, entry boxes with
// their places in twips, limits, rules and pending input, its field labels, the columns Save writes
// in their order, and its display name. One AddWindow serves every kind from these descriptors.

enum class BoxRole {
    Plain,         // copied into its pending input
    Identifier,    // also coloured: white while blank, light grey once filled
    Numeric,       // a text that is not a number empties the box; saved as the number's decimal text
    Notes,         // multi-line plain text, 25,000 characters at most
    OrchestraName, // one of the Orchestra's three exclusive name boxes
};

struct TwipsRect {
    double left, top, width, height;
};

struct AddBox {
    QString name;   // TxtApellidos
    QString column; // written from the box; "" when a step of the kind writes it
    QString memo;   // pending input (MemoCompApellidos); "" when a step of the kind keeps it
    BoxRole role;
    int maxLength;
    TwipsRect place;
    double points = 9.75;
    int typeCode = 0; // OrchestraName: "1" orchestra, "2" ensemble, "3" choir
};

struct AddLabel {
    QString text;
    TwipsRect place;
    double points = 9.75;
    Qt::Alignment align = Qt::AlignRight;
    bool circled = false; // the Format's "P" and "C" in a navy circle
};

enum class KindSteps { None, Work, Orchestra };

struct AddKind {
    int number;    // window number
    int group;     // 1 FormBasesDatos, 2 FormBasesDatos2
    int dataIndex; // Data(index) of its data form
    QString table;
    QString recordSource;      // set by Save, exactly (with or without its trailing blank)
    int fieldCount;            // rows of Campos handed to the writer
    QStringList campos;        // the columns Save writes, in order
    std::vector<AddBox> boxes; // in load, Limpiar and tab order
    std::vector<AddLabel> labels;
    QStringList nameBoxes;     // the display name: their texts joined by one blank
    bool clearBlankIdentifier; // a blank identifier is emptied at Save (a single identifier box)
    QString pictureMemo;       // Memo<Abr>Imagen
    KindSteps steps = KindSteps::None;

    const AddBox* box(const QString& name) const;
    const AddBox* boxForColumn(const QString& column) const;
};

namespace AddKinds {
// The descriptor of Add window number (1 to 6, 29 to 35), or nullptr.
const AddKind* byNumber(int number);
const std::vector<AddKind>& all();
} // namespace AddKinds
