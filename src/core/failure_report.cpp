#include "failure_report.h"

#include "platform/platform.h"

#include <QtGlobal>

#include <utility>

FailureReport* FailureReport::open_ = nullptr;

FailureReport::FailureReport() : outer_(open_), action_(open_ ? open_->action_ : this) {
    open_ = this;
}

FailureReport::FailureReport(NewAction) : outer_(open_), action_(this) {
    open_ = this;
}

// Reports live in scopes (a handler's, a load procedure's, a printout's), so the one that closes is the
// innermost open. One closed out of that order would leave a closed report in the chain, where the next
// action would join it: a fault of the program, ended here at once rather than left to report into freed
// memory.
FailureReport::~FailureReport() {
    if (open_ != this)
        qFatal("A failure report was closed while a report opened after it was still open: reports must "
               "close in the reverse order of their opening.");
    open_ = outer_;
}

void FailureReport::tell(Platform& platform, const QString& message) {
    if (open_) {
        if (open_->action_->told_) return;
        open_->action_->told_ = true;
    }
    // The message's modal loop may deliver the user's next action: its failures are told on their own.
    struct Waiting {
        FailureReport* action;
        ~Waiting() { open_ = action; }
    } waiting{std::exchange(open_, nullptr)};
    platform.MsgBox(message, MsgStyle::Critical);
}
