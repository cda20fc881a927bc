#include "conversation.h"

#include "reader_answers.h"
#include "reader_start.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace PictureReaders {

namespace {

// The ends of a reader that can mean its picture wanted more memory than its share: a decode whose allocation
// the system refused past the reader's limits aborts (an allocation that throws), or faults on memory it
// could not get (a stack that could not grow, a refused allocation used all the same). Every other end is a
// reader that failed, whose picture is read no more: its filter ended it for a call a decode does not make,
// another program or the system ended it (killed, its processor time spent), or it left.
bool endedForWantOfMemory(const siginfo_t& end) {
    if (end.si_code != CLD_KILLED && end.si_code != CLD_DUMPED) return false;
    return end.si_status == SIGABRT || end.si_status == SIGSEGV || end.si_status == SIGBUS;
}

} // namespace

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
    if (sendMessage(reader_->channel, m, fd, MSG_NOSIGNAL | MSG_DONTWAIT))
        reached_ = true;
    else
        sound_ = false;
    return sound_;
}

std::optional<Message> Conversation::hear(std::initializer_list<Kind> expected) {
    if (!sound_ || !answered()) return failed();
    // A reader that ended says nothing more, once what it said before is read: its connection ends, or is
    // reset when the reader ended with what it was sent unread.
    bool reset = false;
    if (next(reader_->channel, &reset) == Next::End) {
        unread_ = reset;
        wantedMemory_ = endedForWantOfMemory();
        return failed();
    }
    Message m;
    std::vector<int> fds; // every descriptor that came is taken, so that none is left open
    const bool heard = receiveMessage(reader_->channel, m, fds, MSG_DONTWAIT) && fds.empty();
    for (int f : fds)
        ::close(f);
    if (heard && checked(m, expected)) return m;
    // A reader that could not start its thread says so instead of taking the file, and ends with it unread.
    if (heard && PictureReaders::threadNotStarted(m)) {
        bool endReset = false;
        notStarted_ = answered() && next(reader_->channel, &endReset) == Next::End && (reset || endReset);
        unread_ = notStarted_;
    }
    return failed();
}

bool Conversation::threadNotStarted() {
    // Where nothing it was sent reached it (it had ended), what it said before.
    if (!reached_ && !notStarted_) notStarted_ = saidThreadNotStarted(reader_->channel);
    if (notStarted_) Readers::ofProgram().cannotStartTaken(*reader_, waiting_);
    return notStarted_;
}

bool Conversation::answered() {
    progress_.waited();
    pollfd p{reader_->channel, POLLIN, 0};
    bool told = false;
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
            told = ready > 0;
            const bool late = until && Clock::now() >= *until;
            return told || (ready < 0 && errno != EINTR) || waiting_.stopped() || late ||
                   !progress_.going(still_, ticksOf(PictureFile::ReaderSeconds));
        },
        waiting_.callback, Poll);
    if (waiting_.answers) waiting_.answers->spent(began);
    return told;
}

bool Conversation::endedForWantOfMemory() {
    // Its connection ends as the system closes its descriptors, a moment before it tells the process ended.
    const pid_t pid = reader_->pid;
    Readers& readers = Readers::ofProgram();
    // Without its descriptor (the system gave none), it is looked at every few milliseconds.
    const int pidfdFails = readers.endLookFails("pidfd_open");
    const Descriptor process = pidfdFails != 0 ? (errno = pidfdFails, Descriptor()) : processDescriptor(pid);
    siginfo_t end{};
    bool told = false;
    progress_.waited();
    std::optional<Clock::time_point> until;
    if (waiting_.answers) until = waiting_.answers->until(Clock::now());
    Aside::wait(
        [&](milliseconds most) {
            end = {};
            // Looked at, and left for the program to wait for as it lets the reader go. A look the system
            // failed is made again (within the same bounds), but where the reader is no child of the
            // program's (ECHILD): then how it ended cannot be told, and it is a reader that failed.
            const int fails = readers.endLookFails("waitid");
            const int looked = fails != 0 ? (errno = fails, -1)
                                          : ::waitid(P_PID, id_t(pid), &end, WEXITED | WNOHANG | WNOWAIT);
            told = looked == 0 && end.si_pid == pid;
            if (told || (looked != 0 && errno == ECHILD)) return true;
            if (until && Clock::now() >= *until) return true;
            (void)endedWithin(process.get(), std::min(most, Poll));
            return waiting_.stopped() || !progress_.going(still_, ticksOf(PictureFile::ReaderSeconds));
        },
        waiting_.callback, Poll);
    return told && PictureReaders::endedForWantOfMemory(end);
}

std::nullopt_t Conversation::failed() {
    sound_ = false;
    return std::nullopt;
}

} // namespace PictureReaders
