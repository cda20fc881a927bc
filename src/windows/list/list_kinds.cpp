/*
 * Builds one entry for each kind that is neither relational nor the Grabacion table, on first use,
 * and finds entries by window number.
 */
#include "list_kinds.h"

#include "core/window_registry.h"
#include "data/kinds.h"

namespace ListKinds {

const std::vector<ListKind>& all() {
    static const std::vector<ListKind> list = [] {
        std::vector<ListKind> out;
        for (const KindDef& k : Kinds::all()) {
            if (k.isRelation() || k.table == QLatin1String("Grabacion")) continue;
            out.push_back({&k, windowNumber(k, Family::ListPrint),
                           QStringLiteral("CargaReg%1Lis%2").arg(k.group).arg(k.table), k.listItems()});
        }
        return out;
    }();
    return list;
}

// The pointer stays valid, as the static list never changes; null means no match.
const ListKind* byNumber(int number) {
    for (const ListKind& k : all())
        if (k.number == number) return &k;
    return nullptr;
}

} // namespace ListKinds
