/*
 * Ties the six link panels to the window that hosts them. The panels receive the window itself
 * while it is still being constructed, so their constructors may only keep the reference:
 * isAddWindow() has an answer only in the derived window. Building them asks that question, so it
 * comes later.
 */
#include "linked_recording_window.h"

#include "core/app_context.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "data/errors.h"

LinkedRecordingWindow::LinkedRecordingWindow(AppContext& c, int number)
    : RecordingWindow(c, number, WindowRegistry::formName(number)),
      composer_(c, *this, SinglePanels::composer()), work_(c, *this, SinglePanels::work()),
      format_(c, *this, SinglePanels::format()), conductors_(c, *this, GroupPanels::conductors()),
      orchestras_(c, *this, GroupPanels::orchestras()), performers_(c, *this, GroupPanels::performers()) {}

void LinkedRecordingWindow::buildPanels(QWidget* root) {
    composer_.build(root);
    work_.build(root);
    orchestras_.build(root);
    conductors_.build(root);
    performers_.build(root);
    format_.build(root);
}

std::vector<QWidget*> LinkedRecordingWindow::panelTabStops() const {
    std::vector<QWidget*> stops;
    for (const LinkPanel* panel : joinedPanels())
        for (QWidget* w : panel->tabStops())
            stops.push_back(w);
    return stops;
}

void LinkedRecordingWindow::rereadAfterRollback() {
    FormBasesDatos& f = ctx.formBasesDatos;
    for (int k :
         {Kinds::Grabacion, Kinds::RelacionDirector, Kinds::RelacionOrquesta, Kinds::RelacionInterprete}) {
        // The try sits inside the loop, so one control that fails to refresh does not keep the
        // remaining ones from reading again; closed controls are skipped.
        try {
            DataControl& d = f.Data(k);
            if (d.isOpen()) d.Refresh();
        } catch (const DbError&) {
            // The failure itself is what the user is told about.
        }
    }
}
