/*
 * Waiters queue in a set ordered by turn: acquire() blocks until its turn is first and its bytes
 * fit, and giveBack() lowers the held total and wakes them all.
 */
#include "allowance.h"

namespace PictureReaders {

bool Allowance::acquire(std::int64_t bytes, const Waiting& waiting) {
    std::unique_lock lock(mutex_);
    // False sorts before true, so a window's {false, 7} goes ahead of an earlier {true, 3}.
    const std::pair<bool, std::uint64_t> turn{!waiting.window, next_++};
    waiting_.insert(turn);
    const bool granted = waitUntil(
        freed_, lock,
        [&] { return *waiting_.begin() == turn && held_ + bytes <= PictureFile::MaxDecodeBytes; }, waiting);
    // Taken out even when not granted: left in, it would hold back the turns behind it.
    waiting_.erase(turn);
    if (granted) held_ += bytes;
    lock.unlock();
    freed_.notify_all(); // the next may fit beside this one, or be first now
    return granted;
}

void Allowance::giveBack(std::int64_t bytes, pid_t reader) {
    if (bytes == 0) return;
    std::function<void(pid_t, std::int64_t)> watch;
    {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
        watch = watch_;
    }
    freed_.notify_all();
    if (watch) watch(reader, bytes);
}

void Allowance::setWatch(std::function<void(pid_t reader, std::int64_t bytes)> watch) {
    std::lock_guard lock(mutex_);
    watch_ = std::move(watch);
}

} // namespace PictureReaders
