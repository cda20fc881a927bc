/*
 * Decides when the reader program may be started and what a read left without a reader is told.
 * Events reported by the caller set times, flags and sentences; nextStart() and untold() only read
 * them. Two clocks are kept apart: whileClock_ measures how long starters have been failing,
 * paced_ spaces the starts.
 */
#include "start_rule.h"

#include "picture_file.h"

#include <algorithm>

namespace PictureReaders {

namespace {

// What is told of readers that cannot be started.
QString cannotStartSentence(const QString& program, const QString& why) {
    return QStringLiteral("The picture reader %1 cannot be started (%2): pictures are not shown.")
        .arg(program, why);
}

} // namespace

void StartRule::setClocks(std::function<Clock::time_point()> whileClock,
                          std::function<Clock::time_point()> paced) {
    // An empty function would throw when called, so the steady clock stands in for it.
    whileClock_ = whileClock ? std::move(whileClock) : [] { return Clock::now(); };
    paced_ = paced ? std::move(paced) : [] { return Clock::now(); };
}

// failures_ is kept, as reads compare it with the value they asked earlier.
void StartRule::programSet() {
    cannotStartWhy_.clear();
    failing_ = false;
    failedAt_.reset();
    told_ = false;
    failingSince_.reset();
    failedWhy_.clear();
    restartAt_.reset();
    pacing_ = false;
    endedBeforeReady_ = 0;
}

void StartRule::pictureWanted() {
    // Only moves a while already begun; with no failed starter there is nothing to move.
    if (failingSince_) failingSince_ = now();
}

// failedAt_ and restartAt_ stay, so a wait already set still runs out.
void StartRule::readerReady() {
    endedBeforeReady_ = 0;
    failing_ = false;
    failingSince_.reset();
    pacing_ = false;
}

void StartRule::starterReady() {
    endedBeforeReady_ = 0;
}

void StartRule::starterFailed(bool replacement, const QString& program, const QString& why) {
    const Clock::time_point at = now();
    if (!failingSince_) failingSince_ = at;
    failedWhy_ = cannotStartSentence(program, why);
    if (!replacement) return;
    // With a while of 5 s and a first failure at 0 s, a replacement failing at 3 s is just paced;
    // one failing at 6 s gives up.
    if (at - *failingSince_ >= within_) cannotStart(program, why);
    pacing_ = true;
    paceFromNow();
}

void StartRule::programStarted() {
    // Starters that failed side by side are replaced one a moment.
    if (pacing_) paceFromNow();
}

void StartRule::paceFromNow() {
    const Clock::time_point at = paced_() + PictureFile::ReplaceStarterAfter;
    // The wait is only ever lengthened, never cut short.
    if (!restartAt_ || *restartAt_ < at) restartAt_ = at;
}

void StartRule::readerEndedBeforeReady(const QString& program, const QString& why) {
    // The count is not cleared here, so a third in a row fails again.
    if (++endedBeforeReady_ >= 2) cannotStart(program, why);
}

void StartRule::cannotStart(const QString& program, const QString& why) {
    cannotStartWhy_ = cannotStartSentence(program, why);
    failing_ = true;
    failedAt_ = paced_();
    ++failures_;
}

bool StartRule::mayStartProgram() const {
    return !nextStart();
}

std::optional<StartRule::Clock::time_point> StartRule::nextStart() const {
    std::optional<Clock::time_point> next;
    if (failedAt_) next = *failedAt_ + RetryAfter;
    // The later wait wins: a failure at 10 s holds starts until 12 s, even if restartAt_ is 11 s.
    if (restartAt_ && (!next || *restartAt_ > *next)) next = restartAt_;
    if (next && paced_() >= *next) return std::nullopt;
    return next;
}

std::optional<QString> StartRule::untold(std::uint64_t failuresAsked) const {
    // Holds even if a reader became ready since and cleared failing_.
    const bool failedMeanwhile = failures_ != failuresAsked;
    // A wait that ran out while starters that failed were replaced (the thread that tends them went without
    // processor time) was left so by them: told why the last of them failed.
    const QString why = failedMeanwhile || failing_ ? cannotStartWhy_
                        : failingSince_             ? failedWhy_
                                                    : QString();
    if (told_ || why.isEmpty()) return std::nullopt;
    return why;
}

} // namespace PictureReaders
