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
#include <vector>

namespace {

// What the document is sent in: a piece at a time, so that the windows can repaint between them.
constexpr qint64 Piece = 256 * 1024;

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Response = std::unique_ptr<ipp_t, IppDelete>;

// A hand-over: what its worker uses, all of it its own, and what the worker and the thread that waits for it
// share.
struct HandOver {
    explicit HandOver(std::chrono::milliseconds silence) : wait(silence) {}

    QByteArray queue, title;
    QString file;
    std::vector<std::pair<QByteArray, QByteArray>> options;
    // The waiting thread's libcups settings, which the worker's thread takes as its own.
    QByteArray server, user;
    int port = 0;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;

    // The one wait on the service, which the worker and the waiting thread both watch.
    PrintServiceWait wait;
    // The program ends: every wait of the worker ends at once (a job it made is cancelled only where the
    // service answers at once).
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    // The answer, once the worker has it or the wait ran out: the thread that waits tells it at once, and no
    // longer waits for the worker, which may still cancel the job.
    bool answered = false;
    PrintServiceAnswer answer = PrintServiceAnswer::Unreachable;
    // A question for a password the service asked, put to the user by the waiting thread: the program's way
    // of asking (Qt's print support asks in a dialog) is among that thread's libcups settings.
    struct Question {
        QByteArray prompt, method, resource;
        http_t* http = nullptr;
        bool asked = false, answered = false;
        std::optional<QByteArray> password; // none when the user gave none
        QByteArray user; // as the waiting thread's settings name the user after the question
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
        changed.notify_all();
    }
};

// What the system shows of a connection's exchange with the service, looked at again and again: a sign of the
// service's life is what changed between two looks because of it.
struct SocketLook {
    int fd = -1;
    qint64 queued = 0; // what the service has not taken yet: in libcups' buffer, and in the system's queue
    int unread = 0;    // what the service sent that libcups has not read yet
    size_t ready = 0;  // what it sent that libcups read and has not used yet

    static SocketLook of(http_t* http) {
        SocketLook look;
        look.fd = httpGetFd(http);
        int unsent = 0;
        if (look.fd < 0 || ::ioctl(look.fd, SIOCOUTQ, &unsent) != 0) unsent = 0;
        look.queued = unsent + static_cast<qint64>(httpGetPending(http));
        if (look.fd < 0 || ::ioctl(look.fd, SIOCINQ, &look.unread) != 0) look.unread = 0;
        look.ready = httpGetReady(http);
        return look;
    }
    // Whether the service took or sent bytes since `before`, with at most `written` bytes given to libcups
    // between the two. What was written and is still queued says nothing (the system's buffers take what the
    // service does not): only a queue that grew by less than that, or new bytes come.
    bool showsLife(const SocketLook& before, qint64 written = 0) const {
        if (fd != before.fd) return false;
        return queued < before.queued + written || unread > before.unread || ready > before.ready;
    }
};

// The hand-over's waits on the print service, on the worker's thread. libcups calls back whenever the service
// has said nothing for a while: there the worker looks for a sign of the service's life, and ends the wait
// once the hand-over's wait ran out, the service told as not answering.
class Waits {
  public:
    explicit Waits(HandOver& handOver) : handOver_(handOver), wait_(handOver.wait) {}

    // A connection to the service; null when none was made within the wait. Neither the look-up of the
    // service's name (made once) nor the connection calls back, so they are made on threads of their own; one
    // that does not end within the wait goes on alone, and what it makes is dropped. Made not blocking
    // (libcups then waits at most 10 s for each read), a secure connection's handshake is bounded too.
    Connection connect() {
        if (!address_) {
            address_ = lookUpPrintService({}, wait_.left(), [this] { return stopping(); });
            if (!address_) {
                silent_ = true;
                return nullptr;
            }
        }
        if (!address_->addresses) return nullptr;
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
            {}, [this] { return !wait_.over() && !stopping(); }, PrintServiceLookEvery);
        if (!ended) {
            std::atomic_ref<int>{connecting->cancel}.store(1);
            silent_ = true;
            return nullptr;
        }
        Connection http(connecting->http);
        if (!http) return http;
        // The service took the connection.
        wait_.lifeSeen();
        httpBlocking(http.get(), 1);
        httpSetTimeout(http.get(), std::chrono::duration<double>(PrintServiceLookEvery).count(), stillWaiting,
                       this);
        look_ = SocketLook::of(http.get());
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
            {}, [this] { return stopping(); });
        if (!ended || relay.silent()) {
            silent_ = true;
            return 0;
        }
        status = created->status;
        return created->id;
    }

    // A request was answered (or not) on http: an answer is the service's sign of life, unless the user was
    // told already that the service does not answer.
    void asked(http_t* http) {
        if (!silent() && httpGetStatus(http) >= HTTP_STATUS_OK) wait_.lifeSeen();
        look(http);
    }
    // `written` bytes were given to libcups to send on http.
    void sent(http_t* http, qint64 written) { look(http, written); }
    // The exchange gave its answer and only cancels the job now, within a wait of its own.
    void cancelling() { cancelling_ = true; }

    // Whether the service was silent for the whole wait, or the program ends, or the user was told so before
    // the exchange had its answer.
    bool silent() const { return silent_ || toldBefore(); }

    // libcups' question for a password, put by the thread that waits: the user's time is not the service's.
    static const char* askForPassword(const char* prompt, http_t* http, const char* method,
                                      const char* resource, void* data) {
        Waits& waits = *static_cast<Waits*>(data);
        HandOver& handOver = waits.handOver_;
        // The service asked.
        waits.wait_.lifeSeen();
        std::unique_lock<std::mutex> lock(handOver.mutex);
        // Once the user is told, no one is there to ask.
        if (handOver.answered) return nullptr;
        handOver.question = {prompt, method, resource, http, true, false, std::nullopt, QByteArray()};
        handOver.changed.wait(lock, [&] { return handOver.question.answered || handOver.stop; });
        const HandOver::Question& q = handOver.question;
        if (!q.answered) return nullptr;
        // libcups asks as the user that thread's settings name once the question is answered.
        if (q.user != cupsUser()) cupsSetUser(q.user.constData());
        return q.password ? q.password->constData() : nullptr;
    }

  private:
    bool stopping() const { return handOver_.stop; }
    // The waiting thread told the user the service does not answer (its wait ran out first) before the
    // exchange had its answer: a service that answers only now is not given the printout, whatever it says.
    bool toldBefore() const {
        if (cancelling_) return false;
        const std::lock_guard<std::mutex> lock(handOver_.mutex);
        return handOver_.answered;
    }

    void look(http_t* http, qint64 written = 0) {
        const SocketLook now = SocketLook::of(http);
        if (now.showsLife(look_, written)) wait_.lifeSeen();
        look_ = now;
    }

    // libcups' time-out callback: whether to wait on.
    static int stillWaiting(http_t* http, void* data) {
        Waits& waits = *static_cast<Waits*>(data);
        waits.look(http);
        if (waits.stopping() || waits.wait_.over() || waits.toldBefore()) {
            waits.silent_ = true;
            return 0;
        }
        return 1;
    }

    HandOver& handOver_;
    PrintServiceWait& wait_;
    std::optional<PrintServiceAddress> address_;
    SocketLook look_;
    bool silent_ = false;
    bool cancelling_ = false;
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
PrintServiceAnswer answerOf(ipp_status_t status, const QByteArray& queue, Waits& waits) {
    if (waits.silent()) return PrintServiceAnswer::Unreachable;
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
    const Connection again = waits.connect();
    if (!again) return PrintServiceAnswer::Unreachable;
    ipp_t* ask = queueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    const Response known(cupsDoRequest(again.get(), ask, resourceOf(queue).constData()));
    waits.asked(again.get());
    if (waits.silent()) return PrintServiceAnswer::Unreachable;
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return PrintServiceAnswer::UnknownPrinter;
    return PrintServiceAnswer::Refused;
}

// The exchange with the service, on the worker's thread.
PrintServiceAnswer exchange(HandOver& handOver) {
    if (PrintServiceSeams::inExchange) PrintServiceSeams::inExchange();
    // The thread asks as the thread that waits would.
    cupsSetServer(handOver.server.constData());
    ippSetPort(handOver.port);
    cupsSetUser(handOver.user.constData());
    cupsSetEncryption(handOver.encryption);
    Waits waits(handOver);
    cupsSetPasswordCB2(Waits::askForPassword, &waits);

    const QByteArray& queue = handOver.queue;
    const QByteArray& title = handOver.title;
    QFile document(handOver.file);
    if (!document.open(QIODevice::ReadOnly)) return PrintServiceAnswer::DocumentUnreadable;
    Connection http = waits.connect();
    if (!http) return PrintServiceAnswer::Unreachable;
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : handOver.options)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    int id = createJob(http.get(), queue, title, count, options);
    ipp_status_t made = cupsLastError();
    if (PrintServiceSeams::jobAnswered) PrintServiceSeams::jobAnswered();
    waits.asked(http.get());
    cupsFreeOptions(count, options);
    if (id <= 0 && made == IPP_STATUS_ERROR_NOT_FOUND && !waits.silent()) {
        // Not a queue of the service: it may be a printer found on the network, which libcups makes a queue
        // for as it makes the job.
        id = waits.createJobAnyhow(queue, title, handOver.options, made);
    }
    // A job not made with a status that says it was is the service's failure.
    if (id <= 0)
        return answerOf(made < IPP_STATUS_REDIRECTION_OTHER_SITE ? IPP_STATUS_ERROR_INTERNAL : made, queue,
                        waits);

    // A job made once the user was told the service does not answer gets no document: it is cancelled.
    bool sent = !waits.silent() && cupsStartDocument(http.get(), queue.constData(), id, title.constData(),
                                                     CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    waits.sent(http.get(), 0);
    bool unreadable = false;
    while (sent && !waits.silent() && !document.atEnd()) {
        const QByteArray piece = document.read(Piece);
        if (piece.isEmpty()) {
            unreadable = true;
            break;
        }
        sent = cupsWriteRequestData(http.get(), piece.constData(), static_cast<size_t>(piece.size())) ==
               HTTP_STATUS_CONTINUE;
        waits.sent(http.get(), piece.size());
    }
    // The service answers for the whole document at its end, also when a piece could not be sent; one that
    // fell silent is not waited for again.
    PrintServiceAnswer answer = PrintServiceAnswer::Unreachable;
    if (!waits.silent()) {
        const ipp_status_t finished = cupsFinishDocument(http.get(), queue.constData());
        waits.asked(http.get());
        answer = answerOf(finished, queue, waits);
    }
    if (unreadable) {
        answer = PrintServiceAnswer::DocumentUnreadable;
    } else if (!sent && answer == PrintServiceAnswer::Accepted) {
        // A document the service did not take whole is not printed, whatever it answers at the end.
        answer = answerOf(IPP_STATUS_ERROR_INTERNAL, queue, waits);
    }
    if (answer != PrintServiceAnswer::Accepted) {
        // The user is told first: the cancel, on a connection of its own (the one that failed may be broken,
        // or still waiting for an answer that does not come), has a wait of its own and delays nothing.
        http.reset();
        document.close();
        waits.cancelling();
        handOver.give(answer);
        handOver.wait.restart();
        if (const Connection again = waits.connect()) cupsCancelJob2(again.get(), queue.constData(), id, 0);
    }
    return answer;
}

} // namespace

PrintServiceAnswer handToPrintService(const PrintServiceJob& job, const std::function<void()>& repaint,
                                      std::chrono::milliseconds silence) {
    // The service knows the printer by its queue; an instance names only settings the dialog has read.
    const QByteArray queue = job.printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    if (queue.isEmpty()) return PrintServiceAnswer::UnknownPrinter;

    // libcups waits on the service where no call comes back (a second for the service's leave to send each
    // request's body): the exchange runs on a thread of its own, and this thread only waits for its answer.
    const auto handOver = std::make_shared<HandOver>(silence);
    handOver->queue = queue;
    handOver->title = job.title.toUtf8();
    handOver->file = job.file;
    handOver->options = job.options;
    handOver->server = cupsServer();
    handOver->port = ippPort();
    handOver->user = cupsUser();
    handOver->encryption = cupsEncryption();
    // It uses nothing of this thread's.
    Aside::start([handOver] { handOver->give(exchange(*handOver)); }, [handOver] { handOver->stopNow(); });
    std::unique_lock<std::mutex> lock(handOver->mutex);
    while (!handOver->changed.wait_for(lock, PrintServiceLookEvery, [&] { return handOver->answered; })) {
        lock.unlock();
        // The wait ran out, whatever the worker is doing (it may wait inside libcups or the system where
        // nothing calls back): the service is told as not answering now, and the worker ends alone, a job it
        // made cancelled once it finds the service silent too.
        if (handOver->wait.over()) {
            handOver->give(PrintServiceAnswer::Unreachable);
        } else {
            answerQuestion(*handOver);
            if (repaint) repaint();
        }
        lock.lock();
    }
    return handOver->answer;
}
