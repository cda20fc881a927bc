#pragma once

// Work done on a thread of its own while the thread that asked for it goes on calling back (so that the
// windows repaint), and the one list of what must stop before the program ends.
//
// Every thread started here is known to the program's end: there each is told to stop (the stop it was
// given) and awaited, a few seconds at most, so that none runs on while what it uses goes; a thread whose
// work is done is joined (at the next start, or then), so that none is still leaving as the process ends.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Aside {

// How long a program that ends waits for the threads started here: told to stop, each leaves its waits
// within a second.
constexpr std::chrono::milliseconds StopWithin{5000};

// Starts work on a thread of its own; stop, when given, cuts its waits short at the program's end.
void start(std::function<void()> work, std::function<void()> stop = {});

// Runs work on a thread of its own while this thread calls meanwhile() every `every`, until the work ends
// (true) or waitMore() says to wait no more (false). A work given up goes on alone: what it made is dropped
// by what it gives back, called as it ends. What a work that ended made may be read once this returns true.
// stop, when given, cuts the work's waits short at the program's end.
bool await(std::function<std::function<void()>()> work, const std::function<void()>& meanwhile,
           const std::function<bool()>& waitMore = {},
           std::chrono::milliseconds every = std::chrono::milliseconds(10), std::function<void()> stop = {});

// Runs work on a thread of its own until it ends, this thread calling meanwhile() every `every`. work
// may use what the caller holds: the caller waits for it.
void run(const std::function<void()>& work, const std::function<void()>& meanwhile,
         std::chrono::milliseconds every = std::chrono::milliseconds(10));

// Waits in steps until step tells the wait is over: step(every) waits at most every for what is awaited and
// tells whether it came; between the steps this thread calls meanwhile(), when given. The one way a thread
// waits while it calls back (a window repainting, a reader watched): step holds what the wait needs (a lock,
// a descriptor), meanwhile lets go of what it must not hold while it calls back.
void wait(const std::function<bool(std::chrono::milliseconds most)>& step,
          const std::function<void()>& meanwhile,
          std::chrono::milliseconds every = std::chrono::milliseconds(10));

// Work started on a thread of its own now, its result awaited later. It may use what its owner holds: a
// task not awaited is awaited as it goes.
template <class T> class Task {
  public:
    explicit Task(std::function<T()> work) : state_(std::make_shared<State>()) {
        start([state = state_, work = std::move(work)] {
            T result = work();
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->result = std::move(result);
            state->ended.notify_all();
        });
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { wait(); }

    // Its result once it ends, this thread calling meanwhile() every `every` meanwhile.
    T wait(const std::function<void()>& meanwhile = {},
           std::chrono::milliseconds every = std::chrono::milliseconds(10)) {
        std::unique_lock<std::mutex> lock(state_->mutex);
        const auto done = [&] { return state_->result.has_value(); };
        if (!meanwhile) {
            state_->ended.wait(lock, done);
        } else {
            Aside::wait(
                [&](std::chrono::milliseconds most) { return state_->ended.wait_for(lock, most, done); },
                [&] {
                    lock.unlock();
                    meanwhile();
                    lock.lock();
                },
                every);
        }
        return *state_->result;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<T> result;
    };
    std::shared_ptr<State> state_;
};

// What must be told to stop as the program ends and that ends on its own otherwise (a relay that listens, a
// reader process): told, in the order added, once the program leaves main, each stop called with the list's
// lock held, so that one being removed on another thread waits for it. A stop must not wait on what its
// owner's thread does.
class AtExit {
  public:
    explicit AtExit(std::function<void()> stop);
    ~AtExit();
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

  private:
    std::uint64_t id_;
};

} // namespace Aside
