#pragma once

// What turns the List - Print window into one kind's window. Everything comes from the kind's
// description (data/kinds.h): the data form and control, the items of the field list with their
// columns, titles and cell rules (ColumnDef::listCell), the entries of CamposElegidos<Kind> and the
// fields per record; this adds only the window's number and the names the window is known by.

#include <QString>
#include <QStringList>
#include <vector>

struct ColumnDef;
struct KindDef;

struct ListKind {
    const KindDef* kind;
    int number;                          // 22 + tab (Records I), 50 + tab (Records II)
    QString loadProcedure;               // CargaReg1LisCompositor ...
    std::vector<const ColumnDef*> items; // the field list, the picture last
    QStringList titles{};                // the items' texts in List when not their columns' labels
};

namespace ListKinds {
// The thirteen non-relational kinds but the Recording, whose List - Print window is its own.
const std::vector<ListKind>& all();
const ListKind* byNumber(int number);
} // namespace ListKinds
