#include "print_service_relay.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cups/cups.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <span>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The most a message's head may hold: libcups' and the service's are far smaller.
constexpr qsizetype MostHead = 256 * 1024;
// The most the relay keeps of one message's body in memory: a printer's description is a few hundred KB.
constexpr qint64 MostBody = 64 * 1024 * 1024;
// The most the answers it keeps hold together: those past it are passed on and not kept.
constexpr qint64 MostKept = 64 * 1024 * 1024;
// What a socket is read in.
constexpr qint64 ReadPiece = 64 * 1024;

std::int64_t now() {
    return PrintServiceWait::now();
}

// Waits for one of fds to be ready (or to fail), through the program's one way to wait: in steps of at most
// PrintServiceLookEvery, until one is, or deadline() (steady milliseconds; -1 for none) has passed. The
// deadline is looked at again after each step: the service may have shown life meanwhile on another socket of
// the same wait. How many are ready; 0 at the deadline, -1 when they cannot be waited on.
int awaitReady(std::span<pollfd> fds, const std::function<std::int64_t()>& deadline) {
    int ready = 0;
    Aside::wait(
        [&](std::chrono::milliseconds most) {
            const std::int64_t at = deadline();
            const std::int64_t within =
                at < 0 ? most.count() : std::clamp<std::int64_t>(at - now(), 0, most.count());
            ready = ::poll(fds.data(), fds.size(), static_cast<int>(within));
            if (ready < 0 && errno == EINTR) ready = 0;
            const std::int64_t after = deadline();
            return ready != 0 || (after >= 0 && now() >= after);
        },
        {}, PrintServiceLookEvery);
    return ready;
}

// No deadline: a wait that only readiness or the relay's stop ends.
std::int64_t withoutEnd() {
    return -1;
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

// The status of an answer's first line ("HTTP/1.x NNN ..."); 0 when it is not one.
int statusOf(const QByteArray& first) {
    if (!first.startsWith("HTTP/1.") || first.size() < 12 || first[8] != ' ') return 0;
    bool read = false;
    const int status = first.mid(9, 3).toInt(&read);
    return read && status >= 100 && status < 600 ? status : 0;
}

// A socket of the relay (to a caller, or to the service) with what was read from it and not yet taken; read
// and written without blocking, each wait and read ended by the relay's stop and, when given, by a deadline
// (steady milliseconds; -1 for none), which a socket to the service moves as the service shows life. What
// the other end does is told: bytes it sent (came), and bytes it took (room made in the socket's buffers that
// a send waited for; what the buffers take at once says nothing of it).
struct BufferedSocket {
    int fd;
    int wake;
    const std::atomic<bool>& stop;
    QByteArray& in; // read and not yet taken
    std::function<void()> came = {};
    std::function<void()> took = {};
    std::function<std::int64_t()> deadline = [] { return std::int64_t{-1}; };
    bool timedOut = false;

    bool pastDeadline() {
        const std::int64_t at = deadline();
        timedOut = at >= 0 && now() >= at;
        return timedOut;
    }
    // Waits for the socket to be ready for `events`; false at the deadline, at the stop, or on an error.
    bool wait(short events) {
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        const int n = awaitReady(fds, deadline);
        if (n == 0) timedOut = true;
        return n > 0 && !fds[1].revents && !stop;
    }
    // Reads up to `most` bytes more onto the end of `into`; false at the other end's close, the deadline
    // (also while bytes keep coming), the stop or an error.
    bool receive(QByteArray& into, qint64 most) {
        for (;;) {
            if (stop || pastDeadline()) return false;
            const qsizetype had = into.size();
            into.resize(had + most);
            const ssize_t n = ::recv(fd, into.data() + had, static_cast<size_t>(most), 0);
            into.resize(had + std::max<ssize_t>(n, 0));
            if (n > 0) {
                if (came) came();
                return true;
            }
            if (n == 0) return false;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait(POLLIN)) return false;
        }
    }
    bool fill() { return receive(in, ReadPiece); }
    bool send(const char* data, qint64 size) {
        for (qint64 sent = 0; sent < size;) {
            if (stop) return false;
            const ssize_t n = ::send(fd, data + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !wait(POLLOUT)) return false;
            if (took) took();
        }
        return true;
    }
    bool send(const QByteArray& data) { return send(data.constData(), data.size()); }
    // Waits for `end` to come: where it is in what was read, or -1 when it did not come.
    qsizetype ahead(QByteArrayView end) {
        for (;;) {
            if (const qsizetype at = in.indexOf(end); at >= 0) return at;
            if (in.size() > MostHead || !fill()) return -1;
        }
    }
    // What comes up to `end`, which is taken too.
    bool upTo(QByteArrayView end, QByteArray& text) {
        const qsizetype at = ahead(end);
        if (at < 0) return false;
        text = in.left(at);
        in.remove(0, at + end.size());
        return true;
    }
    // A chunk's line, taken: the size it tells (hex digits; what follows a ';' is let go); false when it is
    // none. Read where it came, as a body of small chunks has many.
    bool chunkSize(qint64& length) {
        const qsizetype at = ahead("\r\n");
        if (at < 0) return false;
        const QByteArrayView line(in.constData(), at);
        const qsizetype extension = line.indexOf(';');
        bool read = false;
        length = (extension < 0 ? line : line.first(extension)).trimmed().toLongLong(&read, 16);
        in.remove(0, at + 2);
        return read;
    }
    // The end of a line, taken: whether it came where it was waited for.
    bool lineEnd() {
        if (ahead("\r\n") != 0) return false;
        in.remove(0, 2);
        return true;
    }
    // A message's head, without the empty line that ends it.
    bool head(QByteArray& text) { return upTo("\r\n\r\n", text); }
    bool line(QByteArray& text) { return upTo("\r\n", text); }
    // `length` bytes more of a body, which may hold MostBody at most: the length is weighed against what is
    // left of that, so that no size the other end tells overflows the sum. What was read already is moved to
    // the body, the rest read straight into it.
    bool exactly(qint64 length, QByteArray& body) {
        if (length < 0 || length > MostBody - body.size()) return false;
        const qsizetype ready = std::min<qint64>(length, in.size());
        if (body.isEmpty()) body.reserve(length);
        body.append(in.constData(), ready);
        in.remove(0, ready);
        for (qint64 left = length - ready; left > 0;) {
            const qsizetype had = body.size();
            if (!receive(body, std::min(left, ReadPiece))) return false;
            left -= body.size() - had;
        }
        return true;
    }
    // What is left over of the room made for a body, given back once the body has ended.
    struct GiveBackLeftOver {
        QByteArray& body;
        ~GiveBackLeftOver() { body.squeeze(); }
    };
    // A body as the head says it comes: in chunks, of a length, or (an answer only) up to the close. A body
    // of a told length is read into room of that length. One whose length is not told is read into room for
    // the most it may hold, made at once, of which the system gives memory only to the part that is written:
    // grown as it came, it was copied as it grew wherever the memory it was in could not grow in place
    // (64 MiB in chunks of a byte peaked at 95 MiB), and held twice over then.
    bool body(const Head& head, bool toClose, QByteArray& body) {
        if (head.field("transfer-encoding").toLower().contains("chunked")) {
            body.reserve(MostBody);
            const GiveBackLeftOver leftOver{body};
            for (;;) {
                qint64 length = 0;
                if (!chunkSize(length)) return false;
                if (length == 0) break;
                if (!exactly(length, body) || !lineEnd()) return false;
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
        body.reserve(MostBody + ReadPiece);
        const GiveBackLeftOver leftOver{body};
        body.append(std::exchange(in, QByteArray()));
        for (;;) {
            if (body.size() > MostBody) return false;
            if (!receive(body, ReadPiece)) return !timedOut && !stop;
        }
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

QByteArray asTwoBytes(qsizetype value) {
    QByteArray data;
    data += static_cast<char>((value >> 8) & 0xff);
    data += static_cast<char>(value & 0xff);
    return data;
}

bool isIpp(const Head& head) {
    return head.field("content-type").toLower().startsWith("application/ipp");
}

} // namespace

// An answer as the caller is to have it, its bytes held once: the head, and the body as the service sent it
// with what is put in the place of some of its bytes (a printer's address the relay's, the number of the
// request answered), in order and none overlapping.
struct PrintServiceRelay::Answer {
    struct Patch {
        qsizetype at = 0, length = 0; // what of the body it takes the place of
        QByteArray with;
    };
    QByteArray head; // without the body's length and the empty line that ends it
    QByteArray body;
    std::vector<Patch> patches;
    bool bodiless = false; // an answer to HEAD, or one that has no body (204, 304)

    qint64 size() const {
        qint64 size = body.size();
        for (const Patch& p : patches)
            size += p.with.size() - p.length;
        return size;
    }
    // What it holds.
    qint64 held() const { return head.size() + body.size(); }

    // The body's printer addresses the relay's, when it is a printing protocol's message: where the message
    // ends in the body; -1 when it cannot be read as one.
    qsizetype relayAddresses(int port) {
        const QByteArray& ipp = body;
        if (ipp.size() < 9) return -1;
        qsizetype at = 8;
        while (at < ipp.size()) {
            const uchar tag = static_cast<uchar>(ipp[at++]);
            if (tag == IPP_TAG_END) return at;
            if (tag < IPP_TAG_UNSUPPORTED_VALUE) continue; // the start of a group of attributes
            if (tag == IPP_TAG_EXTENSION) at += 4;
            if (at + 2 > ipp.size()) return -1;
            const qsizetype nameLength = twoBytes(ipp, at);
            at += 2 + nameLength;
            if (at + 2 > ipp.size()) return -1;
            const qsizetype valueLength = twoBytes(ipp, at);
            if (at + 2 + valueLength > ipp.size()) return -1;
            if (tag == IPP_TAG_URI) {
                const QByteArray value = ipp.mid(at + 2, valueLength);
                const QByteArray relayed = relayedAddress(value, port);
                if (relayed != value && relayed.size() <= 0xffff)
                    patches.push_back({at, 2 + valueLength, asTwoBytes(relayed.size()) + relayed});
            }
            at += 2 + valueLength;
        }
        return -1;
    }

    // Sends it on `to`, answering the request of the given number (a printing protocol's, 4 bytes; none for
    // another).
    bool sendTo(BufferedSocket& to, const QByteArray& number = QByteArray()) const {
        if (bodiless) return to.send(head + "\r\n");
        std::vector<Patch> all;
        if (number.size() == 4 && body.size() >= 8) all.push_back({4, 4, number});
        all.insert(all.end(), patches.begin(), patches.end());
        qint64 length = body.size();
        for (const Patch& p : all)
            length += p.with.size() - p.length;
        if (!to.send(head + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n")) return false;
        qsizetype from = 0;
        for (const Patch& p : all) {
            if (!to.send(body.constData() + from, p.at - from) || !to.send(p.with)) return false;
            from = p.at + p.length;
        }
        return to.send(body.constData() + from, body.size() - from);
    }
};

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
        : relay_(relay), began_(now()), caller_{client, relay.wake_[0], relay.stop_, in} {}

    // When the exchange began: its wait on the service ends the bound after the service's last sign of
    // life, or after this.
    std::int64_t began() const { return began_; }

    Request readRequest();
    // Whether the answer kept for the same question was sent; none when none was kept.
    std::optional<bool> answerFromKept();
    // The service's answer as the caller is to have it, asked within the bound on upstream (a connection
    // made for it when `fresh`); none when the exchange ends there.
    std::shared_ptr<const Answer> askService(int& upstream, bool fresh);
    // Keeps the answer for the same question asked again, when it is the service's word on the question and
    // the answers kept have room for it.
    void keepForRepeats(const std::shared_ptr<const Answer>& answer);
    bool reply(const Answer& answer) { return answer.sendTo(caller_); }
    // Whether the question changes nothing at the service, so that asking it twice does no harm.
    bool repeatable() const { return !key_.isEmpty(); }

  private:
    QByteArray forwarded() const;
    bool readAnswer(BufferedSocket& service, Answer& answer, Head& head);
    bool keepsFrameRule(Answer& answer) const;

    PrintServiceRelay& relay_;
    const std::int64_t began_;
    BufferedSocket caller_;
    Head request_;
    QByteArray method_;
    QByteArray body_;
    QByteArray key_; // empty when its answer is not kept
    int status_ = 0;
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
    std::shared_ptr<const Answer> kept;
    {
        const std::lock_guard<std::mutex> lock(relay_.mutex_);
        if (const auto it = relay_.kept_.find(key_); it != relay_.kept_.end()) kept = it->second;
    }
    if (!kept) return std::nullopt;
    // A printing protocol's answer carries the number of the request it answers, at the head of its body.
    return kept->sendTo(caller_, ipp ? body_.mid(4, 4) : QByteArray());
}

std::shared_ptr<const PrintServiceRelay::Answer> PrintServiceRelay::Exchange::askService(int& upstream,
                                                                                         bool fresh) {
    PrintServiceWait::Answer coming(relay_.wait_);
    QByteArray answerIn;
    BufferedSocket service{upstream, relay_.wake_[0], relay_.stop_, answerIn};
    service.came = [&] { coming.came(); };
    service.took = [this] { relay_.wait_.lifeSeen(); };
    service.deadline = [&] { return coming.begun() ? coming.end() : relay_.wait_.deadline(began_); };
    auto answer = std::make_shared<Answer>();
    Head head;
    const bool read = service.send(forwarded()) && readAnswer(service, *answer, head) && answerIn.isEmpty() &&
                      (!isIpp(request_) || keepsFrameRule(*answer));
    if (!read) {
        relay_.unanswered_ = true;
        if (relay_.stopping()) return nullptr;
        // An exchange left unanswered for the bound, or an answer that did not end within it, ends here, and
        // every one after it at once; so does one the service answered with what cannot be read, or closed
        // before it answered. A connection kept from an earlier exchange may have been closed as it was
        // asked: the caller sees to that.
        if (service.timedOut)
            relay_.silent_ = true;
        else if (fresh || coming.begun())
            relay_.failed_ = true;
        return nullptr;
    }
    const bool toClose =
        !head.has("content-length") && !head.field("transfer-encoding").toLower().contains("chunked");
    if (toClose || head.field("connection").toLower() == "close") {
        ::close(upstream);
        upstream = -1;
    }
    // The head as the caller is to have it: its body of a length told, the connection the relay's own
    // business.
    answer->head = head.without({"connection", "keep-alive", "transfer-encoding", "content-length"});
    return answer;
}

// The request as the service is asked it: named by the host it knows itself by, its body of a length told.
QByteArray PrintServiceRelay::Exchange::forwarded() const {
    QByteArray request = request_.without({"host", "expect", "content-length", "transfer-encoding"});
    request += "Host: " + relay_.host_ + "\r\n";
    if (!body_.isEmpty() || method_ == "POST" || method_ == "PUT")
        request += "Content-Length: " + QByteArray::number(body_.size()) + "\r\n";
    return request + "\r\n" + body_;
}

// The service's answer, whole, and its head read: interim answers (100 Continue) are the service's own
// business.
bool PrintServiceRelay::Exchange::readAnswer(BufferedSocket& service, Answer& answer, Head& head) {
    for (;;) {
        head = Head();
        if (!service.head(answer.head) || !Head::parse(answer.head, head)) return false;
        status_ = statusOf(head.first);
        if (status_ == 0) return false;
        if (status_ >= 200) break;
    }
    answer.bodiless = method_ == "HEAD" || status_ == 204 || status_ == 304;
    return answer.bodiless || service.body(head, true, answer.body);
}

// Whether the answer to a question of the printing protocol keeps the rule of frames (fitsBesideMessage), as
// the hand-over reads one: a message that can be read (its printer addresses made the relay's), and at most
// what the rule allows past it; or of an answer of HTTP's own, a body the rule allows.
bool PrintServiceRelay::Exchange::keepsFrameRule(Answer& answer) const {
    if (answer.bodiless) return true;
    if (status_ >= 300) return fitsBesideMessage(answer.body.size());
    const qsizetype end = answer.relayAddresses(relay_.service_.port);
    return end >= 0 && fitsBesideMessage(answer.body.size() - end);
}

// An answer is kept when it is the service's word on the question itself: what it gives, or that there is no
// such thing (a printer without a description).
void PrintServiceRelay::Exchange::keepForRepeats(const std::shared_ptr<const Answer>& answer) {
    if (key_.isEmpty() || !((status_ >= 200 && status_ < 300) || status_ == 404)) return;
    const std::lock_guard<std::mutex> lock(relay_.mutex_);
    std::shared_ptr<const Answer>& kept = relay_.kept_[key_];
    const qint64 before = kept ? kept->held() : 0;
    if (relay_.keptBytes_ - before + answer->held() > MostKept) {
        if (!kept) relay_.kept_.erase(key_);
        return;
    }
    relay_.keptBytes_ += answer->held() - before;
    kept = answer;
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
        if (awaitReady(fds, withoutEnd) < 0) break;
        if (fds[1].revents) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) continue;
            if (++failures >= MostFailures) break;
            pollfd wake{wake_[0], POLLIN, 0};
            if (awaitReady({&wake, 1}, [until = now() + BackOff] { return until; }) != 0) return;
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
    const bool fresh = upstream < 0;
    if (!reachService(upstream, exchange.began())) return false;
    std::shared_ptr<const Answer> answer = exchange.askService(upstream, fresh);
    // A connection kept from an earlier exchange that the service closed as it was asked: libcups does not
    // ask again. A question that changes nothing is asked once more, on a new connection; one that changes
    // something is not asked twice, and the service is told failed.
    if (!answer && !fresh && !givenUp() && !stopping()) {
        ::close(upstream);
        upstream = -1;
        if (!exchange.repeatable()) {
            failed_ = true;
            return false;
        }
        if (reachService(upstream, exchange.began())) answer = exchange.askService(upstream, true);
    }
    if (!answer) return false;
    // A whole answer, read: the service's sign of life.
    wait_.lifeSeen();
    exchange.keepForRepeats(answer);
    return exchange.reply(*answer);
}

// Passes what comes on, either way, as it comes, until either side closes: the service is silent when what
// the caller sent has had no answer, and the service showed no life, for the bound; its bytes that keep
// coming, the caller sending nothing, are an answer that must end within the bound after it began.
bool PrintServiceRelay::pipe(int client, int& upstream, QByteArray& in) {
    if (!reachService(upstream, now())) return false;
    QByteArray toService = std::exchange(in, QByteArray()), toCaller;
    std::int64_t waitingSince = toService.isEmpty() ? -1 : now();
    // What the service sends is an answer to what the caller sent last.
    PrintServiceWait::Answer coming(wait_);
    BufferedSocket caller{client, wake_[0], stop_, toService};
    BufferedSocket service{upstream, wake_[0], stop_, toCaller};
    service.came = [&] {
        coming.came();
        waitingSince = -1;
    };
    service.took = [this] { wait_.lifeSeen(); };
    caller.came = [&] {
        coming.again();
        if (waitingSince < 0) waitingSince = now();
    };
    const auto ended = [&](bool timedOut) {
        if (timedOut || coming.overrun()) silent_ = true;
        return false;
    };
    for (;;) {
        if (!toService.isEmpty() && !service.send(std::exchange(toService, QByteArray())))
            return ended(service.timedOut);
        if (!toCaller.isEmpty() && !caller.send(std::exchange(toCaller, QByteArray()))) return false;
        if (coming.overrun()) return ended(true);
        pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int n =
            awaitReady(fds, [&] { return waitingSince < 0 ? withoutEnd() : wait_.deadline(waitingSince); });
        if (n < 0 || fds[2].revents || stopping()) return false;
        if (n == 0) return ended(true);
        if (fds[1].revents && !service.fill()) return false;
        if (fds[0].revents && !caller.fill()) return false;
    }
}

// Whether upstream is a connection to the service, made when there is none within the wait that began at
// `since`; false when the service is known silent, absent or failed, or none could be made.
bool PrintServiceRelay::reachService(int& upstream, std::int64_t since) {
    if (givenUp()) return false;
    return upstream >= 0 || (upstream = connectService(since)) >= 0;
}

// A connection to the service, made within the wait that began at `since`; -1 when none was made, the service
// told as refused (absent too when nothing is where it should be) or, when the wait ran out, as silent.
int PrintServiceRelay::connectService(std::int64_t since) {
    struct stat there {};
    if (!service_.addresses ||
        (service_.server.startsWith('/') && ::stat(service_.server.constData(), &there) != 0 &&
         (errno == ENOENT || errno == ENOTDIR))) {
        absent_ = true;
        refused_ = true;
        return -1;
    }
    int fd = -1;
    const std::int64_t deadline = wait_.deadline(since);
    if (!httpAddrConnect2(service_.addresses.get(), &fd,
                          static_cast<int>(std::max<std::int64_t>(deadline - now(), 0)), &cancel_) ||
        fd < 0) {
        if (stopping()) return -1;
        if (now() >= deadline) {
            silent_ = true;
        } else {
            refused_ = true;
            // libcups names this computer's service on its own port where no local socket of a service is:
            // nothing there to take the connection is no service installed here.
            absent_ = service_.server == "localhost" && service_.port == 631 &&
                      ::stat("/run/cups/cups.sock", &there) != 0;
        }
        return -1;
    }
    nonBlocking(fd);
    // The service took the connection: a sign of life, unless one before ended without an answer.
    if (!unanswered_) wait_.lifeSeen();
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
        [this, &stopped] {
            return !silent_ && !failed_ && !broken_ && !wait_.over() && !(stopped && stopped());
        },
        PrintServiceLookEvery);
}
