#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// The file calls the open of the catalogue, its recovery, the recovery's record and the compaction make
// themselves, in one place. Each call made again where the system broke it off (EINTR: nothing failed), and
// otherwise as the system's: -1 with errno set when it failed. Tests put calls of their own in the system's
// place (system_calls_seam.h) to fail any of them once.
namespace SystemCalls {

int open(const char* path, int flags, mode_t mode = 0);
int openat(int folder, const char* name, int flags, mode_t mode = 0);
int stat(const char* path, struct stat* st);
int lstat(const char* path, struct stat* st);
int fstat(int fd, struct stat* st);
// A read of count bytes at offset, made again where the system gave fewer without an end of file (a pipe's,
// a signal's): fewer only at the file's end.
ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
// A write of the whole buffer, made again where the system wrote part of it; -1 with errno set when a call
// failed (ENOSPC where the system wrote nothing and said nothing).
ssize_t write(int fd, const void* buffer, size_t count);
int fsync(int fd);
int rename(const char* from, const char* to);
int unlink(const char* path);
int mkdir(const char* path, mode_t mode);
int rmdir(const char* path);
int fchown(int fd, uid_t owner, gid_t group);
int fchmod(int fd, mode_t mode);
int ftruncate(int fd, off_t length);
// Closes the descriptor; never made again (the descriptor is gone whatever the system said).
void close(int fd);

} // namespace SystemCalls
