/*
 * Checks that compacting a catalogue keeps its rows and key counters, and that a compaction that
 * fails leaves the file byte for byte as it was. Each test fills the catalogue, then runs
 * compactCatalogue on the open database with a temporary path in the same folder. What must
 * survive is compared as text from contents(), read through a reopened context, or as a SHA-256
 * hash of the file.
 */
#include "core/compaction.h"
#include "support/fixture.h"

#include <QCryptographicHash>

namespace {

class CompactionTest : public ContextTest {
protected:
    QString temp() const { return QDir(catalogue.folder()).filePath("VQTemp.mdb"); }
    void fill() {
        // One transaction for the 3000 inserts, so that SQLite does not commit each on its own.
        sql("BEGIN");
        for (int i = 0; i < 3000; ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Notas) VALUES ('c%1', '%2')").arg(i).arg(QString(200, 'n')));
        sql("INSERT INTO Obra (Nombre, Autor) VALUES ('Mass', 'Bach')");
        sql("COMMIT");
        // Removes every second row, the last one included: Ids 1 to 2999 stay, odd only, while the
        // key counter stands at 3000.
        sql("DELETE FROM Compositor WHERE Id % 2 = 0");
    }
    QString contents() {
        // The counters in sqlite_sequence are compared too, as the rows alone do not show them:
        // with 2999 the highest Id left, a lost counter would give 3000 to the next row instead of
        // 3001.
        return column("SELECT Id || ':' || Apellidos FROM Compositor").join(',') + '|' +
               column("SELECT name || seq FROM sqlite_sequence ORDER BY name").join(',');
    }
};

TEST_F(CompactionTest, KeepsEveryRowAndKeyAndShrinksTheFile) {
    fill();
    const QString before = contents();
    const qint64 size = QFileInfo(catalogue.path()).size();
    // A temporary file left by an earlier run does not block compaction.
    QFile stale(temp());
    stale.open(QIODevice::WriteOnly);
    stale.write("stale");
    stale.close();
    ASSERT_TRUE(compactCatalogue(ctx->db, catalogue.path(), temp()));
    EXPECT_FALSE(QFile::exists(temp()));
    EXPECT_LT(QFileInfo(catalogue.path()).size(), size);
    openContext();
    EXPECT_EQ(contents(), before);
    // Keys go on from where they were.
    sql("INSERT INTO Compositor (Apellidos) VALUES ('new')");
    EXPECT_EQ(scalar("SELECT Id FROM Compositor WHERE Apellidos='new'"), "3001");
}

TEST_F(CompactionTest, AFailureAtAnyStepLeavesTheCatalogueIntact) {
    fill();
    const QString before = contents();
    for (CompactStep step : {CompactStep::RemoveStale, CompactStep::Copy, CompactStep::Check, CompactStep::Flush,
                             CompactStep::Close, CompactStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        if (!ctx->db.isOpen()) openContext();
        if (step == CompactStep::RemoveStale) {
            QFile stale(temp());
            stale.open(QIODevice::WriteOnly);
            stale.write("stale");
        }
        const QByteArray hash = QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256);
        // The callback answers true for the step under test alone, which makes compaction fail
        // there after passing the earlier ones.
        EXPECT_FALSE(compactCatalogue(ctx->db, catalogue.path(), temp(), [&](CompactStep s) { return s == step; }));
        EXPECT_EQ(QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256), hash);
        // When removing the stale file is what fails, that file may still be there.
        if (step != CompactStep::RemoveStale) {
            EXPECT_FALSE(QFile::exists(temp()));
        }
        QFile::remove(temp());
        openContext();
        EXPECT_EQ(contents(), before);
    }
}

TEST_F(CompactionTest, ACopyThatCannotBeWrittenChangesNothing) {
    fill();
    // The temporary name is taken by a folder: the copy fails.
    QDir(catalogue.folder()).mkdir("VQTemp.mdb");
    const QByteArray hash = QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256);
    EXPECT_FALSE(compactCatalogue(ctx->db, catalogue.path(), temp()));
    EXPECT_EQ(QCryptographicHash::hash(catalogue.bytes(), QCryptographicHash::Sha256), hash);
    EXPECT_TRUE(QFile::exists(catalogue.path()));
}

} // namespace
