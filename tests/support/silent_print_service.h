#pragma once

#include "support/hang_watch.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A listening socket on a port of the loopback address that the system chose (listener, port) and a pipe that
// wakes the service's thread (wake): false when one cannot be had.
inline bool listenOnLoopback(int backlog, int* listener, quint16* port, int wake[2]) {
    *listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (*listener < 0 || ::bind(*listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(*listener, backlog) != 0 ||
        ::getsockname(*listener, reinterpret_cast<sockaddr*>(&at), &size) != 0 ||
        ::pipe2(wake, O_CLOEXEC) != 0)
        return false;
    *port = ntohs(at.sin_port);
    return true;
}

// A print service that takes connections and says nothing: from the start; once it has made a job (it answers
// the creation of a job, lets the body of each request come, and says nothing else, not even that a request's
// body may come); once it has made a job and takes nothing more on that connection (what comes stays in the
// system's buffers); once it has made a job and takes the document slowly (16 KB every 100 ms, out of a
// buffer of the system's that holds about that much), as a service far away or busy would; once it has made a
// job and closes the connection at once as the document is sent (the request that sends it read as far as its
// operation); or that answers the creation of a job and the
// document once it has it whole, but ends each connection once it has answered (as a service that keeps none
// alive does); once it has taken the creation of a job, or once it has made a job and taken its document, to
// which it sends heads of HTTP's "100 Continue" every 100 ms and nothing else; once it has listed its
// printers (one, its default, answered to the first question for the list); or once it has said it knows no
// such queue (the answer to the creation of a job); or asking for a password (a request without one is
// answered as the print service answers it, one with a password is forbidden; or every request is answered as
// one without, whatever password it has); or that answers every request that all is well, the creation of the
// job, or its document, inside a frame of its choosing (Frame), or that refuses the creation of the job with
// HTTP's own "403 Forbidden" inside such a frame. Where it answers the cancel of a job, it does so as Cancel
// says: done, not found (as a job already printed is), or with heads of "100 Continue" only. A listener on
// the loopback, on a thread of its own, so that it takes connections and reads requests whatever the window's
// thread does. It keeps what each connection asked. Should a hand-over wait on it for the watchdog's minute,
// it closes every connection and refuses new ones, so that the hand-over ends, and tells it.
class SilentPrintService {
  public:
    // The operations of the printing protocol a hand-over asks for.
    enum Operation : int {
        CreateJob = 0x0005,
        SendDocument = 0x0006,
        CancelJob = 0x0008,
        GetPrinterAttributes = 0x000B,
        GetPrinters = 0x4002
    };
    enum class Answers {
        Nothing,
        CreateJob,
        JobThenNothingTaken,
        JobThenSlowTaking,
        JobThenClosing,
        ClosingAfterEachAnswer,
        PrinterList,
        UnknownQueue,
        Password,
        PasswordRefused,
        JobInAFrame,
        DocumentInAFrame,
        JobForbiddenInAFrame,
        HeadsToTheJob,
        HeadsToTheDocument
    };
    // How it answers the cancel of a job, where it answers one.
    enum class Cancel { Done, NotFound, Heads };
    // The job it makes.
    static constexpr int Job = 7;
    // What it takes at a time where it takes the document slowly, and how often.
    static constexpr int SlowPiece = 16 * 1024;
    static constexpr std::chrono::milliseconds SlowEvery{100};
    // How often it sends a head of "100 Continue" where it sends nothing else.
    static constexpr std::chrono::milliseconds HeadEvery{100};
    // The frame an answer comes in: frames that end (chunks, up to the close, a body that holds 64 KiB
    // besides the printing protocol's message), one that holds more (chunks of 1 KiB after the answer's,
    // 65 KiB in all), frames that cannot end (a chunk that tells 2^63 or 2^64 bytes, or a body that tells
    // 2^63 - 1 bytes or 64 MiB, the answer at its head and nothing after it), chunks cut off by the close
    // (the answer's chunk, and no last chunk), and a body of a told length that ends halfway through the
    // answer.
    enum class Frame {
        Chunks,
        UpToTheClose,
        Padded64KiB,
        ChunksPast64KiB,
        ChunkOf2To63,
        ChunkOf2To64,
        LengthOf2To63Less1,
        LengthOf64MiB,
        ChunksCutByTheClose,
        LengthOfHalfTheAnswer
    };
    // The printer it lists, and where it says the printer is: on a computer of the network.
    static constexpr const char* Printer = "Silent_Printer";
    static constexpr const char* PrinterAddress =
        "ipp://printers.tavorindela.invalid:631/printers/Silent_Printer";

    explicit SilentPrintService(Answers answers, Frame frame = Frame::Chunks, Cancel cancel = Cancel::Done)
        : answers_(answers), frame_(frame), cancel_(cancel) {
        if (!listenOnLoopback(8, &listener_, &port_, wake_)) return;
        // Where it takes the document slowly, the system's buffer of each connection is held to about a
        // piece, so that each piece it takes is seen at the other end: the system gives the other end room
        // for the next then. Left to grow as the system likes (to hundreds of KiB), it holds far more of the
        // document than the service takes at once, and the other end sees nothing of the pieces taken out of
        // it until there is room for many more, seconds later at this pace: the bound of a test's wait, or
        // past it.
        if (answers_ == Answers::JobThenSlowTaking) {
            const int buffer = SlowPiece;
            if (::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) != 0) return;
        }
        thread_ = std::thread([this] { run(); });
    }

    ~SilentPrintService() {
        if (thread_.joinable()) {
            // It closes the listener as it ends.
            const char end = 0;
            (void)!::write(wake_[1], &end, 1);
            thread_.join();
        } else if (listener_ >= 0) {
            ::close(listener_);
        }
        for (const int fd : {wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }

    bool listening() const { return thread_.joinable(); }
    // As the print service's address is given: "host:port".
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(port_); }

    // Runs on the thread of context, through its event loop, each time a connection is taken.
    void whenConnected(QObject* context, std::function<void()> run) {
        const std::lock_guard<std::mutex> lock(mutex_);
        context_ = context;
        connected_ = std::move(run);
    }

    // The operations each connection asked for, connection by connection, in order.
    std::vector<std::vector<int>> operations() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return operations_;
    }

    // The job each request to cancel one named (0 for none), in order.
    std::vector<int> cancelled() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return cancelled_;
    }

    // What each request said of who asks (its Authorization field; empty for none), in order.
    std::vector<QByteArray> authorizations() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return authorizations_;
    }

    // How many connections are open: taken, and not closed by the other end.
    std::size_t open() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }

    // The bytes of requests taken on a connection after it made a job.
    qint64 takenAfterTheJob() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return takenAfterTheJob_;
    }

    // The bytes sent to it that it has not taken, on connections that take nothing more.
    qint64 leftUntaken() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        qint64 left = 0;
        for (const int fd : untaken_) {
            int unread = 0;
            if (::ioctl(fd, FIONREAD, &unread) == 0) left += unread;
        }
        return left;
    }

    // Whether the watchdog's minute ran out with a connection still waiting.
    bool watchdogFired() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return watchdog_;
    }

  private:
    // A connection, and where its reading of the requests is.
    struct Connection {
        int fd = -1;
        std::size_t index = 0; // in operations_
        QByteArray in;         // read and not yet taken
        bool inBody = false;
        bool chunked = false;
        qint64 left = 0;       // of a body of a known length, or of a chunk; -1 before a chunk's size line
        bool chunkEnd = false; // a chunk's data read: its line end comes next
        bool last = false;     // the last chunk, whose line end ends the request
        QByteArray head;   // the first bytes of the body: the protocol's version, operation and request id
        QByteArray body;   // its first 4 KiB, the head with them
        bool told = false; // the operation kept
        bool authorized = false; // the request says who asks
        bool madeJob = false;    // it made a job
        bool takesNothing = false;
        bool closing = false;                           // closed at once, what came not answered
        std::chrono::steady_clock::time_point nextTake; // taking slowly: when it takes again
        bool heads = false;                             // it sends heads of "100 Continue" and nothing else
        std::chrono::steady_clock::time_point nextHead; // when it sends the next
    };

    void run() {
        std::list<Connection> connections;
        const auto deadline = std::chrono::steady_clock::now() + HangWatch;
        for (;;) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            const auto now = std::chrono::steady_clock::now();
            bool resting = false; // a connection taking slowly waits for its next turn, or sends heads
            for (Connection& c : connections) {
                const bool takes = !c.takesNothing && c.nextTake <= now;
                resting = resting || (!c.takesNothing && !takes) || c.heads;
                fds.push_back({takes ? c.fd : -1, POLLIN, 0});
                if (c.heads && c.nextHead <= now) {
                    send(c, "HTTP/1.1 100 Continue\r\n\r\n");
                    c.nextHead = now + HeadEvery;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            const int n = left.count() <= 0
                              ? 0
                              : ::poll(fds.data(), fds.size(), resting ? 10 : static_cast<int>(left.count()));
            if (left.count() <= 0 || (n == 0 && !resting)) {
                const std::lock_guard<std::mutex> lock(mutex_);
                watchdog_ = !connections.empty();
                break;
            }
            if (fds[0].revents) break;
            if (fds[1].revents & POLLIN) accept(connections);
            auto c = connections.begin();
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents && !read(*c)) {
                    ::close(c->fd);
                    c = connections.erase(c);
                    const std::lock_guard<std::mutex> lock(mutex_);
                    --open_;
                } else {
                    ++c;
                }
            }
        }
        // Whatever comes later is refused.
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Connection& c : connections)
            ::close(c.fd);
        ::close(listener_);
        open_ = 0;
        untaken_.clear();
    }

    void accept(std::list<Connection>& connections) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        Connection& c = connections.emplace_back();
        c.fd = fd;
        c.index = operations_.size();
        operations_.emplace_back();
        ++open_;
        if (context_ && connected_) QMetaObject::invokeMethod(context_, connected_, Qt::QueuedConnection);
    }

    // Reads what came; false once the other end closed.
    bool read(Connection& c) {
        char buffer[64 * 1024];
        const bool slowly = c.madeJob && answers_ == Answers::JobThenSlowTaking;
        const ssize_t got = ::recv(c.fd, buffer, slowly ? SlowPiece : sizeof buffer, 0);
        if (got <= 0) return false;
        if (c.madeJob) {
            const std::lock_guard<std::mutex> lock(mutex_);
            takenAfterTheJob_ += got;
        }
        if (slowly) c.nextTake = std::chrono::steady_clock::now() + SlowEvery;
        c.in.append(buffer, got);
        take(c);
        return !c.closing;
    }

    // Takes the requests read, as far as they came.
    void take(Connection& c) {
        while (!c.closing) {
            if (!c.inBody) {
                const qsizetype end = c.in.indexOf("\r\n\r\n");
                if (end < 0) return;
                const QByteArray head = c.in.left(end).toLower();
                // Who asks, as said (the field's name in any case, its value as it came).
                const qsizetype field = head.indexOf("\r\nauthorization:");
                const qsizetype from = field + 16, to = head.indexOf('\r', from);
                const QByteArray said =
                    field < 0 ? QByteArray() : c.in.mid(from, (to < 0 ? end : to) - from).trimmed();
                c.authorized = !said.isEmpty();
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    authorizations_.push_back(said);
                }
                c.in.remove(0, end + 4);
                c.inBody = true;
                c.chunked = head.contains("transfer-encoding: chunked");
                c.left = c.chunked ? -1 : 0;
                c.chunkEnd = false;
                const qsizetype length = head.indexOf("content-length:");
                if (!c.chunked && length >= 0)
                    c.left = head.mid(length + 15, head.indexOf('\r', length) - length - 15)
                                 .trimmed()
                                 .toLongLong();
                c.head.clear();
                c.body.clear();
                c.told = false;
                if (answers_ != Answers::Nothing && !jobMade_ && head.contains("expect: 100-continue"))
                    send(c, "HTTP/1.1 100 Continue\r\n\r\n");
            }
            if (c.chunked && c.chunkEnd) {
                if (c.in.size() < 2) return;
                c.in.remove(0, 2);
                c.chunkEnd = false;
                c.left = -1;
                if (c.last) finished(c);
                continue;
            }
            if (c.chunked && c.left < 0) {
                const qsizetype end = c.in.indexOf("\r\n");
                if (end < 0) return;
                c.left = c.in.left(end).toLongLong(nullptr, 16);
                c.in.remove(0, end + 2);
                if (c.left == 0) {
                    // The last chunk, empty: the request's end follows.
                    c.last = true;
                    c.chunkEnd = true;
                    continue;
                }
            }
            const qsizetype part = std::min<qint64>(c.left, c.in.size());
            if (c.head.size() < 8) c.head += c.in.left(std::min<qsizetype>(part, 8 - c.head.size()));
            if (c.body.size() < 4096) c.body += c.in.left(std::min<qsizetype>(part, 4096 - c.body.size()));
            c.in.remove(0, part);
            c.left -= part;
            if (c.head.size() >= 4 && !c.told) {
                const int operation = (uchar(c.head[2]) << 8) | uchar(c.head[3]);
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    operations_[c.index].push_back(operation);
                }
                c.told = true;
                if (answers_ == Answers::JobThenClosing && c.madeJob && operation == SendDocument) {
                    c.closing = true;
                    return;
                }
            }
            if (c.left > 0) return;
            if (c.chunked) {
                c.chunkEnd = true;
                continue;
            }
            finished(c);
        }
    }

    // A whole request came: answered when this service answers that.
    void finished(Connection& c) {
        c.inBody = false;
        c.last = false;
        if (c.head.size() < 8) return;
        const int operation = (uchar(c.head[2]) << 8) | uchar(c.head[3]);
        QByteArray status("\x00\x00", 2), more;
        const bool closes = answers_ == Answers::ClosingAfterEachAnswer;
        const bool framing = answers_ == Answers::JobInAFrame || answers_ == Answers::DocumentInAFrame ||
                             answers_ == Answers::JobForbiddenInAFrame;
        const bool forbidden = answers_ == Answers::JobForbiddenInAFrame && operation == CreateJob;
        const bool framed = (answers_ == Answers::JobInAFrame && operation == CreateJob) ||
                            (answers_ == Answers::DocumentInAFrame && operation == SendDocument) || forbidden;
        const bool makesJobs = answers_ == Answers::CreateJob || answers_ == Answers::JobThenNothingTaken ||
                               answers_ == Answers::JobThenSlowTaking ||
                               answers_ == Answers::JobThenClosing ||
                               answers_ == Answers::HeadsToTheDocument || closes || framing;
        if (operation == CancelJob) {
            const std::lock_guard<std::mutex> lock(mutex_);
            cancelled_.push_back(jobNamed(c.body));
        }
        if ((answers_ == Answers::HeadsToTheJob && operation == CreateJob) ||
            (answers_ == Answers::HeadsToTheDocument && operation == SendDocument) ||
            (operation == CancelJob && cancel_ == Cancel::Heads && makesJobs)) {
            c.heads = true;
            c.nextHead = std::chrono::steady_clock::now();
            return;
        }
        if (operation == CancelJob && cancel_ == Cancel::NotFound && makesJobs) {
            status = QByteArray("\x04\x06", 2); // client-error-not-found: printed already
        } else if (makesJobs && operation == CreateJob) {
            jobMade_ = true;
            c.madeJob = true;
            if (answers_ == Answers::JobThenNothingTaken) {
                c.takesNothing = true;
                const std::lock_guard<std::mutex> lock(mutex_);
                untaken_.push_back(c.fd);
            }
            more += '\x02'; // the job's attributes
            attribute(more, 0x21, "job-id", QByteArray("\x00\x00\x00", 3) + char(Job));
        } else if ((closes && operation == SendDocument) || framing) {
            // The document came whole: taken; or all is well, whatever is asked.
        } else if (answers_ == Answers::UnknownQueue && operation == CreateJob) {
            status = QByteArray("\x04\x06", 2); // client-error-not-found
        } else if ((answers_ == Answers::Password && !c.authorized) || answers_ == Answers::PasswordRefused) {
            send(c, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                    "Content-Length: 0\r\n\r\n");
            return;
        } else if (answers_ == Answers::Password) {
            status = QByteArray("\x04\x01", 2); // client-error-forbidden
        } else if (answers_ == Answers::PrinterList && operation == GetPrinters && !listed_) {
            listed_ = true;
            more += '\x04'; // the printer's attributes
            attribute(more, 0x42, "printer-name", Printer);
            attribute(more, 0x45, "printer-uri-supported", PrinterAddress);
            attribute(more, 0x23, "printer-type", QByteArray("\x00\x02\x00\x00", 4));  // the default
            attribute(more, 0x23, "printer-state", QByteArray("\x00\x00\x00\x03", 4)); // idle
            attribute(more, 0x22, "printer-is-accepting-jobs", QByteArray("\x01", 1));
        } else {
            return;
        }
        QByteArray ipp("\x02\x00", 2); // version 2.0
        ipp += status;
        ipp += c.head.mid(4, 4); // the request's id
        ipp += '\x01';           // the operation's attributes
        attribute(ipp, 0x47, "attributes-charset", "utf-8");
        attribute(ipp, 0x48, "attributes-natural-language", "en");
        ipp += more;
        ipp += '\x03';
        if (framed) {
            const QByteArray body = forbidden ? QByteArray("Forbidden") : ipp;
            QByteArray frame;
            switch (frame_) {
            case Frame::Chunks:
                frame = "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16) + "\r\n" +
                        body + "\r\n0\r\n\r\n";
                break;
            case Frame::UpToTheClose:
                frame = "Connection: close\r\n\r\n" + body;
                c.closing = true;
                break;
            case Frame::Padded64KiB: {
                // All of HTTP's own answer is beside a message of the printing protocol.
                const QByteArray padding(64 * 1024 - (forbidden ? body.size() : 0), '\0');
                frame = "Content-Length: " + QByteArray::number(body.size() + padding.size()) + "\r\n\r\n" +
                        body + padding;
                break;
            }
            case Frame::ChunksPast64KiB:
                frame = "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16) + "\r\n" +
                        body + "\r\n" + QByteArray("400\r\n" + QByteArray(1024, '\0') + "\r\n").repeated(65) +
                        "0\r\n\r\n";
                break;
            case Frame::ChunkOf2To63:
                frame = "Transfer-Encoding: chunked\r\n\r\n8000000000000000\r\n" + body;
                break;
            case Frame::ChunkOf2To64:
                frame = "Transfer-Encoding: chunked\r\n\r\n10000000000000000\r\n" + body;
                break;
            case Frame::LengthOf2To63Less1:
                frame = "Content-Length: 9223372036854775807\r\n\r\n" + body;
                break;
            case Frame::LengthOf64MiB:
                frame = "Content-Length: 67108864\r\n\r\n" + body;
                break;
            case Frame::ChunksCutByTheClose:
                frame = "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16) + "\r\n" +
                        body + "\r\n";
                c.closing = true;
                break;
            case Frame::LengthOfHalfTheAnswer:
                frame = "Content-Length: " + QByteArray::number(body.size() / 2) + "\r\n\r\n" +
                        body.left(body.size() / 2);
                break;
            }
            send(c, (forbidden ? QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\n")
                               : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n")) +
                        frame);
            return;
        }
        if (answers_ != Answers::PrinterList) {
            send(c, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n" +
                        QByteArray(closes ? "Connection: close\r\n" : "") +
                        "Content-Length: " + QByteArray::number(ipp.size()) + "\r\n\r\n" + ipp);
            c.closing = closes;
            return;
        }
        // A list comes in chunks, as a long answer does.
        const qsizetype half = ipp.size() / 2;
        send(c, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n" +
                    QByteArray::number(half, 16) + "\r\n" + ipp.left(half) + "\r\n" +
                    QByteArray::number(ipp.size() - half, 16) + "\r\n" + ipp.mid(half) + "\r\n0\r\n\r\n");
    }

    // The job a request names (its "job-id" among the attributes in its first bytes); 0 for none.
    static int jobNamed(const QByteArray& ipp) {
        for (qsizetype at = 8; at < ipp.size();) {
            const uchar tag = uchar(ipp[at++]);
            if (tag == 0x03) break;   // the end of the attributes
            if (tag < 0x10) continue; // the start of a group
            if (at + 2 > ipp.size()) break;
            const qsizetype nameLength = (uchar(ipp[at]) << 8) | uchar(ipp[at + 1]);
            const QByteArray name = ipp.mid(at + 2, nameLength);
            at += 2 + nameLength;
            if (at + 2 > ipp.size()) break;
            const qsizetype valueLength = (uchar(ipp[at]) << 8) | uchar(ipp[at + 1]);
            if (tag == 0x21 && name == "job-id" && valueLength == 4 && at + 6 <= ipp.size())
                return (uchar(ipp[at + 2]) << 24) | (uchar(ipp[at + 3]) << 16) | (uchar(ipp[at + 4]) << 8) |
                       uchar(ipp[at + 5]);
            at += 2 + valueLength;
        }
        return 0;
    }

    static void attribute(QByteArray& ipp, char tag, const QByteArray& name, const QByteArray& value) {
        ipp += tag;
        ipp += char(name.size() >> 8);
        ipp += char(name.size() & 0xff);
        ipp += name;
        ipp += char(value.size() >> 8);
        ipp += char(value.size() & 0xff);
        ipp += value;
    }

    static void send(const Connection& c, const QByteArray& data) {
        for (qsizetype sent = 0; sent < data.size();) {
            const ssize_t n = ::send(c.fd, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += n;
        }
    }

    Answers answers_;
    Frame frame_;
    Cancel cancel_;
    bool listed_ = false;  // the printer list answered
    bool jobMade_ = false; // the creation of a job answered
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    QObject* context_ = nullptr;
    std::function<void()> connected_;
    std::vector<std::vector<int>> operations_;
    std::vector<QByteArray> authorizations_;
    std::vector<int> cancelled_;
    std::size_t open_ = 0;
    bool watchdog_ = false;
    qint64 takenAfterTheJob_ = 0;
    std::vector<int> untaken_; // connections that take nothing more
};

// A print service that answers as no print service should: an answer whose head or whose body never ends, its
// bytes coming one at a time or as fast as the other end takes them (the body a printing protocol's answer
// whose attributes never end); heads of HTTP's interim "100 Continue", one every 100 ms, and nothing else; an
// answer whose head is 10 MB long, to each request; what is not an answer at
// all; or it closes each connection as it takes it; or it answers every question as a service with no printer
// does, but closes the connection at once as the list of its printers is asked for. Or no service where it
// is: its port refuses every connection. Or one that answers as a service with no printer does, one question
// on each connection, which it closes at once as the next question comes on it (as a service may close a
// connection it kept alive at any time). A listener on the loopback, each connection
// served on a thread of its own, which answers each request it reads; every one ends as the service ends, or
// once the watchdog's minute runs out (it tells it then). It keeps how many connections it took, and how many
// the other end closed or shut, and the operations of the printing protocol it read, in order.
class UnrulyPrintService {
  public:
    enum class Answers {
        HeadDripping,
        HeadFlooding,
        BodyDripping,
        BodyFlooding,
        Garbage,
        ClosingAtOnce,
        Refusing,
        LongHead,
        PrinterListClosing,
        OneAnswerAConnection,
        InterimHeads
    };

    explicit UnrulyPrintService(Answers answers)
        : answers_(answers), deadline_(std::chrono::steady_clock::now() + HangWatch) {
        if (!listenOnLoopback(8, &listener_, &port_, wake_)) return;
        if (answers_ == Answers::Refusing) {
            ::close(listener_);
            listener_ = -1;
            listening_ = true;
            return;
        }
        listening_ = true;
        acceptor_ = std::thread([this] { accept(); });
    }

    ~UnrulyPrintService() {
        (void)!::write(wake_[1], "", 1);
        if (acceptor_.joinable()) acceptor_.join();
        for (std::thread& t : serving_)
            t.join();
        for (const int fd : {listener_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }

    bool listening() const { return listening_; }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(port_); }

    std::size_t connections() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return taken_;
    }

    // The operations of the requests it read whole, on every connection, in order (0 for a request that is
    // not the printing protocol's).
    std::vector<int> operations() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return operations_;
    }

    // Waits, within the watchdog's minute, until the other end has closed or shut every connection taken;
    // whether it had.
    bool allClosedByTheOtherEnd() {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_until(lock, deadline_, [&] { return closedByTheOtherEnd_ == taken_; });
    }

    // Whether the watchdog's minute ran out with a connection still answered.
    bool watchdogFired() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return watchdog_;
    }

  private:
    // Whether the service ends, or the watchdog's minute ran out.
    bool ending() {
        pollfd wake{wake_[0], POLLIN, 0};
        return ::poll(&wake, 1, 0) != 0 || std::chrono::steady_clock::now() >= deadline_;
    }

    void accept() {
        for (;;) {
            pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            if (::poll(fds, 2, HangWatchMs) <= 0 || fds[0].revents) return;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) continue;
            const std::lock_guard<std::mutex> lock(mutex_);
            ++taken_;
            if (answers_ == Answers::ClosingAtOnce) {
                ::close(fd);
                ++closedByTheOtherEnd_; // nothing more is to come of it
                ended_.notify_all();
                continue;
            }
            serving_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Waits for fd to be ready for `events`, `within` milliseconds at most; -1 when the other end closed or
    // shut it, or the service ends; 0 when it is not ready then.
    int ready(int fd, short events, int within) {
        pollfd fds[2] = {{fd, static_cast<short>(events | POLLRDHUP), 0}, {wake_[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, within);
        if (n < 0 || fds[1].revents || ending()) return -1;
        if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
            otherEndClosed_ = true;
            return -1;
        }
        return n > 0 && (fds[0].revents & events) ? 1 : 0;
    }

    // Sends all of data; false once the other end closed or shut the connection, or the service ends.
    bool send(int fd, const QByteArray& data) {
        for (qsizetype sent = 0; sent < data.size();) {
            if (ready(fd, POLLOUT, 100) < 0) return false;
            const ssize_t n = ::send(fd, data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
                otherEndClosed_ = true;
                return false;
            }
            if (n > 0) sent += n;
        }
        return true;
    }

    // Reads a request whole (its head, and a body of the length it tells), and the printing protocol's
    // operation it asks for; false once the other end closed or shut the connection, or the service ends.
    bool request(int fd, QByteArray& in, int& operation) {
        for (;;) {
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QByteArray head = in.left(end).toLower();
                const qsizetype length = head.indexOf("content-length:");
                const qint64 body = length < 0
                                        ? 0
                                        : head.mid(length + 15, head.indexOf('\r', length) - length - 15)
                                              .trimmed()
                                              .toLongLong();
                if (in.size() >= end + 4 + body) {
                    operation = body >= 4 ? (uchar(in[end + 6]) << 8) | uchar(in[end + 7]) : 0;
                    in.remove(0, end + 4 + body);
                    const std::lock_guard<std::mutex> lock(mutex_);
                    operations_.push_back(operation);
                    return true;
                }
            }
            if (ready(fd, POLLIN, 100) < 0) return false;
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got == 0) {
                otherEndClosed_ = true;
                return false;
            }
            if (got > 0) in.append(buffer, got);
        }
    }

    // The bytes of an answer that never ends, a piece at a time: one byte each 5 ms, or a piece as large as
    // the other end takes at once.
    bool endless(int fd, const QByteArray& piece, bool dripping) {
        while (!ending()) {
            if (dripping) {
                if (ready(fd, 0, 5) < 0 || !send(fd, piece.left(1))) return false;
            } else if (!send(fd, piece)) {
                return false;
            }
        }
        return false;
    }

    void serve(int fd) {
        QByteArray in;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n";
        // A printing protocol's answer whose attributes never end: its start, then one attribute again and
        // again, each in a chunk of its own.
        QByteArray ipp("\x02\x00\x00\x00\x00\x00\x00\x01\x01", 9);
        QByteArray attribute("\x44\x00\x04name\x00\x05value", 14);
        const auto chunk = [](const QByteArray& data) {
            return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
        };
        // A printing protocol's answer that all is well, which says nothing more.
        const QByteArray allWell =
            "Content-Length: 9\r\n\r\n" + QByteArray("\x02\x00\x00\x00\x00\x00\x00\x01\x03", 9);
        int operation = 0;
        bool going = request(fd, in, operation);
        switch (answers_) {
        case Answers::HeadDripping:
        case Answers::HeadFlooding:
            going = going && send(fd, head + "X-Padding: ") &&
                    endless(fd, QByteArray(64 * 1024, 'a'), answers_ == Answers::HeadDripping);
            break;
        case Answers::BodyDripping:
            going = going && send(fd, head + "Transfer-Encoding: chunked\r\n\r\n" + chunk(ipp));
            while (going && !ending())
                for (const char c : attribute)
                    going = going && ready(fd, 0, 5) >= 0 && send(fd, chunk(QByteArray(1, c)));
            break;
        case Answers::BodyFlooding:
            going = going && send(fd, head + "Transfer-Encoding: chunked\r\n\r\n" + chunk(ipp)) &&
                    endless(fd, chunk(attribute.repeated(4096)), false);
            break;
        case Answers::Garbage:
            going = going && send(fd, "This is not an answer at all.\r\n\r\n");
            // Nothing more: the connection held until the other end closes it.
            while (going && ready(fd, POLLIN, 100) >= 0)
                if (char c; ::recv(fd, &c, 1, 0) == 0) otherEndClosed_ = true;
            break;
        case Answers::LongHead:
            while (going)
                going =
                    send(fd, head + "X-Padding: " + QByteArray(10 * 1024 * 1024, 'a') + "\r\n" + allWell) &&
                    request(fd, in, operation);
            break;
        case Answers::PrinterListClosing:
            while (going && operation != 0x4002)
                going = send(fd, head + allWell) && request(fd, in, operation);
            // Nothing more is to come of it.
            otherEndClosed_ = otherEndClosed_ || going;
            break;
        case Answers::OneAnswerAConnection:
            going = going && send(fd, head + allWell) && request(fd, in, operation);
            otherEndClosed_ = otherEndClosed_ || going;
            break;
        case Answers::InterimHeads:
            while (going && ready(fd, 0, 100) >= 0)
                going = send(fd, "HTTP/1.1 100 Continue\r\n\r\n");
            break;
        case Answers::ClosingAtOnce:
        case Answers::Refusing:
            break;
        }
        ::close(fd);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (otherEndClosed_) ++closedByTheOtherEnd_;
        if (std::chrono::steady_clock::now() >= deadline_) watchdog_ = true;
        otherEndClosed_ = false;
        ended_.notify_all();
    }

    const Answers answers_;
    const std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    bool listening_ = false;
    std::thread acceptor_;
    std::vector<std::thread> serving_; // taken by the acceptor alone, joined once it ended
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::size_t taken_ = 0, closedByTheOtherEnd_ = 0;
    std::vector<int> operations_;
    bool watchdog_ = false;
    static thread_local inline bool otherEndClosed_ = false; // of the connection this thread serves
};

// The ways a service answers as none should, each as the tests name it.
struct UnrulyCase {
    const char* name;
    UnrulyPrintService::Answers answers;
};
inline constexpr UnrulyCase UnrulyCases[] = {
    {"a head that never ends, a byte at a time", UnrulyPrintService::Answers::HeadDripping},
    {"a head that never ends, as fast as it is taken", UnrulyPrintService::Answers::HeadFlooding},
    {"a body that never ends, a byte at a time", UnrulyPrintService::Answers::BodyDripping},
    {"a body that never ends, as fast as it is taken", UnrulyPrintService::Answers::BodyFlooding},
    {"heads of \"100 Continue\" without end", UnrulyPrintService::Answers::InterimHeads},
    {"what is no answer", UnrulyPrintService::Answers::Garbage},
    {"each connection closed as it is taken", UnrulyPrintService::Answers::ClosingAtOnce},
    {"each connection refused", UnrulyPrintService::Answers::Refusing},
    {"a head of 10 MB", UnrulyPrintService::Answers::LongHead},
    {"the connection closed as the printer list is asked for",
     UnrulyPrintService::Answers::PrinterListClosing},
};

// The cases of the answers picked, in picked's order.
inline std::vector<UnrulyCase> unrulyCases(std::initializer_list<UnrulyPrintService::Answers> picked) {
    std::vector<UnrulyCase> cases;
    for (const UnrulyPrintService::Answers answers : picked)
        for (const UnrulyCase& k : UnrulyCases)
            if (k.answers == answers) cases.push_back(k);
    return cases;
}
