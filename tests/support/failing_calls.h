#pragma once

#include "data/system_calls.h"
#include "data/system_calls_seam.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <sys/statvfs.h>
#include <unistd.h>

// A disk that fails one call once: the nth call of one kind (the first is 1) that the program makes itself or
// that the engine makes (both through the program's one place of file calls, whose calls the fault puts in
// the system's place), failed with errno error, or, for a read or a write, made for part of what it was asked
// (Short); every other call made as the system makes it. With n 0 nothing fails: the calls of that kind are
// only counted, for a sweep to know how far to go. Given times, the calls from the nth on are answered so,
// that many of them (an answer the system gives each time it is asked, such as a lock another process holds).
// Given a file, only the calls on that file or folder are counted and failed.
//
// The syncs are not made (what they would flush is no concern of a test, and a sweep makes thousands of
// starts): a sync answers at once, unless it is the one to fail.
namespace FailingCalls {

enum class Kind {
    Open,     // open, openat
    Close,    // close
    Stat,     // stat, lstat, fstat
    Read,     // pread, read
    Write,    // write, pwrite
    Sync,     // fsync, fdatasync
    Rename,   // rename
    Unlink,   // unlink, rmdir
    Mkdir,    // mkdir
    Owner,    // fchown, fchmod
    Truncate, // ftruncate
    Access,   // faccessat (access)
    Lock,     // flock, fcntl
    Mark,     // ioctl
    Disk,     // statvfs
    Path,     // readlink, getcwd
    List,     // a folder's listing
};
enum class By { Program, Engine };
// A read or a write made for part of what it was asked, with no error.
constexpr int Short = -1;

inline const char* nameOf(Kind kind) {
    switch (kind) {
    case Kind::Open:
        return "open";
    case Kind::Close:
        return "close";
    case Kind::Stat:
        return "stat";
    case Kind::Read:
        return "read";
    case Kind::Write:
        return "write";
    case Kind::Sync:
        return "fsync";
    case Kind::Rename:
        return "rename";
    case Kind::Unlink:
        return "unlink";
    case Kind::Mkdir:
        return "mkdir";
    case Kind::Owner:
        return "fchown/fchmod";
    case Kind::Truncate:
        return "ftruncate";
    case Kind::Access:
        return "access";
    case Kind::Lock:
        return "flock/fcntl";
    case Kind::Mark:
        return "ioctl";
    case Kind::Disk:
        return "statvfs";
    case Kind::Path:
        return "readlink/getcwd";
    case Kind::List:
        return "folder listing";
    }
    return "";
}

class Fault {
  public:
    Fault(By by, Kind kind, int n, int error = EIO, int times = 1, const QString& on = QString()) {
        State& s = state();
        s = State{};
        s.on = QFile::encodeName(on).toStdString();
        s.by = by;
        s.kind = kind;
        s.nth = n;
        s.times = times;
        s.error = error;
        s.active = true;
        SystemCalls::replaceTable(table());
    }
    ~Fault() {
        state().active = false;
        SystemCalls::replaceTable(SystemCalls::systemTable());
    }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;

    // The calls of the kind made so far, whether the one to fail was made (and failed), and the file it was
    // made on.
    static int calls() { return state().calls; }
    static bool failed() { return state().failed; }
    static QString failedOn() { return QFile::decodeName(QByteArray::fromStdString(state().file)); }

  private:
    struct State {
        By by = By::Program;
        Kind kind = Kind::Open;
        int nth = 0, times = 1, error = EIO, calls = 0;
        bool failed = false, active = false;
        std::string file, on;
    };
    static State& state() {
        static State s;
        return s;
    }
    static const SystemCalls::Table& system() { return SystemCalls::systemTable(); }

    // Whether this call of the kind, on file, is the one to fail. A file looked at through its descriptor
    // (/proc/self/fd/N) is the file the descriptor was opened on.
    static bool fails(Kind kind, const std::string& file) {
        State& s = state();
        if (!s.active || s.kind != kind || SystemCalls::byEngine() != (s.by == By::Engine)) return false;
        const std::string self = "/proc/self/fd/";
        const std::string met =
            file.rfind(self, 0) == 0 ? SystemCalls::fileOf(std::atoi(file.c_str() + self.size())) : file;
        if (!s.on.empty() && met != s.on) return false;
        ++s.calls;
        if (s.nth == 0 || s.calls < s.nth || s.calls >= s.nth + s.times) return false;
        s.failed = true;
        s.file = met;
        return true;
    }
    static bool fails(Kind kind, int fd) { return fails(kind, SystemCalls::fileOf(fd)); }
    // The failure of a call that fails: -1 with its errno (a short transfer is made by the call itself).
    static int failing() {
        errno = state().error;
        return -1;
    }
    static bool shortens() { return state().error == Short; }
    static std::string in(int folder, const char* name) {
        return name[0] == '/' ? std::string(name) : SystemCalls::fileOf(folder) + '/' + name;
    }

    static const SystemCalls::Table& table() {
        static const SystemCalls::Table calls{
            [](const char* p, int f, mode_t m) {
                return fails(Kind::Open, p) ? failing() : system().open(p, f, m);
            },
            [](int d, const char* p, int f, mode_t m) {
                return fails(Kind::Open, in(d, p)) ? failing() : system().openat(d, p, f, m);
            },
            [](const char* p, struct stat* st) {
                return fails(Kind::Stat, p) ? failing() : system().stat(p, st);
            },
            [](const char* p, struct stat* st) {
                return fails(Kind::Stat, p) ? failing() : system().lstat(p, st);
            },
            [](int fd, struct stat* st) {
                return fails(Kind::Stat, fd) ? failing() : system().fstat(fd, st);
            },
            [](int fd, void* b, size_t c, off_t o) -> ssize_t {
                if (!fails(Kind::Read, fd)) return system().pread(fd, b, c, o);
                return shortens() ? system().pread(fd, b, c > 1 ? c / 2 : c, o) : failing();
            },
            [](int fd, void* b, size_t c) -> ssize_t {
                if (!fails(Kind::Read, fd)) return system().read(fd, b, c);
                return shortens() ? system().read(fd, b, c > 1 ? c / 2 : c) : failing();
            },
            [](int fd, const void* b, size_t c) -> ssize_t {
                if (!fails(Kind::Write, fd)) return system().write(fd, b, c);
                return shortens() ? system().write(fd, b, c > 1 ? c / 2 : c) : failing();
            },
            [](int fd, const void* b, size_t c, off_t o) -> ssize_t {
                if (!fails(Kind::Write, fd)) return system().pwrite(fd, b, c, o);
                return shortens() ? system().pwrite(fd, b, c > 1 ? c / 2 : c, o) : failing();
            },
            [](int fd) { return fails(Kind::Sync, fd) ? failing() : 0; },
            [](int fd) { return fails(Kind::Sync, fd) ? failing() : 0; },
            [](const char* a, const char* b) {
                return fails(Kind::Rename, a) ? failing() : system().rename(a, b);
            },
            [](const char* p) { return fails(Kind::Unlink, p) ? failing() : system().unlink(p); },
            [](const char* p, mode_t m) { return fails(Kind::Mkdir, p) ? failing() : system().mkdir(p, m); },
            [](const char* p) { return fails(Kind::Unlink, p) ? failing() : system().rmdir(p); },
            [](int fd, uid_t u, gid_t g) {
                return fails(Kind::Owner, fd) ? failing() : system().fchown(fd, u, g);
            },
            [](int fd, mode_t m) { return fails(Kind::Owner, fd) ? failing() : system().fchmod(fd, m); },
            [](int fd, off_t l) { return fails(Kind::Truncate, fd) ? failing() : system().ftruncate(fd, l); },
            [](const char* p, int m, int f) {
                return fails(Kind::Access, p) ? failing() : system().faccessat(p, m, f);
            },
            [](int fd, int o) { return fails(Kind::Lock, fd) ? failing() : system().flock(fd, o); },
            [](int fd, int c, void* a) {
                return fails(Kind::Lock, fd) ? failing() : system().fcntl(fd, c, a);
            },
            [](int fd, unsigned long r, void* a) {
                return fails(Kind::Mark, fd) ? failing() : system().ioctl(fd, r, a);
            },
            [](const char* p, struct statvfs* st) {
                return fails(Kind::Disk, p) ? failing() : system().statvfs(p, st);
            },
            [](const char* p, char* b, size_t s) -> ssize_t {
                return fails(Kind::Path, p) ? failing() : system().readlink(p, b, s);
            },
            [](char* b, size_t s) -> char* {
                if (!fails(Kind::Path, ".")) return system().getcwd(b, s);
                failing();
                return nullptr;
            },
            [](const char* p, std::vector<std::string>* names) {
                return fails(Kind::List, p) ? failing() : system().listFolder(p, names);
            },
            // A close the system fails closes the descriptor all the same.
            [](int fd) {
                const bool fail = fails(Kind::Close, fd);
                const int closed = system().close(fd);
                return fail ? failing() : closed;
            },
        };
        return calls;
    }
};

} // namespace FailingCalls
