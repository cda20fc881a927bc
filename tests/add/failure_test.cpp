// Database failures met by Save and Undo of the Add windows.
#include "add_fixture.h"

#include "data/errors.h"
#include "support/bad_catalogues.h"
#include "support/immutable.h"
#include "windows/add/work_steps.h"

#include <QTableWidget>

#include <cstdio>

namespace {

class AddFailureTest : public AddTest {
  protected:
    void buildSelection(KindState& s) {
        s.MemoSelNT = 0;
        s.ContFil = 1;
        s.ContSel = 0;
        s.MemoSelLista = "Surname = a#";
    }
    void expectSelectionKept(const KindState& s) {
        EXPECT_EQ(s.MemoSelNT, 0);
        EXPECT_EQ(s.ContFil, 1);
        EXPECT_EQ(s.ContSel, 0);
        EXPECT_EQ(s.MemoSelLista, "Surname = a#");
    }
};

TEST_F(AddFailureTest, ASelectionThatCannotBeReplacedStaysInForce) {
    sql("INSERT INTO Compositor (Apellidos) VALUES ('a'), ('b')");
    openContext();
    ctx->clientArea()->show();
    DataControl& d = ctx->formBasesDatos.Data(0);
    d.setRecordSource("SELECT * FROM Compositor WHERE Apellidos = 'a'");
    d.Refresh();
    KindState& s = state("Compositor");
    buildSelection(s);
    open(1);
    type("TxtApellidos", "Couperin");

    ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("SELECT") ? SQLITE_IOERR_READ : 0; };
    click("BtnGuardar");
    ctx->db.faultHook = nullptr;

    expectDatabaseError(SQLITE_IOERR_READ);
    EXPECT_EQ(d.RecordSource(), "SELECT * FROM Compositor WHERE Apellidos = 'a'");
    EXPECT_EQ(d.RecordCount(), 1);
    expectSelectionKept(s);
    EXPECT_EQ(text("TxtApellidos"), "Couperin");
    EXPECT_EQ(s.Memo("MemoCompApellidos"), "Couperin");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Compositor"), "2");
    EXPECT_EQ(s.Cont, 2);
}

TEST_F(AddFailureTest, ARowStoredWhoseSetCannotBeReadAgainIsCounted) {
    AddWindow& w = open(1);
    KindState& s = state("Compositor");
    type("TxtApellidos", "Lully");
    click("BtnGuardar");
    takeMessages();
    type("TxtApellidos", "Charpentier");

    // The row is written, then the writer's refresh fails.
    bool inserted = false;
    ctx->db.faultHook = [&inserted](const QString& sql) {
        if (sql.startsWith("INSERT")) inserted = true;
        return inserted && sql.startsWith("SELECT") ? SQLITE_IOERR_READ : 0;
    };
    click("BtnGuardar");
    ctx->db.faultHook = nullptr;

    EXPECT_EQ(takeMessages().at(0).text, errorText(SQLITE_IOERR_READ));
    EXPECT_EQ(column("SELECT Apellidos FROM Compositor").join(','), "Lully,Charpentier");
    EXPECT_EQ(s.Cont, 2);
    EXPECT_EQ(s.ContNew, 2);
    EXPECT_EQ(caption("LabNumRegTotal"), "2");
    // The control's set lacks the new row, so Undo would take another one: it is not offered.
    EXPECT_FALSE(enabled("BtnDeshacer"));
    EXPECT_EQ(text("TxtApellidos"), "");
    EXPECT_EQ(w.dataForm().Data(0).RecordSource(), "SELECT * FROM Compositor ");
}

TEST_F(AddFailureTest, AFailedUndoChangesNoCounter) {
    open(33);
    KindState& s = state("Publicacion");
    type("TxtTitulo", "Grove");
    click("BtnGuardar");
    takeMessages();
    type("TxtAutor", "Sadie");

    ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("DELETE") ? SQLITE_IOERR_WRITE : 0; };
    click("BtnDeshacer");
    ctx->db.faultHook = nullptr;

    // Nothing typed was at stake in the removal.
    expectDatabaseError(SQLITE_IOERR_WRITE);
    EXPECT_FALSE(ctx->module1.ErrorBaseDatos);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Publicacion"), "1");
    EXPECT_EQ(s.Cont, 1);
    EXPECT_EQ(s.ContNew, 1);
    EXPECT_FALSE(enabled("BtnDeshacer"));
    EXPECT_EQ(text("TxtAutor"), "Sadie");
}

TEST_F(AddFailureTest, AFailedWorkSaveKeepsItsMovementsAndTotal) {
    AddWindow& w = open(2);
    type("TxtNombre", "Partita");
    type("TxtAutor", "Bach");
    for (auto [name, minutes] : {std::pair{"Allemande", "4"}, std::pair{"Courante", "3"}}) {
        type("TxtMovimiento", name);
        type("TxtMinutos", minutes);
        click("BtnAMList");
    }
    ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("INSERT") ? SQLITE_FULL : 0; };
    click("BtnGuardar");
    ctx->db.faultHook = nullptr;
    EXPECT_EQ(takeMessages().at(0).text, errorText(SQLITE_FULL, false, Stopped::Save));

    EXPECT_EQ(w.work()->editor()->MSFlexGrid1->rowCount(), 2);
    EXPECT_EQ(caption("TxtTotal"), "00:07:00");
    EXPECT_EQ(w.work()->movements.SegundosTotales, 420);
    EXPECT_EQ(state("Obra").Memo("MemoObraNumeroMovimientos"), "2");

    leaveAndReturn(2);
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    EXPECT_EQ(scalar("SELECT Movimientos || '|' || TiempoMovimientos || '|' || TiempoTotal || '|' || "
                     "NumeroMovimientos "
                     "FROM Obra"),
              "Allemande#Courante#| 240# 180#|420|2");
}

// A file moved over the catalogue while the program runs (a backup put back, a sync tool), or the catalogue
// removed: the next save fails with the message of a file changed under the program, and what was typed
// stays. What was saved before lived only in the file the program still has open: it is written to a copy
// beside the path, checked, and the message says where. The new file is never written.
class CatalogueGoneTest : public AddFailureTest {
  protected:
    void saveAfterTheCatalogueGoes(bool removed, const QString& told) {
        const QString backup = QDir(catalogue.folder()).filePath("backup.mdb");
        ASSERT_TRUE(QFile::copy(catalogue.path(), backup));
        open(1);
        type("TxtApellidos", "Lully");
        click("BtnGuardar");
        EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");

        QByteArray newFile;
        if (removed) {
            ASSERT_EQ(::unlink(QFile::encodeName(catalogue.path()).constData()), 0);
        } else {
            newFile = BadCatalogues::fileHash(backup);
            ASSERT_EQ(::rename(QFile::encodeName(backup).constData(),
                               QFile::encodeName(catalogue.path()).constData()),
                      0);
        }
        type("TxtApellidos", "Rameau");
        click("BtnGuardar");

        const QStringList copies =
            QDir(catalogue.folder()).entryList({"DataVQ.mdb as this program left it *"});
        ASSERT_EQ(copies.size(), 1);
        const QString copy = QDir(catalogue.folder()).filePath(copies[0]);
        expectOneMessage(errorText(1032, true) + ' ' + told.arg(catalogue.path(), copy), 16);
        EXPECT_EQ(text("TxtApellidos"), "Rameau");
        EXPECT_EQ(integrityCheck(copy), "ok");
        EXPECT_EQ(valueInFile(copy, "SELECT group_concat(Apellidos) FROM Compositor"), "Lully");
        if (removed) {
            EXPECT_FALSE(QFileInfo::exists(catalogue.path()));
        } else {
            EXPECT_EQ(BadCatalogues::fileHash(catalogue.path()), newFile);
        }
        // Told once: the end of the run has nothing more to say of it.
        EXPECT_EQ(ctx->formBasesDatos.replacedNotice(), "");
        // A second save is refused the same way, and makes no second copy.
        click("BtnGuardar");
        EXPECT_EQ(takeMessages().size(), 1u);
        EXPECT_EQ(QDir(catalogue.folder()).entryList({"DataVQ.mdb as this program left it *"}).size(), 1);
        EXPECT_EQ(state("Compositor").Cont, 1);
    }
};

TEST_F(CatalogueGoneTest, AFileMovedOverIt) {
    saveAfterTheCatalogueGoes(false,
                              "Another file took its place; it was not written to. Everything saved in the "
                              "catalogue until then is kept in \"%2\", a copy of the catalogue as this "
                              "program left it, checked sound: put that copy in the place of \"%1\" to go "
                              "on with it.");
}

TEST_F(CatalogueGoneTest, ItsRemoval) {
    saveAfterTheCatalogueGoes(true,
                              "It was removed. Everything saved in the catalogue until then is kept in "
                              "\"%2\", a copy of the catalogue as this program left it, checked sound: put "
                              "that copy in the place of \"%1\" to go on with it.");
}

// The system refuses the write (the file made immutable while the program runs): told as not allowed, not as
// a failing disk, and what was typed stays. Once the file may be written again, the same Save stores: the
// program's own undone write is no change of another program's.
TEST_F(AddFailureTest, ASaveTheSystemRefusesIsToldAsNotAllowedAndStoresOnceAllowed) {
    open(1);
    type("TxtApellidos", "Lully");
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    Immutable mark(catalogue.path());
    if (!mark) GTEST_SKIP() << "this machine does not let the test mark a file immutable";
    type("TxtApellidos", "Rameau");
    type("TxtNombre", "Jean-Philippe");
    click("BtnGuardar");
    expectDatabaseError(SQLITE_PERM, Stopped::Save);
    EXPECT_EQ(text("TxtApellidos"), "Rameau");
    // The write's undo could not be written either: its journal is left, for the engine to undo later.
    EXPECT_TRUE(QFileInfo(catalogue.path() + "-journal").size() > 0);
    // A second try while it stays so is told the same way.
    click("BtnGuardar");
    expectDatabaseError(SQLITE_PERM, Stopped::Save);

    mark.lift();
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    EXPECT_EQ(scalar("SELECT group_concat(Apellidos, ',') FROM Compositor"), "Lully,Rameau");
    EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
    EXPECT_EQ(integrityCheck(catalogue.path()), "ok");
    type("TxtApellidos", "Couperin");
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    EXPECT_EQ(state("Compositor").Cont, 3);
}

// The file marked append-only while the program runs: the system lets nothing in it change but what is added
// at its end, and refuses the engine's write as it refuses a failing disk's (here forced, as this system lets
// a write the engine has the file open for through). The refusal names the mark and the command that lifts
// it; once lifted, the same Save stores.
TEST_F(AddFailureTest, ASaveRefusedByAnAppendOnlyMarkSaysAppendOnly) {
    open(1);
    type("TxtApellidos", "Lully");
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    Immutable mark(catalogue.path(), FS_APPEND_FL);
    if (!mark) GTEST_SKIP() << "this machine does not let the test mark a file append-only";
    type("TxtApellidos", "Rameau");
    for (const int refused : {SQLITE_IOERR_WRITE, SQLITE_PERM}) {
        ctx->db.faultHook = [refused](const QString& sql) { return sql.startsWith("INSERT") ? refused : 0; };
        click("BtnGuardar");
        ctx->db.faultHook = nullptr;
        expectOneMessage("Has occurred Error: " + QString::number(refused) +
                             "\r\rThe system does not allow the catalogue file \"" + catalogue.path() +
                             "\" to be changed: it is marked append-only, so the system lets nothing in it "
                             "change, only more be added at its end (the disk is not at fault). Nothing was "
                             "saved. What you typed is kept: remove that mark (chattr -a, as the "
                             "administrator), then save again.",
                         16);
        EXPECT_EQ(text("TxtApellidos"), "Rameau");
    }
    mark.lift();
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    EXPECT_EQ(scalar("SELECT group_concat(Apellidos, ',') FROM Compositor"), "Lully,Rameau");
}

// Another catalogue copied over the open one in place (cp other.mdb DataVQ.mdb): the program's next save
// is refused with the message of a file changed under it, nothing reaches the copied file, and what was
// typed stays.
TEST_F(AddFailureTest, ASaveIntoACatalogueCopiedOverInPlaceIsRefused) {
    open(1);
    type("TxtApellidos", "Lully");
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");

    TempCatalogue other;
    {
        QFile source(other.path()), target(catalogue.path());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(source.readAll());
    }
    const QByteArray copied = other.bytes();
    type("TxtApellidos", "Rameau");
    click("BtnGuardar");
    expectFileChangedMessage(1032);
    EXPECT_EQ(text("TxtApellidos"), "Rameau");
    EXPECT_EQ(state("Compositor").Memo("MemoCompApellidos"), "Rameau");
    EXPECT_EQ(catalogue.bytes(), copied);
}

// Every number a Save can meet is told with the sentence that says what happened and what to do, the
// catalogue's path in it; what was typed stays for another try.
TEST_F(AddFailureTest, EveryFailureOfASaveIsToldWithItsSentence) {
    open(1);
    type("TxtApellidos", "Couperin");
    const int failures[] = {SQLITE_FULL,         SQLITE_READONLY,     SQLITE_PERM,
                            SQLITE_CANTOPEN,     SQLITE_IOERR_WRITE,  SQLITE_IOERR_FSYNC,
                            SQLITE_IOERR,        SQLITE_IOERR_READ,   SQLITE_CORRUPT,
                            SQLITE_NOTADB,       SQLITE_BUSY,         SQLITE_LOCKED,
                            SQLITE_NOMEM,        SQLITE_IOERR_NOMEM,  SQLITE_READONLY_DBMOVED,
                            ErrNo::DuplicateKey, ErrNo::ItemNotFound, ErrNo::DataTypeConversion};
    for (int rc : failures) {
        SCOPED_TRACE(rc);
        ctx->db.faultHook = [rc](const QString& sql) { return sql.startsWith("INSERT") ? rc : 0; };
        click("BtnGuardar");
        ctx->db.faultHook = nullptr;
        const auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, errorText(rc, false, Stopped::Save));
        EXPECT_EQ(messages[0].style, 16);
        EXPECT_TRUE(messages[0].text.contains("\r\r")) << "a sentence follows the number";
        EXPECT_EQ(text("TxtApellidos"), "Couperin");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Compositor"), "0");
    // The full disk's message, word for word.
    ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("INSERT") ? SQLITE_FULL : 0; };
    click("BtnGuardar");
    ctx->db.faultHook = nullptr;
    expectOneMessage(
        "Has occurred Error: 13\r\rThe disk that holds the catalogue file \"" + catalogue.path() +
            "\" is full, so nothing was saved. What you typed is kept: free some space on that disk "
            "and save again.",
        16);
}

} // namespace
