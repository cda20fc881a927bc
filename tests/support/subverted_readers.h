#pragma once

// The program's readers given the tests' subverted decoder (tests/fakes/subverted_decoder.cpp) among their
// image format plugins, for the tests that read its files in their own process.

#include "pictures/picture_file.h"
#include "pictures/picture_file_seam.h"
#include "support/hang_watch.h"
#include "support/picture_readers.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

// The test must be built with SUBVERTED_PLUGINS, the folder of the subverted decoder's plugin.
//
// The test's process, and the readers it starts, find the subverted decoder among their plugins from its
// start: a read checks the format its reader names against those its own image library knows, which it learns
// once. The decoder reads no file but its own, which begin with its signature.
inline const bool subvertedDecoderFound = [] {
    const QByteArray path = qgetenv("QT_PLUGIN_PATH");
    qputenv("QT_PLUGIN_PATH", QByteArray(SUBVERTED_PLUGINS) + (path.isEmpty() ? QByteArray() : ":" + path));
    return true;
}();

// A file of the subverted decoder's at path, asking what.
inline QString subvertedFile(const QString& path, const QByteArray& what) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write("SUBVERTED " + what + '\n');
    return path;
}

// While it lives, the readers of a read have within on the clock to answer it, all together.
class ReadersAnswerWithin {
  public:
    explicit ReadersAnswerWithin(std::chrono::milliseconds within) {
        PictureFile::Seam::setReadWithin(within);
    }
    ~ReadersAnswerWithin() { PictureFile::Seam::setReadWithin(); }
    ReadersAnswerWithin(const ReadersAnswerWithin&) = delete;
    ReadersAnswerWithin& operator=(const ReadersAnswerWithin&) = delete;
};

// Watches, while it lives, that the reads of the file at path end by themselves: once a minute (HangWatch)
// has passed, it kills every reader of this process that holds the file, and every one after, so that a read
// that would not end does, and tells it had to.
class ReadsOfFileEnd {
  public:
    explicit ReadsOfFileEnd(const QString& path)
        : watch_([this, path] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_for(lock, HangWatch, [this] { return done_; })) return;
              hung_ = true;
              // The file may be read again by another reader: each is killed, until the reads are over.
              do
                  for (pid_t pid : readers::children())
                      if (readers::holds(pid, path)) ::kill(pid, SIGKILL);
              while (!ended_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; }));
          }) {}
    ~ReadsOfFileEnd() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        watch_.join();
    }
    ReadsOfFileEnd(const ReadsOfFileEnd&) = delete;
    ReadsOfFileEnd& operator=(const ReadsOfFileEnd&) = delete;

    // Whether it had to end them.
    bool hung() const { return hung_; }

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::atomic<bool> hung_{false};
    std::thread watch_;
};
