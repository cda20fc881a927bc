#include "aside.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The program's threads started aside and what stops as it ends. It lives to the process's end, so that a
// thread that ends late still finds it.
class Registry {
  public:
    static Registry& get() {
        static Registry* const registry = new Registry;
        // Made after the first use, its end comes before whatever that use depends on.
        static const struct AtEnd {
            ~AtEnd() { registry->stopAll(); }
        } atEnd;
        return *registry;
    }

    void start(std::function<void()> work, std::function<void()> stop) {
        std::vector<std::thread> ended;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ended = takeEnded();
            const std::uint64_t id = next_++;
            Thread& t = threads_[id];
            t.stop = std::move(stop);
            t.thread = std::thread([this, id, work = std::move(work)] {
                work();
                const std::lock_guard<std::mutex> lock(mutex_);
                threads_[id].ended = true;
                ended_.notify_all();
            });
        }
        joinAll(ended);
    }

    std::uint64_t add(std::function<void()> stop) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t id = next_++;
        stoppers_.emplace(id, std::move(stop));
        return id;
    }
    void remove(std::uint64_t id) {
        const std::lock_guard<std::mutex> lock(mutex_);
        stoppers_.erase(id);
    }

  private:
    struct Thread {
        std::thread thread;
        std::function<void()> stop; // cuts its waits short, if given
        bool ended = false;         // its work done: it is leaving, joined at once
    };

    // The threads whose work is done, out of the list, to be joined with the lock let go.
    std::vector<std::thread> takeEnded() {
        std::vector<std::thread> ended;
        for (auto i = threads_.begin(); i != threads_.end();) {
            if (!i->second.ended) {
                ++i;
                continue;
            }
            ended.push_back(std::move(i->second.thread));
            i = threads_.erase(i);
        }
        return ended;
    }
    static void joinAll(std::vector<std::thread>& threads) {
        for (std::thread& t : threads)
            t.join();
    }

    void stopAll() {
        std::unique_lock<std::mutex> lock(mutex_);
        // What ends on its own is stopped under the lock: its owner, removing it meanwhile, waits.
        for (const auto& [id, stop] : stoppers_)
            stop();
        stoppers_.clear();
        std::vector<std::function<void()>> stops;
        for (const auto& [id, t] : threads_)
            if (t.stop && !t.ended) stops.push_back(t.stop);
        lock.unlock();
        for (const std::function<void()>& stop : stops)
            stop();
        lock.lock();
        ended_.wait_for(lock, Aside::StopWithin, [&] {
            for (const auto& [id, t] : threads_)
                if (!t.ended) return false;
            return true;
        });
        // Those that ended are joined, so that none is still leaving as the process ends; one that did not
        // (a wait inside the system that cannot be cut short) is left to the process's end.
        std::vector<std::thread> ended = takeEnded();
        for (auto& [id, t] : threads_)
            t.thread.detach();
        threads_.clear();
        lock.unlock();
        joinAll(ended);
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::map<std::uint64_t, Thread> threads_;
    std::map<std::uint64_t, std::function<void()>> stoppers_; // what ends on its own
    std::uint64_t next_ = 0;
};

} // namespace

namespace Aside {

void start(std::function<void()> work, std::function<void()> stop) {
    Registry::get().start(std::move(work), std::move(stop));
}

bool await(std::function<std::function<void()>()> work, const std::function<void()>& meanwhile,
           const std::function<bool()>& waitMore, std::chrono::milliseconds every,
           std::function<void()> stop) {
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false, givenUp = false;
    };
    const auto state = std::make_shared<State>();
    start(
        [state, work = std::move(work)] {
            const std::function<void()> drop = work();
            const std::lock_guard<std::mutex> lock(state->mutex);
            if (state->givenUp && drop) drop();
            state->done = true;
            state->ended.notify_all();
        },
        std::move(stop));
    std::unique_lock<std::mutex> lock(state->mutex);
    wait(
        [&](std::chrono::milliseconds most) {
            if (state->ended.wait_for(lock, most, [&] { return state->done; })) return true;
            lock.unlock();
            const bool more = !waitMore || waitMore();
            lock.lock();
            // Given up: the work, ending later, drops what it made.
            if (!more && !state->done) state->givenUp = true;
            return !more || state->done;
        },
        [&] {
            if (!meanwhile) return;
            lock.unlock();
            meanwhile();
            lock.lock();
        },
        every);
    return !state->givenUp;
}

void wait(const std::function<bool(std::chrono::milliseconds most)>& step,
          const std::function<void()>& meanwhile, std::chrono::milliseconds every) {
    while (!step(every))
        if (meanwhile) meanwhile();
}

void run(const std::function<void()>& work, const std::function<void()>& meanwhile,
         std::chrono::milliseconds every) {
    Task<bool> running([&work] {
        work();
        return true;
    });
    running.wait(meanwhile, every);
}

AtExit::AtExit(std::function<void()> stop) : id_(Registry::get().add(std::move(stop))) {}

AtExit::~AtExit() {
    Registry::get().remove(id_);
}

} // namespace Aside
