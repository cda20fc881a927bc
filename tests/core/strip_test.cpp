#include "core/form_solapas.h"
#include "core/navigator.h"
#include "core/window_registry.h"
#include "support/fixture.h"
#include "window_factories.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

namespace {

// A window that records the order of its steps. Its load procedure and its button "BtnIr" (a handler run
// as the windows run theirs) do what a test gives them, after logging.
class TraceWindow : public AppWindow {
  public:
    TraceWindow(AppContext& c, int n, std::vector<QString>* log) : AppWindow(c, n, "Trace"), log_(log) {}
    bool stripLoadedFirst = false;
    std::function<void()> onLoad, onClick;
    void CargaReg() override {
        log_->push_back(
            QStringLiteral("CargaReg %1 S1=%2").arg(number()).arg(ctx.formSolapas().SolapaRegistros1));
        if (onLoad) onLoad();
    }
    // Logs whether the window still has its controls.
    void logStillLoaded() {
        log_->push_back(QStringLiteral("%1 still loaded=%2")
                            .arg(number())
                            .arg(control<QPushButton>("BtnIr") ? "true" : "false"));
    }

  protected:
    void build(QWidget* root) override {
        auto* b = new QPushButton(root);
        b->setObjectName("BtnIr");
        connect(b, &QPushButton::clicked, this, [this] {
            ctx.navigator().run([this] {
                if (onClick) onClick();
            });
        });
    }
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

// A window's load procedure that asks for another window (as the Recording windows' entry check does on
// Cancel) returns first; then the strip moves on, with the kind the window set at once.
TEST_F(StripTest, AMoveAskedForByALoadProcedureWaitsUntilItHasReturned) {
    std::vector<QString> log;
    s().OcultarFormulario();
    for (int n : {16, 10})
        ctx->registry().install(n, std::make_unique<TraceWindow>(*ctx, n, &log));
    auto& asking = static_cast<TraceWindow&>(ctx->registry().window(16));
    asking.onLoad = [&] {
        ctx->navigator().openKindWindow(2, Family::Select);
        log.push_back(QStringLiteral("asked S1=%1").arg(s().SolapaRegistros1));
        asking.logStillLoaded();
    };
    s().TabReg1Mostrar->setTab(1);
    const std::vector<QString> expected = {
        "load 16", "CargaReg 16 S1=1", "asked S1=2", "16 still loaded=true", "unload 16 S1=2 enabled=false",
        "load 10", "CargaReg 10 S1=2"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(shown(), 10);
    EXPECT_EQ(s().TabRegistros1->Tab(), 1);
    EXPECT_EQ(s().TabReg1Seleccionar->Tab(), 2);
    EXPECT_TRUE(s().root()->isEnabled());
}

// A button that leads elsewhere: its window is closed once the click's handler has returned, and a move
// that the next window's load procedure asks for is made in its turn.
TEST_F(StripTest, AMoveAskedForByAButtonWaitsUntilItsHandlerHasReturned) {
    std::vector<QString> log;
    s().OcultarFormulario();
    for (int n : {15, 58, 62})
        ctx->registry().install(n, std::make_unique<TraceWindow>(*ctx, n, &log));
    auto& first = static_cast<TraceWindow&>(ctx->registry().window(15));
    s().MostrarFormulario(15);
    first.onClick = [&] {
        ctx->navigator().open(58);
        first.logStillLoaded();
    };
    static_cast<TraceWindow&>(ctx->registry().window(58)).onLoad = [&] { ctx->navigator().open(62); };
    log.clear();
    QTest::mouseClick(first.control<QPushButton>("BtnIr"), Qt::LeftButton);
    const std::vector<QString> expected = {"15 still loaded=true", "unload 15 S1=0 enabled=true", "load 58",
                                           "CargaReg 58 S1=0",     "unload 58 S1=0 enabled=true", "load 62",
                                           "CargaReg 62 S1=0"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(shown(), 62);
}

// Asked for outside any window's code a move is made at once; code that throws after asking finds the
// move made, as it would have been had it been made at once.
TEST_F(StripTest, AMoveOutsideAWindowsCodeIsMadeAtOnceAndAFailureComesAfterIt) {
    ctx->navigator().open(58);
    EXPECT_EQ(shown(), 58);
    EXPECT_THROW(ctx->navigator().run([&] {
        ctx->navigator().open(62);
        EXPECT_EQ(shown(), 58);
        throw std::runtime_error("failed after asking");
    }),
                 std::runtime_error);
    EXPECT_EQ(shown(), 62);
}

// One function numbers every kind's windows: the form of that number is the family's window of the kind.
TEST_F(StripTest, AKindsWindowsAreNumberedByItsGroupFamilyAndTab) {
    const std::pair<Family, QString> families[] = {
        {Family::Add, "Ana"}, {Family::Select, "Sel"}, {Family::ShowEdit, "Mos"}, {Family::ListPrint, "Lis"}};
    for (const KindDef& k : Kinds::kinds())
        for (const auto& [family, part] : families) {
            const int n = windowNumber(k, family);
            EXPECT_EQ(WindowRegistry::formName(n),
                      QStringLiteral("FormReg%1%2%3").arg(k.group).arg(part).arg(k.table));
            KindWindow w;
            ASSERT_TRUE(kindWindow(n, &w));
            EXPECT_EQ(w.group, k.group);
            EXPECT_EQ(w.mode, static_cast<int>(family));
            EXPECT_EQ(w.tabIndex, k.tabIndex);
        }
    EXPECT_EQ(windowNumber(*Kinds::byTable("Compositor"), Family::Add), 1);
    EXPECT_EQ(windowNumber(*Kinds::byTable("Grabacion"), Family::ShowEdit), 21);
    EXPECT_EQ(windowNumber(*Kinds::byTable("Instrumento"), Family::Select), 36);
    EXPECT_EQ(windowNumber(*Kinds::byTable("Internet"), Family::ListPrint), 56);
    EXPECT_EQ(FirstWindow, 15);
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
