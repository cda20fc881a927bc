#include "conversation.h"

#include "reader_answers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace PictureReaders {

Conversation::~Conversation() {
    if (reader_) Readers::ofProgram().letGo(std::move(reader_), share_, waiting_);
}

void Conversation::retire() {
    Readers::ofProgram().retire(std::move(reader_), share_);
}

bool Conversation::holdTo(std::int64_t bytes) {
    if (!limitTo(*reader_, bytes)) sound_ = false;
    return sound_;
}

bool Conversation::send(const Message& m, int fd) {
    if (!sendMessage(reader_->channel, m, fd, MSG_NOSIGNAL | MSG_DONTWAIT)) sound_ = false;
    return sound_;
}

std::optional<Message> Conversation::hear(std::initializer_list<Kind> expected) {
    if (!sound_) return std::nullopt;
    progress_.waited();
    pollfd p{reader_->channel, POLLIN, 0};
    bool answered = false;
    // The time the read's readers have left to answer it.
    const Clock::time_point began = Clock::now();
    std::optional<Clock::time_point> until;
    if (waiting_.answers) until = waiting_.answers->until(began);
    Aside::wait(
        [&](milliseconds most) {
            const milliseconds step = until
                                          ? std::clamp(std::chrono::ceil<milliseconds>(*until - Clock::now()),
                                                       milliseconds(0), most)
                                          : most;
            const int ready = ::poll(&p, 1, static_cast<int>(step.count()));
            answered = ready > 0;
            const bool late = until && Clock::now() >= *until;
            return answered || (ready < 0 && errno != EINTR) || waiting_.stopped() || late ||
                   !progress_.going(still_, ticksOf(PictureFile::ReaderSeconds));
        },
        waiting_.callback, Poll);
    if (waiting_.answers) waiting_.answers->spent(began);
    if (!answered) return failed();
    // A reader that ended says nothing more, once what it said before is read: its connection ends, or is
    // reset when the reader ended with what it was sent unread.
    bool reset = false;
    if (next(reader_->channel, &reset) == Next::End) {
        unread_ = reset;
        ended_ = true;
        return failed();
    }
    Message m;
    std::vector<int> fds; // every descriptor that came is taken, so that none is left open
    const bool whole =
        receiveMessage(reader_->channel, m, fds, MSG_DONTWAIT) && fds.empty() && checked(m, expected);
    for (int f : fds)
        ::close(f);
    if (!whole) return failed();
    return m;
}

std::nullopt_t Conversation::failed() {
    sound_ = false;
    return std::nullopt;
}

} // namespace PictureReaders
