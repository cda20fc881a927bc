#pragma once

#include <QString>

class Platform;

// How a failure reaches the user: the one road.
//
// Whatever fails (a read or write of the catalogue, the printer) is told by FailureReport::tell, in a
// critical message; Module1::reportDatabaseError, readOrReport and readFailure give it the database's
// sentence, a printout (PrintJob) the printer's. A failure is told once for each thing the user does: a
// click, a key, a window's load, a printout. Each of these runs inside a report opened where it enters the
// program:
//
//   - the application opens one for every event the event loop delivers (Application::notify): a click or
//     a key is always an action of its own, also when it arrives while another action's message waits in
//     its modal loop;
//   - the strip and the navigator open one for the windows they leave, show and load, the load procedures
//     that read the catalogue (the Show - Edit and List - Print windows', the Recording windows') open one,
//     and so does a printout (PrintJob);
//
// a report opened while another one is open joins it. Reports live in scopes and close in the reverse order
// of their opening: one closed out of that order is a fault of the program, which it ends at once.
//
// The first failure of an action is told at once, and the action's later failures are dropped: a step that
// meets a failure after another step told one (the refresh after a refused query, the load after its entry
// check, a reload after a failed write) just reports it too, and nothing is told twice. While the message of
// a failure waits for the user, what its modal loop runs belongs to no action of this one, and is told on its
// own.
class FailureReport {
  public:
    // The report of the action running, or a new one when none runs.
    FailureReport();
    // A report of a new action, also when another one is open: a user's input.
    enum NewAction { OwnAction };
    explicit FailureReport(NewAction);
    ~FailureReport();
    FailureReport(const FailureReport&) = delete;
    FailureReport& operator=(const FailureReport&) = delete;

    // Tells the failure in message (critical style) unless the action running told one already. Code run
    // outside any action (a step called on its own) tells each failure.
    static void tell(Platform& platform, const QString& message);

  private:
    FailureReport* outer_;  // the report open before this one
    FailureReport* action_; // the report of the action: this one, or the one joined
    bool told_ = false;
    // The innermost open report (the program's windows live on one thread).
    static FailureReport* open_;
};
