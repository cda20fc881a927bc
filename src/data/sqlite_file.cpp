#include "sqlite_file.h"

#include "read_ahead.h"
#include "sqlite_handle.h"
#include "system_calls.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Sys = SystemCalls;

namespace SqliteFile {

bool headerIsSound(const unsigned char* h) {
    const unsigned pageSize = (unsigned(h[16]) << 8) | h[17];
    const bool sizeOk =
        pageSize == 1 || (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
    return sizeOk && (h[18] == 1 || h[18] == 2) && (h[19] == 1 || h[19] == 2) && h[21] == 64 && h[22] == 32 &&
           h[23] == 32;
}

JournalState journalState(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    JournalState state;
    struct stat st {};
    if (Sys::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) state.error = errno;
        return state;
    }
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return state;
    state.found = true;
    const int fd = Sys::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        state.error = errno;
        return state;
    }
    char first = 0;
    const ssize_t got = Sys::pread(fd, &first, 1, 0);
    if (got < 0)
        state.error = errno;
    else
        // Cut short to nothing meanwhile, it is no journal to undo.
        state.hot = got == 1 && first != 0;
    ::close(fd);
    return state;
}

bool hotJournal(const QString& path) {
    const JournalState state = journalState(path);
    return state.hot || (state.found && state.error != 0);
}

namespace {

// A power of two from low to high.
bool powerOfTwoWithin(quint32 n, quint32 low, quint32 high) {
    return n >= low && n <= high && (n & (n - 1)) == 0;
}

} // namespace

quint32 pageSizeOf(const unsigned char* header) {
    // 1 stands for 65,536, which two bytes cannot hold.
    const quint32 size = (quint32(header[16]) << 8) | (quint32(header[17]) << 16);
    return powerOfTwoWithin(size, 512, 65536) ? size : 4096;
}

namespace {

// The page that holds the byte the engine locks (at 1 GiB): never written, never journaled.
quint32 lockPage(quint32 pageSize) {
    return 0x40000000u / pageSize + 1;
}

} // namespace

bool JournalHeader::holdsUpToOriginal() const {
    return highestPageHeld >= originalPages ||
           (highestPageHeld + 1 == originalPages && originalPages == lockPage(pageSize));
}

JournalHeader journalHeader(const QString& journal, quint32 databasePageSize) {
    static const unsigned char Magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    // The sector the engine assumes before it has read the first header: a shorter journal has none.
    constexpr qint64 AssumedSector = 512;
    // A call that fails proves nothing of the journal: its error is told, never "no usable header".
    JournalHeader failed;
    const int fd = Sys::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        failed.error = errno;
        return failed;
    }
    struct stat st {};
    unsigned char header[28] = {};
    if (Sys::fstat(fd, &st) != 0) failed.error = errno;
    const ssize_t got =
        failed.error || st.st_size < AssumedSector ? 0 : Sys::pread(fd, header, sizeof header, 0);
    if (got < 0) failed.error = errno;
    if (failed.error) {
        ::close(fd);
        return failed;
    }
    const bool read =
        st.st_size >= AssumedSector && got == sizeof header && std::memcmp(header, Magic, sizeof Magic) == 0;
    // 8 bytes of magic, the record count, the check sum's seed, the original page count, the sector size and
    // the page size.
    const quint32 sector = bigEndian32(header + 20);
    quint32 pageSize = bigEndian32(header + 24);
    if (pageSize == 0) pageSize = databasePageSize; // written so by old engines
    if (!read || !powerOfTwoWithin(sector, 32, 65536) || !powerOfTwoWithin(pageSize, 512, 65536)) {
        ::close(fd);
        return {};
    }
    JournalHeader h;
    h.usable = true;
    h.pageSize = pageSize;
    h.originalPages = bigEndian32(header + 16);
    // At most 2^32 pages of 2^16 bytes: the product stays far inside 64 bits.
    h.fileSize = qint64(h.originalPages) * qint64(pageSize);

    const qint64 size = st.st_size, recordSize = qint64(pageSize) + 8;
    std::vector<unsigned char> record(static_cast<size_t>(recordSize));
    quint32 records = bigEndian32(header + 8), seed = bigEndian32(header + 12);
    qint64 at = sector;
    for (bool first = true;; first = false) {
        if (!first) {
            // The next segment's header, at the next sector boundary.
            at = (at + sector - 1) / sector * sector;
            unsigned char next[16] = {};
            if (at + sector > size) break;
            const ssize_t got = Sys::pread(fd, next, sizeof next, at);
            if (got < 0) {
                failed.error = errno;
                break;
            }
            if (got != sizeof next || std::memcmp(next, Magic, sizeof Magic) != 0) break;
            records = bigEndian32(next + 8);
            seed = bigEndian32(next + 12);
            at += sector;
        }
        // A journal written without syncs gives no count: the rest of the file is records.
        const qint64 count = records == 0xffffffffu ? (size - sector) / recordSize : qint64(records);
        bool stopped = false;
        for (qint64 i = 0; i < count && !stopped; ++i) {
            const ssize_t got = at + recordSize > size ? 0 : Sys::pread(fd, record.data(), record.size(), at);
            if (got < 0) failed.error = errno;
            if (got != recordSize) {
                stopped = true;
                break;
            }
            at += recordSize;
            const quint32 page = bigEndian32(record.data());
            if (page == 0 || page == lockPage(pageSize)) {
                stopped = true;
            } else if (page <= h.originalPages) {
                quint32 sum = seed;
                for (qint64 k = qint64(pageSize) - 200; k > 0; k -= 200)
                    sum += record[static_cast<size_t>(4 + k)];
                if (sum != bigEndian32(record.data() + 4 + pageSize))
                    stopped = true;
                else {
                    h.highestPageHeld = std::max(h.highestPageHeld, page);
                    ++h.recordsHeld;
                    // The engine writes each record back in turn: a page held twice is left as the last has it.
                    if (page == 1) {
                        h.holdsFirstPage = true;
                        std::memcpy(h.firstPage, record.data() + 4, sizeof h.firstPage);
                    }
                }
            }
        }
        if (stopped) break;
    }
    ::close(fd);
    return failed.error ? failed : h;
}

Mark markOf(int fd) {
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return Mark::None;
    if (flags & FS_IMMUTABLE_FL) return Mark::Immutable;
    if (flags & FS_APPEND_FL) return Mark::AppendOnly;
    return Mark::None;
}

Mark markOf(const QString& path) {
    // Opened for reading only, without following a link or waiting on a pipe or device.
    const int fd = Sys::open(QFile::encodeName(path).constData(),
                             O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return Mark::None;
    const Mark mark = markOf(fd);
    ::close(fd);
    return mark;
}

MarkedPaths marksOf(const QStringList& paths) {
    MarkedPaths marked;
    for (const QString& path : paths)
        if (const Mark mark = markOf(path); mark != Mark::None) marked.push_back({path, mark});
    return marked;
}

bool exists(const QString& path) {
    struct stat st {};
    return Sys::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

int syncFolder(const QString& path) {
    const int fd = Sys::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = Sys::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}

int copyInto(int from, const QString& path, mode_t mode, const std::function<int()>& fault) {
    const QByteArray name = QFile::encodeName(path);
    const int to = Sys::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
    if (to < 0) return errno;
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    int error = fault ? fault() : 0;
    while (error == 0) {
        const ssize_t n = Sys::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) error = errno;
            break;
        }
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = Sys::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                error = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        at += n;
    }
    if (error == 0 && Sys::fsync(to) != 0) error = errno;
    ::close(to);
    if (error != 0) Sys::unlink(name.constData());
    return error;
}

int copyFile(const QString& from, const QString& path, mode_t mode, const std::function<int()>& fault) {
    const int fd = Sys::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    const int error = copyInto(fd, path, mode, fault);
    ::close(fd);
    return error;
}

bool sameBytes(const QString& a, const QString& b, int* error) {
    *error = 0;
    const int fa = Sys::open(QFile::encodeName(a).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fa < 0) {
        *error = errno;
        return false;
    }
    const int fb = Sys::open(QFile::encodeName(b).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fb < 0) {
        *error = errno;
        ::close(fa);
        return false;
    }
    struct stat sa {
    }, sb{};
    bool same = false;
    if (Sys::fstat(fa, &sa) != 0 || Sys::fstat(fb, &sb) != 0)
        *error = errno;
    else if (sa.st_size == sb.st_size) {
        std::vector<char> x(1 << 20), y(1 << 20);
        same = true;
        for (off_t at = 0; same && at < sa.st_size;) {
            const ssize_t nx = Sys::pread(fa, x.data(), x.size(), at);
            const ssize_t ny = nx < 0 ? 0 : Sys::pread(fb, y.data(), y.size(), at);
            if (nx < 0 || ny < 0) {
                *error = errno;
                same = false;
            } else if (nx != ny || nx == 0 || std::memcmp(x.data(), y.data(), size_t(nx)) != 0)
                same = false;
            at += nx;
        }
    }
    ::close(fa);
    ::close(fb);
    return same;
}

int systemErrorOf(sqlite3* db, int code) {
    // Only an input/output error, or an open that failed, is the system's: a read the disk failed reaches the
    // engine as one through the program's layer, which keeps the system's error where the engine did not ask
    // it. Damage is damage: the errors of reads that failed before it are no cause of it.
    const int primary = code & 0xFF;
    if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN) return 0;
    const int error = db ? sqlite3_system_errno(db) : 0;
    if (primary == SQLITE_CANTOPEN) return error;
    return error != 0 ? error : ReadAhead::failedReads(db).lastError;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool anotherProgramWrites(int fd) {
    constexpr off_t PendingByte = 0x40000000; // SQLite's lock bytes: pending, reserved, then 510 shared
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = PendingByte;
    lock.l_len = 2 + 510;
    return ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

int refusesWrites(int fd) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::faccessat(AT_FDCWD, self.constData(), W_OK, AT_EACCESS) == 0) return 0;
    return errno == EPERM || errno == EACCES || errno == EROFS ? errno : 0;
}

Soundness quickCheck(sqlite3* db, int* code, QString* found) {
    // A page the disk failed to give is no damage found: the check could not read the file.
    const int failedBefore = ReadAhead::failedReads(db).count;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA main.quick_check(1)", -1, &raw, nullptr);
    Statement st(raw);
    QString first;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st.get());
        if (rc == SQLITE_ROW) {
            first = st.columnText(0);
            rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) {
        if (first == QLatin1String("ok")) return Soundness::Sound;
        if (ReadAhead::failedReads(db).count > failedBefore) {
            if (code) *code = SQLITE_IOERR_READ;
            return Soundness::Unknown;
        }
        if (found) *found = first;
        return Soundness::Damaged;
    }
    const int extended = sqlite3_extended_errcode(db);
    if (code) *code = extended;
    const int primary = extended & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Soundness::Damaged : Soundness::Unknown;
}

qint64 queryNumber(sqlite3* db, const char* sql, int* rc) {
    int result = SQLITE_OK;
    if (!rc) rc = &result;
    sqlite3_stmt* raw = nullptr;
    *rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement st(raw);
    if (*rc != SQLITE_OK) return -1;
    *rc = sqlite3_step(st.get());
    if (*rc != SQLITE_ROW) return -1;
    *rc = SQLITE_OK;
    return st.columnInt64(0);
}

int openAsItLies(const QString& path, Connection* db) {
    // An immutable file is read without locks, and without looking for a journal or a log beside it.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
    sqlite3* raw = nullptr;
    // Through the program's layer, which tells a read the disk fails as one.
    const int rc =
        sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, ReadAhead::vfsName());
    db->reset(raw);
    return rc;
}

} // namespace SqliteFile
