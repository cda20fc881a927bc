#include "core/application.h"
#include "data/errors.h"
#include "platform/scripted_platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace {

class Throwing : public QObject {
  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw DbError(3021, "No current record.");
        return QObject::event(e);
    }
};

TEST(ApplicationTest, AnErrorEscapingAHandlerIsReportedAndTheProgramGoesOn) {
    auto* app = dynamic_cast<Application*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    ScriptedPlatform platform;
    app->setPlatform(&platform);
    Throwing object;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&object, &event);
    app->setPlatform(nullptr);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "Has occurred Error: 3021");
    EXPECT_EQ(platform.messages[0].style, 16);
}

} // namespace
