#pragma once

#include <QElapsedTimer>

// Long work done inside the click that asks for it, such as a printout of thousands of records, a picture
// that takes seconds to decode or the compaction at exit. While a LongWork lives (they may nest):
//   - input for the program's windows is refused whole: a click, a key or the wheel that comes meanwhile is
//     dropped, not kept for after the work, and so is the release of a button or key pressed meanwhile,
//     also when it comes after the work; a release whose press came before the work is delivered at once,
//     so that what that press began ends with it (the scroll bar's arrow stops repeating). A modal box the
//     work itself opens (a message) takes its input as usual;
//   - a close of a window (its close button, Alt+F4, the window manager's) is kept, not lost: closeAsked()
//     says so, for a work that can stop short; once the last work ends, and no modal box is open, the window
//     is closed as that close would have closed it, with its questions;
//   - step() lets the windows repaint what needs it (a part a closed dialog uncovered, a label the work
//     changed) when the last repaint is a while ago, so that the work is hardly slowed; step(true)
//     repaints at once, after the window system has caught up, so that a dialog just closed is gone from
//     the screen.
// Input that came during the work and waits when it ends is refused too.
class LongWork {
  public:
    LongWork();
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    void step(bool now = false);

    // Whether the user asked to close a window during this work or an earlier one, a close not yet done.
    static bool closeAsked();

    // How long the windows may go without a repaint, in milliseconds.
    static constexpr int RepaintEvery = 50;

  private:
    QElapsedTimer sinceRepaint_;
};
