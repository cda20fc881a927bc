/*
 * Makes the report window for number 57 and returns nullptr for other numbers.
 */
#include "core/window_registry.h"
#include "form_informe.h"

std::unique_ptr<AppWindow> createReportWindow(AppContext& ctx, int number) {
    if (number == 57) return std::make_unique<FormInforme>(ctx);
    return nullptr;
}
