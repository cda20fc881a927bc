#include "show_fixture.h"

namespace {

// The Back button: the way from a kind's window back to the Recording window that sent the user.
class RecordingTripTest : public ShowTest {
  protected:
    void SetUp() override {
        ShowTest::SetUp();
        sql("INSERT INTO Compositor (Apellidos) VALUES ('Bach'), ('Handel')");
        sql("INSERT INTO Obra (Nombre, Autor, Movimientos, TiempoMovimientos) VALUES ('Messiah', 'Handel', "
            "'#', '#')");
        sql("INSERT INTO Soporte (Discografica, NumeroCatalogo) VALUES ('DG', '1'), ('EMI', '2')");
        restart();
        FormSolapas& s = ctx->formSolapas();
        s.MostrarFormulario(0);
        s.OcultarFormulario();
        s.MostrarFormulario(15);
        ctx->registry().window(15).CargaReg();
    }
    double backLeftTw(int n) { return c<QWidget>(n, "BtnRegresar")->geometry().left() * 15.0; }
    Module1& m() { return ctx->module1; }
};

TEST_F(RecordingTripTest, TheIdsOfTheRecordsShownAreLeftForTheRecordingWindows) {
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, 1);
    scrollTo(15, 2);
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, 2);
    ctx->formSolapas().TabReg1Mostrar->setTab(5);
    EXPECT_EQ(m().EnlacesMostrar.IdSoporte, 1);
    typeOrder(20, "2");
    EXPECT_EQ(m().EnlacesMostrar.IdSoporte, 2);
    ctx->formSolapas().TabReg1Mostrar->setTab(1);
    EXPECT_EQ(m().EnlacesMostrar.IdObra, 1);
    // The only record removed: -2 again.
    click(16, "BtnEliminar");
    click(16, "BtnGuardar");
    EXPECT_EQ(m().EnlacesMostrar.IdObra, RecordLink::asStored());
    EXPECT_EQ(m().EnlacesMostrar.IdSoporte, 2); // kept when its window closed
}

TEST_F(RecordingTripTest, BackReturnsToTheAddRecordingWindow) {
    // As the Add Recording window sends the user on a double-click on a linked picture.
    ctx->formSolapas().OcultarFormulario();
    ctx->formSolapas().MostrarFormulario(7);
    m().VieneDeAnadirGrabacion = true;
    open(15);
    EXPECT_EQ(backLeftTw(15), 3390);
    EXPECT_TRUE(c<QWidget>(15, "BtnRegresar")->isVisibleTo(window(15).root()));
    click(15, "BtnRegresar");
    EXPECT_EQ(ctx->VentanaMostrandose, 7);
    EXPECT_EQ(ctx->formSolapas().SolapaRegistros1, 6);
    EXPECT_EQ(ctx->formSolapas().TabRegistros1->Tab(), 0);
    EXPECT_FALSE(m().VieneDeAnadirGrabacion); // ended when the window unloaded
    EXPECT_FALSE(m().SolapasRetenidas);
    // Without a trip the button is back at its design place, under the notes box.
    open(15);
    EXPECT_EQ(backLeftTw(15), 4800);
}

TEST_F(RecordingTripTest, BackReturnsToTheShowRecordingWindowWithTheTabsHeld) {
    m().EditandoEnlaces = true;
    m().BloquearSolapas(true);
    m().SolapasRetenidas = true;
    open(20);
    EXPECT_EQ(backLeftTw(20), 3390);
    // Modify and Accept leave the held tabs locked.
    click(20, "BtnModificar");
    click(20, "BtnGuardar");
    EXPECT_TRUE(tabsLocked());
    click(20, "BtnRegresar");
    EXPECT_EQ(ctx->VentanaMostrandose, 21);
    EXPECT_EQ(ctx->formSolapas().TabRegistros1->Tab(), 2);
    EXPECT_TRUE(m().SolapasRetenidas);
    EXPECT_TRUE(tabsLocked());
}

TEST_F(RecordingTripTest, BackDoesNothingOtherwise) {
    m().EditandoEnlaces = true; // but the tabs are not held
    open(18);
    click(18, "BtnRegresar");
    EXPECT_EQ(ctx->VentanaMostrandose, 18);
    m().EditandoEnlaces = false;
    open(18);
    EXPECT_EQ(backLeftTw(18), 4800);
    click(18, "BtnRegresar");
    EXPECT_EQ(ctx->VentanaMostrandose, 18);
}

} // namespace
