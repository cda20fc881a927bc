#include "processor_time.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace PictureReaders {

namespace {

// The text of a file of /proc, NUL-terminated in text; false when it cannot be read (the process or thread is
// gone).
bool readProc(const char* path, char (&text)[1024]) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n;
    do
        n = ::read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    return true;
}

// What follows the command's name in a stat file of /proc: the name, in parentheses, may hold anything, so
// the fields are counted after its last one. Null when there is none.
const char* afterName(const char* text) {
    const char* at = std::strrchr(text, ')');
    return at && at[1] == ' ' ? at + 2 : nullptr;
}

} // namespace

long long cpuTicks(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    char text[1024];
    const char* at = readProc(path, text) ? afterName(text) : nullptr;
    long long utime = 0, stime = 0;
    if (!at || std::sscanf(at, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

long long ticksOf(int seconds) {
    return seconds * static_cast<long long>(::sysconf(_SC_CLK_TCK));
}

Work workOf(pid_t pid) {
    Work work;
    work.ticks = cpuTicks(pid);
    if (work.ticks < 0) return work;
    char folder[32];
    std::snprintf(folder, sizeof folder, "/proc/%d/task", int(pid));
    DIR* threads = ::opendir(folder);
    if (!threads) return work;
    while (const dirent* entry = ::readdir(threads)) {
        const long thread = std::strtol(entry->d_name, nullptr, 10);
        if (thread <= 0) continue;
        char path[64], text[1024];
        std::snprintf(path, sizeof path, "%s/%ld/stat", folder, thread);
        if (readProc(path, text))
            if (const char* state = afterName(text); state && *state == 'R') work.runnable = true;
        std::snprintf(path, sizeof path, "%s/%ld/schedstat", folder, thread);
        unsigned long long ran = 0, waited = 0;
        if (readProc(path, text) && std::sscanf(text, "%llu %llu", &ran, &waited) == 2)
            work.scheduled += ran + waited;
    }
    ::closedir(threads);
    return work;
}

bool Progress::going(milliseconds still, long long most) {
    const Clock::time_point now = Clock::now();
    if (now - lookedAt_ < LookEvery) return true;
    lookedAt_ = now;
    const Work work = workOf(pid_);
    if (work.ticks < 0 || work.ticks - start_ > most) return false;
    if (work.runnable || work.ticks != last_.ticks || work.scheduled != last_.scheduled) movedAt_ = now;
    last_ = work;
    return now - movedAt_ <= still;
}

} // namespace PictureReaders
