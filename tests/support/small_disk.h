#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>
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
