/*
 * Builds the nested tab strips beside the program's windows and turns each tab click into the
 * unloading of one window and the opening of another. An outer tab passes its click inwards until
 * a handler settles on a window number from 0 to 68. OcultarFormulario then unloads the window
 * named by ctx.VentanaMostrandose, and MostrarFormulario stores the new number there, so the
 * unloading must come first. The kind last chosen in each Records group is remembered, so that
 * changing function keeps the kind.
 */
#include "form_solapas.h"

#include "app_context.h"
#include "data/kinds.h"
#include "failure_report.h"
#include "platform/focus.h"
#include "platform/pictures_last.h"
#include "platform/units.h"
#include "window_registry.h"

#include <QFrame>
#include <QPainter>

#include "platform/controls.h"

namespace {

constexpr double StripHeight = 8130;
constexpr double TabColumn = 480;
constexpr std::uint32_t StripBack = 0xA7A387;
constexpr std::uint32_t PanelGrey = 0xC0C0C0;

// The captions follow the tab order of Kinds::byTab, so a strip's tab index is also the kind's
// index within its group.
QStringList kindCaptions(int group) {
    QStringList out;
    for (int t = 0; t < 7; ++t)
        out << Kinds::byTab(group, t).englishName + ' ';
    return out;
}

void fillGrey(QWidget* page) {
    auto* panel = new QFrame(page);
    panel->setAutoFillBackground(true);
    panel->setPalette(QPalette(vbColor(PanelGrey)));
    // A page that has no width yet gets a panel of 825 twips, the width of the function strips.
    panel->setGeometry(0, 0, page->width() > 0 ? page->width() : twipsToPixels(825),
                       twipsToPixels(StripHeight));
}

// The small picture of the Report page: a column of counters' bars, drawn here.
QImage reportStripPicture() {
    // The height holds all fourteen bars: the last starts at 8 + 13 * 32 = 424 and its 24 pixels
    // end at 448, within 454.
    QImage image(28, 454, QImage::Format_RGB32);
    image.fill(vbColor(PanelGrey));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        const int y = 8 + i * 32;
        p.setBrush(vbColor(i % 2 ? 0xC0FFFF : 0xC0E0FF));
        p.drawRect(3, y, 22, 24);
        p.setBrush(vbColor(0x800000));
        // (i * 7) % 14 is 0 for an even i and 7 for an odd one, so the dark marks are 4 and 11
        // pixels long in turn.
        p.drawRect(6, y + 14, 4 + (i * 7) % 14, 5);
    }
    return image;
}

TabStrip* makeStrip(QWidget* parent, const QString& name, const QStringList& captions, int designTab,
                    double width, double left, std::uint32_t back) {
    auto* s = new TabStrip(parent, captions, designTab, width, StripHeight, TabColumn);
    s->setObjectName(name);
    s->move(twipsToPixels(left), 0);
    s->setAutoFillBackground(true);
    QPalette pal = s->palette();
    pal.setColor(QPalette::Window, vbColor(back));
    pal.setColor(QPalette::ButtonText, vbColor(0x80000012));
    s->setPalette(pal);
    s->setFont(programFont(8.25));
    // The chosen tab of every strip stands out.
    s->bar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: %1px; max-width: %1px; }"
                                           "QTabBar::tab:selected { background: #0000C0; color: white; }")
                                .arg(twipsToPixels(300)));
    return s;
}

} // namespace

// The number -1 lies outside the 0 to 68 that MostrarFormulario accepts, so the strip can't be
// opened or unloaded by number as the other windows are.
FormSolapas::FormSolapas(AppContext& c)
    : AppWindow(c, -1, QStringLiteral("FormSolapas"), 1290, StripHeight) {}

// Works from the outside in, since each strip is created on a page of the one around it. The Click
// handlers are set last, when all the strips they reach through kindStrip exist.
void FormSolapas::build(QWidget* root) {
    root->setPalette(QPalette(vbColor(StripBack)));
    root->setFont(programFont(8.25));
    TabNivel1 = makeStrip(root, "TabNivel1",
                          {"  Records I   ", "  Records II   ", "  Report   ", "  Help   ", "  About...   "},
                          0, 1305, -15, StripBack);
    const QStringList functions = {"  Add  (New)   ", "  Select   ", "  Show - Edit   ", "  List - Print   "};
    TabRegistros1 = makeStrip(TabNivel1->page(0), "TabRegistros1", functions, 2, 825, 0, 0x8000000F);
    TabRegistros2 = makeStrip(TabNivel1->page(1), "TabRegistros2", functions, 2, 825, 0, 0x8000000F);
    fillGrey(TabNivel1->page(2));
    auto* reportPicture = new PictureBox(TabNivel1->page(2));
    reportPicture->setObjectName("ImagenInforme");
    reportPicture->Stretch = true;
    reportPicture->moveTw(200, 600);
    reportPicture->setSizeTw(420, 6810);
    reportPicture->setPicture(reportStripPicture());
    TabAyuda =
        makeStrip(TabNivel1->page(3), "TabAyuda",
                  {"  General   ", "  Add  (New)   ", "  Select   ", "  Show - Edit   ", "  List - Print   "},
                  0, 825, 0, 0x8000000F);
    for (int i = 0; i < TabAyuda->count(); ++i)
        fillGrey(TabAyuda->page(i));
    fillGrey(TabNivel1->page(4));
    const QStringList kinds1 = kindCaptions(1), kinds2 = kindCaptions(2);
    const char* names1[] = {"TabReg1Anadir", "TabReg1Seleccionar", "TabReg1Mostrar", "TabReg1Listar"};
    const char* names2[] = {"TabReg2Anadir", "TabReg2Seleccionar", "TabReg2Mostrar", "TabReg2Listar"};
    TabStrip** strips1[] = {&TabReg1Anadir, &TabReg1Seleccionar, &TabReg1Mostrar, &TabReg1Listar};
    TabStrip** strips2[] = {&TabReg2Anadir, &TabReg2Seleccionar, &TabReg2Mostrar, &TabReg2Listar};
    // m is both the page of the function strip and the place in the name and pointer tables.
    // kindStrip lists the strips in the same order, so a function added or moved must change in
    // both places.
    for (int m = 0; m < 4; ++m) {
        *strips1[m] = makeStrip(TabRegistros1->page(m), names1[m], kinds1, 0, 345, 0, 0x8000000F);
        *strips2[m] = makeStrip(TabRegistros2->page(m), names2[m], kinds2, 0, 345, 0, 0x8000000F);
    }
    TabNivel1->Click = [this](int p) { TabNivel1_Click(p); };
    TabRegistros1->Click = [this](int p) { TabRegistros1_Click(p); };
    TabRegistros2->Click = [this](int p) { TabRegistros2_Click(p); };
    TabAyuda->Click = [this](int p) { TabAyuda_Click(p); };
    TabReg1Anadir->Click = [this](int p) { TabReg1Anadir_Click(p); };
    TabReg1Seleccionar->Click = [this](int p) { TabReg1Seleccionar_Click(p); };
    TabReg1Mostrar->Click = [this](int p) { TabReg1Mostrar_Click(p); };
    TabReg1Listar->Click = [this](int p) { TabReg1Listar_Click(p); };
    TabReg2Anadir->Click = [this](int p) { TabReg2Anadir_Click(p); };
    TabReg2Seleccionar->Click = [this](int p) { TabReg2Seleccionar_Click(p); };
    TabReg2Mostrar->Click = [this](int p) { TabReg2Mostrar_Click(p); };
    TabReg2Listar->Click = [this](int p) { TabReg2Listar_Click(p); };
}

// When MostrarFormulario causes this load, it has already stored its own number in
// VentanaMostrandose, and FirstWindow replaces it here.
void FormSolapas::Form_Load() {
    ctx.VentanaMostrandose = FirstWindow;
    SolapaRegistros1 = 0;
    // These three are the window numbers that TabAyuda_Click opens for its tabs 1, 3 and 4; its
    // tabs 0 and 2 have fixed numbers.
    AyudaAnadir = 59;
    AyudaMostrar = 63;
    AyudaListar = 66;
}

// TabAyuda is not in the list, so whatever locks these strips leaves the help tabs as they are.
std::array<TabStrip*, 11> FormSolapas::lockableStrips() const {
    return {TabNivel1,          TabRegistros1,  TabReg1Anadir, TabReg1Seleccionar,
            TabReg1Mostrar,     TabReg1Listar,  TabRegistros2, TabReg2Anadir,
            TabReg2Seleccionar, TabReg2Mostrar, TabReg2Listar};
}

void FormSolapas::setStripEnabled(bool enabled) {
    if (root()) root()->setEnabled(enabled);
}

// The strip takes no click while one of its handlers runs. The handler is one step: the pictures of the
// window it opens are read once it is done and the strip takes clicks again (with the tabs locked or not as
// the handler leaves them), so that while they decode the strip shows what it shows once they are read.
void FormSolapas::asStep(const std::function<void()>& handler) {
    // Steps nest: a click on TabNivel1 can run TabRegistros1_Click, which runs a kind's handler,
    // each in its own step. The inner step enables the strip again when it ends, before the outer
    // handler returns, so a handler should call another one as its last act.
    PicturesLast::step([&] {
        setStripEnabled(false);
        handler();
        setStripEnabled(true);
    });
}

void FormSolapas::MostrarFormulario(int NumeroFormulario) {
    const int n = NumeroFormulario;
    // The number is stored before the range check, so one outside 0 to 68 is remembered but opens
    // nothing, and OcultarFormulario then finds nothing to unload.
    ctx.VentanaMostrandose = n;
    if (n < 0 || n > 68) return;
    AppWindow& W = ctx.registry().window(n);
    // Placing a window that is already shown again (the main window resized) leaves the focus alone.
    const bool opening = !W.isLoaded() || W.root()->isHidden();
    // Whether the window is opening had to be read before this call, since afterwards it counts as
    // loaded.
    W.load();
    // Single precision, divisor 2, nothing rounded or clamped.
    if (n == 0) {
        // Window 0 is centred alone, and the return below leaves the strip neither loaded nor
        // shown by this call.
        W.setTop((static_cast<float>(ctx.ScaleHeight()) - static_cast<float>(W.Height)) / 2.0f);
        W.setLeft((static_cast<float>(ctx.ScaleWidth()) - static_cast<float>(W.Width)) / 2.0f);
        W.show();
        if (opening) focusOnEntry(W.root());
        return;
    }
    W.setTop((static_cast<float>(ctx.ScaleHeight()) - static_cast<float>(W.Height)) / 2.0f);
    load(); // reading the strip's width loads it the first time
    // The window and the strip are centred as one pair, window on the left. With a client width of
    // 11880, a window of 10320 and a strip of 1290, the left is (11880 - 11610) / 2 = 135. A
    // client area narrower than the pair gives a negative left.
    W.setLeft(
        (static_cast<float>(ctx.ScaleWidth()) - (static_cast<float>(Width) + static_cast<float>(W.Width))) /
        2.0f);
    W.show();
    if (opening) focusOnEntry(W.root());
    setTop((static_cast<float>(ctx.ScaleHeight()) - static_cast<float>(Height)) / 2.0f);
    // The same left as the window's plus the window's width, so the strip touches its right edge:
    // 135 + 10320 = 10455 in the example above, which leaves 135 free on the right too.
    setLeft(
        (static_cast<float>(ctx.ScaleWidth()) - (static_cast<float>(Width) + static_cast<float>(W.Width))) /
            2.0f +
        static_cast<float>(W.Width));
    show();
}

void FormSolapas::OcultarFormulario() {
    const int n = ctx.VentanaMostrandose;
    if (n < 0 || n > 68) return;
    // isCreated is asked first so that a window not yet created is left alone. VentanaMostrandose
    // keeps its number until MostrarFormulario stores the next one.
    if (ctx.registry().isCreated(n)) ctx.registry().window(n).unload();
}

// Any group but 1 means Records II. function must be 0 to 3, as it indexes the array unchecked,
// and the strips must have been built, since build sets these pointers.
TabStrip* FormSolapas::kindStrip(int group, int function) const {
    TabStrip* const strips1[] = {TabReg1Anadir, TabReg1Seleccionar, TabReg1Mostrar, TabReg1Listar};
    TabStrip* const strips2[] = {TabReg2Anadir, TabReg2Seleccionar, TabReg2Mostrar, TabReg2Listar};
    return (group == 1 ? strips1 : strips2)[function];
}

// Records I takes the kind before the window opens (a Recording window's unload step still sees the
// previous one, its load procedure the new one); Records II only once the load procedure has returned.
void FormSolapas::kindHandler(int group, Family family) {
    asStep([&] {
        // Leaving one window and loading the next is one action: a failure is told once.
        const FailureReport action;
        // The Family value serves as the index, so its order must match the function tabs: add,
        // select, show, list.
        TabStrip* K = kindStrip(group, static_cast<int>(family));
        OcultarFormulario();
        if (group == 1) SolapaRegistros1 = K->Tab();
        const int n = windowNumber(group, family, K->Tab());
        MostrarFormulario(n);
        AppWindow& shown = ctx.registry().window(n);
        // The load procedure runs after MostrarFormulario because it needs the window's controls,
        // which exist only once the window is loaded.
        navigator_.run([&shown] { shown.CargaReg(); });
        if (group == 2) SolapaRegistros2 = K->Tab();
    });
}

// Carries the chosen kind over to the function just picked. If kind 3 was last used and this
// function's strip stands at 0, setTab(3) moves it and so opens the window. If it already stands
// at 3 there is no change of tab to raise Click, so Click is called directly.
void FormSolapas::TabRegistros1_Click(int) {
    asStep([this] {
        TabStrip* K = kindStrip(1, TabRegistros1->Tab());
        if (K->Tab() != SolapaRegistros1)
            K->setTab(SolapaRegistros1); // raises K's Click, which opens the window
        else
            K->Click(0);
    });
}

void FormSolapas::TabRegistros2_Click(int) {
    asStep([this] {
        TabStrip* K = kindStrip(2, TabRegistros2->Tab());
        if (K->Tab() != SolapaRegistros2)
            K->setTab(SolapaRegistros2);
        else
            K->Click(0);
    });
}

// The Records and Help tabs leave the unloading to the handler they call. Tabs 2 and 4 open their
// window directly, so they unload the previous one themselves.
void FormSolapas::TabNivel1_Click(int) {
    asStep([this] {
        switch (TabNivel1->Tab()) {
        case 0:
            TabRegistros1_Click(0);
            break;
        case 1:
            TabRegistros2_Click(0);
            break;
        case 2:
            OcultarFormulario();
            MostrarFormulario(57);
            break;
        case 3:
            TabAyuda_Click(0);
            break;
        case 4:
            OcultarFormulario();
            MostrarFormulario(68);
            break;
        }
    });
}

void FormSolapas::TabAyuda_Click(int) {
    asStep([this] {
        // Unloading comes before the switch because each MostrarFormulario below overwrites the
        // number of the window to unload.
        OcultarFormulario();
        switch (TabAyuda->Tab()) {
        case 0:
            MostrarFormulario(58);
            break;
        case 1:
            MostrarFormulario(AyudaAnadir);
            break;
        case 2:
            MostrarFormulario(62);
            break;
        case 3:
            MostrarFormulario(AyudaMostrar);
            break;
        case 4:
            MostrarFormulario(AyudaListar);
            break;
        }
    });
}
