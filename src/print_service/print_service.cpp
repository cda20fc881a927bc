#include "print_service.h"

#include "print_service_relay.h"

#include "base/aside.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cups/cups.h>
#include <linux/sockios.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <vector>

namespace {

// What the document is sent in: a piece at a time, so that the windows can repaint between them.
constexpr qint64 Piece = 256 * 1024;

// The connection a worker is on, which the thread that watches it may shut (both ways, as the system does it:
// the worker's reads and writes on it end at once, whatever libcups is doing). Once shut, every connection
// the worker takes up after it is shut as it is taken up.
class Line {
  public:
    void use(int fd) {
        const std::lock_guard<std::mutex> lock(mutex_);
        fd_ = fd;
        if (shut_ && fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }
    // Before the connection is closed, so that no other file of that number is shut.
    void drop(int fd) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ == fd) fd_ = -1;
    }
    void shut() {
        const std::lock_guard<std::mutex> lock(mutex_);
        shut_ = true;
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }

  private:
    std::mutex mutex_;
    int fd_ = -1;
    bool shut_ = false;
};

// A connection to the service, taken up on its line, and let go from it as it closes.
struct HttpClose {
    Line* line = nullptr;
    void operator()(http_t* http) const {
        if (line) line->drop(httpGetFd(http));
        httpClose(http);
    }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Request = std::unique_ptr<ipp_t, IppDelete>;
using Response = std::unique_ptr<ipp_t, IppDelete>;

// What the service answered one request: the printing protocol's answer, or the status HTTP gave in its
// place.
struct Answer {
    Response ipp;
    http_status_t status = HTTP_STATUS_ERROR;
    // The job that an answer which cannot be read named, as made: the service may have made it.
    int named = 0;

    // Whether the service answered as a print service does: a whole answer of the printing protocol, or a
    // status of HTTP's of its own; not when it closed the connection, fell silent or answered what cannot be
    // read.
    bool whole() const { return ipp || status >= HTTP_STATUS_MULTIPLE_CHOICES; }
    // The status of the printing protocol it gave, as libcups tells one HTTP gave; none when it answered
    // none.
    std::optional<ipp_status_t> given() const {
        if (ipp) return ippGetStatusCode(ipp.get());
        switch (status) {
        case HTTP_STATUS_BAD_REQUEST:
            return IPP_STATUS_ERROR_BAD_REQUEST;
        case HTTP_STATUS_UNAUTHORIZED:
            return IPP_STATUS_ERROR_NOT_AUTHENTICATED;
        case HTTP_STATUS_FORBIDDEN:
            return IPP_STATUS_ERROR_FORBIDDEN;
        case HTTP_STATUS_NOT_FOUND:
            return IPP_STATUS_ERROR_NOT_FOUND;
        case HTTP_STATUS_REQUEST_TOO_LARGE:
            return IPP_STATUS_ERROR_REQUEST_VALUE;
        case HTTP_STATUS_NOT_IMPLEMENTED:
            return IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED;
        case HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED:
            return IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
        default:
            break;
        }
        if (!whole()) return std::nullopt;
        return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    }
    // The job it made; 0 for none.
    int job() const {
        const std::optional<ipp_status_t> status = given();
        if (!ipp || !status || *status >= IPP_STATUS_REDIRECTION_OTHER_SITE) return 0;
        return ippGetInteger(ippFindAttribute(ipp.get(), "job-id", IPP_TAG_INTEGER), 0);
    }
};

// The libcups settings of the thread that hands the printout over, which the worker's thread takes as its
// own.
struct Settings {
    QByteArray server, user;
    int port = 0;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;

    static Settings ofThisThread() { return {cupsServer(), cupsUser(), ippPort(), cupsEncryption()}; }
    void takeOn() const {
        cupsSetServer(server.constData());
        ippSetPort(port);
        cupsSetUser(user.constData());
        cupsSetEncryption(encryption);
    }
};

// A hand-over (or the cancel of a job it made): what its worker uses, all of it its own, and what the worker
// and the thread that watches it share.
struct HandOver {
    explicit HandOver(std::chrono::milliseconds silence) : wait(silence) {}

    QByteArray queue, title;
    QString file;
    std::vector<std::pair<QByteArray, QByteArray>> options;
    Settings settings;

    // The one wait on the service, which the worker and the watching thread both watch.
    PrintServiceWait wait;
    // The connection the worker is on, shut once the user is told.
    Line line;
    // The program ends: every wait of the worker ends at once (a job it made is cancelled only where the
    // service answers at once).
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    // The answer, once the worker has it or the wait ran out: the user is told it at once, and the worker no
    // longer waited for; it may still cancel the job.
    bool answered = false;
    // The whole document was handed over (its last piece sent, the end of it told): from then on, a service
    // that gives no answer that can be read may have printed it.
    std::atomic<bool> handedWhole{false};
    PrintServiceAnswer answer = PrintServiceAnswer::Unreachable;
    // A question for a password the service asked, put to the user by the watching thread: the program's way
    // of asking (Qt's print support asks in a dialog) is among that thread's libcups settings.
    struct Question {
        QByteArray prompt, method, resource;
        http_t* http = nullptr;
        bool asked = false, answered = false;
        std::optional<QByteArray> password; // none when the user gave none
        QByteArray user; // as the watching thread's settings name the user after the question
    } question;

    // The first answer given is the one told.
    void give(PrintServiceAnswer given) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (answered) return;
            answer = given;
            answered = true;
        }
        changed.notify_all();
    }
    void stopNow() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        line.shut();
        changed.notify_all();
    }
};

// Runs work on a thread of its own, the worker, while this thread calls meanwhile() now and then, until it
// ends (true) or the hand-over's wait runs out (false). The user is to be told then, whatever the worker is
// doing (it may wait inside libcups or the system where nothing calls back, or read an answer that never
// ends): its connection is shut from here, so that it stops at once, and it ends alone. A program that ends
// stops it the same way.
bool watch(const std::shared_ptr<HandOver>& handOver, std::function<void()> work,
           const std::function<void()>& meanwhile) {
    const bool ended = Aside::await(
        [work = std::move(work)] {
            work();
            return std::function<void()>();
        },
        meanwhile, [&] { return !handOver->wait.over() && !handOver->stop; }, PrintServiceLookEvery,
        [handOver] { handOver->stopNow(); });
    if (!ended) {
        handOver->give(handOver->handedWhole ? PrintServiceAnswer::HandedOverUnanswered
                                             : PrintServiceAnswer::Unreachable);
        handOver->line.shut();
    }
    return ended;
}

// What the system holds of a connection's request that the service has not taken yet, looked at again and
// again: bytes of the request the service took are its sign of life. What it sends back is an answer, whose
// signs of life the wait's rule tells (PrintServiceWait::Answer).
struct Untaken {
    int fd = -1;
    qint64 bytes = 0; // in libcups' buffer, and in the system's queue

    static Untaken measure(http_t* http) {
        Untaken untaken;
        untaken.fd = httpGetFd(http);
        int queued = 0;
        if (untaken.fd < 0 || ::ioctl(untaken.fd, SIOCOUTQ, &queued) != 0) queued = 0;
        untaken.bytes = queued + static_cast<qint64>(httpGetPending(http));
        return untaken;
    }
    // Whether the service took bytes since `before`, with at most `written` bytes given to libcups between
    // the two. What was written and is still queued says nothing (the system's buffers take what the service
    // does not): only a queue that grew by less than that.
    bool tookSince(const Untaken& before, qint64 written = 0) const {
        return fd == before.fd && bytes < before.bytes + written;
    }
};

// The worker's watch on the service, on the worker's thread: it makes the connections within the hand-over's
// wait, reads the service's signs of life off them, and ends libcups' waits (libcups calls back whenever the
// service has said nothing for a while) once that wait ran out, the service told as not answering.
class ServiceWatch {
  public:
    // The watch of a hand-over, or of the cancel of a job it made, which asks the service where the hand-over
    // found it.
    explicit ServiceWatch(HandOver& handOver, std::optional<PrintServiceAddress> found = std::nullopt)
        : handOver_(handOver), wait_(handOver.wait), answer_(wait_), address_(std::move(found)) {}

    // Where the service was found; none before its name was looked up, or when the look-up did not end.
    const std::optional<PrintServiceAddress>& address() const { return address_; }

    // A connection to the service, taken up on the hand-over's line; null when none was made within the wait.
    // Neither the look-up of the service's name (made once, and not by a cancel) nor the connection calls
    // back, so they are made on threads of their own; one that does not end within the wait goes on alone,
    // and what it makes is dropped. Made not blocking (libcups then waits at most 10 s for each read), a
    // secure connection's handshake is bounded too. A connection the service takes after one that failed is
    // no sign of its life.
    Connection connect(http_encryption_t encryption = cupsEncryption()) {
        if (silent()) return Connection(nullptr, {&handOver_.line});
        if (!address_) {
            address_ = lookUpPrintService({}, wait_.left(), [this] { return stopping() || toldBefore(); });
            if (!address_) {
                silent_ = true;
                return Connection(nullptr, {&handOver_.line});
            }
        }
        if (!address_->addresses) return Connection(nullptr, {&handOver_.line});
        struct Connecting {
            int cancel = 0;
            http_t* http = nullptr;
        };
        const auto connecting = std::make_shared<Connecting>();
        const bool ended = Aside::await(
            [connecting, address = *address_, encryption, within = static_cast<int>(wait_.left().count())] {
                connecting->http =
                    httpConnect2(address.server.constData(), address.port, address.addresses.get(), AF_UNSPEC,
                                 encryption, 0, within, &connecting->cancel);
                return [connecting] {
                    if (connecting->http) httpClose(connecting->http);
                };
            },
            {}, [this] { return !wait_.over() && !stopping() && !toldBefore(); }, PrintServiceLookEvery);
        if (!ended) {
            std::atomic_ref<int>{connecting->cancel}.store(1);
            silent_ = true;
            return Connection(nullptr, {&handOver_.line});
        }
        Connection http(connecting->http, {&handOver_.line});
        if (!http) return http;
        handOver_.line.use(httpGetFd(http.get()));
        if (!unanswered_) wait_.lifeSeen();
        httpBlocking(http.get(), 1);
        httpSetTimeout(http.get(), std::chrono::duration<double>(PrintServiceLookEvery).count(), stillWaiting,
                       this);
        untaken_ = Untaken::measure(http.get());
        return http;
    }

    // The job made for the queue by cupsCreateJob, with libcups' status; 0 when none was made. cupsCreateJob
    // looks the queue up again and makes a queue for a printer found on the network, on connections of
    // libcups' own (the thread's default one among them), which no bound covers: it runs on a thread of its
    // own whose connections go through a relay that bounds each of their exchanges, within the hand-over's
    // wait.
    int createJobAnyhow(const QByteArray& queue, const QByteArray& title,
                        const std::vector<std::pair<QByteArray, QByteArray>>& options, ipp_status_t& status) {
        status = IPP_STATUS_ERROR_INTERNAL;
        if (!address_ || !address_->addresses) return 0;
        PrintServiceRelay relay(*address_, wait_);
        if (!relay.listening()) return 0;
        struct Created {
            int id = 0;
            ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
        };
        const auto created = std::make_shared<Created>();
        const bool ended = relay.run(
            [created, queue, title, options] {
                cups_option_t* list = nullptr;
                int count = 0;
                for (const auto& [name, value] : options)
                    count = cupsAddOption(name.constData(), value.constData(), count, &list);
                created->id =
                    cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), count, list);
                created->status = cupsLastError();
                cupsFreeOptions(count, list);
            },
            {}, [this] { return stopping() || toldBefore(); });
        if (!ended || relay.silent() || relay.failed()) {
            silent_ = true;
            return 0;
        }
        status = created->status;
        return created->id;
    }

    // Asks the service on http and reads its answer, the request asked again (once each) after a password the
    // user gave and on a connection made secure as the service asked, up to MostAttempts times. Each attempt
    // goes on a connection of the watch's own (a new one when http cannot be asked again: it replaces http).
    // libcups' own requests ask again and again on connections of their own while the service answers what
    // they cannot read, or closes the connection, beyond any bound and after the user was told.
    Answer ask(Connection& http, Request request, const QByteArray& resource) {
        for (int attempt = 1;; ++attempt) {
            http_status_t early = HTTP_STATUS_ERROR;
            Answer answer;
            if (send(http, request.get(), resource, false, early)) answer = finish(http.get(), early, false);
            asked(http.get(), answer);
            if (attempt == MostAttempts || silent()) return answer;
            http_encryption_t encryption = cupsEncryption();
            if (answer.status == HTTP_STATUS_UNAUTHORIZED) {
                // Its way of asking is among the answer's fields; the question is put to the user.
                if (cupsDoAuthentication(http.get(), "POST", resource.constData()) != 0) return answer;
                authorization_ = httpGetAuthString(http.get());
            } else if (answer.status == HTTP_STATUS_UPGRADE_REQUIRED) {
                encryption = HTTP_ENCRYPTION_REQUIRED;
            } else {
                return answer;
            }
            http = connect(encryption);
        }
    }

    // Sends request on http (a new connection in its place when it cannot be asked again), a document to
    // follow it in chunks when `followed`; false when it could not be sent. early is what the service said
    // within the second libcups waits for its leave to send what follows: its leave (or nothing), or its
    // answer.
    bool send(Connection& http, ipp_t* request, const QByteArray& resource, bool followed,
              http_status_t& early) {
        early = HTTP_STATUS_ERROR;
        answer_.again();
        requestWhole_ = false;
        if (!askable(http.get())) http = connect();
        if (!http || silent()) return false;
        http_t* on = http.get();
        httpClearFields(on);
        httpSetExpect(on, HTTP_STATUS_CONTINUE);
        httpSetField(on, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(on, followed ? 0 : ippLength(request));
        if (!authorization_.isEmpty()) httpSetField(on, HTTP_FIELD_AUTHORIZATION, authorization_.constData());
        if (httpPost(on, resource.constData()) != 0) return false;
        ippSetState(request, IPP_STATE_IDLE);
        for (ipp_state_t state; (state = ippWrite(on, request)) != IPP_STATE_DATA;)
            if (state == IPP_STATE_ERROR) return false;
        requestWhole_ = !followed;
        early = HTTP_STATUS_CONTINUE;
        if (followed && httpWait(on, 1000)) early = update(on);
        return true;
    }

    // The answer to the request sent on http, early what the service said of it already; a document that
    // `followed` the request is ended first when nothing was said (the whole document, when `whole`). An
    // answer is whole once the frame it came in has ended with it, as the rule of frames has it
    // (fitsBesideMessage): a message whose frame tells or sends more past it, or that does not end, cannot be
    // read, whatever the message says.
    Answer finish(http_t* http, http_status_t early, bool followed, bool whole = false) {
        Answer answer;
        http_status_t status = early;
        if (status == HTTP_STATUS_CONTINUE && followed) {
            if (httpWrite2(http, "", 0) < 0) return answer;
            requestWhole_ = true;
            if (whole) handOver_.handedWhole = true;
        }
        // Its leave to go on is passed over, and any number of heads like it: they are one answer, which must
        // end within the bound.
        while (status == HTTP_STATUS_CONTINUE && httpGetState(http) != HTTP_STATE_WAITING) {
            if (!comes(http)) return answer;
            status = update(http);
        }
        if (status != HTTP_STATUS_OK) {
            // An answer of HTTP's own: what its body says is let go.
            if (status < HTTP_STATUS_MULTIPLE_CHOICES || discardRestOfFrame(http)) answer.status = status;
            return answer;
        }
        Response response(ippNew());
        for (ipp_state_t state;
             (state = ippReadIO(http, readWhole, 1, nullptr, response.get())) != IPP_STATE_DATA;)
            if (state == IPP_STATE_ERROR) return answer;
        if (!discardRestOfFrame(http)) {
            if (ippGetStatusCode(response.get()) < IPP_STATUS_REDIRECTION_OTHER_SITE)
                answer.named = ippGetInteger(ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER), 0);
            return answer;
        }
        answer.status = status;
        answer.ipp = std::move(response);
        return answer;
    }

    // The service answered (or not) on http: a whole answer is the service's sign of life, unless the user
    // was told already that the service does not answer; a request left without one makes the next connection
    // no sign of it.
    void asked(http_t* http, const Answer& answer) {
        answer_.again();
        if (!answer.whole())
            unanswered_ = true;
        else if (!silent())
            wait_.lifeSeen();
        if (http) look(http);
    }
    // Reads a head of what the service says on http, whose first bytes came. Once the request was sent whole,
    // they are of its answer, which the first head begins (its interim heads, "100 Continue", any number of
    // them, and the answer itself): its bytes are signs of the service's life until it has gone on for the
    // bound, and the wait ends then unless it has ended. libcups reads the rest of it unseen. A head that
    // comes while the document that follows the request is still being sent (the service's leave to send it)
    // is a sign of life of its own (one at most for each piece sent), unless it is the answer itself, come
    // early.
    http_status_t update(http_t* http) {
        const bool whole = requestWhole_;
        if (!silent()) {
            if (whole)
                answer_.came();
            else
                wait_.lifeSeen();
        }
        const http_status_t status = httpUpdate(http);
        if (!whole && !silent() && status >= HTTP_STATUS_OK) answer_.came();
        return status;
    }
    // `written` bytes were given to libcups to send on http.
    void sent(http_t* http, qint64 written) { look(http, written); }
    // The watch is a job's cancel, once the user was told: it has a wait of its own.
    void cancelling() { cancelling_ = true; }

    // Whether the service was silent for the whole wait, or the program ends, or the user was told so before
    // the exchange had its answer.
    bool silent() const { return silent_ || stopping() || toldBefore(); }

    // libcups' question for a password, put by the thread that watches: the user's time is not the service's.
    static const char* askForPassword(const char* prompt, http_t* http, const char* method,
                                      const char* resource, void* data) {
        ServiceWatch& watch = *static_cast<ServiceWatch*>(data);
        HandOver& handOver = watch.handOver_;
        // The service asked.
        watch.wait_.lifeSeen();
        std::unique_lock<std::mutex> lock(handOver.mutex);
        // Once the user is told, no one is there to ask.
        if (handOver.answered) return nullptr;
        handOver.question = {prompt, method, resource, http, true, false, std::nullopt, QByteArray()};
        handOver.changed.wait(
            lock, [&] { return handOver.question.answered || handOver.answered || handOver.stop; });
        const HandOver::Question& q = handOver.question;
        if (!q.answered) return nullptr;
        // libcups asks as the user that thread's settings name once the question is answered.
        if (q.user != cupsUser()) cupsSetUser(q.user.constData());
        return q.password ? q.password->constData() : nullptr;
    }

  private:
    // Reads what is left of the frame of the answer on http past its message (all its body, for an answer of
    // HTTP's own), and lets it go: whether the frame ended as the rule of frames allows (fitsBesideMessage).
    // One that tells more than that still to come, whose bytes go on past it, or that cannot be read to its
    // end, does not.
    static bool discardRestOfFrame(http_t* http) {
        const bool chunked =
            QByteArray(httpGetField(http, HTTP_FIELD_TRANSFER_ENCODING)).toLower() == "chunked";
        // libcups reads a body of no told length up to the close.
        const bool toClose = !chunked && !*httpGetField(http, HTTP_FIELD_CONTENT_LENGTH) &&
                             httpGetStatus(http) < HTTP_STATUS_MULTIPLE_CHOICES;
        char buffer[4096];
        for (std::int64_t beside = 0;;) {
            // Of a chunk, or of a body of a told length: weighed with what was read beside the message.
            const auto told = toClose ? std::int64_t{0}
                                      : static_cast<std::int64_t>(
                                            std::min<size_t>(httpGetRemaining(http), MostBesideMessage + 1));
            if (httpGetState(http) == HTTP_STATE_WAITING || (!chunked && !toClose && told == 0)) return true;
            if (!fitsBesideMessage(beside + told)) return false;
            const ssize_t read = httpRead2(http, buffer, sizeof buffer);
            // The last chunk read, or the close.
            if (read == 0) return toClose || (chunked && httpError(http) == 0);
            if (read < 0) return false;
            beside += read;
        }
    }

    // A request is asked at most this many times: once, and again after each password the user gives or on a
    // connection made secure as the service asked.
    static constexpr int MostAttempts = 4;

    // Whether a request may go on http as it stands: libcups makes a new connection of its own, which no one
    // sees, for a request on one that failed, that the service ends, or whose last answer was not read whole.
    static bool askable(http_t* http) {
        return http && httpGetFd(http) >= 0 && httpGetState(http) == HTTP_STATE_WAITING &&
               httpGetStatus(http) != HTTP_STATUS_ERROR && httpGetStatus(http) < HTTP_STATUS_BAD_REQUEST &&
               httpGetPending(http) == 0 &&
               QByteArray(httpGetField(http, HTTP_FIELD_CONNECTION)).toLower() != "close";
    }

    bool stopping() const { return handOver_.stop; }
    // The watching thread told the user the service does not answer (its wait ran out first) before the
    // exchange had its answer: a service that answers only now is not given the printout, whatever it says.
    bool toldBefore() const {
        if (cancelling_) return false;
        const std::lock_guard<std::mutex> lock(handOver_.mutex);
        return handOver_.answered;
    }

    // Reads `length` bytes of the answer's body on http into buffer, whatever pauses they come with: ippRead
    // gives up at the first pause longer than the connection's time-out (PrintServiceLookEvery, a look at the
    // wait), where httpRead2 waits on for as long as the wait's watch (stillWaiting) says. Fewer only when no
    // more came.
    static ssize_t readWhole(void* http, ipp_uchar_t* buffer, size_t length) {
        size_t read = 0;
        while (read < length) {
            const ssize_t more =
                httpRead2(static_cast<http_t*>(http), reinterpret_cast<char*>(buffer) + read, length - read);
            if (more <= 0) return read > 0 ? static_cast<ssize_t>(read) : more;
            read += static_cast<size_t>(more);
        }
        return static_cast<ssize_t>(read);
    }

    // Waits for bytes of what the service says on http, as libcups waits: false when the wait ran out first.
    bool comes(http_t* http) {
        while (!httpWait(http, static_cast<int>(PrintServiceLookEvery.count())))
            if (!stillWaiting(http, this)) return false;
        return true;
    }

    void look(http_t* http, qint64 written = 0) {
        const Untaken now = Untaken::measure(http);
        if (now.tookSince(untaken_, written)) wait_.lifeSeen();
        untaken_ = now;
    }

    // libcups' time-out callback: whether to wait on.
    static int stillWaiting(http_t* http, void* data) {
        ServiceWatch& watch = *static_cast<ServiceWatch*>(data);
        watch.look(http);
        if (watch.stopping() || watch.wait_.over() || watch.toldBefore()) {
            watch.silent_ = true;
            return 0;
        }
        return 1;
    }

    HandOver& handOver_;
    PrintServiceWait& wait_;
    // The answer to the request asked last, from its first byte after the request was sent whole.
    PrintServiceWait::Answer answer_;
    bool requestWhole_ = false; // the request asked last was sent whole (its document too, when one follows)
    std::optional<PrintServiceAddress> address_;
    Untaken untaken_;
    bool silent_ = false;
    bool cancelling_ = false;
    bool unanswered_ = false;
    QByteArray authorization_; // what the user's password made of the requests' Authorization
};

// Puts a question for a password the worker was asked to the user, on the thread that waits for the worker.
void answerQuestion(HandOver& handOver) {
    std::unique_lock<std::mutex> lock(handOver.mutex);
    if (!handOver.question.asked || handOver.question.answered) return;
    const HandOver::Question asked = handOver.question;
    lock.unlock();
    const char* password = cupsGetPassword2(asked.prompt.constData(), asked.http, asked.method.constData(),
                                            asked.resource.constData());
    std::optional<QByteArray> given;
    if (password) given = QByteArray(password);
    const QByteArray user = cupsUser();
    lock.lock();
    handOver.question.password = std::move(given);
    handOver.question.user = user;
    handOver.question.answered = true;
    lock.unlock();
    // The user's time is not the service's.
    handOver.wait.lifeSeen();
    handOver.changed.notify_all();
}

QByteArray resourceOf(const QByteArray& queue) {
    return "/printers/" + queue;
}

// A request about the queue, from this user, as libcups' own make it.
Request queueRequest(ipp_op_t operation, const QByteArray& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    Request request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// A request about a job the hand-over made on the queue.
Request jobRequest(ipp_op_t operation, const QByteArray& queue, int id) {
    Request request = queueRequest(operation, queue);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    return request;
}

// The creation of a job for the queue, with the settings the user chose. Asked here rather than by
// cupsCreateJob, which looks the queue up first and, when that fails, looks again on connections of its own,
// beyond the bound.
Request creationRequest(const QByteArray& queue, const QByteArray& title,
                        const std::vector<std::pair<QByteArray, QByteArray>>& chosen) {
    Request request = queueRequest(IPP_OP_CREATE_JOB, queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : chosen)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    cupsEncodeOptions2(request.get(), count, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request.get(), count, options, IPP_TAG_JOB);
    cupsFreeOptions(count, options);
    return request;
}

// The answer of a status the service gave; none when it gave no whole answer, which is a service that does
// not answer as one should. A failure the service tells as its own, or the document not taken whole, is asked
// about on a new connection: one that cannot be made tells it apart from a printer the service does not know.
PrintServiceAnswer answerOf(std::optional<ipp_status_t> status, const QByteArray& queue,
                            ServiceWatch& watching) {
    if (watching.silent() || !status) return PrintServiceAnswer::Unreachable;
    switch (*status) {
    case IPP_STATUS_OK:
    case IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED:
    case IPP_STATUS_OK_CONFLICTING:
        return PrintServiceAnswer::Accepted;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return PrintServiceAnswer::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND:
        return PrintServiceAnswer::UnknownPrinter;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
    case IPP_STATUS_ERROR_ACCOUNT_INFO_NEEDED:
    case IPP_STATUS_ERROR_ACCOUNT_CLOSED:
    case IPP_STATUS_ERROR_ACCOUNT_LIMIT_REACHED:
    case IPP_STATUS_ERROR_ACCOUNT_AUTHORIZATION_FAILED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_INFO_NEEDED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_CLOSED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_LIMIT_REACHED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_AUTHORIZATION_FAILED:
        return PrintServiceAnswer::NotAllowed;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return PrintServiceAnswer::Unreachable;
    default:
        break;
    }
    Connection again = watching.connect();
    if (!again) return PrintServiceAnswer::Unreachable;
    Request ask = queueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    ippAddString(ask.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    const Answer known = watching.ask(again, std::move(ask), resourceOf(queue));
    // A service that leaves this question too without an answer it completes does not answer.
    if (watching.silent() || !known.whole()) return PrintServiceAnswer::Unreachable;
    if (known.given() == IPP_STATUS_ERROR_NOT_FOUND) return PrintServiceAnswer::UnknownPrinter;
    return PrintServiceAnswer::Refused;
}

// Cancels the job the hand-over made, on a thread of its own, on a connection of its own (the one that failed
// may be broken, or still waiting for an answer that does not come) and within a wait of its own, watched as
// the hand-over was: the user is told first, and the cancel delays nothing. It asks the service where the
// hand-over found it: a look-up of its name again would be a wait of the cancel's own (a thread started for
// it, the system's name service), before the service is asked, which a busy machine can make outlast the
// wait, the cancel given up without asking.
void cancelAside(const HandOver& made, int id, const std::optional<PrintServiceAddress>& found) {
    const auto cancel = std::make_shared<HandOver>(made.wait.bound());
    cancel->queue = made.queue;
    cancel->settings = made.settings;
    // No one is there to ask for a password. A program that ends cancels only where the service answers at
    // once.
    cancel->answered = true;
    cancel->stop = made.stop.load();
    Aside::start(
        [cancel, id, found] {
            watch(cancel,
                  [cancel, id, found] {
                      cancel->settings.takeOn();
                      ServiceWatch watching(*cancel, found);
                      watching.cancelling();
                      cupsSetPasswordCB2(ServiceWatch::askForPassword, &watching);
                      if (Connection again = watching.connect())
                          watching.ask(again, jobRequest(IPP_OP_CANCEL_JOB, cancel->queue, id), "/jobs/");
                  },
                  {});
        },
        [cancel] { cancel->stopNow(); });
}

// The exchange with the service, on the worker's thread.
PrintServiceAnswer exchange(HandOver& handOver) {
    if (PrintServiceSeams::inExchange) PrintServiceSeams::inExchange();
    // The thread asks as the thread that waits would.
    handOver.settings.takeOn();
    ServiceWatch watching(handOver);
    cupsSetPasswordCB2(ServiceWatch::askForPassword, &watching);

    const QByteArray& queue = handOver.queue;
    const QByteArray& title = handOver.title;
    QFile document(handOver.file);
    if (!document.open(QIODevice::ReadOnly)) return PrintServiceAnswer::DocumentUnreadable;
    Connection http = watching.connect();
    if (!http) return PrintServiceAnswer::Unreachable;
    const Answer created =
        watching.ask(http, creationRequest(queue, title, handOver.options), resourceOf(queue));
    if (PrintServiceSeams::jobAnswered) PrintServiceSeams::jobAnswered();
    // An answer that cannot be read is the service's that does not answer: it is asked nothing more, but the
    // cancel of a job the answer named.
    if (created.named > 0) {
        cancelAside(handOver, created.named, watching.address());
        return PrintServiceAnswer::Unreachable;
    }
    int id = created.job();
    std::optional<ipp_status_t> made = created.given();
    if (id <= 0 && made == IPP_STATUS_ERROR_NOT_FOUND && !watching.silent()) {
        // Not a queue of the service: it may be a printer found on the network, which libcups makes a queue
        // for as it makes the job.
        ipp_status_t anyhow = IPP_STATUS_ERROR_INTERNAL;
        id = watching.createJobAnyhow(queue, title, handOver.options, anyhow);
        made = anyhow;
    }
    // A job not made with a status that says it was is the service's failure.
    if (id <= 0)
        return answerOf(made && *made < IPP_STATUS_REDIRECTION_OTHER_SITE ? IPP_STATUS_ERROR_INTERNAL : made,
                        queue, watching);

    // A job made once the user was told the service does not answer gets no document: it is cancelled.
    Request sending = jobRequest(IPP_OP_SEND_DOCUMENT, queue, id);
    ippAddString(sending.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, title.constData());
    ippAddString(sending.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_PDF);
    ippAddBoolean(sending.get(), IPP_TAG_OPERATION, "last-document", 1);
    http_status_t said = HTTP_STATUS_ERROR;
    bool sent = !watching.silent() && watching.send(http, sending.get(), resourceOf(queue), true, said) &&
                said == HTTP_STATUS_CONTINUE;
    if (http) watching.sent(http.get(), 0);
    bool unreadable = false;
    while (sent && !watching.silent() && !document.atEnd()) {
        const QByteArray piece = document.read(Piece);
        if (piece.isEmpty()) {
            unreadable = true;
            break;
        }
        sent = httpWrite2(http.get(), piece.constData(), static_cast<size_t>(piece.size())) == piece.size();
        watching.sent(http.get(), piece.size());
        // What the service says before the end (its leave to go on, come late, or a refusal) is read at once.
        if (sent && httpWait(http.get(), 0)) {
            said = watching.update(http.get());
            sent = said == HTTP_STATUS_CONTINUE;
        }
    }
    // The service answers for the whole document at its end, also when a piece could not be sent; one that
    // fell silent is not waited for again. Once it was handed the whole document, a service that gives no
    // answer that can be read may have printed it: that is what is told.
    PrintServiceAnswer answer = PrintServiceAnswer::Unreachable;
    if (!watching.silent() && http) {
        const Answer finished =
            watching.finish(http.get(), said, true, sent && !unreadable && document.atEnd());
        watching.asked(http.get(), finished);
        answer = !finished.whole() && handOver.handedWhole ? PrintServiceAnswer::HandedOverUnanswered
                                                           : answerOf(finished.given(), queue, watching);
    }
    if (unreadable) {
        answer = PrintServiceAnswer::DocumentUnreadable;
    } else if (!sent && answer == PrintServiceAnswer::Accepted) {
        // A document the service did not take whole is not printed, whatever it answers at the end.
        answer = answerOf(IPP_STATUS_ERROR_INTERNAL, queue, watching);
    }
    if (answer != PrintServiceAnswer::Accepted) cancelAside(handOver, id, watching.address());
    return answer;
}

} // namespace

PrintServiceAnswer handToPrintService(const PrintServiceJob& job, const std::function<void()>& repaint,
                                      std::chrono::milliseconds silence) {
    // The service knows the printer by its queue; an instance names only settings the dialog has read.
    const QByteArray queue = job.printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    if (queue.isEmpty()) return PrintServiceAnswer::UnknownPrinter;

    // libcups waits on the service where no call comes back (a second for the service's leave to send each
    // request's body): the exchange runs on a thread of its own, and this thread only waits for its answer,
    // putting to the user a question for a password the service asks.
    const auto handOver = std::make_shared<HandOver>(silence);
    handOver->queue = queue;
    handOver->title = job.title.toUtf8();
    handOver->file = job.file;
    handOver->options = job.options;
    handOver->settings = Settings::ofThisThread();
    // It uses nothing of this thread's.
    watch(
        handOver, [handOver] { handOver->give(exchange(*handOver)); },
        [&] {
            answerQuestion(*handOver);
            if (repaint) repaint();
        });
    const std::lock_guard<std::mutex> lock(handOver->mutex);
    return handOver->answer;
}
