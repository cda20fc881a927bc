// The program closed (its window's close button, Alt+F4, the window manager's close) while Print waits on a
// print service that says nothing, or that answers the job with interim heads ("100 Continue") and nothing
// else: the close is kept, and once the wait ends the program closes as a close does, with its compaction
// question; a Print whose printer was still being asked for ends its wait at once, opens no dialog and tells
// nothing. A click on the navigation strip made during such a wait is done once it ends.
#include "core/form_mdi.h"
#include "list/list_fixture.h"
#include "platform/long_work.h"
#include "printing/printed_list.h"
#include "support/silent_print_service.h"
#include "support/user_close.h"

#include <QElapsedTimer>
#include <QTabBar>
#include <QTimer>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

class CloseDuringPrintTest : public ListTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        if (HasFatalFailure()) return;
        seedComposers(3);
        platform.printServiceSilence = Bound;
    }
    // The program as it starts on the catalogue of three Composers, in its main window: their List - Print
    // window open, the surnames chosen.
    void start() {
        mdi.reset();
        ctx.reset();
        ctx = std::make_unique<AppContext>(platform, windowFactories());
        mdi = std::make_unique<FormMdi>(*ctx);
        ASSERT_TRUE(mdi->MDIForm_Load(catalogue.folder()));
        mdi->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mdi.get(), HangWatchMs));
        startStrip();
        open(22);
        listFields(22, {"Surname"});
    }
    QStringList told() {
        QStringList texts;
        for (const auto& m : takeMessages())
            texts << m.text;
        return texts;
    }
    void TearDown() override {
        cupsSetServer(nullptr);
        mdi.reset();
        ListTest::TearDown();
    }

    static constexpr std::chrono::milliseconds Bound{2000};
    std::unique_ptr<FormMdi> mdi;
};

TEST_F(CloseDuringPrintTest, ACloseDuringAWaitOnTheServiceClosesTheProgramOnceTheWaitEnds) {
    const QString compact = "COMPACT the Database?\r\rRecommended.";
    const struct Case {
        const char* name;
        SilentPrintService::Answers answers;
        bool handOver; // else the close comes while the printer is asked for, before the dialog
        // Before the dialog, past the service's watchdog: a wait not ended by the close outlasts it.
        std::chrono::milliseconds bound;
        QStringList told;
    } cases[] = {
        {"while the printer is asked for",
         SilentPrintService::Answers::Nothing,
         false,
         2 * HangWatch,
         {compact}},
        {"while the printout is handed over",
         SilentPrintService::Answers::UnknownQueue,
         true,
         Bound,
         {printerErrorText(486, "Office Laser"), compact}},
        {"while the job's answer is heads without end",
         SilentPrintService::Answers::HeadsToTheJob,
         true,
         Bound,
         {printerErrorText(486, "Office Laser"), compact}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start();
        ASSERT_FALSE(HasFatalFailure());
        SilentPrintService service(k.answers);
        ASSERT_TRUE(service.listening());
        platform.printServiceSilence = k.bound;
        bool keptDuringTheWait = false;
        const auto closeSoon = [&] {
            QTimer::singleShot(0, mdi.get(), [&] {
                keptDuringTheWait =
                    !closeAsTheUserDoes(mdi.get()) && LongWork::closeAsked() && mdi->isVisible();
            });
        };
        if (k.handOver) {
            platform.realPrintService = true;
            platform.printPrinter = "Office Laser";
            window(22).printout()->openPrinter = [&] {
                std::shared_ptr<PrintSurface> printer = openSystemPrinter(*ctx);
                cupsSetServer(service.address().constData());
                closeSoon();
                return printer;
            };
        } else {
            cupsSetServer(service.address().constData());
            closeSoon();
        }
        platform.printAnswers = {true};
        platform.answers = {MsgAnswer::No};
        QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
        QElapsedTimer since;
        since.start();
        while (mdi->isVisible() && since.elapsed() < HangWatchMs)
            QTest::qWait(10);
        EXPECT_TRUE(keptDuringTheWait);
        EXPECT_FALSE(mdi->isVisible());
        EXPECT_EQ(told(), k.told);
        // The print dialog opened only where the printout went on.
        EXPECT_EQ(platform.printAnswers.size(), k.handOver ? 0u : 1u);
        EXPECT_FALSE(service.watchdogFired());
        cupsSetServer(nullptr);
    }
}

// A click on the strip's tab of another kind while the hand-over waits on a service that answers the job with
// heads of "100 Continue" only, one every 100 ms: kept during the wait, which ends the bound after the answer
// began, and done once the user was told: the window it asks for is shown.
TEST_F(CloseDuringPrintTest, AClickOnTheStripDuringAnAnswerOfInterimHeadsIsDoneOnceTheWaitEnds) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    SilentPrintService service(SilentPrintService::Answers::HeadsToTheJob);
    ASSERT_TRUE(service.listening());
    const int works = windowNumber(1, Family::ListPrint, 1);
    QTabBar* kinds = s().TabReg1Listar->bar();
    int shownWhenTold = -1;
    platform.whenShown = [&](const ScriptedPlatform::Message&) { shownWhenTold = ctx->VentanaMostrandose; };
    platform.realPrintService = true;
    platform.printPrinter = "Office Laser";
    window(22).printout()->openPrinter = [&] {
        std::shared_ptr<PrintSurface> printer = openSystemPrinter(*ctx);
        cupsSetServer(service.address().constData());
        // Once the service has the job: the click comes during the wait on its answer.
        service.whenConnected(
            mdi.get(), [&] { QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->tabRect(1).center()); });
        return printer;
    };
    platform.printAnswers = {true};
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    QElapsedTimer since;
    since.start();
    while (ctx->VentanaMostrandose != works && since.elapsed() < HangWatchMs)
        QTest::qWait(10);
    platform.whenShown = nullptr;
    EXPECT_EQ(told(), QStringList{printerErrorText(486, "Office Laser")});
    EXPECT_EQ(shownWhenTold, 22);
    EXPECT_EQ(ctx->VentanaMostrandose, works);
    EXPECT_EQ(service.operations(), std::vector<std::vector<int>>{{SilentPrintService::CreateJob}});
    EXPECT_FALSE(service.watchdogFired());
    cupsSetServer(nullptr);
}

} // namespace
