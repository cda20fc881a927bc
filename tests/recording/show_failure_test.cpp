// Database failures met by Accept of the Show - Edit Recording window: a Recording is rewritten or removed
// whole, with its relation rows, or not at all.
#include "show_recording_fixture.h"

#include "support/event_loop.h"

namespace {

// The n-th statement starting with head fails with rc.
struct Fault {
    const char* head;
    int n;
    int rc;
};

class ShowRecordingFailureTest : public ShowRecordingTest {
  protected:
    // Recording 3 modified: its Work removed, two performers in place of one, notes typed.
    void modifyThird() {
        openShow(3);
        click("BtnModificar");
        click("BtnEliImaObra");
        setList(m().EnlacesMostrar.GrupoInterprete, {3, 1});
        QTest::keyClicks(c("TxtNotas"), "Don't");
        takeMessages();
    }
    void expectModifyKept() {
        EXPECT_FALSE(rec().Bloqueado());
        EXPECT_TRUE(c("BtnGuardar")->isEnabled());
        EXPECT_FALSE(c("BtnEliminar")->isEnabled());
        EXPECT_TRUE(tabsLocked());
        const LinkSet& s = m().EnlacesMostrar;
        EXPECT_EQ(s.IdCompositor, 3);
        EXPECT_EQ(s.IdObra, RecordLink::asStored());
        EXPECT_EQ(s.IdSoporte, 1);
        EXPECT_EQ(ids(s.GrupoDirector, 2), (QStringList{"2", "none"}));
        EXPECT_EQ(ids(s.GrupoInterprete, 3), (QStringList{"3", "1", "none"}));
        EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "Don't");
        EXPECT_EQ(state(Kinds::Grabacion).MemoMosGraNotas, "Don't");
        EXPECT_FALSE(m().ErrorBaseDatos);
        // The data control still stands on the Recording being modified.
        EXPECT_EQ(f().boundText(QStringLiteral("BDReg1GraId")), "3");
    }
    // Accept with the fault in force: one error box with the failure's number, and nothing stored changed.
    void expectAcceptFails(const Fault& fault, const QStringList& before, Stopped stopped) {
        failAt(QString::fromLatin1(fault.head), fault.n, fault.rc);
        click("BtnGuardar");
        ctx->db.faultHook = nullptr;
        const auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u) << fault.head;
        EXPECT_EQ(messages[0].text, errorText(fault.rc, false, stopped)) << fault.head;
        EXPECT_EQ(messages[0].style, 16) << fault.head;
        EXPECT_EQ(stored(), before) << fault.head;
    }
    void expectCounters() {
        const KindState& s = state(Kinds::Grabacion);
        EXPECT_EQ(s.Cont, 3);
        EXPECT_EQ(s.ContSel, 3);
        EXPECT_EQ(s.ContEli, 0);
        EXPECT_EQ(text("LabNumRegSeleccion"), "3");
        EXPECT_EQ(text("LabNumRegEliminados"), "0");
    }
};

TEST_F(ShowRecordingFailureTest, AFailedModifyChangesNothingAndKeepsTheEdit) {
    const QStringList before = stored();
    const std::vector<Fault> faults = {
        {"BEGIN", 1, SQLITE_BUSY},
        {"DELETE FROM \"RelacionDirector\"", 1, SQLITE_IOERR_WRITE},
        {"DELETE FROM \"RelacionInterprete\"", 1, SQLITE_IOERR_WRITE},
        {"UPDATE \"Grabacion\"", 1, SQLITE_FULL},
        {"INSERT INTO \"RelacionDirector\"", 1, SQLITE_IOERR_WRITE},
        {"INSERT INTO \"RelacionInterprete\"", 2, SQLITE_FULL},
        {"COMMIT", 1, SQLITE_IOERR_FSYNC},
    };
    modifyThird();
    for (const Fault& fault : faults) {
        ASSERT_NO_FATAL_FAILURE(expectAcceptFails(fault, before, Stopped::Save));
        expectModifyKept();
        expectCounters();
    }
    // Another try stores the edit whole.
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(stored(), (QStringList{"1:2:1:1:First", "2:-1:-1:2:It's O'Neill", "3:3:-2:1:Don't",
                                     "RelacionDirector: 1-3 1-1 3-2", "RelacionOrquesta: 1-2",
                                     "RelacionInterprete: 1-1 1-2 1-3 3-3 3-1"}));
    expectBrowse();
    expectCounters();
    EXPECT_EQ(text("TxtOrden"), "3");
    EXPECT_EQ(gridColumn("FlexInterpretes"), (QStringList{"Glenn Gould, Piano", "Anner Bylsma, "}));
}

TEST_F(ShowRecordingFailureTest, AFailedRemovalTakesNothingAway) {
    const QStringList before = stored();
    const std::vector<Fault> faults = {
        {"BEGIN", 1, SQLITE_BUSY},
        {"DELETE FROM \"RelacionDirector\"", 1, SQLITE_IOERR_WRITE},
        {"DELETE FROM \"RelacionInterprete\"", 1, SQLITE_IOERR_WRITE},
        {"DELETE FROM \"Grabacion\"", 1, SQLITE_FULL},
        {"COMMIT", 1, SQLITE_IOERR_FSYNC},
    };
    openShow(3);
    for (const Fault& fault : faults) {
        click("BtnEliminar");
        ASSERT_NO_FATAL_FAILURE(expectAcceptFails(fault, before, Stopped::Read));
        // Back in browse mode on the same Recording, with its links.
        expectBrowse();
        expectCounters();
        EXPECT_EQ(text("TxtOrden"), "3") << fault.head;
        EXPECT_EQ(text("LabCompositorApellidos"), "Purcell") << fault.head;
        EXPECT_EQ(gridColumn("FlexDirectores"), QStringList{"John Eliot Gardiner"}) << fault.head;
        EXPECT_EQ(ids(m().EnlacesMostrar.GrupoInterprete, 2), (QStringList{"2", "none"})) << fault.head;
        EXPECT_FALSE(m().ErrorBaseDatos);
    }
    // Another try removes it whole.
    click("BtnEliminar");
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(stored(), (QStringList{"1:2:1:1:First", "2:-1:-1:2:It's O'Neill", "RelacionDirector: 1-3 1-1",
                                     "RelacionOrquesta: 1-2", "RelacionInterprete: 1-1 1-2 1-3"}));
    EXPECT_EQ(state(Kinds::Grabacion).Cont, 2);
    EXPECT_EQ(state(Kinds::Grabacion).Posicion, 2);
    EXPECT_EQ(text("LabNumRegEliminados"), "1");
}

// Removals in one transaction that find no Recording to remove commit nothing: the relation rows removed on
// the way are stored again.
TEST_F(ShowRecordingFailureTest, RemovalsThatFindNoRecordingLeaveItsRelationRows) {
    const QStringList before = stored();
    DataControl& d = f().Data(Kinds::Grabacion);
    d.setRecordSource("SELECT * FROM Grabacion WHERE IdGrabacion = 0");
    d.Refresh();
    takeMessages();
    const WriteOutcome outcome = writeAllOrNothing(*ctx, [&] {
        const WriteOutcome relations = deleteRelationRows(*ctx, 1);
        return relations.failed ? relations : m().EliminarRegistro1(Kinds::Grabacion);
    });
    EXPECT_TRUE(outcome.noRecord);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(stored(), before);
    expectOneMessage("A record has been not chosen.", 16);
}

// A panel's title reads its records again when clicked: a read that fails is told once, the panel keeps
// what it showed, and the program goes on.
TEST_F(ShowRecordingFailureTest, ATitleWhoseReadFailsIsToldAndTheProgramGoesOn) {
    openShow(3);
    click("BtnModificar");
    takeMessages();
    for (const char* title : {"LabCompositor", "LabDirector"}) {
        ctx->db.faultHook = [](const QString& sql) {
            return sql.startsWith("SELECT") ? SQLITE_IOERR_READ : 0;
        };
        EXPECT_EQ(eventLoopStatusAfter([&] { click(title); }), 0) << title;
        ctx->db.faultHook = nullptr;
        expectDatabaseError(SQLITE_IOERR_READ);
    }
    EXPECT_EQ(text("LabCompositorApellidos"), "Purcell");
    EXPECT_EQ(gridColumn("FlexDirectores"), QStringList{"John Eliot Gardiner"});
    EXPECT_EQ(ids(m().EnlacesMostrar.GrupoDirector, 2), (QStringList{"2", "none"}));
    // The panels read well again.
    click("LabDirector");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(gridColumn("FlexDirectores"), QStringList{"John Eliot Gardiner"});
}

} // namespace
