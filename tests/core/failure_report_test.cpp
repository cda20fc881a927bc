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

TEST_F(FailureReportTest, AClickTellsItsFirstFailureOnly) {
    struct Case {
        const char* name;
        std::function<void(FailureReportTest&)> handler;
        QStringList told;
    } cases[] = {
        {"two failures",
         [](FailureReportTest& t) {
             t.fail("A");
             t.fail("B");
         },
         {"A"}},
        {"a load after the click's failure",
         [](FailureReportTest& t) {
             t.fail("A");
             t.loadFailing("B");
         },
         {"A"}},
        {"the load's failure first",
         [](FailureReportTest& t) {
             t.loadFailing("A");
             t.fail("B");
         },
         {"A"}},
        {"two loads",
         [](FailureReportTest& t) {
             t.loadFailing("A");
             t.loadFailing("B");
         },
         {"A"}},
        // A question is no failure: the failure after it is still the click's first.
        {"a question, then failures",
         [](FailureReportTest& t) {
             t.question("Q");
             t.fail("A");
             t.fail("B");
         },
         {"Q", "A"}},
        {"no failure", [](FailureReportTest&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.messages.clear();
        window.onFirst = [&] { c.handler(*this); };
        click(window.first);
        EXPECT_EQ(platform.texts(), c.told);
        for (const auto& m : platform.messages)
            EXPECT_EQ(m.style, m.text == "Q" ? MsgStyle::YesNo | MsgStyle::Question : MsgStyle::Critical);
        // The next click is another action, told again.
        platform.messages.clear();
        click(window.first);
        EXPECT_EQ(platform.texts(), c.told);
    }
}

TEST_F(FailureReportTest, AClickWhileAMessageWaitsIsAnActionOfItsOwn) {
    window.onSecond = [this] {
        fail("second's A");
        fail("second's B");
    };
    // The click comes while the first click's failure is told: it tells its own first failure, and the
    // first click's later failures are still dropped.
    window.onFirst = [this] {
        platform.whileShown = [this] { click(window.second); };
        fail("first's A");
        fail("first's B");
        loadFailing("first's C");
    };
    click(window.first);
    EXPECT_EQ(platform.texts(), QStringList({"first's A", "second's A"}));

    // The click comes while a question waits, before the first click failed: each tells its own first
    // failure.
    platform.messages.clear();
    window.onFirst = [this] {
        platform.whileShown = [this] { click(window.second); };
        question("Q");
        fail("first's A");
        fail("first's B");
    };
    click(window.first);
    EXPECT_EQ(platform.texts(), QStringList({"Q", "second's A", "first's A"}));
}

TEST_F(FailureReportTest, AnEventTheLoopDeliversIsAnAction) {
    Posted object;
    object.step = [this] {
        fail("A");
        loadFailing("B");
    };
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&object, QEvent::User);
    EXPECT_EQ(platform.texts(), QStringList({"A"}));
}

// A step run on its own, in no action, has nobody to share its report with: each failure is told.
TEST_F(FailureReportTest, OutsideAnyActionEachFailureIsTold) {
    fail("A");
    fail("B");
    loadFailing("C");
    loadFailing("D");
    EXPECT_EQ(platform.texts(), QStringList({"A", "B", "C", "D"}));
}

} // namespace
