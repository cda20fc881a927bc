#include "recording_selection.h"

#include "recording_rows.h"

#include "data/data_forms.h"
#include "data/errors.h"
#include "platform/units.h"
#include "windows/select/select_texts.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace RecordingSelection {

namespace {

// A linked kind's group: the id its records are found by, and for conductors, orchestras and performers
// the relation table that turns them into Recording ids.
struct Group {
    int dataIndex;
    const char* idBox;  // the bound box of the id read from each row found
    const char* idTerm; // "IdCompositor="
    int relation = -1;  // data-control index of the relation table, or -1
    const char* recordingBox = nullptr;
    const char* recordingTerm = nullptr;
};

// In the order the group queries run.
const Group Groups[] = {
    {Kinds::Compositor, "BDReg1ComId", "IdCompositor="},
    {Kinds::Obra, "BDReg1ObraId", "IdObra="},
    {Kinds::Director, "BDReg1DirId", "IdDirector=", Kinds::RelacionDirector, "BDReg1RDIdGra", "IDGrabacion="},
    {Kinds::Orquesta, "BDReg1OrqId", "IdOrquesta=", Kinds::RelacionOrquesta, "BDReg1ROIdGrabacion",
     "IDGrabacion="},
    {Kinds::Soporte, "BDReg1SopId", "IdSoporte="},
    {Kinds::Interprete, "BDReg1IntId", "IdInterprete=", Kinds::RelacionInterprete, "BDReg1RIIdGrabacion",
     "IDGrabacion ="},
};

// The order in which the groups' results are joined, after the Recording's own condition.
constexpr int JoinOrder[] = {Kinds::Compositor, Kinds::Obra,     Kinds::Interprete,
                             Kinds::Soporte,    Kinds::Director, Kinds::Orquesta};

const QString& tableOf(int dataIndex) {
    return Kinds::byData(1, dataIndex).table;
}

// The column a bound box shows; a misspelt box fails at its first use.
QString columnOf(int dataIndex, const char* box) {
    const ColumnDef* c = Kinds::byData(1, dataIndex).columnByBoundBox(QString::fromLatin1(box));
    if (!c) throw std::logic_error(std::string("no bound box ") + box);
    return c->name;
}

QString queryOn(int dataIndex, const QString& condition) {
    return QStringLiteral("SELECT * FROM ") + tableOf(dataIndex) + QStringLiteral(" WHERE ") + condition;
}

// The rows of the set in force as an id list, "(IdCompositor=3 OR IdCompositor=8)", in the set's order;
// "" when it names none. Each id is the decimal text of the value its bound box shows. For a field of the
// Recording's own row (singleLink), a record of key 0 or less is left out: that field reads such a number as
// no link, so no Recording links that record.
QString idList(DataControl& d, const QString& column, const QString& term, bool singleLink) {
    if (d.RecordCount() == 0) return QString();
    d.MoveLast();
    const std::int64_t n = d.RecordCount();
    QString list;
    list.reserve(static_cast<qsizetype>(n * (term.size() + 12) + 2));
    list += QLatin1Char('(');
    bool any = false;
    for (std::int64_t i = 1; i <= n; ++i) {
        d.setAbsolutePosition(i - 1);
        const QString id = d.fieldText(column);
        if (singleLink && !singleLinkable(linkIdValue(id))) continue;
        if (any) list += QLatin1String(" OR ");
        any = true;
        list += term;
        list += linkText(id);
    }
    if (!any) return QString();
    list += QLatin1Char(')');
    return list;
}

Field field(const QString& label, int group, const QString& column) {
    const ColumnDef& c = Kinds::column(tableOf(group), column);
    // The notes' term is written "Notas  LIKE ...": the column and the operator's own blank.
    const QString term = group == Kinds::Grabacion ? QStringLiteral("Notas ") : c.name;
    return {label, group, c.name, c.kind == ValueKind::Number, term};
}

} // namespace

const std::vector<Field>& recordingFields() {
    static const std::vector<Field> fields = [] {
        std::vector<Field> out;
        for (const LinkedItem& item : Kinds::byTable(QStringLiteral("Grabacion"))->linkedItems)
            if (!item.filterLabel.isEmpty())
                out.push_back(field(item.filterLabel, Kinds::byTable(item.table)->dataIndex, item.column));
        return out;
    }();
    return fields;
}

QString recordingQuery(const QString& condition) {
    return queryOn(Kinds::Grabacion, condition);
}

namespace {

const QString NoRecording = QStringLiteral("IdGrabacion=-1");

// The Recordings a condition on one group's table stands for, as a condition on Grabacion: the notes'
// condition itself, or the id list of the Recordings that link a record it finds; "" when it finds none.
QString groupResult(FormBasesDatos& f, int dataIndex, const QString& condition) {
    if (dataIndex == Kinds::Grabacion) return QLatin1Char('(') + condition + QLatin1Char(')');
    const Group* g = std::find_if(std::begin(Groups), std::end(Groups),
                                  [dataIndex](const Group& x) { return x.dataIndex == dataIndex; });
    if (g == std::end(Groups))
        throw std::logic_error("no field group of data control " + std::to_string(dataIndex));
    DataControl& d = f.Data(g->dataIndex);
    d.setRecordSource(queryOn(g->dataIndex, condition));
    d.Refresh();
    QString list =
        idList(d, columnOf(g->dataIndex, g->idBox), QString::fromLatin1(g->idTerm), g->relation < 0);
    if (!list.isEmpty() && g->relation >= 0) {
        DataControl& r = f.Data(g->relation);
        r.setRecordSource(queryOn(g->relation, list));
        r.Refresh();
        list =
            idList(r, columnOf(g->relation, g->recordingBox), QString::fromLatin1(g->recordingTerm), false);
    }
    return list;
}

// The filters at the head of the chain that share the first filter's group.
size_t headRun(const Chain& chain) {
    size_t n = chain.empty() ? 0 : 1;
    while (n < chain.size() && chain[n].group == chain.front().group)
        ++n;
    return n;
}

// Whether the groups' conditions joined with AND select what the chain says: every join after the run of
// one group's filters at its head is AND (the run itself is one condition on its table, as is each
// group's).
bool answeredByGroups(const Chain& chain) {
    for (size_t i = headRun(chain); i < chain.size(); ++i)
        if (chain[i].joiner != QLatin1String(" AND ")) return false;
    return true;
}

// The groups' results joined with AND: the selection as the groups' conditions describe it.
QString groupsCondition(FormBasesDatos& f, const Conditions& conditions) {
    Conditions results;
    bool groupFoundNothing = false;
    for (const Group& g : Groups) {
        const QString& condition = conditions[static_cast<size_t>(g.dataIndex)];
        if (condition.isEmpty()) continue;
        QString list = groupResult(f, g.dataIndex, condition);
        if (list.isEmpty()) groupFoundNothing = true;
        results[static_cast<size_t>(g.dataIndex)] = list;
    }

    const QString& own = conditions[Kinds::Grabacion];
    QString w = own.isEmpty() ? QString() : groupResult(f, Kinds::Grabacion, own);
    for (int i : JoinOrder) {
        const QString& result = results[static_cast<size_t>(i)];
        if (result.isEmpty()) continue;
        if (w.isEmpty())
            w = result;
        else
            w += QLatin1String(" AND ") + result;
    }
    // No condition at all, or a group that found nothing: no Recording.
    if (w.isEmpty() || groupFoundNothing) return NoRecording;
    return QLatin1Char('(') + w + QLatin1Char(')');
}

// The chain joined left to right as the user wrote it.
QString chainCondition(FormBasesDatos& f, const Chain& chain) {
    const auto operand = [&f](int group, const QString& condition) {
        const QString result = groupResult(f, group, condition);
        return result.isEmpty() ? NoRecording : result;
    };
    const size_t head = headRun(chain);
    QString headCondition;
    for (size_t i = 0; i < head; ++i)
        headCondition = SelectTexts::joinCondition(headCondition, chain[i].joiner, chain[i].term);
    QString w = operand(chain.front().group, headCondition);
    for (size_t i = head; i < chain.size(); ++i)
        w = SelectTexts::joinCondition(w, chain[i].joiner, operand(chain[i].group, chain[i].term));
    return w;
}

} // namespace

QString recordingCondition(FormBasesDatos& f, const Conditions& conditions, const Chain& chain) {
    if (chain.empty() || answeredByGroups(chain)) return groupsCondition(f, conditions);
    return chainCondition(f, chain);
}

QString filterTerm(const Field& field, const QString& op, const QString& value) {
    SelectTexts::Filter filter;
    filter.column = field.termColumn;
    filter.op = op;
    filter.value = value;
    filter.numeric = field.numeric;
    return SelectTexts::term(filter);
}

Chain chainOf(const QStringList& lines) {
    const auto& fields = recordingFields();
    Chain chain;
    qsizetype i = 0;
    while (i < lines.size()) {
        ChainLink link;
        if (!chain.empty()) {
            const QString caption = lines[i++].trimmed();
            if (caption == QLatin1String("AND"))
                link.joiner = QStringLiteral(" AND ");
            else if (caption == QLatin1String("OR"))
                link.joiner = QStringLiteral(" OR ");
            else
                return {};
        }
        if (i + 3 > lines.size()) return {};
        const auto field =
            std::find_if(fields.begin(), fields.end(), [&](const Field& x) { return x.label == lines[i]; });
        QString op;
        for (int k = 0; k < SelectTexts::CriterionCount; ++k)
            if (SelectTexts::criterionLabel(k) == lines[i + 1]) op = SelectTexts::criterionOperator(k);
        const QString& quotedValue = lines[i + 2];
        if (field == fields.end() || op.isEmpty() || quotedValue.size() < 2 ||
            !quotedValue.startsWith(QLatin1Char('\'')) || !quotedValue.endsWith(QLatin1Char('\'')))
            return {};
        link.group = field->group;
        link.term = filterTerm(*field, op, quotedValue.mid(1, quotedValue.size() - 2));
        chain.push_back(link);
        i += 3;
    }
    return chain;
}

void restoreLinkedKinds(FormBasesDatos& f) {
    std::optional<DbError> first;
    for (int k : {Kinds::Compositor, Kinds::Obra, Kinds::Director, Kinds::Orquesta, Kinds::Soporte,
                  Kinds::Interprete}) {
        try {
            pointAtWholeTable(f, k);
            DataControl& d = f.Data(k);
            if (d.RecordCount() == 0) continue;
            d.MoveLast();
            std::int64_t& saved = f.state(k).Posicion;
            if (saved > d.RecordCount() || saved < 0) saved = d.RecordCount();
            // A position of 0 stands for the first record.
            if (saved == 0) saved = 1;
            d.setAbsolutePosition(saved - 1);
        } catch (const DbError& e) {
            if (!first) first = e;
        }
    }
    for (const RelationTable& r : relationTables()) {
        try {
            pointAtWholeTable(f, r.dataIndex);
        } catch (const DbError& e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

} // namespace RecordingSelection
