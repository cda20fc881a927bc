#include "print_service.h"

#include "print_service_relay.h"

#include "base/aside.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cups/cups.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// What the document is sent in: a piece at a time, so that the windows can repaint between them; each piece
// is a step of its own.
constexpr qint64 Piece = 256 * 1024;

// How long a wait on the print service goes before the windows may repaint: libcups calls back then.
constexpr std::chrono::milliseconds LookEvery{50};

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
    QByteArray queue, title;
    QString file;
    std::vector<std::pair<QByteArray, QByteArray>> options;
    std::chrono::milliseconds silence;
    // The waiting thread's libcups settings, which the worker's thread takes as its own.
    QByteArray server, user;
    int port = 0;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;

    // The program ends: every wait of the worker ends at once (a job it made is cancelled only where the
    // service answers at once).
    std::atomic<bool> stop{false};
    // When the exchange last took a step (or the user answered a question), on the steady clock: the thread
    // that waits gives up on a worker stuck past every bound of its own.
    std::atomic<std::chrono::steady_clock::rep> lastStep{
        std::chrono::steady_clock::now().time_since_epoch().count()};
    void stepped() { lastStep = std::chrono::steady_clock::now().time_since_epoch().count(); }
    bool stuck() const {
        const std::chrono::steady_clock::duration since =
            std::chrono::steady_clock::now().time_since_epoch() -
            std::chrono::steady_clock::duration(lastStep);
        return since >= silence + Aside::StopWithin;
    }
    std::mutex mutex;
    std::condition_variable changed;
    // The answer, once the worker has it: the thread that waits tells it at once, and no longer waits for
    // the worker, which may still cancel the job.
    bool told = false;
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

    void tell(PrintServiceAnswer given) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (told) return;
            answer = given;
            told = true;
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

// The hand-over's waits on the print service, on the worker's thread. libcups calls back whenever the service
// has said nothing for a while: a step of the exchange (a request answered, a piece of the document taken) that
// has not ended within the bound ends there, the service told as not answering.
class Waits {
  public:
    explicit Waits(HandOver& handOver) : handOver_(handOver), silence_(handOver.silence) {
        sinceStep_.start();
    }

    // A connection to the service; null when none was made within the bound. Neither the look-up of the
    // service's name (made once) nor the connection calls back, so they are made on threads of their own; one
    // that does not end within the bound goes on alone, and what it makes is dropped. Made not blocking
    // (libcups then waits at most 10 s for each read), a secure connection's handshake is bounded too.
    Connection connect() {
        if (!address_) {
            address_ = lookUpPrintService({}, silence_, [this] { return stopping(); });
            if (!address_) {
                silent_ = true;
                return nullptr;
            }
        }
        if (!address_->addresses) return nullptr;
        struct Made {
            int cancel = 0;
            http_t* http = nullptr;
        };
        const auto made = std::make_shared<Made>();
        QElapsedTimer waited;
        waited.start();
        const bool ended = Aside::await(
            [made, address = *address_, encryption = cupsEncryption(),
             within = static_cast<int>(silence_.count())] {
                made->http = httpConnect2(address.server.constData(), address.port, address.addresses.get(),
                                          AF_UNSPEC, encryption, 0, within, &made->cancel);
                return [made] {
                    if (made->http) httpClose(made->http);
                };
            },
            {}, [&] { return waited.elapsed() < silence_.count() && !stopping(); }, LookEvery);
        if (!ended) {
            std::atomic_ref<int>{made->cancel}.store(1);
            silent_ = true;
            return nullptr;
        }
        Connection http(made->http);
        if (!http) return http;
        httpBlocking(http.get(), 1);
        httpSetTimeout(http.get(), std::chrono::duration<double>(LookEvery).count(), stillWaiting, this);
        return http;
    }

    // The job made for the queue by cupsCreateJob, with libcups' status; 0 when none was made. cupsCreateJob
    // looks the queue up again and makes a queue for a printer found on the network, on connections of
    // libcups' own (the thread's default one among them), which no bound covers: it runs on a thread of its
    // own whose connections go through a relay that bounds each of their exchanges.
    int createJobAnyhow(const QByteArray& queue, const QByteArray& title,
                        const std::vector<std::pair<QByteArray, QByteArray>>& options, ipp_status_t& status) {
        status = IPP_STATUS_ERROR_INTERNAL;
        if (!address_ || !address_->addresses) return 0;
        PrintServiceRelay relay(*address_, silence_);
        if (!relay.listening()) return 0;
        struct Made {
            int id = 0;
            ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
        };
        const auto made = std::make_shared<Made>();
        const bool ended = relay.run(
            [made, queue, title, options] {
                cups_option_t* list = nullptr;
                int count = 0;
                for (const auto& [name, value] : options)
                    count = cupsAddOption(name.constData(), value.constData(), count, &list);
                made->id =
                    cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), count, list);
                made->status = cupsLastError();
                cupsFreeOptions(count, list);
            },
            {}, [this] { return stopping(); });
        if (!ended || relay.silent()) {
            silent_ = true;
            return 0;
        }
        status = made->status;
        return made->id;
    }

    // A new step of the exchange: the service has the whole bound again.
    void step() {
        sinceStep_.restart();
        handOver_.stepped();
    }

    // Whether the service said nothing for the whole bound at a step, or the program ends.
    bool silent() const { return silent_; }

    // libcups' question for a password, put by the thread that waits: the user's time is not the service's.
    static const char* askForPassword(const char* prompt, http_t* http, const char* method,
                                      const char* resource, void* data) {
        Waits& waits = *static_cast<Waits*>(data);
        HandOver& handOver = waits.handOver_;
        std::unique_lock<std::mutex> lock(handOver.mutex);
        // Once the user is told, no one is there to ask.
        if (handOver.told) return nullptr;
        handOver.question = {prompt, method, resource, http, true, false, std::nullopt, QByteArray()};
        handOver.changed.wait(lock, [&] { return handOver.question.answered || handOver.stop; });
        const HandOver::Question& q = handOver.question;
        if (!q.answered) return nullptr;
        waits.step();
        // libcups asks as the user that thread's settings name once the question is answered.
        if (q.user != cupsUser()) cupsSetUser(q.user.constData());
        return q.password ? q.password->constData() : nullptr;
    }

  private:
    bool stopping() const { return handOver_.stop; }

    // libcups' time-out callback: whether to wait on.
    static int stillWaiting(http_t*, void* data) {
        Waits& waits = *static_cast<Waits*>(data);
        if (waits.stopping() || waits.sinceStep_.elapsed() >= waits.silence_.count()) {
            waits.silent_ = true;
            return 0;
        }
        return 1;
    }

    HandOver& handOver_;
    const std::chrono::milliseconds silence_;
    std::optional<PrintServiceAddress> address_;
    QElapsedTimer sinceStep_;
    bool silent_ = false;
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
    handOver.stepped();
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
    waits.step();
    ipp_t* ask = queueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    const Response known(cupsDoRequest(again.get(), ask, resourceOf(queue).constData()));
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
    waits.step();
    int id = createJob(http.get(), queue, title, count, options);
    ipp_status_t made = cupsLastError();
    cupsFreeOptions(count, options);
    if (id <= 0 && made == IPP_STATUS_ERROR_NOT_FOUND && !waits.silent()) {
        // Not a queue of the service: it may be a printer found on the network, which libcups makes a queue
        // for as it makes the job.
        waits.step();
        id = waits.createJobAnyhow(queue, title, handOver.options, made);
    }
    // A job not made with a status that says it was is the service's failure.
    if (id <= 0)
        return answerOf(made < IPP_STATUS_REDIRECTION_OTHER_SITE ? IPP_STATUS_ERROR_INTERNAL : made, queue,
                        waits);

    waits.step();
    bool sent = cupsStartDocument(http.get(), queue.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1) ==
                HTTP_STATUS_CONTINUE;
    bool unreadable = false;
    while (sent && !document.atEnd()) {
        const QByteArray piece = document.read(Piece);
        if (piece.isEmpty()) {
            unreadable = true;
            break;
        }
        waits.step();
        sent = cupsWriteRequestData(http.get(), piece.constData(), static_cast<size_t>(piece.size())) ==
               HTTP_STATUS_CONTINUE;
    }
    // The service answers for the whole document at its end, also when a piece could not be sent; one that
    // fell silent is not waited for again.
    PrintServiceAnswer answer = PrintServiceAnswer::Unreachable;
    if (!waits.silent()) {
        waits.step();
        answer = answerOf(cupsFinishDocument(http.get(), queue.constData()), queue, waits);
    }
    if (unreadable) {
        answer = PrintServiceAnswer::DocumentUnreadable;
    } else if (!sent && answer == PrintServiceAnswer::Accepted) {
        // A document the service did not take whole is not printed, whatever it answers at the end.
        answer = answerOf(IPP_STATUS_ERROR_INTERNAL, queue, waits);
    }
    if (answer != PrintServiceAnswer::Accepted) {
        // The user is told first: the cancel, on a connection of its own (the one that failed may be broken,
        // or still waiting for an answer that does not come), has a bound of its own and delays nothing.
        http.reset();
        document.close();
        handOver.tell(answer);
        waits.step();
        if (const Connection again = waits.connect()) {
            waits.step();
            cupsCancelJob2(again.get(), queue.constData(), id, 0);
        }
    }
    return answer;
}

} // namespace

PrintServiceAnswer handToPrintService(const PrintServiceJob& job, const std::function<void()>& going,
                                      std::chrono::milliseconds silence) {
    // The service knows the printer by its queue; an instance names only settings the dialog has read.
    const QByteArray queue = job.printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    if (queue.isEmpty()) return PrintServiceAnswer::UnknownPrinter;

    // libcups waits on the service where no call comes back (a second for the service's leave to send each
    // request's body): the exchange runs on a thread of its own, and this thread only waits for its answer.
    const auto handOver = std::make_shared<HandOver>();
    handOver->queue = queue;
    handOver->title = job.title.toUtf8();
    handOver->file = job.file;
    handOver->options = job.options;
    handOver->silence = silence;
    handOver->server = cupsServer();
    handOver->port = ippPort();
    handOver->user = cupsUser();
    handOver->encryption = cupsEncryption();
    handOver->stepped();
    // Each of its steps is bounded; it uses nothing of this thread's. Should one wait past every bound of its
    // own (a wait inside libcups or the system that calls nothing back), the worker is told to stop and left
    // to end alone, the service told as not answering.
    Aside::start([handOver] { handOver->tell(exchange(*handOver)); }, [handOver] { handOver->stopNow(); });
    std::unique_lock<std::mutex> lock(handOver->mutex);
    while (!handOver->changed.wait_for(lock, LookEvery, [&] { return handOver->told; })) {
        lock.unlock();
        if (handOver->stuck()) {
            handOver->stopNow();
            return PrintServiceAnswer::Unreachable;
        }
        answerQuestion(*handOver);
        if (going) going();
        lock.lock();
    }
    return handOver->answer;
}

std::optional<PrintServiceAddress> lookUpPrintService(const std::function<void()>& going,
                                                      std::chrono::milliseconds silence,
                                                      const std::function<bool()>& stopped) {
    PrintServiceAddress address{cupsServer(), ippPort(), nullptr};
    const auto found = std::make_shared<http_addrlist_t*>(nullptr);
    QElapsedTimer waited;
    waited.start();
    const bool ended = Aside::await(
        [found, server = address.server, port = QByteArray::number(address.port),
         lookUp = PrintServiceSeams::lookUp] {
            *found = lookUp ? lookUp(server.constData(), port.constData())
                            : httpAddrGetList(server.constData(), AF_UNSPEC, port.constData());
            return [found] { httpAddrFreeList(*found); };
        },
        going, [&] { return waited.elapsed() < silence.count() && !(stopped && stopped()); }, LookEvery);
    if (!ended) return std::nullopt;
    address.addresses.reset(*found, httpAddrFreeList);
    return address;
}
