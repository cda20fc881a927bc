// The data control on a catalogue of 1,000,000 Composers, measured against plain SQLite on the
// same file:
//   - Refresh + MoveLast + RecordCount of the whole table vs a step loop over SELECT rowid (goal <= 1.5)
//   - the same for Apellidos LIKE '*ach*' vs SQLite's built-in LIKE '%ach%'          (goal <= 2.5)
//   - AbsolutePosition to a random row plus reading all its columns                  (goal <= 20 us)
//   - bytes the 1,000,000-row set holds per row                                      (goal <= 16)
// Usage: bench_data_control [rows]
#include "data/data_control.h"
#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace {

double bestOf(int runs, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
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

void generate(const QString& path, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2, Notas, Imagen) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    static const char* surnames[] = {"Bach", "Mozart", "Beethoven", "Offenbach", "Haydn", "Brahms",
                                     "Schubert", "Dvořák", "Janáček", "Rachmaninov", "Vivaldi", "Purcell"};
    std::mt19937 rng(42);
    for (int i = 0; i < rows; ++i) {
        const QByteArray name = QStringLiteral("Name %1").arg(i).toUtf8();
        const QByteArray surname = QStringLiteral("%1 %2").arg(QString::fromUtf8(surnames[rng() % 12])).arg(i).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, surname.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, 1600 + static_cast<int>(rng() % 400));
        sqlite3_bind_int(st, 4, 1650 + static_cast<int>(rng() % 400));
        sqlite3_bind_text(st, 5, "Some notes about the composer.", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, "", -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("DataVQ.mdb");
    Schema::createEmptyDatabase(path);
    std::printf("Generating %d Composers...\n", rows);
    generate(path, rows);

    Database db;
    const QString error = db.open(path);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    sqlite3* plain = nullptr;  // a connection without the catalogue's text rules
    sqlite3_open_v2(path.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
    // The same page cache and memory map as the catalogue's own connection: a fair comparison.
    sqlite3_exec(plain, "PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);

    DataControl d(db, "Compositor");
    long long n = 0;
    const double base = bestOf(5, [&] { n = plainCount(plain, "SELECT rowid FROM Compositor"); });
    const double ours = bestOf(5, [&] {
        d.setRecordSource("Compositor");
        d.Refresh();
        d.MoveLast();
        n = d.RecordCount();
    });
    std::printf("whole table: %lld rows, data control %.1f ms, plain step loop %.1f ms, ratio %.2f (goal <= 1.5)\n",
                n, ours * 1e3, base * 1e3, ours / base);

    long long m = 0;
    const double baseLike = bestOf(5, [&] { m = plainCount(plain, "SELECT rowid FROM Compositor WHERE Apellidos LIKE '%ach%'"); });
    const double oursLike = bestOf(5, [&] {
        d.setRecordSource("SELECT * FROM Compositor WHERE Apellidos LIKE '*ach*'");
        d.Refresh();
        if (d.RecordCount()) d.MoveLast();
        m = d.RecordCount();
    });
    std::printf("LIKE '*ach*': %lld rows, data control %.1f ms, built-in LIKE %.1f ms, ratio %.2f (goal <= 2.5)\n",
                m, oursLike * 1e3, baseLike * 1e3, oursLike / baseLike);

    d.setRecordSource("Compositor");
    d.Refresh();
    std::mt19937 rng(7);
    const int jumps = 200000;
    size_t chars = 0;
    static const char* columns[] = {"Id", "Nombre", "Apellidos", "Fecha1", "Fecha2", "Notas", "Imagen"};
    const double jumpTime = bestOf(3, [&] {
        for (int i = 0; i < jumps; ++i) {
            d.setAbsolutePosition(static_cast<std::int64_t>(rng() % static_cast<unsigned>(d.RecordCount())));
            for (const char* c : columns) chars += static_cast<size_t>(d.fieldText(QLatin1String(c)).size());
        }
    });
    std::printf("random position + all columns: %.2f us each (goal <= 20)\n", jumpTime / jumps * 1e6);
    std::printf("memory of the set: %.1f bytes a row (goal <= 16)\n",
                static_cast<double>(d.memoryUsed()) / static_cast<double>(d.RecordCount()));
    sqlite3_close(plain);
    return chars == 0;
}
