/*
 * Turns the table definitions of Kinds::all() into SQL, writes a new database from it, and
 * compares an open database with the same definitions. createStatements and ownIndexes serve
 * creation, while check uses Kinds and ownIndexes again, so a change to a definition alters both
 * what is written and what is accepted. check works in stages: it lists every object, then reads
 * the columns of each expected table, then the definitions of the indexes it recognised. A failed
 * read ends it at once, and what does not belong is reported ahead of what is missing.
 */
#include "schema.h"

#include "kinds.h"
#include "sqlite_handle.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace Schema {
namespace {

// What is declared here has to pass check: the key must read back as exactly INTEGER, numbers and
// links must have integer or numeric affinity, and the rest text affinity. Any kind not named in
// the switch becomes text.
QString sqlType(const ColumnDef& c) {
    switch (c.kind) {
    case ValueKind::Key:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ValueKind::Number:
    case ValueKind::LinkId:
        return QStringLiteral("INTEGER DEFAULT 0");
    default:
        // Text compares without regard to case; the collation has a name the stock shell knows.
        return QStringLiteral("TEXT COLLATE NOCASE");
    }
}

// A double quote inside the name is not doubled, so names passed here must hold none: it would end
// the identifier early.
QString quoted(const QString& name) {
    return '"' + name + '"';
}

} // namespace

QString createStatements() {
    QStringList out;
    for (const KindDef& k : Kinds::all()) {
        QStringList cols;
        // Tables whose key the program does not read still get one, ascending and never reused,
        // so that they are read in order of insertion.
        if (k.keyColumn.isEmpty()) cols << quoted(k.schemaKey()) + " INTEGER PRIMARY KEY AUTOINCREMENT";
        for (const ColumnDef& c : k.columns)
            cols << quoted(c.name) + ' ' + sqlType(c);
        // Both values go into one arg call, so a percent sign followed by a digit in a table name
        // is not taken for a second placeholder.
        out << QStringLiteral("CREATE TABLE %1 (%2);").arg(quoted(k.table), cols.join(", "));
    }
    // The indexes come after the loop over the tables because CREATE INDEX fails when its table
    // does not exist yet.
    for (const OwnIndex& ix : ownIndexes())
        out << QStringLiteral("CREATE INDEX %1 ON %2 (%3);")
                   .arg(quoted(ix.name), quoted(ix.table), quoted(ix.column));
    return out.join('\n');
}

// Link columns are looked up by id when a Recording is shown or selected; text columns get no index.
std::vector<OwnIndex> ownIndexes() {
    // The name is "ix", the table and the column run together: column C of table T gives ixTC.
    // check recognises indexes by this name, so another pattern would make it refuse files that
    // carry the present names.
    std::vector<OwnIndex> out;
    for (const KindDef& k : Kinds::all())
        for (const ColumnDef& c : k.columns)
            if (c.kind == ValueKind::LinkId)
                out.push_back({QStringLiteral("ix") + k.table + c.name, k.table, c.name});
    return out;
}

// Returns an empty string on success, otherwise a message to show. The path must not exist yet.
QString createEmptyDatabase(const QString& path) {
    // SQLITE_OPEN_CREATE also opens a file that is already there, so without this test the
    // statements would run against an existing database.
    if (QFileInfo::exists(path)) return QStringLiteral("\"%1\" already exists.").arg(path);
    sqlite3* raw = nullptr;
    const QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection db;
    // The handle is handed over before rc is looked at: SQLite usually gives one even when the
    // open fails, and it still has to be closed.
    db.reset(raw);
    if (rc != SQLITE_OK) return QStringLiteral("Cannot create \"%1\": %2").arg(path, sqlite3_errstr(rc));
    // One transaction holds all the statements, so a failure part way commits no partial set of
    // tables.
    const QByteArray sql = ("BEGIN;\n" + createStatements() + "\nCOMMIT;").toUtf8();
    char* err = nullptr;
    rc = sqlite3_exec(db.get(), sql.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The text is copied before err is freed. err may be null, in which case the code's
        // general description stands in, and sqlite3_free accepts null.
        QString message = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return QStringLiteral("Cannot create \"%1\": %2").arg(path, message);
    }
    return QString();
}

namespace {

// SQLite's rules for the affinity of a declared column type.
enum class Affinity { Integer, Text, Blob, Real, Numeric };

// The order of the tests decides: "FLOATING POINT" is Integer, because POINT contains INT and that
// is tested before FLOA. "DECIMAL(10,5)" matches nothing and ends as Numeric.
Affinity affinityOf(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT"))) return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB"))) return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

// Tables SQLite makes for itself: sqlite_sequence comes with the AUTOINCREMENT keys, the other two
// with ANALYZE. Other names beginning with sqlite_ are not let through.
bool isBookkeepingTable(const QString& name) {
    const QString n = name.toLower();
    return n == QLatin1String("sqlite_sequence") || n == QLatin1String("sqlite_stat1") ||
           n == QLatin1String("sqlite_stat4");
}

// Runs the queries of check on a connection it does not own. After rows returns false, problem
// holds the reason, and the caller returns it straight away.
struct Reader {
    sqlite3* db;
    Problem problem;
    // Runs sql and hands every row to onRow; false (with the problem set) when it cannot be read.
    template <typename F> bool rows(const QString& sql, F onRow) {
        sqlite3_stmt* raw = nullptr;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(db, text.constData(), -1, &raw, nullptr);
        Statement st(raw);
        if (rc == SQLITE_OK) {
            // An error may come after some rows, so onRow can have run although the result is
            // false; what it gathered is then incomplete and must not be judged.
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
                onRow(st);
            if (rc == SQLITE_DONE) return true;
        }
        problem.kind = Problem::Unreadable;
        // Read at once, before another call on the connection can replace the error.
        problem.sqliteError = sqlite3_extended_errcode(db);
        return false;
    }
};

// What does not belong, the first few named: a hostile file may hold any number of objects.
QString foreignText(const QStringList& foreign) {
    // With seven entries, the first five are named and "and 2 more of that kind" follows; with
    // five, all are named.
    constexpr int Named = 5;
    if (foreign.size() <= Named) return foreign.join(QLatin1String("; "));
    return foreign.mid(0, Named).join(QLatin1String("; ")) +
           QStringLiteral("; and %1 more of that kind").arg(foreign.size() - Named);
}

} // namespace

// A default Problem means nothing was found wrong. Two differences pass without a word: one of the
// catalogue's own indexes being absent, and extra columns in a known table.
Problem check(sqlite3* db) {
    Reader r{db, {}};
    QStringList foreign, missing, tables;
    // Indexes are named after the tables' own faults: a table's constraint makes an index of its own.
    QStringList foreignIndexes;
    std::vector<OwnIndex> indexes; // the catalogue's own by name, their definitions checked below
    const std::vector<OwnIndex> own = ownIndexes();
    // Every object the file holds.
    const bool listed = r.rows(
        QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_schema"), [&](Statement& st) {
            const QString type = st.columnText(0), name = st.columnText(1), sql = st.columnText(3);
            if (type == QLatin1String("index")) {
                const QString table = st.columnText(2);
                // Name and table must both match: an index with the right name on another table
                // counts as foreign.
                const auto ours = std::find_if(own.begin(), own.end(), [&](const OwnIndex& ix) {
                    return ix.name.compare(name, Qt::CaseInsensitive) == 0 &&
                           ix.table.compare(table, Qt::CaseInsensitive) == 0;
                });
                // The name is kept as the file spells it, because the index_list rows are later
                // compared with it case-sensitively.
                if (ours != own.end())
                    indexes.push_back({name, ours->table, ours->column});
                else
                    foreignIndexes << QStringLiteral(
                                          "it holds index \"%1\", which is not part of a catalogue")
                                          .arg(name);
                return;
            }
            if (type == QLatin1String("table")) {
                // SQLite lists virtual tables with type "table" too, so only their SQL tells them
                // apart. This comes before the name test, so that one bearing a catalogue table's
                // name is refused as well.
                if (sql.trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
                    foreign << QStringLiteral(
                                   "it holds virtual table \"%1\", which is not part of a catalogue")
                                   .arg(name);
                    return;
                }
                if (Kinds::byTable(name)) {
                    tables << name.toLower();
                    return;
                }
                if (isBookkeepingTable(name)) return;
            }
            // Reached by views, triggers and tables of unknown name.
            foreign << QStringLiteral("it holds %1 \"%2\", which is not part of a catalogue").arg(type, name);
        });
    if (!listed) return r.problem;
    // Anything else in the file is refused already; reading the columns of a view or a virtual table
    // could fail on what they refer to.
    if (!foreign.isEmpty()) return {Problem::Foreign, foreignText(foreign), SQLITE_OK};
    // In a table WITHOUT ROWID, an INTEGER PRIMARY KEY is an ordinary column that SQLite does not
    // fill in, so the key test below needs these names. Column 4 of table_list is that flag.
    QStringList withoutRowid;
    if (!r.rows(QStringLiteral("PRAGMA main.table_list"), [&](Statement& st) {
            if (st.columnText(0) == QLatin1String("main") && st.columnInt64(4) != 0)
                withoutRowid << st.columnText(1).toLower();
        }))
        return r.problem;

    for (const KindDef& k : Kinds::all()) {
        if (!tables.contains(k.table.toLower())) {
            missing << QStringLiteral("table %1").arg(k.table);
            continue;
        }
        struct Present {
            QString type;
            // The column's place in the primary key, counted from 1; 0 when it is not part of it.
            int pk;
            bool hidden;
        };
        QHash<QString, Present> present;
        // Counts the key's columns: PRIMARY KEY (a, b) gives a the place 1, which alone would
        // pass, but keyParts is then 2 and the table is refused.
        int keyParts = 0;
        const QString sql = QStringLiteral("PRAGMA main.table_xinfo(\"%1\")").arg(k.table);
        if (!r.rows(sql, [&](Statement& st) {
                const int pk = static_cast<int>(st.columnInt64(5));
                if (pk > 0) ++keyParts;
                // Names are stored in lower case, so every lookup in present must lower its name
                // too. A nonzero column 6 marks a generated column.
                present.insert(st.columnText(1).toLower(), {st.columnText(2), pk, st.columnInt64(6) != 0});
            }))
            return r.problem;
        // The automatic key keeps rows in order of insertion and is never reused.
        const auto key = present.constFind(k.schemaKey().toLower());
        if (key == present.constEnd()) {
            missing << QStringLiteral("column %1.%2").arg(k.table, k.schemaKey());
        } else if (key->type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0 || key->pk != 1 ||
                   keyParts != 1 || withoutRowid.contains(k.table.toLower())) {
            foreign << QStringLiteral("column %1.%2 is not the table's automatic key")
                           .arg(k.table, k.schemaKey());
        }
        for (const ColumnDef& c : k.columns) {
            // The key was judged above by stricter rules than affinity.
            if (c.kind == ValueKind::Key) continue;
            const auto it = present.constFind(c.name.toLower());
            if (it == present.constEnd()) {
                missing << QStringLiteral("column %1.%2").arg(k.table, c.name);
                continue;
            }
            // BIGINT and DECIMAL both pass for numbers, REAL does not. For text VARCHAR(50)
            // passes, while STRING has numeric affinity and is refused, as is a column without a
            // type in either case.
            const Affinity a = affinityOf(it->type);
            const QString declared = it->type.isEmpty() ? QStringLiteral("without a type") : it->type;
            if (it->hidden)
                foreign << QStringLiteral("column %1.%2 is computed").arg(k.table, c.name);
            else if (c.isNumeric() && a != Affinity::Integer && a != Affinity::Numeric)
                foreign << QStringLiteral("column %1.%2 is declared %3 where whole numbers belong")
                               .arg(k.table, c.name, declared);
            else if (!c.isNumeric() && a != Affinity::Text)
                foreign << QStringLiteral("column %1.%2 is declared %3 where text belongs")
                               .arg(k.table, c.name, declared);
        }
    }
    // An index of the catalogue's name must be its plain one: one column in ascending binary order, for
    // every row.
    for (const OwnIndex& ix : indexes) {
        // Stays false when index_list does not name the index. To become true the index must be
        // not unique, made by CREATE INDEX (origin "c") and not partial.
        bool plain = false;
        if (!r.rows(QStringLiteral("PRAGMA main.index_list(\"%1\")").arg(ix.table), [&](Statement& st) {
                if (st.columnText(1) == ix.name)
                    plain = st.columnInt64(2) == 0 && st.columnText(3) == QLatin1String("c") &&
                            st.columnInt64(4) == 0;
            }))
            return r.problem;
        int keys = 0;
        if (!r.rows(QStringLiteral("PRAGMA main.index_xinfo(\"%1\")").arg(ix.name), [&](Statement& st) {
                if (st.columnInt64(5) == 0) return; // the row id every index entry carries
                ++keys;
                // A negative column number stands for the row id or an expression rather than a
                // table column. Each key column can only turn plain false, and an index on two
                // columns also fails by keys being 2.
                plain = plain && st.columnInt64(1) >= 0 &&
                        st.columnText(2).compare(ix.column, Qt::CaseInsensitive) == 0 &&
                        st.columnInt64(3) == 0 &&
                        st.columnText(4).compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
            }))
            return r.problem;
        if (!plain || keys != 1)
            foreignIndexes
                << QStringLiteral("index \"%1\" is not the catalogue's own index of that name").arg(ix.name);
    }
    // Added last, so that faults of the tables take the few named places first.
    foreign << foreignIndexes;
    if (!foreign.isEmpty()) return {Problem::Foreign, foreignText(foreign), SQLITE_OK};
    // Told only when nothing foreign was found, so a file with both kinds of fault reports the
    // foreign ones alone.
    if (!missing.isEmpty()) return {Problem::Missing, missing.join(QLatin1String(", ")), SQLITE_OK};
    return {};
}

} // namespace Schema
