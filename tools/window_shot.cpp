// Renders windows of the program offscreen to PNG files, as the user sees them beside the strip.
//   window_shot [--catalogue <folder>] <number> <out.png> [<number> <out.png> ...]
// The catalogue folder (default: a fresh empty catalogue) must hold "DataVQ.mdb"; it is used as is.
// Kind windows get their load procedure called, as the strip does. Used for the help pages'
// pictures and to review every window.
#include "core/app_context.h"
#include "core/form_mdi.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/schema.h"
#include "platform/scripted_platform.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTemporaryDir temp;
    QString folder = temp.path();
    if (args.size() >= 2 && args[0] == "--catalogue") {
        folder = args[1];
        args = args.mid(2);
    } else {
        Schema::createEmptyDatabase(QDir(folder).filePath("DataVQ.mdb"));
    }
    if (args.isEmpty() || args.size() % 2 != 0) {
        std::fprintf(stderr, "usage: window_shot [--catalogue <folder>] <number> <out.png> ...\n");
        return 2;
    }
    ScriptedPlatform platform;
    AppContext ctx(platform);
    FormMdi mdi(ctx);
    mdi.resize(792, 573);  // the designed inner area, 11880 x 8595 twips
    if (!mdi.MDIForm_Load(folder)) {
        std::fprintf(stderr, "cannot open the catalogue in %s\n", qPrintable(folder));
        return 1;
    }
    mdi.show();
    for (int i = 0; i < args.size(); i += 2) {
        const int number = args[i].toInt();
        FormSolapas& strip = ctx.formSolapas();
        strip.OcultarFormulario();
        strip.MostrarFormulario(number);
        KindWindow k;
        if (kindWindow(number, &k)) ctx.registry().window(number).CargaReg();
        QApplication::processEvents();
        if (!mdi.clientArea()->grab().save(args[i + 1])) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args[i + 1]));
            return 1;
        }
    }
    return 0;
}
