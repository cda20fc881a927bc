#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

// Runs step inside the program's event loop, as a handler runs, and gives the status the loop ends with: 0
// when the program goes on after the step, the program's failure status when an error escaped a handler
// and the application left the loop.
inline int eventLoopStatusAfter(const std::function<void()>& step) {
    QTimer start, end;
    start.setSingleShot(true);
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    QObject::connect(&start, &QTimer::timeout, [&] {
        step();
        // A turn of the loop later: a loop the step told to end has ended by then.
        end.start(0);
    });
    start.start(0);
    return QCoreApplication::exec();
}

// The longest time this thread's event loop went without a turn while this lives, in milliseconds: a timer of
// its own runs at every turn that has time for it, in whatever loop turns (a modal dialog's, a long work's
// repaints). Given `during`, only the pauses that began while it held count.
class EventLoopPauses {
  public:
    explicit EventLoopPauses(std::function<bool()> during = {}) : during_(std::move(during)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
        since_.start();
        counting_ = !during_ || during_();
        timer_.start(10);
    }
    qint64 longest() {
        turn();
        return longest_;
    }

  private:
    void turn() {
        const qint64 pause = since_.restart();
        if (counting_) longest_ = std::max(longest_, pause);
        counting_ = !during_ || during_();
    }
    std::function<bool()> during_;
    bool counting_ = true;
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};
