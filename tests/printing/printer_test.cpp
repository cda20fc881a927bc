// The Composer's List - Print window printing to a printer chosen in the print setup dialog: the list is made
// as a PDF and handed to the print service, whose answer is checked. A printout the service did not take is
// told with the printer's name and why, nothing of it left behind; one it took carries the list's name and
// the printer's chosen settings. First through the platform's seam (a printer of a name, the service's answer
// scripted), then through a print service of the test's own where this machine has one, and through one that
// takes the connection and says nothing.
#include "list/list_fixture.h"
#include "printing/printed_list.h"
#include "printing/qt_print_surface.h"
#include "support/pdf_reading.h"
#include "support/print_service.h"
#include "support/silent_print_service.h"

#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <gtest/gtest.h>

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
};

TEST_F(PrinterTest, APrintoutTheServiceDidNotTakeIsToldWithThePrinterAndWhy) {
    composers();
    const struct Case {
        PrintServiceAnswer answer;
        int number;
    } cases[] = {
        {PrintServiceAnswer::NotAccepting, 483}, {PrintServiceAnswer::UnknownPrinter, 484},
        {PrintServiceAnswer::NotAllowed, 485},   {PrintServiceAnswer::Unreachable, 486},
        {PrintServiceAnswer::Refused, 487},      {PrintServiceAnswer::DocumentUnreadable, 488},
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

// A print service that takes the connection and says nothing, from the start or once it has made the job:
// the printout is told as not taken, the service not answering, once it has been silent for the bound (made
// short here); the windows repaint while it is waited for; a job it made is cancelled on a connection of its
// own.
TEST_F(PrinterTest, APrintServiceThatFallsSilentIsToldAsNotAnsweringWhileTheWindowsRepaint) {
    composers();
    ctx->clientArea()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctx->clientArea(), HangWatchMs));
    using Service = SilentPrintService;
    const struct Case {
        const char* name;
        Service::Answers answers;
        std::vector<std::vector<int>> asked; // connection by connection
    } cases[] = {
        {"silent from the start", Service::Answers::Nothing, {{Service::CreateJob}}},
        {"silent once the job is made",
         Service::Answers::CreateJob,
         {{Service::CreateJob, Service::SendDocument}, {Service::CancelJob}}},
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
            seen << (handingOver() ? "connected" : "connected after the hand-over");
            button->update();
        });
        button->installEventFilter(&paints);
        platform.whenShown = [&](const ScriptedPlatform::Message&) { seen << "told"; };
        // The service is chosen in the print dialog.
        window(22).printout()->openPrinter = [&] {
            std::shared_ptr<PrintSurface> printer = openSystemPrinter(*ctx);
            cupsSetServer(service.address().constData());
            return printer;
        };
        press();
        cupsSetServer(nullptr);
        platform.whenShown = nullptr;
        button->removeEventFilter(&paints);
        expectOneMessage(printerErrorText(486, "Office Laser"), 16);
        EXPECT_FALSE(service.watchdogFired());
        EXPECT_EQ(service.operations(), k.asked);
        QStringList expected;
        for (std::size_t connection = 0; connection < k.asked.size(); ++connection)
            expected << "connected"
                     << "painted";
        EXPECT_EQ(seen, expected << "told");
        ASSERT_EQ(platform.printouts.size(), 1u);
        expectGone(platform.printouts[0]);
    }
}

} // namespace
