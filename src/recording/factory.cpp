/*
 * Turns a window number into a newly made Recording window by comparing it with the number of each
 * of the four families. The caller owns the window and must expect null for a number that matches
 * none of them.
 */
#include "add_recording_window.h"
#include "recording_list_window.h"
#include "select_recording_window.h"
#include "show_recording_window.h"

#include "recording_window.h"

#include "core/window_registry.h"

// The Recording's four windows; other numbers belong to other families.
std::unique_ptr<AppWindow> createRecordingWindow(AppContext& ctx, int number) {
    if (number == recordingWindowNumber(Family::Add)) return std::make_unique<FormReg1AnaGrabacion>(ctx);
    if (number == recordingWindowNumber(Family::Select)) return std::make_unique<FormReg1SelGrabacion>(ctx);
    if (number == recordingWindowNumber(Family::ShowEdit)) return std::make_unique<FormReg1MosGrabacion>(ctx);
    if (number == recordingWindowNumber(Family::ListPrint))
        return std::make_unique<FormReg1LisGrabacion>(ctx);
    return nullptr;
}
