// Every window driven by the keyboard alone, with its focus shown: each window's Tab chain walked both ways
// through the real widgets (it comes back to its start, and every stop draws a focus the pixels show), the
// keys that press buttons and move along the strips, and a Composer's whole task done by keys.
#include "core/form_mdi.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/kinds.h"
#include "platform/controls.h"
#include "support/fixture.h"
#include "support/hang_watch.h"
#include "support/keys.h"
#include "support/strip_steps.h"
#include "support/tab_chain.h"
#include "windows/list/list_grid.h"
#include "windows/list/list_window.h"
#include "windows/show/show_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

QString focusName() {
    return stopName(QApplication::focusWidget());
}

// The windows in the program's area, shown and active as on the desktop.
class KeyboardTest : public ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        showArea();
    }
    void showArea() {
        area = ctx->clientArea();
        area->show();
        area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
    }
    // A record of every kind but the Recording, a Work with two movements; the program started again on it.
    void seedARecordOfEveryKind() {
        for (int group : {1, 2})
            for (int tab = 0; tab < (group == 1 ? 6 : 7); ++tab) {
                const KindDef& k = Kinds::byTab(group, tab);
                QStringList columns, values;
                for (const ColumnDef& c : k.columns)
                    if (c.identifier) {
                        columns << c.name;
                        values << (c.isNumeric() ? QStringLiteral("1") : QStringLiteral("'Keyboard'"));
                    }
                if (k.table == QLatin1String("Obra")) {
                    columns << "Movimientos"
                            << "TiempoMovimientos"
                            << "NumeroMovimientos"
                            << "TiempoTotal";
                    values << "'Allegro#Adagio#'"
                           << "' 60# 120#'"
                           << "2"
                           << "180";
                }
                sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(k.table, columns.join(','), values.join(',')));
            }
        openContext();
        showArea();
    }
    FormSolapas& s() { return ctx->formSolapas(); }
    void open(int n) {
        openThroughStrip(s(), *ctx, n);
        ASSERT_EQ(ctx->VentanaMostrandose, n);
    }
    AppWindow& window(int n) { return ctx->registry().window(n); }
    // The stop's focus as the pixels show it: its place grabbed with the focus and without.
    int focusPixels(QWidget* stop) {
        const QImage focused = grabStop(stop);
        stop->clearFocus();
        settle();
        const QImage unfocused = grabStop(stop);
        stop->setFocus(Qt::OtherFocusReason);
        settle();
        return pixelsStandingOut(focused, unfocused);
    }

    QWidget* area = nullptr;
};

// A window and its layout: Show - Edit windows are walked extended and reduced.
struct WindowCase {
    int number;
    bool reduced = false;
};

std::string caseName(const testing::TestParamInfo<WindowCase>& info) {
    return "Window" + std::to_string(info.param.number) + (info.param.reduced ? "Reduced" : "");
}

std::vector<WindowCase> windowsWithoutRecording() {
    std::vector<WindowCase> out;
    for (int group : {1, 2})
        for (Family family : {Family::Add, Family::Select, Family::ShowEdit, Family::ListPrint})
            for (int tab = 0; tab < 7; ++tab) {
                if (group == 1 && tab == 6) continue; // the Recording windows have a chain walk of their own
                const int n = windowNumber(group, family, tab);
                out.push_back({n});
                if (family == Family::ShowEdit) out.push_back({n, true});
            }
    for (int n = 57; n <= 68; ++n) // the Report, the help pages and About
        out.push_back({n});
    out.push_back({0}); // start-up
    return out;
}

class TabChainTest : public KeyboardTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(TabChainTest, TabAndShiftTabGoRoundEveryStopShowingTheFocus) {
    const WindowCase c = GetParam();
    // The program starts with the start-up window alone; the others are reached from the first window.
    if (c.number == 0) {
        s().MostrarFormulario(0);
        settle();
    } else {
        startThroughStartUp(*ctx);
        open(c.number);
    }
    if (c.reduced) {
        auto* reduce = window(c.number).control<ClickLabel>("BtnReducirAmpliar");
        ASSERT_TRUE(reduce);
        QTest::mouseClick(reduce, Qt::LeftButton);
        settle();
        ASSERT_EQ(reduce->text(), ctx->formBasesDatos.EtiAmpliar);
    }
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_TRUE(window(c.number).root()->isAncestorOf(first) || first == window(c.number).root())
        << focusName().toStdString();
    expectTabChain(walkTabChain());
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, TabChainTest, testing::ValuesIn(windowsWithoutRecording()), caseName);

// While a record is modified the strip is locked: the chain is the window's own, its boxes, the picture, a
// Work's movement boxes and grid (with rows), Accept and Cancel among its stops, and it still goes round.
TEST_F(KeyboardTest, EveryShowEditWindowGoesRoundWhileARecordIsModified) {
    seedARecordOfEveryKind();
    startThroughStartUp(*ctx);
    for (const WindowCase& c : windowsWithoutRecording()) {
        KindWindow k;
        if (c.reduced || !kindWindow(c.number, &k) || k.mode != static_cast<int>(Family::ShowEdit)) continue;
        SCOPED_TRACE(c.number);
        open(c.number);
        tabTo(QStringLiteral("BtnModificar"));
        pressKey(Qt::Key_Return);
        ASSERT_FALSE(s().TabNivel1->Enabled()) << "Modify did not start";
        const TabChain chain = walkTabChain();
        expectTabChain(chain);
        for (const char* stop : {"Imagen", "BtnGuardar", "BtnDeshacer"})
            EXPECT_TRUE(chain.forward.contains(QLatin1String(stop))) << stop;
        if (c.number == windowNumber(1, Family::ShowEdit, 1)) { // the Work
            EXPECT_EQ(window(c.number).control<QTableWidget>("MSFlexGrid1")->rowCount(), 2);
            for (const char* stop : {"TxtMovimiento", "BtnAMList", "LabExpandir", "MSFlexGrid1"})
                EXPECT_TRUE(chain.forward.contains(QLatin1String(stop))) << stop;
        }
        tabTo(QStringLiteral("BtnDeshacer"));
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(s().TabNivel1->Enabled()) << "Cancel did not end the modification";
    }
}

// The Work's movements grid in the Add window, with rows: one stop, which Tab leaves both ways.
TEST_F(KeyboardTest, TheMovementsGridIsOneStopWithRows) {
    startThroughStartUp(*ctx);
    open(windowNumber(1, Family::Add, 1));
    for (const char* movement : {"Allegro", "Adagio", "Presto"}) {
        tabTo(QStringLiteral("TxtMovimiento"));
        typeKeys(QLatin1String(movement));
        tabTo(QStringLiteral("BtnAMList"));
        pressKey(Qt::Key_Space);
    }
    auto* grid = window(windowNumber(1, Family::Add, 1)).control<QTableWidget>("MSFlexGrid1");
    ASSERT_EQ(grid->rowCount(), 3);
    tabTo(QStringLiteral("MSFlexGrid1"));
    const TabChain chain = walkTabChain();
    expectTabChain(chain);
    EXPECT_EQ(chain.forward.count(QStringLiteral("MSFlexGrid1")), 1);
}

// Once a list shows, the List - Print window's Expand Rows bar, Zoom 5, its row bar and its grid are stops
// too, each showing its focus, and the chain still goes round.
TEST_F(KeyboardTest, AListedSelectionsBarsAndGridAreStops) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
        "INSERT INTO Compositor (Nombre, Apellidos) SELECT 'Name ' || i, 'Surname ' || i FROM n");
    openContext();
    showArea();
    startThroughStartUp(*ctx);
    const int n = windowNumber(1, Family::ListPrint, 0);
    open(n);
    tabTo(QStringLiteral("List"));
    pressKey(Qt::Key_Home);
    pressKey(Qt::Key_Space);
    tabTo(QStringLiteral("BtnListar"));
    pressKey(Qt::Key_Return);
    ASSERT_GT(static_cast<ListWindow&>(window(n)).grid()->Rows(), 2);
    const TabChain chain = walkTabChain();
    expectTabChain(chain);
    for (const char* stop : {"HScroll", "BtnAImagen", "VScroll", "Tabla"})
        EXPECT_TRUE(chain.forward.contains(QLatin1String(stop))) << stop;
}

// A Select window's filter controls, on as a new selection starts and once a filter is added, are stops
// showing their focus in a chain that goes round.
TEST_F(KeyboardTest, ASelectWindowsFilterControlsAreStopsWhenOn) {
    startThroughStartUp(*ctx);
    open(windowNumber(1, Family::Select, 0));
    pressKey(Qt::Key_Return); // New
    TabChain chain = walkTabChain();
    expectTabChain(chain);
    for (const char* stop : {"ComboCampo", "ComboCriterio", "TxtValFiltro", "BtnAnadir"})
        EXPECT_TRUE(chain.forward.contains(QLatin1String(stop))) << stop;
    tabTo(QStringLiteral("ComboCampo"));
    pressKey(Qt::Key_Home);
    tabTo(QStringLiteral("ComboCriterio"));
    pressKey(Qt::Key_Home);
    tabTo(QStringLiteral("TxtValFiltro"));
    typeKeys(QStringLiteral("B"));
    tabTo(QStringLiteral("BtnAnadir"));
    pressKey(Qt::Key_Return);
    chain = walkTabChain();
    expectTabChain(chain);
    for (const char* stop : {"BtnY", "BtnO", "ComboCampoOrden", "ComboCriterioOrden", "BtnAceptar"})
        EXPECT_TRUE(chain.forward.contains(QLatin1String(stop))) << stop;
}

// Composer and Instrument Show - Edit, and Format and Publication - Video with boxes of their own kinds: Tab
// from Remove passes the read-only boxes, never onto the sink hidden under the notes, and Shift+Tab comes
// back to Remove.
TEST_F(KeyboardTest, ShiftTabAfterRemoveGoesBackToRemove) {
    seedARecordOfEveryKind();
    startThroughStartUp(*ctx);
    for (int n : {windowNumber(1, Family::ShowEdit, 0), windowNumber(2, Family::ShowEdit, 0),
                  windowNumber(1, Family::ShowEdit, 5), windowNumber(2, Family::ShowEdit, 4)}) {
        SCOPED_TRACE(n);
        open(n);
        tabTo(QStringLiteral("BtnEliminar"));
        pressKey(Qt::Key_Tab);
        const QString after = focusName();
        EXPECT_NE(after, QStringLiteral("BtnEliminar"));
        EXPECT_NE(after, QStringLiteral("BtnRegresar")) << "the focus went to the sink under the notes";
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focusName(), QStringLiteral("BtnEliminar")) << "from " << after.toStdString();
    }
}

// Return presses the focused button, as Space does: Save in the Add window saves.
TEST_F(KeyboardTest, ReturnPressesTheFocusedButtonAsSpaceDoes) {
    startThroughStartUp(*ctx);
    const int add = windowNumber(1, Family::Add, 0);
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(k);
        open(add);
        tabTo(QStringLiteral("TxtApellidos"));
        typeKeys(QStringLiteral("Bach"));
        tabTo(QStringLiteral("BtnGuardar"));
        const QString before = scalar("SELECT count(*) FROM Compositor");
        pressKey(k);
        EXPECT_EQ(scalar("SELECT count(*) FROM Compositor").toInt(), before.toInt() + 1);
        expectOneMessage(ctx->formBasesDatos.MensaGrabadoBien, 64);
    }
}

// The labels and pictures that act as buttons take the focus by Tab and answer Space and Return.
TEST_F(KeyboardTest, LabelsAndPicturesUsedAsButtonsAnswerSpaceAndReturn) {
    startThroughStartUp(*ctx);
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(k);
        // Reduce - Extend in Show - Edit, and Extend - Reduce of the movements in the Work's Add window: a
        // press turns the layout over, the next turns it back.
        const std::pair<int, const char*> toggles[] = {{FirstWindow, "BtnReducirAmpliar"},
                                                       {windowNumber(1, Family::Add, 1), "LabExpandir"}};
        for (const auto& [number, name] : toggles) {
            open(number);
            auto* label = window(number).control<ClickLabel>(QLatin1String(name));
            const QString caption = label->text();
            tabTo(QLatin1String(name));
            pressKey(k);
            EXPECT_NE(label->text(), caption) << name;
            pressKey(k);
            EXPECT_EQ(label->text(), caption) << name;
        }
        // The picture of the Add window opens the picture dialog, as its double-click does.
        open(windowNumber(1, Family::Add, 0));
        platform.files.push_back(std::nullopt);
        tabTo(QStringLiteral("Imagen"));
        pressKey(k);
        EXPECT_EQ(platform.fileDialogTitles, std::vector<QString>{QStringLiteral("Insert Image")});
        platform.fileDialogTitles.clear();
    }
}

// The picture dialog gives the focus back to the picture it was opened from by keys, whatever it chose: a
// picture (hidden while it loads), a file that is no picture, or nothing (Cancel); in the Add window and in a
// Show - Edit window's modification.
TEST_F(KeyboardTest, ThePictureDialogGivesTheFocusBackToThePicture) {
    seedARecordOfEveryKind();
    startThroughStartUp(*ctx);
    QFile notPicture(QDir(catalogue.folder()).filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("no picture");
    notPicture.close();
    // The file chosen, and whether a picture shows afterwards (with its Remove button).
    const std::pair<std::optional<QString>, bool> choices[] = {
        {pictureFile(QStringLiteral("chosen.png"), 40, 30), true},
        {notPicture.fileName(), false},
        {std::nullopt, false},
    };
    for (const int number : {windowNumber(1, Family::Add, 0), windowNumber(1, Family::ShowEdit, 0)}) {
        open(number);
        if (number == windowNumber(1, Family::ShowEdit, 0)) {
            tabTo(QStringLiteral("BtnModificar"));
            pressKey(Qt::Key_Return);
        }
        const auto* remove = window(number).control<QPushButton>("BtnImagenEliminar");
        for (const auto& [file, shown] : choices) {
            SCOPED_TRACE(std::to_string(number) + " " +
                         file.value_or(QStringLiteral("Cancel")).toStdString());
            platform.files.push_back(file);
            tabTo(QStringLiteral("Imagen"));
            pressKey(Qt::Key_Return);
            ASSERT_TRUE(platform.files.empty());
            EXPECT_EQ(remove->isVisible(), shown);
            EXPECT_EQ(focusName().toStdString(), "Imagen");
        }
    }
}

// After Accept or Cancel by keys, a Show - Edit window browses with the focus where it was when browsing was
// left (Modify, Remove), or on its first stop when that was elsewhere; never on a control browsing passes by,
// such as the picture. The focused stop answers keys: Return on it does what it says again.
TEST_F(KeyboardTest, AfterAcceptOrCancelTheFocusIsOnAStopOfBrowsing) {
    seedARecordOfEveryKind();
    startThroughStartUp(*ctx);
    const int number = windowNumber(1, Family::ShowEdit, 0);
    struct Case {
        const char* left;  // the button that leaves browsing, pressed by keys; nullptr: clicked from code
        const char* back;  // Accept or Cancel
        const char* focus; // where the focus is afterwards
    };
    const Case cases[] = {
        {"BtnModificar", "BtnGuardar", "BtnModificar"},
        {"BtnModificar", "BtnDeshacer", "BtnModificar"},
        {"BtnEliminar", "BtnDeshacer", "BtnEliminar"},
        {nullptr, "BtnGuardar", "HScroll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left ? c.left : "code") + " then " + c.back);
        open(number);
        auto& show = static_cast<ShowWindow&>(window(number));
        if (c.left) {
            tabTo(QLatin1String(c.left));
            pressKey(Qt::Key_Return);
        } else {
            tabToStrip(QStringLiteral("TabRegistros1"));
            show.BtnModificar_Click();
        }
        ASSERT_TRUE(show.BtnGuardar->isEnabled());
        tabTo(QLatin1String(c.back));
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(s().TabNivel1->Enabled()) << "the window does not browse";
        EXPECT_EQ(focusName().toStdString(), c.focus);
        EXPECT_GE(focusPixels(QApplication::focusWidget()), focusPixelsNeeded(QApplication::focusWidget()));
        if (QLatin1String(c.focus) == QLatin1String("BtnModificar")) {
            pressKey(Qt::Key_Return);
            EXPECT_TRUE(show.BtnGuardar->isEnabled()) << "Return on Modify did not modify";
            tabTo(QStringLiteral("BtnDeshacer"));
            pressKey(Qt::Key_Return);
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Compositor")), "1");
}

// The start-up picture (its tool tip says "Enter") continues on Return and Space, as a click does.
TEST_F(KeyboardTest, TheStartUpPictureContinuesOnReturnAndSpace) {
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(k);
        openContext();
        showArea();
        s().MostrarFormulario(0);
        settle();
        ASSERT_EQ(focusName(), QStringLiteral("LabContinuar"));
        EXPECT_GE(focusPixels(QApplication::focusWidget()), focusPixelsNeeded(QApplication::focusWidget()));
        pressKey(k);
        EXPECT_EQ(ctx->VentanaMostrandose, FirstWindow);
        EXPECT_TRUE(window(FirstWindow).root()->isVisible());
    }
}

// The strips stand in columns: Up and Down move along their tabs as Left and Right do, and change the window;
// the window reached by keys has the focus on its first stop, shown.
TEST_F(KeyboardTest, TheStripsMoveWithUpAndDownAndTheWindowReachedHasTheFocus) {
    startThroughStartUp(*ctx);
    struct Step {
        const char* strip;
        Qt::Key key;
        int window;
        const char* focus; // nullptr: the strip keeps it, at its last tab
    };
    const Step steps[] = {
        {"TabRegistros1", Qt::Key_Down, windowNumber(1, Family::ListPrint, 0), "List"},
        {"TabRegistros1", Qt::Key_Down, windowNumber(1, Family::ListPrint, 0), nullptr},
        {"TabRegistros1", Qt::Key_Up, windowNumber(1, Family::ShowEdit, 0), "HScroll"},
        {"TabRegistros1", Qt::Key_Left, windowNumber(1, Family::Select, 0), "BtnNueva"},
        {"TabRegistros1", Qt::Key_Up, windowNumber(1, Family::Add, 0), "TxtNombre"},
        {"TabReg1Anadir", Qt::Key_Down, windowNumber(1, Family::Add, 1), "TxtNombre"},
        {"TabNivel1", Qt::Key_Down, windowNumber(2, Family::ShowEdit, 0), "BtnModificar"},
        {"TabNivel1", Qt::Key_Down, 57, "FormInforme"},
        {"TabNivel1", Qt::Key_Down, 58, "TxtAyudaGeneral"},
        {"TabNivel1", Qt::Key_Down, 68, "FormAcercaDe"},
        {"TabNivel1", Qt::Key_Up, 58, "TxtAyudaGeneral"},
        {"TabNivel1", Qt::Key_Right, 68, "FormAcercaDe"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.strip) + " to " + std::to_string(step.window));
        tabToStrip(QLatin1String(step.strip));
        QWidget* bar = QApplication::focusWidget();
        pressKey(step.key);
        EXPECT_EQ(ctx->VentanaMostrandose, step.window);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        if (step.focus)
            EXPECT_EQ(focusName(), QLatin1String(step.focus));
        else
            EXPECT_EQ(focus, bar);
        EXPECT_GE(focusPixels(focus), focusPixelsNeeded(focus)) << focusName().toStdString();
    }
}

// The strip's focus frame stands out against the selected tab it lies on.
TEST_F(KeyboardTest, TheStripsFocusShowsOnTheSelectedTab) {
    startThroughStartUp(*ctx);
    for (const char* strip : {"TabNivel1", "TabRegistros1", "TabReg1Mostrar"}) {
        SCOPED_TRACE(strip);
        tabToStrip(QLatin1String(strip));
        auto* bar = qobject_cast<QTabBar*>(QApplication::focusWidget());
        ASSERT_TRUE(bar);
        const QRect tab = bar->tabRect(bar->currentIndex());
        const QImage focused = grabStop(bar).copy(tab);
        bar->clearFocus();
        settle();
        const QImage unfocused = grabStop(bar).copy(tab);
        // A frame all round the selected tab: each side's pixels stand out.
        EXPECT_GE(pixelsStandingOut(focused, unfocused), 2 * (tab.width() + tab.height()) - 4);
        bar->setFocus(Qt::TabFocusReason);
        settle();
    }
}

// A Composer's task by keys alone, in the program's main window: the start-up picture, Add and Save, Select,
// Show - Edit Modify and Accept, List - Print; each step read back from the catalogue or the window.
class ComposerByKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx = std::make_unique<AppContext>(platform, windowFactories());
        mdi = std::make_unique<FormMdi>(*ctx);
        ASSERT_TRUE(mdi->MDIForm_Load(catalogue.folder()));
        mdi->show();
        mdi->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get(), HangWatchMs));
        settle();
    }
    QString scalar(const QString& text) { return firstValue(ctx->db, text); }
    AppWindow& window(int n) { return ctx->registry().window(n); }
    // The focused combo box moved by its arrow keys to an item.
    void chooseByKeys(const QString& item) {
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_TRUE(combo) << focusName().toStdString();
        pressKey(Qt::Key_Home);
        for (int i = 0; i < combo->count() && combo->currentText() != item; ++i)
            pressKey(Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), item);
    }
    // Tab to the strip of the functions, and an arrow to the next or previous one.
    void toFunction(Qt::Key arrow, int expected) {
        tabToStrip(QStringLiteral("TabRegistros1"));
        pressKey(arrow);
        ASSERT_EQ(ctx->VentanaMostrandose, expected);
    }

    TempCatalogue catalogue;
    ScriptedPlatform platform;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<FormMdi> mdi;
};

TEST_F(ComposerByKeysTest, AddSelectModifyAndListAComposer) {
    ASSERT_EQ(focusName(), QStringLiteral("LabContinuar"));
    pressKey(Qt::Key_Return);
    ASSERT_EQ(ctx->VentanaMostrandose, FirstWindow);

    // Add: two Composers, each saved by Return on Save.
    toFunction(Qt::Key_Up, windowNumber(1, Family::Select, 0));
    toFunction(Qt::Key_Up, windowNumber(1, Family::Add, 0));
    for (const auto& [name, surname] :
         {std::pair{"Johann Sebastian", "Bach"}, std::pair{"Clara", "Schumann"}}) {
        tabTo(QStringLiteral("TxtNombre"));
        typeKeys(QLatin1String(name));
        pressKey(Qt::Key_Tab);
        ASSERT_EQ(focusName(), QStringLiteral("TxtApellidos"));
        typeKeys(QLatin1String(surname));
        tabTo(QStringLiteral("BtnGuardar"));
        pressKey(Qt::Key_Return);
        ASSERT_EQ(platform.lastText(), ctx->formBasesDatos.MensaGrabadoBien);
        platform.messages.clear();
    }
    EXPECT_EQ(scalar("SELECT group_concat(Nombre || ' ' || Apellidos, ', ') FROM Compositor"),
              "Johann Sebastian Bach, Clara Schumann");

    // Select: the Composers whose surname contains "ach".
    toFunction(Qt::Key_Down, windowNumber(1, Family::Select, 0));
    ASSERT_EQ(focusName(), QStringLiteral("BtnNueva"));
    pressKey(Qt::Key_Return);
    tabTo(QStringLiteral("ComboCampo"));
    chooseByKeys(QStringLiteral("Surname"));
    tabTo(QStringLiteral("ComboCriterio"));
    chooseByKeys(QStringLiteral("Contains"));
    tabTo(QStringLiteral("TxtValFiltro"));
    typeKeys(QStringLiteral("ach"));
    tabTo(QStringLiteral("BtnAnadir"));
    pressKey(Qt::Key_Return);
    tabTo(QStringLiteral("BtnAceptar"));
    pressKey(Qt::Key_Return);
    for (const auto& m : platform.messages)
        ADD_FAILURE() << m.text.toStdString();
    platform.messages.clear();

    // Show - Edit: the one selected, modified and accepted.
    toFunction(Qt::Key_Down, windowNumber(1, Family::ShowEdit, 0));
    AppWindow& show = window(windowNumber(1, Family::ShowEdit, 0));
    EXPECT_EQ(show.control<QLabel>("LabNumRegSeleccion")->text(), "1");
    EXPECT_EQ(show.control<TextBox>("TxtApellidos")->text(), "Bach");
    tabTo(QStringLiteral("BtnModificar"));
    pressKey(Qt::Key_Return);
    tabTo(QStringLiteral("TxtFecha1"));
    typeKeys(QStringLiteral("1685"));
    tabTo(QStringLiteral("BtnGuardar"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(scalar("SELECT Fecha1 FROM Compositor WHERE Apellidos = 'Bach'"), "1685");
    EXPECT_EQ(scalar("SELECT Fecha1 FROM Compositor WHERE Apellidos = 'Schumann'"), "0");
    EXPECT_TRUE(ctx->formSolapas().TabNivel1->Enabled());

    // List - Print: the selection listed.
    toFunction(Qt::Key_Down, windowNumber(1, Family::ListPrint, 0));
    auto& list = static_cast<ListWindow&>(window(windowNumber(1, Family::ListPrint, 0)));
    // The first three fields: the arrows move along the list, Space chooses.
    tabTo(QStringLiteral("List"));
    pressKey(Qt::Key_Home);
    for (int field = 0; field < 3; ++field) {
        if (field > 0) pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Space);
    }
    ASSERT_EQ(list.control<QListWidget>("List")->selectedItems().size(), 3);
    tabTo(QStringLiteral("BtnListar"));
    pressKey(Qt::Key_Return);
    ASSERT_EQ(list.grid()->Rows(), 2);
    QStringList row;
    for (int col = 0; col < list.grid()->Cols(); ++col)
        row << list.grid()->text(1, col);
    EXPECT_TRUE(row.contains("Bach")) << row.join('|').toStdString();
    EXPECT_TRUE(row.contains("1685")) << row.join('|').toStdString();
    for (const auto& m : platform.messages)
        ADD_FAILURE() << m.text.toStdString();
    platform.messages.clear();
}

} // namespace
