#include "reader_start.h"

#include "picture_file.h"
#include "picture_reader/reading.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace PictureReaders {

using namespace PictureReading;

namespace {

// What a reader is started with, read by the child before it becomes the reader.
struct Start {
    const char* path;
    char* const* argv;
    char* const* envp;
    int channel;   // the reader's end of its connection, in the program's descriptors
    int error = 0; // why it could not become the reader
};

// The child that becomes a reader: it shares the program's memory and descriptors until it takes a table of
// descriptors of its own, where it keeps its end of the connection as Channel and closes every other after it
// at once, puts /dev/null in place of the standard three (nothing of the program's is left to the reader,
// its standard error no more than the rest), and runs the reader. Only system
// calls, on a stack of its own, while the starting thread waits.
__attribute__((no_sanitize("address", "undefined"))) int becomeReader(void* data) {
    auto* start = static_cast<Start*>(data);
    const bool own = ::syscall(SYS_unshare, CLONE_FILES) == 0;
    const bool kept =
        own && (start->channel == Channel ? ::syscall(SYS_fcntl, Channel, F_SETFD, 0) == 0
                                          : ::syscall(SYS_dup3, start->channel, Channel, 0) >= 0);
    if (!kept || ::syscall(SYS_close_range, unsigned(Channel + 1), ~0U, 0U) != 0) {
        start->error = errno;
        ::syscall(SYS_exit, 127);
    }
    const long null = ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR);
    if (null < 0 || ::syscall(SYS_dup3, null, 0, 0) < 0 || ::syscall(SYS_dup3, null, 1, 0) < 0 ||
        ::syscall(SYS_dup3, null, 2, 0) < 0) {
        start->error = errno;
        ::syscall(SYS_exit, 127);
    }
    ::syscall(SYS_close, null);
    ::syscall(SYS_execve, start->path, start->argv, start->envp);
    start->error = errno;
    ::syscall(SYS_exit, 127);
    return 127;
}

// The environment a reader is started with: of the program's, only where Qt finds its plugins and libraries
// (a program run with a Qt of its own), none of the user's other settings. Its libraries' functions are all
// bound as they are loaded (LD_BIND_NOW), once, by the starter of readers, rather than by each reader, a copy
// of it, as it first calls each.
std::vector<QByteArray> readerEnvironment() {
    std::vector<QByteArray> kept;
    for (const char* name : {"QT_PLUGIN_PATH", "LD_LIBRARY_PATH"})
        if (qEnvironmentVariableIsSet(name)) kept.push_back(QByteArray(name) + '=' + qgetenv(name));
    kept.push_back("LD_BIND_NOW=1");
    return kept;
}

} // namespace

QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

pid_t startReader(const QString& program, const QStringList& arguments, std::vector<char>& stack,
                  Descriptor& channel) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    Descriptor ours(ends[0]);
    const Descriptor theirs(ends[1]);
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> words{
        path, QByteArray::number(::getpid()), QByteArray::number(PictureFile::MaxDecodeBytes >> 20),
        QByteArray::number(PictureFile::ReaderSeconds), QByteArray::number(PictureFile::ReaderLifeSeconds)};
    for (const QString& a : arguments)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environment = readerEnvironment();
    std::vector<char*> envp;
    for (QByteArray& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    Start start{path.constData(), argv.data(), envp.data(), theirs.get()};
    // No signal reaches the child before it runs the reader (whose signals start unblocked).
    sigset_t all, before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const auto top = reinterpret_cast<std::uintptr_t>(stack.data() + stack.size()) & ~std::uintptr_t(15);
    const pid_t pid = ::clone(becomeReader, reinterpret_cast<void*>(top),
                              CLONE_VM | CLONE_VFORK | CLONE_FILES | SIGCHLD, &start);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        errno = cloneError;
        return -1;
    }
    // The child has run the reader, or has ended: then it could not.
    if (start.error != 0) {
        ::waitpid(pid, nullptr, 0);
        errno = start.error;
        return -1;
    }
    channel.reset(ours.release());
    return pid;
}

bool reaped(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) != 0;
}

Descriptor processDescriptor(pid_t pid) {
    return Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

bool endedWithin(int process, std::chrono::milliseconds most) {
    if (process < 0) {
        std::this_thread::sleep_for(most);
        return false;
    }
    pollfd p{process, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(most.count()));
    return ready > 0 || (ready < 0 && errno != EINTR);
}

} // namespace PictureReaders
