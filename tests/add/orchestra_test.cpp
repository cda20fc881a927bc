// The Orchestra - Ensemble Add window's three exclusive name boxes and the type code they give.
#include "add_fixture.h"
#include "support/hang_watch.h"

#include <QApplication>

namespace {

const char* const NameBoxes[] = {"TxtNombreOrquesta", "TxtNombreGrupo", "TxtNombreCoro"};

class OrchestraAddTest : public AddTest {
  protected:
    AddWindow& openOrchestra() {
        AddWindow& w = open(3);
        QWidget* area = ctx->clientArea();
        area->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
        return w;
    }
};

TEST_F(OrchestraAddTest, TheBoxHoldingTheNameGivesTheTypeCode) {
    for (int code = 1; code <= 3; ++code) {
        const QString name = NameBoxes[code - 1];
        SCOPED_TRACE(name.toStdString());
        AddWindow& w = openOrchestra();
        KindState& s = state("Orquesta");
        type(name, " Tallis Scholars ");
        for (const char* other : NameBoxes) {
            EXPECT_EQ(backColour(other), Fields::LightGrey) << other;
            EXPECT_EQ(box(other)->toolTip(), other == name ? "Identificador" : "") << other;
        }
        EXPECT_EQ(s.MemoOrqSelect, code);
        EXPECT_EQ(s.Memo("MemoOrqOrqGrpCor"), " Tallis Scholars ");
        EXPECT_EQ(w.picture()->LabNombre->text(), " Tallis Scholars ");

        click("BtnGuardar");
        EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
        EXPECT_EQ(scalar("SELECT OrqGrpCor FROM Orquesta ORDER BY IdOrquesta DESC"), QString::number(code));
        EXPECT_EQ(scalar("SELECT Nombre FROM Orquesta ORDER BY IdOrquesta DESC"), " Tallis Scholars ");
        for (const char* other : NameBoxes) {
            EXPECT_EQ(text(other), "");
            EXPECT_EQ(backColour(other), Fields::White);
        }
        EXPECT_EQ(s.MemoOrqSelect, 0);
    }
}

TEST_F(OrchestraAddTest, OnlyOneBoxCanHoldAName) {
    openOrchestra();
    type("TxtNombreOrquesta", "Berliner");
    // Entering another name box empties it and sends the focus back to the one with the name.
    box("TxtNombreCoro")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), box("TxtNombreOrquesta"));
    type("TxtNombreCoro", "x");
    EXPECT_EQ(text("TxtNombreCoro"), "");
    EXPECT_EQ(text("TxtNombreOrquesta"), "Berliner");
    EXPECT_EQ(state("Orquesta").MemoOrqSelect, 1);

    // Emptying the name frees the three boxes.
    box("TxtNombreOrquesta")->clear();
    for (const char* name : NameBoxes)
        EXPECT_EQ(backColour(name), Fields::White) << name;
    EXPECT_EQ(box("TxtNombreOrquesta")->toolTip(), "Identificador");
    EXPECT_EQ(box("TxtNombreGrupo")->toolTip(), "Identifier");
    EXPECT_EQ(box("TxtNombreCoro")->toolTip(), "Identifier");
    EXPECT_EQ(state("Orquesta").MemoOrqSelect, 1);
    EXPECT_EQ(state("Orquesta").Memo("MemoOrqOrqGrpCor"), "");

    // Blanks are no name: Save refuses and the blanks stay.
    type("TxtNombreGrupo", "  ");
    EXPECT_EQ(backColour("TxtNombreGrupo"), Fields::White);
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "IDENTIFIER must be Introduced.");
    EXPECT_EQ(text("TxtNombreGrupo"), "  ");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Orquesta"), "0");
}

// A box that gives the focus away at once shows no text cursor of its own: it looks as the other
// empty box does.
TEST_F(OrchestraAddTest, TheBoxSentBackLeavesNoCursorBehind) {
    openOrchestra();
    type("TxtNombreOrquesta", "Berliner");
    QTest::mouseClick(box("TxtNombreCoro"), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), box("TxtNombreOrquesta"));
    EXPECT_EQ(box("TxtNombreCoro")->grab().toImage(), box("TxtNombreGrupo")->grab().toImage());
    // Tab reaches the Ensemble box, which sends the focus straight back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box("TxtNombreOrquesta"));
    EXPECT_EQ(box("TxtNombreGrupo")->grab().toImage(), box("TxtNombreCoro")->grab().toImage());
    EXPECT_EQ(text("TxtNombreOrquesta"), "Berliner");
}

// The window opens with the focus in the first name box, whose focus rule sends it on to the box that
// holds the name.
TEST_F(OrchestraAddTest, OnEntryTheFocusGoesToTheBoxHoldingTheName) {
    openOrchestra();
    EXPECT_EQ(QApplication::focusWidget(), box("TxtNombreOrquesta"));
    type("TxtNombreGrupo", "Hilliard Ensemble");
    leaveAndReturn(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box("TxtNombreGrupo"));
    EXPECT_EQ(text("TxtNombreOrquesta"), "");
    EXPECT_EQ(current().picture()->LabNombre->text(), "Hilliard Ensemble");
}

TEST_F(OrchestraAddTest, TheNameComesBackIntoItsOwnBox) {
    openOrchestra();
    type("TxtNombreGrupo", "Hilliard Ensemble");
    type("TxtGenero", "Vocal");
    AddWindow& w = leaveAndReturn(3);
    EXPECT_EQ(text("TxtNombreGrupo"), "Hilliard Ensemble");
    EXPECT_EQ(text("TxtNombreOrquesta"), "");
    EXPECT_EQ(text("TxtNombreCoro"), "");
    for (const char* name : NameBoxes)
        EXPECT_EQ(backColour(name), Fields::LightGrey) << name;
    EXPECT_EQ(w.picture()->LabNombre->text(), "Hilliard Ensemble");
    EXPECT_EQ(w.picture()->LabNombre->toolTip(), "Hilliard Ensemble");
    EXPECT_EQ(text("TxtGenero"), "Vocal");
    click("BtnGuardar");
    EXPECT_EQ(scalar("SELECT OrqGrpCor || '|' || Nombre || '|' || Genero FROM Orquesta"),
              "2|Hilliard Ensemble|Vocal");
}

} // namespace
