// Database failures met by Save and Undo of the Add Recording window: a Recording is written and removed
// whole or not at all.
#include "data/errors.h"
#include "recording_fixture.h"
#include "support/bad_catalogues.h"

#include <cstdio>

namespace {

class RecordingFailureTest : public RecordingTest {
  protected:
    void SetUp() override {
        RecordingTest::SetUp();
        prepareRecording();
    }
    void expectNothingWritten() {
        for (const char* t : {"Grabacion", "RelacionDirector", "RelacionOrquesta", "RelacionInterprete"})
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)), "0") << t;
    }
    void expectWindowKept() {
        EXPECT_EQ(m().EnlacesAnadir.IdCompositor, 1);
        EXPECT_EQ(m().EnlacesAnadir.IdSoporte, 2);
        EXPECT_EQ(m().EnlacesAnadir.GrupoInterprete[2].link, 3);
        EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
        EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
        EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "John Eliot Gardiner"}));
        EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "Take 2");
        EXPECT_EQ(state(Kinds::Grabacion).MemoAnaGraNotas, "Take 2");
    }
};

TEST_F(RecordingFailureTest, AFailureAmongTheRelationRowsLeavesNothing) {
    // The second performer row cannot be written: the Recording, its conductors and its first performer
    // are taken back with it.
    failAt(QStringLiteral("INSERT INTO \"RelacionInterprete\""), 2);
    click("BtnGuardar");
    ctx->db.faultHook = nullptr;

    expectDatabaseError(SQLITE_IOERR_WRITE, Stopped::Save);
    expectNothingWritten();
    expectWindowKept();
    const KindState& s = state(Kinds::Grabacion);
    EXPECT_EQ(s.Cont, 0);
    EXPECT_EQ(s.ContNew, 0);
    EXPECT_EQ(s.ContSel, 0);
    EXPECT_EQ(text("LabNumRegTotal"), "0");
    EXPECT_EQ(text("LabNumRegNuevos"), "0");
    EXPECT_FALSE(c("BtnDeshacer")->isEnabled());
    EXPECT_FALSE(m().ErrorBaseDatos);
    // The data controls read the tables as they are.
    EXPECT_EQ(f().Data(Kinds::Grabacion).RecordCount(), 0);
    EXPECT_EQ(f().Data(Kinds::RelacionDirector).RecordCount(), 0);

    // Another try stores the Recording with the same links.
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    EXPECT_EQ(
        column(
            "SELECT IdGrabacion || ':' || IdCompositor || ':' || IdSoporte || ':' || Notas FROM Grabacion"),
        QStringList{"1:1:2:Take 2"});
    EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector ORDER BY rowid"), (QStringList{"2", "1"}));
    EXPECT_EQ(column("SELECT IdInterprete FROM RelacionInterprete ORDER BY rowid"),
              (QStringList{"1", "2", "3"}));
    EXPECT_EQ(state(Kinds::Grabacion).Cont, 1);
}

// The engine's record of the keys it gave a table reached the largest a row can have (another program wrote
// it): the Recording or one of its relation rows can get no key. Save says so, stores nothing of the
// Recording and keeps the window as it was; with the record put right, the same Save stores it.
TEST_F(RecordingFailureTest, ASaveWhoseNumbersHaveRunOutSaysSoAndLeavesNothing) {
    for (const char* table : {"Grabacion", "RelacionDirector", "RelacionInterprete"}) {
        SCOPED_TRACE(table);
        sql(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = '%1'").arg(table));
        sql(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('%1', 9223372036854775807)")
                .arg(table));
        takeMessages();
        click("BtnGuardar");
        expectDatabaseError(ErrNo::KeysRunOut, Stopped::Save);
        expectNothingWritten();
        expectWindowKept();
        EXPECT_EQ(state(Kinds::Grabacion).ContNew, 0);
        sql(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = '%1'").arg(table));
    }
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RelacionInterprete"), "3");
}

// Another catalogue copied over the open one in place (cp other.mdb DataVQ.mdb): links to its rows would
// name strangers. The save is refused before anything is written, and the window keeps its links.
TEST_F(RecordingFailureTest, ACatalogueCopiedOverInPlaceGetsNoLinks) {
    TempCatalogue other;
    BadCatalogues::runSql(other.path(), "INSERT INTO Compositor (Apellidos) VALUES ('Other')");
    {
        QFile source(other.path()), target(catalogue.path());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(source.readAll());
    }
    const QByteArray copied = other.bytes();
    click("BtnGuardar");
    expectFileChangedMessage(1032);
    EXPECT_EQ(catalogue.bytes(), copied);
    expectWindowKept();
}

TEST_F(RecordingFailureTest, AFailureOfTheRecordingRowKeepsTheWindow) {
    KindState& s = state(Kinds::Grabacion);
    for (const auto& [head, rc] :
         std::vector<std::pair<QString, int>>{{QStringLiteral("INSERT INTO \"Grabacion\""), SQLITE_FULL},
                                              {QStringLiteral("BEGIN"), SQLITE_BUSY},
                                              {QStringLiteral("COMMIT"), SQLITE_IOERR_FSYNC}}) {
        failAt(head, 1, rc);
        click("BtnGuardar");
        ctx->db.faultHook = nullptr;
        const auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u) << head.toStdString();
        EXPECT_EQ(messages[0].text, errorText(rc, false, Stopped::Save)) << head.toStdString();
        expectNothingWritten();
        expectWindowKept();
        EXPECT_EQ(s.Cont, 0);
        EXPECT_EQ(s.ContNew, 0);
        EXPECT_FALSE(c("BtnDeshacer")->isEnabled());
    }
}

TEST_F(RecordingFailureTest, AFailedUndoTakesNothingAway) {
    click("BtnGuardar");
    takeMessages();
    failAt(QStringLiteral("DELETE FROM \"RelacionInterprete\""), 2);
    click("BtnDeshacer");
    ctx->db.faultHook = nullptr;

    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, errorText(SQLITE_IOERR_WRITE));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Grabacion"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RelacionDirector"), "2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RelacionInterprete"), "3");
    const KindState& s = state(Kinds::Grabacion);
    EXPECT_EQ(s.Cont, 1);
    EXPECT_EQ(s.ContNew, 1);
    EXPECT_EQ(text("LabNumRegTotal"), "1");
    EXPECT_TRUE(c("BtnDeshacer")->isEnabled());
    EXPECT_FALSE(m().ErrorBaseDatos);

    // It can be tried again, and removes the whole Recording.
    click("BtnDeshacer");
    EXPECT_TRUE(takeMessages().empty());
    for (const char* t : {"Grabacion", "RelacionDirector", "RelacionInterprete"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)), "0") << t;
    EXPECT_EQ(s.Cont, 0);
}

// A backup put in the catalogue's place while the program runs: the Save says, as every window says it,
// that the file changed under the program, and the Recording being added stays in the window.
TEST_F(RecordingFailureTest, ASaveIntoAReplacedCatalogueSaysTheFileChanged) {
    const QString backup = QDir(catalogue.folder()).filePath("backup.mdb");
    ASSERT_TRUE(QFile::copy(catalogue.path(), backup));
    ASSERT_EQ(
        ::rename(QFile::encodeName(backup).constData(), QFile::encodeName(catalogue.path()).constData()), 0);
    click("BtnGuardar");
    // The catalogue as the program left it (nothing saved in this run) is kept beside the new file.
    const QStringList copies = QDir(catalogue.folder()).entryList({"DataVQ.mdb as this program left it *"});
    ASSERT_EQ(copies.size(), 1);
    const QString copy = QDir(catalogue.folder()).filePath(copies[0]);
    expectOneMessage(errorText(1032, true) +
                         " Another file took its place; it was not written to. Everything "
                         "saved in the catalogue until then is kept in \"" +
                         copy +
                         "\", a copy of the catalogue as this program left it, checked sound: put that "
                         "copy in the place of \"" +
                         catalogue.path() + "\" to go on with it.",
                     16);
    expectWindowKept();
    EXPECT_EQ(state(Kinds::Grabacion).Cont, 0);
    EXPECT_EQ(text("LabNumRegNuevos"), "0");
}

} // namespace
