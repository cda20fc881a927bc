/*
 * Builds one view for each kind that has filters and answers lookups by window number from that
 * list. all() walks both groups tab by tab on first use, and view() resolves a kind's filter and
 * sort items to their columns. byNumber() hands out pointers into the list, which stay valid
 * because it does not change once built.
 */
#include "select_kinds.h"

#include "core/window_registry.h"

namespace {

// Throws std::logic_error at the first use when an item names no column of its kind.
SelectField resolve(const KindDef& k, const SelectItem& item) {
    const ColumnDef& c = Kinds::column(k.table, item.column);
    // An item with a type code is never marked numeric, whatever its column holds.
    return {item.label.isEmpty() ? c.label : item.label, item.column, item.typeCode == 0 && c.isNumeric(),
            item.typeCode};
}

SelectKind view(int number, const KindDef& k) {
    // The view keeps the address of k, so k has to outlive it.
    SelectKind s{number, &k, {}, {}, k.select.diagramFields};
    for (const SelectItem& i : k.select.filters)
        s.filters.push_back(resolve(k, i));
    for (const SelectItem& i : k.select.sorts)
        s.sorts.push_back(resolve(k, i));
    // Needs the filters resolved above: a kind without diagram fields of its own borrows their
    // labels.
    if (s.diagramFields.isEmpty())
        for (const SelectField& f : s.filters)
            s.diagramFields << f.label;
    return s;
}

} // namespace

QString SelectKind::loadProcedure() const {
    return QStringLiteral("CargaReg%1Sel%2").arg(kind->group).arg(kind->table);
}

namespace SelectKinds {

const std::vector<SelectKind>& all() {
    static const std::vector<SelectKind> kinds = [] {
        std::vector<SelectKind> out;
        for (int group : {1, 2})
            for (int tab = 0; tab < 7; ++tab) {
                const KindDef& k = Kinds::byTab(group, tab);
                if (k.select.filters.empty()) continue; // Recording has a Select window of its own
                out.push_back(view(windowNumber(k, Family::Select), k));
            }
        return out;
    }();
    return kinds;
}

const SelectKind* byNumber(int number) {
    for (const SelectKind& k : all())
        if (k.number == number) return &k;
    return nullptr;
}

QStringList groupTitles(int group) {
    QStringList titles;
    for (int tab = 0; tab < 7; ++tab)
        titles << Kinds::byTab(group, tab).select.title;
    return titles;
}

} // namespace SelectKinds
