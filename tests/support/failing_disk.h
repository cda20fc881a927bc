#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sqlite3.h>

// A disk that fails to read part of one file (bad blocks): every read the engine makes of the file that
// touches bytes [from, to) fails as the system's own layer fails a read the disk refused (errno error: EIO
// unless told another; SQLITE_IOERR_CORRUPTFS for EIO and ENXIO, as that layer answers them, else
// SQLITE_IOERR_READ), for as long as this lives. Or only the nth read the engine makes of the file (the first
// is 1), once: a read that fails and would pass when made again. The file may not exist yet (a copy a
// recovery makes): it is named by its path, in a folder whose links are resolved as far as it exists. Only
// the reads of connections that opened it to read it alone may fail (ReadOnly: a check beside the program's
// own connection). The system's layer is changed in place, under whatever layer the program opens its files
// through, for the files opened while this lives; reads made without the engine (the program's own) are not
// failed.
class FailingReads {
  public:
    enum class Opened { Any, ReadOnly };
    FailingReads(const QString& path, qint64 from, qint64 to = INT64_MAX, int error = EIO,
                 Opened opened = Opened::Any) {
        start(path, error, opened);
        state().from = from;
        state().to = to;
    }
    struct Nth {
        int n;
    };
    FailingReads(const QString& path, Nth nth, int error = EIO, Opened opened = Opened::Any) {
        start(path, error, opened);
        state().nth = nth.n;
    }
    ~FailingReads() {
        system_->xOpen = state().realOpen;
        state().name.clear();
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // Reads that failed so far, and reads the engine made of the file so far (failed or not).
    static int failed() { return state().failed; }
    static int reads() { return state().reads; }

  private:
    using Open = int (*)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*);
    // What the system's layer, changed in place, reaches while this lives.
    struct Fault {
        QByteArray name; // the file, as the engine names it ("" once this is gone)
        qint64 from = INT64_MAX, to = INT64_MAX;
        int nth = 0;
        int error = EIO;
        bool readOnly = false;
        int failed = 0, reads = 0;
        Open realOpen = nullptr;
    };
    // And the methods of the files it opened, which outlive it: the real ones, but for the reads.
    struct State : Fault {
        const sqlite3_io_methods* realMethods = nullptr;
        sqlite3_io_methods methods{};
    };
    static State& state() {
        static State state;
        return state;
    }
    void start(const QString& path, int error, Opened opened) {
        system_ = sqlite3_vfs_find(nullptr);
        static_cast<Fault&>(state()) = Fault{};
        state().name = QFile::encodeName(resolved(path));
        state().error = error;
        state().readOnly = opened == Opened::ReadOnly;
        state().realOpen = system_->xOpen;
        system_->xOpen = failingOpen;
    }
    // The path as the engine names the file: every link resolved along the part that exists.
    static QString resolved(const QString& path) {
        const QFileInfo info(path);
        if (info.exists()) return info.canonicalFilePath();
        const QString folder = info.absolutePath();
        if (folder == path) return path;
        return QDir(resolved(folder)).filePath(info.fileName());
    }
    static int failingRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 at) {
        State& s = state();
        if (s.name.isEmpty()) return s.realMethods->xRead(f, out, amount, at);
        const int read = ++s.reads;
        if (read == s.nth || (at < s.to && at + amount > s.from)) {
            ++s.failed;
            errno = s.error;
            return s.error == EIO || s.error == ENXIO ? SQLITE_IOERR_CORRUPTFS : SQLITE_IOERR_READ;
        }
        return s.realMethods->xRead(f, out, amount, at);
    }
    static int failingOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags,
                           int* outFlags) {
        State& s = state();
        const int rc = s.realOpen(vfs, name, f, flags, outFlags);
        if (rc != SQLITE_OK || !name || !f->pMethods || s.name != name) return rc;
        if (s.readOnly && (flags & SQLITE_OPEN_READONLY) == 0) return rc;
        s.realMethods = f->pMethods;
        s.methods = *f->pMethods;
        s.methods.xRead = failingRead;
        f->pMethods = &s.methods;
        return rc;
    }

    sqlite3_vfs* system_ = nullptr;
};
