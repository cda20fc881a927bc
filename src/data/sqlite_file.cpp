#include "sqlite_file.h"

#include "engine_calls.h"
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
    Sys::close(fd);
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

const unsigned char JournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// A journal open to be read, as the engine reads it when it undoes it. A call that fails proves nothing of
// the journal: its error is kept (error), never taken for the journal's end.
struct JournalReader {
    int fd = -1;
    qint64 size = 0;
    int error = 0;
    quint32 sector = 0, pageSize = 0;

    explicit JournalReader(const QString& journal) {
        fd = Sys::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st {};
        if (fd < 0 || Sys::fstat(fd, &st) != 0)
            error = errno;
        else
            size = st.st_size;
    }
    ~JournalReader() {
        if (fd >= 0) Sys::close(fd);
    }
    JournalReader(const JournalReader&) = delete;
    JournalReader& operator=(const JournalReader&) = delete;

    // Reads count bytes at `at` into out: whether they were all there (a failed read keeps its error).
    bool read(void* out, qint64 count, qint64 at) {
        if (at + count > size) return false;
        const ssize_t got = Sys::pread(fd, out, size_t(count), at);
        if (got < 0) error = errno;
        return got == count;
    }

    // The first header (8 bytes of magic, the record count, the check sum's seed, the original page count,
    // the sector size and the page size), when the engine can use it: the journal's page size (0 is the
    // database's own) and sector size kept, *records and *seed those of the first segment.
    bool firstHeader(quint32 databasePageSize, quint32* originalPages, quint32* records, quint32* seed) {
        // The sector the engine assumes before it has read the first header: a shorter journal has none.
        constexpr qint64 AssumedSector = 512;
        unsigned char header[28] = {};
        if (size < AssumedSector || !read(header, sizeof header, 0) ||
            std::memcmp(header, JournalMagic, sizeof JournalMagic) != 0)
            return false;
        sector = bigEndian32(header + 20);
        pageSize = bigEndian32(header + 24);
        if (pageSize == 0) pageSize = databasePageSize; // written so by old engines
        if (!powerOfTwoWithin(sector, 32, 65536) || !powerOfTwoWithin(pageSize, 512, 65536)) return false;
        *records = bigEndian32(header + 8);
        *seed = bigEndian32(header + 12);
        *originalPages = bigEndian32(header + 16);
        return true;
    }

    // The header of the segment after `*at`, at the next sector boundary, when there is one: *at then
    // passes it, and *records and *seed are the segment's.
    bool nextHeader(qint64* at, quint32* records, quint32* seed) {
        *at = (*at + sector - 1) / sector * sector;
        unsigned char next[16] = {};
        if (*at + sector > size || !read(next, sizeof next, *at) ||
            std::memcmp(next, JournalMagic, sizeof JournalMagic) != 0)
            return false;
        *records = bigEndian32(next + 8);
        *seed = bigEndian32(next + 12);
        *at += sector;
        return true;
    }

    // The records of a segment from `*at` on, taken into h up to the first the engine would stop at (a short
    // one, one of page 0 or of the lock page, one whose check sum is wrong): whether one stopped it.
    bool takeRecords(quint32 records, quint32 seed, qint64* at, JournalHeader* h) {
        const qint64 recordSize = qint64(pageSize) + 8;
        std::vector<unsigned char> record(static_cast<size_t>(recordSize));
        // A journal written without syncs gives no count: the rest of the file is records.
        const qint64 count = records == 0xffffffffu ? (size - sector) / recordSize : qint64(records);
        for (qint64 i = 0; i < count; ++i) {
            if (!read(record.data(), recordSize, *at)) return true;
            *at += recordSize;
            const quint32 page = bigEndian32(record.data());
            if (page == 0 || page == lockPage(pageSize)) return true;
            if (page > h->originalPages) continue;
            quint32 sum = seed;
            for (qint64 k = qint64(pageSize) - 200; k > 0; k -= 200)
                sum += record[static_cast<size_t>(4 + k)];
            if (sum != bigEndian32(record.data() + 4 + pageSize)) return true;
            h->highestPageHeld = std::max(h->highestPageHeld, page);
            ++h->recordsHeld;
            // The engine writes each record back in turn: a page held twice is left as the last has it.
            if (page == 1) {
                h->holdsFirstPage = true;
                std::memcpy(h->firstPage, record.data() + 4, sizeof h->firstPage);
            }
        }
        return false;
    }
};

} // namespace

bool JournalHeader::holdsUpToOriginal() const {
    return highestPageHeld >= originalPages ||
           (highestPageHeld + 1 == originalPages && originalPages == lockPage(pageSize));
}

JournalHeader journalHeader(const QString& journal, quint32 databasePageSize) {
    JournalReader reader(journal);
    // A call that fails proves nothing of the journal: its error is told, never "no usable header".
    const auto failed = [&reader] {
        JournalHeader h;
        h.error = reader.error;
        return h;
    };
    JournalHeader h;
    quint32 records = 0, seed = 0;
    if (reader.error) return failed();
    if (!reader.firstHeader(databasePageSize, &h.originalPages, &records, &seed))
        return reader.error ? failed() : JournalHeader{};
    h.usable = true;
    h.pageSize = reader.pageSize;
    // At most 2^32 pages of 2^16 bytes: the product stays far inside 64 bits.
    h.fileSize = qint64(h.originalPages) * qint64(h.pageSize);
    qint64 at = reader.sector;
    while (!reader.takeRecords(records, seed, &at, &h) && reader.nextHeader(&at, &records, &seed)) {
    }
    return reader.error ? failed() : h;
}

namespace {

// A file system that keeps no marks, a path that is no file to look at (a link, nothing), one this user may
// not open: no mark is known, and none is told.
bool noMarkKnown(int error) {
    return error == ENOTTY || error == ENOTSUP || error == EINVAL || error == ENOSYS || error == ENOENT ||
           error == ENOTDIR || error == ELOOP || error == EACCES || error == EPERM || error == ENXIO;
}

} // namespace

Mark markOf(int fd, int* error) {
    if (error) *error = 0;
    int flags = 0;
    if (fd < 0) return Mark::None;
    if (Sys::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        if (error && !noMarkKnown(errno)) *error = errno;
        return Mark::None;
    }
    if (flags & FS_IMMUTABLE_FL) return Mark::Immutable;
    if (flags & FS_APPEND_FL) return Mark::AppendOnly;
    return Mark::None;
}

Mark markOf(const QString& path, int* error) {
    if (error) *error = 0;
    // Opened for reading only, without following a link or waiting on a pipe or device.
    const int fd = Sys::open(QFile::encodeName(path).constData(),
                             O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (error && !noMarkKnown(errno)) *error = errno;
        return Mark::None;
    }
    const Mark mark = markOf(fd, error);
    Sys::close(fd);
    return mark;
}

MarkedPaths marksOf(const QStringList& paths, SystemError* failed) {
    MarkedPaths marked;
    for (const QString& path : paths) {
        int error = 0;
        const Mark mark = markOf(path, failed ? &error : nullptr);
        if (error) {
            *failed = {error, path};
            return marked;
        }
        if (mark != Mark::None) marked.push_back({path, mark});
    }
    return marked;
}

bool exists(const QString& path, int* error) {
    struct stat st {};
    *error = 0;
    if (Sys::lstat(QFile::encodeName(path).constData(), &st) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) *error = errno;
    return false;
}

int syncFolder(const QString& path) {
    const int fd = Sys::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = Sys::fsync(fd) == 0 ? 0 : errno;
    Sys::close(fd);
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}

SystemError copyInto(int from, const QString& fromPath, const QString& path, mode_t mode,
                     const std::function<int()>& fault) {
    const QByteArray name = QFile::encodeName(path);
    const int to = Sys::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
    if (to < 0) return {errno, path};
    std::vector<char> buffer(1 << 20);
    SystemError failed{fault ? fault() : 0, path};
    // Whole reads and writes: a read gives fewer bytes only at the end of the file.
    for (off_t at = 0; !failed;) {
        const ssize_t n = Sys::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0) failed = {errno, fromPath};
        if (n <= 0) break;
        if (Sys::write(to, buffer.data(), size_t(n)) < 0) failed = {errno, path};
        at += n;
    }
    if (!failed && Sys::fsync(to) != 0) failed = {errno, path};
    // A close that fails may lose what was written.
    if (Sys::close(to) != 0 && !failed) failed = {errno, path};
    if (failed) Sys::unlink(name.constData());
    return failed;
}

SystemError copyFile(const QString& from, const QString& path, mode_t mode,
                     const std::function<int()>& fault) {
    const int fd = Sys::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {errno, from};
    const SystemError failed = copyInto(fd, from, path, mode, fault);
    Sys::close(fd);
    return failed;
}

bool sameBytes(const QString& a, const QString& b, SystemError* failed) {
    *failed = {};
    const int fa = Sys::open(QFile::encodeName(a).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fa < 0) {
        *failed = {errno, a};
        return false;
    }
    const int fb = Sys::open(QFile::encodeName(b).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fb < 0) {
        *failed = {errno, b};
        Sys::close(fa);
        return false;
    }
    struct stat sa {
    }, sb{};
    bool same = false;
    if (Sys::fstat(fa, &sa) != 0)
        *failed = {errno, a};
    else if (Sys::fstat(fb, &sb) != 0)
        *failed = {errno, b};
    else if (sa.st_size == sb.st_size) {
        std::vector<char> x(1 << 20), y(1 << 20);
        same = true;
        for (off_t at = 0; same && at < sa.st_size;) {
            const ssize_t nx = Sys::pread(fa, x.data(), x.size(), at);
            if (nx < 0) *failed = {errno, a};
            const ssize_t ny = nx < 0 ? 0 : Sys::pread(fb, y.data(), y.size(), at);
            if (ny < 0) *failed = {errno, b};
            if (nx < 0 || ny < 0 || nx != ny || nx == 0 || std::memcmp(x.data(), y.data(), size_t(nx)) != 0)
                same = false;
            at += nx;
        }
    }
    Sys::close(fa);
    Sys::close(fb);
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

SystemError failureOf(sqlite3* db, int code, const EngineCalls::Watch* watch) {
    // Any failure but the engine's own findings (damage, a full disk, a lock another holds) may be a call's.
    const int primary = code & 0xFF;
    if (watch && primary != SQLITE_OK && primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB &&
        primary != SQLITE_FULL && primary != SQLITE_BUSY && primary != SQLITE_LOCKED)
        if (const EngineCalls::Failure failed = watch->failure()) return {failed.error, failed.file};
    const int error = systemErrorOf(db, code);
    return {error, EngineCalls::fileFailedWith(error)};
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool anotherProgramWrites(int fd, int* error) {
    if (error) *error = 0;
    constexpr off_t PendingByte = 0x40000000; // SQLite's lock bytes: pending, reserved, then 510 shared
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = PendingByte;
    lock.l_len = 2 + 510;
    if (Sys::fcntl(fd, F_GETLK, &lock) != 0) {
        if (error) *error = errno;
        return false;
    }
    return lock.l_type != F_UNLCK;
}

int refusesWrites(int fd, int* error) {
    if (error) *error = 0;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (Sys::access(self.constData(), W_OK) == 0) return 0;
    if (errno == EPERM || errno == EACCES || errno == EROFS) return errno;
    if (error) *error = errno;
    return 0;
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
