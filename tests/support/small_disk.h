#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A filesystem mounted over a folder for one test and taken away with it; null where this machine does not
// let the test mount (not the superuser, or no right to mount in its namespace).
class Mounted {
  public:
    ~Mounted() { ::umount2(path_.constData(), MNT_DETACH); }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;

    // An empty disk of the given size.
    static std::unique_ptr<Mounted> smallDisk(const QString& folder, qint64 bytes) {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0)
            return nullptr;
        return std::unique_ptr<Mounted>(new Mounted(folder));
    }
    // An empty disk whose file system maps a file's blocks by pointers (ext2, blocks of 1 KB: a file longer
    // than 12 + 256 blocks takes a double-indirect block), made in the file image of that size and mounted
    // over folder; null where this machine cannot make one (no mke2fs) or mount it (no loop device).
    static std::unique_ptr<Mounted> blockMapped(const QString& folder, const QString& image, qint64 bytes) {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) return nullptr;
        file.close();
        auto run = [](const QString& program, const QStringList& arguments) {
            QProcess p;
            p.start(program, arguments);
            if (!p.waitForFinished(60000)) p.kill();
            return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        if (!run("mke2fs", {"-q", "-F", "-t", "ext2", "-b", "1024", "-m", "0", "-N", "4096", image}) ||
            !run("mount", {"-o", "loop", image, folder}))
            return nullptr;
        return std::unique_ptr<Mounted>(new Mounted(folder));
    }
    // The folder again, read-only from now on for whoever looks it up by its path; files already open
    // stay as they were opened.
    static std::unique_ptr<Mounted> readOnly(const QString& folder) {
        const QByteArray path = QFile::encodeName(folder);
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) return nullptr;
        auto mounted = std::unique_ptr<Mounted>(new Mounted(folder));
        if (::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return nullptr;
        return mounted;
    }

  private:
    explicit Mounted(const QString& folder) : path_(QFile::encodeName(folder)) {}
    QByteArray path_;
};

// Writes into path until the disk has no room left.
inline void fillTheDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
}

// The room a program may use on the disk that holds path, in bytes.
inline qint64 freeRoom(const QString& path) {
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(path).constData(), &vfs) != 0) return -1;
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

// Another program's files, which take the room on a disk of blocks of 1 KB (Mounted::blockMapped) down to an
// exact figure: files of 12 blocks, which take no block of pointers, and of 1 block.
class OtherProgramsFiles {
  public:
    explicit OtherProgramsFiles(const QString& folder) : folder_(folder) { QDir().mkpath(folder); }

    // Adds or removes files until exactly that much room is free beside them; false where it cannot.
    bool leaveFree(qint64 room) {
        constexpr qint64 Block = 1024, Large = 12 * Block;
        for (int step = 0; step < 100000; ++step) {
            const qint64 free = freeRoom(folder_);
            if (free < 0) return false;
            if (free == room) return true;
            if (free > room) {
                if (!add(free - room >= Large ? Large : Block) && freeRoom(folder_) > room) return false;
            } else if (!remove(room - free >= Large && !large_.isEmpty())) {
                return false;
            }
        }
        return false;
    }

  private:
    bool add(qint64 bytes) {
        const QString path = QDir(folder_).filePath(QString::number(++made_));
        QFile f(path);
        const bool whole =
            f.open(QIODevice::WriteOnly) && f.write(QByteArray(bytes, 'x')) == bytes && f.flush();
        f.close();
        if (!whole) {
            QFile::remove(path);
            return false;
        }
        (bytes > 1024 ? large_ : small_).push_back(path);
        return true;
    }
    bool remove(bool large) {
        QStringList& from = large || small_.isEmpty() ? large_ : small_;
        if (from.isEmpty()) return false;
        const bool removed = QFile::remove(from.takeLast());
        return removed;
    }

    QString folder_;
    QStringList large_, small_;
    int made_ = 0;
};
