// A picture reader that answers what the program's reader never would, for the tests of the program's side:
// started as the program starts its reader (the program's four arguments, its connection as descriptor
// Channel), then the way it misbehaves and a folder where it writes its process id as a file is handed to it.
// It says it is ready, as the program's reader does, then misbehaves on the first file; where it answers as a
// sound reader would, its picture is dark cyan.
//   sound          answers every file as a sound reader would, a picture of 100 x 50 pixels
//   resizes        as sound, but first writes the size of the picture's memory it is handed and the picture's
//                  width and height in the folder's file "handed", then tries to shrink that memory and to
//                  grow it (and writes the folder's file "resized" saying "resized" when it could, "refused"
//                  when it could not)
//   garbage        answers a file with bytes that are no message
//   short          answers a file with a Header cut short after its format's name (what is left out would
//                  read as zeros), then as a sound reader would
//   unknown-format answers a Header naming a pixel format no picture has, then as a sound reader would
//   unknown-name   answers a Header naming a format the program does not know, then as a sound reader would
//   no-turn        answers a Header whose turn is none Qt tells, then as a sound reader would
//   unsized-unknown-name  answers that the size of a picture of a format the program does not know is told
//                  only by its decode, then as a sound reader would
//   crash          dies of an abort as it is handed a file
//   dies=<step>=<how>  ends at step: as it is handed a file ("open"), before it answers its header, or as
//                  it is sent the memory of its picture ("show"), before it answers it; how: "leaves" (status
//                  1), "done" (status 0), or of the signal named (ABRT, SEGV, BUS, SYS, KILL, TERM), its own
//                  end, no core
//   silent         never answers (asleep)
//   sleeps         asleep a second and a half as it is handed a file, then answers as a sound reader would
//   stops-reading  stops itself (SIGSTOP) as it is handed a file, once it has written its process id in the
//                  folder's file "stopped"
//   starved=<cpu>  as it is handed a file, writes its process id in the folder's file "starving", then
//                  starts a thread that keeps to processor <cpu> alone at the least priority there is
//                  (SCHED_IDLE) and works there (a loop, always ready to run), while the reader's own
//                  thread sleeps until the folder's file "fed" is there; then that thread, at the priority
//                  and on the processors it had, answers as a sound reader would
//   naps=<ms>      as it is handed a file, writes its process id in the folder's file "napping", then wakes
//                  every 20 ms for a moment (it takes no clock tick of processor time, and is seldom seen
//                  ready to run) for ms milliseconds; then answers as a sound reader would
//   out-of-turn    says something else than Ready as it starts (a Picture), then waits
//   two-fds        answers a Header with two descriptors, then as a sound reader would
//   long-lines     tells a picture whose lines are longer than its format's
//   still-mapped   answers while it still maps the picture's memory to write in it
//   wrong-size     hands a picture of another size than asked
//   own-memory     hands the picture in memory of its own (a sealed memfd) with its answer
//   lies-once      the first time it is started for the folder, answers a Header of a BMP picture of 9000 x
//                  9000 pixels (and writes the folder's file "lied"); the times after, as a sound reader
//                  would
//   taller-once    answers a Header of a BMP picture of 4000 x 3000 pixels the first time it is started for
//                  the folder (and writes the folder's file "lied"), of 4000 x 3001 the times after, then as
//                  a sound reader would
//   large          answers a Header of a BMP picture of 4000 x 3000 pixels, then as a sound reader would; as
//                  it is handed the file it writes its base and its hard limit of address space then, in
//                  bytes, in the folder's file "limits-<its process id>"
//   unsized        answers that the picture's size is told only by its decode (and writes the folder's file
//                  "unsized" once it has), then writes the kind of the message it is sent next in its file
//                  "next"
//   mute           says it is a starter of readers, as the program's reader does, and never answers (it
//                  writes its process id in the folder as it is started)
//   starter-ends   as mute, but ends as it is first asked for a reader
//   starter-gives-one  says it is a starter of readers and starts one reader, a sound one, as it is first
//                  asked (told Started); ends as it is asked again
// or, given "seq=<how>,<how>...=" and a reader, the nth time it is started for the folder (from 0) as the nth
// how tells, and that reader once they are all used ("-": that reader):
//   stops          stops itself (SIGSTOP) before it says anything, once it has written its process id in the
//                  folder's file "stopped"
//   orphans, lingering-orphans, orphans-and-stays  say they are starters of readers; asked for a reader,
//                  start one (the program's child, as the program's starter starts them) that they never
//                  tell of: it writes its process id in the folder's file "orphan", and ends once its
//                  connection ends (orphans), or lingers (the others). The starter then ends, or stays and
//                  answers nothing (orphans-and-stays)
//   tells-late     says it is a starter of readers; asked for a reader, starts one that ends at once, and
//                  tells of it only once it was waited for (its entry in /proc gone; ten seconds at most),
//                  appending its process id to the folder's file "told late"; asked a third time, ends
//   slow-readers   says it is a starter of readers; asked for a reader, starts one that appends its process
//                  id to the folder's file "slow", sleeps a second and a half, then reads as a sound reader
//                  does
// or, the first n times it is started for the folder, given "starter-ends-times=<n>=" and a reader, as
// starter-ends, and that reader the times after; or, the first time it is started for the folder (the first
// two times, given "<how>-twice="), given "<how>-once=" and a reader, and that reader the times after:
//   ends           ends before it is ready
//   ends-unread    says it is ready, then ends once it is sent something, without reading it
//   no-thread      says it is ready, then at once, as the program's reader does where it could not start its
//                  thread, that it could not (Unconfined, NoThread), and ends
//   no-thread-handed  says it is ready, then, once it is sent something, without reading it, that it could
//                  not start its thread, and ends
//   mute           as mute above
//   orphans        says it is a starter of readers; asked for a reader, starts one (the program's child, as
//                  the program's starter starts them) that it never tells of, then ends. That reader writes
//                  its process id in the folder's file "orphan" and ends once its connection ends
#include "picture_reader/reading.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace PictureReading;

namespace {

bool sendWith(const void* bytes, size_t size, const int* fds, int count) {
    iovec io{const_cast<void*>(bytes), size};
    msghdr h{};
    h.msg_iov = &io;
    h.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 2)] = {};
    if (count > 0) {
        h.msg_control = control;
        h.msg_controllen = CMSG_SPACE(sizeof(int) * size_t(count));
        cmsghdr* c = CMSG_FIRSTHDR(&h);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * size_t(count));
        std::memcpy(CMSG_DATA(c), fds, sizeof(int) * size_t(count));
    }
    return ::sendmsg(Channel, &h, MSG_NOSIGNAL) == ssize_t(size);
}

// The next message, and the descriptor that came with it in fd (-1: none).
bool receive(Message& m, int* fd = nullptr) {
    std::vector<int> fds;
    const bool got = receiveMessage(Channel, m, fds, 0);
    if (fd) *fd = fds.empty() ? -1 : fds.front();
    return got;
}

// Fixes its hard limits of address space and of private memory as the program's reader does once ready: what
// it holds now (its bases), the allowance (allowanceMb) and Room, which the program lowers to its bases and
// its share before it hands it a file. Whether it could.
std::int64_t base = 0;
bool fixLimit(const char* allowanceMb) {
    long pages = 0, data = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %*d %*d %*d %*d %ld", &pages, &data) != 2) pages = 0;
        std::fclose(statm);
    }
    base = std::int64_t(pages) * ::sysconf(_SC_PAGESIZE);
    const std::int64_t allowance = std::int64_t(std::atol(allowanceMb)) << 20;
    const rlim_t most = rlim_t(readyLimit(base, allowance));
    const rlim_t mostData = rlim_t(readyLimit(std::int64_t(data) * ::sysconf(_SC_PAGESIZE), allowance));
    const rlimit as{most, most}, writable{mostData, mostData};
    return pages > 0 && ::setrlimit(RLIMIT_AS, &as) == 0 && ::setrlimit(RLIMIT_DATA, &writable) == 0;
}

// Says it is a starter of readers, writes its process id in folder, and answers nothing, ever; or, given
// ends, ends as it is first asked anything.
[[noreturn]] void mute(const char* folder, bool ends = false) {
    Message starter;
    starter.kind = Kind::Starter;
    sendWith(&starter, sizeof starter, nullptr, 0);
    if (std::FILE* f = std::fopen((std::string(folder) + "/" + std::to_string(::getpid())).c_str(), "w"))
        std::fclose(f);
    pollfd asked{Channel, POLLIN, 0};
    while (!ends || ::poll(&asked, 1, -1) <= 0)
        ::pause();
    ::_exit(1);
}

// A copy of this process, the program's child as this process is (as the program's starter starts its
// readers), that takes the connection handed with a Start as its Channel: 0 in the copy, its process id here,
// -1 when it could not be made.
long readerOn(int fd) {
    const long pid = ::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::dup2(fd, Channel) != Channel) ::_exit(2);
        ::close(fd);
        return 0;
    }
    ::close(fd);
    return pid;
}

bool sayStarter() {
    Message starter;
    starter.kind = Kind::Starter;
    return sendWith(&starter, sizeof starter, nullptr, 0);
}

// starter-gives-one: true in the reader it started.
bool startsOne() {
    if (!sayStarter()) ::_exit(2);
    for (bool gave = false;; gave = true) {
        Message start;
        int fd = -1;
        if (!receive(start, &fd) || start.kind != Kind::Start || fd < 0 || gave) ::_exit(1);
        const long pid = readerOn(fd);
        if (pid == 0) return true;
        Message started;
        started.kind = Kind::Started;
        started.width = static_cast<std::int32_t>(pid);
        if (pid < 0 || !sendWith(&started, sizeof started, nullptr, 0)) ::_exit(2);
    }
}

// orphans, lingering-orphans, orphans-and-stays: the starter ends, or stays, once its reader has written its
// process id.
[[noreturn]] void orphans(const char* folder, const std::string& how = "orphans") {
    Message start;
    int fd = -1, written[2];
    if (!sayStarter() || !receive(start, &fd) || fd < 0 || ::pipe(written) != 0) ::_exit(2);
    const long pid = readerOn(fd);
    if (pid == 0) {
        if (std::FILE* f = std::fopen((std::string(folder) + "/orphan").c_str(), "w")) {
            std::fprintf(f, "%d", int(::getpid()));
            std::fclose(f);
        }
        (void)!::write(written[1], "x", 1);
        if (how != "orphans") {
            for (;;)
                ::pause();
        }
        pollfd ended{Channel, POLLIN, 0};
        while (::poll(&ended, 1, -1) <= 0) {
        }
        ::_exit(0);
    }
    char x;
    (void)!::read(written[0], &x, 1);
    while (how == "orphans-and-stays")
        ::pause();
    ::_exit(1);
}

// tells-late: each reader started ends at once, and is told of once it was waited for; two, then it ends.
[[noreturn]] void tellsLate(const char* folder) {
    if (!sayStarter()) ::_exit(2);
    for (int told = 0; told < 2; ++told) {
        Message start;
        int fd = -1;
        if (!receive(start, &fd) || start.kind != Kind::Start || fd < 0) ::_exit(1);
        const long pid = readerOn(fd);
        if (pid == 0) ::_exit(0);
        if (pid < 0) ::_exit(2);
        const std::string entry = "/proc/" + std::to_string(pid);
        struct stat st {};
        for (int i = 0; i < 1000 && ::stat(entry.c_str(), &st) == 0; ++i)
            ::usleep(10000);
        if (std::FILE* f = std::fopen((std::string(folder) + "/told late").c_str(), "a")) {
            std::fprintf(f, "%ld\n", pid);
            std::fclose(f);
        }
        Message started;
        started.kind = Kind::Started;
        started.width = static_cast<std::int32_t>(pid);
        if (!sendWith(&started, sizeof started, nullptr, 0)) ::_exit(2);
    }
    Message start;
    (void)receive(start);
    ::_exit(1);
}

// slow-readers: true in each reader it started, once it has slept.
bool slowReaders(const char* folder) {
    if (!sayStarter()) ::_exit(2);
    for (;;) {
        Message start;
        int fd = -1;
        if (!receive(start, &fd) || start.kind != Kind::Start || fd < 0) ::_exit(1);
        const long pid = readerOn(fd);
        if (pid == 0) {
            if (std::FILE* f = std::fopen((std::string(folder) + "/slow").c_str(), "a")) {
                std::fprintf(f, "%d\n", int(::getpid()));
                std::fclose(f);
            }
            ::usleep(1500000);
            return true;
        }
        Message started;
        started.kind = Kind::Started;
        started.width = static_cast<std::int32_t>(pid);
        if (pid < 0 || !sendWith(&started, sizeof started, nullptr, 0)) ::_exit(2);
    }
}

// dies=<step>=<how>: ends as told at step.
void diesAt(const std::string& how, const char* step) {
    if (how.rfind(std::string("dies=") + step + "=", 0) != 0) return;
    const std::string end = how.substr(how.rfind('=') + 1);
    const std::pair<const char*, int> named[] = {{"ABRT", SIGABRT}, {"SEGV", SIGSEGV}, {"BUS", SIGBUS},
                                                 {"SYS", SIGSYS},   {"KILL", SIGKILL}, {"TERM", SIGTERM}};
    int signal = 0;
    for (const auto& [name, number] : named)
        if (end == name) signal = number;
    if (signal == 0) ::_exit(end == "done" ? 0 : 1);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(1);
}

// Writes its process id in the folder's file named.
void markPid(const char* folder, const char* name) {
    if (std::FILE* f = std::fopen((std::string(folder) + "/" + name).c_str(), "w")) {
        std::fprintf(f, "%d", int(::getpid()));
        std::fclose(f);
    }
}

// starved=<cpu>: a thread works on that processor alone, at the least priority, while the calling thread
// sleeps until the folder's file "fed" is there. The thread that starves is left as it is: the reader ends
// once it has answered. An unprivileged thread may lower its priority to SCHED_IDLE but not raise it again,
// so the one that starves is not the one that answers.
void starves(const std::string& how, const char* folder) {
    markPid(folder, "starving");
    const std::string fed = std::string(folder) + "/fed";
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder, IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        ::_exit(2);
    static int cpu = 0;
    cpu = std::atoi(how.c_str() + how.find('=') + 1);
    pthread_attr_t small;
    pthread_t thread;
    if (::pthread_attr_init(&small) != 0 || ::pthread_attr_setstacksize(&small, 64 * 1024) != 0 ||
        ::pthread_create(
            &thread, &small,
            [](void*) -> void* {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                const sched_param least{0};
                if (::sched_setaffinity(0, sizeof one, &one) != 0 ||
                    ::sched_setscheduler(0, SCHED_IDLE, &least) != 0)
                    ::_exit(2);
                for (;;)
                    __asm__ volatile("");
            },
            nullptr) != 0)
        ::_exit(2);
    struct stat st {};
    alignas(inotify_event) char events[4096];
    while (::stat(fed.c_str(), &st) != 0)
        if (::read(watch, events, sizeof events) < 0 && errno != EINTR) ::_exit(2);
    ::close(watch);
}

// naps=<ms>: wakes every 20 ms for a moment, for ms milliseconds.
void naps(const std::string& how, const char* folder) {
    markPid(folder, "napping");
    timespec now{}, until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    const long ms = std::atol(how.c_str() + how.find('=') + 1);
    until.tv_sec += ms / 1000;
    until.tv_nsec += (ms % 1000) * 1'000'000;
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_sec += 1;
        until.tv_nsec -= 1'000'000'000;
    }
    do {
        timespec left{0, 20'000'000};
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    } while (now.tv_sec < until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec < until.tv_nsec));
}

int memory(size_t bytes, bool seal) {
    const int fd = ::memfd_create("picture", MFD_ALLOW_SEALING);
    if (::ftruncate(fd, off_t(bytes)) != 0) std::abort();
    if (seal) ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (argc != 7) return 2;
    const std::string way = argv[5];
    if (way.rfind("seq=", 0) == 0) {
        const std::size_t end = way.find('=', 4);
        std::vector<std::string> ways;
        for (std::size_t at = 4; at <= end;) {
            const std::size_t comma = std::min(way.find(',', at), end);
            ways.push_back(way.substr(at, comma - at));
            at = comma + 1;
        }
        std::size_t start = 0;
        while (start < ways.size() &&
               ::open((std::string(argv[6]) + "/start " + std::to_string(start)).c_str(),
                      O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600) < 0)
            ++start;
        const std::string how = start < ways.size() ? ways[start] : "-";
        if (how == "stops") {
            if (std::FILE* f = std::fopen((std::string(argv[6]) + "/stopped").c_str(), "w")) {
                std::fprintf(f, "%d", int(::getpid()));
                std::fclose(f);
            }
            ::raise(SIGSTOP);
            return 2;
        }
        if (how == "orphans" || how == "lingering-orphans" || how == "orphans-and-stays")
            orphans(argv[6], how);
        if (how == "tells-late") tellsLate(argv[6]);
        if (how != "slow-readers") {
            const std::string reader = way.substr(end + 1);
            char* arguments[] = {
                const_cast<char*>(reader.c_str()), argv[1], argv[2], argv[3], argv[4], nullptr};
            ::execv(reader.c_str(), arguments);
            return 2;
        }
    }
    if (const std::size_t times = way.find("-times="); times != std::string::npos) {
        const std::string how = way.substr(0, times);
        const std::size_t count = way.find('=', times + 7);
        const int n = std::atoi(way.substr(times + 7, count - times - 7).c_str());
        for (int i = 0; i < n; ++i)
            if (::open((std::string(argv[6]) + "/started " + std::to_string(i)).c_str(),
                       O_CREAT | O_EXCL | O_WRONLY, 0600) >= 0) {
                if (how == "starter-ends") mute(argv[6], true);
                return 2;
            }
        const std::string reader = way.substr(count + 1);
        char* arguments[] = {const_cast<char*>(reader.c_str()), argv[1], argv[2], argv[3], argv[4], nullptr};
        ::execv(reader.c_str(), arguments);
        return 2;
    }
    const std::size_t once = way.find("-once="), twice = way.find("-twice=");
    if (once != std::string::npos || twice != std::string::npos) {
        const std::size_t end = std::min(once, twice);
        const std::string how = way.substr(0, end);
        const auto first = [&](const char* name) {
            return ::open((std::string(argv[6]) + name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600) >= 0;
        };
        if (first("/ended") || (twice != std::string::npos && first("/ended again"))) {
            if (how == "mute") mute(argv[6]);
            if (how == "orphans") orphans(argv[6]);
            if (how == "ends" || !fixLimit(argv[2])) return 1;
            Message ready;
            ready.kind = Kind::Ready;
            if (!sendWith(&ready, sizeof ready, nullptr, 0)) return 2;
            pollfd sent{Channel, POLLIN, 0};
            if (how != "no-thread") ::poll(&sent, 1, -1);
            if (how == "no-thread" || how == "no-thread-handed") {
                Message unconfined;
                unconfined.kind = Kind::Unconfined;
                unconfined.flags = NoThread;
                sendWith(&unconfined, sizeof unconfined, nullptr, 0);
            }
            ::_exit(1);
        }
        const std::string reader = way.substr(way.find('=', end) + 1);
        char* arguments[] = {const_cast<char*>(reader.c_str()), argv[1], argv[2], argv[3], argv[4], nullptr};
        ::execv(reader.c_str(), arguments);
        return 2;
    }
    Message ready;
    ready.kind = Kind::Ready;
    std::string how = argv[5];
    if (how == "mute" || how == "starter-ends") mute(argv[6], how == "starter-ends");
    if (how == "starter-gives-one" && startsOne()) how = "sound";
    if (how.rfind("seq=", 0) == 0 && slowReaders(argv[6])) how = "sound";
    if (how == "out-of-turn") {
        Message picture;
        picture.kind = Kind::Picture;
        sendWith(&picture, sizeof picture, nullptr, 0);
        for (;;)
            ::pause();
    }
    if (!fixLimit(argv[2]) || !sendWith(&ready, sizeof ready, nullptr, 0)) return 2;
    for (;;) {
        Message open;
        if (!receive(open)) return 0;
        const std::string pid = std::to_string(::getpid());
        std::FILE* f = std::fopen((std::string(argv[6]) + "/" + pid).c_str(), "w");
        if (f) std::fclose(f);
        if (how == "crash") std::abort();
        diesAt(how, "open");
        if (how == "stops-reading") {
            markPid(argv[6], "stopped");
            ::raise(SIGSTOP);
        }
        if (how.rfind("starved=", 0) == 0) {
            starves(how, argv[6]);
            how = "sound";
        }
        if (how.rfind("naps=", 0) == 0) {
            naps(how, argv[6]);
            how = "sound";
        }
        if (how == "large") {
            rlimit as{};
            ::getrlimit(RLIMIT_AS, &as);
            if (std::FILE* told = std::fopen((std::string(argv[6]) + "/limits-" + pid).c_str(), "w")) {
                std::fprintf(told, "%lld %lld", (long long)base, (long long)as.rlim_max);
                std::fclose(told);
            }
        }
        if (how == "unsized") {
            Message unsized;
            unsized.kind = Kind::Unsized;
            std::strcpy(unsized.name, "icns");
            if (!sendWith(&unsized, sizeof unsized, nullptr, 0)) return 2;
            if (std::FILE* sent = std::fopen((std::string(argv[6]) + "/unsized").c_str(), "w"))
                std::fclose(sent);
            Message next;
            const bool heard = receive(next);
            if (std::FILE* told = std::fopen((std::string(argv[6]) + "/next").c_str(), "w")) {
                std::fprintf(told, "%d", heard ? int(next.kind) : 0);
                std::fclose(told);
            }
            for (;;)
                ::pause();
        }
        if (how == "silent") {
            for (;;)
                ::pause();
        }
        if (how == "sleeps") {
            timespec left{1, 500'000'000};
            while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
            }
        }
        if (how == "garbage") {
            const QByteArray junk(40, '\x7f');
            sendWith(junk.constData(), size_t(junk.size()), nullptr, 0);
            for (;;)
                ::pause();
        }
        if (how == "unsized-unknown-name") {
            Message unsized;
            unsized.kind = Kind::Unsized;
            std::strcpy(unsized.name, "nosuchformat");
            Message measure;
            if (!sendWith(&unsized, sizeof unsized, nullptr, 0) || !receive(measure) ||
                measure.kind != Kind::Measure)
                return 0;
        }
        Message header;
        header.kind = Kind::Header;
        header.width = 100;
        header.height = 50;
        header.pixelFormat = int(Pixels::Rgb32);
        std::strcpy(header.name, how == "unknown-name" ? "nosuchformat" : "png");
        if (how == "unknown-format") header.pixelFormat = 0x7fffffff;
        if (how == "no-turn") header.flags = Turns;
        if (how == "lies-once" &&
            ::open((std::string(argv[6]) + "/lied").c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600) >= 0) {
            header.width = header.height = 9000;
            std::strcpy(header.name, "bmp");
        }
        if (how == "taller-once" || how == "large") {
            const bool first = how == "taller-once" && ::open((std::string(argv[6]) + "/lied").c_str(),
                                                              O_CREAT | O_EXCL | O_WRONLY, 0600) >= 0;
            header.width = 4000;
            header.height = how == "taller-once" && !first ? 3001 : 3000;
            std::strcpy(header.name, "bmp");
        }
        if (how == "short") {
            sendWith(&header, offsetof(Message, name) + 4, nullptr, 0);
        } else if (how == "two-fds") {
            const int fds[2] = {memory(64, true), memory(64, true)};
            sendWith(&header, sizeof header, fds, 2);
            ::close(fds[0]);
            ::close(fds[1]);
        } else {
            sendWith(&header, sizeof header, nullptr, 0);
        }
        Message show;
        int handed = -1;
        if (!receive(show, &handed) || show.kind != Kind::Show || handed < 0) return 0;
        diesAt(how, "show");
        Message picture;
        picture.kind = Kind::Picture;
        picture.width = show.width;
        picture.height = show.height;
        picture.bytesPerLine = show.width * 4;
        picture.pixelFormat = int(Pixels::Rgb32);
        const size_t bytes = size_t(picture.bytesPerLine) * size_t(picture.height);
        if (how == "resizes") {
            struct stat st {};
            if (std::FILE* told = std::fopen((std::string(argv[6]) + "/handed").c_str(), "w")) {
                std::fprintf(told, "%lld %d %d", ::fstat(handed, &st) == 0 ? (long long)st.st_size : -1LL,
                             show.width, show.height);
                std::fclose(told);
            }
            const bool shrunk = ::ftruncate(handed, off_t(bytes / 2)) == 0;
            const bool grown = ::ftruncate(handed, off_t(bytes * 2)) == 0;
            if (shrunk || grown) (void)!::ftruncate(handed, off_t(bytes));
            if (std::FILE* told = std::fopen((std::string(argv[6]) + "/resized").c_str(), "w")) {
                std::fprintf(told, "%s", shrunk || grown ? "resized" : "refused");
                std::fclose(told);
            }
        }
        auto* pixels = static_cast<std::uint32_t*>(
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, handed, 0));
        if (pixels == MAP_FAILED) return 3;
        std::fill(pixels, pixels + bytes / 4, 0xFF008080u);
        if (how != "still-mapped") ::munmap(pixels, bytes);
        ::close(handed);
        int own = -1;
        if (how == "wrong-size") {
            picture.width += 1;
            picture.bytesPerLine += 4;
        } else if (how == "long-lines") {
            picture.bytesPerLine += 4;
        } else if (how == "own-memory") {
            own = memory(bytes, true);
        }
        sendWith(&picture, sizeof picture, &own, own >= 0 ? 1 : 0);
        if (how != "sound" && how != "resizes" && how != "two-fds" && how != "large" &&
            how != "taller-once") {
            for (;;)
                ::pause();
        }
    }
}
