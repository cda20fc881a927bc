#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// A file or folder the system lets nobody change (chattr +i), or only add to (chattr +a: flag FS_APPEND_FL),
// for as long as the mark lives, where the machine lets the test set it (the superuser on a filesystem that
// keeps the mark). The file is looked at through a descriptor of its own: in a process that has the catalogue
// open, call it only while no transaction is open (closing a second descriptor of the file drops the
// engine's locks on it).
class Immutable {
  public:
    explicit Immutable(const QString& path, int flag = FS_IMMUTABLE_FL) : path_(path), flag_(flag) {
        set_ = mark(true);
    }
    ~Immutable() { lift(); }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    explicit operator bool() const { return set_; }
    // Takes the mark away before the end of the test.
    void lift() {
        if (set_) mark(false);
        set_ = false;
    }

  private:
    bool mark(bool on) const {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | flag_ : flags & ~flag_;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString path_;
    int flag_;
    bool set_ = false;
};
