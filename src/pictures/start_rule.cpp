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
    whileClock_ = whileClock ? std::move(whileClock) : [] { return Clock::now(); };
    paced_ = paced ? std::move(paced) : [] { return Clock::now(); };
}

void StartRule::programSet() {
    cannotStartWhy_.clear();
    failing_ = false;
    failedAt_.reset();
    told_ = false;
    replacingSince_.reset();
    replacedWhy_.clear();
    restartAt_ = {};
    pacing_ = false;
    endedBeforeReady_ = 0;
}

void StartRule::pictureWanted() {
    if (replacingSince_) replacingSince_ = now();
}

void StartRule::readerReady() {
    endedBeforeReady_ = 0;
    failing_ = false;
    replacingSince_.reset();
    pacing_ = false;
}

void StartRule::starterReady() {
    endedBeforeReady_ = 0;
}

void StartRule::starterFailed(bool replacing, const QString& program, const QString& why) {
    const Clock::time_point at = now();
    if (!replacingSince_) replacingSince_ = at;
    replacedWhy_ = cannotStartSentence(program, why);
    if (!replacing) return;
    if (at - *replacingSince_ >= within_) cannotStart(program, why);
    pacing_ = true;
    restartAt_ = std::max(restartAt_, paced_() + PictureFile::ReplaceStarterAfter);
}

void StartRule::programStarted() {
    // Starters that failed side by side are replaced one a moment.
    if (pacing_) restartAt_ = std::max(restartAt_, paced_() + PictureFile::ReplaceStarterAfter);
}

void StartRule::readerEndedBeforeReady(const QString& program, const QString& why) {
    if (++endedBeforeReady_ >= 2) cannotStart(program, why);
}

void StartRule::cannotStart(const QString& program, const QString& why) {
    cannotStartWhy_ = cannotStartSentence(program, why);
    failing_ = true;
    failedAt_ = paced_();
    ++failures_;
}

bool StartRule::mayStartProgram() const {
    const std::optional<Clock::time_point> next = nextStart();
    return !next || paced_() >= *next;
}

std::optional<StartRule::Clock::time_point> StartRule::nextStart() const {
    std::optional<Clock::time_point> next;
    if (failedAt_) next = *failedAt_ + RetryAfter;
    if (restartAt_ != Clock::time_point{} && (!next || restartAt_ > *next)) next = restartAt_;
    return next;
}

std::optional<QString> StartRule::readGaveUp(std::uint64_t failuresAsked) {
    const bool failedMeanwhile = failures_ != failuresAsked;
    // A wait that ran out while starters that failed were replaced (the thread that tends them went without
    // processor time) was left so by them: told why the last of them failed.
    const QString why = failedMeanwhile || failing_ ? cannotStartWhy_
                        : replacingSince_           ? replacedWhy_
                                                    : QString();
    if (told_ || why.isEmpty()) return std::nullopt;
    told_ = true;
    return why;
}

} // namespace PictureReaders
