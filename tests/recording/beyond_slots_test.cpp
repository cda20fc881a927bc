// A Recording whose relation tables hold more members of a group than its link list has slots, as files
// made or merged by other tools do: 1,000 performers, 12 conductors and 12 orchestras. The Show - Edit
// window shows them all; an Accept leaves every group the user did not change as stored, and refuses a
// changed one that holds more than its slots before anything is written.
#include "show_recording_fixture.h"

#include <QCryptographicHash>

namespace {

class BeyondSlotsTest : public ShowRecordingTest {
  protected:
    // Recording 4: the Format DG, 1,000 performers, 12 conductors and 12 orchestras, each group's relation
    // rows in the reverse order of the members' keys (as no window of the program would write them).
    void SetUp() override {
        ShowRecordingTest::SetUp();
        sql("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO "
            "Interprete (Nombre, Apellidos) SELECT 'Singer', printf('P%04d', i) FROM n");
        sql("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 12) INSERT INTO "
            "Director "
            "(Nombre, Apellidos) SELECT 'Maestro', printf('C%02d', i) FROM n");
        sql("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 12) INSERT INTO "
            "Orquesta "
            "(OrqGrpCor, Nombre) SELECT '1', printf('O%02d', i) FROM n");
        sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (-1, -1, 1, 'Merged')");
        sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) SELECT 4, IdInterprete FROM "
            "Interprete "
            "ORDER BY IdInterprete DESC");
        sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) SELECT 4, IdDirector FROM Director ORDER "
            "BY "
            "IdDirector DESC");
        sql("INSERT INTO RelacionOrquesta (IdGrabacion, IdOrquesta) SELECT 4, IdOrquesta FROM Orquesta ORDER "
            "BY "
            "IdOrquesta DESC");
        restart();
    }
    // Every relation row, with its own key: rows left as stored keep it.
    QByteArray relationRows() {
        QStringList rows;
        for (const char* t : {"RelacionDirector", "RelacionOrquesta", "RelacionInterprete"})
            rows << column(
                QStringLiteral("SELECT rowid || ':' || IdGrabacion || '-' || %1 FROM %2 ORDER BY rowid")
                    .arg(QString::fromLatin1(t).mid(8).prepend("Id"), t));
        return QCryptographicHash::hash(rows.join(',').toUtf8(), QCryptographicHash::Sha256);
    }
    QString notes() { return scalar("SELECT Notas FROM Grabacion WHERE IdGrabacion = 4"); }
    int rowsOf(const char* table) {
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE IdGrabacion = 4").arg(table)).toInt();
    }
    void expectAllShown() {
        EXPECT_EQ(c<QTableWidget>("FlexInterpretes")->rowCount(), 1000);
        EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "1000");
        EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 12);
        EXPECT_EQ(c<QTableWidget>("FlexOrquesta")->rowCount(), 12);
    }
    void typeNotes(const QString& more) {
        QTest::keyClick(c("TxtNotas"), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(c("TxtNotas"), more);
    }
};

TEST_F(BeyondSlotsTest, AnAcceptLeavesTheGroupsTheUserDidNotChangeAsStored) {
    const QByteArray before = relationRows();
    openShow(4);
    expectAllShown();
    // The lists hold what they can: the first members in the kinds' order, and their end marks.
    EXPECT_EQ(ids(m().EnlacesMostrar.GrupoInterprete, 101).mid(98), (QStringList{"99", "100", "none"}));
    EXPECT_EQ(ids(m().EnlacesMostrar.GrupoDirector, 11).mid(9), (QStringList{"10", "none"}));

    click("BtnModificar");
    typeNotes(" once");
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(notes(), "Merged once");
    EXPECT_EQ(relationRows(), before);
    expectBrowse();
    expectAllShown();

    // The same after trips to the kinds' windows that change nothing: back, the panels show every member.
    click("BtnModificar");
    typeNotes(" twice");
    doubleClick("ImagenInterprete");
    ASSERT_EQ(shown(), 19);
    EXPECT_EQ(c<QTableWidget>("MSFlexGrid1")->rowCount(), 100);
    backFromKind();
    doubleClick("ImagenDirector");
    ASSERT_EQ(shown(), 18);
    backFromKind();
    ASSERT_EQ(shown(), 21);
    expectAllShown();
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(notes(), "Merged once twice");
    EXPECT_EQ(relationRows(), before);
    expectBrowse();
}

TEST_F(BeyondSlotsTest, AChangedGroupBeyondItsSlotsIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        QString picture;
        int window;
        QString message;
    };
    const Case cases[] = {
        {"ImagenInterprete", 19,
         "100 Performers Maximum.\r\rThis Recording holds 1000 performers, more than this window can change: "
         "accepting a change to them would lose 900 of them. Cancel keeps them as they are stored; the "
         "Remove "
         "button of the group removes them all."},
        {"ImagenDirector", 18,
         "10 Conductors Maximum.\r\rThis Recording holds 12 conductors, more than this window can change: "
         "accepting a change to them would lose 2 of them. Cancel keeps them as they are stored; the Remove "
         "button of the group removes them all."},
        {"ImagenOrquesta", 17,
         "10 Orchestras-Ensembles-Choirs Maximum.\r\rThis Recording holds 12 orchestras, ensembles and "
         "choirs, "
         "more than this window can change: accepting a change to them would lose 2 of them. Cancel keeps "
         "them "
         "as they are stored; the Remove button of the group removes them all."},
    };
    const QByteArray before = relationRows();
    openShow(4);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture.toStdString());
        click("BtnModificar");
        typeNotes(" edited");
        // One member taken out of the group in the kind's window.
        doubleClick(k.picture);
        ASSERT_EQ(shown(), k.window);
        click("BtnEliminarGrupo");
        backFromKind();
        ASSERT_EQ(shown(), 21);

        click("BtnGuardar");
        expectOneMessage(k.message, 48);
        EXPECT_EQ(relationRows(), before);
        EXPECT_EQ(notes(), "Merged");
        // Still being modified, with what the user did.
        EXPECT_TRUE(c("BtnGuardar")->isEnabled());
        EXPECT_FALSE(rec().Bloqueado());
        EXPECT_TRUE(tabsLocked());
        EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "Merged edited");

        click("BtnDeshacer");
        EXPECT_EQ(relationRows(), before);
        expectBrowse();
        expectAllShown();
    }
}

TEST_F(BeyondSlotsTest, TheRemoveButtonOfAGroupRemovesAllItsMembers) {
    openShow(4);
    click("BtnModificar");
    click("BtnEliImaInterprete");
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(rowsOf("RelacionInterprete"), 0);
    EXPECT_EQ(rowsOf("RelacionDirector"), 12);
    EXPECT_EQ(rowsOf("RelacionOrquesta"), 12);

    // A group emptied and then built again holds what the user built.
    click("BtnModificar");
    click("BtnEliImaDirector");
    doubleClick("ImagenDirector");
    ASSERT_EQ(shown(), 18);
    c<QScrollBar>("HScroll")->setValue(5);
    click("BtnAñadirGrupo");
    backFromKind();
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector WHERE IdGrabacion = 4"), QStringList{"5"});
    EXPECT_EQ(rowsOf("RelacionOrquesta"), 12);
    // The other Recordings' rows are untouched.
    EXPECT_EQ(column("SELECT IdGrabacion || '-' || IdDirector FROM RelacionDirector WHERE IdGrabacion <> 4 "
                     "ORDER BY rowid"),
              (QStringList{"1-3", "1-1", "3-2"}));
}

} // namespace
