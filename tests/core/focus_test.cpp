// The keyboard focus as a desktop user meets it: in the first control of a window that opens, and back
// where it was when a message box closes.
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "platform/controls.h"
#include "platform/qt_platform.h"
#include "support/fixture.h"
#include "support/hang_watch.h"
#include "support/strip_steps.h"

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

class FocusTest : public ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        QWidget* area = ctx->clientArea();
        area->show();
        area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
        startThroughStartUp(*ctx);
    }
    FormSolapas& s() { return ctx->formSolapas(); }
    void open(int n) {
        openThroughStrip(s(), *ctx, n);
        ASSERT_EQ(ctx->VentanaMostrandose, n);
    }
};

TEST_F(FocusTest, AWindowOpensWithTheFocusInItsFirstControlInTabOrder) {
    // The window's own name where nothing in it takes the focus: the window is then a stop itself.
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
        {7, "LabCompositor"},    // Recording Add: the Composer's import
        {14, "BtnNueva"},        // Recording Select
        {21, "HScroll"},         // Recording Show - Edit
        {28, "List"},            // Recording List - Print
        {57, "FormInforme"},     // Report
        {58, "TxtAyudaGeneral"}, // help
        {60, "TxtAyudaAN2"},     // help, by Next
        {68, "FormAcercaDe"},    // About
        {0, "LabContinuar"},     // start-up: the picture that continues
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
    startThroughStartUp(ctx);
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
