#pragma once

// What the four Recording windows share when they are entered and left.
//
// The entry check: the Recording windows find linked records through the data controls of the six linked
// kinds, so a kind whose selection does not show all its records must be reset first. Entering runs in two
// phases: the platform's load (Form_Load) only sets ComprobacionPendiente; the window's load procedure then
// calls Form_Load again, which runs the check, and goes on only while the Records I kind tab still stands
// on Recording. The check names every linked kind whose Cont<Kind> differs from its ContSel<Kind> (the Work
// and the Format only while the Recording on which Data(6) stands links one) in a message with OK and
// Cancel (style 33): OK resets those kinds to their whole tables; Cancel makes the first of them the
// Records I kind and asks the navigator for its Select window, which opens once the load procedure has
// returned and closes this window.
//
// The restore on close: the Add, Show - Edit and List - Print windows, when they close while the Records I
// kind tab stands on Recording, point the six kinds' data controls back at their whole tables and saved
// positions and the three relation tables' at their whole tables (the Select window restores nothing).
//
//   EntryCheck::due(pending)            Form_Load's test: false at the platform's load, which only marks
//                                       the check pending; true at the load procedure's call of Form_Load
//   EntryCheck::beginLoad(ctx, pending, formLoad)
//                                       the load procedure's first step: formLoad (with the check) once per
//                                       visit; false when the load must stop, the check's Cancel having
//                                       asked for another window
//   EntryCheck::run(ctx)                the check
//   EntryCheck::restore(ctx)            the restore on close
// Neither has error handling of its own in the windows' design; a refresh that fails here is reported
// ("Has occurred Error: " and its number) and the other kinds are done all the same. A Recording row the
// check cannot read counts as linking a Work and a Format (resetting their selections does no harm); its
// failure is reported before the question. The check runs inside its window's load, which is one action:
// the first failure of the check and the load is told, the rest are not (failure_report.h).

#include "core/app_window.h"
#include "core/window_registry.h"

class AppContext;

#include <functional>

// The number of the Recording's window of a family: 7, 14, 21, 28.
int recordingWindowNumber(Family family);

namespace EntryCheck {
bool due(bool& pending);
bool beginLoad(AppContext& ctx, bool& pending, const std::function<void()>& formLoad);
void run(AppContext& ctx);
void restore(AppContext& ctx);
} // namespace EntryCheck

class RecordingWindow : public AppWindow {
    Q_OBJECT
  public:
    using AppWindow::AppWindow;

    // True between the platform's load of the window and the first call of its load procedure.
    bool ComprobacionPendiente = false;

  protected:
    // The load procedure's first step: the check once per visit; false when the load must stop because
    // the check's Cancel has moved to another window.
    bool beginLoad();

    void Form_Load() override;
    void Form_Unload() override;

    // Steps of the windows' own around the check: on every call of Form_Load before the test of
    // ComprobacionPendiente, and in the check's phase before the check.
    virtual void everyFormLoad() {}
    virtual void beforeCheck() {}
    // The Select window restores nothing on close.
    virtual bool restoresOnClose() const { return true; }
    // The window's own unload steps, before the restore.
    virtual void unloadSteps() {}
    // For the windows' destructors: the controls go, after the window's own unload steps, while the
    // window's members still live.
    void destroyControls();
};
