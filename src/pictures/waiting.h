#pragma once

// What a read does while it waits (for a reader, a share of the allowance, a reader's answer), shared by the
// pieces of the program's side of the picture readers (picture_file.h is their public face).

#include "picture_file.h"

#include "base/aside.h"
#include "picture_reader/reading.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace PictureReaders {

using namespace PictureReading;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks again (a read told to stop, the caller's callback); a reader's processor time is looked
// at less often (processor_time.h).
constexpr milliseconds Poll{10};

// What a read does while it waits: calls back, gives up once told to stop.
struct Waiting {
    const std::function<void()>& callback;
    const PictureFile::Stop* stop;
    bool window;
    bool stopped() const { return stop && stop->stopped(); }
};

// Waits on changed, with lock held, until ready() (false: the read was told to stop first, or given up),
// calling the read's callback meanwhile with the lock let go.
template <class Ready>
bool waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Ready ready,
               const Waiting& waiting) {
    bool done = false;
    Aside::wait(
        [&](milliseconds most) {
            done = changed.wait_for(lock, most, ready);
            return done || waiting.stopped();
        },
        [&] {
            if (!waiting.callback) return;
            lock.unlock();
            waiting.callback();
            lock.lock();
        },
        Poll);
    return done;
}

} // namespace PictureReaders
