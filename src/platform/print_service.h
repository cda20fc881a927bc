#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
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

// How long one step of a hand-over may wait on the print service before the service is told as not
// answering: a connection to be made, a request to be answered, a piece of the document to be taken.
inline constexpr std::chrono::milliseconds PrintServiceSilence{30'000};

// Hands the printout to the system's print service (CUPS) and waits for its answer. A job the service took and
// could not complete is cancelled once the answer is given, off this thread, on a connection of its own and
// within the bound too. The exchange with the service runs on a thread
// of its own, with this thread's libcups settings (the service, its port, the user, the encryption); this
// thread waits in short slices, calling going() between them so that the windows repaint, and puts to the
// user, in its own way of asking, any question for a password the service asks. A service silent for
// `silence` at any step of the exchange (its name looked up, a connection made, a request answered, a piece of
// the document taken) is Unreachable. A program that ends while a hand-over or its cancel is under way stops
// it first.
PrintServiceAnswer handToPrintService(const PrintServiceJob& job, const std::function<void()>& going,
                                      std::chrono::milliseconds silence = PrintServiceSilence);

// Where the print service is, as the libcups settings of the thread that looked it up name it.
struct PrintServiceAddress {
    QByteArray server; // a host's name or address, or the path of a local socket
    int port = 0;
    std::shared_ptr<http_addrlist_s> addresses; // null when the name stands for nothing
};

// Looks the name of this thread's print service up on a thread of its own, since the system's name service
// may take as long as it likes, while this thread calls going() now and then. Empty when the look-up did not
// end within `silence`, or stopped() said to wait no more: the look-up goes on alone and what it finds is
// dropped. The system's look-up cannot be cut short: a program that ends waits for it a few seconds at most,
// and one that is still in it then holds nothing of the program's but what it alone uses.
std::optional<PrintServiceAddress> lookUpPrintService(const std::function<void()>& going,
                                                      std::chrono::milliseconds silence,
                                                      const std::function<bool()>& stopped = {});

namespace PrintServiceSeams {
// For tests: the system's look-up of a name (httpAddrGetList), which a test may hold up.
inline std::function<http_addrlist_s*(const char* host, const char* port)> lookUp;
// For tests: called on the hand-over's worker as its exchange begins, where a test may hold it up.
inline std::function<void()> inExchange;
} // namespace PrintServiceSeams
