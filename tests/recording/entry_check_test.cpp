// The entry check of the Recording windows (a linked kind whose selection does not show all its records)
// and the restore of the linked kinds' data controls when a Recording window closes.
#include "recording_fixture.h"

namespace {

class EntryCheckTest : public RecordingTest {
  protected:
    // The state a kind's Select window leaves: its data control on a query, fewer records selected.
    void reduce(int dataIndex, const QString& query) {
        DataControl& d = f().Data(dataIndex);
        d.setRecordSource(query);
        d.Refresh();
        KindState& s = state(dataIndex);
        s.ContSel = d.RecordCount();
        s.ContFil = 1;
        s.MemoSelNT = 0;
        s.MemoSelLista = QStringLiteral("Name = x#");
        s.MemoSelOpcionSQL = QStringLiteral("x");
        s.MemoSelCampoOrden = 1;
    }
    static QString message(const QStringList& kinds) {
        QString text = "\r    The 'Current Selection' of:\r\r";
        for (const QString& k : kinds)
            text += "    - " + k + "\r";
        return text + "\r    DOES NOT SHOW ALL of the Records and should be closed to continue.   \r\r";
    }
};

TEST_F(EntryCheckTest, OkResetsTheKindsThatShowASelection) {
    reduce(Kinds::Compositor, "SELECT * FROM Compositor WHERE Apellidos = 'Bach'");
    reduce(Kinds::Interprete, "SELECT * FROM Interprete WHERE IdInterprete > 1");
    reduce(Kinds::Director, "SELECT * FROM Director WHERE IdDirector = 1");
    state(Kinds::Director).Cont = 1; // counters that agree: not reported, not reset
    state(Kinds::Director).ContSel = 1;
    platform.answers = {MsgAnswer::Ok};
    openAdd();

    expectOneMessage(message({"Composer", "Performer"}), 33);
    EXPECT_EQ(shown(), 7);
    for (int k : {Kinds::Compositor, Kinds::Interprete}) {
        const KindState& s = state(k);
        EXPECT_EQ(f().Data(k).RecordSource(), "SELECT * FROM " + Kinds::byData(1, k).table);
        EXPECT_EQ(f().Data(k).RecordCount(), 3);
        EXPECT_EQ(s.ContSel, 3);
        EXPECT_EQ(s.ContFil, 0);
        EXPECT_EQ(s.MemoSelNT, 2);
        EXPECT_EQ(s.MemoSelLista, "#");
        EXPECT_EQ(s.MemoSelOpcionSQL, "");
        EXPECT_EQ(s.MemoSelCampoOrden, -1);
    }
    EXPECT_EQ(f().Data(Kinds::Director).RecordSource(), "SELECT * FROM Director WHERE IdDirector = 1");
    EXPECT_EQ(state(Kinds::Director).MemoSelLista, "Name = x#");

    // Once per visit: the reload after a failed Undo does not ask again.
    reduce(Kinds::Orquesta, "SELECT * FROM Orquesta WHERE IdOrquesta = 2");
    add().CargaReg1AnaGrabacion();
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(EntryCheckTest, CancelGoesToTheSelectWindowOfTheFirstKind) {
    sql("INSERT INTO Grabacion (IdObra, IdSoporte) VALUES (1, 1)");
    restart();
    reduce(Kinds::Director, "SELECT * FROM Director WHERE IdDirector = 1");
    reduce(Kinds::Obra, "SELECT * FROM Obra WHERE Id = 2");
    platform.answers = {MsgAnswer::Cancel};
    openAdd();

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, message({"Work", "Conductor"}));
    EXPECT_EQ(shown(), 9); // the Work's Select window
    EXPECT_EQ(strip().SolapaRegistros1, 1);
    EXPECT_EQ(strip().TabRegistros1->Tab(), 1);
    EXPECT_FALSE(add().isLoaded());
    // Nothing was reset, nothing restored.
    EXPECT_EQ(f().Data(Kinds::Obra).RecordSource(), "SELECT * FROM Obra WHERE Id = 2");
    EXPECT_EQ(f().Data(Kinds::Director).RecordSource(), "SELECT * FROM Director WHERE IdDirector = 1");
    EXPECT_EQ(state(Kinds::Director).ContSel, 1);
}

TEST_F(EntryCheckTest, TheWorkAndTheFormatCountOnlyWhenTheRecordingShownLinksThem) {
    // No Recording stored: a reduced Work or Format is not reported.
    reduce(Kinds::Obra, "SELECT * FROM Obra WHERE Id = 2");
    reduce(Kinds::Soporte, "SELECT * FROM Soporte WHERE Id = 2");
    openAdd();
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(f().Data(Kinds::Obra).RecordSource(), "SELECT * FROM Obra WHERE Id = 2");

    // A Recording without a Work but with a Format: only the Format.
    sql("INSERT INTO Grabacion (IdObra, IdSoporte) VALUES (-1, 2)");
    restart();
    reduce(Kinds::Obra, "SELECT * FROM Obra WHERE Id = 2");
    reduce(Kinds::Soporte, "SELECT * FROM Soporte WHERE Id = 2");
    openAdd();
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, message({"Format"}));
}

TEST_F(EntryCheckTest, AllSixKindsInTheOrderOfTheirTabs) {
    sql("INSERT INTO Grabacion (IdObra, IdSoporte) VALUES (1, 1)");
    restart();
    for (int k : {Kinds::Soporte, Kinds::Interprete, Kinds::Director, Kinds::Orquesta, Kinds::Obra,
                  Kinds::Compositor})
        reduce(k, "SELECT * FROM " + Kinds::byData(1, k).table + " WHERE rowid = 1");
    openAdd();
    EXPECT_EQ(takeMessages().at(0).text,
              message({"Composer", "Work", "Orchestra", "Conductor", "Performer", "Format"}));
}

TEST_F(EntryCheckTest, LeavingPutsTheLinkedKindsBackOnTheirWholeTables) {
    openAdd();
    // Positions saved by the kinds' windows, one beyond the table, one in it.
    state(Kinds::Compositor).Posicion = 7;
    state(Kinds::Obra).Posicion = 2;
    f().Data(Kinds::Compositor).setRecordSource("SELECT * FROM Compositor WHERE Id = 2");
    f().Data(Kinds::Compositor).Refresh();
    f().Data(Kinds::RelacionDirector).setRecordSource("SELECT * FROM RelacionDirector WHERE  IdGrabacion=4");
    sql("DELETE FROM Interprete");
    openTabs(1, 0);

    EXPECT_EQ(f().Data(Kinds::Compositor).RecordSource(), "SELECT * FROM Compositor");
    EXPECT_EQ(f().Data(Kinds::Compositor).AbsolutePosition(), 2);
    EXPECT_EQ(state(Kinds::Compositor).Posicion, 3); // lowered to the last record, and kept
    EXPECT_EQ(f().Data(Kinds::Obra).AbsolutePosition(), 1);
    EXPECT_EQ(f().Data(Kinds::Interprete).RecordCount(), 0);
    EXPECT_EQ(state(Kinds::Interprete).Posicion, 1);
    EXPECT_EQ(f().Data(Kinds::RelacionDirector).RecordSource(), "SELECT * FROM RelacionDirector");
    EXPECT_EQ(f().Data(Kinds::RelacionInterprete).RecordSource(), "SELECT * FROM RelacionInterprete");
}

TEST_F(EntryCheckTest, ATripToAKindRestoresNothing) {
    importRecord(0, 2, "LabCompositor");
    f().Data(Kinds::Orquesta).setRecordSource("SELECT * FROM Orquesta WHERE IdOrquesta = 3");
    f().Data(Kinds::Orquesta).Refresh();
    doubleClick("ImagenCompositor");
    EXPECT_EQ(shown(), 15);
    EXPECT_EQ(f().Data(Kinds::Orquesta).RecordSource(), "SELECT * FROM Orquesta WHERE IdOrquesta = 3");
}

} // namespace

namespace {

class SelectionFollowsTheSetTest : public EntryCheckTest {};

// A Work selection the check lets pass (the Recording shown links no Work): once a panel has put the
// Work's data control back on its whole table, the Work's counters say so.
TEST_F(SelectionFollowsTheSetTest, AKindPutBackOnItsWholeTableCountsItsWholeTable) {
    reduce(Kinds::Obra, "SELECT * FROM Obra WHERE Id = 2");
    openAdd();
    EXPECT_TRUE(takeMessages().empty());
    click("LabObra");
    EXPECT_EQ(text("LabObraNombre"), "Dido and Aeneas");
    const KindState& s = state(Kinds::Obra);
    EXPECT_EQ(f().Data(Kinds::Obra).RecordSource(), "SELECT * FROM Obra");
    EXPECT_EQ(s.ContSel, 2);
    EXPECT_EQ(s.ContFil, 0);
    EXPECT_EQ(s.MemoSelLista, "#");

    // The same when the window closes.
    reduce(Kinds::Soporte, "SELECT * FROM Soporte WHERE Id = 2");
    KindState& composers = state(Kinds::Compositor);
    composers.MemoSelNT = 0; // filters being built in the Composer's Select window, not yet accepted
    composers.MemoSelLista = "Surname = B#";
    openTabs(1, 0);
    EXPECT_EQ(f().Data(Kinds::Soporte).RecordSource(), "SELECT * FROM Soporte");
    EXPECT_EQ(state(Kinds::Soporte).ContSel, 2);
    EXPECT_EQ(state(Kinds::Soporte).ContFil, 0);
    // A kind that showed all its records keeps the filters being built in its Select window.
    EXPECT_EQ(composers.MemoSelNT, 0);
    EXPECT_EQ(composers.MemoSelLista, "Surname = B#");
}

} // namespace
