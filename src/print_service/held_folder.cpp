#include "held_folder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file inside a held folder that its copy of the program keeps a lock on, and writes its process's number
// into once it holds it.
const QString HolderFile = QStringLiteral("held");

QString prefixOf(HeldFolder::Kind kind) {
    return kind == HeldFolder::Kind::Relay ? QStringLiteral("tavorindela-relay-")
                                           : QStringLiteral("tavorindela-printout-");
}

} // namespace

HeldFolder::HeldFolder(Kind kind, const QString& base) {
    if (base.isEmpty()) return;
    QByteArray made = QFile::encodeName(QDir(base).filePath(prefixOf(kind) + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(made.data())) return;
    path_ = QFile::decodeName(made);
    // The lock is taken before the file says whose it is: a folder whose file is still empty is being made.
    const QByteArray holder = QFile::encodeName(filePath(HolderFile));
    lock_ = ::open(holder.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0 ||
        ::write(lock_, pid.constData(), static_cast<size_t>(pid.size())) != pid.size()) {
        remove();
    }
}

HeldFolder::~HeldFolder() {
    remove();
}

QString HeldFolder::filePath(const QString& name) const {
    return QDir(path_).filePath(name);
}

void HeldFolder::remove() {
    if (!path_.isEmpty()) QDir(path_).removeRecursively();
    path_.clear();
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

void HeldFolder::removeLeftOnes() {
    QStringList bases{QDir::tempPath(), QStringLiteral("/tmp")};
    bases.removeDuplicates();
    for (const QString& base : bases) {
        const QFileInfoList found = QDir(base).entryInfoList(
            {prefixOf(Kind::Relay) + QLatin1Char('*'), prefixOf(Kind::Printout) + QLatin1Char('*')},
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& folder : found) {
            if (folder.isSymLink() || folder.ownerId() != ::getuid()) continue;
            const QByteArray holder = QFile::encodeName(QDir(folder.filePath()).filePath(HolderFile));
            const int lock = ::open(holder.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (lock < 0) continue;
            // The lock free, and the file saying a copy once held it: that copy ended. It is held here while
            // the folder goes, so that another copy's clean-up leaves it alone.
            struct stat held {};
            if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && ::fstat(lock, &held) == 0 && held.st_size > 0)
                QDir(folder.filePath()).removeRecursively();
            ::close(lock);
        }
    }
}
