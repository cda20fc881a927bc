#pragma once

// Moving between windows on a window's behalf. The strip owns the navigator; a window asks it for a move
// and it makes the move through the strip's tabs and handlers, as the user's tab would:
//
//   open(number)                     the window of that number in place of the one shown, then its load
//                                    procedure (the start-up window's continue, the help pages' arrows)
//   openKindWindow(kindTab, family)  Records I: the kind on tab kindTab in that family (the Recording
//                                    windows' entry check sends the user to a kind's Select window)
//   tripToKind(kindTab, fromAdd)     a Recording window's linked picture: the trip to the kind's Show - Edit
//                                    window; from the Show - Edit Recording window with the tabs held
//   backToRecording()                the Back button of a kind's Show - Edit window: back to the Recording
//                                    window that started the trip, if one did
//
// A move asked for while a window's handler or load procedure runs under run() waits until that code has
// returned, and is then made before anything else happens: no window is unloaded while its own code runs.
// Asked for anywhere else, a move is made at once.

#include "window_registry.h"

#include <functional>
#include <vector>

class AppContext;
class FormSolapas;

class Navigator {
  public:
    Navigator(AppContext& ctx, FormSolapas& strip) : ctx_(ctx), strip_(strip) {}

    // Runs a window's handler or load procedure; the move it asks for is made when it has returned (also
    // when it throws: what it throws comes after the move, as it would have had the move been made at once).
    void run(const std::function<void()>& code);

    void open(int number);
    void openKindWindow(int kindTab, Family family);
    void tripToKind(int kindTab, bool fromAddWindow);
    void backToRecording();

  private:
    // Makes the move now, or keeps it for the end of the innermost run().
    void ask(std::function<void()> move);

    AppContext& ctx_;
    FormSolapas& strip_;
    struct Move {
        int level; // the run() it waits for
        std::function<void()> make;
    };
    int depth_ = 0;
    std::vector<Move> pending_;
};
