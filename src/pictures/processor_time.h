#pragma once

// The processor time a reader takes, watched while the program waits on it.

#include "waiting.h"

#include <cstdint>
#include <functional>
#include <sys/types.h>

namespace PictureReaders {

// How often a waited-on reader's processor time is looked at.
constexpr milliseconds LookEvery{100};

long long ticksOf(int seconds);

// What the system tells of a process's work as the watch below looks at it: the processor time it took (user
// and system, fields 14 and 15 of /proc/<pid>/stat), in clock ticks; the nanoseconds its threads ran and
// waited on the run queue for a processor, all together (/proc/<pid>/task/<tid>/schedstat; 0 where the system
// keeps none); and whether one of its threads runs or waits to run now (its state R). A process stopped, or
// asleep in a call, does neither. A look the system failed (out of descriptors or memory, an error of its
// own) tells nothing either way: the process is gone only where the system says there is none.
struct Work {
    long long ticks = -1; // -1: not known (gone, or the look failed)
    bool gone = false;
    std::uint64_t scheduled = 0;
    bool whole = false; // every thread's time was read (scheduled may be compared)
    bool runnable = false;
};

// Asked before each look at a process's work, by what it reads: "stat" (its processor time), "task" (the
// list of its threads), "thread" (a thread's state) and "schedstat" (a thread's times): an error number
// fails that look as the system would, with it; 0 makes it. None: each is made. A test's seam
// (picture_file_seam.h).
void setWorkLooks(std::function<int(const char* look)> fails);

// The watch of a process's work: whether it went on within the last while (since it was waited on), and how
// much processor time it took since the watch began. A process that waits for a processor goes on: on a busy
// machine its turn comes late, and that is not held against it. Only one that neither runs nor waits to run
// (stopped, or asleep in a call) is still.
class Progress {
  public:
    // The first look is at the process's processor time alone: its threads are first looked at as it is
    // waited on.
    explicit Progress(pid_t pid);
    // The process is waited on from now: the while it went without work counts from now.
    void waited() { movedAt_ = lookedAt_ = Clock::now(); }
    // Looks again (every LookEvery at most); false when the process is gone, was still for still, or has
    // taken more than most ticks since the watch began.
    bool going(milliseconds still, long long most);

  private:
    pid_t pid_;
    Work last_;
    long long start_;
    Clock::time_point movedAt_ = Clock::now(), lookedAt_ = Clock::now();
};

} // namespace PictureReaders
