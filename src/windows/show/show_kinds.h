#pragma once

#include "data/kinds.h"
#include "platform/units.h"
#include "windows/common/kind_steps.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

class ShowWindow;
struct LinkSet;
struct LinkSlot;
class FormBasesDatos;

// What a Show - Edit window is made of for one kind: its data control, its boxes in the order in
// which Accept writes them, its display name, its layout and the extras of some kinds. Everything
// about a field's column (bound box, limits, identifier, value kind) is in the kind's description,
// which each field refers to.

struct ShowField {
    QString box;           // TxtNombre; empty for the picture, the type code and the movements
    QString column;        // its column, as Accept names it in Campos ("Url" for URL); case does not matter
    bool namePart = false; // its change rebuilds the display name
    bool focusRule = true; // has the GotFocus handler (redirect while browsing, select all while editing)
    TwRect rect;           // the box
    double fontSize = 9.75;
    // Its label, when it has one of its own.
    QString labelName;
    QString labelCaption;
    TwRect labelRect;
    Qt::Alignment labelAlign = Qt::AlignRight;
    double labelFontSize = 9.75;
    // One of the Orchestra - Ensemble's three exclusive name boxes for the column Nombre: 1 orchestra,
    // 2 ensemble, 3 choir. Only the first is written, with the text of the box in use.
    int exclusiveName = 0;
    const ColumnDef* def = nullptr; // the column's description

    ValueKind kind() const { return def->kind; }
    bool isIdentifier() const { return exclusiveName == 0 && def->identifier; }
    // A box with the numeric rule: empties itself on any text that is not a number.
    bool isNumeric() const { return def->kind == ValueKind::Number; }
    bool isNotes() const { return def->kind == ValueKind::Notes; }
    bool isPicture() const { return def->kind == ValueKind::Picture; }
    // The four movement fields of the Work (rows 10 to 13), shown by the movements editor.
    bool isMovements() const { return def->kind == ValueKind::HashList; }
    bool writes() const { return exclusiveName <= 1; }
    int maxLength() const { return def->maxLength; }
    const QString& boundBox() const { return def->boundBox; }
};

// A label of the field area that belongs to no box ("MHz", the letters in circles).
struct ShowExtraLabel {
    QString name;
    QString caption;
    TwRect rect;
    Qt::Alignment align = Qt::AlignRight;
    double fontSize = 9.75;
    bool circled = false; // drawn inside a navy circle of 315 x 315 at circleLeft, circleTop
    double circleLeft = 0, circleTop = 0;
};

// The group box that collects records for a Recording (Conductor, Orchestra - Ensemble, Performer).
struct ShowGroupDef {
    QString title;
    QString titleName; // Label24 and the like
    int limit;         // rows
    QString FormBasesDatos::*limitMessage;
    std::span<LinkSlot> (*list)(LinkSet&);
    QString (*displayText)(ShowWindow&);
    bool countLabel; // LabNumeroInterpretes
    double top;      // of the title label; the rest follows from it
    double gridHeight;
};

enum class ShowIdVariable { None, Compositor, Obra, Soporte };

struct ShowKind {
    int number = 0;                // NumeroFormulario, from the kind's description
    QString table;                 // its kind
    QString loadProcedure;         // CargaReg1MosCompositor ... CargaReg2MosInternet
    std::vector<ShowField> fields; // in the order Accept writes them
    QStringList nameParts;         // boxes of the display name, joined by one blank
    ShowIdVariable idVariable = ShowIdVariable::None;
    bool clearIdentifierOnRefuse = true;
    TwRect backButton; // BtnRegresar at its design place
    std::vector<ShowExtraLabel> extraLabels;
    const ShowGroupDef* groupBox = nullptr;
    KindSteps steps = KindSteps::None; // the kind's own steps
    bool scrollBarFirst = false;       // HScroll leads the tab order instead of closing it

    // Taken from the kind's description when the table is built.
    const KindDef* def = nullptr;
    int group = 1;     // 1 Records I, 2 Records II
    int dataIndex = 0; // Data(k) of the group's data form
    QString fieldsPerRecord;

    bool recordsOne() const { return group == 1; }
    int fieldCount() const; // rows of Campos
    int indexOfBox(const QString& box) const;
};

namespace ShowKinds {
// The kind of Show - Edit window number 15 to 20 or 43 to 49; nullptr for any other number.
const ShowKind* byNumber(int number);
const std::vector<ShowKind>& all();
} // namespace ShowKinds
