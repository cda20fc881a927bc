#pragma once

#include <cstdint>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace PictureReaders {

// The files that gave no picture within the whole allowance, as they were then (their device, inode, size
// and time of change), the latest of them: read again, each would hold the whole allowance alone to fail as
// before, and a page of them would hold every other read back.
class FailedWhole {
  public:
    static bool has(const struct stat& st);
    static void add(const struct stat& st);

  private:
    using Key = std::tuple<dev_t, ino_t, off_t, std::int64_t, std::int64_t>;
    static Key key(const struct stat& st);
    static std::mutex& mutex();
    static std::vector<Key>& files();
};

} // namespace PictureReaders
