#include "core/window_registry.h"
#include "select_kinds.h"
#include "select_window.h"

// The Select windows of the thirteen kinds that are not Recording: numbers 8 to 13 and 36 to 42.
std::unique_ptr<AppWindow> createSelectWindow(AppContext& ctx, int number) {
    const SelectKind* kind = SelectKinds::byNumber(number);
    if (!kind) return nullptr;
    return std::make_unique<SelectWindow>(ctx, *kind);
}
