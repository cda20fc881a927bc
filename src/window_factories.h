#pragma once

#include "core/window_registry.h"

// The window families' factories, each giving nullptr for a number it does not make.
std::unique_ptr<AppWindow> createAddWindow(AppContext& ctx, int number);
std::unique_ptr<AppWindow> createShowWindow(AppContext& ctx, int number);
std::unique_ptr<AppWindow> createSelectWindow(AppContext& ctx, int number);
std::unique_ptr<AppWindow> createListWindow(AppContext& ctx, int number);
std::unique_ptr<AppWindow> createRecordingWindow(AppContext& ctx, int number);
std::unique_ptr<AppWindow> createReportWindow(AppContext& ctx, int number);
std::unique_ptr<AppWindow> createHelpWindow(AppContext& ctx, int number);

// All of them, in the order the window registry asks them: what the program's context is made with.
WindowFactories windowFactories();
