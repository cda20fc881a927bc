// The data control on the generator's catalogue of Composers, against plain SQLite on the same file.
#include "bench_support.h"
#include "data/data_control.h"
#include "data/database.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

const char* const About =
    "The data control on the generator's catalogue of Composers (notes of a few hundred characters, a\n"
    "picture path on one record in ten), each figure the best of 5 beside its anchor, taking turns: a\n"
    "plain SQLite connection to the same file with the program's own LIKE and collation registered, set\n"
    "up as the program's connection (plain reads of the file, no memory map). Program and anchor must\n"
    "find the same rows.\n"
    "  - the whole table read and its last row shown (a new data control: Refresh, MoveLast, every\n"
    "    column of the last row, the set's row ids read) vs a step loop over SELECT rowid and the\n"
    "    last row read, on the catalogue and on a copy with one row in a thousand removed (ids that\n"
    "    run without a gap are known without reading them)                         (goal <= 1.5)\n"
    "  - the same for Apellidos LIKE '*ach*' vs a step loop over the same WHERE     (goal <= 2.5)\n"
    "  - AbsolutePosition to a random row plus reading all its columns              (goal <= 20 us)\n"
    "  - bytes the set of every Composer holds per row                              (goal <= 16)";

// As a window names the columns of its boxes.
const QStringList Columns = {"Id", "Nombre", "Apellidos", "Fecha1", "Fecha2", "Notas", "Imagen"};

// The minimum starts at 1e300 seconds, above any real time, so the first run always replaces it.
double bestOf(int runs, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, bench::secondsOf(f));
    return best;
}

// The anchor: every row of a query stepped, the first column read; then every column of the last row.
class Plain {
  public:
    explicit Plain(const QString& path) : db_(bench::plainConnection(path)) {}
    ~Plain() { sqlite3_close(db_); }
    // The query's first column must be the row id: the value from the last row stepped is what the
    // final read uses to fetch that row. On an empty result the count is 0 and the id stays -1.
    std::int64_t rowsAndLast(const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        std::int64_t n = 0, last = -1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            last = sqlite3_column_int64(st, 0);
            ++n;
        }
        sqlite3_finalize(st);
        // Part of the timed work, as the data control's side also reads the columns of its last
        // row.
        chars += bench::composerCharacters(db_, last);
        return n;
    }
    std::size_t chars = 0;

  private:
    sqlite3* db_ = nullptr;
};

// Adding up the lengths gives the reads a result that is used, and main turns a total of zero into
// a failing exit code.
std::size_t shown(DataControl& d) {
    std::size_t chars = 0;
    for (const QString& c : Columns)
        chars += static_cast<std::size_t>(d.fieldText(c).size());
    return chars;
}

// What a user waits for: a new data control's set read and its last row shown, the set's ids read.
std::int64_t readAndShowLast(Database& db, const QString& source, std::size_t* chars) {
    // A fresh control on every call, so each timed run reads its set anew and takes nothing over
    // from the run before.
    DataControl d(db, source);
    d.Refresh();
    // An empty set has no last row to move to; chars is left as it was.
    if (d.RecordCount() == 0) return 0;
    d.MoveLast();
    *chars += shown(d);
    // Positions count from 0. The id itself is thrown away: asking for it makes the control read
    // the set's row ids, so that their cost falls within the measured time, as it does in the
    // anchor's loop.
    d.setAbsolutePosition(0);
    (void)d.currentRowId();
    return d.RecordCount();
}

// Takes seconds and prints milliseconds: 0.030 against 0.020 prints 30.0 ms, 20.0 ms and a ratio
// of 1.50. The goal is text to read beside the ratio; nothing is compared with it here.
void line(const char* what, double ours, const char* anchorName, double anchor, const char* goal) {
    std::printf("%-44s %8.1f ms   %-30s %8.1f ms   ratio %5.2f %s\n", what, ours * 1e3, anchorName,
                anchor * 1e3, ours / anchor, goal);
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t rows = 1000000;
    QString dir;
    bench::Options("bench_data_control", About)
        .rows("Composers in the catalogue", &rows)
        .dir(&dir)
        .parse(argc, argv);
    QCoreApplication app(argc, argv);
    const bench::Workspace workspace(dir);
    // The row count is part of the name, so runs with different counts use different catalogues:
    // 1000000 gives composers-1000000.
    const QString folder =
        workspace.catalogue(QStringLiteral("composers-%1").arg(rows),
                            {"--per-kind", QString::number(rows), "--kinds", "Compositor"});
    const QString path = QDir(folder).filePath("DataVQ.mdb");

    Database db;
    const QString error = db.open(path).message;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Plain plain(path);
    std::size_t chars = 0;
    std::printf("%lld Composers, best of 5\n", static_cast<long long>(rows));

    // The database and the anchor are parameters that hide the outer ones of the same name, so the
    // same measurement serves the full catalogue and the copy with gaps. Both must be open on the
    // same file, or the row counts differ.
    const auto wholeTable = [&](const char* what, Database& db, Plain& plain) {
        std::int64_t ours = 0, anchor = 0;
        // The two sides alternate, so a slow spell of the machine tends to touch both. ours and
        // anchor are overwritten on each turn and end with the last run's counts.
        const auto [o, a] = bench::bestInTurns(
            5, [&] { return bench::secondsOf([&] { ours = readAndShowLast(db, "Compositor", &chars); }); },
            [&] {
                return bench::secondsOf([&] { anchor = plain.rowsAndLast("SELECT rowid FROM Compositor"); });
            });
        line(what, o, "step loop over SELECT rowid", a, "(goal <= 1.5)");
        bench::sameRows(what, ours, anchor);
    };
    wholeTable("whole table read, last row shown", db, plain);
    {
        // The generator's ids run without a gap, which the data control reads at no cost: a copy with one row
        // in a thousand removed shows the set read from the table.
        const QString gaps = QDir(workspace.scratch()).filePath("DataVQ.mdb");
        QFile::copy(path, gaps);
        sqlite3* edit = nullptr;
        sqlite3_open(gaps.toUtf8().constData(), &edit);
        // Takes out ids 500, 1500, 2500 and so on: of ids 1 to 1,000,000 that is 1,000 rows,
        // leaving 999,000. The work is done on the scratch copy, so the kept catalogue keeps its
        // unbroken ids.
        sqlite3_exec(edit, "DELETE FROM Compositor WHERE rowid % 1000 = 500", nullptr, nullptr, nullptr);
        // Closed before the copy is opened for measuring, so that this connection holds no lock on
        // it.
        sqlite3_close(edit);
        Database gapped;
        const QString why = gapped.open(gaps).message;
        if (!why.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
        Plain plainGapped(gaps);
        wholeTable("whole table with gaps in its ids, read", gapped, plainGapped);
    }

    std::int64_t ours = 0, anchor = 0;
    // The anchor can use the same '*' pattern because its connection has the program's own LIKE
    // registered; in SQLite's built-in LIKE an asterisk is an ordinary character, and the two
    // sides would find different rows.
    const auto [oursLike, baseLike] = bench::bestInTurns(
        5,
        [&] {
            return bench::secondsOf([&] {
                ours = readAndShowLast(db, "SELECT * FROM Compositor WHERE Apellidos LIKE '*ach*'", &chars);
            });
        },
        [&] {
            return bench::secondsOf([&] {
                anchor = plain.rowsAndLast("SELECT rowid FROM Compositor WHERE Apellidos LIKE '*ach*'");
            });
        });
    line("LIKE '*ach*' read, last row shown", oursLike, "step loop, the same WHERE", baseLike,
         "(goal <= 2.5)");
    bench::sameRows("LIKE '*ach*'", ours, anchor);

    // Built and refreshed once, outside the timing below, so the jumps measure positioning and
    // reading alone.
    DataControl d(db, "Compositor");
    d.Refresh();
    const auto randomRows = [&](const char* what) {
        // The fixed seed repeats the same positions each time the program is started. The
        // generator lives outside the timed runs, so the three runs continue one sequence and
        // visit different rows.
        std::mt19937 rng(7);
        // Twenty jumps a row up to 200,000: 1,000 rows give 20,000 jumps, and from 10,000 rows on
        // the cap holds.
        const int jumps = static_cast<int>(std::min<std::int64_t>(200000, rows * 20));
        const double t = bestOf(3, [&] {
            for (int i = 0; i < jumps; ++i) {
                // The remainder keeps the position between 0 and the count less one, the range a
                // zero-based position may take.
                d.setAbsolutePosition(
                    static_cast<std::int64_t>(rng() % static_cast<unsigned>(d.RecordCount())));
                chars += shown(d);
            }
        });
        // t covers all the jumps of the best run: 2 seconds over 200,000 jumps prints 10.00 us.
        std::printf("%-44s %8.2f us each (goal <= 20)\n", what, t / jumps * 1e6);
    };
    randomRows("random position + all columns");
    std::printf("memory of the set: %.1f bytes a row (goal <= 16)\n",
                static_cast<double>(d.memoryUsed()) / static_cast<double>(d.RecordCount()));

    // Exits with 1 if the data control never yielded a character of text. The anchor's characters
    // are counted in its own object and do not enter here.
    return chars == 0;
}
