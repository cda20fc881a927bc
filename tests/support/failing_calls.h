#pragma once

#include "data/system_calls_seam.h"

#include <QByteArray>
#include <cerrno>
#include <map>
#include <sqlite3.h>

// A disk that fails one call once: the nth call of one kind (the first is 1) that the program makes itself
// (through its own file calls) or that the engine makes (through the system's layer, changed in place under
// whatever layer the program opens its files through), failed with errno error; every other call made as
// the system makes it. With n 0 nothing fails: the calls of that kind are only counted, for a sweep to know
// how far to go.
namespace FailingCalls {

enum class Kind { Open, Stat, Read, Write, Sync, Rename, Unlink, Mkdir, Owner, Truncate };
enum class By { Program, Engine };

inline const char* nameOf(Kind kind) {
    switch (kind) {
    case Kind::Open:
        return "open";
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
    }
    return "";
}

class Fault {
  public:
    Fault(By by, Kind kind, int n, int error = EIO) {
        State& s = state();
        // The methods of files opened under an earlier fault stay: such a file may still be open.
        s.calls = 0;
        s.failed = false;
        s.by = by;
        s.kind = kind;
        s.nth = n;
        s.error = error;
        s.active = true;
        if (by == By::Program) {
            SystemCalls::replaceTable(programTable());
        } else {
            system_ = sqlite3_vfs_find(nullptr);
            real_ = *system_;
            s.real = &real_;
            system_->xOpen = engineOpen;
            system_->xDelete = engineDelete;
            system_->xAccess = engineAccess;
        }
    }
    ~Fault() {
        state().active = false;
        if (state().by == By::Program)
            SystemCalls::replaceTable(SystemCalls::systemTable());
        else {
            system_->xOpen = real_.xOpen;
            system_->xDelete = real_.xDelete;
            system_->xAccess = real_.xAccess;
        }
    }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;

    // The calls of the kind made so far, and whether the one to fail was made (and failed).
    static int calls() { return state().calls; }
    static bool failed() { return state().failed; }

  private:
    struct State {
        By by = By::Program;
        Kind kind = Kind::Open;
        int nth = 0, error = EIO, calls = 0;
        bool failed = false, active = false;
        sqlite3_vfs* real = nullptr;
        // The methods of the engine's files: the real ones of each kind of file, and ours in their place.
        std::map<const sqlite3_io_methods*, sqlite3_io_methods> ours;
        std::map<const sqlite3_io_methods*, const sqlite3_io_methods*> realOf;
    };
    static State& state() {
        static State s;
        return s;
    }
    // Whether this call of the kind is the one to fail (errno then set).
    static bool fails(Kind kind) {
        State& s = state();
        if (!s.active || s.kind != kind) return false;
        if (++s.calls != s.nth) return false;
        s.failed = true;
        errno = s.error;
        return true;
    }

    static const SystemCalls::Table& programTable() {
        using SystemCalls::systemTable;
        static const SystemCalls::Table table{
            [](const char* p, int f, mode_t m) {
                return fails(Kind::Open) ? -1 : systemTable().open(p, f, m);
            },
            [](int d, const char* p, int f, mode_t m) {
                return fails(Kind::Open) ? -1 : systemTable().openat(d, p, f, m);
            },
            [](const char* p, struct stat* st) { return fails(Kind::Stat) ? -1 : systemTable().stat(p, st); },
            [](const char* p, struct stat* st) {
                return fails(Kind::Stat) ? -1 : systemTable().lstat(p, st);
            },
            [](int fd, struct stat* st) { return fails(Kind::Stat) ? -1 : systemTable().fstat(fd, st); },
            [](int fd, void* b, size_t c, off_t o) -> ssize_t {
                return fails(Kind::Read) ? -1 : systemTable().pread(fd, b, c, o);
            },
            [](int fd, const void* b, size_t c) -> ssize_t {
                return fails(Kind::Write) ? -1 : systemTable().write(fd, b, c);
            },
            [](int fd) { return fails(Kind::Sync) ? -1 : systemTable().fsync(fd); },
            [](const char* a, const char* b) {
                return fails(Kind::Rename) ? -1 : systemTable().rename(a, b);
            },
            [](const char* p) { return fails(Kind::Unlink) ? -1 : systemTable().unlink(p); },
            [](const char* p, mode_t m) { return fails(Kind::Mkdir) ? -1 : systemTable().mkdir(p, m); },
            [](const char* p) { return fails(Kind::Unlink) ? -1 : systemTable().rmdir(p); },
            [](int fd, uid_t u, gid_t g) { return fails(Kind::Owner) ? -1 : systemTable().fchown(fd, u, g); },
            [](int fd, mode_t m) { return fails(Kind::Owner) ? -1 : systemTable().fchmod(fd, m); },
            [](int fd, off_t l) { return fails(Kind::Truncate) ? -1 : systemTable().ftruncate(fd, l); },
        };
        return table;
    }

    // The engine's calls, failed as the system's layer answers a call the system failed.
    static const sqlite3_io_methods* realOf(sqlite3_file* f) { return state().realOf.at(f->pMethods); }
    static int engineRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 at) {
        if (fails(Kind::Read))
            return state().error == EIO || state().error == ENXIO ? SQLITE_IOERR_CORRUPTFS
                                                                  : SQLITE_IOERR_READ;
        return realOf(f)->xRead(f, out, amount, at);
    }
    static int engineWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 at) {
        if (fails(Kind::Write)) return SQLITE_IOERR_WRITE;
        return realOf(f)->xWrite(f, in, amount, at);
    }
    static int engineTruncate(sqlite3_file* f, sqlite3_int64 size) {
        if (fails(Kind::Truncate)) return SQLITE_IOERR_TRUNCATE;
        return realOf(f)->xTruncate(f, size);
    }
    static int engineSync(sqlite3_file* f, int flags) {
        if (fails(Kind::Sync)) return SQLITE_IOERR_FSYNC;
        return realOf(f)->xSync(f, flags);
    }
    static int engineFileSize(sqlite3_file* f, sqlite3_int64* size) {
        if (fails(Kind::Stat)) return SQLITE_IOERR_FSTAT;
        return realOf(f)->xFileSize(f, size);
    }
    static int engineOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags,
                          int* outFlags) {
        State& s = state();
        int rc = SQLITE_OK;
        if (fails(Kind::Open)) {
            // The system's layer opens a database it failed to open to be written for reading only.
            if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || (flags & SQLITE_OPEN_READWRITE) == 0)
                return SQLITE_CANTOPEN;
            const int error = errno;
            rc = s.real->xOpen(vfs, name, f,
                               (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY,
                               outFlags);
            errno = error;
        } else
            rc = s.real->xOpen(vfs, name, f, flags, outFlags);
        if (rc != SQLITE_OK || !f->pMethods) return rc;
        const sqlite3_io_methods* real = f->pMethods;
        if (s.realOf.count(real)) return rc; // ours already
        auto [at, made] = s.ours.try_emplace(real, *real);
        if (made) {
            at->second.xRead = engineRead;
            at->second.xWrite = engineWrite;
            at->second.xTruncate = engineTruncate;
            at->second.xSync = engineSync;
            at->second.xFileSize = engineFileSize;
            s.realOf[&at->second] = real;
        }
        f->pMethods = &at->second;
        return rc;
    }
    static int engineDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
        if (fails(Kind::Unlink)) return SQLITE_IOERR_DELETE;
        return state().real->xDelete(vfs, name, syncDir);
    }
    static int engineAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
        if (fails(Kind::Stat)) return SQLITE_IOERR_ACCESS;
        return state().real->xAccess(vfs, name, flags, out);
    }

    sqlite3_vfs* system_ = nullptr;
    sqlite3_vfs real_{};
};

} // namespace FailingCalls
