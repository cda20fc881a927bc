#include "print_service.h"

#include "print_service_relay.h"

#include "base/aside.h"

#include <QFile>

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
// the worker's reads and writes on it end at once, whatever libcups is doing). Once shut, every connection the
// worker takes up after it is shut as it is taken up.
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
using Response = std::unique_ptr<ipp_t, IppDelete>;

// The libcups settings of the thread that hands the printout over, which the worker's thread takes as its own.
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
        handOver->give(PrintServiceAnswer::Unreachable);
        handOver->line.shut();
    }
    return ended;
}

// What the system holds of a connection's request that the service has not taken yet, looked at again and
// again: bytes of the document the service took are its sign of life. What the service sends is not: an
// answer is, once it is whole.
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
    explicit ServiceWatch(HandOver& handOver) : handOver_(handOver), wait_(handOver.wait) {}

    // A connection to the service, taken up on the hand-over's line; null when none was made within the wait.
    // Neither the look-up of the service's name (made once) nor the connection calls back, so they are made on
    // threads of their own; one that does not end within the wait goes on alone, and what it makes is
    // dropped. Made not blocking (libcups then waits at most 10 s for each read), a secure connection's
    // handshake is bounded too. A connection the service takes after one that failed is no sign of its life.
    Connection connect() {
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
            [connecting, address = *address_, encryption = cupsEncryption(),
             within = static_cast<int>(wait_.left().count())] {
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

    // A request was answered (or not) on http: a whole answer is the service's sign of life, unless the user
    // was told already that the service does not answer; a request left without one makes the next
    // connection no sign of it.
    void asked(http_t* http) {
        if (httpGetStatus(http) < HTTP_STATUS_OK)
            unanswered_ = true;
        else if (!silent())
            wait_.lifeSeen();
        look(http);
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
    bool stopping() const { return handOver_.stop; }
    // The watching thread told the user the service does not answer (its wait ran out first) before the
    // exchange had its answer: a service that answers only now is not given the printout, whatever it says.
    bool toldBefore() const {
        if (cancelling_) return false;
        const std::lock_guard<std::mutex> lock(handOver_.mutex);
        return handOver_.answered;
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
    std::optional<PrintServiceAddress> address_;
    Untaken untaken_;
    bool silent_ = false;
    bool cancelling_ = false;
    bool unanswered_ = false;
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
ipp_t* queueRequest(ipp_op_t operation, const QByteArray& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// The job made for the queue, or 0 with the service's status as libcups' last error. Made here rather than
// by cupsCreateJob, which looks the queue up first and, when that fails, looks again on connections of its
// own, beyond the bound.
int createJob(http_t* http, const QByteArray& queue, const QByteArray& title, int count,
              cups_option_t* options) {
    ipp_t* request = queueRequest(IPP_OP_CREATE_JOB, queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    const Response response(cupsDoRequest(http, request, resourceOf(queue).constData()));
    if (cupsLastError() >= IPP_STATUS_REDIRECTION_OTHER_SITE) return 0;
    return ippGetInteger(ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER), 0);
}

// The answer of a status the service gave. A failure of the connection itself is told by the service's
// library as an internal error (a closed socket, a file that is not there): a new connection that cannot be
// made tells it apart from a printer the service does not know.
PrintServiceAnswer answerOf(ipp_status_t status, const QByteArray& queue, ServiceWatch& watching) {
    if (watching.silent()) return PrintServiceAnswer::Unreachable;
    switch (status) {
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
    const Connection again = watching.connect();
    if (!again) return PrintServiceAnswer::Unreachable;
    ipp_t* ask = queueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    const Response known(cupsDoRequest(again.get(), ask, resourceOf(queue).constData()));
    watching.asked(again.get());
    // A service that leaves this question too without an answer it completes does not answer.
    if (watching.silent() || httpGetStatus(again.get()) < HTTP_STATUS_OK)
        return PrintServiceAnswer::Unreachable;
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return PrintServiceAnswer::UnknownPrinter;
    return PrintServiceAnswer::Refused;
}

// Cancels the job the hand-over made, on a thread of its own, on a connection of its own (the one that failed
// may be broken, or still waiting for an answer that does not come) and within a wait of its own, watched as
// the hand-over was: the user is told first, and the cancel delays nothing.
void cancelAside(const HandOver& made, int id) {
    const auto cancel = std::make_shared<HandOver>(made.wait.bound());
    cancel->queue = made.queue;
    cancel->settings = made.settings;
    // No one is there to ask for a password. A program that ends cancels only where the service answers at
    // once.
    cancel->answered = true;
    cancel->stop = made.stop.load();
    Aside::start(
        [cancel, id] {
            watch(cancel,
                  [cancel, id] {
                      cancel->settings.takeOn();
                      ServiceWatch watching(*cancel);
                      watching.cancelling();
                      cupsSetPasswordCB2(ServiceWatch::askForPassword, &watching);
                      if (const Connection again = watching.connect())
                          cupsCancelJob2(again.get(), cancel->queue.constData(), id, 0);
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
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : handOver.options)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    int id = createJob(http.get(), queue, title, count, options);
    ipp_status_t made = cupsLastError();
    if (PrintServiceSeams::jobAnswered) PrintServiceSeams::jobAnswered();
    watching.asked(http.get());
    cupsFreeOptions(count, options);
    if (id <= 0 && made == IPP_STATUS_ERROR_NOT_FOUND && !watching.silent()) {
        // Not a queue of the service: it may be a printer found on the network, which libcups makes a queue
        // for as it makes the job.
        id = watching.createJobAnyhow(queue, title, handOver.options, made);
    }
    // A job not made with a status that says it was is the service's failure.
    if (id <= 0)
        return answerOf(made < IPP_STATUS_REDIRECTION_OTHER_SITE ? IPP_STATUS_ERROR_INTERNAL : made, queue,
                        watching);

    // A job made once the user was told the service does not answer gets no document: it is cancelled.
    bool sent = !watching.silent() && cupsStartDocument(http.get(), queue.constData(), id, title.constData(),
                                                        CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    watching.sent(http.get(), 0);
    bool unreadable = false;
    while (sent && !watching.silent() && !document.atEnd()) {
        const QByteArray piece = document.read(Piece);
        if (piece.isEmpty()) {
            unreadable = true;
            break;
        }
        sent = cupsWriteRequestData(http.get(), piece.constData(), static_cast<size_t>(piece.size())) ==
               HTTP_STATUS_CONTINUE;
        watching.sent(http.get(), piece.size());
    }
    // The service answers for the whole document at its end, also when a piece could not be sent; one that
    // fell silent is not waited for again.
    PrintServiceAnswer answer = PrintServiceAnswer::Unreachable;
    if (!watching.silent()) {
        const ipp_status_t finished = cupsFinishDocument(http.get(), queue.constData());
        watching.asked(http.get());
        answer = answerOf(finished, queue, watching);
    }
    if (unreadable) {
        answer = PrintServiceAnswer::DocumentUnreadable;
    } else if (!sent && answer == PrintServiceAnswer::Accepted) {
        // A document the service did not take whole is not printed, whatever it answers at the end.
        answer = answerOf(IPP_STATUS_ERROR_INTERNAL, queue, watching);
    }
    if (answer != PrintServiceAnswer::Accepted) cancelAside(handOver, id);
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
