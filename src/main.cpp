#include "core/app_context.h"
#include "platform/qt_platform.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtPlatform platform;
    AppContext ctx(platform);
    const QString folder = QCoreApplication::applicationDirPath();
    ctx.PathBaseDatos = folder;
    if (!QFileInfo::exists(ctx.databasePath())) {
        platform.MsgBox(QStringLiteral("Not Found: ") + ctx.databasePath(), 16);
        return 1;
    }
    const QString error = ctx.openCatalogue(folder);
    if (!error.isEmpty()) {
        platform.MsgBox(error, 16);
        return 1;
    }
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("  Brenquil   - Tavorindela -"));
    w.showMaximized();
    return app.exec();
}
