// The keyboard focus as a desktop user meets it: in the first control of a window that opens, and back
// where it was when a message box closes.
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/controls.h"
#include "platform/qt_platform.h"
#include "support/fixture.h"
#include "support/hang_watch.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QString focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("(none)");
}

// Opens window n through the strip's tabs and buttons as the user does, from another window.
void openThroughStrip(FormSolapas& s, AppContext& ctx, int n) {
    s.TabNivel1->setTab(n == 68 ? 2 : 4); // the About window (the Report for the About window itself)
    KindWindow k;
    if (kindWindow(n, &k)) {
        s.TabNivel1->setTab(k.group - 1);
        (k.group == 1 ? s.TabRegistros1 : s.TabRegistros2)->setTab(k.mode);
        TabStrip* const kinds1[] = {s.TabReg1Anadir, s.TabReg1Seleccionar, s.TabReg1Mostrar, s.TabReg1Listar};
        TabStrip* const kinds2[] = {s.TabReg2Anadir, s.TabReg2Seleccionar, s.TabReg2Mostrar, s.TabReg2Listar};
        (k.group == 1 ? kinds1 : kinds2)[k.mode]->setTab(k.tabIndex);
    } else if (n == 0) { // as the main window starts
        s.OcultarFormulario();
        s.MostrarFormulario(0);
    } else if (n == 57) {
        s.TabNivel1->setTab(2);
    } else if (n == 68) {
        s.TabNivel1->setTab(4);
    } else if (n == 58) {
        s.TabNivel1->setTab(3);
        s.TabAyuda->setTab(0);
    } else if (n == 60) { // the second Add page, by the first one's Next button
        s.TabNivel1->setTab(3);
        s.TabAyuda->setTab(1);
        QTest::mouseClick(ctx.registry().window(59).control<QPushButton>("BtnSiguiente"), Qt::LeftButton);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The focus is given on the loop's next turn, and a box selects its text on the turn after.
    for (int turn = 0; turn < 2; ++turn)
        QCoreApplication::processEvents();
}

// The start-up window, then its click: the strip is shown beside the Composer's Show - Edit window.
void start(AppContext& ctx) {
    FormSolapas& s = ctx.formSolapas();
    s.MostrarFormulario(0);
    s.OcultarFormulario();
    s.MostrarFormulario(15);
    ctx.registry().window(15).CargaReg();
}

class FocusTest : public ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        QWidget* area = ctx->clientArea();
        area->show();
        area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
        start(*ctx);
    }
    FormSolapas& s() { return ctx->formSolapas(); }
    void open(int n) {
        openThroughStrip(s(), *ctx, n);
        ASSERT_EQ(ctx->VentanaMostrandose, n);
    }
};

TEST_F(FocusTest, AWindowOpensWithTheFocusInItsFirstControlInTabOrder) {
    // The window's own name where nothing in it takes the focus: the focus is then the window's.
    const std::pair<int, const char*> windows[] = {
        {1, "TxtNombre"},        // Add
        {6, "TxtDiscografica"},  // Add, Format
        {33, "TxtTitulo"},       // Add, Records II
        {8, "BtnNueva"},         // Select
        {40, "BtnNueva"},        // Select, Records II
        {15, "HScroll"},         // Show - Edit, the scroll bar first
        {16, "BtnModificar"},    // Show - Edit, Work: its movements grid comes last
        {43, "BtnModificar"},    // Show - Edit, Records II
        {22, "List"},            // List - Print
        {56, "List"},            // List - Print, Records II
        {7, "FlexMovimientos"},  // Recording Add
        {14, "BtnNueva"},        // Recording Select
        {21, "BtnRegresar"},     // Recording Show - Edit
        {28, "List"},            // Recording List - Print
        {57, "FormInforme"},     // Report
        {58, "TxtAyudaGeneral"}, // help
        {60, "TxtAyudaAN2"},     // help, by Next
        {68, "FormAcercaDe"},    // About
        {0, "FormPresentacion"}, // start-up
    };
    for (const auto& [number, control] : windows) {
        SCOPED_TRACE(number);
        open(number);
        EXPECT_EQ(focusName(), control);
    }
}

TEST_F(FocusTest, TypingGoesIntoTheWindowAtOnceAndAResizeLeavesTheFocusWhereItIs) {
    open(1);
    QWindow* window = ctx->clientArea()->window()->windowHandle();
    for (char key : std::string("Bach"))
        QTest::keyClick(window, key);
    AppWindow& w = ctx->registry().window(1);
    EXPECT_EQ(w.control<TextBox>("TxtNombre")->text(), "Bach");
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(focusName(), "TxtApellidos");
    // The main window's resize places the window shown again.
    s().MostrarFormulario(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(focusName(), "TxtApellidos");
}

// The real message box, answered when it shows.
TEST(FocusAfterMessage, TheControlThatHadTheFocusHasItAgain) {
    TempCatalogue catalogue;
    QtPlatform platform;
    AppContext ctx(platform, windowFactories());
    ASSERT_TRUE(ctx.openCatalogue(catalogue.folder()).isEmpty());
    QWidget* area = ctx.clientArea();
    platform.dialogParent = area->window();
    area->show();
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
    start(ctx);
    FormSolapas& s = ctx.formSolapas();
    openThroughStrip(s, ctx, 1);
    AppWindow& w = ctx.registry().window(1);

    // Every box is answered with its default button as soon as it shows.
    QStringList shown;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->defaultButton()->click();
        }
    });
    answer.start();
    // Save without a name: the message, then the focus is on Save again and the keyboard still works.
    QTest::mouseClick(w.control<QPushButton>("BtnGuardar"), Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{"IDENTIFIER must be Introduced."});
    EXPECT_EQ(QApplication::activeWindow(), area->window());
    EXPECT_EQ(focusName(), "BtnGuardar");
    QTest::keyClick(area->window()->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(focusName(), "BtnGuardar");
}

} // namespace
