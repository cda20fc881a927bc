#include "allowance.h"

namespace PictureReaders {

bool Allowance::acquire(std::int64_t bytes, const Waiting& waiting) {
    std::unique_lock lock(mutex_);
    const std::pair<bool, std::uint64_t> turn{!waiting.window, next_++};
    waiting_.insert(turn);
    const bool granted = waitUntil(
        freed_, lock,
        [&] { return *waiting_.begin() == turn && held_ + bytes <= PictureFile::MaxDecodeBytes; }, waiting);
    waiting_.erase(turn);
    if (granted) held_ += bytes;
    lock.unlock();
    freed_.notify_all(); // the next may fit beside this one, or be first now
    return granted;
}

void Allowance::release(std::int64_t bytes) {
    if (bytes == 0) return;
    {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    freed_.notify_all();
}

} // namespace PictureReaders
