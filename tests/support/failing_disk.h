#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>

// A disk that fails to read part of one file (bad blocks): every read the engine makes of the file that
// touches bytes [from, to) fails as the system's own layer fails a read the disk refused with EIO (errno EIO,
// SQLITE_IOERR_CORRUPTFS), for as long as this lives. The system's layer is changed in place, under whatever
// layer the program opens its files through; reads made without the engine (the program's own) are not
// failed.
class FailingReads {
  public:
    FailingReads(const QString& path, qint64 from, qint64 to = INT64_MAX) {
        name_() = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        failed_() = 0;
        from_() = from;
        to_() = to;
        system_ = sqlite3_vfs_find(nullptr);
        open_ = system_->xOpen;
        realOpen_() = open_;
        system_->xOpen = failingOpen;
    }
    ~FailingReads() {
        system_->xOpen = open_;
        name_().clear();
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // Reads that failed so far.
    static int failed() { return failed_(); }

  private:
    using Open = int (*)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*);
    static QByteArray& name_() {
        static QByteArray name;
        return name;
    }
    static qint64& from_() {
        static qint64 from = 0;
        return from;
    }
    static qint64& to_() {
        static qint64 to = 0;
        return to;
    }
    static int& failed_() {
        static int failed = 0;
        return failed;
    }
    static Open& realOpen_() {
        static Open open = nullptr;
        return open;
    }
    static const sqlite3_io_methods*& realMethods_() {
        static const sqlite3_io_methods* methods = nullptr;
        return methods;
    }
    static sqlite3_io_methods& methods_() {
        static sqlite3_io_methods methods{};
        return methods;
    }
    static int failingRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 at) {
        if (!name_().isEmpty() && at < to_() && at + amount > from_()) {
            ++failed_();
            errno = EIO;
            return SQLITE_IOERR_CORRUPTFS;
        }
        return realMethods_()->xRead(f, out, amount, at);
    }
    static int failingOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags,
                           int* outFlags) {
        const int rc = realOpen_()(vfs, name, f, flags, outFlags);
        if (rc != SQLITE_OK || !name || !f->pMethods || name_() != name) return rc;
        // The system's file keeps its methods, but for its reads.
        realMethods_() = f->pMethods;
        methods_() = *f->pMethods;
        methods_().xRead = failingRead;
        f->pMethods = &methods_();
        return rc;
    }

    sqlite3_vfs* system_ = nullptr;
    Open open_ = nullptr;
};
