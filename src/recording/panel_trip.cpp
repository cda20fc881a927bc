#include "panel_host.h"

#include "core/app_context.h"
#include "core/form_solapas.h"

bool tripToKindWindow(AppContext& ctx, PanelHost& host, int kindTab) {
    Module1& m = ctx.module1;
    FormSolapas& strip = ctx.formSolapas();
    if (host.isAddWindow()) {
        m.VieneDeAnadirGrabacion = true;
        strip.SolapaRegistros1 = kindTab;
        // The strip stands on Add: the change of mode opens the kind's Show - Edit window.
        strip.TabRegistros1->setTab(2);
        return true;
    }
    if (!host.acceptEnabled()) return false;
    m.SolapasRetenidas = false;
    m.EditandoEnlaces = true;
    m.BloquearSolapas(false);
    strip.SolapaRegistros1 = kindTab;
    strip.TabRegistros1->setTab(2); // already the mode shown: the handler is called below
    strip.TabRegistros1_Click(0);
    m.BloquearSolapas(true);
    m.SolapasRetenidas = true;
    return true;
}
