#include "pdf_file.h"

#include "data/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the PDF writer gives at once is written in pieces of this size: a call of the system for each of
// its many small writes would be slow.
constexpr qsizetype Piece = 64 * 1024;

// The most links a chain may pass through, as the system itself follows them.
constexpr int MostLinks = 40;

// The file the chain of links from `path` ends at: `path` itself when it is no link. Each link's target is
// read as it stands, a relative one against the folder of the link that names it (the folders on the way are
// left to the system, which follows their own links). Empty when the chain goes round or ends at nothing, or
// when a link on the way cannot be read: then error is the system's errno value (0 for the first two).
QByteArray chainEnd(const QByteArray& path, int* error) {
    *error = 0;
    QByteArray at = path;
    for (int links = 0; links <= MostLinks; ++links) {
        struct stat info;
        if (::lstat(at.constData(), &info) != 0) {
            if (links == 0) return at;
            if (errno != ENOENT) *error = errno;
            return QByteArray();
        }
        if (!S_ISLNK(info.st_mode)) return at;
        QByteArray target(static_cast<qsizetype>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(at.constData(), target.data(), static_cast<size_t>(target.size()));
        if (length <= 0 || length >= target.size()) {
            *error = length < 0 ? errno : ENAMETOOLONG;
            return QByteArray();
        }
        target.truncate(length);
        if (!target.startsWith('/')) {
            const qsizetype slash = at.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : at.left(slash + 1));
        }
        at = target;
    }
    return QByteArray();
}

} // namespace

PdfFile::PdfFile(const QString& path) : path_(path) {}

PdfFile::~PdfFile() {
    discard();
}

bool PdfFile::start() {
    discard();
    error_ = 0;
    brokenLink_ = false;
    // A link chosen is written through, as an open file would be, not replaced: the file it leads to, through
    // every link on the way, takes the document.
    int error = 0;
    const QByteArray chosen = chainEnd(QFile::encodeName(path_), &error);
    if (chosen.isEmpty()) {
        // A link on the way that cannot be read is told as what stopped it, like any other failure.
        if (error)
            keep(error);
        else
            brokenLink_ = true;
        return false;
    }
    target_ = QFile::decodeName(chosen);
    struct stat before;
    const bool replaces = ::stat(chosen.constData(), &before) == 0;
    if (replaces && ::access(chosen.constData(), W_OK) != 0) {
        keep(errno);
        return false;
    }
    const QFileInfo info(target_);
    // A name of its own beside the chosen one: the rename at the end stays on the same disk.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        written_ =
            QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                              QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36));
        fd_ = ::open(written_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        keep(errno);
        written_.clear();
        return false;
    }
    if (replaces) ::fchmod(fd_, before.st_mode & 07777);
    buffer_.reserve(Piece);
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 PdfFile::writeData(const char* data, qint64 length) {
    if (error_ || fd_ < 0) return -1;
    buffer_.append(data, length);
    if (buffer_.size() >= Piece && !writeBuffer()) return -1;
    return length;
}

bool PdfFile::writeBuffer() {
    const char* at = buffer_.constData();
    qsizetype left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            keep(n < 0 ? errno : EIO);
            return false;
        }
        at += n;
        left -= n;
    }
    buffer_.resize(0);
    return true;
}

bool PdfFile::commit() {
    if (fd_ < 0) return false;
    bool done = error_ == 0 && writeBuffer();
    // A disk that takes writes into its cache may refuse them only now.
    if (done && ::fsync(fd_) != 0 && errno != EINVAL) {
        keep(errno);
        done = false;
    }
    if (::close(fd_) != 0 && done) {
        keep(errno);
        done = false;
    }
    fd_ = -1;
    if (done && ::rename(written_.constData(), QFile::encodeName(target_).constData()) != 0) {
        keep(errno);
        done = false;
    }
    if (done) written_.clear();
    discard();
    return done;
}

void PdfFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!written_.isEmpty()) ::unlink(written_.constData());
    written_.clear();
    buffer_.clear();
    if (isOpen()) QIODevice::close();
}

void PdfFile::keep(int error) {
    if (!error_) error_ = error;
}

int PdfFile::failure() const {
    if (brokenLink_) return PrintErrNo::FileLinkBroken;
    switch (error_) {
    case 0:
        return 0;
    case ENOSPC:
    case EDQUOT:
        return PrintErrNo::FileDiskFull;
    case ENOENT:
    case ENOTDIR:
        return PrintErrNo::FileFolderGone;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return PrintErrNo::FileNotWritable;
    default:
        return PrintErrNo::FileDeviceError;
    }
}
