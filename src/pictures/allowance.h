#pragma once

// The allowance that all the readers' decodes hold together beyond what each reader holds of its own
// (picture_file.h).

#include "waiting.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <sys/types.h>
#include <utility>

namespace PictureReaders {

// The allowance, held by the readers' shares, for every thread.
//
// Shares are granted in the order they are asked for, a window's before the others' (the windows' reads are
// few, one at a time, and a user waits on them), each once it fits in the allowance beside those held. A
// share is never more than the whole allowance: a read that holds that is alone.
class Allowance {
  public:
    // It lives to the process's end, so that a read that ends late still finds it.
    static Allowance& ofProgram() {
        static Allowance* const allowance = new Allowance;
        return *allowance;
    }

    // A share held while it lives, grown or shrunk by take(), granted to one reader after another.
    class Share {
      public:
        explicit Share(const Waiting& waiting) : waiting_(waiting) {}
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        ~Share() { release(); }

        // Holds bytes (rounded up to a MiB, the whole allowance at most) instead of what it held, once that
        // fits; false when the read was told to stop first.
        bool take(std::int64_t bytes) {
            bytes = std::min(PictureFile::MaxDecodeBytes, (bytes + (1 << 20) - 1) >> 20 << 20);
            release();
            if (!ofProgram().acquire(bytes, waiting_)) return false;
            bytes_ = bytes;
            return true;
        }
        // The reader it is granted to from now on (what it holds is given back once that reader was waited
        // for).
        void grantedTo(pid_t reader) { reader_ = reader; }
        // Gives back what it holds.
        void release() { ofProgram().giveBack(std::exchange(bytes_, 0), reader_); }
        // What it holds, no longer held by it: given back with giveBack().
        std::int64_t handOver() { return std::exchange(bytes_, 0); }
        std::int64_t bytes() const { return bytes_; }
        std::int32_t mb() const { return static_cast<std::int32_t>(bytes_ >> 20); }
        bool whole() const { return bytes_ >= PictureFile::MaxDecodeBytes; }
        pid_t reader() const { return reader_; }

      private:
        const Waiting& waiting_;
        std::int64_t bytes_ = 0;
        pid_t reader_ = -1;
    };

    // Gives back bytes of a share that was granted to reader (-1: to none yet).
    void giveBack(std::int64_t bytes, pid_t reader);

    // Test seam: told, outside the allowance's lock, each time a share is given back: the reader it was
    // granted to and its bytes.
    void setWatch(std::function<void(pid_t reader, std::int64_t bytes)> watch);

  private:
    bool acquire(std::int64_t bytes, const Waiting& waiting);

    std::mutex mutex_;
    std::condition_variable freed_;
    std::set<std::pair<bool, std::uint64_t>> waiting_; // a window's first, then in order of coming
    std::uint64_t next_ = 0;
    std::int64_t held_ = 0;
    std::function<void(pid_t reader, std::int64_t bytes)> watch_;
};

} // namespace PictureReaders
