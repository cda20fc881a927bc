#pragma once

// The picture readers' seams that only the tests reach (picture_file.h is the readers' public face): the
// program sets none.

#include "picture_file.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <sys/types.h>

namespace PictureFile::Seam {

// How long on the clock the readers of a read may take to answer it, all together, for the reads from now on
// (ReadWithin: the program's own).
void setReadWithin(std::chrono::milliseconds within = ReadWithin);

// Told each time a share of the allowance is given back, on the thread that gives it back: the reader it was
// granted to (-1: none yet) and its bytes. None: nothing is told.
void setShareWatch(std::function<void(pid_t reader, std::int64_t bytes)> watch = {});

// The clock by which a read's wait for a reader, once no reader reads or starts, is bounded. None: the
// system's steady clock.
void setReadersClock(std::function<std::chrono::steady_clock::time_point()> clock = {});

// Called by the thread that tends the readers at the start of each of its rounds, with nothing of the readers
// held, told whether they are quiet (no reader ready, reading, starting or asked of a starter): while it
// does not return, the tending does nothing else (no reader is started, taken ready or waited for by it).
// None: nothing is called.
void setTendingWatch(std::function<void(bool quiet)> watch = {});

// Called by the thread that tends the readers each time it starts the reader program, before it does, with
// nothing of the readers held: while it does not return, the start is under way (a start the system is slow
// to make). None: nothing is called.
void setStartWatch(std::function<void()> watch = {});

// The processor's threads the readers are reckoned by (how many read at once, how many starters start them),
// as on a machine of so many. 0: the system's.
void setProcessorThreads(int threads = 0);

// Told on a read's thread as it takes a reader: the reader, and how long the read waited for one ready.
// None: nothing is told.
void setTakeWatch(std::function<void(pid_t reader, std::chrono::nanoseconds waited)> watch = {});

// Told on a read's thread as it lets go of a reader that answered its picture, before the reader is killed:
// its process is there to be looked at. None: nothing is told.
void setAnsweredWatch(std::function<void(pid_t reader)> watch = {});

// Asked by the thread that tends the readers each time it is to list its children (to wait for a reader a
// starter started before it could tell of it): true fails that listing, as the system would with the error
// it sets. None: each is made.
void setChildrenListing(std::function<bool()> fails = {});

// Asked before each call the program makes to learn how a reader ended ("pidfd_open" and "waitid" as a read
// looks at a reader whose connection ended; "waitid children" as the thread that tends the readers looks for
// its children no list holds that ended): an error number fails that call as the system would, with it; 0
// makes it. None: each is made.
void setEndLooks(std::function<int(const char* call)> fails = {});

// Asked before each look the program makes at the work of a reader, a start or a starter it waits on (to tell
// one that goes on from one that is still): "stat" (its processor time), "task" (the list of its threads),
// "thread" (a thread's state), "schedstat" (a thread's times): an error number fails that look as the system
// would, with it; 0 makes it. None: each is made.
void setWorkLooks(std::function<int(const char* look)> fails = {});

} // namespace PictureFile::Seam
