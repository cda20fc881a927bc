#include "processor_time.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace PictureReaders {

namespace {

// The tests' seam (setWorkLooks()): none, or what fails a look.
std::atomic<std::shared_ptr<const std::function<int(const char*)>>> workLooks;

int lookFails(const char* look) {
    const std::shared_ptr<const std::function<int(const char*)>> fails = workLooks.load();
    return fails && *fails ? (*fails)(look) : 0;
}

bool goneError(int error) {
    return error == ENOENT || error == ESRCH;
}

// The text of a file of /proc, NUL-terminated in text: 0, or the error the look failed with (ENOENT or
// ESRCH: the process or thread is gone). A call the system interrupted is made again.
int readProc(const char* look, const char* path, char (&text)[1024]) {
    for (;;) {
        int fails = lookFails(look);
        ssize_t n = 0;
        if (fails == 0) {
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                fails = errno;
            } else {
                n = ::read(fd, text, sizeof text - 1);
                if (n < 0) fails = errno;
                ::close(fd);
            }
        }
        if (fails == EINTR) continue;
        if (fails != 0) return fails;
        // Nothing to read: the process ended as it was read.
        if (n == 0) return ESRCH;
        text[n] = '\0';
        return 0;
    }
}

// What follows the command's name in a stat file of /proc: the name, in parentheses, may hold anything, so
// the fields are counted after its last one. Null when there is none.
const char* afterName(const char* text) {
    const char* at = std::strrchr(text, ')');
    return at && at[1] == ' ' ? at + 2 : nullptr;
}

// The process's own look: its processor time, or that it is gone.
Work processLook(pid_t pid) {
    Work work;
    char path[32], text[1024];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fails = readProc("stat", path, text);
    if (goneError(fails)) {
        work.gone = true;
        return work;
    }
    long long utime = 0, stime = 0;
    if (const char* at = fails == 0 ? afterName(text) : nullptr;
        at && std::sscanf(at, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) == 2)
        work.ticks = utime + stime;
    return work;
}

// The look at its threads: whether one runs or waits to run, and their times.
void threadsLook(pid_t pid, Work& work) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "/proc/%d/task", int(pid));
    if (lookFails("task") != 0) return;
    DIR* threads = ::opendir(folder);
    if (!threads) return;
    work.whole = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(threads);
        if (!entry) {
            if (errno != 0) work.whole = false;
            break;
        }
        const long thread = std::strtol(entry->d_name, nullptr, 10);
        if (thread <= 0) continue;
        char path[64], text[1024];
        std::snprintf(path, sizeof path, "%s/%ld/stat", folder, thread);
        if (readProc("thread", path, text) == 0)
            if (const char* state = afterName(text); state && *state == 'R') work.runnable = true;
        // A thread that ended meanwhile ran no more: what is left is counted.
        std::snprintf(path, sizeof path, "%s/%ld/schedstat", folder, thread);
        unsigned long long ran = 0, waited = 0;
        if (const int failed = readProc("schedstat", path, text); failed == 0) {
            if (std::sscanf(text, "%llu %llu", &ran, &waited) == 2) work.scheduled += ran + waited;
        } else if (!goneError(failed)) {
            work.whole = false;
        }
    }
    ::closedir(threads);
}

} // namespace

long long ticksOf(int seconds) {
    return seconds * static_cast<long long>(::sysconf(_SC_CLK_TCK));
}

void setWorkLooks(std::function<int(const char* look)> fails) {
    workLooks.store(std::make_shared<const std::function<int(const char*)>>(std::move(fails)));
}

Progress::Progress(pid_t pid) : pid_(pid), last_(processLook(pid)), start_(last_.ticks) {}

bool Progress::going(milliseconds still, long long most) {
    const Clock::time_point now = Clock::now();
    if (now - lookedAt_ < LookEvery) return true;
    lookedAt_ = now;
    Work work = processLook(pid_);
    if (work.gone) return false;
    if (start_ < 0) start_ = work.ticks;
    if (work.ticks >= 0 && work.ticks - start_ > most) return false;
    // A process whose processor time moved went on: its threads are looked at only when it did not (it may
    // wait for a processor). What a look the system failed could not tell is neither work nor stillness: the
    // threads' times are compared only between two whole looks in a row, the processor time between two that
    // told it.
    const bool ticked = work.ticks >= 0 && last_.ticks >= 0 && work.ticks != last_.ticks;
    if (!ticked) threadsLook(pid_, work);
    if (ticked || work.runnable || (work.whole && last_.whole && work.scheduled != last_.scheduled))
        movedAt_ = now;
    if (work.ticks >= 0) last_.ticks = work.ticks;
    last_.whole = work.whole;
    last_.scheduled = work.scheduled;
    return now - movedAt_ <= still;
}

} // namespace PictureReaders
