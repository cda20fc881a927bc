#pragma once

// What the windows show while a picture decodes: each decode off the window's thread is held until the test
// has looked at the windows from the window's thread, as the window's event loop turns during the decode (the
// long work a slow picture makes runs timers), twice at least, so that what the loop does first (a focus
// given on a window's opening) has been done. A window that did not wait for the decode, or a decode that
// never came, is not looked at; after a while (the hang watch) a held decode goes on all the same, and
// waitedOut() says so.
#include "pictures/picture_file.h"
#include "support/hang_watch.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

template <class Seen> class SeenDuringDecodes {
  public:
    explicit SeenDuringDecodes(std::function<Seen()> look) : state_(std::make_shared<State>()) {
        PictureFile::setWatch([state = state_](PictureFile::Step step, const QString&) {
            if (step != PictureFile::Step::Pixels ||
                QThread::currentThread() == QCoreApplication::instance()->thread())
                return;
            std::unique_lock lock(state->mutex);
            state->decoding = true;
            state->turns = 0;
            state->looked = false;
            if (!state->done.wait_for(lock, HangWatch, [&] { return state->looked; }))
                state->waitedOut = true;
            state->decoding = false;
        });
        QObject::connect(&turns_, &QTimer::timeout, [this, look = std::move(look)] {
            {
                std::lock_guard lock(state_->mutex);
                if (!state_->decoding || state_->looked || ++state_->turns < 2) return;
            }
            seen.push_back(look());
            {
                std::lock_guard lock(state_->mutex);
                state_->looked = true;
            }
            state_->done.notify_all();
        });
        turns_.start(5);
    }
    ~SeenDuringDecodes() {
        PictureFile::setWatch({});
        std::lock_guard lock(state_->mutex);
        state_->looked = true;
        state_->done.notify_all();
    }
    SeenDuringDecodes(const SeenDuringDecodes&) = delete;
    SeenDuringDecodes& operator=(const SeenDuringDecodes&) = delete;

    // What was seen during each decode, in order.
    std::vector<Seen> seen;
    // A held decode waited the whole hang watch and went on.
    bool waitedOut() const {
        std::lock_guard lock(state_->mutex);
        return state_->waitedOut;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool decoding = false, looked = false, waitedOut = false;
        int turns = 0;
    };
    std::shared_ptr<State> state_;
    QTimer turns_;
};
