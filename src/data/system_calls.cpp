#include "system_calls.h"

#include "system_calls_seam.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace SystemCalls {

namespace {

const Table System{
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); },
    [](const char* path, struct stat* st) { return ::stat(path, st); },
    [](const char* path, struct stat* st) { return ::lstat(path, st); },
    [](int fd, struct stat* st) { return ::fstat(fd, st); },
    [](int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); },
    [](int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); },
    [](int fd) { return ::fsync(fd); },
    [](const char* from, const char* to) { return ::rename(from, to); },
    [](const char* path) { return ::unlink(path); },
    [](const char* path, mode_t mode) { return ::mkdir(path, mode); },
    [](const char* path) { return ::rmdir(path); },
    [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
    [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    [](int fd, off_t length) { return ::ftruncate(fd, length); },
};

Table current = System;

// The call made again for as long as the system breaks it off.
template <typename Call> auto again(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

} // namespace

const Table& systemTable() {
    return System;
}

void replaceTable(const Table& table) {
    current = table;
}

int open(const char* path, int flags, mode_t mode) {
    return again([&] { return current.open(path, flags, mode); });
}
int openat(int folder, const char* name, int flags, mode_t mode) {
    return again([&] { return current.openat(folder, name, flags, mode); });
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
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = again([&] {
            return current.pread(fd, static_cast<char*>(buffer) + done, count - done, offset + off_t(done));
        });
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}
ssize_t write(int fd, const void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n =
            again([&] { return current.write(fd, static_cast<const char*>(buffer) + done, count - done); });
        if (n < 0) return -1;
        if (n == 0) {
            errno = ENOSPC;
            return -1;
        }
        done += size_t(n);
    }
    return ssize_t(done);
}
int fsync(int fd) {
    return again([&] { return current.fsync(fd); });
}
int rename(const char* from, const char* to) {
    return again([&] { return current.rename(from, to); });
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
void close(int fd) {
    ::close(fd);
}

} // namespace SystemCalls
