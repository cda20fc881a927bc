#include "sqlite_file.h"

#include "sqlite_handle.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace SqliteFile {

bool headerIsSound(const unsigned char* h) {
    const unsigned pageSize = (unsigned(h[16]) << 8) | h[17];
    const bool sizeOk =
        pageSize == 1 || (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
    return sizeOk && (h[18] == 1 || h[18] == 2) && (h[19] == 1 || h[19] == 2) && h[21] == 64 && h[22] == 32 &&
           h[23] == 32;
}

bool hotJournal(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true; // SQLite would still try it
    char first = 0;
    const bool hot = ::pread(fd, &first, 1, 0) != 1 || first != 0;
    ::close(fd);
    return hot;
}

qint64 journaledFileSize(const QString& journal) {
    // A journal's header: 8 bytes of magic, the record count, a nonce, the file's page count before the
    // change, the sector size and the page size.
    const int fd = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    unsigned char header[28] = {};
    const bool read = ::pread(fd, header, sizeof header, 0) == sizeof header;
    ::close(fd);
    if (!read) return 0;
    return qint64(bigEndian32(header + 16)) * bigEndian32(header + 24);
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool syncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

int copyInto(int from, const QString& path, mode_t mode, const std::function<int()>& fault) {
    const QByteArray name = QFile::encodeName(path);
    const int to = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
    if (to < 0) return errno;
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    int error = fault ? fault() : 0;
    while (error == 0) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) error = errno;
            break;
        }
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                error = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        at += n;
    }
    if (error == 0 && ::fsync(to) != 0) error = errno;
    ::close(to);
    if (error != 0) ::unlink(name.constData());
    return error;
}

int copyFile(const QString& from, const QString& path, mode_t mode, const std::function<int()>& fault) {
    const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    const int error = copyInto(fd, path, mode, fault);
    ::close(fd);
    return error;
}

bool sameBytes(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 20), y = fb.read(1 << 20);
        if (x.isEmpty() || x != y) return false;
    }
    return true;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

Soundness quickCheck(sqlite3* db, QString* detail, int* code) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA main.quick_check(1)", -1, &raw, nullptr);
    Statement st(raw);
    QString found;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st.get());
        if (rc == SQLITE_ROW) {
            found = st.columnText(0);
            rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) {
        if (found == QLatin1String("ok")) return Soundness::Sound;
        // The first fault comes after a line that names the schema ("*** in database main ***").
        if (found.startsWith(QLatin1String("***")) && found.contains('\n'))
            found = found.mid(found.indexOf('\n') + 1);
        *detail = found;
        return Soundness::Damaged;
    }
    const int extended = sqlite3_extended_errcode(db);
    if (code) *code = extended;
    const int primary = extended & 0xFF;
    if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) return Soundness::Unknown;
    *detail = QString::fromUtf8(sqlite3_errmsg(db));
    return Soundness::Damaged;
}

bool soundAsItLies(const QString& path) {
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Connection db;
    db.reset(raw);
    QString detail;
    return rc == SQLITE_OK && quickCheck(db.get(), &detail) == Soundness::Sound;
}

} // namespace SqliteFile
