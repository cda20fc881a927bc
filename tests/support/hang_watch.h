#pragma once

#include <chrono>
#include <thread>

// How long a test waits for what should come at once before it calls it a hang. No test bounds how long
// the program takes: this is long enough that only a hang reaches it on a slow machine with every core
// busy.
inline constexpr std::chrono::milliseconds HangWatch{60'000};
inline constexpr int HangWatchMs = static_cast<int>(HangWatch.count());

// Looks again every step until ready() tells true (true), or until the hang watch has passed (false).
template <class Ready>
bool eventually(Ready ready, std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
    const auto until = std::chrono::steady_clock::now() + HangWatch;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(step);
    }
}
