// The Show - Edit Recording window on a selection the Recording Select window accepted: browsing it, and
// the counters when a Recording is removed from it or modified out of it.
#include "recording_select_fixture.h"

#include "recording/show_recording_window.h"

#include <QScrollBar>

namespace {

class ShowSelectionTest : public RecordingSelectTest {
  protected:
    void openShow() {
        openTabs(2, 6);
        ASSERT_EQ(shown(), 21);
    }
};

TEST_F(ShowSelectionTest, BrowsesTheAcceptedSelectionAndKeepsItsCountersTrue) {
    // Handel's Recordings: 2 (Messiah, DG) and 4 (Messiah, EMI).
    openSelect();
    addFilter("", "COM Surname", "Same as", "Handel");
    press("BtnAceptar");
    ASSERT_EQ(found(), (QStringList{"2", "4"}));
    openShow();
    EXPECT_EQ(text("LabNumRegSeleccion"), "2");
    EXPECT_EQ(text("LabNumFiltros"), "1");
    EXPECT_EQ(c<QScrollBar>("HScroll")->maximum(), 2);
    EXPECT_EQ(text("TxtOrden"), "1");
    EXPECT_EQ(text("LabSoporteDiscografica"), "DG");
    EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"John Eliot Gardiner", "Trevor Pinnock"}));
    c<QScrollBar>("HScroll")->setValue(2);
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
    EXPECT_EQ(gridColumn("FlexOrquesta"), QStringList{"Berliner Philharmoniker"});

    // Removing Recording 4: one Recording less in the table, one in the selection, Recording 2 shown.
    click("BtnEliminar");
    click("BtnGuardar");
    const KindState& s = recording();
    EXPECT_EQ(s.Cont, 4);
    EXPECT_EQ(s.ContSel, 1);
    EXPECT_EQ(s.Posicion, 1);
    EXPECT_EQ(text("LabNumRegSeleccion"), "1");
    EXPECT_EQ(text("LabSoporteDiscografica"), "DG");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RelacionOrquesta WHERE IdGrabacion = 4"), "0");

    // Recording 2 given Bach for Composer leaves the selection of Handel's Recordings.
    click("BtnModificar");
    doubleClick("ImagenCompositor");
    ASSERT_EQ(shown(), 15);
    c<QScrollBar>("HScroll")->setValue(1);
    click("BtnRegresar");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(scalar("SELECT IdCompositor FROM Grabacion WHERE IdGrabacion = 2"), "1");
    EXPECT_EQ(s.Cont, 4);
    EXPECT_EQ(s.ContSel, 0);
    EXPECT_EQ(text("LabNumRegSeleccion"), "0");
    EXPECT_EQ(text("TxtOrden"), "");
    // Its relation rows were written again.
    EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector WHERE IdGrabacion = 2 ORDER BY rowid"),
              (QStringList{"2", "3"}));
}

} // namespace
