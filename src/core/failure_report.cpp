#include "failure_report.h"

#include "platform/platform.h"

#include <utility>

FailureReport* FailureReport::open_ = nullptr;

FailureReport::FailureReport() : outer_(open_), action_(open_ ? open_->action_ : this) {
    open_ = this;
}

FailureReport::FailureReport(NewAction) : outer_(open_), action_(this) {
    open_ = this;
}

FailureReport::~FailureReport() {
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
