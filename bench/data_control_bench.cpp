// The data control on a catalogue of 1,000,000 Composers, measured against plain SQLite on the
// same file:
//   - Refresh + MoveLast + RecordCount of the whole table vs a step loop over SELECT rowid (goal <= 1.5)
//   - the same for Apellidos LIKE '*ach*' vs SQLite's built-in LIKE '%ach%'          (goal <= 2.5)
//   - AbsolutePosition to a random row plus reading all its columns                  (goal <= 20 us)
//   - bytes the 1,000,000-row set holds per row                                      (goal <= 16)
// Usage: bench_data_control [rows]
#include "bench_support.h"
#include "data/data_control.h"
#include "data/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

double bestOf(int runs, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, bench::secondsOf(f));
    return best;
}

long long plainCount(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    long long n = 0, sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        ++n;
    }
    sqlite3_finalize(st);
    return n + (sum & 0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("DataVQ.mdb");
    std::printf("Generating %d Composers...\n", rows);
    bench::generateOrExit({"--per-kind", QString::number(rows), "--kinds", "Compositor", path});

    Database db;
    const QString error = db.open(path);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // A connection without the catalogue's text rules, reading the file as the catalogue's own connection
    // does: with plain reads, no memory map.
    sqlite3* plain = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr);

    DataControl d(db, "Compositor");
    // A data control keeps a set whose table did not change: each run starts from another set.
    auto fromAnotherSet = [&](const std::function<void()>& f) {
        return [&d, f] {
            d.setRecordSource("SELECT * FROM Compositor WHERE Id=1");
            d.Refresh();
            return bench::secondsOf(f);
        };
    };
    auto bestTimed = [](int runs, const std::function<double()>& f) {
        double best = 1e300;
        for (int i = 0; i < runs; ++i)
            best = std::min(best, f());
        return best;
    };
    long long n = 0;
    const double base = bestOf(5, [&] { n = plainCount(plain, "SELECT rowid FROM Compositor"); });
    const double ours = bestTimed(5, fromAnotherSet([&] {
                                      d.setRecordSource("Compositor");
                                      d.Refresh();
                                      d.MoveLast();
                                      n = d.RecordCount();
                                  }));
    std::printf(
        "whole table: %lld rows, data control %.1f ms, plain step loop %.1f ms, ratio %.2f (goal <= 1.5)\n",
        n, ours * 1e3, base * 1e3, ours / base);
    // The whole table is counted at Refresh; its ids are read when a window first shows a row.
    const double shown = bestTimed(5, fromAnotherSet([&] {
                                       d.setRecordSource("Compositor");
                                       d.Refresh();
                                       d.MoveLast();
                                       n = d.currentRowId();
                                   }));
    std::printf(
        "whole table and its last row shown: data control %.1f ms, plain step loop %.1f ms, ratio %.2f\n",
        shown * 1e3, base * 1e3, shown / base);

    long long m = 0;
    const double baseLike = bestOf(
        5, [&] { m = plainCount(plain, "SELECT rowid FROM Compositor WHERE Apellidos LIKE '%ach%'"); });
    const double oursLike =
        bestTimed(5, fromAnotherSet([&] {
                      d.setRecordSource("SELECT * FROM Compositor WHERE Apellidos LIKE '*ach*'");
                      d.Refresh();
                      if (d.RecordCount()) d.MoveLast();
                      m = d.RecordCount();
                  }));
    std::printf(
        "LIKE '*ach*': %lld rows, data control %.1f ms, built-in LIKE %.1f ms, ratio %.2f (goal <= 2.5)\n", m,
        oursLike * 1e3, baseLike * 1e3, oursLike / baseLike);

    d.setRecordSource("Compositor");
    d.Refresh();
    std::mt19937 rng(7);
    const int jumps = 200000;
    size_t chars = 0;
    static const char* columns[] = {"Id", "Nombre", "Apellidos", "Fecha1", "Fecha2", "Notas", "Imagen"};
    const double jumpTime = bestOf(3, [&] {
        for (int i = 0; i < jumps; ++i) {
            d.setAbsolutePosition(static_cast<std::int64_t>(rng() % static_cast<unsigned>(d.RecordCount())));
            for (const char* c : columns)
                chars += static_cast<size_t>(d.fieldText(QLatin1String(c)).size());
        }
    });
    std::printf("random position + all columns: %.2f us each (goal <= 20)\n", jumpTime / jumps * 1e6);
    std::printf("memory of the set: %.1f bytes a row (goal <= 16)\n",
                static_cast<double>(d.memoryUsed()) / static_cast<double>(d.RecordCount()));
    sqlite3_close(plain);
    return chars == 0;
}
