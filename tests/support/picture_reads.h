#pragma once

// The picture reader watched through its seam while a PictureReads lives: how often it went into each
// file's content (its header read, its pixels decoded), and whether on the window's thread. Held, the
// decodes off the window's thread wait until release(): a window that fills its page meanwhile did not
// wait for them. A window that did wait would hang; after a while (the hang watch) the decodes go on,
// and waitedOut() says so.
#include "pictures/picture_file.h"
#include "support/hang_watch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class PictureReads {
  public:
    using Step = PictureFile::Step;

    PictureReads() : state_(std::make_shared<State>()) {
        // The watch keeps the state alive for a read still telling it after this is gone.
        PictureFile::setWatch([state = state_](Step step, const QString& path) { state->see(step, path); });
    }
    ~PictureReads() {
        PictureFile::setWatch({});
        release();
    }
    PictureReads(const PictureReads&) = delete;
    PictureReads& operator=(const PictureReads&) = delete;

    // Whether the file's content was read, and whether its picture was decoded.
    bool read(const QString& path) const { return count(Step::Header, path) > 0; }
    bool decoded(const QString& path) const { return count(Step::Pixels, path) > 0; }
    // How often its pixels were to be decoded (again within the whole allowance after a reader ended).
    int decodes(const QString& path) const { return count(Step::Pixels, path); }
    // Steps taken on the window's thread, on any file.
    int onWindowThread() const {
        std::lock_guard lock(state_->mutex);
        int n = 0;
        for (const Seen& s : state_->steps)
            n += s.windowThread;
        return n;
    }

    void hold() {
        std::lock_guard lock(state_->mutex);
        state_->held = true;
    }
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->held = false;
        }
        state_->released.notify_all();
    }
    // A held decode waited the whole hang watch and went on.
    bool waitedOut() const {
        std::lock_guard lock(state_->mutex);
        return state_->waitedOut;
    }

  private:
    // How often the reader took that step on the file at path.
    int count(Step step, const QString& path) const {
        const QString file = QFileInfo(path).absoluteFilePath();
        std::lock_guard lock(state_->mutex);
        int n = 0;
        for (const Seen& s : state_->steps)
            n += s.step == step && s.file == file;
        return n;
    }
    struct Seen {
        Step step;
        QString file;
        bool windowThread;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        std::vector<Seen> steps;
        bool held = false, waitedOut = false;

        void see(Step step, const QString& path) {
            const bool windowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            std::unique_lock lock(mutex);
            steps.push_back({step, QFileInfo(path).absoluteFilePath(), windowThread});
            if (step != Step::Pixels || windowThread) return;
            if (!released.wait_for(lock, HangWatch, [&] { return !held; })) waitedOut = true;
        }
    };
    std::shared_ptr<State> state_;
};
