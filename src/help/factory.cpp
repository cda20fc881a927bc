/*
 * Makes the window for a number: 0 and 68 have classes of their own, the numbers in the help table
 * share FormAyuda, and any other gives null.
 */
#include "core/window_registry.h"
#include "form_acerca_de.h"
#include "form_ayuda.h"
#include "form_presentacion.h"
#include "help_pages.h"

std::unique_ptr<AppWindow> createHelpWindow(AppContext& ctx, int number) {
    if (number == 0) return std::make_unique<FormPresentacion>(ctx);
    if (number == 68) return std::make_unique<FormAcercaDe>(ctx);
    if (const HelpPageDef* page = helpPage(number)) return std::make_unique<FormAyuda>(ctx, *page);
    return nullptr;
}
