#include "core/window_registry.h"
#include "list_kinds.h"
#include "list_window.h"

// The List - Print windows of the thirteen non-relational kinds: numbers 22 to 27 (Records I; 28 is
// Recording's) and 50 to 56 (Records II).
std::unique_ptr<AppWindow> createListWindow(AppContext& ctx, int number) {
    const ListKind* kind = ListKinds::byNumber(number);
    if (!kind) return nullptr;
    return std::make_unique<ListWindow>(ctx, *kind);
}
