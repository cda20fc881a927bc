#pragma once

#include "held_folder.h"
#include "print_service_wait.h"

#include "base/aside.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// A relay of the program's own between libcups' calls on a thread and the print service, on a local socket
// in a folder of its own kind only this user may enter, held while the relay lives (HeldFolder). A thread
// whose libcups settings name the relay (cupsSetServer with its socket, ippSetPort with the service's port)
// reaches the service only through it, and no exchange it makes waits past the wait it is within
// (PrintServiceWait):
//   - an exchange ends once the service showed no sign of life (took bytes of the request, sent bytes of an
//     answer that has not yet gone on for the bound, completed an answer) for the wait's bound since its last
//     sign or since the exchange began, or once an answer has not ended the bound after it began, however its
//     bytes come and whatever interim heads it sends; the connection is closed, and the relay tells the
//     service silent. An answer that cannot be read (not HTTP, a head or a body past the bounds, bytes that
//     follow it, a printing protocol's answer that does not parse or whose frame holds more than the rule of
//     frames allows, fitsBesideMessage) or a connection the service closed before it answered tells it failed
//     (a question that changes nothing, on a connection kept from an earlier exchange, is asked once more on
//     a new one first). Every exchange after either, and every one after a connection to the service could
//     not be made, ends at once, so that libcups fails at once and does not try again for minutes; a new
//     connection after one that failed is no sign of life;
//   - the answers to questions that change nothing (the printer list, a printer's attributes, a file such as
//     a printer's description) are kept, up to a total bound, and the same question asked again is answered
//     at once from them. A question is the same when its method, resource and body are, but for the
//     request's own number;
//   - a printer's address in an answer names the relay, so that libcups fetches what lies there (a
//     printer's description) through the relay too, and not from a computer it would wait on without bound.
// The relay speaks HTTP/1.1 as libcups does; what it cannot read as such (an upgrade to an encrypted
// connection) it passes on as it comes, bounded in the same way. What it reads of the service is held within
// bounds (a message's head, a body of 64 MB), and held once: an answer passed on and kept is the body as it
// came, with what the relay puts in its place beside it; it stops taking connections on an error that repeats
// (no file left to open), the callers then refused at once. Told to stop, its threads leave every wait and
// read at once.
class PrintServiceRelay {
  public:
    // A relay within a wait on the service that began before it (that of a hand-over, or of Print before its
    // dialog): a sign of the service's life it sees puts that wait off, and run() ends with it.
    PrintServiceRelay(PrintServiceAddress service, PrintServiceWait& wait);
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
    // Whether a connection to the service could not be made (refused, or nothing there).
    bool refused() const { return refused_; }
    // Whether nothing is where the service should be: a local socket that is not there, or this computer's
    // service refusing as libcups names it when it finds no local socket (no service installed here).
    bool absent() const { return absent_; }
    // Whether the service closed a connection before it answered, or answered what cannot be read.
    bool failed() const { return failed_; }
    // Whether it stopped taking connections on an error that repeated.
    bool broken() const { return broken_; }

    // Runs work on a thread of its own whose libcups calls go through the relay and ask for no password,
    // while this thread calls repaint() now and then. Returns true when the work ended; false when the
    // service fell silent first, the wait ran out while the work was still on (it then waits somewhere the
    // relay does not see, and goes on alone: whatever it gives back must be its own), the relay broke, or
    // stopped() said to wait no more. The work's thread asks as the user this thread names.
    bool run(std::function<void()> work, const std::function<void()>& repaint,
             const std::function<bool()>& stopped = {});

  private:
    class Exchange;
    struct Answer;
    // Makes its folder and socket, and starts taking connections.
    void start();
    // Tells the relay's threads to stop, without waiting for them.
    void stopNow();
    void accept();
    void serve(int client);
    bool relayRequest(int client, int& upstream, QByteArray& in);
    bool pipe(int client, int& upstream, QByteArray& in);
    bool reachService(int& upstream, std::int64_t since);
    // Whether a question to the service ends at once: it was silent, refused or failed.
    bool givenUp() const { return silent_ || refused_ || failed_; }
    int connectService(std::int64_t since);
    // Whether the relay stops.
    bool stopping() const { return stop_; }

    PrintServiceAddress service_;
    PrintServiceWait& wait_;
    QByteArray host_; // the Host header the service is asked with
    std::unique_ptr<HeldFolder> folder_;
    QByteArray socket_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    int cancel_ = 0; // libcups' cancel flag for connections being made, set (atomically) when the relay stops
    std::atomic<bool> silent_{false};
    std::atomic<bool> refused_{false};
    std::atomic<bool> absent_{false};
    std::atomic<bool> failed_{false};
    // An exchange ended without a whole answer: a new connection says nothing of the service then.
    std::atomic<bool> unanswered_{false};
    std::atomic<bool> broken_{false};
    std::mutex mutex_;
    std::map<QByteArray, std::shared_ptr<const Answer>> kept_; // a question's key, and the answer to it
    qint64 keptBytes_ = 0;                                     // held by the answers kept
    std::vector<std::unique_ptr<Aside::Task<bool>>> serving_;  // one for each caller's connection
    std::unique_ptr<Aside::Task<bool>> acceptor_;
    // A program that ends while the relay lives (its end asked as the print dialog is made, or during a
    // hand-over) tells it to stop, and removes its folder.
    std::unique_ptr<Aside::AtExit> atExit_;
};
