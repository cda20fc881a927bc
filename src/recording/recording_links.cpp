#include "recording_links.h"

#include "recording_rows.h"

#include "core/app_context.h"
#include "data/data_forms.h"
#include "data/kinds.h"
#include "data/value_text.h"
#include "platform/units.h"

#include <optional>
#include <stdexcept>

namespace {

// A cached statement, reset when the read is done so that it holds no read lock.
class Query {
  public:
    Query(Database& db, const QString& sql) : db_(db), st_(db.cached(sql)) {}
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void bind(std::int64_t key) { sqlite3_bind_int64(st_.get(), 1, key); }
    // True on a row; throws DbError when the database fails.
    bool next() {
        const int rc = db_.step(st_.get());
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) db_.fail(rc);
        return false;
    }
    QString text(int column) const { return ValueText::fromColumn(st_.get(), column); }

  private:
    Database& db_;
    CachedStatement st_;
};

// The key a link field names: a relation row's or a Recording's id of any value, exact to 64 bits; the
// Composer's, Work's or Format's field of a Recording (single) only above 0. No value and any value that is
// not a whole number find no row.
std::optional<std::int64_t> keyOf(const QString& idText, bool single = false) {
    const RecordLink link = single ? storedSingleLink(idText) : storedLink(idText);
    return link.linked() ? std::optional(link.key) : std::nullopt;
}

// A query by key of the columns one group shows, written once.
struct GroupQuery {
    QString sql;
    QStringList columns;
};

GroupQuery groupQuery(int dataIndex, const QStringList& columns) {
    const KindDef& k = Kinds::byData(1, dataIndex);
    QStringList quoted;
    for (const QString& c : columns)
        quoted << '"' + c + '"';
    return {
        QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"%3\"=?").arg(quoted.join(", "), k.table, k.keyColumn),
        columns};
}

// The columns of a linked kind that the Recording's items show, in item order, each followed by the
// column its list rule also reads (the Work's movement durations).
QStringList itemColumns(int dataIndex) {
    const QString& table = Kinds::byData(1, dataIndex).table;
    QStringList columns;
    for (const LinkedItem& item : Kinds::byTable(QStringLiteral("Grabacion"))->linkedItems) {
        if (item.table != table) continue;
        columns << item.column;
        const QString& durations = Kinds::column(item.table, item.column).durationsColumn;
        if (!durations.isEmpty()) columns << durations;
    }
    return columns;
}

const GroupQuery& composerQuery() {
    static const GroupQuery q = groupQuery(Kinds::Compositor, itemColumns(Kinds::Compositor));
    return q;
}
const GroupQuery& workQuery() {
    static const GroupQuery q = groupQuery(Kinds::Obra, itemColumns(Kinds::Obra));
    return q;
}
const GroupQuery& formatQuery() {
    static const GroupQuery q = groupQuery(Kinds::Soporte, itemColumns(Kinds::Soporte));
    return q;
}

// The group's columns of the row a Recording's Composer, Work or Format field links, by name; empty when it
// links none or the key finds none.
QHash<QString, QString> readRecord(Database& db, const GroupQuery& query, const QString& idText) {
    QHash<QString, QString> values;
    const std::optional<std::int64_t> key = keyOf(idText, true);
    if (!key) return values;
    Query q(db, query.sql);
    q.bind(*key);
    if (q.next()) {
        values.reserve(query.columns.size());
        for (int c = 0; c < query.columns.size(); ++c)
            values.insert(query.columns[c], q.text(c));
    }
    return values;
}

// The member keys of a Recording's relation rows, in the order of the rows.
std::vector<QString> memberIds(Database& db, int relationIndex, const QString& idGrabacion) {
    std::vector<QString> ids;
    const std::optional<std::int64_t> key = keyOf(idGrabacion);
    if (!key) return ids;
    static QString sql[3];
    QString& text = sql[relationIndex - Kinds::RelacionDirector];
    if (text.isEmpty()) {
        const KindDef& r = Kinds::byData(1, relationIndex);
        text = QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"IdGrabacion\"=? ORDER BY rowid")
                   .arg(r.columns.at(1).name, r.table);
    }
    Query q(db, text);
    q.bind(*key);
    while (q.next())
        ids.push_back(q.text(0));
    return ids;
}

// The named columns of each member, in the order of the relation rows; a member that is gone gives
// empty texts.
template <size_t N>
std::vector<std::array<QString, N>> readMembers(Database& db, int relationIndex, int memberIndex,
                                                const QString& idGrabacion) {
    std::vector<std::array<QString, N>> out;
    const std::vector<QString> ids = memberIds(db, relationIndex, idGrabacion);
    if (ids.empty()) return out;
    static GroupQuery queries[Kinds::Grabacion];
    GroupQuery& query = queries[memberIndex];
    if (query.sql.isEmpty()) {
        query = groupQuery(memberIndex, itemColumns(memberIndex));
        // A member holds one text per item of its kind.
        if (query.columns.size() != static_cast<qsizetype>(N))
            throw std::logic_error("the member texts do not match the items of their kind");
    }
    const QString& sql = query.sql;
    for (const QString& id : ids) {
        std::array<QString, N> member{};
        if (const std::optional<std::int64_t> key = keyOf(id)) {
            Query q(db, sql);
            q.bind(*key);
            if (q.next())
                for (size_t i = 0; i < N; ++i)
                    member[i] = q.text(static_cast<int>(i));
        }
        out.push_back(member);
    }
    return out;
}

} // namespace

RecordingLinks RecordingLinkReader::read(unsigned groups) {
    FormBasesDatos& f = ctx_.formBasesDatos;
    Database& db = ctx_.db;
    DataControl& d = f.Data(Kinds::Grabacion);
    // The row and its links under one shared lock of the file, not one for each statement.
    Database::ReadTransaction oneRow(db);
    RecordingLinks l;
    l.IdGrabacion = d.fieldText(QStringLiteral("IdGrabacion"));
    l.IdCompositor = d.fieldText(QStringLiteral("IdCompositor"));
    l.IdObra = d.fieldText(QStringLiteral("IdObra"));
    l.IdSoporte = d.fieldText(QStringLiteral("IdSoporte"));
    l.Notas = d.fieldText(QStringLiteral("Notas"));
    if (groups & LinkGroup::Composer) l.composer = readRecord(db, composerQuery(), l.IdCompositor);
    if (groups & LinkGroup::Work) l.work = readRecord(db, workQuery(), l.IdObra);
    if (groups & LinkGroup::Orchestras) {
        for (const auto& m : readMembers<1>(db, Kinds::RelacionOrquesta, Kinds::Orquesta, l.IdGrabacion))
            l.orchestras.push_back(m[0]);
    }
    if (groups & LinkGroup::Conductors)
        l.conductors = readMembers<2>(db, Kinds::RelacionDirector, Kinds::Director, l.IdGrabacion);
    if (groups & LinkGroup::Performers)
        l.performers = readMembers<3>(db, Kinds::RelacionInterprete, Kinds::Interprete, l.IdGrabacion);
    if (groups & LinkGroup::Format) l.format = readRecord(db, formatQuery(), l.IdSoporte);
    return l;
}

void RecordingLinkReader::pointBack() {
    FormBasesDatos& f = ctx_.formBasesDatos;
    // In the order of the groups: Composer, Work, orchestras, conductors, performers, Format.
    const std::pair<int, const char*> resets[] = {
        {Kinds::Compositor, "SELECT * FROM Compositor "},
        {Kinds::Obra, "SELECT * FROM Obra"},
        {Kinds::RelacionOrquesta, "SELECT * FROM RelacionOrquesta "},
        {Kinds::Orquesta, "SELECT * FROM Orquesta "},
        {Kinds::RelacionDirector, "SELECT * FROM RelacionDirector "},
        {Kinds::Director, "SELECT * FROM Director"},
        {Kinds::RelacionInterprete, "SELECT * FROM RelacionInterprete "},
        {Kinds::Interprete, "SELECT * FROM Interprete"},
        {Kinds::Soporte, "SELECT * FROM Soporte"},
    };
    for (const auto& [index, source] : resets)
        pointAtWholeTable(f, index, QString::fromLatin1(source));
}

RecordingLinks CargaEnlacesGrabacion(AppContext& ctx, unsigned groups) {
    RecordingLinkReader reader(ctx);
    RecordingLinks links = reader.read(groups);
    reader.pointBack();
    return links;
}
