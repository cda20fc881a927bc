#pragma once

// The children of the thread that tends the readers that none of its lists holds: a reader a starter started
// before it could tell of it (the starter failed, or was ended, meanwhile), which is the program's child all
// the same and must be waited for. They are looked for once a starter that was asked for readers failed or
// was ended, until none is left: one that ended is waited for at once, whether or not the listing of the
// children can be read; one that still lives after the while a reader may go without processor time (its
// starter stopped before it told of it) is killed, then waited for. A reader a starter tells of later, that
// was so ended, is passed over. As the program ends, each is killed and waited for at once.

#include <chrono>
#include <functional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace PictureReaders {

class Unclaimed {
  public:
    using Clock = std::chrono::steady_clock;

    // What the thread that tends the readers lends each look: whether one of its lists holds a process, the
    // readers' clock and the while a child may live unclaimed, and the tests' seams (picture_file_seam.h):
    // whether a listing of the children fails (none: each is made), and the error a look at those that ended
    // fails with (none, or 0: it is made).
    struct Looks {
        std::function<bool(pid_t)> held;
        std::function<Clock::time_point()> now;
        std::chrono::milliseconds within;
        std::function<bool()> listingFails;
        std::function<int(const char* call)> endLookFails;
    };

    // A starter that was asked for readers failed or was ended: they are looked for from now on.
    void lookFor() { looking_ = true; }
    // A round of the thread that tends the readers, where they are looked for: those that ended are waited
    // for; those that lived past the while since they were first seen are killed, added to killed, for the
    // rounds to come to wait for. Looked for again at the next round while any is left, or the listing could
    // not be read.
    void tend(const Looks& looks, std::vector<pid_t>& killed);
    // As the program ends, the readers it holds killed: each child none of its lists holds is killed and
    // waited for now, whether or not they were looked for. Where the listing cannot be read (it is made
    // again a few times), those seen before are.
    void endAll(const Looks& looks);
    // Whether a reader a starter tells of was ended as none of the lists' before it did: then it is passed
    // over.
    bool endedBefore(pid_t pid);

  private:
    // Waits for the children that ended, as the system tells them, one at a time, until one a list holds.
    void reapEnded(const Looks& looks);
    // The children of the calling thread (the starters it started, and the readers they started, its
    // children too), as /proc/thread-self/children lists them; false when the listing cannot be read.
    static bool list(const Looks& looks, std::vector<pid_t>& children);
    // A child ended as none of the lists' (waited for, or killed and to be waited for).
    void ended(pid_t pid);

    // Those seen living, with when each was first seen; those ended, which a starter may still tell of.
    std::vector<std::pair<pid_t, Clock::time_point>> seen_;
    std::vector<pid_t> ended_;
    bool looking_ = false;
};

} // namespace PictureReaders
