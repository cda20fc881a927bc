#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

struct flock;
struct statvfs;

// The entry point of the tests to the file calls of the program and of its engine (system_calls.h): the calls
// in the system's place. The program itself never includes this.
namespace SystemCalls {

// One system call each, as the system gives them: -1 and errno where it failed.
struct Table {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    int (*stat)(const char* path, struct stat* st);
    int (*lstat)(const char* path, struct stat* st);
    int (*fstat)(int fd, struct stat* st);
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
    int (*fsync)(int fd);
    int (*fdatasync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*mkdir)(const char* path, mode_t mode);
    int (*rmdir)(const char* path);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*ftruncate)(int fd, off_t length);
    int (*faccessat)(const char* path, int mode, int flags);
    int (*flock)(int fd, int operation);
    int (*fcntl)(int fd, int command, void* arg);
    int (*ioctl)(int fd, unsigned long request, void* arg);
    int (*statvfs)(const char* path, struct statvfs* st);
    ssize_t (*readlink)(const char* path, char* buffer, size_t size);
    char* (*getcwd)(char* buffer, size_t size);
    int (*listFolder)(const char* path, std::vector<std::string>* names);
    int (*close)(int fd);
};

// The system's own calls.
const Table& systemTable();
// Puts table in the system's place until it is put back (systemTable()); the calls made meanwhile go through
// it.
void replaceTable(const Table& table);
// Whether the call being made on this thread is one of the engine's (an EngineCall lives).
bool byEngine();

} // namespace SystemCalls
