#pragma once

// Files a picture path may name that a picture reader must survive.
#include "support/costly_pictures.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A BMP file that claims w x h pixels and holds none of them: only its header can be read.
inline QString headerOnlyBmp(const QString& path, qint32 w, qint32 h) {
    QByteArray b(54, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54 + quint32(w) * 3 * quint32(h));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(w));
    put32(22, quint32(h));
    put16(26, 1);
    put16(28, 24);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
    return path;
}

// A PNG file of 16 bits a channel that claims w x h pixels and holds none of them: only its header can be
// read.
inline QString headerOnlyPng16(const QString& path, quint32 w, quint32 h) {
    QByteArray header(13, '\0');
    qToBigEndian(w, header.data());
    qToBigEndian(h, header.data() + 4);
    header[8] = 16; // bits a channel
    header[9] = 6;  // red, green, blue and alpha
    costly::write(path, QByteArray("\x89PNG\r\n\x1a\n", 8) + costly::pngChunk("IHDR", header) +
                            costly::pngChunk("IDAT", {}) + costly::pngChunk("IEND", {}));
    return path;
}

inline QString emptyFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
}

// Whether a thread of this process sleeps in opening a FIFO (a reader waiting for a writer), as the kernel
// tells where each thread sleeps.
inline bool threadWaitsOnFifo() {
    bool waiting = false;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return false;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        QFile wchan(QStringLiteral("/proc/self/task/%1/wchan").arg(QLatin1String(task->d_name)));
        if (!wchan.open(QIODevice::ReadOnly)) continue;
        const QByteArray where = wchan.readAll().trimmed();
        waiting = waiting || where == "wait_for_partner" || where == "fifo_open";
    }
    ::closedir(tasks);
    return waiting;
}

// A FIFO at path, with a watchdog: opening the FIFO to read it waits for a writer, so when a thread of the
// program is found waiting so, the watchdog plays that writer and counts the reader it let go. Code that
// waits on the FIFO then fails a test instead of hanging it; code that opens it without waiting never
// meets the watchdog, however long the test takes.
class WatchedFifo {
  public:
    explicit WatchedFifo(const QString& path) : path_(QFile::encodeName(path)) {
        EXPECT_EQ(::mkfifo(path_.constData(), 0644), 0);
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!done_.wait_for(lock, std::chrono::milliseconds(50), [this] { return finished_; })) {
                if (!threadWaitsOnFifo()) continue;
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0) continue;
                ::close(fd);
                ++released_;
            }
        });
    }
    ~WatchedFifo() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        watchdog_.join();
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    // Readers found waiting on the FIFO and let go.
    int released() const { return released_; }

  private:
    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<int> released_{0};
    std::thread watchdog_;
};
