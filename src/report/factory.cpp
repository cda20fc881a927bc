#include "core/window_registry.h"

// The windows of this family that exist so far; other numbers fall back to a placeholder.
std::unique_ptr<AppWindow> createReportWindow(AppContext&, int) { return nullptr; }
