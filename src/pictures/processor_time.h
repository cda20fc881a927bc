#pragma once

// The processor time a reader takes, watched while the program waits on it.

#include "waiting.h"

#include <sys/types.h>

namespace PictureReaders {

// How often a waited-on reader's processor time is looked at.
constexpr milliseconds LookEvery{100};

// The processor time the process took so far (user and system, fields 14 and 15 of /proc/<pid>/stat), in
// clock ticks; -1 when it is gone.
long long cpuTicks(pid_t pid);

long long ticksOf(int seconds);

// The watch of a process's work: whether it took processor time within the last while (since it was waited
// on), and how much since the watch began.
class Progress {
  public:
    explicit Progress(pid_t pid) : pid_(pid), start_(cpuTicks(pid)), last_(start_) {}
    // The process is waited on from now: the while it took no processor time counts from now.
    void waited() { movedAt_ = lookedAt_ = Clock::now(); }
    // Looks again (every LookEvery at most); false when the process is gone, has taken no processor time for
    // still, or has taken more than most ticks since the watch began.
    bool going(milliseconds still, long long most);

  private:
    pid_t pid_;
    long long start_, last_;
    Clock::time_point movedAt_ = Clock::now(), lookedAt_ = Clock::now();
};

} // namespace PictureReaders
