/*
 * Translates between window numbers, kinds and form names, and keeps the window objects.
 * kindWindow undoes the arithmetic of windowNumber, and formName relies on it before turning to
 * its list of other windows. WindowRegistry::window asks the factories in order until one makes
 * the window, which then stays until install replaces it.
 */
#include "window_registry.h"

#include "data/kinds.h"

#include <stdexcept>

namespace {
// Indexed by KindWindow::mode, so the order must follow Family.
const char* const Modes[] = {"Ana", "Sel", "Mos", "Lis"};
}

int windowNumber(const KindDef& kind, Family family) {
    return windowNumber(kind.group, family, kind.tabIndex);
}

bool kindWindow(int number, KindWindow* out) {
    const int first = windowNumber(1, Family::Add, 0), last = windowNumber(2, Family::ListPrint, 6);
    if (number < first || number > last) return false;
    const int group = number < windowNumber(2, Family::Add, 0) ? 1 : 2;
    // Number 38 falls in group 2 with offset 38 - 29 = 9, which gives mode 1 (Select) and tab
    // index 2.
    const int offset = number - windowNumber(group, Family::Add, 0);
    *out = {group, offset / 7, offset % 7};
    return true;
}

QString WindowRegistry::formName(int number) {
    KindWindow k;
    if (kindWindow(number, &k))
        return QStringLiteral("FormReg%1%2%3")
            .arg(k.group)
            .arg(Modes[k.mode])
            .arg(Kinds::byTab(k.group, k.tabIndex).table);
    switch (number) {
    case 0:
        return "FormPresentacion";
    case 57:
        return "FormInforme";
    case 58:
        return "FormAyudaGeneral";
    case 59:
    case 60:
    case 61:
        return QStringLiteral("FormAyudaAnadir%1").arg(number - 58);
    case 62:
        return "FormAyudaSeleccionar";
    case 63:
    case 64:
    case 65:
        return QStringLiteral("FormAyudaMostrar%1").arg(number - 62);
    case 66:
        return "FormAyudaListar";
    case 67:
        return "FormAyudaListar2";
    case 68:
        return "FormAcercaDe";
    }
    return QString();
}

AppWindow& WindowRegistry::window(int number) {
    if (number < 0 || number >= Count) throw std::out_of_range("no window with that number");
    auto& slot = windows_[number];
    if (!slot) {
        for (WindowFactory f : factories_) {
            slot = f(ctx_, number);
            if (slot) break;
        }
        // The slot is still empty here, so a later call asks the factories again.
        if (!slot) throw std::logic_error("no window is made for that number");
    }
    return *slot;
}

void WindowRegistry::install(int number, std::unique_ptr<AppWindow> window) {
    if (number < 0 || number >= Count) throw std::out_of_range("no window with that number");
    // The old window is unloaded while it still exists; the assignment below destroys it.
    if (windows_[number]) windows_[number]->unload();
    windows_[number] = std::move(window);
}
