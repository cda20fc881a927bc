#pragma once

#include "print_service.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTemporaryDir;

// A relay of the program's own between libcups' calls on a thread and the print service, on a local socket
// in a folder only this user may enter. A thread whose libcups settings name the relay (cupsSetServer with
// its socket, ippSetPort with the service's port) reaches the service only through it, and no exchange it
// makes waits past the bound:
//   - an exchange the service has not answered whole within `silence` ends there, the connection closed,
//     and the relay tells the service silent; every exchange after that, and every one after a connection to
//     the service could not be made, ends at once, so that libcups fails at once and does not try again for
//     minutes;
//   - the answers to questions that change nothing (the printer list, a printer's attributes, a file such as
//     a printer's description) are kept, and the same question asked again is answered at once from them.
//     A question is the same when its method, resource and body are, but for the request's own number;
//   - a printer's address in an answer names the relay, so that libcups fetches what lies there (a
//     printer's description) through the relay too, and not from a computer it would wait on without bound.
// The relay speaks HTTP/1.1 as libcups does; what it cannot read as such (an upgrade to an encrypted
// connection) it passes on as it comes, bounded in the same way.
class PrintServiceRelay {
  public:
    PrintServiceRelay(PrintServiceAddress service, std::chrono::milliseconds silence);
    ~PrintServiceRelay();
    PrintServiceRelay(const PrintServiceRelay&) = delete;
    PrintServiceRelay& operator=(const PrintServiceRelay&) = delete;

    // Whether it takes connections; it does not when its folder or socket could not be made.
    bool listening() const { return listener_ >= 0; }
    // Its socket, as cupsSetServer takes it, and the port its callers name the service with.
    const QByteArray& socket() const { return socket_; }
    int port() const { return service_.port; }

    // Whether the service left an exchange unanswered for the bound.
    bool silent() const { return silent_; }
    // Whether a connection to the service was refused (no service there).
    bool refused() const { return refused_; }

    // Runs work on a thread of its own whose libcups calls go through the relay and ask for no password,
    // while this thread calls going() now and then. Returns true when the work ended; false when the service
    // fell silent first, nothing went through the relay for the bound while the work was still on (it then
    // waits somewhere the relay does not see, and goes on alone: whatever it gives back must be its own), or
    // stopped() said to wait no more. The work's thread asks as the user this thread names.
    bool run(std::function<void()> work, const std::function<void()>& going,
             const std::function<bool()>& stopped = {});

  private:
    class Exchange;
    class Live;
    // Stops taking connections and serving them, once.
    void stopServing();
    void accept();
    void serve(int client);
    bool relayRequest(int client, int& upstream, QByteArray& in);
    bool pipe(int client, int& upstream, QByteArray& in);
    bool reachService(int& upstream);
    int connectService();
    void moved();
    // Whether the relay stops.
    bool stopping() const { return stop_; }

    PrintServiceAddress service_;
    std::chrono::milliseconds silence_;
    QByteArray host_; // the Host header the service is asked with
    std::unique_ptr<QTemporaryDir> folder_;
    QByteArray socket_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::once_flag stopped_;
    int cancel_ = 0; // libcups' cancel flag for connections being made, set (atomically) when the relay stops
    std::atomic<bool> silent_{false};
    std::atomic<bool> refused_{false};
    std::atomic<std::int64_t> lastMoved_; // steady clock, in milliseconds
    std::mutex mutex_;
    std::map<QByteArray, QByteArray> kept_; // a question's key, and the answer to it as sent
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// Qt's print support asks the print service on the window's thread, through libcups' connection of that
// thread, which no time limit covers: QPrinter's constructor (the default printer), QPrintDialog's (the printer
// list), a printer chosen in it (that printer and its description) and its accept (the printer chosen). While
// one of these lives, every such call of this thread is kept from a service that may be silent: the service
// is asked first, off this thread, what those calls ask of it (the printer list, the default printer, each
// printer listed and its description), through a relay that keeps the answers. When it
// answered, this thread's calls go to the relay, which answers them at once from what it kept, and any
// other question within the bound; when it was silent, or is not there, they go where they fail at once, and
// Qt offers the PDF file only.
class PrintSupportRoute {
  public:
    enum class Service { Answering, Silent, Absent };

    // Asks the service while this thread calls going() now and then, up to `silence` at each step.
    PrintSupportRoute(const std::function<void()>& going, std::chrono::milliseconds silence);
    // This thread's libcups settings as they were.
    ~PrintSupportRoute();
    PrintSupportRoute(const PrintSupportRoute&) = delete;
    PrintSupportRoute& operator=(const PrintSupportRoute&) = delete;

    Service service() const { return service_; }

  private:
    QByteArray server_;
    int port_;
    std::unique_ptr<PrintServiceRelay> relay_;
    Service service_ = Service::Absent;
};
