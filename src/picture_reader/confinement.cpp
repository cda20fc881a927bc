#include "picture_reader/confinement.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The descriptors the reader may hold at most: the standard three, its channel, the file it reads, the memory
// it hands back and what Qt opened as it started, with room to spare.
constexpr rlim_t MostDescriptors = 32;

// Runs work once on each of the pool's threads at once, each holding its thread until every one has it.
template <class Work> void onEveryThread(Work work) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore arrived, go, done;
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            arrived.release();
            go.acquire();
            work();
            done.release();
        });
    arrived.acquire(threads);
    go.release(threads);
    done.acquire(threads);
}

// Landlock's rights (kernel headers may predate the later ones): every access to the file system, and from
// its fourth version on, TCP, abstract sockets and signals to other processes.
constexpr std::uint64_t FileRights[] = {
    0,
    (1ULL << 13) - 1, // 1: execute, read, write, make and remove
    (1ULL << 14) - 1, // 2: and refer (link or rename across folders)
    (1ULL << 15) - 1, // 3: and truncate
    (1ULL << 15) - 1, // 4
    (1ULL << 16) - 1, // 5: and device ioctls
};
constexpr std::uint64_t NetRights = 3; // bind and connect, TCP
constexpr std::uint64_t Scopes = 3;    // abstract Unix sockets and signals outside the domain

struct Ruleset {
    std::uint64_t fileRights, netRights, scoped;
};

// A Landlock ruleset that handles every right and grants none: no file access by path at all. -1 where the
// kernel has no Landlock (not built in, not enabled), which the filter below still covers.
int landlockRuleset() {
    const long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version < 1) return -1;
    const Ruleset rules{FileRights[std::min<long>(version, 5)], version >= 4 ? NetRights : 0,
                        version >= 6 ? Scopes : 0};
    const size_t size = version >= 6 ? 24 : version >= 4 ? 16 : 8;
    return static_cast<int>(::syscall(SYS_landlock_create_ruleset, &rules, size, 0));
}

// Takes no new privileges, and the ruleset where there is one, on the calling thread.
bool restrictThread(int ruleset) {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    return ruleset < 0 || ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
}

bool hardLimit(int resource, rlim_t most) {
    const rlimit l{most, most};
    return ::setrlimit(resource, &l) == 0;
}

// The system calls a decode makes, found by tracing readers through every kind of picture the tests read
// (strace, from the moment each is confined): its messages, reading the file it is handed (fstat is
// newfstatat and statx of the descriptor itself), the picture's memory and its seals (below), its own memory,
// the waits of its threads, its limits, what the libraries write on standard error, and what glibc's sort
// asks of the system (sysinfo). Then what a thread, a limit's signal and an end need, and the processors the
// reader may use (what a library asks before it splits its work, and the sanitizers as a thread starts). Memory and threads
// are allowed below, on conditions.
const int Allowed[] = {
    SCMP_SYS(recvmsg),       SCMP_SYS(sendmsg),         SCMP_SYS(read),
    SCMP_SYS(pread64),       SCMP_SYS(lseek),           SCMP_SYS(fstat),
    SCMP_SYS(newfstatat),    SCMP_SYS(statx),           SCMP_SYS(close),
    SCMP_SYS(write),         SCMP_SYS(memfd_create),    SCMP_SYS(ftruncate),
    SCMP_SYS(munmap),        SCMP_SYS(mremap),          SCMP_SYS(madvise),
    SCMP_SYS(brk),           SCMP_SYS(futex),           SCMP_SYS(getrusage),
    SCMP_SYS(prlimit64),     SCMP_SYS(setrlimit),       SCMP_SYS(getrlimit),
    SCMP_SYS(sysinfo),       SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
    SCMP_SYS(sched_yield),   SCMP_SYS(getpid),          SCMP_SYS(gettid),
    SCMP_SYS(rt_sigreturn),  SCMP_SYS(rt_sigprocmask),  SCMP_SYS(sigaltstack),
    SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
    SCMP_SYS(exit),          SCMP_SYS(exit_group),      SCMP_SYS(sched_getaffinity),
};

bool loadFilter() {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) return false;
    bool ok = ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0 &&
              ::seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0;
    for (int call : Allowed)
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    // A thread, never a process; glibc tries clone3 first and falls back to clone when it is not there.
    ok = ok &&
         ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                            SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | CLONE_VM, CLONE_THREAD | CLONE_VM)) ==
             0 &&
         ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // Memory, never executable (a thread's stack takes mprotect): what asks for code of its own (Qt's regular
    // expressions compile theirs, as the ICNS reader's do) is refused and works without.
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        ok = ok &&
             ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1,
                                SCMP_A2(SCMP_CMP_MASKED_EQ, scmp_datum_t(PROT_EXEC), 0)) == 0 &&
             ::seccomp_rule_add(
                 filter, SCMP_ACT_ERRNO(EPERM), call, 1,
                 SCMP_A2(SCMP_CMP_MASKED_EQ, scmp_datum_t(PROT_EXEC), scmp_datum_t(PROT_EXEC))) == 0;
    // The seals on the picture's memory.
    for (const int command : {F_ADD_SEALS, F_GET_SEALS})
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1,
                                      SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command))) == 0;
    ok = ok && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return ok;
}

} // namespace

namespace Confinement {

void startThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    onEveryThread([] {});
}

bool confine() {
    const int ruleset = landlockRuleset();
    std::atomic<bool> ok = restrictThread(ruleset);
    onEveryThread([&] {
        if (!restrictThread(ruleset)) ok = false;
    });
    if (ruleset >= 0) ::close(ruleset);
    // Root is not held by the limit of processes; the filter holds it as well.
    return ok && hardLimit(RLIMIT_NPROC, 0) && hardLimit(RLIMIT_NOFILE, MostDescriptors) && loadFilter();
}

} // namespace Confinement
