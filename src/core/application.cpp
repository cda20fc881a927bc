#include "application.h"

#include "data/errors.h"
#include "platform/platform.h"

#include <cstdio>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        if (platform_)
            platform_->MsgBox(errorText_ ? errorText_(e.number())
                                         : QStringLiteral("Has occurred Error: %1").arg(e.number()),
                              MsgStyle::Critical);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (platform_)
            platform_->MsgBox(QStringLiteral("Has occurred Error: %1").arg(QString::fromLocal8Bit(e.what())),
                              MsgStyle::Critical);
    }
    return false;
}
