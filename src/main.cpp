#include "core/app_context.h"
#include "core/application.h"
#include "core/form_mdi.h"
#include "platform/qt_platform.h"
#include "platform/unattended_platform.h"
#include "window_factories.h"

#include <QApplication>
#include <QScreen>
#include <csignal>
#include <memory>

int main(int argc, char** argv) {
    Application app(argc, argv);
    std::unique_ptr<Platform> platform;
    if (qEnvironmentVariable("TAVORINDELA_UNATTENDED") == QLatin1String("1"))
        platform = std::make_unique<UnattendedPlatform>();
    else
        platform = std::make_unique<QtPlatform>();
    app.setPlatform(platform.get());
    AppContext ctx(*platform, windowFactories());
    app.setErrorText([&ctx](int number) { return ctx.formBasesDatos.errorMessage(number); });
    // Test seams: the program dies, as if killed, or stands still until it is let go on or killed, when the
    // recovery of its catalogue reaches the step of this number (Recovery::Step); the lock that keeps a second
    // copy out fails with this errno value, as on a file system that cannot lock.
    bool stopGiven = false, pauseGiven = false, lockFaultGiven = false;
    const int stopAt = qEnvironmentVariableIntValue("TAVORINDELA_STOP_RECOVERY_AT", &stopGiven);
    const int pauseAt = qEnvironmentVariableIntValue("TAVORINDELA_PAUSE_RECOVERY_AT", &pauseGiven);
    const int lockFault = qEnvironmentVariableIntValue("TAVORINDELA_LOCK_FAULT", &lockFaultGiven);
    if (stopGiven || pauseGiven)
        ctx.db.recoverySeams.reached = [=](Recovery::Step step) {
            if (stopGiven && static_cast<int>(step) == stopAt) std::raise(SIGKILL);
            if (pauseGiven && static_cast<int>(step) == pauseAt) std::raise(SIGSTOP);
        };
    if (lockFaultGiven) ctx.db.lockFault = [lockFault] { return lockFault; };
    FormMdi mdi(ctx);
    if (!mdi.MDIForm_Load(QCoreApplication::applicationDirPath())) {
        app.setErrorText({});
        app.setPlatform(nullptr);
        return 1;
    }
    // Without a window manager to maximise it, the window still fills the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) mdi.setGeometry(screen->availableGeometry());
    mdi.showMaximized();
    const int status = app.exec();
    // The context and the platform go before the application object.
    app.setErrorText({});
    app.setPlatform(nullptr);
    return status;
}
