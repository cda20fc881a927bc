#include "linked_recording_window.h"

#include "core/window_registry.h"

LinkedRecordingWindow::LinkedRecordingWindow(AppContext& c, int number)
    : RecordingWindow(c, number, WindowRegistry::formName(number)),
      composer_(c, *this, SinglePanels::composer()), work_(c, *this, SinglePanels::work()),
      format_(c, *this, SinglePanels::format()), conductors_(c, *this, GroupPanels::conductors()),
      orchestras_(c, *this, GroupPanels::orchestras()), performers_(c, *this, GroupPanels::performers()) {}
