/*
 * Refuses the trip from the Show - Edit window unless Accept is enabled.
 */
#include "panel_host.h"

#include "core/app_context.h"
#include "core/navigator.h"

bool tripToKindWindow(AppContext& ctx, PanelHost& host, int kindTab) {
    if (!host.isAddWindow() && !host.acceptEnabled()) return false;
    ctx.navigator().tripToKind(kindTab, host.isAddWindow());
    return true;
}
