#include "core/application.h"
#include "data/errors.h"
#include "platform/scripted_platform.h"
#include "support/hang_watch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Throwing : public QObject {
  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw DbError(3021, "No current record.");
        return QObject::event(e);
    }
};

TEST(ApplicationTest, AnErrorEscapingAHandlerIsReportedAndEndsTheEventLoop) {
    auto* app = dynamic_cast<Application*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    ScriptedPlatform platform;
    app->setPlatform(&platform);
    Throwing object;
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
    EXPECT_EQ(platform.messages[0].text,
              "Has occurred Error: 3021\r\rThe program cannot go on safely after this "
              "error and closes.");
    EXPECT_EQ(platform.messages[0].style, 16);
}

} // namespace
