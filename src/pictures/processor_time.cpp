#include "processor_time.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace PictureReaders {

long long cpuTicks(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    // The command's name, in parentheses, may hold anything: the fields are counted after its last one.
    const char* at = std::strrchr(text, ')');
    if (!at) return -1;
    long long utime = 0, stime = 0;
    if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

long long ticksOf(int seconds) {
    return seconds * static_cast<long long>(::sysconf(_SC_CLK_TCK));
}

bool Progress::going(milliseconds still, long long most) {
    const Clock::time_point now = Clock::now();
    if (now - lookedAt_ < LookEvery) return true;
    lookedAt_ = now;
    const long long ticks = cpuTicks(pid_);
    if (ticks < 0 || ticks - start_ > most) return false;
    if (ticks != last_) {
        last_ = ticks;
        movedAt_ = now;
    }
    return now - movedAt_ <= still;
}

} // namespace PictureReaders
