#pragma once

#include "data/kinds.h"

#include <QString>
#include <QStringList>
#include <vector>

// A Select window's view of its kind: the kind's description (table, data form and control, state,
// fields per record, tab, and its Select facts) with the filter and sort items resolved to their
// columns, labels and value kinds.

struct SelectField {
    QString label;  // as ComboCampo / ComboCampoOrden list it
    QString column; // as the condition text and ORDER BY write it
    bool numeric = false;
    int typeCode = 0; // Orchestra - Ensemble name items: their type (OrqGrpCor) 1, 2 or 3
};

struct SelectKind {
    int number = 0; // NumeroFormulario: 8 to 13, 36 to 42
    const KindDef* kind = nullptr;
    std::vector<SelectField> filters; // ComboCampo, before its prompt item
    std::vector<SelectField> sorts;   // ComboCampoOrden, before its prompt item
    QStringList diagramFields;        // the drawn List panel (List2)

    const SelectFacts& facts() const { return kind->select; }
    int group() const { return kind->group; }
    int dataIndex() const { return kind->dataIndex; }
    const QString& table() const { return kind->table; }
    bool recordsOne() const { return kind->group == 1; }
    // CargaReg1SelCompositor ... CargaReg2SelInternet
    QString loadProcedure() const;
};

namespace SelectKinds {
// The kind of Select window number 8 to 13 or 36 to 42; nullptr for any other number.
const SelectKind* byNumber(int number);
const std::vector<SelectKind>& all();
// The titles of a group's kinds in tab order, as the "Database" column lists them.
QStringList groupTitles(int group);
} // namespace SelectKinds
