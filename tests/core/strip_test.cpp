#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "support/fixture.h"
#include "window_factories.h"

#include <QSignalSpy>

namespace {

// A window that records the order of its steps.
class TraceWindow : public AppWindow {
  public:
    TraceWindow(AppContext& c, int n, std::vector<QString>* log) : AppWindow(c, n, "Trace"), log_(log) {}
    bool stripLoadedFirst = false;
    void CargaReg() override {
        log_->push_back(
            QStringLiteral("CargaReg %1 S1=%2").arg(number()).arg(ctx.formSolapas().SolapaRegistros1));
    }

  protected:
    void build(QWidget*) override {}
    void Form_Load() override {
        stripLoadedFirst = ctx.formSolapas().isLoaded();
        log_->push_back(QStringLiteral("load %1").arg(number()));
    }
    void Form_Unload() override {
        log_->push_back(QStringLiteral("unload %1 S1=%2 enabled=%3")
                            .arg(number())
                            .arg(ctx.formSolapas().SolapaRegistros1)
                            .arg(ctx.formSolapas().root()->isEnabled() ? "true" : "false"));
    }

  private:
    std::vector<QString>* log_;
};

class StripTest : public ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        s().MostrarFormulario(0);
        s().OcultarFormulario();
        s().MostrarFormulario(15); // as the start-up window's click does
    }
    FormSolapas& s() { return ctx->formSolapas(); }
    int shown() const { return ctx->VentanaMostrandose; }
};

TEST_F(StripTest, TabsLeadToTheirWindows) {
    // Right after the start-up window.
    s().TabRegistros1->setTab(0);
    EXPECT_EQ(shown(), 1);
    s().TabRegistros1->setTab(1);
    EXPECT_EQ(shown(), 8);
    // Changing the kind in the function's strip.
    s().TabReg1Seleccionar->setTab(4);
    EXPECT_EQ(shown(), 12);
    EXPECT_EQ(s().SolapaRegistros1, 4);
    // Changing the function keeps the kind, also when that function's strip shows another one.
    s().TabRegistros1->setTab(3);
    EXPECT_EQ(shown(), 26);
    EXPECT_EQ(s().TabReg1Listar->Tab(), 4);
    // Records II starts at Show - Edit, Instrument.
    s().TabNivel1->setTab(1);
    EXPECT_EQ(shown(), 43);
    s().TabReg2Mostrar->setTab(6);
    EXPECT_EQ(shown(), 49);
    EXPECT_EQ(s().SolapaRegistros2, 6);
    s().TabRegistros2->setTab(0);
    EXPECT_EQ(shown(), 35);
    s().TabNivel1->setTab(2);
    EXPECT_EQ(shown(), 57);
    s().TabNivel1->setTab(3);
    EXPECT_EQ(shown(), 58);
    s().TabAyuda->setTab(2);
    EXPECT_EQ(shown(), 62);
    s().TabNivel1->setTab(4);
    EXPECT_EQ(shown(), 68);
    s().TabNivel1->setTab(0); // back to Records I at its function and kind
    EXPECT_EQ(shown(), 26);
    EXPECT_TRUE(s().root()->isEnabled());
}

TEST_F(StripTest, HelpChaptersReopenTheirRememberedPage) {
    s().TabNivel1->setTab(3);
    s().AyudaAnadir = 60; // as page 60's load does
    s().AyudaMostrar = 65;
    s().AyudaListar = 67;
    const std::pair<int, int> cases[] = {{1, 60}, {3, 65}, {4, 67}, {0, 58}, {2, 62}};
    for (auto [tab, number] : cases) {
        s().TabAyuda->setTab(tab);
        EXPECT_EQ(shown(), number) << tab;
    }
}

TEST_F(StripTest, ChoosingAFunctionReopensAFreshWindow) {
    s().TabRegistros1->setTab(0);
    QWidget* before = ctx->registry().window(1).root();
    s().TabRegistros1->setTab(2);
    s().TabRegistros1->setTab(0);
    EXPECT_EQ(shown(), 1);
    EXPECT_NE(ctx->registry().window(1).root(), before);
}

TEST_F(StripTest, StepsRunInOrder) {
    std::vector<QString> log;
    s().OcultarFormulario();
    for (int n : {15, 16, 1, 2})
        ctx->registry().install(n, std::make_unique<TraceWindow>(*ctx, n, &log));
    s().MostrarFormulario(15);
    log.clear();
    s().TabReg1Mostrar->setTab(1);
    // With window 16 shown, "Add (New)" while its kind strip still shows Composer.
    s().TabRegistros1->setTab(0);
    const std::vector<QString> expected = {"unload 15 S1=0 enabled=false", "load 16", "CargaReg 16 S1=1",
                                           "unload 16 S1=1 enabled=false", "load 2",  "CargaReg 2 S1=1"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(s().root()->isEnabled());
}

TEST(StripStart, TheFirstWindowLoadsBeforeTheStrip) {
    TempCatalogue catalogue;
    ScriptedPlatform platform;
    AppContext ctx(platform, windowFactories());
    ASSERT_TRUE(ctx.openCatalogue(catalogue.folder()).isEmpty());
    std::vector<QString> log;
    auto trace = std::make_unique<TraceWindow>(ctx, 15, &log);
    TraceWindow* window15 = trace.get();
    ctx.registry().install(15, std::move(trace));
    ctx.formSolapas().MostrarFormulario(0);
    ctx.formSolapas().OcultarFormulario();
    EXPECT_FALSE(ctx.formSolapas().isLoaded());
    ctx.formSolapas().MostrarFormulario(15);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "load 15");
    EXPECT_FALSE(window15->stripLoadedFirst);
    EXPECT_TRUE(ctx.formSolapas().isLoaded());
}

TEST_F(StripTest, LeavingAWindowUnloadsItWithTheOldKindThenLoadsTheNew) {
    // Worked order: the window shown is unloaded while SolapaRegistros1 still names its kind.
    s().TabReg1Mostrar->setTab(6);
    EXPECT_EQ(shown(), 21);
    EXPECT_EQ(s().SolapaRegistros1, 6);
    s().TabReg1Mostrar->setTab(0);
    EXPECT_EQ(shown(), 15);
    EXPECT_EQ(s().SolapaRegistros1, 0);
    EXPECT_FALSE(ctx->registry().window(21).isLoaded());
}

TEST_F(StripTest, TabLockSparesHelpAndRespectsTheHeldLock) {
    Module1& m = ctx->module1;
    m.BloquearSolapas(true);
    m.BloquearSolapas(true);
    for (TabStrip* t : s().lockableStrips())
        EXPECT_FALSE(t->Enabled());
    EXPECT_TRUE(s().TabAyuda->Enabled());
    m.BloquearSolapas(false); // one unlock undoes any number of locks
    for (TabStrip* t : s().lockableStrips())
        EXPECT_TRUE(t->Enabled());
    m.SolapasRetenidas = true;
    m.BloquearSolapas(true);
    for (TabStrip* t : s().lockableStrips())
        EXPECT_TRUE(t->Enabled());
    m.SolapasRetenidas = false;
    m.BloquearSolapas(true);
    m.SolapasRetenidas = true;
    m.BloquearSolapas(false);
    for (TabStrip* t : s().lockableStrips())
        EXPECT_FALSE(t->Enabled());
}

TEST_F(StripTest, AssigningTheChosenTabRaisesNothing) {
    s().TabRegistros1->setTab(0);
    QWidget* root = ctx->registry().window(1).root();
    s().TabRegistros1->setTab(0);
    EXPECT_EQ(ctx->registry().window(1).root(), root);
}

} // namespace

// Every number the strips can lead to is made by its own family, under its own form name.
TEST_F(StripTest, EveryWindowNumberHasItsWindow) {
    for (int number = 0; number < WindowRegistry::Count; ++number) {
        SCOPED_TRACE(number);
        AppWindow& w = ctx->registry().window(number);
        EXPECT_EQ(w.number(), number);
        EXPECT_EQ(w.formName(), WindowRegistry::formName(number));
        EXPECT_FALSE(w.formName().isEmpty());
    }
}
