#include "application.h"

#include "core/failure_report.h"
#include "data/errors.h"
#include "data/sentences.h"
#include "platform/focus.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <new>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    showKeyboardFocus();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // What the event sets off is one action, whose failures are told once; the user's input is always an
    // action of its own, also when it comes in the modal loop of another action's message.
    const FailureReport action =
        event->isInputEvent() ? FailureReport(FailureReport::OwnAction) : FailureReport();
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        endAfter(errorText_ ? errorText_(e.number())
                            : Sentences::program(Sentences::Program::ErrorNumber).arg(e.number()));
    } catch (const std::bad_alloc&) {
        endAfter(Sentences::program(Sentences::Program::OutOfMemory));
    } catch (const std::exception& e) {
        // The exception's own words are for whoever debugs the program, not for its user.
        std::fprintf(stderr, "tavorindela: unexpected exception: %s\n", e.what());
        endAfter(Sentences::program(Sentences::Program::UnexpectedFailure));
    }
    return false;
}

void Application::endAfter(const QString& error) {
    if (platform_)
        platform_->MsgBox(error + Sentences::program(Sentences::Program::ClosesAfterError),
                          MsgStyle::Critical);
    exit(EXIT_FAILURE);
}
