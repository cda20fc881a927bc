#pragma once

#include <QString>

#include <memory>

// The engine's file calls, made through the program's one place of file calls (system_calls.h). The engine's
// unix layer lets a program put a function of its own in place of each system call it makes: installed, the
// engine's open, close, stat, lstat, fstat, access, reads, writes, ftruncate, fcntl, unlink, mkdir, rmdir,
// fchown, fchmod, readlink and getcwd go through the program's calls, which make a call the system broke off
// (EINTR) again and finish a short read or write. Its syncs, and its look at whether a file is there, are
// reached through the program's layer over the unix one (ReadAhead), which makes them here too.
//
// The engine's own result names neither the call nor the file: the last call of the engine's that the system
// failed is kept here, with its file and error, for the program to tell when the engine reports the failure.
// Each thread keeps its own: the engine makes a connection's calls on the thread that uses it, so the failure
// told is one of the work that failed, never one another connection met meanwhile on another thread.
namespace EngineCalls {

struct Kept;

// Puts the program's calls in the place of the unix layer's (once; the program does it as it starts, before
// it opens the catalogue).
void install();

// A call of the engine's that the system failed: which, on what file, and its errno value (0: none).
struct Failure {
    QString call;
    QString file;
    int error = 0;
    explicit operator bool() const { return error != 0; }
};
// The last one of this thread. An answer is no failure: no file where one was looked for (ENOENT), one
// already made (EEXIST), a lock another holds, a path that is no link.
Failure lastFailure();
// Whether the call of that name writes to its file (or flushes what was written).
bool writes(const QString& call);
// Forgets the failure this thread kept: what the engine did before (an earlier open, a failure it got over)
// is no cause of what it reports from now on.
void forget();
// The file this thread's last failed call of the engine met, where that call failed with error ("" otherwise:
// the engine's failure is none of its calls').
QString fileFailedWith(int error);

// The failures of the engine's calls on the thread it is made on, from its start on (it may be read on
// another thread).
class Watch {
  public:
    Watch();
    // The last failure of its thread since then (none when there was none).
    Failure failure() const;

  private:
    std::shared_ptr<Kept> kept_;
    unsigned start_;
};

// What the program's layer does for the engine, each through the program's calls and kept as the engine's
// when it fails.
//
// While one lives on a thread, the descriptor the engine's unix layer opens there is taken (the layer's
// file, to be synced through the program's calls).
class Opening {
  public:
    Opening();
    ~Opening();
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    // The descriptor opened last meanwhile (-1: none, the layer took one it held).
    int fd() const { return fd_; }

  private:
    friend struct Capture;
    int fd_ = -1;
    Opening* outer_;
};
// Flushes what was written to the file open as fd (its data, as the engine's own sync does): 0, or -1 with
// errno.
int syncData(int fd);
// Flushes the folder that holds the file at path (the new names in it): 0, or -1 with errno (*opened, when
// asked: whether the folder was opened). A folder whose file system keeps nothing of it to flush: 0.
int syncFolderOf(const char* path, bool* opened = nullptr);
// Whether a file lies at path that the engine would take for one (a regular file of some bytes, or anything
// else): 1 or 0, or -1 with errno when the system failed to tell.
int fileThere(const char* path);
// Whether this user may read and write the file at path: 1 or 0, or -1 with errno when the system failed to
// tell.
int readWritable(const char* path);

} // namespace EngineCalls
