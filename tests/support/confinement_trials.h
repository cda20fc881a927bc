#pragma once

// The picture reader's confinement, tried on a process of the tests' own: what it may do once confined as a
// reader is, or as a starter of readers is, each a case that ends the process as the confinement has it
// (killed by a signal, or ended with the status the case tells). Run in the tests' process (gtest's death
// tests, each case in a fresh process), or, where the tests are built with the sanitizers (whose runtime
// makes system calls of its own that the filters kill), in a program of the tests' own built without them
// (confinement_trial), which runs the case it is told.

#include "picture_reader/confinement.h"

#include <QSemaphore>
#include <QThreadPool>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ConfinementTrials {

inline constexpr size_t Picture = 1 << 20;

// The memory a picture goes back in, made before the process is confined as the program makes it: it neither
// grows nor shrinks.
inline int handed = -1;
// Another process (this one's parent: the test), told before the process is confined.
inline pid_t other = 0;

inline void* nothing(void*) {
    return nullptr;
}

// What a decode does once confined: its limit of address space lowered and raised again under the hard, the
// picture's memory handed to it filled, a line on standard error, the processors it may use asked. Ends the
// process with another status than 0 where something of it fails.
inline bool decode() {
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) != 0) std::_Exit(3);
    const rlimit lowered{as.rlim_max == RLIM_INFINITY ? rlim_t(1) << 40 : as.rlim_max, as.rlim_max};
    if (::setrlimit(RLIMIT_AS, &lowered) != 0 || ::setrlimit(RLIMIT_AS, &as) != 0) std::_Exit(4);
    void* p = ::mmap(nullptr, Picture, PROT_READ | PROT_WRITE, MAP_SHARED, handed, 0);
    if (p == MAP_FAILED) std::_Exit(5);
    std::memset(p, 0x80, Picture);
    ::munmap(p, Picture);
    const char line[] = "a decode's warning\n";
    if (::write(STDERR_FILENO, line, sizeof line - 1) != sizeof line - 1) std::_Exit(6);
    cpu_set_t processors;
    if (::sched_getaffinity(0, sizeof processors, &processors) != 0) std::_Exit(7);
    return false;
}

// Its standard error /dev/null, as a reader's and a starter's are, and the memory a picture goes back in and
// another process (its parent: the test) as a reader is handed and told them. Ends with 9 or 8 when it
// cannot.
inline void asAReaderIsStarted() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDERR_FILENO) != STDERR_FILENO) std::_Exit(9);
    handed = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (handed < 0 || ::ftruncate(handed, Picture) != 0 ||
        ::fcntl(handed, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK) != 0)
        std::_Exit(8);
    other = ::getppid();
}

// Confines this process as a starter of readers confines itself: the readers' filter and Qt's pool made,
// its rights given up, its own filter loaded. Ends with 2 when it cannot.
inline void confinedAsAStarter() {
    Confinement::preparePool();
    if (!Confinement::prepareFilter() || !Confinement::giveUpRights() || !Confinement::confineStarter())
        std::_Exit(2);
}

// Confines this process as a reader is confined, then does what: ends with 0 when what was refused (it
// returns whether it took effect) and did not end it. A reader is its starter's copy: its descriptors
// limited, its threads started, then confined, its threads set up. As it holds more descriptors than a reader
// (a test's), it is given room first; its threads wake as a reader's do (QT_NO_GLIB).
[[noreturn]] inline void confinedThen(const std::function<bool()>& what) {
    asAReaderIsStarted();
    confinedAsAStarter();
    qputenv("QT_NO_GLIB", "1");
    for (int fd = 3; fd < 32; ++fd)
        if (fd != handed && fd != STDERR_FILENO) ::close(fd);
    if (!Confinement::limitDescriptors()) std::_Exit(3);
    Confinement::startThreads();
    if (!Confinement::confine() || !Confinement::threadsSetUp()) std::_Exit(2);
    std::_Exit(what() ? 1 : 0);
}

// Does what on a thread of Qt's pool, which the reader started before it was confined; whether it took
// effect.
inline bool onAThreadOfItsPool(const std::function<bool()>& what) {
    bool done = false;
    QThreadPool::globalInstance()->start([&] { done = what(); });
    QThreadPool::globalInstance()->waitForDone();
    return done;
}

// Starts a process as the starter of readers starts a reader (a copy of itself, its parent's child), which
// ends at once; whether it did.
inline bool copied() {
    const long child = ::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (child == 0) ::_exit(0);
    return child > 0;
}

inline bool threadStarted() {
    pthread_t thread;
    return ::pthread_create(&thread, nullptr, nothing, nullptr) == 0;
}

// Confines this process as a starter of readers, then does what: ends with 0 when what was refused and did
// not end it.
[[noreturn]] inline void confinedAsAStarterThen(const std::function<bool()>& what) {
    asAReaderIsStarted();
    confinedAsAStarter();
    std::_Exit(what() ? 1 : 0);
}

// A case: what the process does once confined, and how that ends it: killed by killedBy, or (0) ended with
// exitCode (0: what it did was refused, or did what a decode does; 1: it took effect).
struct Case {
    const char* what;
    std::function<bool()> call;
    int killedBy;
    int exitCode = 0;
};

// Confined as a reader is.
inline std::vector<Case> readerCases() {
    return {
        {"decode", decode, 0},
        {"open a file", [] { return ::open("/etc/hostname", O_RDONLY) >= 0; }, SIGSYS},
        {"make a file", [] { return ::open("/tmp/confined", O_WRONLY | O_CREAT, 0600) >= 0; }, SIGSYS},
        {"make a socket", [] { return ::socket(AF_INET, SOCK_STREAM, 0) >= 0; }, SIGSYS},
        {"make a local socket", [] { return ::socket(AF_UNIX, SOCK_SEQPACKET, 0) >= 0; }, SIGSYS},
        {"start a process", [] { return ::fork() >= 0; }, SIGSYS},
        {"start a thread", threadStarted, 0},
        {"start a process as the starter does", copied, SIGSYS},
        {"run a program", [] { return ::execl("/bin/true", "true", nullptr) == 0; }, SIGSYS},
        {"trace a process", [] { return ::ptrace(PTRACE_ATTACH, other, nullptr, nullptr) == 0; }, SIGSYS},
        {"signal a process", [] { return ::kill(other, SIGCONT) == 0; }, SIGSYS},
        {"change another process's limits",
         [] {
             rlimit core{};
             return ::prlimit(other, RLIMIT_CORE, nullptr, &core) == 0 &&
                    ::prlimit(other, RLIMIT_CORE, &core, nullptr) == 0;
         },
         SIGSYS},
        {"raise its hard limit of descriptors",
         [] {
             const rlimit more{4096, 4096};
             return ::setrlimit(RLIMIT_NOFILE, &more) == 0;
         },
         0},
        {"make memory of its own", [] { return ::memfd_create("more", 0) >= 0; }, SIGSYS},
        {"grow the memory it is handed", [] { return ::ftruncate(handed, off_t(1) << 30) == 0; }, SIGSYS},
        {"write in the memory it is handed", [] { return ::write(handed, "x", 1) == 1; }, SIGXFSZ},
        // A thread started before the reader was confined runs under its filter too, not the starter's alone.
        {"start a thread, on a thread of its pool", [] { return onAThreadOfItsPool(threadStarted); }, 0},
        {"start a process as the starter does, on a thread of its pool",
         [] { return onAThreadOfItsPool(copied); }, SIGSYS},
    };
}

// Confined as a starter of readers is.
inline std::vector<Case> starterCases() {
    return {
        {"start a reader as it does", copied, 0, 1},
        {"start a thread, as a reader does", threadStarted, 0, 1},
        {"decode", decode, 0, 0},
        {"open a file", [] { return ::open("/etc/hostname", O_RDONLY) >= 0; }, SIGSYS, 0},
        {"make a socket", [] { return ::socket(AF_UNIX, SOCK_SEQPACKET, 0) >= 0; }, SIGSYS, 0},
        {"make memory of its own", [] { return ::memfd_create("more", 0) >= 0; }, SIGSYS, 0},
        {"start a process", [] { return ::fork() >= 0; }, SIGSYS, 0},
        {"run a program", [] { return ::execl("/bin/true", "true", nullptr) == 0; }, SIGSYS, 0},
        {"trace a process", [] { return ::ptrace(PTRACE_ATTACH, other, nullptr, nullptr) == 0; }, SIGSYS, 0},
        {"signal a process", [] { return ::kill(other, SIGCONT) == 0; }, SIGSYS, 0},
        {"change another process's limits",
         [] {
             rlimit core{};
             return ::prlimit(other, RLIMIT_CORE, nullptr, &core) == 0;
         },
         SIGSYS, 0},
        {"move into a namespace", [] { return ::unshare(CLONE_NEWNS) == 0; }, SIGSYS, 0},
        {"mount", [] { return ::mount("none", "/tmp", "tmpfs", 0, nullptr) == 0; }, SIGSYS, 0},
        {"let itself be traced", [] { return ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0; }, SIGSYS, 0},
    };
}

} // namespace ConfinementTrials
