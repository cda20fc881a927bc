#pragma once

#include <QElapsedTimer>

// Long work done inside the click that asks for it, such as a printout of thousands of records, a picture
// that takes seconds to decode or the compaction at exit. While a LongWork lives (they may nest):
//   - input for the program's windows is kept, not lost: a click, a key or the wheel that comes meanwhile is
//     done once the last work ends, after what the click that asked for the work does next, in the order it
//     came, as the window system would have given it to an idle program: one event at each turn of the event
//     loop, so that the timers, posted events and repaints that what one does brings come before the next,
//     and through Qt's own handling of the window system's input. The pointer's buttons, moves and the wheel
//     go to the window at the point of it they were aimed at, its place on the screen taken anew (the window
//     may have moved), with Qt's grabs, its popups and the focus a click gives, as the clicks the window
//     system's timing made them (one click is never paired with itself into a double click; a double click
//     stays one). A key goes to the window it was aimed at: to the part that had its focus as it was typed
//     (the focus given back to it, should the work have moved it, with no handler of the user's entry run,
//     such as a box's selection of its text), unless input done since moved the focus, and is offered to the
//     shortcuts first. A press and its release go together. What comes after input that opened a modal box
//     (a message, a dialog run with exec()) is dropped as the box opens, as the box would have taken it or
//     kept it from the windows under it, also once the box has closed. Of a key held down, the repeats that
//     come during the work are dropped, judged by what the window system tells (a press marked as a repeat,
//     or on X11 a release and a press with the same time stamp, which Qt marks only when it sees them
//     together) and by the time the key has been held (a key pressed again at once is no repeat); its
//     repeats after the work are done as they come, so that a key held goes on at the pace of the work and
//     stops within one step of its release; its release is done. Input that comes after the work
//     while the kept input waits goes behind it. What a window gone or one under a modal box asking the user
//     something would not have taken is dropped, as is a drag from another program; a touch or a pen is kept
//     as the pointer's buttons and moves Qt makes of it. A modal box the work itself opens (a message) takes
//     its input as usual;
//   - a scroll bar's arrow or a button held down that repeats goes on at the pace of the work, as a key held
//     does: none of its repeats comes during the work, nor while the input kept waits (its release, when it
//     is among that input, is done first and stops it); the next one comes after, so that it stops within
//     one step of its release;
//   - the pointer over the program's windows is the busy one, except while a modal box the work opened asks
//     the user something; it is the usual one again once the last work ends;
//   - a close the user asks of a window of any kind (its close button, Alt+F4, the window manager's), also
//     while that window's own close does the work (the compaction at exit), is kept, not lost: closeAsked()
//     says so, for a work that can stop short; once the last work ends, the input kept is done and no modal
//     box is open, each window whose close was kept is closed, in the order asked, as that close would have
//     closed it, with its questions. A close the program does itself is done at once;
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
    // How many presses of a key or of a pointer's button that came during works have been kept, from the
    // program's start.
    static int pressesKept();

    // How long the windows may go without a repaint, in milliseconds.
    static constexpr int RepaintEvery = 50;

  private:
    QElapsedTimer sinceRepaint_;
};
