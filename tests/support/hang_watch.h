#pragma once

#include <chrono>

// How long a test waits for what should come at once before it calls it a hang. No test bounds how long
// the program takes: this is long enough that only a hang reaches it on a slow machine with every core
// busy.
inline constexpr std::chrono::milliseconds HangWatch{60'000};
inline constexpr int HangWatchMs = static_cast<int>(HangWatch.count());
