#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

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
// repaints).
class EventLoopPauses {
  public:
    EventLoopPauses() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
        since_.start();
        turns_.push_back(since_.msecsSinceReference());
        timer_.start(10);
    }
    qint64 longest() {
        turn();
        return longest_;
    }
    // The longest time it went without a turn between two moments of QElapsedTimer's monotonic clock
    // (msecsSinceReference()): a pause that began before the first or ended after the second counts for its
    // part between them.
    qint64 longestBetween(qint64 from, qint64 to) {
        turn();
        qint64 last = from, most = 0;
        for (const qint64 at : turns_) {
            if (at <= from) continue;
            if (at >= to) break;
            most = std::max(most, at - last);
            last = at;
        }
        return std::max(most, to - last);
    }

  private:
    void turn() {
        longest_ = std::max(longest_, since_.restart());
        turns_.push_back(since_.msecsSinceReference());
    }
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    std::vector<qint64> turns_;
};
