#include "core/application.h"
#include "data/errors.h"
#include "platform/scripted_platform.h"
#include "support/hang_watch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace {

class Throwing : public QObject {
  public:
    explicit Throwing(std::function<void()> thrower) : thrower_(std::move(thrower)) {}

  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) thrower_();
        return QObject::event(e);
    }

  private:
    std::function<void()> thrower_;
};

// What escapes a handler ends the program, told in a sentence of the program's own: a database error by its
// number, running out of memory as such, and any other failure without the exception's own words.
TEST(ApplicationTest, AnErrorEscapingAHandlerIsReportedAndEndsTheEventLoop) {
    const QString closes = "\r\rThe program cannot go on safely after this error and closes.";
    const struct {
        const char* name;
        std::function<void()> thrower;
        QString told;
    } cases[] = {
        {"a database error", [] { throw DbError(3021, "No current record."); }, "Has occurred Error: 3021"},
        {"no memory", [] { throw std::bad_alloc(); },
         "The program ran out of memory, so what it was doing was not finished. Close other programs before "
         "you start it again."},
        {"a failure of its own", [] { throw std::runtime_error("vector::_M_range_check: __n (which is 7)"); },
         "The program met a failure of its own that it cannot put right, so what it was doing was not "
         "finished."},
    };
    auto* app = dynamic_cast<Application*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform platform;
        app->setPlatform(&platform);
        Throwing object(c.thrower);
        QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
        // Should the loop go on, it is ended after a while with a status that says so.
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        later.start(HangWatchMs);
        const int status = QCoreApplication::exec();
        app->setPlatform(nullptr);
        EXPECT_EQ(status, EXIT_FAILURE);
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].text, c.told + closes);
        EXPECT_EQ(platform.messages[0].style, 16);
    }
}

} // namespace
