/*
 * Passes file calls from the program on to the system through `current`, a table of calls that
 * replaceTable can swap for another. The public functions add what the bare calls lack: another
 * try after EINTR, and reads and writes carried on until whole. Alongside, a map shared by all
 * threads under one mutex holds the path each descriptor was opened on: open and openat fill it,
 * rename rewrites it, close takes entries out and fileOf reads it. A descriptor therefore has to
 * be opened and closed through these functions for fileOf to answer rightly. Thread-local state
 * tells whether the engine is calling and which descriptor is being closed.
 */
#include "system_calls.h"

#include "system_calls_seam.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace SystemCalls {

namespace {

// The list is emptied once the folder is open, so a second try after EINTR starts afresh and
// repeats no name. When readdir fails midway, names keeps what was read so far.
int listFolderNow(const char* path, std::vector<std::string>* names) {
    DIR* folder = ::opendir(path);
    if (!folder) return -1;
    names->clear();
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names->push_back(name);
    }
    ::closedir(folder);
    // Set again from the saved value because closedir may have changed errno.
    if (error == 0) return 0;
    errno = error;
    return -1;
}

// The entries are matched to Table's fields by position, so their order must follow its
// declaration. None of them retries: that is left to the functions that call through the table.
const Table System{
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); },
    [](const char* path, struct stat* st) { return ::stat(path, st); },
    [](const char* path, struct stat* st) { return ::lstat(path, st); },
    [](int fd, struct stat* st) { return ::fstat(fd, st); },
    [](int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); },
    [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); },
    [](int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); },
    [](int fd, const void* buffer, size_t count, off_t offset) {
        return ::pwrite(fd, buffer, count, offset);
    },
    [](int fd) { return ::fsync(fd); },
    [](int fd) { return ::fdatasync(fd); },
    [](const char* from, const char* to) { return ::rename(from, to); },
    [](const char* path) { return ::unlink(path); },
    [](const char* path, mode_t mode) { return ::mkdir(path, mode); },
    [](const char* path) { return ::rmdir(path); },
    [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
    [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    [](int fd, off_t length) { return ::ftruncate(fd, length); },
    [](const char* path, int mode, int flags) { return ::faccessat(AT_FDCWD, path, mode, flags); },
    [](int fd, int operation) { return ::flock(fd, operation); },
    [](int fd, int command, void* arg) { return ::fcntl(fd, command, arg); },
    [](int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); },
    [](const char* path, struct statvfs* st) { return ::statvfs(path, st); },
    [](const char* path, char* buffer, size_t size) { return ::readlink(path, buffer, size); },
    [](char* buffer, size_t size) { return ::getcwd(buffer, size); },
    listFolderNow,
    [](int fd) { return ::close(fd); },
};

// Read without a lock, so it should be replaced only while no other thread is making calls.
Table current = System;

// The call made again for as long as the system breaks it off.
template <typename Call> auto again(Call call) {
    // Needs a result that is negative on failure, with errno still as the call left it. Any error
    // but EINTR is returned at once.
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

// The files the descriptors open now were opened on.
std::mutex filesHeld;
// Built at first use. Callers hold filesHeld for as long as they use the map or an iterator into
// it.
std::map<int, std::string>& files() {
    static std::map<int, std::string> held;
    return held;
}
// Keeps errno as it was, since storing the path may allocate. An entry still held under the same
// number is overwritten.
void opened(int fd, std::string path) {
    if (fd < 0) return;
    const int error = errno;
    const std::lock_guard<std::mutex> lock(filesHeld);
    files()[fd] = std::move(path);
    errno = error;
}

// A count rather than a flag, so that EngineCall objects can nest: when the inner of two ends, 1
// is left and byEngine still says true.
thread_local int engineCalls = 0;
// The descriptor being closed on this thread, and its file: known to the close in the system's place.
thread_local int closing = -1;
// close takes the map entry out before it makes the call, so fileOf answers from here in the
// meantime.
thread_local std::string closingFile;

// A transfer of count bytes in calls of at most what is left, made again where the system gave part of it:
// transfer(done) moves the bytes from done on. Fewer only where it gave none (the end of a file).
template <typename Transfer> ssize_t whole(size_t count, Transfer transfer) {
    // With count 10 and a first call that gives 6, the next is asked for 4 from byte 6 on; if that
    // gives 0, the result is 6. An error after some bytes have moved still returns -1, without
    // telling how many. A count of 0 makes no call.
    size_t done = 0;
    while (done < count) {
        const ssize_t n = again([&] { return transfer(done); });
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// A write that gave nothing without an error: the disk is full.
ssize_t written(ssize_t n, size_t count) {
    // A short count from whole means that a call returned 0: of 100 bytes, 60 written and then
    // none becomes -1 with ENOSPC.
    if (n < 0 || size_t(n) == count) return n;
    errno = ENOSPC;
    return -1;
}

} // namespace

// Stays the system's own whatever replaceTable did, so a replacement can pass calls on to it, and
// handing it to replaceTable undoes a replacement.
const Table& systemTable() {
    return System;
}

void replaceTable(const Table& table) {
    current = table;
}

bool byEngine() {
    return engineCalls > 0;
}

EngineCall::EngineCall() {
    ++engineCalls;
}
EngineCall::~EngineCall() {
    --engineCalls;
}

// The test for fd >= 0 matters because closing rests at -1: without it, fileOf(-1) would give the
// file this thread closed last.
std::string fileOf(int fd) {
    if (fd >= 0 && fd == closing) return closingFile;
    const std::lock_guard<std::mutex> lock(filesHeld);
    const auto at = files().find(fd);
    return at == files().end() ? std::string() : at->second;
}

int open(const char* path, int flags, mode_t mode) {
    const int fd = again([&] { return current.open(path, flags, mode); });
    opened(fd, path);
    return fd;
}
int openat(int folder, const char* name, int flags, mode_t mode) {
    const int fd = again([&] { return current.openat(folder, name, flags, mode); });
    // An absolute name ignores the folder, as openat itself does; otherwise "x" in a folder opened
    // as "/data" is recorded as "/data/x". fileOf has released filesHeld before opened locks it,
    // which a std::mutex requires.
    if (fd >= 0) opened(fd, name[0] == '/' ? std::string(name) : fileOf(folder) + '/' + name);
    return fd;
}
int stat(const char* path, struct stat* st) {
    return again([&] { return current.stat(path, st); });
}
int lstat(const char* path, struct stat* st) {
    return again([&] { return current.lstat(path, st); });
}
int fstat(int fd, struct stat* st) {
    return again([&] { return current.fstat(fd, st); });
}
// Buffer and offset move on together by what is done; read below moves only the buffer, as the
// system advances the descriptor's own offset.
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return whole(count, [&](size_t done) {
        return current.pread(fd, static_cast<char*>(buffer) + done, count - done, offset + off_t(done));
    });
}
ssize_t read(int fd, void* buffer, size_t count) {
    return whole(count, [&](size_t done) {
        return current.read(fd, static_cast<char*>(buffer) + done, count - done);
    });
}
ssize_t write(int fd, const void* buffer, size_t count) {
    return written(whole(count,
                         [&](size_t done) {
                             return current.write(fd, static_cast<const char*>(buffer) + done, count - done);
                         }),
                   count);
}
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    return written(whole(count,
                         [&](size_t done) {
                             return current.pwrite(fd, static_cast<const char*>(buffer) + done, count - done,
                                                   offset + off_t(done));
                         }),
                   count);
}
int fsync(int fd) {
    return again([&] { return current.fsync(fd); });
}
int fdatasync(int fd) {
    return again([&] { return current.fdatasync(fd); });
}
int rename(const char* from, const char* to) {
    const int result = again([&] { return current.rename(from, to); });
    if (result == 0) {
        // A descriptor open on the file is open on it at its new name.
        const std::lock_guard<std::mutex> lock(filesHeld);
        // Compared as text, so an entry changes only where the file was opened under the very
        // spelling given as from.
        for (auto& [fd, file] : files())
            if (file == from) file = to;
    }
    return result;
}
int unlink(const char* path) {
    return again([&] { return current.unlink(path); });
}
int mkdir(const char* path, mode_t mode) {
    return again([&] { return current.mkdir(path, mode); });
}
int rmdir(const char* path) {
    return again([&] { return current.rmdir(path); });
}
int fchown(int fd, uid_t owner, gid_t group) {
    return again([&] { return current.fchown(fd, owner, group); });
}
int fchmod(int fd, mode_t mode) {
    return again([&] { return current.fchmod(fd, mode); });
}
int ftruncate(int fd, off_t length) {
    return again([&] { return current.ftruncate(fd, length); });
}
int access(const char* path, int mode) {
    return again([&] { return current.faccessat(path, mode, AT_EACCESS); });
}
int accessAsReal(const char* path, int mode) {
    return again([&] { return current.faccessat(path, mode, 0); });
}
int flock(int fd, int operation) {
    return again([&] { return current.flock(fd, operation); });
}
int fcntl(int fd, int command, void* arg) {
    return again([&] { return current.fcntl(fd, command, arg); });
}
int ioctl(int fd, unsigned long request, void* arg) {
    return again([&] { return current.ioctl(fd, request, arg); });
}
int statvfs(const char* path, struct statvfs* st) {
    return again([&] { return current.statvfs(path, st); });
}
ssize_t readlink(const char* path, char* buffer, size_t size) {
    return again([&] { return current.readlink(path, buffer, size); });
}
// Walks the names one at a time, putting a link's target in front of what is left. For /a/l/f with
// l a link to ../b: at l, done is "/a" and left becomes "..", "b", "f"; ".." cuts done to "", and
// the rest gives "/b/f". *resolved is written only on success.
int realPath(const char* path, std::string* resolved, std::string* met, bool* itself) {
    // What is left to resolve, name by name, and the path resolved so far ("" for the root).
    std::deque<std::string> left;
    // Splits at slashes, dropping empty names ("a//b" gives a and b), and puts them in front in
    // their own order.
    const auto take = [&left](const std::string& names) {
        std::deque<std::string> taken;
        for (size_t at = 0; at <= names.size();) {
            const size_t end = std::min(names.find('/', at), names.size());
            if (end > at) taken.push_back(names.substr(at, end - at));
            at = end + 1;
        }
        left.insert(left.begin(), taken.begin(), taken.end());
    };
    // The name being looked at has already left the queue, so an empty queue means it was the
    // last. errno is set last because copying the path may change it.
    const auto failed = [met, itself, &left](const std::string& on, int error) {
        if (met) *met = on;
        if (itself) *itself = left.empty();
        errno = error;
        return -1;
    };
    std::string done;
    const std::string given = path;
    if (given.empty()) return failed(given, ENOENT);
    take(given);
    if (given[0] != '/') {
        char folder[PATH_MAX];
        if (!SystemCalls::getcwd(folder, sizeof folder)) return failed(".", errno);
        // The root is held as "" so that adding '/' and a name never gives a double slash.
        done = std::strcmp(folder, "/") == 0 ? std::string() : std::string(folder);
    }
    // As many links as the system follows before it gives up.
    int links = 0;
    while (!left.empty()) {
        const std::string name = left.front();
        left.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            // "/a/b" becomes "/a", and "/a" becomes "". At the root rfind finds nothing, and min
            // turns that into 0, so ".." stays there instead of erase throwing.
            done.erase(std::min(done.rfind('/'), done.size()));
            continue;
        }
        const std::string next = done + '/' + name;
        struct stat st {};
        if (SystemCalls::lstat(next.c_str(), &st) != 0) return failed(next, errno);
        if (!S_ISLNK(st.st_mode)) {
            // Only the last name may be something other than a folder; this also refuses
            // "file/..", which the text cut above would otherwise accept.
            if (!left.empty() && !S_ISDIR(st.st_mode)) return failed(next, ENOTDIR);
            done = next;
            continue;
        }
        // Also what ends a link that leads back to itself, which would refill the queue forever.
        if (++links > 40) return failed(next, ELOOP);
        char target[PATH_MAX];
        const ssize_t length = SystemCalls::readlink(next.c_str(), target, sizeof target);
        if (length < 0) return failed(next, errno);
        if (length == 0) return failed(next, ENOENT);
        // readlink cuts a long target without saying so, so one that fills the buffer may be
        // incomplete. It adds no ending zero either, hence the explicit length below.
        if (size_t(length) >= sizeof target) return failed(next, ENAMETOOLONG);
        // A relative target goes on from done, which is still the folder holding the link.
        if (target[0] == '/') done.clear();
        take(std::string(target, size_t(length)));
    }
    *resolved = done.empty() ? std::string("/") : done;
    return 0;
}
// Has a loop of its own because it returns a pointer, which again cannot test for a negative
// result.
char* getcwd(char* buffer, size_t size) {
    for (;;) {
        char* got = current.getcwd(buffer, size);
        if (got || errno != EINTR) return got;
    }
}
int listFolder(const char* path, std::vector<std::string>* names) {
    return again([&] { return current.listFolder(path, names); });
}
int close(int fd) {
    {
        // Forgotten before the descriptor goes: another thread may be given its number at once.
        const std::lock_guard<std::mutex> lock(filesHeld);
        const auto at = files().find(fd);
        closingFile = at == files().end() ? std::string() : std::move(at->second);
        if (at != files().end()) files().erase(at);
    }
    // Set only around the call, so that a close put in the system's place can still ask fileOf for
    // the path; afterwards the number may belong to another file.
    closing = fd;
    const int result = current.close(fd);
    closing = -1;
    // Broken off, the descriptor is gone all the same, and what was written was handed to the system.
    return result < 0 && errno == EINTR ? 0 : result;
}

} // namespace SystemCalls
