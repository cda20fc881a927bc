#pragma once

#include "app_window.h"

#include <array>
#include <memory>
#include <vector>

class AppContext;
struct KindDef;

// A window family's factory: the window of that number, or nullptr for a number the family does not make.
using WindowFactory = std::unique_ptr<AppWindow> (*)(AppContext& ctx, int number);
using WindowFactories = std::vector<WindowFactory>;

// The 69 windows by number (NumeroFormulario 0 to 68), each created on first use by the first factory
// that makes it.
class WindowRegistry {
  public:
    static constexpr int Count = 69;
    WindowRegistry(AppContext& ctx, WindowFactories factories)
        : ctx_(ctx), factories_(std::move(factories)) {}

    AppWindow& window(int number); // 0..68
    bool isCreated(int number) const { return number >= 0 && number < Count && windows_[number]; }
    // Puts a window of one's own at a number (tests trace the order of steps with it).
    void install(int number, std::unique_ptr<AppWindow> window);

    // FormReg1AnaCompositor, FormInforme, FormAyudaAnadir2 ...
    static QString formName(int number);

  private:
    AppContext& ctx_;
    WindowFactories factories_;
    std::array<std::unique_ptr<AppWindow>, Count> windows_;
};

// The four windows of a kind, in the order of the function tabs of the strip (TabRegistros1, TabRegistros2).
enum class Family { Add, Select, ShowEdit, ListPrint };

// The number of a kind's window: the family's base (1, 8, 15, 22 in Records I; 29, 36, 43, 50 in
// Records II) plus the kind's index in its group's tab order. The one place where window numbers of
// kinds are worked out.
constexpr int windowNumber(int group, Family family, int tabIndex) {
    return (group == 1 ? 1 : 29) + static_cast<int>(family) * 7 + tabIndex;
}
int windowNumber(const KindDef& kind, Family family);

// The window the start-up window opens first, and the strip's load step records: Show - Edit, Composer.
constexpr int FirstWindow = windowNumber(1, Family::ShowEdit, 0);

// The kind, group and function of a kind's window (numbers 1 to 56).
struct KindWindow {
    int group;    // 1 or 2
    int mode;     // the Family as the function tab's index: 0 Add, 1 Select, 2 Show - Edit, 3 List - Print
    int tabIndex; // the kind's index in its group's tab order
};
bool kindWindow(int number, KindWindow* out);
