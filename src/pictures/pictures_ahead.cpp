/*
 * Reads pictures on other threads before they are needed and hands each over by its ticket. ask()
 * records a ticket and starts its read if there is room; the read stores its result in State and
 * wakes load(), which takes the picture out, starts waiting tickets and fills the box. State is
 * shared by pointer, so a late read outlives this object without harm. Its mutex guards the map
 * and both counters.
 */
#include "pictures_ahead.h"

#include "base/aside.h"
#include "waiting.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

// What the reads share with the work that asked for them; a read that ends after the work let go of it still
// finds it.
struct PicturesAhead::State {
    struct Asked {
        QString path;
        bool started = false, read = false;
        std::optional<ScaledPicture> picture;
    };
    std::mutex mutex;
    std::condition_variable readOne;
    PictureFile::Stop stop;
    std::map<Ticket, Asked> asked; // not loaded yet, in the order asked
    // Counts finished reads too: a picture holds its place until load() takes it.
    std::size_t started = 0;       // of those, the reads started
    Ticket next = 0;
};

// At least one, or full() would hold from the outset and ask() would start nothing.
PicturesAhead::PicturesAhead(int AltoMax, int AnchoMax, double detail, std::size_t most)
    : AltoMax_(AltoMax), AnchoMax_(AnchoMax), detail_(detail), most_(std::max<std::size_t>(most, 1)),
      state_(std::make_shared<State>()) {}

// An emptied map is how a read that ends later learns that its result is no longer wanted.
PicturesAhead::~PicturesAhead() {
    state_->stop.stop();
    std::lock_guard lock(state_->mutex);
    state_->asked.clear();
}

bool PicturesAhead::full() const {
    std::lock_guard lock(state_->mutex);
    return state_->asked.size() >= most_;
}

PicturesAhead::Ticket PicturesAhead::ask(const QString& path) {
    std::lock_guard lock(state_->mutex);
    const Ticket ticket = state_->next++;
    state_->asked[ticket].path = path;
    if (state_->started < most_) start(ticket, path);
    return ticket;
}

// Called with the state's lock held.
void PicturesAhead::start(Ticket ticket, const QString& path) {
    state_->asked[ticket].started = true;
    ++state_->started;
    Aside::start(
        [state = state_, ticket, path, AltoMax = AltoMax_, AnchoMax = AnchoMax_, detail = detail_] {
            // Decoded without the lock, so that other reads can finish and ask() can go on
            // meanwhile.
            std::optional<ScaledPicture> picture =
                scaledPicture(path, AltoMax, AnchoMax, detail, {}, &state->stop);
            std::lock_guard lock(state->mutex);
            const auto found = state->asked.find(ticket);
            if (found == state->asked.end()) return; // dropped
            found->second.picture = std::move(picture);
            found->second.read = true;
            state->readOne.notify_all();
        },
        [state = state_] { state->stop.stop(); });
}

void PicturesAhead::load(Ticket ticket, PictureBox& Imagen, QString& FileName,
                         const std::function<void()>& whileWaiting) {
    std::unique_lock lock(state_->mutex);
    const auto found = state_->asked.find(ticket);
    if (found == state_->asked.end()) {
        lock.unlock();
        loadScaled(Imagen, FileName, std::nullopt);
        return;
    }
    // A ticket loaded before its turn is started now, or the wait below would never end.
    if (!found->second.started) start(ticket, found->second.path);
    PictureReaders::waitUntil(
        state_->readOne, lock, [&] { return found->second.read; },
        PictureReaders::Waiting{whileWaiting, nullptr, true});
    const std::optional<ScaledPicture> picture = std::move(found->second.picture);
    state_->asked.erase(found);
    // With most_ at 2 and tickets 0, 1 and 2 asked, loading 0 takes started from 2 to 1, and
    // ticket 2 starts.
    --state_->started;
    // The next asked takes the read this one leaves.
    for (auto& [next, asked] : state_->asked) {
        if (state_->started >= most_) break;
        if (!asked.started) start(next, asked.path);
    }
    lock.unlock();
    loadScaled(Imagen, FileName, picture);
}
