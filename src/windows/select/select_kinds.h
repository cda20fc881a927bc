#pragma once

#include "data/kinds.h"

#include <QString>
#include <QStringList>
#include <vector>

// What a Select window is made of for one kind: the kind (table, data form and control, state,
// fields per record, tab) and its selection facts (title, filter and sort fields, value limit).

struct SelectField {
    QString label;  // as ComboCampo / ComboCampoOrden list it
    QString column; // as the condition text and ORDER BY name it
    bool numeric = false;
    int typeCode = 0; // Orchestra - Ensemble name fields: their type (OrqGrpCor) 1, 2 or 3
};

struct SelectFacts {
    QString title;                    // LabBaseDatos: the kind's title
    int valueMaxLength = 50;          // TxtValFiltro
    std::vector<SelectField> filters; // ComboCampo, before its prompt item
    std::vector<SelectField> sorts;   // ComboCampoOrden, before its prompt item
    bool rewriteNumbers = false;      // later filters write a compared number back as its shortest text
    QStringList diagramFields;        // the disabled list List2 of the drawn workflow
    bool listFirstInTabOrder = true;  // after the working controls: ListFiltros before LabOpcionSQL
};

struct SelectKind {
    int number = 0; // NumeroFormulario: 8 to 13, 36 to 42
    const KindDef* kind = nullptr;
    const SelectFacts* facts = nullptr;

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
