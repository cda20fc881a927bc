#include "print_service_relay.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cups/cups.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The most a message's head may hold: libcups' and the service's are far smaller.
constexpr qsizetype MostHead = 256 * 1024;
// The most the relay keeps of one message's body in memory: a printer's description is a few hundred KB.
constexpr qint64 MostBody = 64 * 1024 * 1024;

std::int64_t now() {
    return PrintServiceWait::now();
}

// What poll takes as its time-out to wait up to the deadline (steady milliseconds; -1: without end).
int until(std::int64_t deadline) {
    return deadline < 0 ? -1 : static_cast<int>(std::clamp<std::int64_t>(deadline - now(), 0, INT_MAX));
}

// The operations of the printing protocol whose answers change nothing and may be kept: a printer's
// attributes, the service's default printer, its printers and its classes.
bool keepable(int operation) {
    return operation == IPP_OP_GET_PRINTER_ATTRIBUTES || operation == IPP_OP_CUPS_GET_DEFAULT ||
           operation == IPP_OP_CUPS_GET_PRINTERS || operation == IPP_OP_CUPS_GET_CLASSES;
}

// An HTTP message's head: its first line and its fields.
struct Head {
    QByteArray first;
    std::vector<std::pair<QByteArray, QByteArray>> fields;

    static bool parse(const QByteArray& text, Head& head) {
        const QList<QByteArray> lines = text.split('\n');
        if (lines.isEmpty()) return false;
        head.first = lines.front().trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty()) continue;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) return false;
            head.fields.emplace_back(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        return !head.first.isEmpty();
    }
    QByteArray field(const char* name) const {
        for (const auto& [n, v] : fields)
            if (n == name) return v;
        return QByteArray();
    }
    bool has(const char* name) const {
        for (const auto& [n, v] : fields)
            if (n == name) return true;
        return false;
    }
    // The head with these fields left out, and the others as they came.
    QByteArray without(std::initializer_list<const char*> names) const {
        QByteArray text = first + "\r\n";
        for (const auto& [n, v] : fields) {
            bool left = false;
            for (const char* name : names)
                left = left || n == name;
            if (!left) text += n + ": " + v + "\r\n";
        }
        return text;
    }
};

// A socket of the relay (to a caller, or to the service) with what was read from it and not yet taken; read
// and written without blocking, each wait ended by the relay's stop and, when given, by a deadline (steady
// milliseconds; -1 for none), which a socket to the service moves as the service shows life. The other end's
// signs of life are told to lifeSeen: bytes it sent, and bytes it took (room made in the socket's buffers
// that a send waited for; what the buffers take at once says nothing of it).
struct BufferedSocket {
    int fd;
    int wake;
    QByteArray& in; // read and not yet taken
    std::function<void()> lifeSeen;
    std::function<std::int64_t()> deadline = [] { return std::int64_t{-1}; };
    bool timedOut = false;

    // Waits for the socket to be ready for `events`; false at the deadline, at the stop, or on an error.
    bool wait(short events) {
        for (;;) {
            pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
            const int n = ::poll(fds, 2, until(deadline()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || fds[1].revents) return false;
            if (n == 0) {
                // The service may have shown life meanwhile on another socket of the same wait.
                if (now() < deadline()) continue;
                timedOut = true;
                return false;
            }
            return true;
        }
    }
    // Reads what comes next; false at the other end's close, the deadline, the stop or an error.
    bool fill() {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                in.append(buffer, n);
                if (lifeSeen) lifeSeen();
                return true;
            }
            if (n == 0) return false;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait(POLLIN)) return false;
        }
    }
    bool send(const QByteArray& data) {
        for (qsizetype sent = 0; sent < data.size();) {
            const ssize_t n =
                ::send(fd, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !wait(POLLOUT)) return false;
            if (lifeSeen) lifeSeen();
        }
        return true;
    }
    // What comes up to `end`, which is taken too.
    bool upTo(const QByteArray& end, QByteArray& text) {
        for (;;) {
            if (const qsizetype at = in.indexOf(end); at >= 0) {
                text = in.left(at);
                in.remove(0, at + end.size());
                return true;
            }
            if (in.size() > MostHead || !fill()) return false;
        }
    }
    // A message's head, without the empty line that ends it.
    bool head(QByteArray& text) { return upTo("\r\n\r\n", text); }
    bool line(QByteArray& text) { return upTo("\r\n", text); }
    // `length` bytes more of a body, which may hold MostBody at most: the length is weighed against what is
    // left of that, so that no size the other end tells overflows the sum.
    bool exactly(qint64 length, QByteArray& body) {
        if (length < 0 || length > MostBody - body.size()) return false;
        while (in.size() < length)
            if (!fill()) return false;
        body += in.left(length);
        in.remove(0, length);
        return true;
    }
    // A body as the head says it comes: in chunks, of a length, or (an answer only) up to the close.
    bool body(const Head& head, bool toClose, QByteArray& body) {
        if (head.field("transfer-encoding").toLower().contains("chunked")) {
            for (;;) {
                QByteArray size;
                if (!line(size)) return false;
                bool read = false;
                const qint64 length = size.split(';').front().trimmed().toLongLong(&read, 16);
                if (!read) return false;
                if (length == 0) break;
                QByteArray end;
                if (!exactly(length, body) || !line(end)) return false;
            }
            // Fields after the chunks, up to an empty line.
            for (QByteArray trailer; line(trailer);)
                if (trailer.isEmpty()) return true;
            return false;
        }
        if (head.has("content-length")) {
            bool read = false;
            const qint64 length = head.field("content-length").toLongLong(&read);
            return read && exactly(length, body);
        }
        if (!toClose) return true;
        while (fill())
            if (in.size() > MostBody) return false;
        body = std::exchange(in, QByteArray());
        return !timedOut;
    }
};

void nonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A connection kept for the next request that the service closed while it waited for it (or that has
// something to say out of turn) is of no more use.
void dropIfClosed(int& upstream) {
    if (upstream < 0) return;
    pollfd idle{upstream, POLLIN, 0};
    if (::poll(&idle, 1, 0) != 0) {
        ::close(upstream);
        upstream = -1;
    }
}

// A printer's address, the relay's own: its scheme and path as they were, on this computer at the port the
// relay's callers name the service with. libcups fetches what lies at such an address on the connection it
// asked on, which is the relay's.
QByteArray relayedAddress(const QByteArray& uri, int port) {
    const qsizetype authority = uri.indexOf("://");
    if (authority < 0) return uri;
    const qsizetype path = uri.indexOf('/', authority + 3);
    if (path < 0) return uri;
    const QByteArray rest = uri.mid(path);
    if (!rest.startsWith("/printers/") && !rest.startsWith("/classes/")) return uri;
    return uri.left(authority + 3) + "localhost:" + QByteArray::number(port) + rest;
}

quint16 twoBytes(const QByteArray& data, qsizetype at) {
    return static_cast<quint16>((static_cast<uchar>(data[at]) << 8) | static_cast<uchar>(data[at + 1]));
}

void appendTwoBytes(QByteArray& data, qsizetype value) {
    data += static_cast<char>((value >> 8) & 0xff);
    data += static_cast<char>(value & 0xff);
}

// An answer of the printing protocol with every printer's address the relay's; as it came when it cannot
// be read.
QByteArray withRelayedAddresses(const QByteArray& ipp, int port) {
    if (ipp.size() < 9) return ipp;
    QByteArray out = ipp.left(8);
    qsizetype at = 8;
    while (at < ipp.size()) {
        const uchar tag = static_cast<uchar>(ipp[at++]);
        out += static_cast<char>(tag);
        if (tag == IPP_TAG_END) return out + ipp.mid(at);
        if (tag < IPP_TAG_UNSUPPORTED_VALUE) continue; // the start of a group of attributes
        if (tag == IPP_TAG_EXTENSION) {
            if (at + 4 > ipp.size()) return ipp;
            out += ipp.mid(at, 4);
            at += 4;
        }
        if (at + 2 > ipp.size()) return ipp;
        const qsizetype nameLength = twoBytes(ipp, at);
        if (at + 2 + nameLength + 2 > ipp.size()) return ipp;
        out += ipp.mid(at, 2 + nameLength);
        at += 2 + nameLength;
        const qsizetype valueLength = twoBytes(ipp, at);
        at += 2;
        if (at + valueLength > ipp.size()) return ipp;
        QByteArray value = ipp.mid(at, valueLength);
        at += valueLength;
        if (tag == IPP_TAG_URI) value = relayedAddress(value, port);
        if (value.size() > 0xffff) return ipp;
        appendTwoBytes(out, value.size());
        out += value;
    }
    return ipp;
}

bool isIpp(const Head& head) {
    return head.field("content-type").toLower().startsWith("application/ipp");
}

} // namespace

// One request of a caller's: read from the caller, answered from what the relay kept or by the service, and
// that answer passed on to the caller.
class PrintServiceRelay::Exchange {
  public:
    enum class Request {
        Read,
        Passed, // no request in words: what came is passed on as it comes
        Ended,  // the connection ends
    };

    // The caller is this program's libcups: its bytes are no sign of the service's life.
    Exchange(PrintServiceRelay& relay, int client, QByteArray& in)
        : relay_(relay), began_(now()), caller_{client, relay.wake_[0], in, {}} {}

    // When the exchange began: its wait on the service ends the bound after the service's last sign of
    // life, or after this.
    std::int64_t began() const { return began_; }

    Request readRequest();
    // Whether the answer kept for the same question was sent; none when none was kept.
    std::optional<bool> answerFromKept();
    // The service's answer as the caller is to have it, asked within the bound on upstream; none when the
    // exchange ends there.
    std::optional<QByteArray> askService(int& upstream);
    void keep(const QByteArray& reply);
    bool reply(const QByteArray& reply) { return caller_.send(reply); }

  private:
    QByteArray forwarded() const;
    bool readAnswer(BufferedSocket& service);
    QByteArray relayed();

    PrintServiceRelay& relay_;
    const std::int64_t began_;
    BufferedSocket caller_;
    Head request_;
    QByteArray method_;
    QByteArray body_;
    QByteArray key_; // empty when its answer is not kept
    Head answer_;
    QByteArray answerBody_;
    int status_ = 0;
    bool bodiless_ = false;
};

// The request's head and body, the body within the bound from when the head came.
PrintServiceRelay::Exchange::Request PrintServiceRelay::Exchange::readRequest() {
    QByteArray& in = caller_.in;
    // The caller is this program's libcups: what it sends comes at once, and between requests it may wait
    // as long as it likes.
    if (in.isEmpty() && !caller_.fill()) return Request::Ended;
    // Not a request in words (a secure connection's handshake).
    if (in[0] < 'A' || in[0] > 'Z') return Request::Passed;
    QByteArray text;
    if (!caller_.head(text) || !Head::parse(text, request_)) return Request::Ended;
    method_ = request_.first.split(' ').front();
    if (request_.has("upgrade")) {
        in.prepend(text + "\r\n\r\n");
        return Request::Passed;
    }
    // What follows the head comes at once, within the wait from when the head came.
    caller_.deadline = [&wait = relay_.wait_, since = now()] { return wait.deadline(since); };
    if (request_.field("expect").toLower().startsWith("100") &&
        !caller_.send("HTTP/1.1 100 Continue\r\n\r\n"))
        return Request::Ended;
    return caller_.body(request_, false, body_) ? Request::Read : Request::Ended;
}

std::optional<bool> PrintServiceRelay::Exchange::answerFromKept() {
    const bool ipp = isIpp(request_);
    if (method_ != "GET" &&
        !(method_ == "POST" && ipp && body_.size() >= 8 && keepable(static_cast<int>(twoBytes(body_, 2)))))
        return std::nullopt;
    // The request's own number aside, the same question has the same answer.
    QByteArray question = body_;
    if (ipp) question.replace(4, 4, QByteArray(4, '\0'));
    key_ = request_.first + '\n' + question;
    QByteArray kept;
    {
        const std::lock_guard<std::mutex> lock(relay_.mutex_);
        if (const auto it = relay_.kept_.find(key_); it != relay_.kept_.end()) kept = it->second;
    }
    if (kept.isEmpty()) return std::nullopt;
    if (ipp) {
        // The answer carries the number of the request it answers, at the head of its body.
        const qsizetype at = kept.indexOf("\r\n\r\n") + 4 + 4;
        if (at + 4 <= kept.size()) kept.replace(at, 4, body_.mid(4, 4));
    }
    return caller_.send(kept);
}

std::optional<QByteArray> PrintServiceRelay::Exchange::askService(int& upstream) {
    QByteArray answerIn;
    BufferedSocket service{upstream, relay_.wake_[0], answerIn, [this] { relay_.wait_.lifeSeen(); },
                           [this] { return relay_.wait_.deadline(began_); }};
    if (!service.send(forwarded()) || !readAnswer(service)) {
        // An exchange left unanswered for the bound ends here, and every one after it at once.
        if (service.timedOut) relay_.silent_ = true;
        return std::nullopt;
    }
    const bool toClose =
        !answer_.has("content-length") && !answer_.field("transfer-encoding").toLower().contains("chunked");
    if (toClose || answer_.field("connection").toLower() == "close") {
        ::close(upstream);
        upstream = -1;
    }
    if (!answerIn.isEmpty()) return std::nullopt; // more than was asked for: nothing to trust
    return relayed();
}

// The request as the service is asked it: named by the host it knows itself by, its body of a length told.
QByteArray PrintServiceRelay::Exchange::forwarded() const {
    QByteArray request = request_.without({"host", "expect", "content-length", "transfer-encoding"});
    request += "Host: " + relay_.host_ + "\r\n";
    if (!body_.isEmpty() || method_ == "POST" || method_ == "PUT")
        request += "Content-Length: " + QByteArray::number(body_.size()) + "\r\n";
    return request + "\r\n" + body_;
}

// The service's answer, whole: interim answers (100 Continue) are the service's own business.
bool PrintServiceRelay::Exchange::readAnswer(BufferedSocket& service) {
    for (;;) {
        QByteArray text;
        answer_ = Head();
        if (!service.head(text) || !Head::parse(text, answer_)) return false;
        if (!answer_.first.startsWith("HTTP/1.1 1")) break;
    }
    status_ = answer_.first.split(' ').value(1).toInt();
    bodiless_ = method_ == "HEAD" || status_ == 204 || status_ == 304;
    return bodiless_ || service.body(answer_, true, answerBody_);
}

// The answer as the caller is to have it: every printer's address in it the relay's, its body of a length
// told, the connection the relay's own business.
QByteArray PrintServiceRelay::Exchange::relayed() {
    if (isIpp(answer_)) answerBody_ = withRelayedAddresses(answerBody_, relay_.service_.port);
    if (bodiless_) return answer_.without({"connection", "keep-alive", "transfer-encoding"}) + "\r\n";
    return answer_.without({"connection", "keep-alive", "transfer-encoding", "content-length"}) +
           "Content-Length: " + QByteArray::number(answerBody_.size()) + "\r\n\r\n" + answerBody_;
}

// An answer is kept when it is the service's word on the question itself: what it gives, or that there is no
// such thing (a printer without a description).
void PrintServiceRelay::Exchange::keep(const QByteArray& reply) {
    if (key_.isEmpty() || !((status_ >= 200 && status_ < 300) || status_ == 404)) return;
    const std::lock_guard<std::mutex> lock(relay_.mutex_);
    relay_.kept_[key_] = reply;
}

PrintServiceRelay::PrintServiceRelay(PrintServiceAddress service, PrintServiceWait& wait)
    : service_(std::move(service)), wait_(wait) {
    start();
}

void PrintServiceRelay::start() {
    // The service knows itself by the name it was reached with: "localhost" on a local socket.
    const bool local = service_.server.startsWith('/');
    const QByteArray server =
        service_.server == "127.0.0.1" || service_.server == "::1" ? "localhost" : service_.server;
    host_ = local ? QByteArray("localhost")
                  : (server.contains(':') ? '[' + server + ']' : server) + ':' +
                        QByteArray::number(service_.port);

    // A local socket's path is short: the temporary folder of the system when that of the user's is long.
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        folder_ = std::make_unique<HeldFolder>(HeldFolder::Kind::Relay, base);
        const QByteArray path = QFile::encodeName(folder_->filePath(QStringLiteral("service")));
        sockaddr_un at{};
        if (!folder_->isValid() || path.size() >= static_cast<qsizetype>(sizeof at.sun_path)) continue;
        at.sun_family = AF_UNIX;
        std::copy(path.begin(), path.end(), at.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
            ::listen(fd, 16) == 0) {
            listener_ = fd;
            socket_ = path;
            break;
        }
        if (fd >= 0) ::close(fd);
    }
    if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        return;
    }
    // Told under the list's lock, which its removal here waits for: the stop only signals.
    atExit_ = std::make_unique<Aside::AtExit>([this] {
        stopNow();
        folder_->remove();
    });
    acceptor_ = std::make_unique<Aside::Task<bool>>([this] {
        accept();
        return true;
    });
}

PrintServiceRelay::~PrintServiceRelay() {
    if (listener_ < 0) return;
    atExit_.reset();
    stopNow();
    // Each task awaited as it goes: the acceptor first, which starts no more.
    acceptor_.reset();
    std::vector<std::unique_ptr<Aside::Task<bool>>> serving;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        serving.swap(serving_);
    }
    serving.clear();
    if (!broken_) ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void PrintServiceRelay::stopNow() {
    stop_ = true;
    std::atomic_ref<int>{cancel_}.store(1);
    const char stop = 0;
    (void)!::write(wake_[1], &stop, 1);
}

// Takes the callers' connections, each served on a thread of its own. An error that repeats (no file left to
// open, no memory) is waited out a while, not tried again at once; one that goes on ends the relay's service:
// the listener closed, its callers refused at once, and the work it runs told as ended.
void PrintServiceRelay::accept() {
    constexpr int MostFailures = 20;
    constexpr int BackOff = 50; // milliseconds, after each failure
    for (int failures = 0;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) continue;
            if (++failures >= MostFailures) break;
            pollfd wake{wake_[0], POLLIN, 0};
            if (::poll(&wake, 1, BackOff) != 0) return;
            continue;
        }
        failures = 0;
        const std::lock_guard<std::mutex> lock(mutex_);
        serving_.push_back(std::make_unique<Aside::Task<bool>>([this, client] {
            serve(client);
            return true;
        }));
    }
    broken_ = true;
    ::close(listener_);
}

void PrintServiceRelay::serve(int client) {
    QByteArray in;
    int upstream = -1;
    while (relayRequest(client, upstream, in))
        continue;
    ::close(client);
    if (upstream >= 0) ::close(upstream);
}

// One request of the caller's, answered from what was kept or by the service; false when the connection
// ends.
bool PrintServiceRelay::relayRequest(int client, int& upstream, QByteArray& in) {
    Exchange exchange(*this, client, in);
    switch (exchange.readRequest()) {
    case Exchange::Request::Ended:
        return false;
    case Exchange::Request::Passed:
        return pipe(client, upstream, in);
    case Exchange::Request::Read:
        break;
    }
    if (const std::optional<bool> sent = exchange.answerFromKept()) return *sent;
    dropIfClosed(upstream);
    if (!reachService(upstream, exchange.began())) return false;
    const std::optional<QByteArray> reply = exchange.askService(upstream);
    if (!reply) return false;
    exchange.keep(*reply);
    return exchange.reply(*reply);
}

// Passes what comes on, either way, as it comes, until either side closes: the service is silent when what
// the caller sent has had no answer, and the service showed no life, for the bound.
bool PrintServiceRelay::pipe(int client, int& upstream, QByteArray& in) {
    if (!reachService(upstream, now())) return false;
    QByteArray toService = std::exchange(in, QByteArray()), toCaller;
    std::int64_t waitingSince = toService.isEmpty() ? -1 : now();
    BufferedSocket caller{client, wake_[0], toService, {}};
    BufferedSocket service{upstream, wake_[0], toCaller, [this] { wait_.lifeSeen(); }};
    for (;;) {
        if (!toService.isEmpty() && !service.send(std::exchange(toService, QByteArray()))) return false;
        if (!toCaller.isEmpty() && !caller.send(std::exchange(toCaller, QByteArray()))) return false;
        pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const std::int64_t deadline = waitingSince < 0 ? -1 : wait_.deadline(waitingSince);
        const int n = ::poll(fds, 3, until(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[2].revents) return false;
        if (n == 0) {
            if (now() < wait_.deadline(waitingSince)) continue;
            silent_ = true;
            return false;
        }
        if (fds[1].revents) {
            if (!service.fill()) return false;
            waitingSince = -1;
        }
        if (fds[0].revents) {
            if (!caller.fill()) return false;
            if (waitingSince < 0) waitingSince = now();
        }
    }
}

// Whether upstream is a connection to the service, made when there is none within the wait that began at
// `since`; false when the service is known silent or absent, or none could be made.
bool PrintServiceRelay::reachService(int& upstream, std::int64_t since) {
    if (silent_ || refused_) return false;
    return upstream >= 0 || (upstream = connectService(since)) >= 0;
}

// A connection to the service, made within the wait that began at `since`; -1 when none was made, the service
// told as refused or, when the wait ran out, as silent.
int PrintServiceRelay::connectService(std::int64_t since) {
    if (!service_.addresses) {
        refused_ = true;
        return -1;
    }
    int fd = -1;
    const std::int64_t deadline = wait_.deadline(since);
    if (!httpAddrConnect2(service_.addresses.get(), &fd,
                          static_cast<int>(std::max<std::int64_t>(deadline - now(), 0)), &cancel_) ||
        fd < 0) {
        if (!stopping()) (now() >= deadline ? silent_ : refused_) = true;
        return -1;
    }
    nonBlocking(fd);
    // The service took the connection.
    wait_.lifeSeen();
    return fd;
}

bool PrintServiceRelay::run(std::function<void()> work, const std::function<void()>& repaint,
                            const std::function<bool()>& stopped) {
    return Aside::await(
        [socket = socket_, port = service_.port, user = QByteArray(cupsUser()), work = std::move(work)] {
            cupsSetServer(socket.constData());
            ippSetPort(port);
            cupsSetUser(user.constData());
            cupsSetPasswordCB2(
                [](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                nullptr);
            work();
            return std::function<void()>();
        },
        repaint,
        [this, &stopped] { return !silent_ && !broken_ && !wait_.over() && !(stopped && stopped()); },
        PrintServiceLookEvery);
}
