// The picture reader's confinement, tried on a process of the tests' own (gtest's death tests run each case in
// a fresh process): once confined, a process cannot open a file, make a socket, start a process, run a
// program or trace one, each of which kills it, while what a decode does goes on.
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
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void* nothing(void*) {
    return nullptr;
}

// What a decode does once confined: a picture's memory made, filled and sealed, a line on standard error,
// the processors it may use asked, a thread (started or, for a user the limit of processes holds, refused:
// never the end of the process).
void decode() {
    const int memory = ::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0 || ::ftruncate(memory, 1 << 20) != 0) std::_Exit(3);
    void* p = ::mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (p == MAP_FAILED) std::_Exit(4);
    std::memset(p, 0x80, 1 << 20);
    ::munmap(p, 1 << 20);
    if (::fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        std::_Exit(5);
    ::close(memory);
    const char line[] = "a decode's warning\n";
    if (::write(STDERR_FILENO, line, sizeof line - 1) != sizeof line - 1) std::_Exit(6);
    cpu_set_t processors;
    if (::sched_getaffinity(0, sizeof processors, &processors) != 0) std::_Exit(8);
    pthread_t thread;
    const int started = ::pthread_create(&thread, nullptr, nothing, nullptr);
    if (started == 0)
        ::pthread_join(thread, nullptr);
    else if (started != EAGAIN)
        std::_Exit(7);
}

// Confines this process, does what, and ends with 0 when what did not end it.
void confinedThen(const std::function<void()>& what) {
    if (!Confinement::confine()) std::_Exit(2);
    what();
    std::_Exit(0);
}

TEST(ReaderConfinementTest, AConfinedProcessCanDecodeAndNothingElse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<void()> call;
        bool kills;
    };
    const Case cases[] = {
        {"decode", decode, false},
        {"open a file", [] { ::open("/etc/hostname", O_RDONLY); }, true},
        {"make a file", [] { ::open("/tmp/confined", O_WRONLY | O_CREAT, 0600); }, true},
        {"make a socket", [] { ::socket(AF_INET, SOCK_STREAM, 0); }, true},
        {"make a local socket", [] { ::socket(AF_UNIX, SOCK_SEQPACKET, 0); }, true},
        {"start a process", [] { ::fork(); }, true},
        {"run a program", [] { ::execl("/bin/true", "true", nullptr); }, true},
        {"trace a process", [] { ::ptrace(PTRACE_ATTACH, ::getppid(), nullptr, nullptr); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kills)
            EXPECT_EXIT(confinedThen(c.call), ::testing::KilledBySignal(SIGSYS), "");
        else
            EXPECT_EXIT(confinedThen(c.call), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
