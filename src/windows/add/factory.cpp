#include "add_window.h"

#include "core/window_registry.h"

// The Add windows of the thirteen non-relational kinds; the Recording's (window 7) is not made here.
std::unique_ptr<AppWindow> createAddWindow(AppContext& ctx, int number) {
    if (const AddKind* kind = AddKinds::byNumber(number)) return std::make_unique<AddWindow>(ctx, *kind);
    return nullptr;
}
