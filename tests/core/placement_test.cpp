/*
 * Shows numbered windows through the strip's MostrarFormulario and checks where they and the strip
 * land, what gets loaded and which number is recorded. VentanaMostrandose ties the calls together:
 * showing a number sets it, even one that has no window, and OcultarFormulario then acts on that
 * number. The client size has to be set before the show, because the expected positions follow
 * from it.
 */
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "support/fixture.h"

namespace {

class PlacementTest : public ContextTest {
  protected:
    FormSolapas& strip() { return ctx->formSolapas(); }
    AppWindow& window(int n) { return ctx->registry().window(n); }
};

struct PlaceCase {
    double clientWidth, clientHeight;
    int number;
    // Window and strip are centred as one block 11610 wide: (11880 - 11610) / 2 = 135, and the
    // strip starts at 135 + 10320 = 10455. Tops centre a height of 8130: (8595 - 8130) / 2 =
    // 232.5. The -1 values for window 0 are never compared.
    double left, top, stripLeft, stripTop;
};

TEST_F(PlacementTest, WindowAndStripStandCentredSideBySide) {
    const PlaceCase cases[] = {
        {11880, 8595, 0, 135, 232.5, -1, -1}, // the start-up window alone
        {11880, 8595, 15, 135, 232.5, 10455, 232.5},  {11880, 8595, 57, 135, 232.5, 10455, 232.5},
        {11000, 8595, 15, -305, 232.5, 10015, 232.5}, // nothing is clamped
        {11000, 8000, 68, -305, -65, 10015, -65},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.number);
        ctx->clientSizeTw = std::make_pair(c.clientWidth, c.clientHeight);
        strip().OcultarFormulario();
        strip().MostrarFormulario(c.number);
        EXPECT_EQ(ctx->VentanaMostrandose, c.number);
        EXPECT_TRUE(window(c.number).isLoaded());
        EXPECT_DOUBLE_EQ(window(c.number).Left, c.left);
        EXPECT_DOUBLE_EQ(window(c.number).Top, c.top);
        if (c.number != 0) {
            EXPECT_DOUBLE_EQ(strip().Left, c.stripLeft);
            EXPECT_DOUBLE_EQ(strip().Top, c.stripTop);
            // isVisibleTo asks about visibility relative to the client area, so it can hold even
            // if that area is itself not on screen.
            EXPECT_TRUE(strip().root()->isVisibleTo(ctx->clientArea()));
        }
    }
}

TEST_F(PlacementTest, StartUpWindowLeavesTheStripAlone) {
    strip().MostrarFormulario(0);
    strip().MostrarFormulario(0); // as the main window's resize does
    EXPECT_FALSE(strip().isLoaded());
    // Window 0 is as wide as a window and the strip together, so it fills the whole block alone.
    EXPECT_EQ(window(0).Width, 11610);
    EXPECT_EQ(ctx->VentanaMostrandose, 0);
}

TEST_F(PlacementTest, NumbersOutsideTheRangeAreRecordedOnly) {
    strip().MostrarFormulario(15);
    // 69 is the first number past the last window, 68.
    for (int n : {69, -1, 1000}) {
        strip().MostrarFormulario(n);
        EXPECT_EQ(ctx->VentanaMostrandose, n);
        strip().OcultarFormulario(); // unloads nothing
        EXPECT_TRUE(window(15).isLoaded());
    }
}

TEST_F(PlacementTest, FirstWindowLoadsBeforeTheStripAndTheStripStartsItsState) {
    strip().MostrarFormulario(0);
    // Window 0 is unloaded first, so that 15 is shown with no other window up.
    strip().OcultarFormulario();
    EXPECT_FALSE(window(0).isLoaded());
    strip().MostrarFormulario(15);
    EXPECT_TRUE(strip().isLoaded());
    EXPECT_EQ(ctx->VentanaMostrandose, 15);
    EXPECT_EQ(strip().SolapaRegistros1, 0);
    EXPECT_EQ(strip().AyudaAnadir, 59);
    EXPECT_EQ(strip().AyudaMostrar, 63);
    EXPECT_EQ(strip().AyudaListar, 66);
    // The design state is Records I / Show - Edit / Composer.
    EXPECT_EQ(strip().TabNivel1->Tab(), 0);
    EXPECT_EQ(strip().TabRegistros1->Tab(), 2);
    EXPECT_EQ(strip().TabReg1Mostrar->Tab(), 0);
}

TEST_F(PlacementTest, EveryNumberHasItsWindow) {
    EXPECT_EQ(WindowRegistry::formName(1), "FormReg1AnaCompositor");
    EXPECT_EQ(WindowRegistry::formName(10), "FormReg1SelOrquesta");
    EXPECT_EQ(WindowRegistry::formName(21), "FormReg1MosGrabacion");
    EXPECT_EQ(WindowRegistry::formName(56), "FormReg2LisInternet");
    EXPECT_EQ(WindowRegistry::formName(60), "FormAyudaAnadir2");
    EXPECT_EQ(WindowRegistry::formName(67), "FormAyudaListar2");
    for (int n = 0; n <= 68; ++n) {
        SCOPED_TRACE(n);
        AppWindow& w = window(n);
        EXPECT_EQ(w.number(), n);
        EXPECT_EQ(w.Width, n == 0 ? 11610 : 10320);
        EXPECT_EQ(w.Height, 8130);
    }
}

} // namespace
