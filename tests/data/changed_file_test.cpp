// Another program changes the open catalogue while this one runs: the program writes no more to it (it would
// write links to rows of another catalogue), and says the file changed under it.
#include "data/compaction.h"
#include "data/errors.h"
#include "data/record_writer.h"
#include "support/bad_catalogues.h"
#include "support/campos.h"
#include "support/data_fixture.h"
#include "support/other_program.h"
#include "support/small_disk.h"

#include <QThread>

#include <unistd.h>

namespace {

using namespace BadCatalogues;

// Another catalogue's bytes written over the file in place, as `cp other.mdb DataVQ.mdb` does: the file
// stays the one the program opened, its content is another's.
void copyOverInPlace(const QString& from, const QString& to) {
    QFile source(from);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile target(to);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
    target.write(source.readAll());
}

QByteArray headerOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.read(100);
}

class ChangedFileTest : public DataTest {
  protected:
    // The program's own writes of every kind, each followed by the next without complaint.
    void ownWrites() {
        EXPECT_FALSE(
            RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "Bach"}})).failed);
        EXPECT_FALSE(
            RecordWriter::write(data->formBasesDatos, 0, 1, 0, campos({{"Nombre", "J. S."}})).failed);
        {
            // Taken back after more than the page cache holds reached the file: the rollback writes to it.
            Database::Transaction taken(data->db);
            sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO Obra (Nombre, Notas) SELECT 'Mass', hex(randomblob(2000)) FROM n");
        }
        {
            Database::Transaction t(data->db);
            sql("INSERT INTO Obra (Nombre) VALUES ('Vespers')");
            t.commit();
        }
        EXPECT_FALSE(
            RecordWriter::write(data->formBasesDatos, 1, 1, -1, campos({{"Nombre", "Mass"}})).failed);
        data->formBasesDatos.Data(1).Refresh();
        data->formBasesDatos.Data(1).MoveLast();
        EXPECT_FALSE(RecordWriter::remove(data->formBasesDatos, 1).failed);
        EXPECT_FALSE(data->db.changedByAnotherProgram());
    }
    // Every way the program writes is refused with 1032, and nothing reaches the file.
    void expectWritesRefused() {
        const QByteArray before = fileHash(catalogue.path());
        const WriteOutcome added =
            RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "Rameau"}}));
        EXPECT_TRUE(added.failed);
        EXPECT_EQ(added.error, SQLITE_READONLY_DBMOVED);
        DataControl& works = data->formBasesDatos.Data(1);
        works.Refresh();
        if (works.RecordCount() > 0) {
            const WriteOutcome removed = RecordWriter::remove(data->formBasesDatos, 1);
            EXPECT_TRUE(removed.failed);
            EXPECT_EQ(removed.error, SQLITE_READONLY_DBMOVED);
        }
        try {
            Database::Transaction t(data->db);
            ADD_FAILURE() << "a transaction began on a changed file";
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), SQLITE_READONLY_DBMOVED);
        }
        EXPECT_TRUE(data->formBasesDatos.errorMessage(SQLITE_READONLY_DBMOVED)
                        .contains("was moved, replaced or changed by another program"));
        const CompactResult compaction = compactCatalogue(data->db);
        EXPECT_EQ(compaction.failure, CompactFailure::Changed);
        EXPECT_EQ(compactFailureText(compaction),
                  "The catalogue was not compacted because another program changed the file \"" +
                      catalogue.path() +
                      "\" while this one had it open, and a copy made now would write over that program's "
                      "work; the file stays as that program left it, and nothing was taken from it.");
        EXPECT_EQ(fileHash(catalogue.path()), before);
        EXPECT_FALSE(QFile::exists(QDir(catalogue.folder()).filePath("VQTemp.mdb")));
    }
};

TEST_F(ChangedFileTest, AFileCopiedOverInPlaceIsWrittenNoMore) {
    ownWrites();
    TempCatalogue other;
    addComposers(other.path(), 50, "Other");
    copyOverInPlace(other.path(), catalogue.path());
    expectWritesRefused();
}

// The copy has the header and the size of the file as this program left it: only the time of the change
// tells it.
TEST_F(ChangedFileTest, ACopyWithTheSameHeaderAndSizeIsToldByItsTime) {
    EXPECT_FALSE(RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "Bach"}})).failed);
    TempCatalogue other;
    runSql(other.path(), "INSERT INTO Compositor (Apellidos) VALUES ('Bxch')");
    ASSERT_EQ(headerOf(other.path()), headerOf(catalogue.path()));
    ASSERT_EQ(QFileInfo(other.path()).size(), QFileInfo(catalogue.path()).size());
    QThread::msleep(50); // a copy made later than the program's write
    copyOverInPlace(other.path(), catalogue.path());
    expectWritesRefused();
}

// Another program changes the file and takes the change back (its pages spilled into the file before the
// end, as a large change does): the file holds what it held, only its time moved. That is no change, whatever
// that program's journal mode; a change it commits is.
TEST_F(ChangedFileTest, AChangeAnotherProgramTookBackIsNoChange) {
    ownWrites();
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO Obra (Nombre, Notas) SELECT 'Mass', hex(randomblob(1000)) FROM n");
    for (const char* mode : {"DELETE", "PERSIST", "TRUNCATE"}) {
        SCOPED_TRACE(mode);
        const QByteArray header = headerOf(catalogue.path());
        const QDateTime time = QFileInfo(catalogue.path()).lastModified();
        QThread::msleep(20);
        {
            OtherProgram other(catalogue.path());
            ASSERT_EQ(other.exec((QByteArray("PRAGMA journal_mode=") + mode).constData()), SQLITE_OK);
            ASSERT_EQ(other.exec("PRAGMA cache_size=2; BEGIN; UPDATE Obra SET Notas = hex(randomblob(1200))"),
                      SQLITE_OK);
            ASSERT_EQ(other.exec("ROLLBACK"), SQLITE_OK);
        }
        ASSERT_NE(QFileInfo(catalogue.path()).lastModified(), time) << "the change reached the file";
        ASSERT_EQ(headerOf(catalogue.path()), header);
        EXPECT_FALSE(data->db.changedByAnotherProgram());
        EXPECT_FALSE(
            RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", mode}})).failed);
    }
    QFile::remove(catalogue.path() + "-journal");
    runSql(catalogue.path(), "INSERT INTO Compositor (Apellidos) VALUES ('Other')");
    expectWritesRefused();
}

// A file moved over the catalogue where the copy of the catalogue as this program left it cannot be made
// (its folder mounted read-only meanwhile): the refusal says so and why, and the copy is made, and told, at
// the end of the run once it can be. A copy that does not pass the engine's check is told as such.
TEST_F(ChangedFileTest, ACopyOfAReplacedCatalogueNotMadeIsToldAndMadeAtTheEnd) {
    EXPECT_FALSE(RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "Bach"}})).failed);
    TempCatalogue other;
    ASSERT_EQ(::rename(QFile::encodeName(other.path()).constData(),
                       QFile::encodeName(catalogue.path()).constData()),
              0);
    auto copies = [&] {
        return QDir(catalogue.folder()).entryList({"DataVQ.mdb as this program left it *"});
    };
    {
        const auto readOnly = Mounted::readOnly(catalogue.folder());
        if (!readOnly) GTEST_SKIP() << "this machine does not let the test mount the folder read-only";
        const WriteOutcome refused =
            RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "Rameau"}}));
        EXPECT_EQ(refused.error, SQLITE_READONLY_DBMOVED);
        const QString told = data->formBasesDatos.errorMessage(refused.error, Sentences::Typed::Yes);
        EXPECT_TRUE(
            told.endsWith(" A copy of \"" + catalogue.path() +
                          "\" as this program left it could not be made beside it "
                          "(Read-only file system). Make room in its folder before you close the program: "
                          "the copy is tried again then."))
            << told.toStdString();
        EXPECT_TRUE(copies().isEmpty());
    }
    const QString atExit = data->formBasesDatos.replacedNotice();
    ASSERT_EQ(copies().size(), 1);
    const QString copy = QDir(catalogue.folder()).filePath(copies()[0]);
    EXPECT_EQ(atExit,
              "The catalogue file \"" + catalogue.path() +
                  "\" was moved, replaced or removed by another program while this one had it open. "
                  "Another file took its place; it was not written to. Everything saved in the catalogue "
                  "until then is kept in \"" +
                  copy +
                  "\", a copy of the catalogue as this program left it, checked sound: put that "
                  "copy in the place of \"" +
                  catalogue.path() + "\" to go on with it.");
    EXPECT_EQ(valueInFile(copy, "SELECT group_concat(Apellidos) FROM Compositor"), "Bach");
    EXPECT_EQ(data->formBasesDatos.replacedNotice(), "");
}

TEST_F(ChangedFileTest, AnUnsoundCopyOfAReplacedCatalogueIsToldSo) {
    EXPECT_FALSE(RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "Bach"}})).failed);
    TempCatalogue other;
    ASSERT_EQ(::rename(QFile::encodeName(other.path()).constData(),
                       QFile::encodeName(catalogue.path()).constData()),
              0);
    // The file the program still has open, damaged through its descriptor (no transaction is open).
    {
        QFile opened(QStringLiteral("/proc/self/fd/%1").arg(data->db.fileDescriptor()));
        ASSERT_TRUE(opened.open(QIODevice::WriteOnly | QIODevice::ExistingOnly));
        ASSERT_TRUE(opened.seek(100));
        opened.write(QByteArray(3000, 'x'));
    }
    const WriteOutcome refused =
        RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "x"}}));
    const QString told = data->formBasesDatos.errorMessage(refused.error, Sentences::Typed::Yes);
    const QStringList copies = QDir(catalogue.folder()).entryList({"DataVQ.mdb as this program left it *"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(told.endsWith(" What \"" + catalogue.path() +
                              "\" held as this program left it is written to \"" +
                              QDir(catalogue.folder()).filePath(copies[0]) +
                              "\", but that copy did not pass the engine's check: it may lack part of the "
                              "catalogue."))
        << told.toStdString();
}

TEST_F(ChangedFileTest, AnotherConnectionsCommitStopsTheWrites) {
    ownWrites();
    runSql(catalogue.path(), "INSERT INTO Compositor (Apellidos) VALUES ('Other')");
    expectWritesRefused();
}

// Another program holds the file locked: while it does, the check cannot be made and a write is refused as a
// file in use, never as a changed one; once it lets go, the file is as this program left it unless that
// program committed a change meanwhile.
TEST_F(ChangedFileTest, ALockIsNoChangeButWhatIsCommittedUnderItIs) {
    const struct {
        const char* lock;
        const char* written; // committed before the lock goes ("" for nothing)
        bool canCheck;       // the data version can be read while the lock is held
    } cases[] = {
        {"BEGIN EXCLUSIVE", "", false},
        {"BEGIN IMMEDIATE", "", true},
        {"BEGIN; SELECT count(*) FROM Obra", "", true},
        {"BEGIN EXCLUSIVE", "INSERT INTO Obra (Nombre) VALUES ('Written by another program')", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lock) + " " + c.written);
        openData();
        data->db.setBusyTimeout(20);
        OtherProgram other(catalogue.path());
        ASSERT_EQ(other.exec(c.lock), SQLITE_OK);
        ASSERT_EQ(other.exec(c.written), SQLITE_OK);
        for (int again = 0; again < 2; ++again) {
            EXPECT_FALSE(data->db.changedByAnotherProgram());
            const WriteOutcome refused =
                RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "Rameau"}}));
            EXPECT_TRUE(refused.failed);
            EXPECT_EQ(refused.error, SQLITE_BUSY);
            EXPECT_EQ(ErrNo::causeOf(refused.error, false), ErrNo::Cause::InUse);
        }
        if (!c.canCheck) {
            try {
                data->db.checkUnchanged();
                ADD_FAILURE() << "a check that could not be made passed";
            } catch (const DbError& e) {
                EXPECT_EQ(e.number(), SQLITE_BUSY);
            }
        }
        ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
        other.close();
        const bool changed = *c.written != 0;
        EXPECT_EQ(data->db.changedByAnotherProgram(), changed);
        const WriteOutcome after =
            RecordWriter::write(data->formBasesDatos, 0, 1, -1, campos({{"Apellidos", "Rameau"}}));
        EXPECT_EQ(after.failed, changed);
        if (changed) expectWritesRefused();
    }
}

// Another program cuts the file short while the program reads a page of a large selection (inside one read
// transaction): what is gone is a failed read, raised as the database's error with its number, never an empty
// value; the program goes on, and the message says the file was changed under it. Run in a process of its
// own, which must end by itself and never by a signal (a memory-mapped file cut short raises SIGBUS).
TEST_F(ChangedFileTest, AFileCutShortDuringAReadIsAFailedReadNotAnEmptyRecord) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO Compositor (Apellidos, Notas) SELECT 'Composer ' || i, hex(randomblob(1000)) FROM n");
    openData();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test from its start, and makes its catalogue in the temporary folder it is given:
    // one of this test's, which goes with everything in it however the child ends.
    QTemporaryDir childsFolder;
    ASSERT_TRUE(childsFolder.isValid());
    const bool tmpdirWasSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(childsFolder.path()));
    EXPECT_EXIT(
        {
            DataControl& d = data->formBasesDatos.Data(0);
            Database::ReadTransaction onePage(data->db);
            d.MoveFirst();
            const bool readBefore = d.fieldText("Notas").size() == 2000;
            ::truncate(QFile::encodeName(catalogue.path()).constData(), 4096 * 8);
            int failed = 0;
            bool emptyShown = false;
            for (std::int64_t i = d.RecordCount() - 1; i > 0 && failed == 0; i -= 7) {
                d.setAbsolutePosition(i);
                try {
                    emptyShown = emptyShown || d.fieldText("Notas").isEmpty();
                } catch (const DbError& e) {
                    failed = e.number();
                }
            }
            const bool told = data->formBasesDatos.errorMessage(failed).contains(
                "was moved, replaced or changed by another");
            std::exit(readBefore && !emptyShown && told &&
                              (failed == SQLITE_CORRUPT || failed == SQLITE_IOERR_SHORT_READ)
                          ? 0
                          : 3);
        },
        ::testing::ExitedWithCode(0), "");
    if (tmpdirWasSet)
        qputenv("TMPDIR", tmpdir);
    else
        qunsetenv("TMPDIR");
}

} // namespace
