#include "list_kinds.h"

#include "data/kinds.h"

namespace {

ListCell cellOf(const KindDef& k, const ColumnDef& c) {
    switch (c.kind) {
    case ValueKind::LongText:
        return ListCell::Notes;
    case ValueKind::Picture:
        return ListCell::Picture;
    case ValueKind::HashList:
        return ListCell::Movements;
    case ValueKind::Number:
        if (k.table == QLatin1String("Obra") && c.name == QLatin1String("TiempoTotal"))
            return ListCell::TotalTime;
        if (k.table == QLatin1String("Obra") && c.name == QLatin1String("NumeroMovimientos"))
            return ListCell::Text;
        return ListCell::Year;
    default:
        return ListCell::Text;
    }
}

ListKind make(const KindDef& k) {
    ListKind l;
    l.kind = &k;
    l.group = k.group;
    l.dataIndex = k.dataIndex;
    l.number = (k.group == 1 ? 22 : 50) + k.tabIndex;
    l.table = k.table;
    l.loadProcedure = QStringLiteral("CargaReg%1Lis%2").arg(k.group).arg(k.table);
    l.camposElegidos = QStringLiteral("CamposElegidos%1").arg(k.table);
    l.fieldsCaption = QString::number(k.fieldsPerRecord);
    for (const ColumnDef& c : k.columns) {
        if (c.label.isEmpty()) continue;
        ListItem item{c.label, c.name, QString(), cellOf(k, c)};
        if (item.cell == ListCell::Movements) item.durationsColumn = QStringLiteral("TiempoMovimientos");
        l.items.push_back(item);
    }
    return l;
}

} // namespace

namespace ListKinds {

const std::vector<ListKind>& all() {
    static const std::vector<ListKind> list = [] {
        std::vector<ListKind> out;
        for (const KindDef& k : Kinds::kinds())
            if (k.table != QLatin1String("Grabacion")) out.push_back(make(k));
        return out;
    }();
    return list;
}

const ListKind* byNumber(int number) {
    for (const ListKind& k : all())
        if (k.number == number) return &k;
    return nullptr;
}

} // namespace ListKinds
