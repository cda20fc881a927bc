// Another program holds the catalogue locked (the sqlite3 shell after BEGIN EXCLUSIVE, BEGIN IMMEDIATE, or a
// read it has not ended) and changes nothing. A step the lock blocks is refused with the sentence of a file
// in use, and the window keeps what it showed and what was typed; once the other program lets go, the same
// step works as if nothing had happened. A lock is never taken for a change of the file: only a change the
// other program committed is.
#include "recording/recording_select_fixture.h"
#include "support/bad_catalogues.h"
#include "support/other_program.h"

#include "data/compaction.h"
#include "windows/list/list_grid.h"
#include "windows/list/list_window.h"

namespace {

using BadCatalogues::fileHash;

// The locks another program may hold, and whether our reads wait for it too (writes always do: a reserved
// lock keeps ours from being taken, a shared one keeps a commit from ending).
struct Lock {
    const char* name;
    const char* sql;
    bool blocksReads;
};
const Lock Locks[] = {
    {"Exclusive", "BEGIN EXCLUSIVE", true},
    {"Reserved", "BEGIN IMMEDIATE", false},
    {"Shared", "BEGIN; SELECT count(*) FROM Compositor", false},
};

// The Recording windows' catalogue (RecordingSelectTest) and 27 Composers more, so that the Composer's List
// - Print window has a second page.
class HeldLockTest : public RecordingSelectTest {
  protected:
    void SetUp() override {
        RecordingSelectTest::SetUp();
        sql("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
            "INSERT INTO Compositor (Apellidos) SELECT 'Surname' || i FROM n");
        restart();
        // Each refused step waits this long for the lock instead of the program's two seconds.
        ctx->db.setBusyTimeout(20);
    }
    AppWindow& selectWindow() override { return ctx->registry().window(shown()); }

  public:
    QScrollBar* scrollBar(const QString& name) { return c<QScrollBar>(name); }
    QString listed(int row) {
        return static_cast<ListWindow&>(ctx->registry().window(22)).grid()->text(row, 1);
    }
    void expectSaved() { expectOneMessage("Record SAVED correctly.", 64); }

    // The steps, each with what comes before it, what it is, what the window keeps when it is refused, and
    // what it did when it worked.
    void showComposer(int p) {
        openTabs(2, 0);
        scrollBar("HScroll")->setValue(p);
    }
    void showBach() { showComposer(1); }
    void next() { scrollBar("HScroll")->triggerAction(QAbstractSlider::SliderSingleStepAdd); }
    void expectOnBach() {
        EXPECT_EQ(text("TxtApellidos"), "Bach");
        EXPECT_EQ(text("TxtOrden"), "1");
    }
    void expectOnHandel() {
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(text("TxtApellidos"), "Handel");
        EXPECT_EQ(text("TxtOrden"), "2");
    }

    // The Add Recording window reads the records its links name when it opens.
    void leaveARecordingBeingAdded() {
        prepareRecording();
        openTabs(2, 0);
    }
    void openRecordingAdd() { openAdd(); }
    void expectRecordingAddOpenKept() {
        EXPECT_EQ(shown(), 7);
        EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "Take 2");
        EXPECT_EQ(m().EnlacesAnadir.IdCompositor, 1);
        EXPECT_EQ(m().EnlacesAnadir.IdSoporte, 2);
    }
    void expectRecordingAddOpen() {
        EXPECT_TRUE(takeMessages().empty());
        expectRecordingAddOpenKept();
        EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
        EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
        EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "John Eliot Gardiner"}));
    }

    void typeComposer() {
        openTabs(0, 0);
        QTest::keyClicks(c("TxtApellidos"), "Rameau");
        QTest::keyClicks(c("TxtNombre"), "Jean-Philippe");
    }
    void save() { click("BtnGuardar"); }
    void expectComposerTyped() {
        EXPECT_EQ(text("TxtApellidos"), "Rameau");
        EXPECT_EQ(text("TxtNombre"), "Jean-Philippe");
        EXPECT_EQ(state(Kinds::Compositor).ContNew, 0);
    }
    void expectComposerSaved() {
        expectSaved();
        EXPECT_EQ(scalar("SELECT Nombre FROM Compositor WHERE Apellidos = 'Rameau'"), "Jean-Philippe");
    }

    void modifyHandel() {
        showComposer(2);
        click("BtnModificar");
        QLineEdit* name = c<QLineEdit>("TxtNombre");
        name->selectAll();
        QTest::keyClicks(name, "G. F.");
    }
    void expectModifyKept() {
        EXPECT_EQ(text("TxtNombre"), "G. F.");
        EXPECT_TRUE(c("BtnGuardar")->isEnabled());
        EXPECT_TRUE(m().tabsLocked());
    }
    void expectModified() {
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_FALSE(m().tabsLocked());
        EXPECT_EQ(scalar("SELECT Nombre FROM Compositor WHERE Id = 2"), "G. F.");
    }

    void showPurcell() { showComposer(3); }
    // Remove, Yes to the question whether its Recordings go too, and Accept.
    void removeShown() {
        platform.answers = {MsgAnswer::Yes};
        click("BtnEliminar");
        // The question answered is no report of the step (a removal that cannot read the record asks none).
        if (!platform.messages.empty() && platform.messages.back().style == 68) platform.messages.pop_back();
        click("BtnGuardar");
    }
    void expectRemoveKept() {
        EXPECT_EQ(text("TxtApellidos"), "Purcell");
        EXPECT_FALSE(m().tabsLocked());
        EXPECT_EQ(state(Kinds::Compositor).ContEli, 0);
    }
    void expectRemoved() {
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_FALSE(m().tabsLocked());
        EXPECT_EQ(scalar("SELECT count(*) FROM Compositor WHERE Apellidos = 'Purcell'"), "0");
        EXPECT_EQ(state(Kinds::Compositor).ContEli, 1);
    }

    void prepareRecordingSave() { prepareRecording(); }
    void expectRecordingKept() {
        EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
        EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "Take 2");
        EXPECT_EQ(state(Kinds::Grabacion).ContNew, 0);
    }
    void expectRecordingSaved() {
        expectSaved();
        EXPECT_EQ(column("SELECT IdCompositor || ':' || IdSoporte FROM Grabacion WHERE Notas = 'Take 2'"),
                  QStringList{"1:2"});
        EXPECT_EQ(column("SELECT IdInterprete FROM RelacionInterprete WHERE IdGrabacion = 6 ORDER BY rowid"),
                  (QStringList{"1", "2", "3"}));
    }

    void filterComposers() {
        openTabs(1, 0);
        // Clicking into the value box empties it only in the active window.
        QWidget* area = ctx->clientArea();
        if (!area->isActiveWindow()) {
            area->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
        }
        addFilter("", "Surname", "Contains", "el");
    }
    void accept() { press("BtnAceptar"); }
    void expectComposersNotSelected() {
        EXPECT_EQ(lines().size(), 3);
        EXPECT_EQ(state(Kinds::Compositor).ContFil, 0);
    }
    void expectComposersSelected() {
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(state(Kinds::Compositor).ContFil, 1);
        EXPECT_EQ(columnOfSet(f().Data(Kinds::Compositor), "Apellidos"), (QStringList{"Handel", "Purcell"}));
    }

    void filterRecordings() {
        openSelect();
        addFilter("", "REC Notes", "Contains", "live");
    }
    void expectRecordingsNotSelected() {
        EXPECT_EQ(lines().size(), 3);
        EXPECT_EQ(recording().ContFil, 0);
    }
    void expectRecordingsSelected() {
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(found(), (QStringList{"1", "3", "5"}));
    }

    void listComposers() {
        openTabs(3, 0);
        auto* items = c<QListWidget>("List");
        const QListWidgetItem* surname = items->findItems("Surname", Qt::MatchExactly).value(0);
        ASSERT_NE(surname, nullptr);
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualItemRect(surname).center());
        click("BtnListar");
        ASSERT_EQ(listed(1), "Bach");
    }
    void nextPage() { scrollBar("VScroll")->setValue(2); }
    void expectPageOne() {
        EXPECT_EQ(listed(1), "Bach");
        EXPECT_EQ(scrollBar("VScroll")->value(), 1);
    }
    void expectPageTwo() {
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(listed(1), "Surname21");
        EXPECT_EQ(scrollBar("VScroll")->value(), 2);
    }
};

struct Step {
    const char* name;
    bool writes;
    Stopped stopped; // what the user typed is kept, and told so, where the step saves it
    void (HeldLockTest::*before)();
    void (HeldLockTest::*step)();
    void (HeldLockTest::*expectKept)();
    void (HeldLockTest::*expectDone)();
};
using T = HeldLockTest;
const Step Steps[] = {
    {"NextInShowEdit", false, Stopped::Read, &T::showBach, &T::next, &T::expectOnBach, &T::expectOnHandel},
    {"OpeningTheRecordingAddWindow", false, Stopped::Read, &T::leaveARecordingBeingAdded,
     &T::openRecordingAdd, &T::expectRecordingAddOpenKept, &T::expectRecordingAddOpen},
    {"SaveInAnAddWindow", true, Stopped::Save, &T::typeComposer, &T::save, &T::expectComposerTyped,
     &T::expectComposerSaved},
    {"AcceptInShowEdit", true, Stopped::Save, &T::modifyHandel, &T::save, &T::expectModifyKept,
     &T::expectModified},
    {"RemoveInShowEdit", true, Stopped::Read, &T::showPurcell, &T::removeShown, &T::expectRemoveKept,
     &T::expectRemoved},
    {"SaveOfARecording", true, Stopped::Save, &T::prepareRecordingSave, &T::save, &T::expectRecordingKept,
     &T::expectRecordingSaved},
    {"AcceptInASelectWindow", false, Stopped::Save, &T::filterComposers, &T::accept,
     &T::expectComposersNotSelected, &T::expectComposersSelected},
    {"AcceptInTheRecordingSelectWindow", false, Stopped::Save, &T::filterRecordings, &T::accept,
     &T::expectRecordingsNotSelected, &T::expectRecordingsSelected},
    {"PageTurnInListPrint", false, Stopped::Read, &T::listComposers, &T::nextPage, &T::expectPageOne,
     &T::expectPageTwo},
};

class HeldLockStepTest : public HeldLockTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
  protected:
    const Step& step() const { return Steps[std::get<0>(GetParam())]; }
    const Lock& lock() const { return Locks[std::get<1>(GetParam())]; }
};

INSTANTIATE_TEST_SUITE_P(StepsAndLocks, HeldLockStepTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(Steps))),
                                            ::testing::Range(0, int(std::size(Locks)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(Steps[std::get<0>(info.param)].name) + "Under" +
                                    Locks[std::get<1>(info.param)].name;
                         });

TEST_P(HeldLockStepTest, IsToldWhileTheLockIsHeldAndWorksOnceItGoes) {
    const Step& s = step();
    (this->*s.before)();
    ASSERT_FALSE(HasFatalFailure());
    takeMessages();
    const QByteArray before = fileHash(catalogue.path());

    OtherProgram other(catalogue.path());
    ASSERT_EQ(other.exec(lock().sql), SQLITE_OK) << sqlite3_errmsg(other.db);
    (this->*s.step)();
    if (lock().blocksReads || s.writes) {
        expectDatabaseError(SQLITE_BUSY, s.stopped);
        (this->*s.expectKept)();
        // The user closes the other program and does the same again.
        other.close();
        EXPECT_EQ(fileHash(catalogue.path()), before);
        (this->*s.step)();
    }
    (this->*s.expectDone)();
    other.close();

    // Later writes of the run, and compaction at its end, go on as if nothing had happened.
    openTabs(0, 0);
    QLineEdit* surname = c<QLineEdit>("TxtApellidos");
    surname->selectAll();
    QTest::keyClicks(surname, "Lully");
    click("BtnGuardar");
    expectSaved();
    EXPECT_EQ(scalar("SELECT count(*) FROM Compositor WHERE Apellidos = 'Lully'"), "1");
    EXPECT_TRUE(compactCatalogue(ctx->db).compacted());
}

// The other program writes while it holds the lock and commits before it lets go: that is a change, and the
// write steps are refused with it from then on, what was typed still kept.
class ChangeUnderLockTest : public HeldLockTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(WriteSteps, ChangeUnderLockTest, ::testing::Values(2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& info) { return Steps[info.param].name; });

TEST_P(ChangeUnderLockTest, IsRefusedAsAChangeOnceTheLockGoes) {
    const Step& s = Steps[GetParam()];
    ASSERT_TRUE(s.writes);
    (this->*s.before)();
    ASSERT_FALSE(HasFatalFailure());
    takeMessages();
    OtherProgram other(catalogue.path());
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE; INSERT INTO Obra (Nombre) VALUES ('Written by another program')"),
              SQLITE_OK);
    (this->*s.step)();
    expectDatabaseError(SQLITE_BUSY, s.stopped);
    (this->*s.expectKept)();
    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
    other.close();
    const QByteArray changed = fileHash(catalogue.path());
    for (int again = 0; again < 2; ++again) {
        (this->*s.step)();
        expectFileChangedMessage(SQLITE_READONLY_DBMOVED);
        (this->*s.expectKept)();
    }
    EXPECT_EQ(fileHash(catalogue.path()), changed);
}

} // namespace
