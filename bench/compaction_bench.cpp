// Compaction at close of a catalogue of 1,000,000 Composers, measured against the stock sqlite3 shell's
// VACUUM INTO of the same file, run as a process (goal: ratio <= 1.3). The program's figure is the whole
// compaction: lock, copy, check of the copy, mode and owner, flush, rename.
// Usage: bench_compaction [rows] [rounds]
#include "bench_support.h"
#include "data/compaction.h"
#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;

bool generate(const QString& path, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2, Notas, Imagen) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    static const char* surnames[] = {"Bach",     "Mozart", "Beethoven", "Offenbach",   "Haydn",   "Brahms",
                                     "Schubert", "Dvořák", "Janáček",   "Rachmaninov", "Vivaldi", "Purcell"};
    for (int i = 0; i < rows; ++i) {
        const QByteArray name = QStringLiteral("Name %1").arg(i).toUtf8();
        const QByteArray surname =
            QStringLiteral("%1 %2").arg(QString::fromUtf8(surnames[i % 12])).arg(i).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, surname.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, 1600 + i % 400);
        sqlite3_bind_int(st, 4, 1650 + i % 400);
        sqlite3_bind_text(st, 5, "Some notes about the composer.", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, "", -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 shell is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("DataVQ.mdb"));
    const QString shellCopy = QDir(dir.path()).filePath(QStringLiteral("shell-copy.mdb"));
    if (!Schema::createEmptyDatabase(path).isEmpty() || !generate(path, rows)) {
        std::fprintf(stderr, "cannot build the catalogue\n");
        return 1;
    }
    std::printf("catalogue: %d Composers, %.1f MB\n", rows, QFileInfo(path).size() / 1e6);

    std::vector<double> shellTimes, programTimes;
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(shellCopy);
        auto t0 = Clock::now();
        const int rc = QProcess::execute(shell, {path, QStringLiteral("VACUUM INTO '%1'").arg(shellCopy)});
        const double shellSeconds = secondsSince(t0);
        if (rc != 0) {
            std::fprintf(stderr, "the shell's VACUUM INTO failed\n");
            return 1;
        }
        QFile::remove(shellCopy);

        // The program has the catalogue open when it closes; the open is not part of compaction.
        Database db;
        const QString error = db.open(path);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QString why;
        t0 = Clock::now();
        const bool compacted = compactCatalogue(db, {}, &why);
        const double programSeconds = secondsSince(t0);
        if (!compacted) {
            std::fprintf(stderr, "compaction failed: %s\n", qPrintable(why));
            return 1;
        }
        std::printf("round %d: program %.0f ms, shell %.0f ms\n", round + 1, programSeconds * 1e3,
                    shellSeconds * 1e3);
        shellTimes.push_back(shellSeconds);
        programTimes.push_back(programSeconds);
    }
    // Other work on the machine slows single rounds: the median and the best of each are given.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double programMedian = median(programTimes), shellMedian = median(shellTimes);
    const double programBest = *std::min_element(programTimes.begin(), programTimes.end());
    const double shellBest = *std::min_element(shellTimes.begin(), shellTimes.end());
    std::printf("median: compaction at close %.0f ms vs sqlite3 shell VACUUM INTO %.0f ms: ratio %.2f (goal "
                "<= 1.3)\n",
                programMedian * 1e3, shellMedian * 1e3, programMedian / shellMedian);
    std::printf("best:   compaction at close %.0f ms vs sqlite3 shell VACUUM INTO %.0f ms: ratio %.2f (goal "
                "<= 1.3)\n",
                programBest * 1e3, shellBest * 1e3, programBest / shellBest);
    return 0;
}
