#include "engine_calls.h"

#include "system_calls.h"

#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Sys = SystemCalls;

namespace EngineCalls {

// The failures kept on one thread: the last, and how many were kept so far. The engine makes the calls of
// a connection on the thread that uses it, and a thread uses one connection at a time: what a thread keeps is
// the work of its own connection, never another's (the compaction checks the catalogue on a connection and a
// thread of its own while the copy is made on the program's).
struct Kept {
    std::mutex mutex; // a watch may be read on another thread than its own
    Failure last;
    unsigned count = 0;
};

namespace {

// This thread's, shared with the watches made on it.
const std::shared_ptr<Kept>& keptHere() {
    static thread_local const std::shared_ptr<Kept> kept = std::make_shared<Kept>();
    return kept;
}

// An error that answers the call rather than failing it.
bool isAnswer(const char* call, int error) {
    if (error == ENOENT || error == EEXIST) return true;
    // A lock another process holds; a path that is no link; a file that takes no such request.
    if (std::strcmp(call, "fcntl") == 0) return error == EAGAIN || error == EACCES;
    if (std::strcmp(call, "readlink") == 0) return error == EINVAL;
    if (std::strcmp(call, "access") == 0) return error == EACCES || error == EROFS || error == EPERM;
    if (std::strcmp(call, "ioctl") == 0) return error == ENOTTY || error == ENOTSUP || error == EINVAL;
    return false;
}

// Keeps a failed call (errno as the call left it).
void keep(const char* call, const std::string& file) {
    const int error = errno;
    if (!isAnswer(call, error)) {
        Kept& kept = *keptHere();
        const std::lock_guard<std::mutex> lock(kept.mutex);
        kept.last =
            Failure{QString::fromLatin1(call), QFile::decodeName(QByteArray::fromStdString(file)), error};
        ++kept.count;
    }
    errno = error;
}

} // namespace

// The Opening alive on this thread, which takes the descriptor the engine opens.
struct Capture {
    static Opening*& current() {
        static thread_local Opening* opening = nullptr;
        return opening;
    }
    static void take(int fd) {
        if (Opening* o = current()) o->fd_ = fd;
    }
};

namespace {

// The engine's calls, each made through the program's and kept when the system failed it: on the file at a
// path, or on the file open as a descriptor (looked up only when the call failed).
template <typename Result> Result made(const char* call, const char* file, Result result) {
    if (result < 0) keep(call, file);
    return result;
}
template <typename Result> Result made(const char* call, int fd, Result result) {
    if (result < 0) {
        const int error = errno;
        const std::string file = Sys::fileOf(fd);
        errno = error;
        keep(call, file);
    }
    return result;
}

int engineOpen(const char* path, int flags, int mode) {
    const Sys::EngineCall engine;
    const int fd = made("open", path, Sys::open(path, flags, mode_t(mode)));
    if (fd >= 0) Capture::take(fd);
    return fd;
}
int engineClose(int fd) {
    const Sys::EngineCall engine;
    const std::string file = Sys::fileOf(fd);
    return made("close", file.c_str(), Sys::close(fd));
}
int engineAccess(const char* path, int mode) {
    const Sys::EngineCall engine;
    return made("access", path, Sys::accessAsReal(path, mode));
}
char* engineGetcwd(char* buffer, size_t size) {
    const Sys::EngineCall engine;
    char* got = Sys::getcwd(buffer, size);
    if (!got) keep("getcwd", ".");
    return got;
}
int engineStat(const char* path, struct stat* st) {
    const Sys::EngineCall engine;
    return made("stat", path, Sys::stat(path, st));
}
int engineLstat(const char* path, struct stat* st) {
    const Sys::EngineCall engine;
    return made("lstat", path, Sys::lstat(path, st));
}
int engineFstat(int fd, struct stat* st) {
    const Sys::EngineCall engine;
    return made("fstat", fd, Sys::fstat(fd, st));
}
int engineFtruncate(int fd, off_t length) {
    const Sys::EngineCall engine;
    return made("ftruncate", fd, Sys::ftruncate(fd, length));
}
int engineFcntl(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    // Every command the engine gives takes a pointer or a number, which the system reads as a pointer.
    void* arg = va_arg(args, void*);
    va_end(args);
    const Sys::EngineCall engine;
    return made("fcntl", fd, Sys::fcntl(fd, command, arg));
}
int engineIoctl(int fd, int request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    const Sys::EngineCall engine;
    return made("ioctl", fd, Sys::ioctl(fd, static_cast<unsigned long>(request), arg));
}
ssize_t engineRead(int fd, void* buffer, size_t count) {
    const Sys::EngineCall engine;
    return made("read", fd, Sys::read(fd, buffer, count));
}
ssize_t enginePread(int fd, void* buffer, size_t count, off_t offset) {
    const Sys::EngineCall engine;
    return made("pread", fd, Sys::pread(fd, buffer, count, offset));
}
ssize_t engineWrite(int fd, const void* buffer, size_t count) {
    const Sys::EngineCall engine;
    return made("write", fd, Sys::write(fd, buffer, count));
}
ssize_t enginePwrite(int fd, const void* buffer, size_t count, off_t offset) {
    const Sys::EngineCall engine;
    return made("pwrite", fd, Sys::pwrite(fd, buffer, count, offset));
}
int engineFchmod(int fd, mode_t mode) {
    const Sys::EngineCall engine;
    return made("fchmod", fd, Sys::fchmod(fd, mode));
}
int engineFchown(int fd, uid_t owner, gid_t group) {
    const Sys::EngineCall engine;
    return made("fchown", fd, Sys::fchown(fd, owner, group));
}
int engineUnlink(const char* path) {
    const Sys::EngineCall engine;
    return made("unlink", path, Sys::unlink(path));
}
int engineMkdir(const char* path, mode_t mode) {
    const Sys::EngineCall engine;
    return made("mkdir", path, Sys::mkdir(path, mode));
}
int engineRmdir(const char* path) {
    const Sys::EngineCall engine;
    return made("rmdir", path, Sys::rmdir(path));
}
ssize_t engineReadlink(const char* path, char* buffer, size_t size) {
    const Sys::EngineCall engine;
    return made("readlink", path, Sys::readlink(path, buffer, size));
}

} // namespace

void install() {
    static const bool installed = [] {
        sqlite3_initialize();
        sqlite3_vfs* layer = sqlite3_vfs_find(nullptr);
        if (!layer || layer->iVersion < 3 || !layer->xSetSystemCall) return false;
        // The calls of the engine's build: one it does not make (its name unknown there) is passed over.
        const struct {
            const char* name;
            sqlite3_syscall_ptr call;
        } ours[] = {
            {"open", reinterpret_cast<sqlite3_syscall_ptr>(engineOpen)},
            {"close", reinterpret_cast<sqlite3_syscall_ptr>(engineClose)},
            {"access", reinterpret_cast<sqlite3_syscall_ptr>(engineAccess)},
            {"getcwd", reinterpret_cast<sqlite3_syscall_ptr>(engineGetcwd)},
            {"stat", reinterpret_cast<sqlite3_syscall_ptr>(engineStat)},
            {"fstat", reinterpret_cast<sqlite3_syscall_ptr>(engineFstat)},
            {"ftruncate", reinterpret_cast<sqlite3_syscall_ptr>(engineFtruncate)},
            {"fcntl", reinterpret_cast<sqlite3_syscall_ptr>(engineFcntl)},
            {"read", reinterpret_cast<sqlite3_syscall_ptr>(engineRead)},
            {"pread", reinterpret_cast<sqlite3_syscall_ptr>(enginePread)},
            {"pread64", reinterpret_cast<sqlite3_syscall_ptr>(enginePread)},
            {"write", reinterpret_cast<sqlite3_syscall_ptr>(engineWrite)},
            {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(enginePwrite)},
            {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(enginePwrite)},
            {"fchmod", reinterpret_cast<sqlite3_syscall_ptr>(engineFchmod)},
            {"unlink", reinterpret_cast<sqlite3_syscall_ptr>(engineUnlink)},
            {"mkdir", reinterpret_cast<sqlite3_syscall_ptr>(engineMkdir)},
            {"rmdir", reinterpret_cast<sqlite3_syscall_ptr>(engineRmdir)},
            {"fchown", reinterpret_cast<sqlite3_syscall_ptr>(engineFchown)},
            {"readlink", reinterpret_cast<sqlite3_syscall_ptr>(engineReadlink)},
            {"lstat", reinterpret_cast<sqlite3_syscall_ptr>(engineLstat)},
            {"ioctl", reinterpret_cast<sqlite3_syscall_ptr>(engineIoctl)},
        };
        for (const auto& call : ours)
            if (layer->xGetSystemCall(layer, call.name)) layer->xSetSystemCall(layer, call.name, call.call);
        return true;
    }();
    (void)installed;
}

Failure lastFailure() {
    Kept& kept = *keptHere();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    return kept.last;
}

bool writes(const QString& call) {
    for (const char* writing : {"write", "pwrite", "ftruncate", "fdatasync", "fsync"})
        if (call == QLatin1String(writing)) return true;
    return false;
}

void forget() {
    Kept& kept = *keptHere();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.last = Failure{};
}

QString fileFailedWith(int error) {
    const Failure last = lastFailure();
    return error != 0 && last.error == error ? last.file : QString();
}

Watch::Watch() : kept_(keptHere()) {
    const std::lock_guard<std::mutex> lock(kept_->mutex);
    start_ = kept_->count;
}

Failure Watch::failure() const {
    const std::lock_guard<std::mutex> lock(kept_->mutex);
    return kept_->count != start_ ? kept_->last : Failure{};
}

Opening::Opening() : outer_(Capture::current()) {
    Capture::current() = this;
}
Opening::~Opening() {
    Capture::current() = outer_;
}

int syncData(int fd) {
    const Sys::EngineCall engine;
    return made("fdatasync", fd, Sys::fdatasync(fd));
}

int syncFolderOf(const char* path, bool* opened) {
    const Sys::EngineCall engine;
    std::string folder = path;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".")
             : slash == 0               ? std::string("/")
                                        : folder.substr(0, slash);
    const int fd =
        made("open", folder.c_str(), Sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened) *opened = fd >= 0;
    if (fd < 0) return -1;
    int result = Sys::fdatasync(fd);
    // A file system that keeps no folder to flush refuses the call: nothing failed, and nothing is kept.
    if (result < 0 && (errno == EINVAL || errno == ENOTSUP)) result = 0;
    if (result < 0) keep("fdatasync", folder);
    const int error = errno;
    Sys::close(fd);
    errno = error;
    return result;
}

int fileThere(const char* path) {
    const Sys::EngineCall engine;
    struct stat st {};
    if (Sys::stat(path, &st) == 0) return !S_ISREG(st.st_mode) || st.st_size > 0 ? 1 : 0;
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    keep("stat", path);
    return -1;
}

int readWritable(const char* path) {
    const Sys::EngineCall engine;
    if (Sys::accessAsReal(path, R_OK | W_OK) == 0) return 1;
    if (errno == EACCES || errno == EROFS || errno == EPERM || errno == ENOENT || errno == ENOTDIR) return 0;
    keep("access", path);
    return -1;
}

} // namespace EngineCalls
