#include "aside.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t id = next_++;
        threads_.emplace(id, std::move(stop));
        std::thread([this, id, work = std::move(work)] {
            work();
            const std::lock_guard<std::mutex> lock(mutex_);
            threads_.erase(id);
            ended_.notify_all();
        }).detach();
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
    void stopAll() {
        std::unique_lock<std::mutex> lock(mutex_);
        // What ends on its own is stopped under the lock: its owner, removing it meanwhile, waits.
        for (const auto& [id, stop] : stoppers_)
            stop();
        stoppers_.clear();
        std::vector<std::function<void()>> stops;
        for (const auto& [id, stop] : threads_)
            if (stop) stops.push_back(stop);
        lock.unlock();
        for (const std::function<void()>& stop : stops)
            stop();
        lock.lock();
        ended_.wait_for(lock, Aside::StopWithin, [&] { return threads_.empty(); });
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::map<std::uint64_t, std::function<void()>> threads_;  // each thread's stop, if any
    std::map<std::uint64_t, std::function<void()>> stoppers_; // what ends on its own
    std::uint64_t next_ = 0;
};

} // namespace

namespace Aside {

void start(std::function<void()> work, std::function<void()> stop) {
    Registry::get().start(std::move(work), std::move(stop));
}

bool await(std::function<std::function<void()>()> work, const std::function<void()>& meanwhile,
           const std::function<bool()>& waitMore, std::chrono::milliseconds every) {
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false, givenUp = false;
    };
    const auto state = std::make_shared<State>();
    start([state, work = std::move(work)] {
        const std::function<void()> drop = work();
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (state->givenUp && drop) drop();
        state->done = true;
        state->ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->ended.wait_for(lock, every, [&] { return state->done; })) {
        lock.unlock();
        const bool more = !waitMore || waitMore();
        if (more && meanwhile) meanwhile();
        lock.lock();
        if (!more && !state->done) {
            state->givenUp = true;
            return false;
        }
    }
    return true;
}

void run(const std::function<void()>& work, const std::function<void()>& meanwhile,
         std::chrono::milliseconds every) {
    await(
        [&work] {
            work();
            return std::function<void()>();
        },
        meanwhile, {}, every);
}

AtExit::AtExit(std::function<void()> stop) : id_(Registry::get().add(std::move(stop))) {}

AtExit::~AtExit() {
    Registry::get().remove(id_);
}

} // namespace Aside
