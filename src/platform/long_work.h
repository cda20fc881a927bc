#pragma once

#include <QElapsedTimer>
#include <memory>

class QObject;

// Long work done inside the click that asks for it, such as a printout of thousands of records. While a
// LongWork lives:
//   - the program's windows take no input: a click, a key or the wheel meant for them is dropped, not
//     kept for after the work, and their close buttons do nothing; a modal box the work itself opens (a
//     message) takes its input as usual;
//   - step() lets the windows repaint what needs it (a part a closed dialog uncovered, a label the work
//     changed) when the last repaint is a while ago, so that the work is hardly slowed; step(true)
//     repaints at once, after the window system has caught up, so that a dialog just closed is gone from
//     the screen.
// When it ends, input that came meanwhile is dropped too.
class LongWork {
  public:
    LongWork();
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    void step(bool now = false);

    // How long the windows may go without a repaint, in milliseconds.
    static constexpr int RepaintEvery = 50;

  private:
    std::unique_ptr<QObject> blocker_;
    QElapsedTimer sinceRepaint_;
};
