#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

struct flock;
struct statvfs;

// The file calls the open of the catalogue, its recovery, the recovery's record and the compaction make, in
// one place: the program's own, and the engine's (EngineCalls puts these in place of the system calls of the
// engine's unix layer). Each call made again where the system broke it off (EINTR: nothing failed), and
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
// The same at the descriptor's own offset.
ssize_t read(int fd, void* buffer, size_t count);
// A write of the whole buffer, made again where the system wrote part of it; -1 with errno set when a call
// failed (ENOSPC where the system wrote nothing and said nothing).
ssize_t write(int fd, const void* buffer, size_t count);
// The same at offset.
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
int fsync(int fd);
int fdatasync(int fd);
int rename(const char* from, const char* to);
int unlink(const char* path);
int mkdir(const char* path, mode_t mode);
int rmdir(const char* path);
int fchown(int fd, uid_t owner, gid_t group);
int fchmod(int fd, mode_t mode);
int ftruncate(int fd, off_t length);
// Whether this user may reach path so (faccessat with the effective ids: mode W_OK, R_OK ...); -1 with errno
// EACCES, EROFS ... when it may not, as when the system failed to tell.
int access(const char* path, int mode);
// The same with the real ids, as the engine asks it.
int accessAsReal(const char* path, int mode);
int flock(int fd, int operation);
// A look at (F_GETLK) or a change of (F_SETLK ...) the record locks on an open file, or another fcntl command
// (arg: its pointer or number).
int fcntl(int fd, int command, void* arg);
// The file's attribute flags (FS_IOC_GETFLAGS), or another ioctl request.
int ioctl(int fd, unsigned long request, void* arg);
int statvfs(const char* path, struct statvfs* st);
ssize_t readlink(const char* path, char* buffer, size_t size);
// The path with every link, "." and ".." resolved (as realpath resolves it), each step a call of these: -1
// with errno when the system failed a call on the way or nothing lies there, *met (when asked for) then the
// path that call was made on (a folder on the way, a link, the file itself), and *itself (when asked for)
// whether that was the path's last name, as the links before it lead (the file itself, or a link it is).
int realPath(const char* path, std::string* resolved, std::string* met = nullptr, bool* itself = nullptr);
// The current folder of the process.
char* getcwd(char* buffer, size_t size);
// The names in a folder (neither "." nor ".."): -1 with errno when the system failed to open or read it.
int listFolder(const char* path, std::vector<std::string>* names);
// Closes the descriptor; never made again (the descriptor is gone whatever the system said). 0, or -1 with
// errno (EIO: what was written may not have reached the disk).
int close(int fd);

// The file a descriptor open now was opened on through these calls ("" when none was).
std::string fileOf(int fd);

// The engine's calls: while one lives on a thread, the calls made there are the engine's (tests tell them
// apart).
class EngineCall {
  public:
    EngineCall();
    ~EngineCall();
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;
};

} // namespace SystemCalls
