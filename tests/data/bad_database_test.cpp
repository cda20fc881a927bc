#include "support/fixture.h"

#include <QCryptographicHash>

namespace {

QByteArray fileHash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

struct BadFileCase {
    const char* name;
    std::function<void(const QString& path)> spoil;
    const char* messagePart;
};

TEST(BadDatabase, SaysWhatIsWrongAndLeavesTheFileAlone) {
    const std::vector<BadFileCase> cases = {
        {"zero bytes", [](const QString& p) { writeFile(p, QByteArray()); }, "is empty (0 bytes)"},
        {"not a database", [](const QString& p) { writeFile(p, "Standard Jet DB, or just some text\n"); },
         "is not a SQLite database"},
        {"damaged", [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             f.seek(100);
             f.write(QByteArray(3000, 'x'));
         },
         "is not a readable catalogue database"},
        {"missing table", [](const QString& p) {
             sqlite3* db;
             sqlite3_open(p.toUtf8().constData(), &db);
             sqlite3_exec(db, "DROP TABLE Emisora", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "lacks table Emisora"},
        {"missing column", [](const QString& p) {
             sqlite3* db;
             sqlite3_open(p.toUtf8().constData(), &db);
             sqlite3_exec(db, "ALTER TABLE Obra DROP COLUMN Tonalidad", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "lacks column Obra.Tonalidad"},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        c.spoil(catalogue.path());
        const QByteArray before = fileHash(catalogue.path());
        const qint64 size = QFileInfo(catalogue.path()).size();
        ScriptedPlatform platform;
        AppContext ctx(platform);
        const QString error = ctx.openCatalogue(catalogue.folder());
        EXPECT_TRUE(error.contains(c.messagePart)) << error.toStdString();
        EXPECT_TRUE(error.contains("DataVQ.mdb")) << error.toStdString();
        EXPECT_FALSE(ctx.db.isOpen());
        EXPECT_EQ(QFileInfo(catalogue.path()).size(), size);
        EXPECT_EQ(fileHash(catalogue.path()), before);
        EXPECT_FALSE(QFile::exists(catalogue.path() + "-journal"));
    }
}

TEST(BadDatabase, AFileLockedByAnotherProgramCannotBeWritten) {
    TempCatalogue catalogue;
    sqlite3* other;
    ASSERT_EQ(sqlite3_open(catalogue.path().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ScriptedPlatform platform;
    AppContext ctx(platform);
    const QString error = ctx.openCatalogue(catalogue.folder());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains("DataVQ.mdb")) << error.toStdString();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST(BadDatabase, AMissingFileIsNamed) {
    QTemporaryDir dir;
    ScriptedPlatform platform;
    AppContext ctx(platform);
    const QString error = ctx.openCatalogue(dir.path());
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("DataVQ.mdb")));  // never created
}

} // namespace
