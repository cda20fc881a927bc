#pragma once

#include <QElapsedTimer>

// Long work done inside the click that asks for it, such as a printout of thousands of records, a picture
// that takes seconds to decode or the compaction at exit. While a LongWork lives (they may nest):
//   - input for the program's windows is refused whole: a click, a key or the wheel that comes meanwhile is
//     dropped, not kept for after the work, and so is the release of a button or key pressed meanwhile and
//     that key's repeats, also when they come after the work; a release whose press came before the work is
//     delivered at once, so that what that press began ends with it. A modal box the work itself opens (a
//     message) takes its input as usual;
//   - what a press held when the work begins repeats stops then, one step being all it does: a scroll bar's
//     arrow or a button that repeats while held down (its release still delivered when it comes), and a key
//     held down, whose repeats are refused, also after the work, and whose release is delivered;
//   - the pointer over the program's windows is the busy one, except while a modal box the work opened asks
//     the user something; it is the usual one again once the last work ends;
//   - a close the user asks of a window of any kind (its close button, Alt+F4, the window manager's), also
//     while that window's own close does the work (the compaction at exit), is kept, not lost: closeAsked()
//     says so, for a work that can stop short; once the last work ends, and no modal box is open, each window
//     whose close was kept is closed, in the order asked, as that close would have closed it, with its
//     questions. A close the program itself does is done at once;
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
