#pragma once

// Whether the program's readers can be started, and what is told when a picture is left without its reader
// because they cannot: the rule the thread that tends the readers and the reads that wait for them ask
// (readers.h), kept apart from the processes so that each of its steps can be tried on its own.
//
// A starter of readers that fails (it ends, stops answering, answers what it should not, or the program
// started to become one ends or stalls before it says so) is replaced, and nothing is told: that is no reader
// that cannot be started. Starters started in place of those that failed, that fail too before they told of
// any reader they started, are replaced in their turn, each a moment after the last, for as long as a reader
// may go without processor time (the while) since the first of them failed, or since a picture last wanted
// a reader while none did: one that fails past that is no way to start a reader. A reader that cannot be
// started (its program missing, a step of its confinement that failed, two readers in a row a starter started
// that ended before they were ready, or one that stalled) is tried again a while after. Told once, by the
// first read left without its reader because of it (the reader program set anew, it is told again).

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace PictureReaders {

class StartRule {
  public:
    using Clock = std::chrono::steady_clock;
    using milliseconds = std::chrono::milliseconds;

    // How long after a reader could not be started the reader program is not started again.
    static constexpr std::chrono::seconds RetryAfter{2};

    // The clock the while is measured by (a test holds it still, or moves it on past the while), and the
    // clock starts are paced by: that one passes as time does, whatever a test does with the other, so that
    // starters that fail are replaced only so often, and still are while a test holds the while. None: the
    // system's steady clock.
    void setClocks(std::function<Clock::time_point()> whileClock,
                   std::function<Clock::time_point()> paced = {});
    // The while: how long a reader may go without processor time as it starts.
    void setWhile(milliseconds within) { within_ = within; }

    // The reader program was set: everything is as at the start, and a reader that cannot be started is told
    // again.
    void programSet();
    // A picture wants a reader while none was read with or waited for: starters that failed before are no
    // part of the while it waits within.
    void pictureWanted();
    // A reader became ready: readers can be started.
    void readerReady();
    // A starter said it is one.
    void starterReady();
    // A starter failed (of program, for why), or the program started to become one ended or stalled before it
    // said so: another is started in its place. replacement: it was started in place of one that failed (as
    // startersFailing() told when it was started), and told of no reader it started. A replacement that
    // fails past the while means readers cannot be started (cannotStart()).
    void starterFailed(bool replacement, const QString& program, const QString& why);
    // The reader program was started (to become a starter, or a reader itself).
    void programStarted();
    // A reader a starter started ended before it was ready: another is asked for; the second in a row means
    // readers cannot be started.
    void readerEndedBeforeReady(const QString& program, const QString& why);
    // Readers of program cannot be started, for why: the reads that wait give up (failures() changes).
    void cannotStart(const QString& program, const QString& why);

    // Whether the reader program may be started now: not for RetryAfter after a reader could not be
    // started, and, once a starter that replaced one that failed failed too, a moment after that failure and
    // after the start before at the soonest.
    bool mayStartProgram() const;
    // When the reader program may be started, where that is still to come on the paced clock; none: it may be
    // started now.
    std::optional<Clock::time_point> nextStart() const;
    // Changes each time readers cannot be started.
    std::uint64_t failures() const { return failures_; }
    // Whether a starter failed since a reader was last ready: a program started now is a replacement, started
    // in place of one that failed.
    bool startersFailing() const { return failingSince_.has_value(); }

    // What a read that gives up without a reader, having asked for one when failures() was asked, is to tell:
    // where readers could not be started meanwhile, or have not been since they last could not, or starters
    // that failed were being replaced, why (of the last of them that failed); none where nothing is, or it
    // was told already (told()).
    std::optional<QString> untold(std::uint64_t failuresAsked) const;
    // What untold() gave was told: nothing more is, until the reader program is set anew.
    void told() { told_ = true; }

  private:
    Clock::time_point now() const { return whileClock_(); }
    // The next start a moment after now, on the paced clock, at the soonest.
    void paceFromNow();

    std::function<Clock::time_point()> whileClock_ = [] { return Clock::now(); };
    std::function<Clock::time_point()> paced_ = [] { return Clock::now(); };
    milliseconds within_{0};
    std::uint64_t failures_ = 0;
    // Why readers could not be started, the last time they could not; whether they could not since a reader
    // was last ready; when (on the paced clock); whether that was told.
    QString cannotStartWhy_;
    bool failing_ = false;
    std::optional<Clock::time_point> failedAt_;
    bool told_ = false;
    // Since a starter failed and no reader was ready since: when the while began, and why the last failed.
    std::optional<Clock::time_point> failingSince_;
    QString failedWhy_;
    // Whether a replacement failed too, no reader ready since: then each start is a moment after the failure
    // and the start before; when the next program may start, so paced.
    bool pacing_ = false;
    std::optional<Clock::time_point> restartAt_;
    int endedBeforeReady_ = 0; // readers in a row that ended before they were ready
};

} // namespace PictureReaders
