#include "schema.h"

#include "kinds.h"
#include "sqlite_handle.h"

#include <QFileInfo>
#include <QStringList>

namespace Schema {
namespace {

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

QString quoted(const QString& name) { return '"' + name + '"'; }

} // namespace

QString createStatements() {
    QStringList out;
    for (const KindDef& k : Kinds::all()) {
        QStringList cols;
        // Tables whose key the program does not read still get one, ascending and never reused,
        // so that they are read in order of insertion.
        if (k.keyColumn.isEmpty()) cols << quoted(k.schemaKey()) + " INTEGER PRIMARY KEY AUTOINCREMENT";
        for (const ColumnDef& c : k.columns) cols << quoted(c.name) + ' ' + sqlType(c);
        out << QStringLiteral("CREATE TABLE %1 (%2);").arg(quoted(k.table), cols.join(", "));
    }
    // Link columns are looked up by id when a Recording is shown or selected; text columns get no index.
    const char* indexes[][2] = {
        {"Grabacion", "IdCompositor"},      {"Grabacion", "IdObra"},          {"Grabacion", "IdSoporte"},
        {"RelacionDirector", "IdGrabacion"}, {"RelacionDirector", "IdDirector"}, {"RelacionOrquesta", "IdGrabacion"},
        {"RelacionOrquesta", "IdOrquesta"}, {"RelacionInterprete", "IdGrabacion"},
        {"RelacionInterprete", "IdInterprete"},
    };
    for (const auto& ix : indexes)
        out << QStringLiteral("CREATE INDEX \"ix%1%2\" ON \"%1\" (\"%2\");").arg(ix[0], ix[1]);
    return out.join('\n');
}

QString createEmptyDatabase(const QString& path) {
    if (QFileInfo::exists(path)) return QStringLiteral("\"%1\" already exists.").arg(path);
    sqlite3* raw = nullptr;
    const QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection db;
    db.reset(raw);
    if (rc != SQLITE_OK) return QStringLiteral("Cannot create \"%1\": %2").arg(path, sqlite3_errstr(rc));
    const QByteArray sql = ("BEGIN;\n" + createStatements() + "\nCOMMIT;").toUtf8();
    char* err = nullptr;
    rc = sqlite3_exec(db.get(), sql.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString message = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return QStringLiteral("Cannot create \"%1\": %2").arg(path, message);
    }
    return QString();
}

QString missingParts(sqlite3* db, int* sqliteError) {
    *sqliteError = SQLITE_OK;
    QStringList missing;
    for (const KindDef& k : Kinds::all()) {
        sqlite3_stmt* raw = nullptr;
        const QByteArray sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(k.table).toUtf8();
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr);
        Statement st(raw);
        if (rc != SQLITE_OK) {
            *sqliteError = rc;
            return QString::fromUtf8(sqlite3_errmsg(db));
        }
        QStringList present;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) present << st.columnText(1).toLower();
        if (rc != SQLITE_DONE) {
            *sqliteError = rc;
            return QString::fromUtf8(sqlite3_errmsg(db));
        }
        if (present.isEmpty()) {
            missing << QStringLiteral("table %1").arg(k.table);
            continue;
        }
        for (const ColumnDef& c : k.columns)
            if (!present.contains(c.name.toLower())) missing << QStringLiteral("column %1.%2").arg(k.table, c.name);
    }
    return missing.join(", ");
}

} // namespace Schema
