// Renders windows of the program offscreen to PNG files, as the user sees them beside the strip.
//   window_shot [--catalogue <folder>] [--tabs] [--crop] [--width <pixels>] [--palette] [--map]
//               <number> <out.png> [<number> <out.png> ...]
// The catalogue folder (default: a fresh empty catalogue) must hold "DataVQ.mdb"; it is used as is.
// Kind windows get their load procedure called, as the strip does. Used for the help pages'
// pictures and to review every window.
//   --tabs     open each window through the strip's tabs, so that the strip shows where it is
//   --crop     only the window and the strip beside it (the start-up window alone)
//   --width    scale the picture to that many pixels wide
//   --palette  at most 256 colours, for small files
//   --listed   a List - Print window opens as after "List" with every item of its field list chosen
//   --map      also write <out>.map: "size <w> <h>", then "<name> <left> <top> <width> <height>" for
//              every named control shown and every tab of the strip's visible tab strips, in twips of
//              the picture before scaling
#include "core/app_context.h"
#include "core/form_mdi.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/kinds.h"
#include "data/schema.h"
#include "platform/scripted_platform.h"
#include "platform/tab_strip.h"
#include "platform/units.h"
#include "window_factories.h"
#include "windows/list/list_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

struct Options {
    bool tabs = false;
    bool crop = false;
    int width = 0;
    bool palette = false;
    bool map = false;
    bool listed = false;
};

// The help chapter (tab of TabAyuda) of a help page.
int helpChapter(int number) {
    if (number == 58) return 0;
    if (number <= 61) return 1;
    if (number == 62) return 2;
    if (number <= 65) return 3;
    return 4;
}

void openThroughTabs(AppContext& ctx, int number) {
    FormSolapas& s = ctx.formSolapas();
    if (number == 0) {
        s.OcultarFormulario();
        s.MostrarFormulario(0);
        return;
    }
    if (!s.isLoaded()) { // as the start-up window's click does
        s.OcultarFormulario();
        s.MostrarFormulario(15);
        ctx.registry().window(15).CargaReg();
    }
    KindWindow k;
    if (kindWindow(number, &k)) {
        TabStrip* const kinds1[] = {s.TabReg1Anadir, s.TabReg1Seleccionar, s.TabReg1Mostrar, s.TabReg1Listar};
        TabStrip* const kinds2[] = {s.TabReg2Anadir, s.TabReg2Seleccionar, s.TabReg2Mostrar, s.TabReg2Listar};
        s.TabNivel1->setTab(k.group - 1);
        (k.group == 1 ? s.TabRegistros1 : s.TabRegistros2)->setTab(k.mode);
        (k.group == 1 ? kinds1 : kinds2)[k.mode]->setTab(k.tabIndex);
    } else if (number == 57) {
        s.TabNivel1->setTab(2);
    } else if (number == 68) {
        s.TabNivel1->setTab(4);
    } else if (number >= 58 && number <= 67) {
        s.TabNivel1->setTab(3);
        s.TabAyuda->setTab(helpChapter(number));
    }
    if (ctx.VentanaMostrandose == number) return;
    // Tabs already chosen raise nothing; open the window directly.
    s.OcultarFormulario();
    s.MostrarFormulario(number);
    if (kindWindow(number, &k)) ctx.registry().window(number).CargaReg();
}

void writeMap(const QString& path, QWidget* area, const QRect& crop, const QList<QWidget*>& roots) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&f);
    const auto twips = [](double px) { return QString::number(pixelsToTwips(static_cast<int>(px))); };
    const auto line = [&](const QString& name, QRect r) {
        r.translate(-crop.topLeft());
        out << name << ' ' << twips(r.x()) << ' ' << twips(r.y()) << ' ' << twips(r.width()) << ' '
            << twips(r.height()) << '\n';
    };
    out << "size " << twips(crop.width()) << ' ' << twips(crop.height()) << '\n';
    for (QWidget* root : roots) {
        if (!root || !root->isVisible()) continue;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !w->isVisibleTo(area)) continue;
            line(name, QRect(w->mapTo(area, QPoint(0, 0)), w->size()));
            if (auto* strip = qobject_cast<TabStrip*>(w))
                for (int i = 0; i < strip->count(); ++i) {
                    const QRect tab = strip->bar()->tabRect(i);
                    line(QStringLiteral("%1:%2").arg(name).arg(i),
                         QRect(strip->bar()->mapTo(area, tab.topLeft()), tab.size()));
                }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTemporaryDir temp;
    QString folder = temp.path();
    bool ownCatalogue = true;
    Options opt;
    while (!args.isEmpty() && args.front().startsWith(QLatin1String("--"))) {
        const QString o = args.takeFirst();
        if (o == "--catalogue" && !args.isEmpty()) {
            folder = args.takeFirst();
            ownCatalogue = false;
        } else if (o == "--tabs") {
            opt.tabs = true;
        } else if (o == "--crop") {
            opt.crop = true;
        } else if (o == "--width" && !args.isEmpty()) {
            opt.width = args.takeFirst().toInt();
        } else if (o == "--palette") {
            opt.palette = true;
        } else if (o == "--map") {
            opt.map = true;
        } else if (o == "--listed") {
            opt.listed = true;
        } else {
            args.clear();
        }
    }
    if (args.isEmpty() || args.size() % 2 != 0) {
        std::fprintf(stderr, "usage: window_shot [--catalogue <folder>] [--tabs] [--crop] [--width <pixels>] "
                             "[--palette] [--map] [--listed] <number> <out.png> ...\n");
        return 2;
    }
    if (ownCatalogue) Schema::createEmptyDatabase(QDir(folder).filePath("DataVQ.mdb"));
    ScriptedPlatform platform;
    AppContext ctx(platform, windowFactories());
    FormMdi mdi(ctx);
    mdi.resize(792, 573); // the designed inner area, 11880 x 8595 twips
    if (!mdi.MDIForm_Load(folder)) {
        std::fprintf(stderr, "cannot open the catalogue in %s\n", qPrintable(folder));
        return 1;
    }
    mdi.show();
    for (int i = 0; i < args.size(); i += 2) {
        const int number = args[i].toInt();
        FormSolapas& strip = ctx.formSolapas();
        KindWindow listed;
        if (opt.listed && kindWindow(number, &listed) && listed.mode == 3) {
            auto& chosen = ctx.module1.CamposElegidos(Kinds::byTab(listed.group, listed.tabIndex).table);
            std::fill(chosen.begin(), chosen.end(), true);
        }
        if (opt.tabs) {
            openThroughTabs(ctx, number);
        } else {
            strip.OcultarFormulario();
            strip.MostrarFormulario(number);
            KindWindow k;
            if (kindWindow(number, &k)) ctx.registry().window(number).CargaReg();
        }
        QApplication::processEvents();
        // A List - Print window's thumbnails are decoded on other threads: the picture shows them.
        if (auto* list = number >= 0 && number <= 68
                             ? dynamic_cast<ListWindow*>(&ctx.registry().window(number))
                             : nullptr)
            while (!list->thumbnails().idle())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QWidget* area = mdi.clientArea();
        QRect crop = area->rect();
        QList<QWidget*> roots;
        if (number >= 0 && number <= 68 && ctx.registry().window(number).isLoaded()) {
            roots << ctx.registry().window(number).root();
            if (number != 0) roots << strip.root();
            if (opt.crop) {
                crop = QRect();
                for (QWidget* r : roots)
                    if (r) crop |= r->geometry();
            }
        }
        QImage shot = area->grab(crop).toImage();
        if (opt.width > 0) shot = shot.scaledToWidth(opt.width, Qt::SmoothTransformation);
        if (opt.palette) shot = shot.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        const QString out = args[i + 1];
        if (!shot.save(out)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
            return 1;
        }
        if (opt.map) {
            QString mapPath = out;
            if (mapPath.endsWith(QLatin1String(".png"))) mapPath.chop(4);
            writeMap(mapPath + ".map", area, crop, roots);
        }
    }
    return 0;
}
