#include "print_service_relay.h"

#include "base/aside.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cups/cups.h>
#include <cups/ppd.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a wait goes before the windows may repaint.
constexpr std::chrono::milliseconds LookEvery{50};
// The most a message's head may hold: libcups' and the service's are far smaller.
constexpr qsizetype MostHead = 256 * 1024;
// The most the relay keeps of one message's body in memory: a printer's description is a few hundred KB.
constexpr qint64 MostBody = 64 * 1024 * 1024;

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

// Reads and writes one side of the relay without blocking, each wait ended by the relay's stop and, when
// given, by a deadline (steady milliseconds; -1 for none). Every byte that moves is told.
struct Side {
    int fd;
    int wake;
    QByteArray& in; // read and not yet taken
    std::function<void()> moved;
    std::int64_t deadline = -1;
    bool timedOut = false;

    // Waits for the socket to be ready for `events`; false at the deadline, at the stop, or on an error.
    bool wait(short events) {
        for (;;) {
            pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
            const int n = ::poll(fds, 2, until(deadline));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || fds[1].revents) return false;
            if (n == 0) {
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
                moved();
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
                moved();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !wait(POLLOUT)) return false;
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
    bool exactly(qint64 length, QByteArray& body) {
        if (length < 0 || body.size() + length > MostBody) return false;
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

// The name of a relay's folder, in the system's temporary folder or the user's.
const QString FolderPattern = QStringLiteral("tavorindela-XXXXXX");

} // namespace

// The relays that live. A program that ends with one still there (its end asked while the print dialog is
// made, or during a hand-over) stops it, its threads ended, and removes its folder.
class PrintServiceRelay::Live {
  public:
    static Live& all() {
        static Live* const live = new Live;
        static const struct AtExit {
            ~AtExit() { live->stopAll(); }
        } atExit;
        return *live;
    }
    void add(PrintServiceRelay* relay) {
        const std::lock_guard<std::mutex> lock(mutex_);
        relays_.push_back(relay);
    }
    void remove(PrintServiceRelay* relay) {
        const std::lock_guard<std::mutex> lock(mutex_);
        relays_.erase(std::remove(relays_.begin(), relays_.end(), relay), relays_.end());
    }

  private:
    void stopAll() {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (PrintServiceRelay* relay : relays_) {
            relay->stopServing();
            relay->folder_->remove();
        }
        relays_.clear();
    }
    std::mutex mutex_;
    std::vector<PrintServiceRelay*> relays_;
};

namespace {

// Whether a relay listens on the socket at path.
bool listened(const QByteArray& path) {
    sockaddr_un at{};
    if (path.size() >= static_cast<qsizetype>(sizeof at.sun_path)) return false;
    at.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), at.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true; // not known: left alone
    const bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 || errno == EAGAIN ||
                       errno == EINPROGRESS;
    ::close(fd);
    return taken;
}

// Removes the relays' folders of this user's that a program killed left behind: their socket is listened on
// by no one. A folder with no socket yet is left alone while a relay may be making it.
void removeLeftFolders() {
    const std::chrono::minutes young{1};
    const QString prefix = FolderPattern.left(FolderPattern.indexOf(QLatin1Char('X')));
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        const QFileInfoList found = QDir(base).entryInfoList(
            {prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo& folder : found) {
            if (folder.isSymLink() || folder.ownerId() != ::getuid()) continue;
            const QFileInfo socket(QDir(folder.filePath()).filePath(QStringLiteral("service")));
            const bool left = socket.exists()
                                  ? !listened(QFile::encodeName(socket.filePath()))
                                  : folder.lastModified().msecsTo(QDateTime::currentDateTime()) >
                                        std::chrono::duration_cast<std::chrono::milliseconds>(young).count();
            if (left) QDir(folder.filePath()).removeRecursively();
        }
    }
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

    Exchange(PrintServiceRelay& relay, int client, QByteArray& in)
        : relay_(relay), caller_{client, relay.wake_[0], in, [&relay] { relay.moved(); }} {}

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
    bool readAnswer(Side& service);
    QByteArray relayed();

    PrintServiceRelay& relay_;
    Side caller_;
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
    caller_.deadline = now() + relay_.silence_.count();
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
    Side service{upstream, relay_.wake_[0], answerIn, [this] { relay_.moved(); },
                 now() + relay_.silence_.count()};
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
bool PrintServiceRelay::Exchange::readAnswer(Side& service) {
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

PrintServiceRelay::PrintServiceRelay(PrintServiceAddress service, std::chrono::milliseconds silence)
    : service_(std::move(service)), silence_(silence), lastMoved_(now()) {
    // The service knows itself by the name it was reached with: "localhost" on a local socket.
    const bool local = service_.server.startsWith('/');
    const QByteArray server =
        service_.server == "127.0.0.1" || service_.server == "::1" ? "localhost" : service_.server;
    host_ = local ? QByteArray("localhost")
                  : (server.contains(':') ? '[' + server + ']' : server) + ':' +
                        QByteArray::number(service_.port);

    // A local socket's path is short: the temporary folder of the system when that of the user's is long.
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        folder_ = std::make_unique<QTemporaryDir>(QDir(base).filePath(FolderPattern));
        const QByteArray path = QFile::encodeName(QDir(folder_->path()).filePath(QStringLiteral("service")));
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
    acceptor_ = std::thread([this] { accept(); });
    Live::all().add(this);
}

PrintServiceRelay::~PrintServiceRelay() {
    if (listener_ < 0) return;
    Live::all().remove(this);
    stopServing();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void PrintServiceRelay::stopServing() {
    std::call_once(stopped_, [this] {
        stop_ = true;
        std::atomic_ref<int>{cancel_}.store(1);
        const char stop = 0;
        (void)!::write(wake_[1], &stop, 1);
        acceptor_.join();
        std::vector<std::thread> threads;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            threads.swap(threads_);
        }
        for (std::thread& t : threads)
            t.join();
        // A caller that comes later is refused at once.
        ::close(listener_);
    });
}

void PrintServiceRelay::moved() {
    lastMoved_ = now();
}

void PrintServiceRelay::accept() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) continue;
        const std::lock_guard<std::mutex> lock(mutex_);
        threads_.emplace_back([this, client] { serve(client); });
    }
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
    if (!reachService(upstream)) return false;
    const std::optional<QByteArray> reply = exchange.askService(upstream);
    if (!reply) return false;
    exchange.keep(*reply);
    return exchange.reply(*reply);
}

// Passes what comes on, either way, as it comes, until either side closes: the service is silent when what
// the caller sent has had no answer for the bound.
bool PrintServiceRelay::pipe(int client, int& upstream, QByteArray& in) {
    if (!reachService(upstream)) return false;
    QByteArray toService = std::exchange(in, QByteArray()), toCaller;
    std::int64_t waitingSince = toService.isEmpty() ? -1 : now();
    Side caller{client, wake_[0], toService, [this] { moved(); }};
    Side service{upstream, wake_[0], toCaller, [this] { moved(); }};
    for (;;) {
        if (!toService.isEmpty() && !service.send(std::exchange(toService, QByteArray()))) return false;
        if (!toCaller.isEmpty() && !caller.send(std::exchange(toCaller, QByteArray()))) return false;
        pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int n = ::poll(fds, 3, until(waitingSince < 0 ? -1 : waitingSince + silence_.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[2].revents) return false;
        if (n == 0) {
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

// Whether upstream is a connection to the service, made when there is none; false when the service is known
// silent or absent, or none could be made.
bool PrintServiceRelay::reachService(int& upstream) {
    if (silent_ || refused_) return false;
    return upstream >= 0 || (upstream = connectService()) >= 0;
}

// A connection to the service, made within the bound; -1 when none was made, the service told as refused
// or, when the bound ran out, as silent.
int PrintServiceRelay::connectService() {
    if (!service_.addresses) {
        refused_ = true;
        return -1;
    }
    int fd = -1;
    const std::int64_t began = now();
    if (!httpAddrConnect2(service_.addresses.get(), &fd, static_cast<int>(silence_.count()), &cancel_) ||
        fd < 0) {
        if (!stopping()) (now() - began >= silence_.count() ? silent_ : refused_) = true;
        return -1;
    }
    nonBlocking(fd);
    moved();
    return fd;
}

bool PrintServiceRelay::run(std::function<void()> work, const std::function<void()>& going,
                            const std::function<bool()>& stopped) {
    moved();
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
        going,
        [this, &stopped] {
            return !silent_ && now() - lastMoved_ < silence_.count() && !(stopped && stopped());
        },
        LookEvery);
}

PrintSupportRoute::PrintSupportRoute(const std::function<void()>& going, std::chrono::milliseconds silence)
    : server_(cupsServer()), port_(ippPort()) {
    removeLeftFolders();
    if (const std::optional<PrintServiceAddress> address = lookUpPrintService(going, silence); !address) {
        service_ = Service::Silent;
    } else if (address->addresses) {
        relay_ = std::make_unique<PrintServiceRelay>(*address, silence);
        // What Qt's print support asks of libcups, asked here in the same words, off this thread and without
        // Qt's print classes, which are for the window's thread alone: the printer list and the default
        // printer, and for each printer (as it is made, or chosen in the dialog) the printer and its
        // description, so that choosing one waits on nothing.
        const auto askAsTheDialogWould = [] {
            const auto askOfPrinter = [](const char* name, const char* instance) {
                if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, instance))
                    cupsFreeDests(1, dest);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
                // Qt's print support fetches the description through this call, which the relay keeps.
                if (const char* description = cupsGetPPD(name)) ::unlink(description);
#pragma GCC diagnostic pop
            };
            cups_dest_t* dests = nullptr;
            const int count = cupsGetDests(&dests);
            if (cups_dest_t* byDefault = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
                askOfPrinter(byDefault->name, byDefault->instance);
                cupsFreeDests(1, byDefault);
            }
            for (int i = 0; i < count; ++i)
                askOfPrinter(dests[i].name, dests[i].instance);
            cupsFreeDests(count, dests);
        };
        const bool ended = relay_->listening() && relay_->run(askAsTheDialogWould, going);
        if (relay_->silent() || (relay_->listening() && !ended))
            service_ = Service::Silent;
        else if (ended && !relay_->refused())
            service_ = Service::Answering;
    }
    if (service_ == Service::Answering) {
        cupsSetServer(relay_->socket().constData());
        ippSetPort(relay_->port());
    } else {
        // A local socket below a file that is no folder: no call waits on it.
        cupsSetServer("/dev/null/print-service");
    }
}

PrintSupportRoute::~PrintSupportRoute() {
    // The thread's settings from its defaults when they were those, else as they were set.
    cupsSetServer(nullptr);
    if (server_ != cupsServer() || port_ != ippPort()) {
        cupsSetServer(server_.constData());
        ippSetPort(port_);
    }
}
