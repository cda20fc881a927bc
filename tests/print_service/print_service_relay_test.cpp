// The relay between libcups' calls on a thread and the print service: what the service answered comes again
// at once, under the number of the request that asks, and names the relay where the service named a printer's
// computer; once the service has left a question unanswered for the bound, a new question ends at once
// without reaching it. What the service tells is read within bounds, and an error that repeats ends the
// relay's service. Its folder, like a printout's, is held by the running program that made it.
#include "print_service/print_support_route.h"
#include "support/one_answer_service.h"
#include "support/peak_memory.h"
#include "support/silent_print_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cups/cups.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::chrono::milliseconds Bound{2000};
// Far longer than what the relay's own bounds take to end an exchange.
constexpr std::chrono::milliseconds LongBound{20000};

// The printer list, asked of the thread's print service as cupsGetDests asks it.
struct Listed {
    bool answered = false;
    int number = 0;      // of the request the answer is to
    std::string address; // the first printer's
};

Listed askForPrinters(int number) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippSetRequestId(request, number);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    Listed listed;
    if (response) {
        listed.answered = true;
        listed.number = ippGetRequestId(response);
        ipp_attribute_t* address = ippFindAttribute(response, "printer-uri-supported", IPP_TAG_URI);
        listed.address = address ? ippGetString(address, 0, nullptr) : "";
        ippDelete(response);
    }
    return listed;
}

// A question the service was not asked before.
bool askForJobs() {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ippDelete(response);
    return response != nullptr;
}

// A relay within a wait on the service of its own, as a print's relay is within the print's wait.
struct RelayInAWait {
    RelayInAWait(PrintServiceAddress service, std::chrono::milliseconds bound)
        : wait(bound), relay(std::move(service), wait) {}
    PrintServiceWait wait;
    PrintServiceRelay relay;
};

// A relay to the print service at `server`, to which this thread's calls go from now on, as the window's do
// while the print dialog is made; null when it could not be made.
std::unique_ptr<RelayInAWait> relayTo(const QByteArray& server, std::chrono::milliseconds bound) {
    cupsSetServer(server.constData());
    const std::optional<PrintServiceAddress> address = lookUpPrintService({}, HangWatch);
    cupsSetServer(nullptr);
    if (!address || !address->addresses) return nullptr;
    auto made = std::make_unique<RelayInAWait>(*address, bound);
    if (!made->relay.listening()) return nullptr;
    cupsSetServer(made->relay.socket().constData());
    ippSetPort(made->relay.port());
    return made;
}

TEST(PrintServiceRelay, WhatTheServiceAnsweredComesAgainAndANewQuestionToASilentServiceEndsAtOnce) {
    SilentPrintService service(SilentPrintService::Answers::PrinterList);
    ASSERT_TRUE(service.listening());
    const std::unique_ptr<RelayInAWait> made = relayTo(service.address(), Bound);
    ASSERT_TRUE(made);
    PrintServiceRelay& relay = made->relay;
    const std::string relayed =
        "ipp://localhost:" + std::to_string(relay.port()) + "/printers/Silent_Printer";

    const Listed first = askForPrinters(41);
    EXPECT_TRUE(first.answered);
    EXPECT_EQ(first.number, 41);
    EXPECT_EQ(first.address, relayed);
    EXPECT_FALSE(relay.silent());

    // The service answers nothing more: the same question is answered from what it said.
    const Listed again = askForPrinters(42);
    EXPECT_TRUE(again.answered);
    EXPECT_EQ(again.number, 42);
    EXPECT_EQ(again.address, relayed);
    EXPECT_FALSE(relay.silent());
    const std::vector<std::vector<int>> asked = service.operations();
    EXPECT_EQ(asked, std::vector<std::vector<int>>{{SilentPrintService::GetPrinters}});

    // A new question is left unanswered: it ends at the bound, and the next ends without reaching the
    // service.
    EXPECT_FALSE(askForJobs());
    EXPECT_TRUE(relay.silent());
    const std::size_t connections = service.operations().size();
    EXPECT_FALSE(askForJobs());
    EXPECT_EQ(service.operations().size(), connections);
    EXPECT_TRUE(askForPrinters(43).answered);

    cupsSetServer(nullptr);
    EXPECT_FALSE(service.watchdogFired());
}

// No service where the name leads: refused, and every question ends at once.
TEST(PrintServiceRelay, NoServiceThereIsRefused) {
    QTemporaryDir dir;
    const std::unique_ptr<RelayInAWait> made =
        relayTo(QFile::encodeName(QDir(dir.path()).filePath("no-service")), HangWatch);
    ASSERT_TRUE(made);
    PrintServiceRelay& relay = made->relay;
    EXPECT_FALSE(askForPrinters(1).answered);
    EXPECT_TRUE(relay.refused());
    EXPECT_FALSE(relay.silent());
    EXPECT_FALSE(askForJobs());
    cupsSetServer(nullptr);
}

// The printing protocol's answer to a question for the printer list, listing `count` printers, with its
// HTTP head.
QByteArray printerListAnswer(int count) {
    ipp_t* list = ippNew();
    ippSetVersion(list, 2, 0);
    ippSetStatusCode(list, IPP_STATUS_OK);
    ippSetRequestId(list, 1);
    ippAddString(list, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
    ippAddString(list, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
    for (int i = 0; i < count; ++i) {
        ippAddSeparator(list);
        const QByteArray name = "Printer_" + QByteArray::number(i);
        ippAddString(list, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name.constData());
        ippAddString(list, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                     ("ipp://localhost/printers/" + name).constData());
    }
    return ippHttpAnswer(list);
}

// Sends bytes that are not HTTP (as a secure connection's handshake begins) to the relay, on a connection of
// its own, and reads what comes back until `expected` bytes came; how many came.
qint64 passedThrough(const PrintServiceRelay& relay, const QByteArray& bytes, qint64 expected) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::copy(relay.socket().begin(), relay.socket().end(), at.sun_path);
    const timeval watchdog{HangWatchMs / 1000, 0};
    qint64 came = 0;
    if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size()) {
        char buffer[64 * 1024];
        for (ssize_t got; came < expected && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            came += got;
    }
    if (fd >= 0) ::close(fd);
    return came;
}

// An answer's bytes are signs of the service's life until it has gone on for the bound, when it must have
// ended: a long answer that begins late in the wait and comes slowly, ending past the wait's bound but within
// its own, is read whole and passed on, and the wait it is within goes on; one whose bytes keep coming past
// its own bound is not waited for beyond it, the service told silent (its work, left to go on alone then, is
// asked here on the test's thread). So it goes for an answer read whole and for bytes passed on as they come.
TEST(PrintServiceRelay, AnAnswersBytesAreSignsOfLifeUntilItHasGoneOnForTheBound) {
    constexpr std::chrono::milliseconds Slow{4000};
    const QByteArray answer = printerListAnswer(200);
    const struct Case {
        const char* name;
        std::chrono::milliseconds after, over; // when it begins, and how long its bytes take
        bool whole;
    } cases[] = {
        {"ending past the wait's bound, within its own", Slow * 5 / 10, Slow * 7 / 10, true},
        {"going on past its own bound", {}, Slow * 15 / 10, false},
    };
    for (const Case& k : cases) {
        for (const bool passed : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (passed ? ", bytes passed on as they come" : ", read whole"));
            OneAnswerService service(answer, k.after, k.over);
            ASSERT_TRUE(service.listening());
            const std::unique_ptr<RelayInAWait> made = relayTo(service.address(), Slow);
            ASSERT_TRUE(made);
            PrintServiceRelay& relay = made->relay;
            Listed listed;
            qint64 came = 0;
            const auto ask = [&] {
                if (passed)
                    came = passedThrough(relay, "\x16\x03\x01 not HTTP", answer.size());
                else
                    listed = askForPrinters(1);
            };
            if (k.whole)
                EXPECT_TRUE(relay.run(ask, {}));
            else
                ask();
            cupsSetServer(nullptr);
            if (passed) {
                EXPECT_EQ(came == answer.size(), k.whole) << came;
            } else {
                EXPECT_EQ(listed.answered, k.whole);
                if (k.whole) {
                    EXPECT_EQ(listed.address,
                              "ipp://localhost:" + std::to_string(relay.port()) + "/printers/Printer_0");
                }
            }
            EXPECT_EQ(relay.silent(), !k.whole);
            EXPECT_FALSE(relay.failed());
        }
    }
}

// The processor time this process has taken so far, on all its threads.
std::chrono::microseconds processorTime() {
    rusage used{};
    ::getrusage(RUSAGE_SELF, &used);
    const auto of = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return of(used.ru_utime) + of(used.ru_stime);
}

// The relay waits on a silent service without taking the processor: a question the service leaves unanswered
// until the bound, read whole or its bytes passed on as they come, costs the program (all its threads) less
// processor time than a quarter of the time it waited, where a relay that tried its socket again and again
// took about as much as it waited, on a machine whose every processor thread is busy too.
TEST(PrintServiceRelay, AWaitOnASilentServiceTakesNextToNoProcessorTime) {
    for (const bool passed : {false, true}) {
        SCOPED_TRACE(passed ? "bytes passed on as they come" : "an answer read whole");
        SilentPrintService service(SilentPrintService::Answers::Nothing);
        ASSERT_TRUE(service.listening());
        const std::unique_ptr<RelayInAWait> made = relayTo(service.address(), Bound);
        ASSERT_TRUE(made);
        const std::chrono::microseconds before = processorTime();
        const auto began = std::chrono::steady_clock::now();
        if (passed)
            EXPECT_EQ(passedThrough(made->relay, "\x16\x03\x01 not HTTP", 1), 0);
        else
            EXPECT_FALSE(askForPrinters(1).answered);
        const auto waited = std::chrono::steady_clock::now() - began;
        const std::chrono::microseconds taken = processorTime() - before;
        cupsSetServer(nullptr);
        EXPECT_TRUE(made->relay.silent());
        std::printf(
            "[          ] a wait of %lld ms took %lld ms of processor time\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(taken).count()));
        EXPECT_LT(taken * 4, waited);
        EXPECT_FALSE(service.watchdogFired());
    }
}

// A size the service tells of what it sends is weighed against the 64 MB the relay holds of a body before any
// of it is read, without overflowing what it adds it to: the exchange ends at once, the service told as
// failed and not as silent, where a size let through would have the relay wait for what never comes until the
// bound.
TEST(PrintServiceRelay, ASizeTheServiceTellsIsWeighedAgainstTheLimitBeforeItIsAdded) {
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n";
    const QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n";
    const struct Case {
        const char* name;
        QByteArray answer;
    } cases[] = {
        {"a chunk past the limit after a first one",
         chunked + QByteArray::number(64 * 1024 * 1024, 16) + "\r\n"},
        {"a chunk near 2^63 after a first one", chunked + "7ffffffffffffffd\r\n"},
        {"a chunk of 2^63 after a first one", chunked + "8000000000000000\r\n"},
        {"a chunk of 2^64 after a first one", chunked + "10000000000000000\r\n"},
        {"a length past the limit", head + "Content-Length: 9223372036854775807\r\n\r\nhello"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OneAnswerService service(k.answer);
        ASSERT_TRUE(service.listening());
        const std::unique_ptr<RelayInAWait> made = relayTo(service.address(), Bound);
        ASSERT_TRUE(made);
        EXPECT_FALSE(askForPrinters(1).answered);
        EXPECT_FALSE(made->relay.silent());
        EXPECT_TRUE(made->relay.failed());
        cupsSetServer(nullptr);
    }
}

// An answer's head is read within a bound of its own: a head that never ends, its bytes coming as fast as the
// relay takes them, ends the exchange once that bound is past, long before the wait's (the service told
// failed, not silent), and the service's connection is closed.
TEST(PrintServiceRelay, AnAnswersHeadIsReadWithinABoundOfItsOwn) {
    UnrulyPrintService service(UnrulyPrintService::Answers::HeadFlooding);
    ASSERT_TRUE(service.listening());
    std::unique_ptr<RelayInAWait> made = relayTo(service.address(), LongBound);
    ASSERT_TRUE(made);
    EXPECT_FALSE(askForPrinters(1).answered);
    EXPECT_TRUE(made->relay.failed());
    EXPECT_FALSE(made->relay.silent());
    EXPECT_TRUE(service.allClosedByTheOtherEnd());
    cupsSetServer(nullptr);
    EXPECT_FALSE(service.watchdogFired());
}

// A service that answers each request it reads with a body of a length it tells, in chunks of one byte each,
// in chunks of 64 KiB (one of the whole body, when it is smaller; its size a multiple of theirs), or up to
// the close (of its side of the connection), its bytes coming as the relay takes them and held nowhere here,
// and keeps how many it answered.
class LargeAnswerService {
  public:
    enum class Frame { Length, OneByteChunks, Chunks, UpToTheClose };
    explicit LargeAnswerService(qint64 size, Frame frame = Frame::Length) : size_(size), frame_(frame) {
        loopback_.start([this] { run(); });
    }
    bool listening() const { return loopback_.listening(); }
    QByteArray address() const { return loopback_.address(); }
    int answered() const { return answered_; }

  private:
    // Waits for fd to be ready for `events`; false when the service ends first, or after the watchdog's
    // minute.
    bool ready(int fd, short events) const {
        pollfd fds[2] = {{fd, events, 0}, {loopback_.wake(), POLLIN, 0}};
        return ::poll(fds, 2, HangWatchMs) > 0 && !fds[1].revents;
    }
    void run() {
        std::vector<int> connections;
        while (ready(loopback_.listener(), POLLIN)) {
            const int fd = ::accept4(loopback_.listener(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) break;
            connections.push_back(fd);
            serve(fd);
        }
        for (const int fd : connections)
            ::close(fd);
    }
    // Answers each request (a head alone: the relay's questions here have no body) until the connection
    // closes.
    static bool sendAll(int fd, const QByteArray& data) {
        return ::send(fd, data.constData(), static_cast<size_t>(data.size()), MSG_NOSIGNAL) == data.size();
    }
    inline static const QByteArray OneByteChunk = QByteArray("1\r\n\0\r\n", 6);
    void serve(int fd) {
        QByteArray in;
        static const QByteArray piece(64 * 1024, '\0');
        static const QByteArray oneByteChunks = OneByteChunk.repeated(64 * 1024 / OneByteChunk.size());
        const qint64 chunk = frame_ == Frame::OneByteChunks ? 1 : std::min<qint64>(size_, piece.size());
        const QByteArray chunkOfPiece = QByteArray::number(chunk, 16) + "\r\n" + piece.left(chunk) + "\r\n";
        char buffer[4096];
        while (ready(fd, POLLIN)) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            in.append(buffer, got);
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end < 0) continue;
            in.remove(0, end + 4);
            const bool chunked = frame_ == Frame::OneByteChunks || frame_ == Frame::Chunks;
            const QByteArray head =
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" +
                (chunked                         ? QByteArray("Transfer-Encoding: chunked\r\n")
                 : frame_ == Frame::UpToTheClose ? QByteArray()
                                                 : "Content-Length: " + QByteArray::number(size_) + "\r\n") +
                "\r\n";
            // The bytes of the body as they go: a chunk of one byte takes six.
            const qint64 framed = chunked ? size_ / chunk * chunkOfPiece.size() : size_;
            const QByteArray& pieceOf = frame_ == Frame::OneByteChunks ? oneByteChunks
                                        : frame_ == Frame::Chunks      ? chunkOfPiece
                                                                       : piece;
            if (!sendAll(fd, head)) return;
            for (qint64 sent = 0; sent < framed;) {
                const qint64 at = sent % pieceOf.size();
                const ssize_t n = ::send(
                    fd, pieceOf.constData() + at,
                    static_cast<size_t>(std::min<qint64>(pieceOf.size() - at, framed - sent)), MSG_NOSIGNAL);
                if (n <= 0) return;
                sent += n;
            }
            if (chunked && !sendAll(fd, "0\r\n\r\n")) return;
            ++answered_;
            if (frame_ == Frame::UpToTheClose) {
                ::shutdown(fd, SHUT_WR);
                return;
            }
        }
    }

    const qint64 size_;
    const Frame frame_;
    std::atomic<int> answered_{0};
    LoopbackService loopback_;
};

// Asks the relay for a file with GET, as libcups fetches a printer's description, on a connection of its own;
// the length of what came, read and let go as it comes, or -1 when no whole answer came.
qint64 fetchThrough(const PrintServiceRelay& relay, const QByteArray& resource) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::copy(relay.socket().begin(), relay.socket().end(), at.sun_path);
    const timeval watchdog{HangWatchMs / 1000, 0};
    const QByteArray request = "GET " + resource + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) !=
            request.size()) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    QByteArray head;
    qint64 length = -1, body = 0;
    char buffer[64 * 1024];
    for (ssize_t got; (length < 0 || body < length) && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        if (length >= 0) {
            body += got;
            continue;
        }
        head.append(buffer, got);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) continue;
        const qsizetype field = head.toLower().indexOf("content-length:");
        length = field < 0
                     ? 0
                     : head.mid(field + 15, head.indexOf('\r', field) - field - 15).trimmed().toLongLong();
        body = head.size() - end - 4;
    }
    ::close(fd);
    return length >= 0 && body == length ? body : -1;
}

// An answer's bytes are held once: one of nearly 64 MiB, passed on and kept, costs the program little more
// than its size (a body held, then copied twice, cost three and a half times that). What the relay keeps has
// a total bound: an answer past it is passed on, not kept, and the same question reaches the service again,
// while one kept is answered from what was kept.
TEST(PrintServiceRelay, AnAnswerIsHeldOnceAndTheAnswersKeptHaveABound) {
    constexpr qint64 Large = 64 * 1024 * 1024 - 4096;
    {
        LargeAnswerService service(Large);
        ASSERT_TRUE(service.listening());
        const std::unique_ptr<RelayInAWait> made = relayTo(service.address(), HangWatch);
        ASSERT_TRUE(made);
        cupsSetServer(nullptr);
        const PeakMemory peak;
        if (!peak.available()) GTEST_SKIP() << "this system does not reset the peak of the resident set";
        EXPECT_EQ(fetchThrough(made->relay, "/ppd/Large.ppd"), Large);
        EXPECT_EQ(fetchThrough(made->relay, "/ppd/Large.ppd"), Large);
        const qint64 cost = peak.increase();
        std::printf("[          ] an answer of %lld MiB cost the program %lld MiB at its peak\n",
                    static_cast<long long>(Large >> 20), static_cast<long long>(cost >> 20));
        EXPECT_LT(cost, 80 * 1024 * 1024);
        EXPECT_EQ(service.answered(), 1);
    }
    constexpr qint64 Third = 24 * 1024 * 1024;
    LargeAnswerService service(Third);
    ASSERT_TRUE(service.listening());
    const std::unique_ptr<RelayInAWait> made = relayTo(service.address(), HangWatch);
    ASSERT_TRUE(made);
    cupsSetServer(nullptr);
    for (const char* resource : {"/ppd/First.ppd", "/ppd/Second.ppd", "/ppd/Third.ppd"})
        EXPECT_EQ(fetchThrough(made->relay, resource), Third) << resource;
    EXPECT_EQ(service.answered(), 3);
    EXPECT_EQ(fetchThrough(made->relay, "/ppd/First.ppd"), Third);
    EXPECT_EQ(fetchThrough(made->relay, "/ppd/Second.ppd"), Third);
    EXPECT_EQ(service.answered(), 3);
    EXPECT_EQ(fetchThrough(made->relay, "/ppd/Third.ppd"), Third);
    EXPECT_EQ(service.answered(), 4);
}

// What fetching a body of `size` bytes through a relay of its own, from a service that sends it framed as
// given, cost the program at its peak; -1 when it did not come whole.
qint64 peakOfAFetch(LargeAnswerService::Frame frame, qint64 size) {
    LargeAnswerService service(size, frame);
    const std::unique_ptr<RelayInAWait> made =
        service.listening() ? relayTo(service.address(), HangWatch) : nullptr;
    if (!made) return -1;
    cupsSetServer(nullptr);
    const PeakMemory peak;
    return fetchThrough(made->relay, "/ppd/Large.ppd") == size ? peak.increase() : -1;
}

// Fetches a body of `size` bytes of a told length, then the same body framed as given, each through a relay
// of its own. Exits with 0 when the second cost the program at its peak no more than a quarter more than the
// first; with 4, saying what each cost, when it cost more.
[[noreturn]] void fetchOfAToldLengthAndFramed(LargeAnswerService::Frame frame, qint64 size,
                                              const char* name) {
    const qint64 told = peakOfAFetch(LargeAnswerService::Frame::Length, size);
    const qint64 framed = told < 0 ? -1 : peakOfAFetch(frame, size);
    if (told < 0 || framed < 0) std::_Exit(3);
    const QByteArray costs = "a body of " + QByteArray::number(size >> 10) + " KiB cost the program " +
                             QByteArray::number(told >> 10) + " KiB at its peak with its length told, " +
                             QByteArray::number(framed >> 10) + " KiB " + name;
    std::printf("[          ] %s\n", costs.constData());
    std::fflush(stdout);
    if (framed < told * 5 / 4) std::_Exit(0);
    std::fprintf(stderr, "%s\n", costs.constData());
    std::_Exit(4);
}

// A body whose length is not told is held once too, as one of a told length is: one in chunks of a byte each,
// and one up to the close, cost the program at their peak no more than a quarter more than the same body of a
// told length (a body grown as it came, copied as it grew, cost two or three times as much). What a body
// grown as it came costs depends on what the process freed before: the C library grows a block in place where
// it made it a mapping of its own, as it does for one past a threshold that it raises, up to 32 MiB, to each
// such block freed. Each body is fetched in a process of its own, after one of a told length: one of 8 MiB is
// then copied as it grows, whatever tests ran before (one of nearly 64 MiB was only after a test that freed a
// body of 24 MiB), and of a byte a chunk, 48 MiB come the relay's way, little for its bound on a busy
// machine.
TEST(PrintServiceRelay, ABodyWhoseLengthIsNotToldIsHeldOnceAsOneOfAToldLengthIs) {
#ifdef __SANITIZE_ADDRESS__
    // The relay gives back what is left of the room it made for a body by shrinking it in place, as the C
    // library does with a block of that size; AddressSanitizer's allocator moves every block it shrinks,
    // copying it into a new one, so that there the body is held twice as its room is given back.
    GTEST_SKIP() << "AddressSanitizer's allocator copies a block it shrinks, holding a body twice as its "
                    "room is given back: what the relay holds cannot be measured here";
#endif
    if (!PeakMemory().available()) GTEST_SKIP() << "this system does not reset the peak of the resident set";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr qint64 Size = 8 * 1024 * 1024;
    using Frame = LargeAnswerService::Frame;
    const struct Case {
        const char* name;
        Frame frame;
    } cases[] = {
        {"in chunks of a byte", Frame::OneByteChunks},
        {"up to the close", Frame::UpToTheClose},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EXIT(fetchOfAToldLengthAndFramed(k.frame, Size, k.name), ::testing::ExitedWithCode(0), "");
    }
}

// The most the relay holds of a body.
constexpr qint64 MostBody = 64 * 1024 * 1024;

// Asks the relay for `count` files of `size` bytes each, all of which it keeps, the service sending each
// framed as given, under a limit of the process's private writable memory that leaves room for one body of
// the most the relay holds and half as much again beside what the process holds. Exits with 0 when each came
// whole; a relay that holds more than that room ends the process as it finds no more.
[[noreturn]] void fetchWithRoomForOneBody(LargeAnswerService::Frame frame, qint64 size, int count) {
    // The threads started from now on take stacks of 8 MiB, whatever the user's limit of a stack: the room
    // below is reckoned beside what the process holds once they are made.
    rlimit stack{};
    if (::getrlimit(RLIMIT_STACK, &stack) != 0) std::_Exit(2);
    stack.rlim_cur = std::min<rlim_t>(stack.rlim_max, rlim_t(8) << 20);
    if (::setrlimit(RLIMIT_STACK, &stack) != 0) std::_Exit(2);
    LargeAnswerService service(size, frame);
    const std::unique_ptr<RelayInAWait> made =
        service.listening() ? relayTo(service.address(), HangWatch) : nullptr;
    if (!made) std::_Exit(2);
    cupsSetServer(nullptr);
    const auto room = static_cast<rlim_t>(PeakMemory::status("VmData:") + MostBody * 3 / 2);
    const rlimit limit{room, room};
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) std::_Exit(2);
    for (int i = 0; i < count; ++i)
        if (fetchThrough(made->relay, "/ppd/" + QByteArray::number(i) + ".ppd") != size) std::_Exit(3);
    // The service counts an answer once it has sent its last byte, which the relay may have passed on first.
    const QDeadlineTimer watchdog(HangWatchMs);
    while (service.answered() < count && !watchdog.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::_Exit(service.answered() == count ? 0 : 4);
}

// What the relay reads is held within its bounds, a body whose length is not told as one of a told length is:
// the room made for a body is of the most a body may hold, made once (a body of that most, grown as it came,
// took twice that room), and what is left of it is given back once the body has ended, so that an answer kept
// holds its bytes and no more (each held the most a body may hold, whatever the bound of the answers kept,
// which counts their bytes). A program whose private writable memory has room for one body of the most and
// half as much again reads such a body of a told length, in chunks and up to the close, and keeps sixteen
// answers of 4 KiB in chunks, and sixteen up to the close.
TEST(PrintServiceRelay, WhatTheRelayReadsIsHeldWithinItsBounds) {
#ifdef __SANITIZE_ADDRESS__
    // The relay gives back what is left of the room it made for a body by shrinking it in place, as the C
    // library does with a block of that size; AddressSanitizer's allocator moves every block it shrinks,
    // copying it into a new one, so that there the body is held twice as its room is given back.
    GTEST_SKIP() << "AddressSanitizer's allocator copies a block it shrinks, holding a body twice as its "
                    "room is given back: what the relay holds cannot be measured here";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Frame = LargeAnswerService::Frame;
    const struct Case {
        const char* name;
        Frame frame;
        qint64 size;
        int count;
    } cases[] = {
        {"a body of the most, of a told length", Frame::Length, MostBody, 1},
        {"a body of the most, in chunks", Frame::Chunks, MostBody, 1},
        {"a body of the most, up to the close", Frame::UpToTheClose, MostBody, 1},
        {"answers of 4 KiB kept, in chunks", Frame::Chunks, 4096, 16},
        {"answers of 4 KiB kept, up to the close", Frame::UpToTheClose, 4096, 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EXIT(fetchWithRoomForOneBody(k.frame, k.size, k.count), ::testing::ExitedWithCode(0), "");
    }
}

// The printing protocol's message, as an answer to a question for the printer list carries it.
QByteArray printerListMessage() {
    const QByteArray answer = printerListAnswer(1);
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

// The relay reads an answer to a question of the printing protocol by the rule of frames that the hand-over
// reads one by: its message, and at most 64 KiB more in its frame, however it comes (all its body, for an
// answer of HTTP's own), up to the frame's end. One that holds more, or whose chunks the service's close cuts
// off before their end (before the last chunk, within a chunk, or before the empty line after the last), is
// an answer that cannot be read: the service is told as failed, and the question gets no answer.
TEST(PrintServiceRelay, AnAnswerIsReadByTheRuleOfFramesOfTheHandOver) {
    const QByteArray message = printerListMessage();
    const auto ofLength = [](const QByteArray& status, const QByteArray& body) {
        return "HTTP/1.1 " + status +
               "\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    };
    const auto inChunks = [](const QByteArray& body, qsizetype kibMore) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n" +
               QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n" +
               QByteArray("400\r\n" + QByteArray(1024, '\0') + "\r\n").repeated(kibMore) + "0\r\n\r\n";
    };
    using Then = OneAnswerService::Then;
    // The message's chunk, one of 1 KiB and the last, which the close cuts off before the last, within the
    // one of 1 KiB (its second half not sent) or before the empty line that ends the chunks.
    const QByteArray whole = inChunks(message, 1);
    const struct Case {
        const char* name;
        QByteArray answer;
        bool answered, failed;
        Then then = Then::HoldsTheConnection;
    } cases[] = {
        {"64 KiB besides the message, in a body of its length",
         ofLength("200 OK", message + QByteArray(64 * 1024, '\0')), true, false},
        {"65 KiB besides the message, in a body of its length",
         ofLength("200 OK", message + QByteArray(65 * 1024, '\0')), false, true},
        {"64 KiB besides the message, in chunks", inChunks(message, 64), true, false},
        {"65 KiB besides the message, in chunks", inChunks(message, 65), false, true},
        {"an answer of HTTP's own of 64 KiB", ofLength("403 Forbidden", QByteArray(64 * 1024, 'x')), false,
         false},
        {"an answer of HTTP's own of 65 KiB", ofLength("403 Forbidden", QByteArray(65 * 1024, 'x')), false,
         true},
        {"chunks that end, then the close", whole, true, false, Then::Closes},
        {"chunks cut off by the close before the last", whole.chopped(5), false, true, Then::Closes},
        {"a chunk cut off by the close", whole.chopped(7 + 512), false, true, Then::Closes},
        {"the last chunk cut off by the close before the empty line after it", whole.chopped(2), false, true,
         Then::Closes},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OneAnswerService service(k.answer, {}, {}, k.then);
        ASSERT_TRUE(service.listening());
        const std::unique_ptr<RelayInAWait> made = relayTo(service.address(), HangWatch);
        ASSERT_TRUE(made);
        EXPECT_EQ(askForPrinters(1).answered, k.answered);
        EXPECT_EQ(made->relay.failed(), k.failed);
        EXPECT_FALSE(made->relay.silent());
        cupsSetServer(nullptr);
    }
}

// Before the print dialog, a service that does not answer as a print service does is told as not answering,
// with the PDF file still to be made: one whose answer never ends (its head or its body, coming a byte at a
// time or as fast as it is taken), one that answers what is no answer, closes each connection as it takes it
// or refuses each. Once it is told, the relay has let go of every connection to it.
TEST(PrintSupportRoute, AServiceThatDoesNotAnswerAsOneShouldIsToldAndLetGo) {
    using Answers = UnrulyPrintService::Answers;
    for (const UnrulyCase& k : UnrulyCases) {
        SCOPED_TRACE(k.name);
        UnrulyPrintService service(k.answers);
        ASSERT_TRUE(service.listening());
        cupsSetServer(service.address().constData());
        {
            const PrintSupportRoute route({}, Bound);
            EXPECT_EQ(route.service(), PrintSupportRoute::Service::Silent);
            EXPECT_TRUE(service.allClosedByTheOtherEnd());
        }
        cupsSetServer(nullptr);
        EXPECT_EQ(service.connections() > 0, k.answers != Answers::Refusing);
        EXPECT_FALSE(service.watchdogFired());
    }
}

// A service that closes a connection the relay kept from an earlier question as the next question comes on it
// (libcups does not ask again): a question that changes nothing is asked once more on a new connection, and
// the service is answering. One that closes the connection each time that question comes is told as not
// answering (the table above).
TEST(PrintSupportRoute, AQuestionOnAConnectionClosedAsItWasAskedIsAskedOnceMore) {
    UnrulyPrintService service(UnrulyPrintService::Answers::OneAnswerAConnection);
    ASSERT_TRUE(service.listening());
    cupsSetServer(service.address().constData());
    {
        const PrintSupportRoute route({}, Bound);
        EXPECT_EQ(route.service(), PrintSupportRoute::Service::Answering);
    }
    cupsSetServer(nullptr);
    // Each question on a connection of its own, in the end.
    EXPECT_GE(service.connections(), 2u);
    EXPECT_FALSE(service.watchdogFired());
}

// A question asked on a connection the relay kept from an earlier one, which the service closes as the
// question comes (libcups does not ask again), is asked once more on a new connection only when it changes
// nothing (a printer's attributes): one that changes something (the creation of a job) may have been done,
// and is not asked twice; the service is told failed, and the question ends unanswered.
TEST(PrintServiceRelay, OnlyAQuestionThatChangesNothingIsAskedAgainWhenAKeptConnectionIsClosedAsItComes) {
    const struct Case {
        const char* name;
        ipp_op_t operation;
        bool answered;
        std::vector<int> asked; // by the service, in order
    } cases[] = {
        {"a printer's attributes",
         IPP_OP_GET_PRINTER_ATTRIBUTES,
         true,
         {IPP_OP_CUPS_GET_PRINTERS, IPP_OP_GET_PRINTER_ATTRIBUTES, IPP_OP_GET_PRINTER_ATTRIBUTES}},
        {"the creation of a job", IPP_OP_CREATE_JOB, false, {IPP_OP_CUPS_GET_PRINTERS, IPP_OP_CREATE_JOB}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        UnrulyPrintService service(UnrulyPrintService::Answers::OneAnswerAConnection);
        ASSERT_TRUE(service.listening());
        const std::unique_ptr<RelayInAWait> made = relayTo(service.address(), Bound);
        ASSERT_TRUE(made);
        // The connection the relay keeps, which the next question comes on.
        EXPECT_TRUE(askForPrinters(1).answered);
        ipp_t* request = ippNewRequest(k.operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     "ipp://localhost/printers/Office_Laser");
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/printers/Office_Laser");
        EXPECT_EQ(response != nullptr, k.answered);
        ippDelete(response);
        EXPECT_EQ(made->relay.failed(), !k.answered);
        EXPECT_FALSE(made->relay.silent());
        cupsSetServer(nullptr);
        EXPECT_EQ(service.operations(), k.asked);
        EXPECT_FALSE(service.watchdogFired());
    }
}

// The threads of this process.
qsizetype threadsOfThisProcess() {
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The relay where no file can be opened any more: its callers' connections cannot be taken, an error that
// repeats. It backs off and stops taking them, refusing the caller that waits, and runs no work on: the print
// is told as failed at once, not at the end of its wait. Exits with 0 then; with 3 when it still took them at
// the end of the watchdog's minute.
[[noreturn]] void relayWithNoFileLeft() {
    const qsizetype threads = threadsOfThisProcess();
    PrintServiceRelay* relay =
        &(new RelayInAWait(PrintServiceAddress{"/dev/null/no-service", 0, nullptr}, 2 * HangWatch))->relay;
    const qsizetype withTheRelays = threadsOfThisProcess();
    const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!relay->listening() || caller < 0 || withTheRelays <= threads) std::_Exit(2);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::copy(relay->socket().begin(), relay->socket().end(), at.sun_path);
    // A first caller is served (the relay's threads run), and refused, there being no service.
    const int first = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const char request[] = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    char answer;
    const timeval watchdog{HangWatchMs / 1000, 0};
    if (first < 0 || ::setsockopt(first, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog) != 0 ||
        ::connect(first, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::send(first, request, sizeof request - 1, MSG_NOSIGNAL) <= 0 || ::recv(first, &answer, 1, 0) != 0)
        std::_Exit(2);
    ::close(first);
    // The thread that served it has left before every file is taken: one still leaving could open a file as
    // the last are taken and close it after, a file the relay could then take the caller with. So does the
    // sanitizers' check of the type of an object a member is called on (-fsanitize=vptr), which reads the
    // object's memory through a pipe of its own the first time it meets a type at a call: met as that thread
    // leaves, the type of the relay's threads is known to it when the relay's own thread leaves with no file
    // left, where no pipe can be had and the check, reading nothing, would tell the object as one of another
    // type.
    if (!eventually([&] { return threadsOfThisProcess() <= withTheRelays; })) std::_Exit(2);
    // Every file this process may open is open.
    const rlimit few{256, 256};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) std::_Exit(2);
    std::vector<int> taken;
    taken.reserve(256);
    for (int fd; (fd = ::dup(caller)) >= 0;)
        taken.push_back(fd);
    if (errno != EMFILE) std::_Exit(2);
    if (::connect(caller, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) std::_Exit(2);
    pollfd refused{caller, POLLIN, 0};
    if (::poll(&refused, 1, HangWatchMs) != 1 || !relay->broken()) std::_Exit(3);
    // Files to be had again: the relay stays as it is.
    for (const int fd : taken)
        ::close(fd);
    const bool ran = relay->run([] { std::this_thread::sleep_for(HangWatch); }, {});
    std::_Exit(ran ? 4 : 0);
}

TEST(PrintServiceRelay, AnErrorThatRepeatsAsItTakesCallersEndsItsService) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(relayWithNoFileLeft(), ::testing::ExitedWithCode(0), "");
}

// The system's temporary folder, one of the test's own while this lives.
class OwnTemporaryFolder {
  public:
    OwnTemporaryFolder() : had_(qEnvironmentVariableIsSet("TMPDIR")), was_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(dir_.path()));
    }
    ~OwnTemporaryFolder() {
        if (had_)
            qputenv("TMPDIR", was_);
        else
            qunsetenv("TMPDIR");
    }
    QString path() const { return dir_.path(); }
    // The relays' folders in it, and in the folders it holds.
    QStringList relayFolders() const {
        QStringList found;
        for (QDirIterator it(dir_.path(), {"tavorindela-*"}, QDir::Dirs | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            found << QFileInfo(it.next()).fileName();
        found.sort();
        return found;
    }

  private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray was_;
};

// A folder of the print path's kind, as a copy of the program that is making it has it: its lock file not yet
// written (or not yet there, when lockFile is false).
void makeFolderBeingMade(const QString& base, const QString& name, bool lockFile) {
    ASSERT_TRUE(QDir(base).mkdir(name));
    if (!lockFile) return;
    QFile held(QDir(base).filePath(name + "/held"));
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
}

// Every folder below base an hour old.
void age(const QString& base) {
    const qint64 hourAgo = QDateTime::currentSecsSinceEpoch() - 3600;
    for (QDirIterator it(base, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();) {
        const timeval times[2] = {{hourAgo, 0}, {hourAgo, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(it.next()).constData(), times), 0);
    }
}

// Another copy of the program that prints meanwhile: this test program again, holding a relay's folder and a
// printout's in the temporary folder it was given, as long as its input is open.
class PrintingProgram {
  public:
    PrintingProgram() {
        process_.start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=PrintingProgram.DISABLED_HoldsItsFolders"});
        while (folders_.size() < 2 && process_.waitForReadyRead(HangWatchMs))
            while (process_.canReadLine())
                if (const QByteArray line = process_.readLine().trimmed(); line.startsWith("held "))
                    folders_ << QString::fromUtf8(line.mid(5));
    }
    ~PrintingProgram() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(HangWatchMs)) kill();
    }
    // The names of the folders it holds.
    const QStringList& folders() const { return folders_; }
    // Killed, it leaves its folders behind.
    void kill() {
        process_.kill();
        process_.waitForFinished(HangWatchMs);
    }

  private:
    QProcess process_;
    QStringList folders_;
};

TEST(PrintingProgram, DISABLED_HoldsItsFolders) {
    const RelayInAWait held(PrintServiceAddress{"/dev/null/no-service", 0, nullptr}, HangWatch);
    const PrintServiceRelay& relay = held.relay;
    const HeldFolder printout(HeldFolder::Kind::Printout, QDir::tempPath());
    ASSERT_TRUE(relay.listening());
    ASSERT_TRUE(printout.isValid());
    std::printf("held %s\nheld %s\n",
                qPrintable(QFileInfo(QFile::decodeName(relay.socket())).dir().dirName()),
                qPrintable(QFileInfo(printout.path()).fileName()));
    std::fflush(stdout);
    for (char c; ::read(STDIN_FILENO, &c, 1) > 0;)
        continue;
}

// A folder removed before its end (as a relay's is when the program ends) is gone, and no longer valid: its
// end removes nothing more.
TEST(HeldFolder, ARemovedFolderIsGoneAndNoLongerValid) {
    const QTemporaryDir temporary;
    HeldFolder folder(HeldFolder::Kind::Printout, temporary.path());
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path();
    ASSERT_TRUE(QFileInfo(path).isDir());
    folder.remove();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(folder.isValid());
    EXPECT_TRUE(folder.path().isEmpty());
}

// Print removes the relays' and printouts' folders that a killed copy of the program left, and keeps those a
// running copy holds, however old, and those being made.
TEST(PrintSupportRoute, AFolderIsRemovedOnlyWhenNoRunningProgramHoldsIt) {
    const OwnTemporaryFolder temporary;
    PrintingProgram running, killed;
    ASSERT_EQ(running.folders().size(), 2);
    ASSERT_EQ(killed.folders().size(), 2);
    killed.kill();
    makeFolderBeingMade(temporary.path(), "tavorindela-printout-Making", true);
    makeFolderBeingMade(temporary.path(), "tavorindela-relay-Making", false);
    age(temporary.path());
    const QStringList making{"tavorindela-printout-Making", "tavorindela-relay-Making"};
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    ASSERT_EQ(temporary.relayFolders(), sorted(running.folders() + killed.folders() + making));

    const auto print = [] {
        cupsSetServer("/dev/null/no-service");
        { const PrintSupportRoute route({}, HangWatch); }
        cupsSetServer(nullptr);
    };
    print();
    EXPECT_EQ(temporary.relayFolders(), sorted(running.folders() + making));
    // Once it ends, however it ends, its folders are of no one.
    running.kill();
    print();
    EXPECT_EQ(temporary.relayFolders(), making);
}

// A program that ends while a relay lives (its end asked as the print dialog is made) removes its folder. The
// relay is held to the end, as the program holds it, never destroyed.
RelayInAWait* living = nullptr;
[[noreturn]] void endWithARelay() {
    living = new RelayInAWait(PrintServiceAddress{"/dev/null/no-service", 0, nullptr}, HangWatch);
    const PrintServiceRelay* relay = &living->relay;
    if (!relay->listening() || !QFileInfo::exists(QFile::decodeName(relay->socket()))) std::_Exit(2);
    std::exit(0);
}

TEST(PrintServiceRelay, AProgramThatEndsRemovesTheFolderOfARelayThatLives) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program that ends runs this test again, to its end: its temporary folder lies in this one's.
    const OwnTemporaryFolder temporary;
    EXPECT_EXIT(endWithARelay(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(temporary.relayFolders().isEmpty()) << temporary.relayFolders().join(' ').toStdString();
}

} // namespace
