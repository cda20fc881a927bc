#include "unclaimed.h"

#include "descriptor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace PictureReaders {

namespace {

// A starter tells of a reader as soon as it has started it: only the last of those ended are kept.
constexpr std::size_t KeptEnded = 64;
// How many times the program's end lists the children where the listing cannot be read.
constexpr int ListingTries = 3;

} // namespace

void Unclaimed::tend(const Looks& looks, std::vector<pid_t>& killed) {
    if (!looking_) return;
    reapEnded(looks);
    std::vector<pid_t> children;
    if (!list(looks, children)) return;
    const Clock::time_point now = looks.now();
    std::vector<std::pair<pid_t, Clock::time_point>> living;
    for (const pid_t pid : children) {
        if (looks.held(pid)) continue;
        const auto seen =
            std::find_if(seen_.begin(), seen_.end(), [pid](const auto& s) { return s.first == pid; });
        const Clock::time_point since = seen != seen_.end() ? seen->second : now;
        const bool lives = ::waitpid(pid, nullptr, WNOHANG) == 0;
        if (lives && now - since < looks.within) {
            living.emplace_back(pid, since);
            continue;
        }
        if (lives) {
            ::kill(pid, SIGKILL);
            killed.push_back(pid);
        }
        ended(pid);
    }
    seen_ = std::move(living);
    looking_ = !seen_.empty();
}

void Unclaimed::endAll(const Looks& looks) {
    reapEnded(looks);
    std::vector<pid_t> children;
    bool listed = false;
    for (int tried = 0; tried < ListingTries && !listed; ++tried) {
        children.clear();
        listed = list(looks, children);
    }
    if (!listed)
        for (const auto& [pid, since] : seen_)
            children.push_back(pid);
    for (const pid_t pid : children) {
        if (looks.held(pid)) continue;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    seen_.clear();
    looking_ = false;
}

bool Unclaimed::endedBefore(pid_t pid) {
    const auto found = std::find(ended_.begin(), ended_.end(), pid);
    if (found == ended_.end()) return false;
    ended_.erase(found);
    return true;
}

void Unclaimed::reapEnded(const Looks& looks) {
    // Only this thread's children are looked at (those of the program's other threads are theirs to wait
    // for), the first that ended at a time: one a list holds is waited for by its own step, and those after
    // it are looked at again in the next round.
    for (;;) {
        siginfo_t end{};
        // A look the system failed is made again at the next round.
        if (const int fails = looks.endLookFails ? looks.endLookFails("waitid children") : 0; fails != 0) {
            errno = fails;
            return;
        }
        if (::waitid(P_ALL, 0, &end, WEXITED | WNOHANG | WNOWAIT | __WNOTHREAD) != 0 || end.si_pid <= 0 ||
            looks.held(end.si_pid))
            return;
        ::waitpid(end.si_pid, nullptr, WNOHANG);
        ended(end.si_pid);
        std::erase_if(seen_, [&](const auto& s) { return s.first == end.si_pid; });
    }
}

bool Unclaimed::list(const Looks& looks, std::vector<pid_t>& children) {
    if (looks.listingFails && looks.listingFails()) return false;
    const Descriptor listing(::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC));
    if (listing.get() < 0) return false;
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(listing.get(), chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        text.append(chunk, size_t(got));
    }
    for (const char* at = text.c_str(); *at;) {
        char* end = nullptr;
        const long pid = std::strtol(at, &end, 10);
        if (end == at) break;
        if (pid > 0) children.push_back(pid_t(pid));
        at = end;
    }
    return true;
}

void Unclaimed::ended(pid_t pid) {
    ended_.push_back(pid);
    if (ended_.size() > KeptEnded) ended_.erase(ended_.begin(), ended_.end() - KeptEnded);
}

} // namespace PictureReaders
