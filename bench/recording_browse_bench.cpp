// Browsing in the Show - Edit Recording window against the same lookups in the stock sqlite3 shell.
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
#include <climits>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Moves the scroll bar of the recording window to random positions and times each move, then has
// the sqlite3 shell look up the same Recording and its linked rows. main first brings the window
// up through the tab strip, because the browse needs it loaded and in browse mode. Each round
// checks that the move arrived, adds up the rows of the three member grids and hands the
// Recording's id to shellLookups, which builds a script and returns its time and member count. The
// totals of both sides are compared at the end, after the timings.
const char* const About =
    "Browsing in the Show - Edit Recording window on the generator's catalogue of N Recordings linked to\n"
    "N/10 Composers, N/5 Works, N/20 Formats and N/50 each of conductors, orchestras and performers (about\n"
    "N rows in each relation table). One browse is a move of the scroll bar: the Recording read, its\n"
    "Composer, Work and Format panels filled by id, its conductors, orchestras and performers found\n"
    "through the relation tables, every linked kind's data control back on its whole table at its saved\n"
    "position. Measured in one run, in turns with its anchor:\n"
    "  - a browse to a Recording taken at random                                     (goal <= 20 ms)\n"
    "  - the same lookups in the stock sqlite3 shell (.timer on): the Recording row, its three linked\n"
    "    rows, its three sets of relation rows and their members                     (shown beside it)\n"
    "The members each browse lists must be those the shell finds.";

constexpr int Rounds = 40;
constexpr double GoalMs = 20;

// The same lookups as a browse to Recording id, in the shell; the sum of its statements' real times.
double shellLookups(const QString& path, std::int64_t id, QString* failure, std::int64_t* members) {
    // The id is a number, so its digits can be put straight into the SQL text.
    const QString g = QString::number(id);
    QStringList q;
    q << "SELECT * FROM Grabacion WHERE IdGrabacion=" + g;
    q << "SELECT * FROM Compositor WHERE Id=(SELECT IdCompositor FROM Grabacion WHERE IdGrabacion=" + g + ")";
    q << "SELECT * FROM Obra WHERE Id=(SELECT IdObra FROM Grabacion WHERE IdGrabacion=" + g + ")";
    q << "SELECT * FROM Soporte WHERE Id=(SELECT IdSoporte FROM Grabacion WHERE IdGrabacion=" + g + ")";
    // Each entry holds the relation table, the member table and the id column they share,
    // separated by bars.
    for (const char* t : {"RelacionDirector|Director|IdDirector", "RelacionOrquesta|Orquesta|IdOrquesta",
                          "RelacionInterprete|Interprete|IdInterprete"}) {
        // For RelacionDirector and Recording 7 the second statement becomes SELECT * FROM Director
        // WHERE IdDirector IN (SELECT IdDirector FROM RelacionDirector WHERE IdGrabacion=7).
        const QStringList p = QString::fromLatin1(t).split('|');
        q << QStringLiteral("SELECT * FROM %1 WHERE IdGrabacion=%2").arg(p[0], g);
        q << QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT %2 FROM %3 WHERE IdGrabacion=%4)")
                 .arg(p[1], p[2], p[0], g);
    }
    // The members (a line each: the generator's texts hold no line breaks) are printed and counted; the rest
    // is thrown away.
    QString script = QStringLiteral(".timer on\n");
    // Only the three member statements contain " IN (SELECT "; the linked rows use "=(SELECT" and
    // so go to /dev/null. A change to the wording of the queries must keep this difference, or the
    // count goes wrong.
    for (const QString& statement : q)
        script +=
            (statement.contains(QLatin1String(" IN (SELECT ")) ? ".output stdout\n" : ".output /dev/null\n") +
            statement + ";\n";
    std::vector<int> printed;
    // The number of statements is passed along with the script: 4 single rows and 2 for each of 3
    // relations, 10 in all.
    const double seconds = bench::shellRealTime(path, script, static_cast<int>(q.size()), failure, &printed);
    *members = 0;
    for (int lines : printed)
        *members += lines;
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t recordings = 1000000;
    QString dir = bench::keptCatalogues();
    bench::WindowsBench session(argc, argv,
                                bench::Options("bench_recording_browse", About)
                                    .rows("Recordings in the catalogue", &recordings)
                                    .dir(&dir),
                                dir);
    // The numbers are divisors of the Recordings: with 1,000,000 of them, 10 gives 100,000
    // Composers and 50 gives 20,000 conductors.
    const QString path =
        session.open(session.workspace.recordings(QStringLiteral("recording-browse"), recordings,
                                                  {{"Compositor", 10},
                                                   {"Obra", 5},
                                                   {"Director", 50},
                                                   {"Orquesta", 50},
                                                   {"Soporte", 20},
                                                   {"Interprete", 50}}));
    ScriptedPlatform& platform = session.platform;
    AppContext& ctx = session.ctx;
    FormSolapas& strip = ctx.formSolapas();
    // The order matters: window 15 has to be shown and its records loaded before the tabs inside
    // it can lead to the recording window.
    strip.MostrarFormulario(0);
    strip.OcultarFormulario();
    strip.MostrarFormulario(15);
    ctx.registry().window(15).CargaReg();
    strip.TabRegistros1->setTab(2);
    // Only the last tab change is timed, the one that enters the recording window; the steps
    // before it are left out.
    const double openMs = bench::secondsOf([&] { strip.TabReg1Mostrar->setTab(6); }) * 1e3;
    auto& w = dynamic_cast<FormReg1MosGrabacion&>(ctx.registry().window(21));
    // Without a loaded window in browse mode the scroll bar moves would measure something else, so
    // the run stops here.
    if (!w.isLoaded() || !w.Bloqueado()) {
        std::fprintf(stderr, "the Show - Edit Recording window did not open in browse mode\n");
        return 1;
    }
    FormBasesDatos& f = ctx.formBasesDatos;
    // Scroll bar values are int, so a larger count is cut to INT_MAX.
    const auto count =
        static_cast<int>(std::min<std::int64_t>(f.Data(Kinds::Grabacion).RecordCount(), INT_MAX));

    // The fixed seed makes a repeated run visit the same positions, so its figures can be compared
    // with earlier ones.
    std::mt19937_64 random(42);
    // Both ends are included: positions run from 1 to count, as on the scroll bar.
    std::uniform_int_distribution<int> position(1, count);
    std::vector<double> program, shell;
    std::int64_t members = 0, listed = 0, shellMembers = 0;
    for (int round = 0; round < Rounds; ++round) {
        const int p = position(random);
        const auto t0 = bench::Clock::now();
        // The change signal is handled before setValue returns, so the two clock readings enclose
        // the whole browse.
        w.HScroll->setValue(p);
        const auto t1 = bench::Clock::now();
        // Checked outside the timed part: the control must stand at the position asked for, and no
        // message may have been shown.
        if (f.state(Kinds::Grabacion).Posicion != p || !platform.messages.empty()) {
            std::fprintf(stderr, "the browse to %d failed: %s\n", p, qPrintable(platform.lastText()));
            return 1;
        }
        program.push_back(bench::secondsBetween(t0, t1));
        // Performers alone, for the heading line; listed below adds up all three grids.
        members += w.control<QTableWidget>(QStringLiteral("FlexInterpretes"))->rowCount();
        for (const char* grid : {"FlexDirectores", "FlexOrquesta", "FlexInterpretes"})
            listed += w.control<QTableWidget>(QLatin1String(grid))->rowCount();

        QString failure;
        std::int64_t rows = 0;
        // The id is read from the window's bound text after the browse, so the shell looks up the
        // Recording actually shown and not one worked out from the position.
        const double s =
            shellLookups(path, static_cast<std::int64_t>(val(f.boundText(QStringLiteral("BDReg1GraId")))),
                         &failure, &rows);
        shellMembers += rows;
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
    // Times are kept in seconds; the factor 1e3 turns them into milliseconds.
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
    // A median of 10 ms against the goal of 20 gives 0.50. The last ratio divides seconds by
    // seconds, so it needs no factor.
    std::printf("ratio program / goal: median %.2f, worst %.2f (goal <= 1); program / shell: median %.2f\n",
                mid / GoalMs, worst / GoalMs, bench::median(program) / bench::median(shell));
    // Compares the sums over all rounds, not each browse by itself.
    bench::sameRows("members listed", listed, shellMembers);
    return 0;
}
