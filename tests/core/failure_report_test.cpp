// A failure is told once for each thing the user does: the first failure of a click is told, the rest are
// dropped, and a click that comes while a message waits in its modal loop is an action of its own.
#include "core/failure_report.h"
#include "platform/scripted_platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// A message box whose modal loop lets the user act while it waits: whileShown runs inside the first
// message shown after it is set, as the user's click would.
class WaitingPlatform : public ScriptedPlatform {
  public:
    std::function<void()> whileShown;
    int MsgBox(const QString& prompt, int style) override {
        const int answer = ScriptedPlatform::MsgBox(prompt, style);
        if (auto during = std::exchange(whileShown, {})) during();
        return answer;
    }
    QStringList texts() const {
        QStringList out;
        for (const Message& m : messages)
            out << m.text;
        return out;
    }
};

// Two buttons whose handlers run what a case gives them.
class Buttons : public QWidget {
  public:
    Buttons() {
        auto* layout = new QVBoxLayout(this);
        for (QPushButton** b : {&first, &second}) {
            *b = new QPushButton(this);
            layout->addWidget(*b);
        }
        connect(first, &QPushButton::clicked, this, [this] { onFirst(); });
        connect(second, &QPushButton::clicked, this, [this] { onSecond(); });
        show();
    }
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    std::function<void()> onFirst = [] {};
    std::function<void()> onSecond = [] {};
};

// An object whose posted event runs a step, as a timer or a queued call does.
class Posted : public QObject {
  public:
    std::function<void()> step;

  protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        step();
        return true;
    }
};

class FailureReportTest : public ::testing::Test {
  public:
    void fail(const QString& what) { FailureReport::tell(platform, what); }
    // A step that opens its own report, as a window's load procedure does.
    void loadFailing(const QString& what) {
        const FailureReport load;
        fail(what);
    }
    void question(const QString& what) { platform.MsgBox(what, MsgStyle::YesNo | MsgStyle::Question); }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    WaitingPlatform platform;
    Buttons window;
};

// How a case's steps reach the program: in a click's handler, in an event the loop delivers, or called
// on their own, in no action.
enum class Delivery { Click, PostedEvent, NoAction };

TEST_F(FailureReportTest, EachActionTellsItsFirstFailureOnly) {
    // The second button's handler, for the clicks that come while a message of the first click waits.
    const auto secondFails = [](FailureReportTest& t) {
        t.window.onSecond = [&t] {
            t.fail("second's A");
            t.fail("second's B");
        };
        t.platform.whileShown = [&t] { t.click(t.window.second); };
    };
    struct Case {
        const char* name;
        Delivery delivery;
        std::function<void(FailureReportTest&)> steps;
        QStringList told;
    } cases[] = {
        {"two failures",
         Delivery::Click,
         [](FailureReportTest& t) {
             t.fail("A");
             t.fail("B");
         },
         {"A"}},
        {"a load after the click's failure",
         Delivery::Click,
         [](FailureReportTest& t) {
             t.fail("A");
             t.loadFailing("B");
         },
         {"A"}},
        {"the load's failure first",
         Delivery::Click,
         [](FailureReportTest& t) {
             t.loadFailing("A");
             t.fail("B");
         },
         {"A"}},
        {"two loads",
         Delivery::Click,
         [](FailureReportTest& t) {
             t.loadFailing("A");
             t.loadFailing("B");
         },
         {"A"}},
        // A question is no failure: the failure after it is still the click's first.
        {"a question, then failures",
         Delivery::Click,
         [](FailureReportTest& t) {
             t.question("Q");
             t.fail("A");
             t.fail("B");
         },
         {"Q", "A"}},
        {"no failure", Delivery::Click, [](FailureReportTest&) {}, {}},
        // The click comes while the first click's failure is told: it tells its own first failure, and the
        // first click's later failures are still dropped.
        {"a click while a failure's message waits",
         Delivery::Click,
         [secondFails](FailureReportTest& t) {
             secondFails(t);
             t.fail("first's A");
             t.fail("first's B");
             t.loadFailing("first's C");
         },
         {"first's A", "second's A"}},
        // The click comes while a question waits, before the first click failed: each tells its own first
        // failure.
        {"a click while a question waits",
         Delivery::Click,
         [secondFails](FailureReportTest& t) {
             secondFails(t);
             t.question("Q");
             t.fail("first's A");
             t.fail("first's B");
         },
         {"Q", "second's A", "first's A"}},
        {"an event the loop delivers",
         Delivery::PostedEvent,
         [](FailureReportTest& t) {
             t.fail("A");
             t.loadFailing("B");
         },
         {"A"}},
        // A step run on its own, in no action, has nobody to share its report with: each failure is told.
        {"outside any action",
         Delivery::NoAction,
         [](FailureReportTest& t) {
             t.fail("A");
             t.fail("B");
             t.loadFailing("C");
             t.loadFailing("D");
         },
         {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto deliver = [&] {
            switch (c.delivery) {
            case Delivery::Click:
                window.onFirst = [&] { c.steps(*this); };
                click(window.first);
                break;
            case Delivery::PostedEvent: {
                Posted object;
                object.step = [&] { c.steps(*this); };
                QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
                QCoreApplication::sendPostedEvents(&object, QEvent::User);
                break;
            }
            case Delivery::NoAction:
                c.steps(*this);
                break;
            }
        };
        platform.messages.clear();
        deliver();
        EXPECT_EQ(platform.texts(), c.told);
        for (const auto& m : platform.messages)
            EXPECT_EQ(m.style, m.text == "Q" ? MsgStyle::YesNo | MsgStyle::Question : MsgStyle::Critical);
        // The next one is another action, told again.
        platform.messages.clear();
        deliver();
        EXPECT_EQ(platform.texts(), c.told);
    }
}

// Reports close in the reverse order of their opening; one closed while a report opened after it is still
// open would leave the chain pointing at a closed report, and ends the program at once.
TEST_F(FailureReportTest, AReportClosedOutOfOrderEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto outer = std::make_unique<FailureReport>();
            const FailureReport inner;
            outer.reset();
        },
        "reports must close in the reverse order");
    // In order, nothing happens; and a report closed inside a message's modal loop is in order too.
    platform.whileShown = [this] { loadFailing("during"); };
    {
        auto outer = std::make_unique<FailureReport>();
        {
            const FailureReport inner;
            fail("A");
        }
        outer.reset();
    }
    EXPECT_EQ(platform.texts(), QStringList({"A", "during"}));
}

} // namespace
