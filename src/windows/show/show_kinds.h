#pragma once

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
// which Accept writes them, its display name, its layout and the extras of some kinds.

struct TwRect {
    double left = 0, top = 0, width = 0, height = 0;
};

enum class FieldRole {
    Identifier, // must not be blank at Accept; white while blank, light grey otherwise
    Text,       // free text; its tool tip follows its text
    Year,       // numeric box: empties itself on any text that is not a number
    Notes,      // the notes box TxtNotas
    Picture,    // no box: the path held by DialogoImagen
    Movements,  // no box: the four movement fields of the Work (rows 10 to 13)
    TypeCode,   // no box: the Orchestra - Ensemble type code, from the name box in use
    NameBox,    // one of the Orchestra - Ensemble's three exclusive name boxes
};

struct ShowField {
    QString box;      // TxtNombre; empty for the picture and the movements
    QString column;   // the name written into Campos
    QString boundBox; // BDReg1ComNom
    FieldRole role;
    int maxLength = 0;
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
    int number = 0;        // NumeroFormulario
    int group = 1;         // 1 Records I, 2 Records II
    int dataIndex = 0;     // Data(k) of the group's data form
    QString loadProcedure; // CargaReg1MosCompositor ... CargaReg2MosInternet
    QString fieldsPerRecord;
    std::vector<ShowField> fields; // in the order Accept writes them
    QStringList nameParts;         // boxes of the display name, joined by one blank
    ShowIdVariable idVariable = ShowIdVariable::None;
    bool clearIdentifierOnRefuse = true;
    TwRect backButton; // BtnRegresar at its design place
    std::vector<ShowExtraLabel> extraLabels;
    const ShowGroupDef* groupBox = nullptr;

    bool recordsOne() const { return group == 1; }
    int fieldCount() const; // rows of Campos
    int indexOfBox(const QString& box) const;
};

namespace ShowKinds {
// The kind of Show - Edit window number 15 to 20 or 43 to 49; nullptr for any other number.
const ShowKind* byNumber(int number);
const std::vector<ShowKind>& all();
} // namespace ShowKinds
