// The picture reader's confinement, tried on a process of the tests' own (gtest's death tests run each case in
// a fresh process): once confined, a process cannot open a file, make a socket, start a process or a thread,
// run a program or trace one, change another process's limits or raise its own, make memory of its own or
// write in a file, each of which kills it or is refused, while what a decode does goes on.
#include "picture_reader/confinement.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t Picture = 1 << 20;

// The memory a picture goes back in, made before the process is confined as the program makes it: it neither
// grows nor shrinks.
int handed = -1;
// Another process (this one's parent: the test), told before the process is confined.
pid_t other = 0;

void* nothing(void*) {
    return nullptr;
}

// What a decode does once confined: its limit of address space lowered and raised again under the hard, the
// picture's memory handed to it filled, a line on standard error, the processors it may use asked. Ends the
// process with another status than 0 where something of it fails.
bool decode() {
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

// Confines this process, its standard error /dev/null as a reader's is, and does what: ends with 0 when what
// was refused (it returns whether it took effect) and did not end it.
void confinedThen(const std::function<bool()>& what) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDERR_FILENO) != STDERR_FILENO) std::_Exit(9);
    handed = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (handed < 0 || ::ftruncate(handed, Picture) != 0 ||
        ::fcntl(handed, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK) != 0)
        std::_Exit(8);
    other = ::getppid();
    // As a reader: the filter made by its starter, its rights given up, its threads started, then confined.
    if (!Confinement::prepareFilter() || !Confinement::giveUpRights()) std::_Exit(2);
    Confinement::startThreads();
    if (!Confinement::confine()) std::_Exit(2);
    std::_Exit(what() ? 1 : 0);
}

TEST(ReaderConfinementTest, AConfinedProcessCanDecodeAndNothingElse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<bool()> call;
        int killedBy; // 0: refused
    };
    const Case cases[] = {
        {"decode", decode, 0},
        {"open a file", [] { return ::open("/etc/hostname", O_RDONLY) >= 0; }, SIGSYS},
        {"make a file", [] { return ::open("/tmp/confined", O_WRONLY | O_CREAT, 0600) >= 0; }, SIGSYS},
        {"make a socket", [] { return ::socket(AF_INET, SOCK_STREAM, 0) >= 0; }, SIGSYS},
        {"make a local socket", [] { return ::socket(AF_UNIX, SOCK_SEQPACKET, 0) >= 0; }, SIGSYS},
        {"start a process", [] { return ::fork() >= 0; }, SIGSYS},
        {"start a thread",
         [] {
             pthread_t thread;
             return ::pthread_create(&thread, nullptr, nothing, nullptr) == 0;
         },
         0},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.killedBy != 0)
            EXPECT_EXIT(confinedThen(c.call), ::testing::KilledBySignal(c.killedBy), "");
        else
            EXPECT_EXIT(confinedThen(c.call), ::testing::ExitedWithCode(0), "");
    }
}

// A process whose filter was not made cannot be confined: it says so, and is not taken for confined.
TEST(ReaderConfinementTest, WithoutItsFilterMadeAProcessIsNotConfined) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Confinement::giveUpRights() && !Confinement::confine() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
