#pragma once

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

struct http_addrlist_s;

// What the hand-over of a printout and the relay before the print dialog share: the wait on the print
// service, and where the service is.

// How long the print service may show no sign of life (PrintServiceWait) before a wait on it ends and the
// service is told as not answering: a connection to be made, a request to be answered, a piece of the
// document to be taken. An answer whose end has not come this long after it began is not waited for any
// longer.
inline constexpr std::chrono::milliseconds PrintServiceSilence{30'000};

// How long a wait on the print service goes before the waiting thread looks again (and the windows may
// repaint).
inline constexpr std::chrono::milliseconds PrintServiceLookEvery{50};

// One wait on the print service, shared by the threads that wait for it: it ends `silence` after the
// service's last sign of life, or after the wait began when the service has shown none since, or once an
// answer under way (Answer) has gone on for the bound without an end, whatever the service sent meanwhile.
// The service's signs of life are the bytes of a request it took, the bytes of an answer until the answer has
// gone on for the bound, an answer it completed, and a connection it took unless one before it ended without
// an answer. Steps of the exchange in which nothing came from the service (libcups waiting for a leave to
// send, a piece of the document kept in the system's buffers, a new connection after one that failed) do not
// put it off, nor do bytes of an answer past the bound after the answer began: an answer is one from its
// first byte to its end, whatever heads it sends on the way (HTTP's interim "100 Continue", any number of
// them). The relay reads every byte of an answer itself; the hand-over, whose answers libcups reads, sees the
// heads of an answer and its end, and the wait ends where the relay's would: the bound after the answer
// began, unless it ended first.
class PrintServiceWait {
  public:
    // An answer of the service's, as its bytes come: each is a sign of the service's life until the answer
    // has gone on for the wait's bound, when it must have ended; one that has not is waited for no longer
    // (the wait it is within is over while it is under way).
    class Answer {
      public:
        explicit Answer(PrintServiceWait& wait) : wait_(wait) {}
        ~Answer() { again(); }
        Answer(const Answer&) = delete;
        Answer& operator=(const Answer&) = delete;
        // Bytes of it came.
        void came() {
            const std::int64_t at = now();
            if (began_ < 0) {
                began_ = at;
                wait_.underWay(end(), true);
            }
            if (at < end()) wait_.lifeSeen();
        }
        // Whether its first bytes came.
        bool begun() const { return began_ >= 0; }
        // The steady milliseconds by which it must have ended; -1 before it began.
        std::int64_t end() const { return began_ < 0 ? -1 : began_ + wait_.bound().count(); }
        // Whether it has gone on for the bound.
        bool overrun() const { return began_ >= 0 && now() >= end(); }
        // A new question was asked, or the answer ended: bytes that come next begin the next answer.
        void again() {
            if (began_ >= 0) wait_.underWay(end(), false);
            began_ = -1;
        }

      private:
        PrintServiceWait& wait_;
        std::int64_t began_ = -1;
    };

    explicit PrintServiceWait(std::chrono::milliseconds silence) : silence_(silence), last_(now()) {}

    // The service showed it is there.
    void lifeSeen() { last_ = now(); }
    // Whether the service was silent for the bound, or an answer under way has gone on for it.
    bool over() const { return now() >= std::min(deadline(), due()); }
    // The steady milliseconds at which a part of the wait that began at `since` ends: the bound after the
    // service's last sign of life, or after `since` when that is later.
    std::int64_t deadline(std::int64_t since = 0) const {
        return std::max<std::int64_t>(since, last_) + silence_.count();
    }
    // What is left of the wait.
    std::chrono::milliseconds left() const {
        return std::chrono::milliseconds(std::max<std::int64_t>(std::min(deadline(), due()) - now(), 0));
    }
    // The bound: how long the service may be silent, and how long one of its answers may take.
    std::chrono::milliseconds bound() const { return silence_; }

    // The steady clock, in milliseconds.
    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

  private:
    // An answer that must end by `end` began (or ended).
    void underWay(std::int64_t end, bool began) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (began)
            ends_.insert(end);
        else if (const auto it = ends_.find(end); it != ends_.end())
            ends_.erase(it);
    }
    // When the first of the answers under way must have ended; never when none is.
    std::int64_t due() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return ends_.empty() ? std::numeric_limits<std::int64_t>::max() : *ends_.begin();
    }

    const std::chrono::milliseconds silence_;
    std::atomic<std::int64_t> last_;
    mutable std::mutex mutex_;
    std::multiset<std::int64_t> ends_; // of the answers under way
};

// The rule of frames, which the hand-over and the relay both follow: an answer of the printing protocol comes
// in a frame of HTTP's (a body of a told length, chunks, or bytes up to the close) that ends with its message
// or holds at most 64 KiB more; of an answer of HTTP's own (an error, which carries no message but a page
// that tells it), all its body counts as more. One whose frame holds, tells or sends more cannot be read,
// whatever its message says.
inline constexpr std::int64_t MostBesideMessage = 64 * 1024;
// Whether a frame that holds `beside` bytes besides its message (those come, and those it tells are to come)
// keeps the rule.
inline bool fitsBesideMessage(std::int64_t beside) {
    return beside >= 0 && beside <= MostBesideMessage;
}

// Where the print service is, as the libcups settings of the thread that looked it up name it.
struct PrintServiceAddress {
    QByteArray server; // a host's name or address, or the path of a local socket
    int port = 0;
    std::shared_ptr<http_addrlist_s> addresses; // null when the name stands for nothing
};

// Looks the name of this thread's print service up on a thread of its own, since the system's name service
// may take as long as it likes, while this thread calls repaint() now and then. Empty when the look-up did
// not end within `within`, or stopped() said to wait no more: the look-up goes on alone and what it finds is
// dropped. The system's look-up cannot be cut short: a program that ends waits for it a few seconds at most,
// and one that is still in it then holds nothing of the program's but what it alone uses.
std::optional<PrintServiceAddress> lookUpPrintService(const std::function<void()>& repaint,
                                                      std::chrono::milliseconds within,
                                                      const std::function<bool()>& stopped = {});

namespace PrintServiceSeams {
// For tests: the system's look-up of a name (httpAddrGetList), which a test may hold up.
inline std::function<http_addrlist_s*(const char* host, const char* port)> lookUp;
} // namespace PrintServiceSeams
