// The hand-over of a printout to the print service, whose exchange runs on a thread of its own: a question
// for a password the service asks is put on the thread that hands the printout over, in that thread's own way
// of asking, and what is answered there reaches the service as the user that thread names; a program that
// ends while a hand-over waits on a silent service stops the hand-over first, and ends at once. The whole
// hand-over is one wait, put off only by the service's signs of life.
#include "print_service/print_service.h"
#include "support/one_answer_service.h"
#include "support/silent_print_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cups/cups.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A document to hand over: what it holds does not matter to a service that never prints it.
QString writeDocument(const QTemporaryDir& dir, qsizetype size) {
    const QString path = QDir(dir.path()).filePath(QStringLiteral("printout.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, '%')) != size) return QString();
    return path;
}

PrintServiceJob jobOf(const QString& file) {
    return {QStringLiteral("Office Laser"), file, QStringLiteral("Tavorindela - Composer"), {}};
}

// The document handed over to a service of the test's own, its wait on the service of `bound`.
template <class Service>
PrintServiceAnswer handOverTo(const Service& service, const QString& document,
                              std::chrono::milliseconds bound) {
    cupsSetServer(service.address().constData());
    const PrintServiceAnswer answer = handToPrintService(jobOf(document), {}, bound);
    cupsSetServer(nullptr);
    return answer;
}

TEST(PrintServiceHandOver, AQuestionForAPasswordIsPutOnTheHandingThreadAndItsAnswerReachesTheService) {
    // What the handing thread's way of asking was asked, and answers.
    struct Asking {
        const char* password;
        std::vector<std::thread::id> askedOn;
    };
    const QByteArray basic = "Basic " + QByteArray("reader:secret").toBase64();
    const struct Case {
        const char* name;
        SilentPrintService::Answers answers;
        const char* password; // none: the user gave none
        std::vector<QByteArray> said;
    } cases[] = {
        {"no password given", SilentPrintService::Answers::Password, nullptr, {""}},
        {"a password given", SilentPrintService::Answers::Password, "secret", {"", basic}},
        // The request is asked four times, the user three: no more.
        {"every password refused",
         SilentPrintService::Answers::PasswordRefused,
         "secret",
         {"", basic, basic, basic}},
    };
    QTemporaryDir dir;
    const QString document = writeDocument(dir, 1000);
    ASSERT_FALSE(document.isEmpty());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SilentPrintService service(k.answers);
        ASSERT_TRUE(service.listening());
        cupsSetServer(service.address().constData());
        cupsSetUser("reader");
        Asking asking{k.password, {}};
        cupsSetPasswordCB2(
            [](const char*, http_t*, const char*, const char*, void* data) -> const char* {
                auto& asking = *static_cast<Asking*>(data);
                asking.askedOn.push_back(std::this_thread::get_id());
                return asking.password;
            },
            &asking);
        const PrintServiceAnswer answer = handToPrintService(jobOf(document), {}, HangWatch);
        cupsSetPasswordCB2(nullptr, nullptr);
        cupsSetUser(nullptr);
        cupsSetServer(nullptr);

        // Refused either way: the question unanswered, or the service forbidding what the password allows.
        EXPECT_EQ(answer, PrintServiceAnswer::NotAllowed);
        EXPECT_EQ(asking.askedOn, std::vector<std::thread::id>(std::max<std::size_t>(k.said.size() - 1, 1),
                                                               std::this_thread::get_id()));
        EXPECT_EQ(service.authorizations(), k.said);
        EXPECT_FALSE(service.watchdogFired());
    }
}

// The hand-over is one wait, which only the service's signs of life put off. A service that made the job and
// takes nothing more is told as not answering the bound after the job, while libcups still waits (a second)
// for its leave to send the document: no piece of the document had been sent when the user was told. One that
// takes the document slowly, far longer than the bound, is waited for as long as it takes it, and told as one
// that may have printed it once it says nothing at the end. A busy machine may hold the service up past the
// bound before it has made the job (the first case's bound is short): the hand-over is then tried again, with
// a service of its own, until the service made the job within the wait and the hand-over went on to the
// document (bytes came after the job), which is what is looked at.
TEST(PrintServiceHandOver, TheWaitEndsTheBoundAfterTheServicesLastSignOfLife) {
    constexpr qsizetype Size = 512 * 1024;
    const struct Case {
        const char* name;
        SilentPrintService::Answers answers;
        std::chrono::milliseconds bound; // below libcups' second in the first case
        bool takesAll;
        PrintServiceAnswer told;
    } cases[] = {
        {"taking nothing once the job is made", SilentPrintService::Answers::JobThenNothingTaken,
         std::chrono::milliseconds(400), false, PrintServiceAnswer::Unreachable},
        {"taking the document slowly", SilentPrintService::Answers::JobThenSlowTaking,
         std::chrono::milliseconds(2000), true, PrintServiceAnswer::HandedOverUnanswered},
    };
    QTemporaryDir dir;
    const QString document = writeDocument(dir, Size);
    ASSERT_FALSE(document.isEmpty());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QElapsedTimer tried;
        tried.start();
        for (;;) {
            SilentPrintService service(k.answers);
            ASSERT_TRUE(service.listening());
            const PrintServiceAnswer answer = handOverTo(service, document, k.bound);
            const qint64 leftUntaken = service.leftUntaken(), taken = service.takenAfterTheJob();
            if (leftUntaken + taken == 0 && tried.elapsed() < HangWatchMs) continue;
            EXPECT_EQ(answer, k.told);
            ASSERT_FALSE(service.operations().empty());
            EXPECT_EQ(service.operations()[0].front(), SilentPrintService::CreateJob);
            if (k.takesAll) {
                EXPECT_GE(taken, Size);
            } else {
                // The head of the request that sends the document, at most.
                EXPECT_GT(leftUntaken, 0);
                EXPECT_LT(leftUntaken, 16 * 1024);
            }
            EXPECT_FALSE(service.watchdogFired());
            break;
        }
    }
}

// The printing protocol's answer that this user may not print there, with its HTTP head.
QByteArray forbiddenAnswer() {
    ipp_t* refusal = ippNew();
    ippSetVersion(refusal, 2, 0);
    ippSetStatusCode(refusal, IPP_STATUS_ERROR_FORBIDDEN);
    ippSetRequestId(refusal, 1);
    ippAddString(refusal, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
    ippAddString(refusal, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
    return ippHttpAnswer(refusal);
}

// An answer's bytes are signs of the service's life until it has gone on for the bound, in the hand-over as
// in the relay, though libcups reads them: the service's refusal of the job, beginning late in the wait and
// coming slowly, ending past the bound after the service's last sign of life before it but within its own, is
// waited for and told; one whose bytes keep coming past its own bound is not waited for beyond it, also when
// they are interim heads ("100 Continue", one after another) before the refusal: they are of the one answer,
// whose bound runs from its first byte, and not signs of life that put off the wait until the refusal has
// come.
TEST(PrintServiceHandOver, AnAnswersBytesAreSignsOfLifeUntilItHasGoneOnForTheBound) {
    constexpr std::chrono::milliseconds Slow{4000};
    const struct Case {
        const char* name;
        std::chrono::milliseconds after, over; // when it begins, and how long its bytes take
        int heads;                             // of "100 Continue" before the refusal
        PrintServiceAnswer told;
    } cases[] = {
        {"ending past the wait's bound, within its own", Slow * 6 / 10, Slow * 6 / 10, 0,
         PrintServiceAnswer::NotAllowed},
        {"going on past its own bound", {}, Slow * 15 / 10, 0, PrintServiceAnswer::Unreachable},
        {"interim heads going on past its own bound",
         {},
         Slow * 15 / 10,
         200,
         PrintServiceAnswer::Unreachable},
    };
    QTemporaryDir dir;
    const QString document = writeDocument(dir, 1000);
    ASSERT_FALSE(document.isEmpty());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OneAnswerService service(QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(k.heads) +
                                     forbiddenAnswer(),
                                 k.after, k.over);
        ASSERT_TRUE(service.listening());
        EXPECT_EQ(handOverTo(service, document, Slow), k.told);
    }
}

// A service that answers the creation of the job as none should is told as not answering and asked once: one
// whose answer never ends (its head or its body, coming a byte at a time or as fast as it is taken) once it
// has been silent for the bound, its bytes no sign of life, the hand-over's connection shut then from the
// waiting side so that the worker reads no more of it; one whose answer cannot be read (a head of 10 MB, what
// is no answer) or that closes the connection at once, then. libcups' own requests ask again at once on a new
// connection each time, every one a job a service that recovers could still print, on and on after the user
// was told nothing was printed.
TEST(PrintServiceHandOver, AServiceThatAnswersTheJobAsNoneShouldIsToldAndAskedOnce) {
    using Answers = UnrulyPrintService::Answers;
    QTemporaryDir dir;
    const QString document = writeDocument(dir, 1000);
    ASSERT_FALSE(document.isEmpty());
    for (const UnrulyCase& k :
         unrulyCases({Answers::HeadDripping, Answers::HeadFlooding, Answers::BodyDripping,
                      Answers::BodyFlooding, Answers::LongHead, Answers::Garbage, Answers::ClosingAtOnce})) {
        SCOPED_TRACE(k.name);
        UnrulyPrintService service(k.answers);
        ASSERT_TRUE(service.listening());
        EXPECT_EQ(handOverTo(service, document, std::chrono::milliseconds(2000)),
                  PrintServiceAnswer::Unreachable);
        // The hand-over has ended: nothing of it asks any more.
        EXPECT_EQ(service.connections(), 1u);
        EXPECT_TRUE(service.allClosedByTheOtherEnd());
        EXPECT_FALSE(service.watchdogFired());
    }
}

// A service's answer to the creation of the job, or to its document, is read up to the end of the frame it
// came in (chunks, a body up to the close, or one of a told length, which may hold 64 KiB besides the
// answer). One that says all is well (or refuses the job with HTTP's own status) inside a frame that holds
// more, that cannot end (a chunk or a body that tells far more than the answer, and nothing after it) or that
// the close cuts off, or a message that its frame cuts short, is told at once as one whose answer cannot be
// read: nothing more is asked of it (not the document, nor whether it knows the printer) but the cancel of
// the job it made or may have made, the job its answer named, on a connection of its own. Such an answer to
// the creation of the job is a service that does not answer; to the document, handed over whole, one that may
// have printed it. Every connection is let go.
TEST(PrintServiceHandOver, AnAnswerIsReadToTheEndOfItsFrameAndOneThatCannotEndIsToldAsNotAnswering) {
    using Service = SilentPrintService;
    const struct Frame {
        const char* name;
        Service::Frame frame;
        bool ends;         // as the rule of frames has it
        bool messageWhole; // the printing protocol's message in it, where there is one
    } frames[] = {
        {"chunks", Service::Frame::Chunks, true, true},
        {"a body up to the close", Service::Frame::UpToTheClose, true, true},
        {"a body of 64 KiB besides the message", Service::Frame::Padded64KiB, true, true},
        {"chunks of 65 KiB besides the message", Service::Frame::ChunksPast64KiB, false, true},
        {"a chunk of 2^63 bytes", Service::Frame::ChunkOf2To63, false, true},
        {"a chunk of 2^64 bytes", Service::Frame::ChunkOf2To64, false, true},
        {"a body of 2^63 - 1 bytes", Service::Frame::LengthOf2To63Less1, false, true},
        {"a body of 64 MiB", Service::Frame::LengthOf64MiB, false, true},
        {"chunks cut off by the close", Service::Frame::ChunksCutByTheClose, false, true},
        {"a body that ends halfway through the answer", Service::Frame::LengthOfHalfTheAnswer, true, false},
    };
    const struct Step {
        const char* name;
        Service::Answers answers;
        bool message;                  // the answer carries the printing protocol's message: not HTTP's own
        bool namesTheJob;              // the answer names the job the service made
        PrintServiceAnswer told, lost; // in a frame that can be read, and in one that cannot
        std::vector<int> asked; // by the hand-over: then the cancel of the job, if any, when it is lost
        bool cancelsWhenLost;
    } steps[] = {
        {"the job's creation",
         Service::Answers::JobInAFrame,
         true,
         true,
         PrintServiceAnswer::Accepted,
         PrintServiceAnswer::Unreachable,
         {Service::CreateJob, Service::SendDocument},
         true},
        {"its document",
         Service::Answers::DocumentInAFrame,
         true,
         false,
         PrintServiceAnswer::Accepted,
         PrintServiceAnswer::HandedOverUnanswered,
         {Service::CreateJob, Service::SendDocument},
         true},
        {"the job's creation, forbidden by HTTP",
         Service::Answers::JobForbiddenInAFrame,
         false,
         false,
         PrintServiceAnswer::NotAllowed,
         PrintServiceAnswer::Unreachable,
         {Service::CreateJob},
         false},
    };
    // The operations asked, on every connection, in order.
    const auto asked = [](const Service& service) {
        std::vector<int> all;
        for (const std::vector<int>& on : service.operations())
            all.insert(all.end(), on.begin(), on.end());
        return all;
    };
    QTemporaryDir dir;
    const QString document = writeDocument(dir, 1000);
    ASSERT_FALSE(document.isEmpty());
    for (const Step& step : steps) {
        for (const Frame& frame : frames) {
            SCOPED_TRACE(std::string(step.name) + ", " + frame.name);
            const bool read = frame.ends && (frame.messageWhole || !step.message);
            // A job is cancelled only where the service named it.
            const bool cancelled = !read && step.cancelsWhenLost && (frame.messageWhole || !step.namesTheJob);
            std::vector<int> expected = step.asked;
            if (!read && step.namesTheJob) expected.pop_back(); // no document for a job lost
            if (cancelled) expected.push_back(Service::CancelJob);
            Service service(step.answers, frame.frame);
            ASSERT_TRUE(service.listening());
            EXPECT_EQ(handOverTo(service, document, HangWatch), read ? step.told : step.lost);
            // A cancel's connection comes last, and ends once it is answered.
            QElapsedTimer waited;
            waited.start();
            while ((asked(service) != expected || service.open() > 0) && waited.elapsed() < HangWatchMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(asked(service), expected);
            EXPECT_EQ(service.cancelled(), cancelled ? std::vector<int>{Service::Job} : std::vector<int>{});
            EXPECT_EQ(service.open(), 0u);
            EXPECT_FALSE(service.watchdogFired());
        }
    }
}

// An answer is one from its first byte to its end, whatever interim heads ("100 Continue") it sends on the
// way, and is not waited for past the bound after it began: a service that answers with such heads only, one
// every 100 ms, far more often than the bound, is given up on then and its connection let go. So it goes for
// its answer to the creation of the job (told as not answering), to the whole document (told as one that may
// have printed it, the job cancelled), and to the cancel of a job whose creation's answer could not be read.
TEST(PrintServiceHandOver, AnAnswerOfInterimHeadsOnlyIsNotWaitedForPastTheBound) {
    using Service = SilentPrintService;
    const struct Case {
        const char* name;
        Service::Answers answers;
        Service::Frame frame;
        Service::Cancel cancel;
        PrintServiceAnswer told;
        std::vector<std::vector<int>> asked; // connection by connection
    } cases[] = {
        {"to the job's creation",
         Service::Answers::HeadsToTheJob,
         Service::Frame::Chunks,
         Service::Cancel::Done,
         PrintServiceAnswer::Unreachable,
         {{Service::CreateJob}}},
        {"to its document",
         Service::Answers::HeadsToTheDocument,
         Service::Frame::Chunks,
         Service::Cancel::Done,
         PrintServiceAnswer::HandedOverUnanswered,
         {{Service::CreateJob, Service::SendDocument}, {Service::CancelJob}}},
        {"to the cancel of the job",
         Service::Answers::JobInAFrame,
         Service::Frame::ChunksPast64KiB,
         Service::Cancel::Heads,
         PrintServiceAnswer::Unreachable,
         {{Service::CreateJob}, {Service::CancelJob}}},
    };
    QTemporaryDir dir;
    const QString document = writeDocument(dir, 1000);
    ASSERT_FALSE(document.isEmpty());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Service service(k.answers, k.frame, k.cancel);
        ASSERT_TRUE(service.listening());
        EXPECT_EQ(handOverTo(service, document, std::chrono::milliseconds(2000)), k.told);
        // The cancel's connection comes last; the hand-over's and the cancel's are let go, the service's
        // watchdog still waiting.
        QElapsedTimer waited;
        waited.start();
        while ((service.operations() != k.asked || service.open() > 0) && waited.elapsed() < HangWatchMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(service.operations(), k.asked);
        EXPECT_EQ(service.open(), 0u);
        EXPECT_FALSE(service.watchdogFired());
    }
}

// A service that made the job and closes the connection at once as the document is sent is told as not
// answering then, without waiting for the bound, and the job it made is cancelled, on a connection of its
// own, where the hand-over found the service: the look-up of its name is not asked again (held here past
// every bound after the hand-over's own, as a busy machine or a name service that hangs would hold it).
TEST(PrintServiceHandOver, AConnectionClosedAsTheDocumentIsSentIsToldAtOnceAndTheJobCancelled) {
    QTemporaryDir dir;
    const QString document = writeDocument(dir, 1000);
    ASSERT_FALSE(document.isEmpty());
    SilentPrintService service(SilentPrintService::Answers::JobThenClosing);
    ASSERT_TRUE(service.listening());
    std::promise<void> ended;
    const auto lookUps = std::make_shared<std::atomic<int>>(0);
    PrintServiceSeams::lookUp = [letGo = ended.get_future().share(), lookUps](const char* host,
                                                                              const char* port) {
        if (lookUps->fetch_add(1) > 0) letGo.wait_for(HangWatch);
        return httpAddrGetList(host, AF_UNSPEC, port);
    };
    EXPECT_EQ(handOverTo(service, document, HangWatch), PrintServiceAnswer::Unreachable);
    const std::vector<std::vector<int>> cancelled{
        {SilentPrintService::CreateJob, SilentPrintService::SendDocument}, {SilentPrintService::CancelJob}};
    // The cancel's connection, or a look-up asked again.
    EXPECT_TRUE(eventually([&] { return service.operations() == cancelled || *lookUps > 1; }));
    ended.set_value();
    PrintServiceSeams::lookUp = {};
    EXPECT_EQ(service.operations(), cancelled);
    EXPECT_EQ(service.cancelled(), std::vector<int>{SilentPrintService::Job});
    EXPECT_EQ(*lookUps, 1);
    EXPECT_FALSE(service.watchdogFired());
}

// A service that ends each connection once it has answered is asked the document on a new connection: it
// answers once it has the whole document, and the printout is taken.
TEST(PrintServiceHandOver, AServiceThatEndsEachConnectionAfterItsAnswerIsAskedOnANewOne) {
    QTemporaryDir dir;
    const QString document = writeDocument(dir, 512 * 1024);
    ASSERT_FALSE(document.isEmpty());
    SilentPrintService service(SilentPrintService::Answers::ClosingAfterEachAnswer);
    ASSERT_TRUE(service.listening());
    EXPECT_EQ(handOverTo(service, document, HangWatch), PrintServiceAnswer::Accepted);
    EXPECT_EQ(service.operations(), (std::vector<std::vector<int>>{{SilentPrintService::CreateJob},
                                                                   {SilentPrintService::SendDocument}}));
    EXPECT_FALSE(service.watchdogFired());
}

// A hand-over's worker held at a seam until the test lets it go (or the watchdog's minute passes).
struct HeldWorker {
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false, left = false;

    // On the worker: waits until let go.
    void hold() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, HangWatch, [&] { return letGo; });
        left = true;
        changed.notify_all();
    }
    // Lets it go; whether it was still held then.
    bool release() {
        const std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
        return !left;
    }
    // Waits for the worker to leave the seam.
    void awaitLeaving() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, HangWatch, [&] { return left; });
    }
};

// A service that answers the creation of the job only as the wait ran out: the user is told it does not
// answer, and the printout is not printed behind their back. The worker, held here once the job's answer came
// until the user was told, sends none of the document and cancels the job on a connection of its own.
TEST(PrintServiceHandOver, AJobMadeOnceTheUserWasToldIsCancelledWithoutItsDocument) {
    QTemporaryDir dir;
    const QString document = writeDocument(dir, 1000);
    ASSERT_FALSE(document.isEmpty());
    const auto held = std::make_shared<HeldWorker>();
    PrintServiceSeams::jobAnswered = [held] { held->hold(); };
    SilentPrintService service(SilentPrintService::Answers::CreateJob);
    ASSERT_TRUE(service.listening());
    cupsSetServer(service.address().constData());
    const PrintServiceAnswer answer = handToPrintService(jobOf(document), {}, std::chrono::milliseconds(500));
    held->release();
    // The cancel's connection comes last.
    const auto cancelAsked = [&] {
        const std::vector<std::vector<int>> asked = service.operations();
        return asked.size() >= 2 && asked.back() == std::vector<int>{SilentPrintService::CancelJob};
    };
    QElapsedTimer waited;
    waited.start();
    while (!cancelAsked() && waited.elapsed() < HangWatchMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PrintServiceSeams::jobAnswered = {};
    cupsSetServer(nullptr);
    EXPECT_EQ(answer, PrintServiceAnswer::Unreachable);
    EXPECT_TRUE(cancelAsked());
    const std::vector<std::vector<int>> asked = service.operations();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], std::vector<int>{SilentPrintService::CreateJob});
    EXPECT_EQ(service.cancelled(), std::vector<int>{SilentPrintService::Job});
    EXPECT_EQ(service.takenAfterTheJob(), 0);
    EXPECT_FALSE(service.watchdogFired());
}

// A worker that waits past every bound of its own (held here as its exchange begins, as a wait inside the
// system that calls nothing back would hold it) is given up on within the same bound: the hand-over is told
// as a service that does not answer while the worker is still held (it is let go only then, or after the
// watchdog's minute), and the handing thread went on repainting meanwhile.
TEST(PrintServiceHandOver, AWorkerStuckPastEveryBoundIsGivenUpOn) {
    QTemporaryDir dir;
    const QString document = writeDocument(dir, 1000);
    ASSERT_FALSE(document.isEmpty());
    const auto held = std::make_shared<HeldWorker>();
    static constexpr std::chrono::milliseconds Bound{500};
    PrintServiceSeams::inExchange = [held] { held->hold(); };
    // Let go, the worker finds no service at once.
    cupsSetServer(QFile::encodeName(QDir(dir.path()).filePath("no-service")).constData());
    int repaints = 0;
    const PrintServiceAnswer answer = handToPrintService(
        jobOf(document), [&] { ++repaints; }, Bound);
    const bool stillHeld = held->release();
    held->awaitLeaving();
    PrintServiceSeams::inExchange = {};
    cupsSetServer(nullptr);
    EXPECT_EQ(answer, PrintServiceAnswer::Unreachable);
    EXPECT_TRUE(stillHeld);
    EXPECT_GT(repaints, 0);
}

// The program, told to end from a repaint during a hand-over to a service that made the job and fell silent
// (as after an error it cannot go on after). Its last step, registered before the hand-over began, finds the
// hand-over's connections closed, within the watchdog's minute and before the service's own watchdog closed
// them, and ends the process with 0 then; a hand-over still waiting makes it 3.
[[noreturn]] void endDuringAHandOver() {
    static SilentPrintService* service = nullptr; // lives to the process's end
    service = new SilentPrintService(SilentPrintService::Answers::CreateJob);
    if (!service->listening()) std::_Exit(2);
    std::atexit([] {
        QElapsedTimer waited;
        waited.start();
        while (service->open() > 0 && waited.elapsed() < HangWatchMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::_Exit(service->open() == 0 && !service->watchdogFired() ? 0 : 3);
    });
    static const QTemporaryDir dir;
    const QString document = writeDocument(dir, 1024 * 1024);
    if (document.isEmpty()) std::_Exit(2);
    cupsSetServer(service->address().constData());
    handToPrintService(
        jobOf(document),
        [] {
            // Once the document is on its way.
            const std::vector<std::vector<int>> asked = service->operations();
            if (!asked.empty() && asked[0].size() >= 2) std::exit(0);
        },
        2 * HangWatch);
    std::_Exit(4); // the hand-over ended by itself
}

TEST(PrintServiceHandOver, AProgramEndingDuringAHandOverStopsItFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endDuringAHandOver(), ::testing::ExitedWithCode(0), "");
}

} // namespace
