#pragma once

#include <QElapsedTimer>

// Long work done inside the click that asks for it, such as a printout of thousands of records, a picture
// that takes seconds to decode or the compaction at exit. While a LongWork lives (they may nest):
//   - input for the program's windows is kept, not lost: a click, a key or the wheel that comes meanwhile is
//     done once the last work ends, when the loop next turns (after what the click that asked for the work
//     does next), in the order it came, as it would have been done then; a press and its release go
//     together. Of a key held down only its press is done: its repeats that come during the work are
//     dropped, judged by what the window system tells (a press marked as a repeat, or on X11 a release and
//     a press with the same time stamp, which Qt marks only when it sees them together), and so are those
//     that come after the work till it is let go; its release is done. Input that comes after the work while
//     the kept input waits goes behind it. What a window gone or one under a modal box asking the user
//     something would not have taken is dropped, as is a drag from another program; a touch or a pen is kept
//     as the pointer's buttons and moves Qt makes of it. A modal box the work itself opens (a message) takes
//     its input as usual;
//   - what a press held when the work begins repeats stops then, one step being all it does: a scroll bar's
//     arrow or a button that repeats while held down (its release still done when it comes), and a key
//     held down, whose repeats are dropped, also after the work, and whose release is done;
//   - the pointer over the program's windows is the busy one, except while a modal box the work opened asks
//     the user something; it is the usual one again once the last work ends;
//   - a close the user asks of a window of any kind (its close button, Alt+F4, the window manager's), also
//     while that window's own close does the work (the compaction at exit), is kept, not lost: closeAsked()
//     says so, for a work that can stop short; once the last work ends, the input kept is done and no modal
//     box is open, each window whose close was kept is closed, in the order asked, as that close would have
//     closed it, with its questions. A close the program itself does is done at once;
//   - step() lets the windows repaint what needs it (a part a closed dialog uncovered, a label the work
//     changed) when the last repaint is a while ago, so that the work is hardly slowed; step(true)
//     repaints at once, after the window system has caught up, so that a dialog just closed is gone from
//     the screen. The input that comes meanwhile is taken from the window system as it comes and kept by
//     the program: left in the window system's queue, it would be lost to a modal box the work opens, as
//     input for the windows under a modal box is.
class LongWork {
  public:
    LongWork();
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    void step(bool now = false);

    // Whether the user asked to close a window during this work or an earlier one, a close not yet done.
    static bool closeAsked();
    // Whether input kept during a work waits to be done.
    static bool inputKept();

    // How long the windows may go without a repaint, in milliseconds.
    static constexpr int RepaintEvery = 50;

  private:
    QElapsedTimer sinceRepaint_;
};
