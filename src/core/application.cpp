#include "application.h"

#include "core/failure_report.h"
#include "data/errors.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // What the event sets off is one action, whose failures are told once; the user's input is always an
    // action of its own, also when it comes in the modal loop of another action's message.
    const FailureReport action =
        event->isInputEvent() ? FailureReport(FailureReport::OwnAction) : FailureReport();
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        endAfter(errorText_ ? errorText_(e.number())
                            : QStringLiteral("Has occurred Error: %1").arg(e.number()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        endAfter(QStringLiteral("Has occurred Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return false;
}

void Application::endAfter(const QString& error) {
    if (platform_)
        platform_->MsgBox(
            error + QStringLiteral("\r\rThe program cannot go on safely after this error and closes."),
            MsgStyle::Critical);
    exit(EXIT_FAILURE);
}
