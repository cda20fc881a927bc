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

// How often a wait looks again (a read told to stop, the caller's callback); a reader's processor time is
// looked at less often (processor_time.h).
constexpr milliseconds Poll{10};

// The time on the clock a read's readers may take to answer it, all together (PictureFile::ReadWithin): spent
// while the read waits for their answers, not while it waits for a reader or a share of the allowance.
class AnswerTime {
  public:
    explicit AnswerTime(milliseconds most) : left_(most) {}
    // When a wait for an answer that begins at from must end.
    Clock::time_point until(Clock::time_point from) const { return from + left_; }
    // A wait for an answer that began at from has ended.
    void spent(Clock::time_point from) {
        left_ -= std::chrono::duration_cast<milliseconds>(Clock::now() - from);
    }

  private:
    milliseconds left_;
};

// What a read does while it waits: calls back, gives up once told to stop, waits for its readers' answers no
// longer than answers leaves them (none: a wait that is not a read's).
struct Waiting {
    const std::function<void()>& callback;
    const PictureFile::Stop* stop;
    bool window;
    AnswerTime* answers = nullptr;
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
