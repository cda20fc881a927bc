// Save of the Add Recording window against the same inserts run by the stock sqlite3 shell.
#include "bench_support.h"
#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/schema.h"
#include "platform/scripted_platform.h"
#include "platform/tab_strip.h"
#include "recording/add_recording_window.h"
#include "window_factories.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times a window's Save click against the sqlite3 shell making the same inserts, each on its own
// copy of one prepared catalogue. The catalogue is first trimmed so that its relation rows match
// its Recordings, then copied twice and counted before the program opens its copy. In each round
// the pending links and the shell's script are derived from the same round number, so both sides
// link the same records. This relies on both copies growing by one Recording per round. At the end
// the program's database is closed, both files are counted again and their growth is compared.
const char* const About =
    "Save of the Add Recording window on the generator's catalogue of N Recordings and N relation rows\n"
    "(1,000 records of each linked kind), against the stock sqlite3 shell on the same file, in one run:\n"
    "  - \"Save\" of a Recording with 10 conductors, 10 orchestras and 100 performers (the click's whole\n"
    "    work: the Recording row, its 120 relation rows in one transaction, counters, the window emptied)\n"
    "  - the same 121 inserts in one transaction (BEGIN IMMEDIATE ... COMMIT) run by the sqlite3 shell,\n"
    "    timed by the shell itself (.timer on)                                           (goal <= 2)\n"
    "7 rounds taking turns; the best and the median of each. The program and the shell each work on a\n"
    "copy of the kept catalogue, so that each sees only its own writes, as a single user's program does;\n"
    "both must have written the same rows.";

constexpr int Rounds = 7;
// The catalogue is generated with this many records per kind and the link formula wraps at it, so
// the computed member ids stay between 1 and 1000.
constexpr int Linked = 1000; // conductors, orchestras and performers in their tables

using bench::fail;

// On failure sqlite3_exec allocates the message, which has to go back through sqlite3_free.
// Freeing null does nothing, so the case without a message needs no test of its own.
bool run(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s\n", error ? error : "error");
    sqlite3_free(error);
    return false;
}

// Gives -1 when the table can't be counted: a failed prepare leaves st null, stepping null does
// not return SQLITE_ROW, and finalizing null does nothing. The table name is joined into the SQL
// because a name can't be a bound parameter.
std::int64_t count(sqlite3* db, const QString& table) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).toUtf8().constData(), -1, &st, nullptr);
    const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

// The order matters to trimRelations, where the last table takes whatever the rounded shares of
// the others leave over.
const char* const Relations[] = {"RelacionDirector", "RelacionOrquesta", "RelacionInterprete"};

// The Recordings and relation rows of a catalogue file.
std::pair<std::int64_t, std::int64_t> rowsOf(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::int64_t relations = 0;
    for (const char* t : Relations)
        relations += count(db, QLatin1String(t));
    const std::int64_t recordings = count(db, QStringLiteral("Grabacion"));
    sqlite3_close(db);
    return {recordings, relations};
}

// The generator writes a few relation rows per Recording; the last rows of each relation table are dropped in
// proportion until the three hold as many rows as there are Recordings.
void trimRelations(const QString& folder, std::int64_t recordings) {
    sqlite3* db = nullptr;
    sqlite3_open(QDir(folder).filePath("DataVQ.mdb").toUtf8().constData(), &db);
    std::int64_t total = 0;
    for (const char* t : Relations)
        total += count(db, QLatin1String(t));
    bool ok = run(db, "BEGIN");
    std::int64_t left = recordings;
    for (size_t i = 0; i < std::size(Relations); ++i) {
        const QString t = QLatin1String(Relations[i]);
        // The first two tables get a share rounded down and the last takes the remainder. With
        // 200, 300 and 2500 rows and 1000 Recordings the total is 3000, so the shares are 66, 100
        // and 834, which add up to 1000 again. The max avoids a division by zero when the tables
        // are empty.
        const std::int64_t keep = i + 1 < std::size(Relations)
                                      ? count(db, t) * recordings / std::max<std::int64_t>(total, 1)
                                      : left;
        left -= keep;
        // The subquery finds the rowid of the last row to keep, at offset keep - 1, and the rows
        // above it go. Working by offset gives the right number even when rowids have gaps. If the
        // table has fewer rows than keep, the subquery is NULL, the comparison is never true and
        // nothing is deleted.
        ok = ok && run(db, QStringLiteral("DELETE FROM %1 WHERE rowid > (SELECT rowid FROM %1 ORDER BY rowid "
                                          "LIMIT 1 OFFSET %2)")
                               .arg(t)
                               .arg(std::max<std::int64_t>(keep - 1, 0)));
    }
    // After a failed statement the && chain skips the rest, COMMIT included, and closing the
    // connection then rolls the open transaction back.
    ok = ok && run(db, "COMMIT");
    sqlite3_close(db);
    if (!ok) fail("cannot trim the relation tables in " + folder);
}

// The links of the Recording to save: 10 conductors, 10 orchestras and 100 performers, not in id order.
void pendingLinks(LinkSet& s, int round) {
    s.IdCompositor = RecordLink::to(1 + round);
    s.IdObra = RecordLink::to(2 + round);
    s.IdSoporte = RecordLink::to(3 + round);
    auto fill = [round](auto& list, int n) {
        // Every slot is emptied first, so that entries of an earlier round can't remain beyond the
        // first n.
        for (auto& slot : list)
            slot = LinkSlot();
        // 37 shares no factor with 1000, so a list holds no id twice: round 0 gives 1, 38, 75 and
        // so on, reaches 1000 at i = 27 and wraps to 37 at i = 28. Each round shifts the series by
        // one. shellInserts repeats this formula, and the two must stay equal for the comparison
        // to hold.
        for (int i = 0; i < n; ++i)
            list[static_cast<size_t>(i)] = {QStringLiteral("member"),
                                            RecordLink::to((i * 37 + round) % Linked + 1)};
    };
    fill(s.GrupoDirector, 10);
    fill(s.GrupoOrquesta, 10);
    fill(s.GrupoInterprete, 100);
}

// The shell's own measure of the same inserts: the sum of its statements' real times, in seconds.
double shellInserts(const QString& path, std::int64_t id, int round, QString* failure) {
    QString script = QStringLiteral(".timer on\nBEGIN IMMEDIATE;\n");
    // The Recording comes first and names no id of its own; the relation rows below carry the id
    // passed in, so the caller has to give the one this insert will receive.
    script +=
        QStringLiteral("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (%1, %2, %3, "
                       "'Notes of the take.');\n")
            .arg(1 + round)
            .arg(2 + round)
            .arg(3 + round);
    const char* tables[][2] = {{"RelacionDirector", "IdDirector"},
                               {"RelacionOrquesta", "IdOrquesta"},
                               {"RelacionInterprete", "IdInterprete"}};
    const int counts[] = {10, 10, 100};
    // The arg call with two strings fills %1 and %2 together; the calls after it fill the lowest
    // marker left, first %3 with the Recording and then %4 with the member.
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < counts[t]; ++i)
            script += QStringLiteral("INSERT INTO %1 (IdGrabacion, %2) VALUES (%3, %4);\n")
                          .arg(QLatin1String(tables[t][0]), QLatin1String(tables[t][1]))
                          .arg(id)
                          .arg((i * 37 + round) % Linked + 1);
    script += QStringLiteral("COMMIT;\n");
    // 123 is the number of SQL statements in the script: BEGIN, one Recording, 120 relation rows
    // and COMMIT. It has to change with the counts above.
    return bench::shellRealTime(path, script, 123, failure);
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t recordings = 1000000;
    QString dir;
    bench::WindowsBench session(
        argc, argv,
        bench::Options("bench_recording_save", About)
            .rows("Recordings in the catalogue, and as many relation rows", &recordings)
            .dir(&dir),
        dir);
    // The row count is part of the name, which keeps catalogues of different sizes apart.
    const QString kept = session.workspace.catalogue(
        QStringLiteral("recording-save-%1").arg(recordings),
        {"--per-kind", QString::number(Linked), "--kinds",
         "Compositor,Obra,Director,Orquesta,Soporte,Interprete", "--recordings", QString::number(recordings)},
        [recordings](const QString& folder) { trimRelations(folder, recordings); });

    const QString scratch = session.workspace.scratch();
    const QString path = QDir(scratch).filePath("DataVQ.mdb");
    const QString shellPath = QDir(scratch).filePath("shell.mdb");
    // QFile::copy does not overwrite, so a file already standing at either path also leads to
    // fail.
    for (const QString& copy : {path, shellPath})
        if (!QFile::copy(bench::catalogueFile(kept), copy)) fail("cannot copy the catalogue to " + copy);
    // One count serves both sides, because the two copies are still identical here.
    const auto [recordingsBefore, relationsBefore] = rowsOf(path);
    session.open(scratch);
    ScriptedPlatform& platform = session.platform;
    AppContext& ctx = session.ctx;
    // Taken before the first Save, since the shell's Recording ids are counted on from it.
    const std::int64_t before = ctx.formBasesDatos.state(Kinds::Grabacion).Cont;
    FormSolapas& strip = ctx.formSolapas();
    strip.MostrarFormulario(0);
    strip.OcultarFormulario();
    strip.MostrarFormulario(15);
    ctx.registry().window(15).CargaReg();
    strip.TabRegistros1->setTab(0);

    std::vector<double> program, shell;
    for (int round = 0; round < Rounds; ++round) {
        // The window as the user fills it: links pending, the window entered (not measured).
        pendingLinks(ctx.module1.EnlacesAnadir, round);
        // Going by tab 0 makes the step to tab 6 a real change of tab even if the previous round
        // left the strip there.
        strip.TabReg1Anadir->setTab(0);
        strip.TabReg1Anadir->setTab(6);
        auto& w = dynamic_cast<FormReg1AnaGrabacion&>(ctx.registry().window(7));
        platform.messages.clear();
        program.push_back(bench::secondsOf([&] { w.BtnGuardar_Click(); }));
        if (platform.lastText() != ctx.formBasesDatos.MensaGrabadoBien)
            fail("Save failed: " + platform.lastText());

        QString failure;
        // The id follows from one new Recording per round: with 1,000,000 before the run, round 0
        // uses 1000001 and round 6 uses 1000007.
        shell.push_back(shellInserts(shellPath, before + round + 1, round, &failure));
        if (!failure.isEmpty()) fail("sqlite3 shell: " + failure);
    }
    ctx.db.close();
    std::printf("Catalogue: %lld Recordings and %lld relation rows before the run\n",
                static_cast<long long>(recordingsBefore), static_cast<long long>(relationsBefore));
    std::printf("%-66s %9s %9s\n", "", "best ms", "median ms");
    std::printf("%-66s %9.2f %9.2f\n", "Save, 10 conductors + 10 orchestras + 100 performers (program)",
                *std::min_element(program.begin(), program.end()) * 1e3, bench::median(program) * 1e3);
    std::printf("%-66s %9.2f %9.2f\n", "the same 121 inserts in one transaction (sqlite3 shell)",
                *std::min_element(shell.begin(), shell.end()) * 1e3, bench::median(shell) * 1e3);
    // These are ratios of the two bests and of the two medians, not the best or median of the
    // ratios round by round.
    std::printf("ratio program / shell: best %.2f, median %.2f (goal <= 2)\n",
                *std::min_element(program.begin(), program.end()) /
                    *std::min_element(shell.begin(), shell.end()),
                bench::median(program) / bench::median(shell));
    const auto [programRecordings, programRelations] = rowsOf(path);
    const auto [shellRecordings, shellRelations] = rowsOf(shellPath);
    // Seven rounds of 121 inserts should make each file grow by 847 rows. Recordings and relation
    // rows are added together before the comparison.
    bench::sameRows("rows written", programRecordings + programRelations - recordingsBefore - relationsBefore,
                    shellRecordings + shellRelations - recordingsBefore - relationsBefore);
    return 0;
}
