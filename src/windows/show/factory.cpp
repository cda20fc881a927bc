#include "core/window_registry.h"
#include "show_kinds.h"
#include "show_window.h"

// The Show - Edit windows: numbers 15 to 20 (Records I; 21 is Recording's) and 43 to 49 (Records II).
std::unique_ptr<AppWindow> createShowWindow(AppContext& ctx, int number) {
    const ShowKind* kind = ShowKinds::byNumber(number);
    if (!kind) return nullptr;
    return std::make_unique<ShowWindow>(ctx, *kind);
}
