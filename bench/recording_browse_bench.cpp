// Browsing in the Show - Edit Recording window on a generated catalogue of 1,000,000 Recordings linked to
// 100,000 Composers, 200,000 Works, 50,000 Formats and 20,000 each of conductors, orchestras and performers
// (about a million rows in each relation table). One browse is a move of the scroll bar: the Recording read,
// its Composer, Work and Format panels filled by id, its conductors, orchestras and performers found
// through the relation tables, every linked kind's data control back on its whole table at its saved
// position. Measured in one run, in turns with its anchor:
//   - a browse to a Recording taken at random                                     (goal <= 20 ms)
//   - the same lookups in the stock sqlite3 shell (.timer on): the Recording row, its three linked rows,
//     its three sets of relation rows and their members                           (shown beside it)
// Usage: bench_recording_browse [folder]
//   folder  where DataVQ.mdb is, or is made (default /tmp/tavorindela-bench-recording-browse, kept between
//           runs: the catalogue takes a few minutes to write)
#include "bench_support.h"
#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "platform/scripted_platform.h"
#include "platform/tab_strip.h"
#include "platform/units.h"
#include "recording/show_recording_window.h"
#include "window_factories.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Rounds = 40;
constexpr double GoalMs = 20;
constexpr std::int64_t Recordings = 1000000;

bool generate(const QString& path) {
    std::printf("Writing a catalogue of %lld Recordings to %s (kept for later runs) ...\n",
                static_cast<long long>(Recordings), qPrintable(path));
    std::fflush(stdout);
    if (!bench::runGenerator({"--per-kind", "20000", "--kinds",
                              "Compositor,Obra,Director,Orquesta,Soporte,Interprete", "--count",
                              "Compositor=100000", "--count", "Obra=200000", "--count", "Soporte=50000",
                              "--recordings", QString::number(Recordings), "--quiet", path})) {
        std::fprintf(stderr, "the generator failed for %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The same lookups as a browse to Recording id, in the shell; the sum of its statements' real times.
double shellLookups(const QString& path, std::int64_t id, QString* failure) {
    const QString g = QString::number(id);
    QStringList q;
    q << "SELECT * FROM Grabacion WHERE IdGrabacion=" + g;
    q << "SELECT * FROM Compositor WHERE Id=(SELECT IdCompositor FROM Grabacion WHERE IdGrabacion=" + g + ")";
    q << "SELECT * FROM Obra WHERE Id=(SELECT IdObra FROM Grabacion WHERE IdGrabacion=" + g + ")";
    q << "SELECT * FROM Soporte WHERE Id=(SELECT IdSoporte FROM Grabacion WHERE IdGrabacion=" + g + ")";
    for (const char* t : {"RelacionDirector|Director|IdDirector", "RelacionOrquesta|Orquesta|IdOrquesta",
                          "RelacionInterprete|Interprete|IdInterprete"}) {
        const QStringList p = QString::fromLatin1(t).split('|');
        q << QStringLiteral("SELECT * FROM %1 WHERE IdGrabacion=%2").arg(p[0], g);
        q << QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT %2 FROM %3 WHERE IdGrabacion=%4)")
                 .arg(p[1], p[2], p[0], g);
    }
    return bench::shellRealTime(
        path, QStringLiteral(".timer on\n.output /dev/null\n") + q.join(QStringLiteral(";\n")) + ";\n",
        static_cast<int>(q.size()), failure);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral("/tmp/tavorindela-bench-recording-browse");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("DataVQ.mdb"));
    if (!QFileInfo::exists(path) && !generate(path)) return 1;

    ScriptedPlatform platform;
    AppContext ctx(platform, windowFactories());
    bench::openOrExit(ctx, folder);
    FormSolapas& strip = ctx.formSolapas();
    strip.MostrarFormulario(0);
    strip.OcultarFormulario();
    strip.MostrarFormulario(15);
    ctx.registry().window(15).CargaReg();
    strip.TabRegistros1->setTab(2);
    const double openMs = bench::secondsOf([&] { strip.TabReg1Mostrar->setTab(6); }) * 1e3;
    auto& w = dynamic_cast<FormReg1MosGrabacion&>(ctx.registry().window(21));
    if (!w.isLoaded() || !w.Bloqueado()) {
        std::fprintf(stderr, "the Show - Edit Recording window did not open in browse mode\n");
        return 1;
    }
    FormBasesDatos& f = ctx.formBasesDatos;
    const std::int64_t count = f.Data(Kinds::Grabacion).RecordCount();

    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> position(1, count);
    std::vector<double> program, shell;
    std::int64_t members = 0;
    for (int round = 0; round < Rounds; ++round) {
        const auto p = static_cast<int>(position(random));
        const auto t0 = bench::Clock::now();
        w.HScroll->setValue(p);
        const auto t1 = bench::Clock::now();
        if (f.state(Kinds::Grabacion).Posicion != p || !platform.messages.empty()) {
            std::fprintf(stderr, "the browse to %d failed: %s\n", p, qPrintable(platform.lastText()));
            return 1;
        }
        program.push_back(bench::secondsBetween(t0, t1));
        members += w.control<QTableWidget>(QStringLiteral("FlexInterpretes"))->rowCount();

        QString failure;
        const double s = shellLookups(
            path, static_cast<std::int64_t>(val(f.boundText(QStringLiteral("BDReg1GraId")))), &failure);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "sqlite3 shell: %s\n", qPrintable(failure));
            return 1;
        }
        shell.push_back(s);
    }
    std::printf("Catalogue: %lld Recordings, %lld Composers, %lld Works, %lld Formats; %d browses at random "
                "(%lld performers shown)\n",
                static_cast<long long>(count), static_cast<long long>(f.state(Kinds::Compositor).Cont),
                static_cast<long long>(f.state(Kinds::Obra).Cont),
                static_cast<long long>(f.state(Kinds::Soporte).Cont), Rounds,
                static_cast<long long>(members));
    const double best = *std::min_element(program.begin(), program.end()) * 1e3;
    const double mid = bench::median(program) * 1e3;
    const double worst = *std::max_element(program.begin(), program.end()) * 1e3;
    std::printf("%-62s %9s %9s %9s\n", "", "best ms", "median ms", "worst ms");
    std::printf("%-62s %9.2f %9.2f %9.2f\n", "browse to a Recording: 3 panels + 3 group lists (program)",
                best, mid, worst);
    std::printf("%-62s %9.2f %9.2f %9.2f\n", "goal", GoalMs, GoalMs, GoalMs);
    std::printf("%-62s %9.2f %9.2f %9.2f\n", "the same lookups, 10 queries (sqlite3 shell)",
                *std::min_element(shell.begin(), shell.end()) * 1e3, bench::median(shell) * 1e3,
                *std::max_element(shell.begin(), shell.end()) * 1e3);
    std::printf("%-62s %9.2f (no goal: the selection's ids and tables' counts read once)\n",
                "first entry into the window (program)", openMs);
    std::printf("ratio program / goal: median %.2f, worst %.2f (goal <= 1); program / shell: median %.2f\n",
                mid / GoalMs, worst / GoalMs, bench::median(program) / bench::median(shell));
    return 0;
}
