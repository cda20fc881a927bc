#pragma once

// What turns the List - Print window into one kind's window, taken from the kinds' description: the
// window number, the data form and data control, the field list with each item's column and cell rule
// (the last item is always the picture), and the names of the procedures and kept state.

#include <QString>
#include <vector>

struct KindDef;

enum class ListCell { Text, Year, Notes, Picture, Movements, TotalTime };

struct ListItem {
    QString title;           // the item's text in List, and its column's title
    QString column;          // the field shown
    QString durationsColumn; // Movements: the field of the durations
    ListCell cell;
};

struct ListKind {
    const KindDef* kind;
    int number; // 22 + tab (Records I), 50 + tab (Records II)
    int group;  // 1 FormBasesDatos, 2 FormBasesDatos2
    int dataIndex;
    QString table;
    QString loadProcedure;  // CargaReg1LisCompositor ...
    QString camposElegidos; // CamposElegidosCompositor ...
    QString fieldsCaption;  // LabCampos: the kind's fields per record
    std::vector<ListItem> items;
};

namespace ListKinds {
const std::vector<ListKind>& all();
const ListKind* byNumber(int number);
} // namespace ListKinds
