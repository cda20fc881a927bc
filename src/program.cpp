#include "program.h"

#include "core/app_context.h"
#include "core/application.h"
#include "core/form_mdi.h"
#include "pictures/picture_file.h"
#include "platform/qt_platform.h"
#include "platform/unattended_platform.h"
#include "window_factories.h"

#include <QApplication>
#include <QScreen>
#include <memory>

int runProgram(int argc, char** argv, const std::function<void(Database&)>& prepare) {
    Application app(argc, argv);
    std::unique_ptr<Platform> platform;
    if (qEnvironmentVariable("TAVORINDELA_UNATTENDED") == QLatin1String("1"))
        platform = std::make_unique<UnattendedPlatform>();
    else
        platform = std::make_unique<QtPlatform>();
    app.setPlatform(platform.get());
    AppContext ctx(*platform, windowFactories());
    app.setErrorText([&ctx](int number) { return ctx.formBasesDatos.errorMessage(number); });
    if (prepare) prepare(ctx.db);
    FormMdi mdi(ctx);
    if (!mdi.MDIForm_Load(QCoreApplication::applicationDirPath())) {
        app.setErrorText({});
        app.setPlatform(nullptr);
        return 1;
    }
    // Without a window manager to maximise it, the window still fills the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) mdi.setGeometry(screen->availableGeometry());
    mdi.showMaximized();
    // The picture readers start while the user looks at the main window.
    PictureFile::startReaders();
    const int status = app.exec();
    // The context and the platform go before the application object.
    app.setErrorText({});
    app.setPlatform(nullptr);
    return status;
}
