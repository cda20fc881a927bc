#include "picture_reader/confinement.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <memory>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The descriptors the reader may hold at most: the standard three, its channel, the eventfds of Qt's threads,
// the file it reads and the memory it hands back, with room to spare.
constexpr int MostDescriptors = 32;
// Those it makes or is handed beyond what it holds as its descriptors are limited: the eventfd of each thread
// of Qt's pool (made after, or as it first runs), the file, and the memory of a Show with the memory of the
// Show before (a decode of another size than its header told).
constexpr int Handed = Confinement::PoolThreads + 3;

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

// Gives up every capability on the calling thread (a reader started by root has them all, which would let it
// raise its hard limits, and more): its bounding set where it may change it, its ambient, inheritable,
// permitted and effective sets. Whether none is left to it.
bool dropCapabilities() {
    for (int capability = 0; ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability)
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0); // refused without the right to, which only root has
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0) return false;
    __user_cap_data_struct left[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, left) != 0) return false;
    for (const __user_cap_data_struct& set : left)
        if (set.effective != 0 || set.permitted != 0 || set.inheritable != 0) return false;
    return true;
}

// Gives up its capabilities, takes no new privileges, and the ruleset where there is one, on the calling
// thread.
bool restrictThread(int ruleset) {
    if (!dropCapabilities() || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    return ruleset < 0 || ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
}

bool hardLimit(int resource, rlim_t most) {
    const rlimit l{most, most};
    return ::setrlimit(resource, &l) == 0;
}

// The system calls a decode makes, found by tracing readers through every kind of picture the tests read
// (strace, from the moment each is confined): its messages, reading the file it is handed (fstat is
// newfstatat and statx of the descriptor itself), its own memory and the picture's that it is handed, the
// waits of its threads, what the libraries write on standard error, and what glibc's sort asks of the system
// (sysinfo). Then what a limit's signal and an end need, and the processors the reader may use (what a
// library asks before it splits its work, and the sanitizers as a thread starts). Its limits, memory and
// threads are allowed below, on conditions. Nothing it may call makes a file or memory of its own outside its
// private memory (no memfd, no pipe, no truncation, no shared memory of no file), and what it writes makes no
// file grow (its limit of a file's size is 0, see confine()). The filter cannot judge the path newfstatat and
// statx are given: in the empty root its starter entered (enterEmptyRoot()) no path finds anything.
const int Decode[] = {
    SCMP_SYS(recvmsg),     SCMP_SYS(sendmsg),       SCMP_SYS(read),
    SCMP_SYS(pread64),     SCMP_SYS(lseek),         SCMP_SYS(fstat),
    SCMP_SYS(newfstatat),  SCMP_SYS(statx),         SCMP_SYS(close),
    SCMP_SYS(write),       SCMP_SYS(munmap),        SCMP_SYS(mremap),
    SCMP_SYS(madvise),     SCMP_SYS(brk),           SCMP_SYS(futex),
    SCMP_SYS(getrusage),   SCMP_SYS(setrlimit),     SCMP_SYS(getrlimit),
    SCMP_SYS(sysinfo),     SCMP_SYS(exit),          SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),        SCMP_SYS(sched_yield),   SCMP_SYS(getpid),
    SCMP_SYS(gettid),      SCMP_SYS(rt_sigreturn),  SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(sigaltstack), SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),   SCMP_SYS(exit_group),    SCMP_SYS(sched_getaffinity),
};

// What the starter of readers calls beyond a decode's, and what a reader calls as it starts, before its own
// filter: the copy's death with the program and its parent, its connection and its own eventfds in place of
// the starter's (descriptors looked at and put in place), its name and its thread's (prctl, restricted
// below), a thread's signal handlers, and the filter it adds.
const int Starting[] = {
    SCMP_SYS(getppid),  SCMP_SYS(dup2),         SCMP_SYS(dup3),    SCMP_SYS(fcntl),
    SCMP_SYS(eventfd2), SCMP_SYS(rt_sigaction), SCMP_SYS(seccomp),
};

// Adds to filter the rules of what a decode may do: the calls above, and on conditions its limits and its
// memory. Whether it could.
bool allowDecode(scmp_filter_ctx filter) {
    bool ok = ::seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0;
    for (int call : Decode)
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    // Its own limits, never another process's (glibc's getrlimit and setrlimit name no process: 0).
    ok = ok &&
         ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, 0)) == 0;
    // Memory, never executable (a thread's stack takes mprotect): what asks for code of its own (Qt's regular
    // expressions compile theirs, as the ICNS reader's do) is refused and works without. Nor memory shared
    // and of no file: what the system holds of it is counted by no limit of the reader's private memory (its
    // file's pages, and the picture's memory, whose size is the program's, are).
    constexpr scmp_datum_t Exec = PROT_EXEC, SharedAnonymous = MAP_SHARED | MAP_ANONYMOUS;
    ok = ok &&
         ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 2, SCMP_A2(SCMP_CMP_MASKED_EQ, Exec, 0),
                            SCMP_A3(SCMP_CMP_MASKED_EQ, scmp_datum_t(MAP_SHARED), 0)) == 0 &&
         ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 2, SCMP_A2(SCMP_CMP_MASKED_EQ, Exec, 0),
                            SCMP_A3(SCMP_CMP_MASKED_EQ, scmp_datum_t(MAP_ANONYMOUS), 0)) == 0 &&
         ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mmap), 1,
                            SCMP_A2(SCMP_CMP_MASKED_EQ, Exec, Exec)) == 0 &&
         ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mmap), 1,
                            SCMP_A3(SCMP_CMP_MASKED_EQ, SharedAnonymous, SharedAnonymous)) == 0 &&
         ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mprotect), 1,
                            SCMP_A2(SCMP_CMP_MASKED_EQ, Exec, 0)) == 0 &&
         ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mprotect), 1,
                            SCMP_A2(SCMP_CMP_MASKED_EQ, Exec, Exec)) == 0;
    // glibc tries clone3 first and falls back to clone, whose flags the filter can read.
    return ok && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
}

// Adds to filter what a thread of Qt's pool does as it first runs, which may be once the reader is confined:
// it makes its eventfd and takes its name. Whether it could.
bool allowThreadSetUp(scmp_filter_ctx filter) {
    return ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(eventfd2), 0) == 0 &&
           ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1,
                              SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(PR_SET_NAME))) == 0;
}

// The filter's program, made once by the starter of readers (prepareFilter()) and loaded by each reader.
std::vector<sock_filter> program;

// Makes the reader's filter with libseccomp, as it would load it, in program: what a decode makes, and no
// thread beyond those it started before, as the limit of processes holds every user but root (a thread asked
// for is refused, a process kills it). Whether it could.
bool makeFilter() {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) return false;
    constexpr scmp_datum_t Thread = CLONE_THREAD | CLONE_VM;
    bool ok = ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0 && allowDecode(filter) &&
              ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EAGAIN), SCMP_SYS(clone), 1,
                                 SCMP_A0(SCMP_CMP_MASKED_EQ, Thread, Thread)) == 0 &&
              allowThreadSetUp(filter);
    // Written out to memory of the starter's own and read back.
    const int memory = ok ? ::memfd_create("seccomp", MFD_CLOEXEC) : -1;
    ok = memory >= 0 && ::seccomp_export_bpf(filter, memory) == 0;
    ::seccomp_release(filter);
    const off_t bytes = ok ? ::lseek(memory, 0, SEEK_END) : -1;
    ok = bytes > 0 && bytes % off_t(sizeof(sock_filter)) == 0 &&
         bytes / off_t(sizeof(sock_filter)) <= BPF_MAXINSNS;
    if (ok) {
        program.resize(size_t(bytes) / sizeof(sock_filter));
        ssize_t n;
        do
            n = ::pread(memory, program.data(), size_t(bytes), 0);
        while (n < 0 && errno == EINTR);
        ok = n == ssize_t(bytes);
    }
    if (memory >= 0) ::close(memory);
    if (!ok) program.clear();
    return ok;
}

// Loads the filter's program on every thread of the reader at once (what libseccomp's load does with its
// thread synchronisation asked for; no new privileges is set on each thread before). False when there is none
// or a thread could not take it.
bool loadFilter() {
    if (program.empty()) return false;
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
}

// Whether the process holds few enough descriptors that each it is handed (Handed) finds room under its
// limit: one the system cannot place is dropped from its message (MSG_CTRUNC), and the message with it.
bool roomForWhatItIsHanded() {
    int held = 0;
    for (int fd = 0; fd < MostDescriptors; ++fd)
        held += ::fcntl(fd, F_GETFD) >= 0;
    return held + Handed <= MostDescriptors;
}

// Writes text whole in the file at path (one of the process's own in /proc).
bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n;
    do
        n = ::write(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == ssize_t(text.size());
}

// Whether an error of the system's refuses a namespace, or the rights to set one up (what a system that gives
// none answers: unprivileged user namespaces turned off, a container that refuses them, or AppArmor, which
// gives them without rights).
bool refused(int error) {
    return error == EPERM || error == EACCES || error == EINVAL || error == ENOSPC || error == EUSERS ||
           error == ENOSYS;
}

// Makes a mount namespace of the process's own. The superuser makes one as it is; any other user makes it
// within a user namespace of its own, where it is the same user and group as outside, may join no other
// group, and has the rights to mount there only (it gives up every right before it reads). NotGiven when the
// system refuses it, Failed when a step failed otherwise.
Confinement::Root ownMounts() {
    using Confinement::Root;
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (::unshare(user == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return refused(errno) ? Root::NotGiven : Root::Failed;
    const bool mapped =
        user == 0 ||
        (writeFile("/proc/self/setgroups", "deny") &&
         writeFile("/proc/self/uid_map", std::to_string(user) + ' ' + std::to_string(user) + " 1") &&
         writeFile("/proc/self/gid_map", std::to_string(group) + ' ' + std::to_string(group) + " 1"));
    // The mounts made its own: what a namespace without the rights to mount refuses first.
    if (!mapped || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return refused(errno) ? Root::NotGiven : Root::Failed;
    return Root::Empty;
}

// Where the empty root is mounted before it becomes the root: any folder of the machine's does, as what it
// holds is hidden in the process's own namespace only.
constexpr const char* Where = "/tmp";

// The starter's filter: what its readers may do as they decode (allowDecode()), what it does itself and what
// a reader does as it starts (Starting). A copy of it is a process made only as the starter makes its readers
// (the program's child, with no other flag); any other, and a thread of the starter's, is not. Whether it
// could be loaded.
bool loadStarterFilter() {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) return false;
    bool ok = allowDecode(filter);
    for (int call : Starting)
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    // Its death with the program, its name and its threads': no other setting.
    for (const int option : {PR_SET_PDEATHSIG, PR_SET_NAME, PR_GET_NAME})
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1,
                                      SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(option))) == 0;
    constexpr scmp_datum_t Thread = CLONE_THREAD | CLONE_VM, Copy = CLONE_PARENT | SIGCHLD;
    ok = ok &&
         ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                            SCMP_A0(SCMP_CMP_MASKED_EQ, Thread, Thread)) == 0 &&
         ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_EQ, Copy)) == 0 &&
         ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return ok;
}

// Released by each thread of Qt's pool as it runs its first task, which it does once it has set itself up.
QSemaphore threadsRunning;

// How long the reader waits for its threads to set themselves up, counted in waits of Step, each no longer
// than twice Step however long it took (a reader stopped, or kept from every processor, with its threads,
// does not count that time): far more than a thread that was started takes to run its first task, however
// busy the machine, and twice the while the program gives a reader that takes no processor time.
constexpr std::chrono::milliseconds SetUpWithin{10'000}, Step{100};

// The thread that starts the pool's threads, while it starts them, and whether Qt told there that it could
// not start one: Qt tells that only with a warning (QThread::start()), and runs the task given it on no
// thread.
std::atomic<pid_t> startingOn{0};
std::atomic<bool> threadNotStarted{false};

void toldAsThreadsStart(QtMsgType, const QMessageLogContext&, const QString&) {
    if (::gettid() == startingOn) threadNotStarted = true;
}

} // namespace

namespace Confinement {

Root enterEmptyRoot() {
    // Nothing to read in it and nothing to write, run or reach through it: a file system of memory, empty and
    // read-only, made the root; the machine's root, under it once it is, let go of with every mount in it.
    // The mounts are made private first, so that none of this reaches the machine's namespace.
    const Root own = ownMounts();
    if (own != Root::Empty) return own;
    constexpr unsigned long Empty = MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC;
    const bool entered = ::mount("none", Where, "tmpfs", Empty, "size=4k,nr_inodes=1,mode=0555") == 0 &&
                         ::chdir(Where) == 0 && ::syscall(SYS_pivot_root, ".", ".") == 0 &&
                         ::umount2(".", MNT_DETACH) == 0 && ::chdir("/") == 0;
    return entered ? Root::Empty : Root::Failed;
}

Threads threads() {
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Threads::Unknown;
    char text[1024];
    ssize_t n;
    do
        n = ::read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : 0;
    ::close(fd);
    if (n <= 0) {
        errno = error;
        return Threads::Unknown;
    }
    text[n] = '\0';
    // The command's name, in parentheses, may hold anything: the fields are counted after its last one.
    const char* at = std::strrchr(text, ')');
    long count = 0;
    if (!at ||
        std::sscanf(at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %ld",
                    &count) != 1 ||
        count < 1) {
        errno = 0;
        return Threads::Unknown;
    }
    return count == 1 ? Threads::One : Threads::More;
}

bool prepareFilter() {
    return makeFilter();
}

void preparePool() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(PoolThreads);
    pool->setExpiryTimeout(-1);
}

void startThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    startingOn = ::gettid();
    const QtMessageHandler before = qInstallMessageHandler(toldAsThreadsStart);
    for (int i = 0; i < PoolThreads; ++i)
        pool->start([] { threadsRunning.release(); });
    qInstallMessageHandler(before);
    startingOn = 0;
}

bool threadsSetUp() {
    using namespace std::chrono;
    for (milliseconds counted{0}; counted < SetUpWithin && !threadNotStarted;) {
        const steady_clock::time_point began = steady_clock::now();
        if (threadsRunning.tryAcquire(PoolThreads, int(Step.count()))) return true;
        counted += std::min(ceil<milliseconds>(steady_clock::now() - began), 2 * Step);
    }
    return false;
}

bool giveUpRights() {
    const int ruleset = landlockRuleset();
    const bool ok = restrictThread(ruleset);
    if (ruleset >= 0) ::close(ruleset);
    return ok;
}

bool confineStarter() {
    return loadStarterFilter();
}

bool limitDescriptors() {
    return hardLimit(RLIMIT_NOFILE, MostDescriptors) && roomForWhatItIsHanded();
}

bool confine() {
    // Root is not held by the limit of processes; the filter holds it as well. What the reader writes goes in
    // no file (the memory a picture goes back in is written where it is mapped), only /dev/null and its
    // channel.
    return hardLimit(RLIMIT_NPROC, 0) && hardLimit(RLIMIT_FSIZE, 0) && loadFilter();
}

} // namespace Confinement
