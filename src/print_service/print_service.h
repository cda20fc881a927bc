#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct http_addrlist_s;

// A printout handed to the system's print service: the document, made as a PDF file, and what the service
// needs to print it as the user asked in the print dialog.
struct PrintServiceJob {
    QString printer; // as the print dialog names it: "queue", or "queue/instance" for settings of its own
    QString file;    // the PDF
    QString title;   // the job's name in the printer's queue
    std::vector<std::pair<QByteArray, QByteArray>>
        options; // copies, sides, media ... as the service names them
};

// What the print service answered. A job it accepted is its own from then on: held, queued behind a stopped
// printer or printed, as the printer's queue shows.
enum class PrintServiceAnswer {
    Accepted,
    NotAccepting,       // the printer's queue takes no jobs now
    UnknownPrinter,     // the service does not know the printer (any more)
    NotAllowed,         // this user may not print there: no right, a password not given, a quota used up
    Unreachable,        // the service does not answer
    Refused,            // refused for a reason of the service's own
    DocumentUnreadable, // the document could not be read back from its file to be sent
};

// How long the print service may show no sign of life (take or send bytes, answer) before a wait on it ends
// and the service is told as not answering: a connection to be made, a request to be answered, a piece of the
// document to be taken.
inline constexpr std::chrono::milliseconds PrintServiceSilence{30'000};

// How long a wait on the print service goes before the waiting thread looks again (and the windows may
// repaint).
inline constexpr std::chrono::milliseconds PrintServiceLookEvery{50};

// One wait on the print service, shared by the threads that wait for it: it ends `silence` after the
// service's last sign of life (bytes it took or sent, an answer it gave), or after the wait began when the
// service has shown none since. Steps of the exchange in which nothing came from the service (libcups waiting
// for a leave to send, a piece of the document kept in the system's buffers) do not put it off.
class PrintServiceWait {
  public:
    explicit PrintServiceWait(std::chrono::milliseconds silence) : silence_(silence), last_(now()) {}

    // The service showed it is there.
    void lifeSeen() { last_ = now(); }
    // A wait of its own begins (a job's cancel once the user is told): the whole bound again.
    void restart() { lifeSeen(); }
    // Whether the service was silent for the bound.
    bool over() const { return now() >= deadline(); }
    // The steady milliseconds at which a part of the wait that began at `since` ends: the bound after the
    // service's last sign of life, or after `since` when that is later.
    std::int64_t deadline(std::int64_t since = 0) const {
        return std::max<std::int64_t>(since, last_) + silence_.count();
    }
    // What is left of the wait.
    std::chrono::milliseconds left() const {
        return std::chrono::milliseconds(std::max<std::int64_t>(deadline() - now(), 0));
    }

    // The steady clock, in milliseconds.
    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

  private:
    const std::chrono::milliseconds silence_;
    std::atomic<std::int64_t> last_;
};

// Hands the printout to the system's print service (CUPS) and waits for its answer. A job the service took and
// could not complete is cancelled once the answer is given, off this thread, on a connection of its own and
// within a bound of its own. The exchange with the service runs on a thread of its own, with this thread's
// libcups settings (the service, its port, the user, the encryption); this thread waits in short slices,
// calling repaint() between them, and puts to the user, in its own way of asking, any question for a password
// the service asks. The whole hand-over is one wait (PrintServiceWait): the service silent for `silence` after
// its last sign of life is Unreachable, told by this thread whatever the exchange is doing then (its name looked
// up, a connection made, a request answered, a piece of the document taken, or a wait inside libcups or the
// system that calls nothing back); the exchange then ends alone, and sends nothing more to a service that
// answers only then: a job it made is cancelled, as the user was told. A program that ends while a hand-over or
// its cancel is under way stops it first.
PrintServiceAnswer handToPrintService(const PrintServiceJob& job, const std::function<void()>& repaint,
                                      std::chrono::milliseconds silence = PrintServiceSilence);

// Where the print service is, as the libcups settings of the thread that looked it up name it.
struct PrintServiceAddress {
    QByteArray server; // a host's name or address, or the path of a local socket
    int port = 0;
    std::shared_ptr<http_addrlist_s> addresses; // null when the name stands for nothing
};

// Looks the name of this thread's print service up on a thread of its own, since the system's name service
// may take as long as it likes, while this thread calls repaint() now and then. Empty when the look-up did not
// end within `within`, or stopped() said to wait no more: the look-up goes on alone and what it finds is
// dropped. The system's look-up cannot be cut short: a program that ends waits for it a few seconds at most,
// and one that is still in it then holds nothing of the program's but what it alone uses.
std::optional<PrintServiceAddress> lookUpPrintService(const std::function<void()>& repaint,
                                                      std::chrono::milliseconds within,
                                                      const std::function<bool()>& stopped = {});

// A folder of the print path's own in a temporary folder, for a relay's socket or a printout's document, held
// by this running copy of the program while it lives: a lock it keeps on a file inside, which the system lets
// go when the copy ends, however it ends. Each kind has a name of its own ("tavorindela-relay-...",
// "tavorindela-printout-..."). It is removed as this ends.
class HeldFolder {
  public:
    enum class Kind { Relay, Printout };
    HeldFolder(Kind kind, const QString& base);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Whether it was made and is held; its path is empty when not.
    bool isValid() const { return !path_.isEmpty(); }
    const QString& path() const { return path_; }
    QString filePath(const QString& name) const;
    // Removes it now, and lets its lock go; it is no longer valid then.
    void remove();

    // Removes the folders of both kinds of this user's, in the system's temporary folder and the user's, that
    // no running copy of the program holds: those a copy that was killed left. A folder being made (its lock
    // not yet taken) is left alone, and so is every folder a running copy holds, however old.
    static void removeLeftOnes();

  private:
    QString path_;
    int lock_ = -1;
};

namespace PrintServiceSeams {
// For tests: the system's look-up of a name (httpAddrGetList), which a test may hold up.
inline std::function<http_addrlist_s*(const char* host, const char* port)> lookUp;
// For tests: called on the hand-over's worker as its exchange begins, where a test may hold it up.
inline std::function<void()> inExchange;
// For tests: called on the hand-over's worker once its request for a job was answered (or not), where a test
// may hold it up.
inline std::function<void()> jobAnswered;
} // namespace PrintServiceSeams
