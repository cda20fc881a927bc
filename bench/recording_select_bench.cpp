// Accept in the Recording Select window against one hand-written query with joins.
#include "bench_support.h"
#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/data_control.h"
#include "platform/controls.h"
#include "platform/scripted_platform.h"
#include "recording/select_recording_window.h"
#include "window_factories.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times Accept in the Recording Select window against a single hand-written SQL query that asks
// the same question. For each scenario the window's controls are driven as a user would drive
// them, and the Accept click takes turns with the anchor query on a separate connection to the
// same file. The ids from the last anchor run are then compared, position by position, with the
// rows the window's data control holds. Timings are printed along with the result of that check,
// and a difference in rows or order makes the exit code 1.
const char* const About =
    "Accept in the Recording Select window on the generator's catalogue of N Recordings linked to N/10\n"
    "Composers, N/5 Works, N/20 Formats, N/50 Conductors, N/50 Orchestras and N/10 Performers (about N\n"
    "rows in each relation table), against one hand-written query with joins that answers the same\n"
    "question, run through SQLite in this process on its own connection to the same file, set up as the\n"
    "program sets up its own:\n"
    "  - Accept of \"COM Date 1 Bigger than 1950\" (about 10% of the Composers) AND \"PER Instrument-Voice\n"
    "    Same as Cello\": the click's whole work (the Composer and Performer queries, the hop through\n"
    "    RelacionInterprete, the Recording query, the linked kinds given back their tables, counters)\n"
    "    against SELECT DISTINCT g.IdGrabacion FROM Grabacion g JOIN Compositor c ... JOIN\n"
    "    RelacionInterprete ri ... JOIN Interprete i ... WHERE c.Fecha1 > 1950 AND i.Instrumento = 'Cello',\n"
    "    every row stepped                                                                 (goal <= 3)\n"
    "  - the same two filters joined by OR, the union, against SELECT g.IdGrabacion FROM Grabacion g\n"
    "    WHERE g.IdCompositor IN (SELECT ...) OR g.IdGrabacion IN (SELECT ri.IdGrabacion ... JOIN\n"
    "    Interprete ...)                                                                   (goal <= 3)\n"
    "Each Accept and its anchor take turns; each figure is the best of 5. Both must find the same\n"
    "Recordings, in the same order.";

constexpr int Runs = 5;

// A selection: the joiner between the two filters and the anchor that answers the same question.
struct Scenario {
    const char* label;
    const char* joiner;
    QString anchor;
};
// The AND anchor needs DISTINCT because a Recording with two Cello performers would come out of
// the joins twice. The OR anchor tests g with IN subqueries, so a Recording appears once even when
// both filters match. Both sort by IdGrabacion because the results are compared by position.
const Scenario Scenarios[] = {
    {"Accept COM Date 1 > 1950 AND PER Cello", "AND",
     QStringLiteral(
         "SELECT DISTINCT g.IdGrabacion FROM Grabacion g JOIN Compositor c ON c.Id = g.IdCompositor "
         "JOIN RelacionInterprete ri ON ri.IdGrabacion = g.IdGrabacion "
         "JOIN Interprete i ON i.IdInterprete = ri.IdInterprete "
         "WHERE c.Fecha1 > 1950 AND i.Instrumento = 'Cello' ORDER BY g.IdGrabacion")},
    {"Accept COM Date 1 > 1950 OR PER Cello", "OR",
     QStringLiteral(
         "SELECT g.IdGrabacion FROM Grabacion g WHERE g.IdCompositor IN (SELECT Id FROM Compositor "
         "WHERE Fecha1 > 1950) OR g.IdGrabacion IN (SELECT ri.IdGrabacion FROM RelacionInterprete ri "
         "JOIN Interprete i ON i.IdInterprete = ri.IdInterprete WHERE i.Instrumento = 'Cello') "
         "ORDER BY g.IdGrabacion")},
};

// Reads the first column of the first row as a number, or gives -1 when the query can't be
// prepared or returns no row.
std::int64_t scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// The anchor: every row of the hand-written query, stepped on a connection of its own.
std::vector<std::int64_t> runAnchor(sqlite3* db, const QString& anchor) {
    std::vector<std::int64_t> ids;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = anchor.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "anchor: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return ids;
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t recordings = 1000000;
    QString dir = bench::keptCatalogues();
    bench::WindowsBench session(argc, argv,
                                bench::Options("bench_recording_select", About)
                                    .rows("Recordings in the catalogue", &recordings)
                                    .dir(&dir),
                                dir);
    // The numbers are divisors of the Recording count: 1,000,000 Recordings come with 100,000
    // Composers, 200,000 Works, 20,000 Conductors, 20,000 Orchestras, 50,000 Formats and 100,000
    // Performers.
    const QString path =
        session.open(session.workspace.recordings(QStringLiteral("recording-select"), recordings,
                                                  {{"Compositor", 10},
                                                   {"Obra", 5},
                                                   {"Director", 50},
                                                   {"Orquesta", 50},
                                                   {"Soporte", 20},
                                                   {"Interprete", 10}}));
    ScriptedPlatform& platform = session.platform;
    AppContext& ctx = session.ctx;
    FormSolapas& s = ctx.formSolapas();
    s.load();
    s.OcultarFormulario();
    s.SolapaRegistros1 = 6;
    s.MostrarFormulario(14);
    ctx.registry().window(14).CargaReg();
    // Casting to a reference makes a wrong window number throw std::bad_cast here instead of
    // failing later in the clicks.
    auto& w = dynamic_cast<FormReg1SelGrabacion&>(ctx.registry().window(14));
    // The label must match an entry's text. For an unknown one findText gives -1, and
    // setCurrentIndex(-1) leaves the combo without a selection.
    const auto choose = [&](const char* combo, const QString& label) {
        auto* c = w.control<QComboBox>(combo);
        c->setCurrentIndex(c->findText(label));
    };
    // Follows the order of a user's actions: field, criterion, focus in the value box, typing,
    // Add. The focus handler is called directly because the test never gives the box real focus.
    const auto filter = [&](const QString& field, const QString& criterion, const QString& value) {
        choose("ComboCampo", field);
        choose("ComboCriterio", criterion);
        w.TxtValFiltro_GotFocus();
        w.control<TextBox>("TxtValFiltro")->insert(value);
        w.BtnAnadir_Click();
    };
    // Starts with the New button so that filters from the previous run don't pile up, then clicks
    // the joiner between the two filters, where it links them.
    const auto build = [&](const char* joiner) {
        w.BtnNueva_Click();
        filter("COM Date 1", "Bigger than", "1950");
        // Comparing with a QLatin1String compares the text; two plain char pointers would be
        // compared by address. Any joiner other than OR is taken as AND.
        if (joiner == QLatin1String("OR"))
            w.BtnO_Click();
        else
            w.BtnY_Click();
        filter("PER Instrument-Voice", "Same as", "Cello");
    };

    // The same connection serves both scenarios, so opening the file is not part of any anchor
    // timing.
    sqlite3* anchorDb = bench::plainConnection(path);
    // Both counts become double before the division, which would otherwise round the share down to
    // 0. For instance, 10,000 of 100,000 Composers gives 0.1, printed as 10.0%.
    const double composerShare =
        static_cast<double>(scalar(anchorDb, "SELECT count(*) FROM Compositor WHERE Fecha1 > 1950")) /
        static_cast<double>(scalar(anchorDb, "SELECT count(*) FROM Compositor"));

    bool allSame = true;
    for (const Scenario& scenario : Scenarios) {
        // Overwritten by each anchor run, so after the turns it holds the ids of the last one.
        std::vector<std::int64_t> anchorIds;
        // Setting up the filters stays outside secondsOf, so only the Accept click counts towards
        // the program's figure.
        const auto [ours, anchor] = bench::bestInTurns(
            Runs,
            [&] {
                build(scenario.joiner);
                return bench::secondsOf([&] { w.BtnAceptar_Click(); });
            },
            [&] { return bench::secondsOf([&] { anchorIds = runAnchor(anchorDb, scenario.anchor); }); });
        // Only critical messages stop the run; other messages stay in the list and are ignored.
        for (const auto& m : platform.messages)
            if (m.style == MsgStyle::Critical) {
                std::fprintf(stderr, "Accept failed: %s\n", qPrintable(m.text));
                return 1;
            }

        // The same Recordings, in the same order.
        DataControl& d = ctx.formBasesDatos.Data(6);
        // The counts are compared first, which also keeps the index into anchorIds within range.
        // The loop stops at the first difference, and positions in the data control count from 0
        // as in the vector.
        bool same = d.RecordCount() == static_cast<std::int64_t>(anchorIds.size());
        for (std::int64_t i = 0; same && i < d.RecordCount(); ++i) {
            d.setAbsolutePosition(i);
            same =
                d.fieldText(QStringLiteral("IdGrabacion")).toLongLong() == anchorIds[static_cast<size_t>(i)];
        }
        // Once false this stays false, so a match in the second scenario can't hide a difference
        // in the first.
        allSame = allSame && same;
        const KindState& g = ctx.formBasesDatos.state(6);
        std::printf("Composers matched: %.1f%%; Recordings selected: %lld (the anchor: %zu, %s)\n",
                    composerShare * 100, static_cast<long long>(g.ContSel), anchorIds.size(),
                    same ? "the same" : "NOT THE SAME");
        // Times are held in seconds and printed in milliseconds. An anchor time of zero prints a
        // ratio of 0.00 instead of dividing by it.
        std::printf("%-44s %9.1f ms   %-32s %9.1f ms   ratio %5.2f (goal <= 3.0)\n", scenario.label,
                    ours * 1e3, "one query (in process)", anchor * 1e3, anchor > 0 ? ours / anchor : 0.0);
        // ContSel is the window's own counter, checked here apart from the data control's
        // RecordCount used above.
        bench::sameRows(scenario.label, g.ContSel, static_cast<std::int64_t>(anchorIds.size()));
    }
    sqlite3_close(anchorDb);
    if (!allSame) {
        std::fprintf(stderr, "the Recordings selected are not those of the anchor, in its order\n");
        return 1;
    }
    return 0;
}
