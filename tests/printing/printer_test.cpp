// The Composer's List - Print window printing to a printer chosen in the print setup dialog: the list is made
// as a PDF and handed to the print service, whose answer is checked. A printout the service did not take is
// told with the printer's name and why, nothing of it left behind; one it took carries the list's name and
// the printer's chosen settings. First through the platform's seam (a printer of a name, the service's answer
// scripted), then through a print service of the test's own where this machine has one, and through one that
// takes the connection and says nothing. From the Print button to the printout handed over, nothing waits on
// a print service that says nothing past the bound, and the windows go on repainting: in Qt's print dialog,
// shown as the program shows it (a printer chosen in it too), in the look-up of the service's name and in the
// hand-over.
#include "list/list_fixture.h"
#include "printing/printed_list.h"
#include "printing/qt_print_surface.h"
#include "support/event_loop.h"
#include "support/pdf_reading.h"
#include "support/print_dialog.h"
#include "support/print_service.h"
#include "support/silent_print_service.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <condition_variable>
#include <cstdio>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using Options = std::vector<std::pair<QByteArray, QByteArray>>;

class PrinterTest : public ListTest {
  protected:
    // 60 Composers, their surnames chosen and listed: two pages.
    void composers() {
        seedComposers(60);
        restart();
        open(22);
        listFields(22, {"Surname"});
    }
    // Print, with the printer the dialog chose.
    void press() {
        platform.printAnswers = {true};
        QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    }
    // The PDF a printout handed over, as the lines pdftotext reads in it.
    QStringList handedLines(const ScriptedPlatform::HandedPrintout& printout, QString* info = nullptr) {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("handed.pdf");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(printout.document);
        out.close();
        if (info) *info = pdfInfo(file);
        return pdfLines(file);
    }
    // Nothing of a printout handed over is left in the temporary folder.
    static void expectGone(const ScriptedPlatform::HandedPrintout& printout) {
        EXPECT_FALSE(QFileInfo::exists(printout.job.file)) << printout.job.file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(printout.job.file).path()));
    }

    // While a printout is handed over the window's thread only waits in slices and repaints: below the second
    // libcups waits, calling nothing back, for a silent service's leave to send a request's body, yet still
    // many times what a slow machine with every core busy shows.
    static constexpr std::chrono::milliseconds HandOverPause{900};
};

TEST_F(PrinterTest, APrintoutTheServiceDidNotTakeIsToldWithThePrinterAndWhy) {
    composers();
    const struct Case {
        PrintServiceAnswer answer;
        int number;
    } cases[] = {
        {PrintServiceAnswer::NotAccepting, 483},
        {PrintServiceAnswer::UnknownPrinter, 484},
        {PrintServiceAnswer::NotAllowed, 485},
        {PrintServiceAnswer::Unreachable, 486},
        {PrintServiceAnswer::Refused, 487},
        {PrintServiceAnswer::DocumentUnreadable, 488},
        {PrintServiceAnswer::HandedOverUnanswered, 489},
    };
    platform.printPrinter = "Office Laser";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        platform.printouts.clear();
        platform.printServiceAnswers = {k.answer};
        press();
        expectOneMessage(printerErrorText(k.number, "Office Laser", QDir::tempPath()), 16);
        EXPECT_EQ(c<QProgressBar>(22, "ProgressBar")->value(), 0);
        // The whole list was made and handed over once; nothing of it stays.
        ASSERT_EQ(platform.printouts.size(), 1u);
        EXPECT_TRUE(handedLines(platform.printouts[0]).contains("60- / Surname60 /"));
        expectGone(platform.printouts[0]);
    }
}

// What the service is given: the printer's name, the list's name for the job, the document and the settings
// chosen in the dialog as the service names them.
TEST_F(PrinterTest, APrintoutTheServiceTookIsTheWholeListWithItsNameAndSettings) {
    composers();
    const struct Case {
        const char* name;
        std::function<void(QPrinter&)> choose;
        Options options;
    } cases[] = {
        {"as the dialog leaves the printer",
         [](QPrinter& p) {
             p.setPageSize(QPageSize(QPageSize::A4));
             p.setDuplex(QPrinter::DuplexNone);
         },
         {{"media", "A4"}, {"sides", "one-sided"}}},
        {"three collated copies on landscape letter paper",
         [](QPrinter& p) {
             p.setPageSize(QPageSize(QPageSize::Letter));
             p.setPageOrientation(QPageLayout::Landscape);
             p.setCopyCount(3);
             p.setCollateCopies(true);
         },
         {{"media", "Letter"},
          {"copies", "3"},
          {"Collate", "True"},
          {"sides", "one-sided"},
          {"landscape", ""}}},
    };
    platform.printPrinter = "Office Laser";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.printouts.clear();
        window(22).printout()->openPrinter = [&] {
            std::shared_ptr<PrintSurface> printer = openSystemPrinter(*ctx);
            if (printer) c.choose(dynamic_cast<QtPrintSurface&>(*printer).printer());
            return printer;
        };
        press();
        EXPECT_TRUE(takeMessages().empty());
        ASSERT_EQ(platform.printouts.size(), 1u);
        const ScriptedPlatform::HandedPrintout& handed = platform.printouts[0];
        EXPECT_EQ(handed.job.printer, "Office Laser");
        EXPECT_EQ(handed.job.title, "Tavorindela - Composer");
        EXPECT_EQ(handed.job.options, c.options);
        QString info;
        const QStringList lines = handedLines(handed, &info);
        EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Tavorindela - Composer\\n")))
            << info.toStdString();
        EXPECT_TRUE(lines.contains("'Composer'"));
        for (int record = 1; record <= 60; ++record)
            EXPECT_EQ(lines.filter(QRegularExpression(QString("^%1- / Surname%1 /$").arg(record))).size(), 1)
                << record;
        expectGone(handed);
    }
}

// The document is kept in the temporary folder until the service has it: a folder that cannot be used is
// told with the printer's name and the folder, and nothing is handed over.
TEST_F(PrinterTest, ATemporaryFolderThatCannotKeepTheDocumentIsTold) {
    composers();
    QTemporaryDir base;
    const QString gone = QDir(base.path()).filePath("gone");
    const QByteArray before = qgetenv("TMPDIR");
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(gone));
    platform.printPrinter = "Office Laser";
    press();
    if (had)
        qputenv("TMPDIR", before);
    else
        qunsetenv("TMPDIR");
    expectOneMessage(printerErrorText(488, "Office Laser", gone), 16);
    EXPECT_TRUE(platform.printouts.empty());
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// A read that fails on the second page ends the document there: what was printed is handed to the printer,
// and its refusal follows the read's failure.
TEST_F(PrinterTest, AFailedReadHandsOverWhatWasPrintedAndItsRefusalIsToldToo) {
    composers();
    ctx->db.faultHook = [this](const QString& sql) {
        return sql == "SELECT * FROM \"Compositor\" WHERE rowid=?" && data(22).currentRowId() == 45
                   ? SQLITE_IOERR_READ
                   : 0;
    };
    platform.printPrinter = "Office Laser";
    for (const PrintServiceAnswer answer : {PrintServiceAnswer::Accepted, PrintServiceAnswer::NotAccepting}) {
        platform.printouts.clear();
        platform.printServiceAnswers = {answer};
        press();
        const QString told =
            answer == PrintServiceAnswer::Accepted
                ? errorText(SQLITE_IOERR_READ)
                : errorText(SQLITE_IOERR_READ) + "\r\r" + printerErrorText(483, "Office Laser");
        expectOneMessage(told, 16);
        ASSERT_EQ(platform.printouts.size(), 1u);
        const QStringList lines = handedLines(platform.printouts[0]);
        EXPECT_TRUE(lines.contains("44- / Surname44 /"));
        EXPECT_FALSE(lines.contains("45- / Surname45 /"));
        expectGone(platform.printouts[0]);
    }
    ctx->db.faultHook = nullptr;
}

// The list printed on the default printer of a print service of the test's own, whose queue is told to
// refuse jobs, to take them, or goes away after the dialog closed.
class RealPrintServiceTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        if (HasFatalFailure()) return;
        startService();
        if (!service) return;
        composers();
        platform.realPrintService = true;
    }
    void startService() {
        QString why;
        service = PrivatePrintService::start("Tavorindela_Test", &why);
        if (!service) GTEST_SKIP() << why.toStdString();
    }
    std::unique_ptr<PrivatePrintService> service;
};

TEST_F(RealPrintServiceTest, TheDefaultPrinterRefusingThenTakingTheList) {
    ASSERT_TRUE(service->setAccepting(false)) << service->log().toStdString();
    press();
    expectOneMessage(printerErrorText(483, service->queue()), 16);
    EXPECT_TRUE(service->jobs().empty());
    ASSERT_EQ(platform.printouts.size(), 1u);
    EXPECT_EQ(platform.printouts[0].job.printer, service->queue());
    expectGone(platform.printouts[0]);

    ASSERT_TRUE(service->setAccepting(true)) << service->log().toStdString();
    press();
    EXPECT_TRUE(takeMessages().empty());
    const std::vector<PrivatePrintService::Job> jobs = service->jobs();
    ASSERT_EQ(jobs.size(), 1u) << service->log().toStdString();
    EXPECT_EQ(jobs[0].printer, service->queue());
    EXPECT_EQ(jobs[0].title, "Tavorindela - Composer");
    ASSERT_EQ(platform.printouts.size(), 2u);
    expectGone(platform.printouts[1]);
}

TEST_F(RealPrintServiceTest, AServiceStoppedOrAQueueRemovedAfterTheDialogIsTold) {
    const struct Case {
        const char* name;
        std::function<bool(PrivatePrintService&)> meanwhile;
        int number;
    } cases[] = {
        {"the service stopped", [](PrivatePrintService& s) { return s.stop(), true; }, 486},
        {"the queue removed", [](PrivatePrintService& s) { return s.removeQueue(); }, 484},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!service) startService();
        ASSERT_TRUE(service);
        const QString queue = service->queue();
        window(22).printout()->openPrinter = [&] {
            std::shared_ptr<PrintSurface> printer = openSystemPrinter(*ctx);
            EXPECT_TRUE(c.meanwhile(*service));
            return printer;
        };
        press();
        expectOneMessage(printerErrorText(c.number, queue), 16);
        ASSERT_EQ(platform.printouts.size(), 1u);
        expectGone(platform.printouts[0]);
        platform.printouts.clear();
        service.reset();
    }
}

// A print service that takes the connection and says nothing, from the start or once it has made the job (not
// even that a request's body may come): the printout is told once the service has been silent for the bound
// (made short here, yet longer than the pause allowed), as not taken, the service not answering, or, when the
// service was handed the whole document, as one it may have printed; the windows repaint while it is waited
// for, and the window's event loop never stops for long; a job it made is cancelled on a connection of its
// own, after the user is told: the cancel, left unanswered for a bound of its own, has not ended when the
// message comes.
TEST_F(PrinterTest, APrintServiceThatFallsSilentIsToldAsNotAnsweringWhileTheWindowsRepaint) {
    composers();
    ctx->clientArea()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctx->clientArea(), HangWatchMs));
    using Service = SilentPrintService;
    const struct Case {
        const char* name;
        Service::Answers answers;
        std::vector<std::vector<int>> asked; // connection by connection
        int number;
    } cases[] = {
        {"silent from the start", Service::Answers::Nothing, {{Service::CreateJob}}, 486},
        {"silent once the job is made",
         Service::Answers::CreateJob,
         {{Service::CreateJob, Service::SendDocument}, {Service::CancelJob}},
         489},
    };
    platform.printPrinter = "Office Laser";
    platform.realPrintService = true;
    platform.printServiceSilence = std::chrono::seconds(2);
    QWidget* button = c<QPushButton>(22, "BtnListar");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        platform.printouts.clear();
        // What the windows do, in order: a connection the service took, told while the printout is being
        // handed over (its document is there till the hand-over ends), a paint of the window asked for then,
        // the message.
        const auto handingOver = [&] {
            return !platform.printouts.empty() && QFileInfo::exists(platform.printouts.back().job.file);
        };
        QStringList seen;
        struct Paints : QObject {
            QStringList& seen;
            std::function<bool()> during;
            Paints(QStringList& seen, std::function<bool()> during) : seen(seen), during(std::move(during)) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint && seen.endsWith("connected") && during()) seen << "painted";
                return false;
            }
        } paints(seen, handingOver);
        // The service tells its connections to the window's thread through paints: it ends first.
        Service service(k.answers);
        ASSERT_TRUE(service.listening());
        service.whenConnected(&paints, [&] {
            // The cancel's connection comes as the user is told, before or after.
            if (service.operations().size() > 1) return;
            seen << (handingOver() ? "connected" : "connected after the hand-over");
            button->update();
        });
        button->installEventFilter(&paints);
        bool cancelOverWhenTold = false;
        platform.whenShown = [&](const ScriptedPlatform::Message&) {
            seen << "told";
            cancelOverWhenTold = service.operations().size() > 1 && service.open() == 0;
        };
        // The service is chosen in the print dialog.
        window(22).printout()->openPrinter = [&] {
            std::shared_ptr<PrintSurface> printer = openSystemPrinter(*ctx);
            cupsSetServer(service.address().constData());
            return printer;
        };
        EventLoopPauses pauses;
        press();
        cupsSetServer(nullptr);
        platform.whenShown = nullptr;
        button->removeEventFilter(&paints);
        expectOneMessage(printerErrorText(k.number, "Office Laser"), 16);
        EXPECT_FALSE(cancelOverWhenTold);
        QElapsedTimer waited;
        waited.start();
        while ((service.operations() != k.asked || service.open() > 0) && waited.elapsed() < HangWatchMs)
            QTest::qWait(10);
        EXPECT_FALSE(service.watchdogFired());
        EXPECT_EQ(service.operations(), k.asked);
        EXPECT_EQ(seen, QStringList({"connected", "painted", "told"}));
        ASSERT_EQ(platform.printouts.size(), 1u);
        expectGone(platform.printouts[0]);
        const qint64 pause = pauses.longestBetween(platform.printouts[0].began, platform.printouts[0].ended);
        std::printf(
            "[          ] the window's event loop paused at most %lld ms in the hand-over (allowed %lld "
            "ms), %lld ms in the whole Print\n",
            static_cast<long long>(pause), static_cast<long long>(HandOverPause.count()),
            static_cast<long long>(pauses.longest()));
        EXPECT_LT(pause, HandOverPause.count());
    }
}

// A print service handed the whole document that gives no answer to it that can be read (its answer in a
// frame that holds 65 KiB besides it, or heads of "100 Continue" only) may have printed it: the user is told
// so, and where the queue tells whether it did; the job is cancelled after, the job the service named,
// whether the cancel finds it or the service printed it first (so the words do not depend on it). A service
// that answers the creation of the job so is told as not answering: no document was handed to it.
TEST_F(PrinterTest, APrintoutHandedOverWholeWithoutAnAnswerIsToldAsOneThatMayHavePrinted) {
    composers();
    using Service = SilentPrintService;
    const struct Case {
        const char* name;
        Service::Answers answers;
        Service::Frame frame;
        Service::Cancel cancel;
        int number;
    } cases[] = {
        {"an answer with 65 KiB besides it, the job cancelled", Service::Answers::DocumentInAFrame,
         Service::Frame::ChunksPast64KiB, Service::Cancel::Done, 489},
        {"an answer with 65 KiB besides it, the job printed before the cancel",
         Service::Answers::DocumentInAFrame, Service::Frame::ChunksPast64KiB, Service::Cancel::NotFound, 489},
        {"heads of 100 Continue only", Service::Answers::HeadsToTheDocument, Service::Frame::Chunks,
         Service::Cancel::Done, 489},
        {"the job's creation answered with 65 KiB besides it", Service::Answers::JobInAFrame,
         Service::Frame::ChunksPast64KiB, Service::Cancel::Done, 486},
    };
    platform.printPrinter = "Office Laser";
    platform.realPrintService = true;
    platform.printServiceSilence = std::chrono::seconds(2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        platform.printouts.clear();
        Service service(k.answers, k.frame, k.cancel);
        ASSERT_TRUE(service.listening());
        window(22).printout()->openPrinter = [&] {
            std::shared_ptr<PrintSurface> printer = openSystemPrinter(*ctx);
            cupsSetServer(service.address().constData());
            return printer;
        };
        press();
        cupsSetServer(nullptr);
        expectOneMessage(printerErrorText(k.number, "Office Laser"), 16);
        QElapsedTimer waited;
        waited.start();
        while ((service.cancelled().empty() || service.open() > 0) && waited.elapsed() < HangWatchMs)
            QTest::qWait(10);
        EXPECT_EQ(service.cancelled(), std::vector<int>{Service::Job});
        EXPECT_FALSE(service.watchdogFired());
        ASSERT_EQ(platform.printouts.size(), 1u);
        expectGone(platform.printouts[0]);
    }
}

// Print in the window with a print service that does not answer, Qt's print dialog shown as the program
// shows it: the user is told once, in the program's own words, and the dialog still makes a PDF file; the
// window's event loop never stops for long. The bound is made short here, yet longer than the longest pause
// allowed, so that a wait for the bound on the window's thread shows too.
class SilentServiceTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        if (HasFatalFailure()) return;
        composers();
        platform.realPrintDialog = true;
        platform.printServiceSilence = Bound;
    }
    void TearDown() override {
        cupsSetServer(nullptr);
        PrintServiceSeams::lookUp = nullptr;
        PrinterTest::TearDown();
    }

    // What a Print in the window came to.
    struct Printed {
        QStringList offered;  // the printers the dialog offered
        qint64 longestPause;  // of the window's event loop, in milliseconds
        qint64 handOverPause; // of the window's event loop while a printout was being handed over
        qint64 toldAfter;     // the first message, in milliseconds after Print; -1 for none
    };
    // Print, the dialog answered by user.
    Printed print(PrintDialogUser& user) {
        Printed printed = print();
        printed.offered = user.offered();
        return printed;
    }
    // Print, the printer chosen as the platform's script says.
    Printed print() {
        QElapsedTimer since;
        Printed printed{{}, 0, 0, -1};
        platform.whenShown = [&](const ScriptedPlatform::Message&) {
            if (printed.toldAfter < 0) printed.toldAfter = since.elapsed();
        };
        const std::size_t before = platform.printouts.size();
        EventLoopPauses pauses;
        since.start();
        QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
        printed.longestPause = pauses.longest();
        for (std::size_t i = before; i < platform.printouts.size(); ++i)
            printed.handOverPause =
                std::max(printed.handOverPause,
                         pauses.longestBetween(platform.printouts[i].began, platform.printouts[i].ended));
        platform.whenShown = nullptr;
        std::printf("[          ] the window's event loop paused at most %lld ms (allowed %lld ms), in the "
                    "hand-over %lld ms (allowed %lld ms); first told after %lld ms (bound %lld ms)\n",
                    static_cast<long long>(printed.longestPause),
                    static_cast<long long>(LongestPause.count()),
                    static_cast<long long>(printed.handOverPause),
                    static_cast<long long>(HandOverPause.count()), static_cast<long long>(printed.toldAfter),
                    static_cast<long long>(platform.printServiceSilence.count()));
        return printed;
    }
    // The whole list printed to the PDF file.
    static void expectWholeList(const QString& file) {
        const QStringList lines = pdfLines(file);
        EXPECT_TRUE(lines.contains("1- / Surname1 /"));
        EXPECT_TRUE(lines.contains("60- / Surname60 /"));
    }

    // The list printed to a PDF file with the print service at service's address (printed tells how): told
    // once as not answering, the file the only printer offered, and the whole list in it.
    template <class Service> void printToFileToldSilent(const Service& service, Printed* printed) {
        ASSERT_TRUE(service.listening());
        cupsSetServer(service.address().constData());
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("list.pdf");
        PrintDialogUser user(PrintDialogUser::ToFile, file);
        *printed = print(user);
        cupsSetServer(nullptr);

        expectOneMessage(printServiceSilentText(), 16);
        EXPECT_EQ(printed->offered, QStringList{PrintDialogUser::ToFile});
        expectWholeList(file);
    }

    static constexpr std::chrono::milliseconds Bound{6000};
    // Safe on a slow machine with every core busy, and well below the bound and libcups' own 60 s.
    static constexpr std::chrono::milliseconds LongestPause{3000};
};

TEST_F(SilentServiceTest, AServiceThatDoesNotAnswerIsToldOnceAndAPdfFileCanStillBeMade) {
    using Service = SilentPrintService;
    const struct Case {
        const char* name;
        Service::Answers answers;
    } cases[] = {
        {"silent from the first request", Service::Answers::Nothing},
        {"silent after answering the printer list", Service::Answers::PrinterList},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Service service(k.answers);
        Printed printed{};
        ASSERT_NO_FATAL_FAILURE(printToFileToldSilent(service, &printed));
        EXPECT_LT(printed.toldAfter, HangWatchMs); // before libcups' own wait of 60 s could end
        EXPECT_LT(printed.longestPause, LongestPause.count());
        EXPECT_FALSE(service.watchdogFired());
        EXPECT_FALSE(service.operations().empty());
    }
}

// A service that answers what is no answer, closes each connection as it takes it or refuses each, whose
// answer never ends, or that closes the connection as the printer list is asked for, is told once as not
// answering, and the dialog still makes a PDF file.
TEST_F(SilentServiceTest, AServiceThatDoesNotAnswerAsOneShouldIsToldAndAPdfFileCanStillBeMade) {
    using Answers = UnrulyPrintService::Answers;
    for (const UnrulyCase& k : unrulyCases({Answers::Garbage, Answers::ClosingAtOnce, Answers::Refusing,
                                            Answers::BodyFlooding, Answers::PrinterListClosing})) {
        SCOPED_TRACE(k.name);
        UnrulyPrintService service(k.answers);
        Printed printed{};
        ASSERT_NO_FATAL_FAILURE(printToFileToldSilent(service, &printed));
        EXPECT_TRUE(service.allClosedByTheOtherEnd());
        EXPECT_FALSE(service.watchdogFired());
    }
}

// A name of the service that the system's name service takes its time over: the look-up before the dialog
// and the hand-over's are bounded alike.
TEST_F(SilentServiceTest, ANameOfTheServiceThatIsNotLookedUpInTimeIsToldAsNotAnswering) {
    // The look-ups wait until the test ends, and then find nothing; they may end after the test.
    struct Held {
        std::mutex mutex;
        std::condition_variable released;
        bool free = false;
        int lookUps = 0;
    };
    const auto held = std::make_shared<Held>();
    PrintServiceSeams::lookUp = [held](const char*, const char*) -> http_addrlist_t* {
        std::unique_lock<std::mutex> lock(held->mutex);
        ++held->lookUps;
        held->released.wait_for(lock, HangWatch, [&] { return held->free; });
        return nullptr;
    };
    cupsSetServer("printers.tavorindela.invalid:631");

    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("list.pdf");
    PrintDialogUser user(PrintDialogUser::ToFile, file);
    const Printed printed = print(user);
    expectOneMessage(printServiceSilentText(), 16);
    EXPECT_LT(printed.toldAfter, HangWatchMs); // the look-up was not waited for
    EXPECT_EQ(printed.offered, QStringList{PrintDialogUser::ToFile});
    expectWholeList(file);
    EXPECT_LT(printed.longestPause, LongestPause.count());

    // A printer chosen as the dialog would have it: the hand-over looks the name up again.
    platform.realPrintDialog = false;
    platform.realPrintService = true;
    platform.printPrinter = "Office Laser";
    platform.printAnswers = {true};
    QElapsedTimer since;
    since.start();
    EventLoopPauses pauses;
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    const qint64 pause = pauses.longest(), took = since.elapsed();
    std::printf("[          ] the hand-over's event loop paused at most %lld ms; it all took %lld ms\n",
                static_cast<long long>(pause), static_cast<long long>(took));
    const auto told = takeMessages();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].text, printServiceSilentText());
    EXPECT_EQ(told[1].text, printerErrorText(486, "Office Laser"));
    EXPECT_LT(took, HangWatchMs); // the look-ups were not waited for
    EXPECT_LT(pause, LongestPause.count());

    const std::lock_guard<std::mutex> lock(held->mutex);
    EXPECT_EQ(held->lookUps, 3);
    held->free = true;
    held->released.notify_all();
}

// A name that is not a queue of the service may be a printer found on the network, which libcups makes a
// queue for as it makes the job, asking on connections of its own: a service silent then is bounded too.
TEST_F(SilentServiceTest, AServiceSilentWhileAPrinterOnTheNetworkIsMadeAQueueIsBounded) {
    SilentPrintService service(SilentPrintService::Answers::UnknownQueue);
    ASSERT_TRUE(service.listening());
    platform.realPrintDialog = false;
    platform.realPrintService = true;
    platform.printPrinter = "Office Laser";
    platform.printAnswers = {true};
    window(22).printout()->openPrinter = [&] {
        std::shared_ptr<PrintSurface> printer = openSystemPrinter(*ctx);
        cupsSetServer(service.address().constData());
        return printer;
    };
    EventLoopPauses pauses;
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    const qint64 pause = pauses.longest();
    std::printf("[          ] the window's event loop paused at most %lld ms\n",
                static_cast<long long>(pause));
    expectOneMessage(printerErrorText(486, "Office Laser"), 16);
    EXPECT_LT(pause, LongestPause.count());
    EXPECT_FALSE(service.watchdogFired());
    // The job asked for on the hand-over's connection, and the printer looked up again on libcups' own.
    const auto asked = service.operations();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::vector<int>{SilentPrintService::CreateJob});
}

// A print service of the test's own that hangs (held, its socket still taking connections) while the dialog
// is open, and from the first request; and that goes on again: each Print is bounded, and once the service
// answers again the list is printed on its queue as ever. A Print told as not taken prints nothing, also when
// the service goes on just as the user is told (a job it makes then is cancelled, its document not sent).
TEST_F(SilentServiceTest, AServiceThatHangsIsBoundedEachTimeAndPrintsAgainOnceItAnswers) {
    QString why;
    const std::unique_ptr<PrivatePrintService> service = PrivatePrintService::start("Tavorindela_Test", &why);
    if (!service) GTEST_SKIP() << why.toStdString();
    platform.realPrintService = true;
    const QString queue = service->queue();
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("list.pdf");
    const struct Round {
        const char* name;
        bool hangsBefore, hangsWhileOpen;
        int jobs; // printed on the queue after the round
    } rounds[] = {
        {"hangs while the dialog is open", false, true, 0},
        {"answers again", false, false, 1},
        {"hangs from the first request", true, false, 1},
        {"answers once more", false, false, 2},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        if (r.hangsBefore) {
            ASSERT_TRUE(service->pause());
        }
        const bool silent = r.hangsBefore || r.hangsWhileOpen;
        PrintDialogUser user(r.hangsBefore ? PrintDialogUser::ToFile : queue,
                             r.hangsBefore ? file : QString(), [&] {
                                 if (r.hangsWhileOpen) {
                                     EXPECT_TRUE(service->pause());
                                 }
                             });
        const Printed printed = print(user);
        if (silent) {
            ASSERT_TRUE(service->resume());
        }
        if (r.hangsBefore) {
            expectOneMessage(printServiceSilentText(), 16);
            EXPECT_EQ(printed.offered, QStringList{PrintDialogUser::ToFile});
            expectWholeList(file);
        } else if (r.hangsWhileOpen) {
            expectOneMessage(printerErrorText(486, queue), 16);
        } else {
            EXPECT_TRUE(takeMessages().empty());
        }
        if (!r.hangsBefore) {
            EXPECT_TRUE(printed.offered.contains(queue));
        }
        EXPECT_LT(printed.longestPause, LongestPause.count());
        EXPECT_LT(printed.handOverPause, HandOverPause.count());
        std::vector<PrivatePrintService::Job> jobs = service->jobs();
        std::erase_if(jobs, [](const PrivatePrintService::Job& job) { return !job.printed; });
        ASSERT_EQ(jobs.size(), static_cast<std::size_t>(r.jobs)) << service->log().toStdString();
        if (!jobs.empty()) {
            EXPECT_EQ(jobs.back().title, "Tavorindela - Composer");
        }
    }
}

// The whole Print with a print service of the test's own that has two printers and hangs while the dialog is
// open: the printer that is not the default is chosen then, and the list handed over to it. Choosing it asks
// nothing of the service, the hand-over waits on it only off the window's thread: the window's event loop
// turns throughout, and the printout is told as not taken, the service not answering, naming that printer.
TEST_F(SilentServiceTest, AnotherPrinterChosenAfterTheServiceHungAndTheHandOverKeepTheWindowsRepainting) {
    QString why;
    const std::unique_ptr<PrivatePrintService> service = PrivatePrintService::start("Tavorindela_Test", &why);
    if (!service) GTEST_SKIP() << why.toStdString();
    const QString second = QStringLiteral("Tavorindela_Second");
    ASSERT_TRUE(service->addQueue(second)) << service->log().toStdString();
    platform.realPrintService = true;
    PrintDialogUser user(second, QString(), [&] { EXPECT_TRUE(service->pause()); });
    const Printed printed = print(user);
    ASSERT_TRUE(service->resume());
    EXPECT_TRUE(printed.offered.contains(service->queue()));
    EXPECT_TRUE(printed.offered.contains(second));
    expectOneMessage(printerErrorText(486, second), 16);
    EXPECT_LT(printed.longestPause, LongestPause.count());
    EXPECT_LT(printed.handOverPause, HandOverPause.count());
}

} // namespace
