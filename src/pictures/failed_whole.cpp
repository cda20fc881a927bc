/*
 * Keeps the files' keys in the order they were added, under one lock that has() and add() take
 * before touching the list.
 */
#include "failed_whole.h"

#include <algorithm>

namespace PictureReaders {

bool FailedWhole::has(const struct stat& st) {
    std::lock_guard lock(mutex());
    return std::find(files().begin(), files().end(), key(st)) != files().end();
}

void FailedWhole::add(const struct stat& st) {
    std::lock_guard lock(mutex());
    // A 257th key pushes out the oldest.
    if (files().size() >= 256) files().erase(files().begin());
    files().push_back(key(st));
}

FailedWhole::Key FailedWhole::key(const struct stat& st) {
    // A file whose size or modification time changed gets another key, so has() no longer finds
    // it.
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::mutex& FailedWhole::mutex() {
    // Never destroyed, so that a thread still running at exit can lock it.
    static std::mutex* const m = new std::mutex;
    return *m;
}

std::vector<FailedWhole::Key>& FailedWhole::files() {
    static std::vector<Key>* const f = new std::vector<Key>;
    return *f;
}

} // namespace PictureReaders
