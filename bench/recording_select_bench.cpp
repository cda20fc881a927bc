// Accept in the Recording Select window on a generated catalogue of 1,000,000 Recordings linked to 100,000
// Composers, 200,000 Works, 50,000 Formats, 20,000 Conductors, 20,000 Orchestras and 100,000 Performers,
// each measured in one run against one hand-written query that answers the same question, run through
// SQLite in this process on its own connection to the same file:
//   - Accept of "COM Date 1 Bigger than 1950" (about 10% of the Composers) AND "PER Instrument-Voice Same as
//     Cello": the click's whole work (the Composer and Performer queries, the hop through RelacionInterprete,
//     the Recording query, the linked kinds given back their tables, counters)
//     against SELECT DISTINCT g.IdGrabacion FROM Grabacion g JOIN Compositor c ... JOIN RelacionInterprete
//     ri ... JOIN Interprete i ... WHERE c.Fecha1 > 1950 AND i.Instrumento = 'Cello', every row stepped
//                                                                                          (goal <= 3)
//   - the same two filters joined by OR, the union, against SELECT g.IdGrabacion FROM Grabacion g WHERE
//     g.IdCompositor IN (SELECT ...) OR g.IdGrabacion IN (SELECT ri.IdGrabacion ... JOIN Interprete ...)
//                                                                                          (goal <= 3)
// Each Accept and its anchor take turns; each figure is the best of 5. Both must find the same Recordings.
// The catalogue is kept in the folder and used again by later runs.
// Usage: bench_recording_select [folder]   (default /tmp/tavorindela-recording-select)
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

constexpr int Runs = 5;
constexpr std::int64_t Recordings = 1000000;
const char* const Counts[] = {"Compositor=100000", "Obra=200000",    "Soporte=50000",
                              "Director=20000",    "Orquesta=20000", "Interprete=100000"};

// A selection: the joiner between the two filters and the anchor that answers the same question.
struct Scenario {
    const char* label;
    const char* joiner;
    QString anchor;
};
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

std::int64_t scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// The catalogue in the folder, made by tools/make_catalogue unless one of the right size is there.
bool ensureCatalogue(const QString& path) {
    if (QFileInfo::exists(path)) {
        sqlite3* db = nullptr;
        bool right = false;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            right = scalar(db, "SELECT count(*) FROM Grabacion") == Recordings &&
                    scalar(db, "SELECT count(*) FROM Compositor") == 100000 &&
                    scalar(db, "SELECT count(*) FROM Interprete") == 100000;
        sqlite3_close(db);
        if (right) return true;
    }
    std::printf("Generating the catalogue in %s (once; later runs use it again)...\n", qPrintable(path));
    std::fflush(stdout);
    QStringList arguments = {"--kinds", "Compositor,Obra,Director,Orquesta,Soporte,Interprete",
                             "--recordings", QString::number(Recordings), "--replace"};
    for (const char* count : Counts)
        arguments << QStringLiteral("--count") << QString::fromLatin1(count);
    arguments << path;
    return bench::runGenerator(arguments);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/tavorindela-recording-select");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath("DataVQ.mdb");
    if (!ensureCatalogue(path)) {
        std::fprintf(stderr, "the generator failed\n");
        return 1;
    }

    ScriptedPlatform platform;
    AppContext ctx(platform, windowFactories());
    bench::openOrExit(ctx, folder);
    FormSolapas& s = ctx.formSolapas();
    s.load();
    s.OcultarFormulario();
    s.SolapaRegistros1 = 6;
    s.MostrarFormulario(14);
    ctx.registry().window(14).CargaReg();
    auto& w = dynamic_cast<FormReg1SelGrabacion&>(ctx.registry().window(14));
    const auto choose = [&](const char* combo, const QString& label) {
        auto* c = w.control<QComboBox>(combo);
        c->setCurrentIndex(c->findText(label));
    };
    const auto filter = [&](const QString& field, const QString& criterion, const QString& value) {
        choose("ComboCampo", field);
        choose("ComboCriterio", criterion);
        w.TxtValFiltro_GotFocus();
        w.control<TextBox>("TxtValFiltro")->insert(value);
        w.BtnAnadir_Click();
    };
    const auto build = [&](const char* joiner) {
        w.BtnNueva_Click();
        filter("COM Date 1", "Bigger than", "1950");
        if (joiner == QLatin1String("OR"))
            w.BtnO_Click();
        else
            w.BtnY_Click();
        filter("PER Instrument-Voice", "Same as", "Cello");
    };

    sqlite3* anchorDb = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &anchorDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    // Plain reads of the file, no memory map, as the program's own connection reads it.
    const double composerShare =
        static_cast<double>(scalar(anchorDb, "SELECT count(*) FROM Compositor WHERE Fecha1 > 1950")) /
        static_cast<double>(scalar(anchorDb, "SELECT count(*) FROM Compositor"));

    bool allSame = true;
    for (const Scenario& scenario : Scenarios) {
        double ours = 1e300, anchor = 1e300;
        std::vector<std::int64_t> anchorIds;
        for (int i = 0; i < Runs; ++i) {
            build(scenario.joiner);
            ours = std::min(ours, bench::secondsOf([&] { w.BtnAceptar_Click(); }));
            anchor =
                std::min(anchor, bench::secondsOf([&] { anchorIds = runAnchor(anchorDb, scenario.anchor); }));
        }
        for (const auto& m : platform.messages)
            if (m.style == MsgStyle::Critical) {
                std::fprintf(stderr, "Accept failed: %s\n", qPrintable(m.text));
                return 1;
            }

        // The same Recordings, in the same order.
        DataControl& d = ctx.formBasesDatos.Data(6);
        bool same = d.RecordCount() == static_cast<std::int64_t>(anchorIds.size());
        for (std::int64_t i = 0; same && i < d.RecordCount(); ++i) {
            d.setAbsolutePosition(i);
            same =
                d.fieldText(QStringLiteral("IdGrabacion")).toLongLong() == anchorIds[static_cast<size_t>(i)];
        }
        allSame = allSame && same;
        const KindState& g = ctx.formBasesDatos.state(6);
        std::printf("Composers matched: %.1f%%; Recordings selected: %lld (the anchor: %zu, %s)\n",
                    composerShare * 100, static_cast<long long>(g.ContSel), anchorIds.size(),
                    same ? "the same" : "NOT THE SAME");
        std::printf("%-44s %9.1f ms   %-32s %9.1f ms   ratio %5.2f (goal <= 3.0)\n", scenario.label,
                    ours * 1e3, "one query (in process)", anchor * 1e3, anchor > 0 ? ours / anchor : 0.0);
    }
    sqlite3_close(anchorDb);
    return allSame ? 0 : 1;
}
