// Compaction at close against the stock sqlite3 shell's VACUUM INTO of the same file.
#include "bench_support.h"
#include "data/compaction.h"
#include "data/database.h"
#include "platform/long_work.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const About =
    "Compaction at close of the generator's catalogue of Composers (notes of a few hundred characters, a\n"
    "picture path on one record in ten), against the stock sqlite3 shell's VACUUM INTO of the same file,\n"
    "run as a process (goal: ratio <= 1.3). The program's figure is the whole compaction: lock, copy,\n"
    "mode and owner, flush with the engine's check of the catalogue itself beside it, check of the copy,\n"
    "rename, with its progress followed as the main window\n"
    "follows it (the share copied taken and the events pumped, less the painting). Each round runs the "
    "shell, then the program; the\n"
    "median and the best of each are given. Both copies must hold the same rows. The program compacts a\n"
    "copy of the kept catalogue, so that the catalogue itself stays as the generator wrote it.";

using bench::fail;

// Returns -1 when the open, the prepare or the step fails: n changes only after the whole && chain
// has succeeded, and each link needs the one before it. The file is opened read-only, so counting
// cannot alter a copy that is being compared.
std::int64_t composers(const QString& path) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM Compositor", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    // Reached on every path, whether or not the chain above broke off early. Finalizing a null
    // statement does nothing, and a handle has to be closed even after a failed open. The
    // statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t rows = 1000000, rounds = 5;
    QString dir;
    bench::Options("bench_compaction", About)
        .rows("Composers in the catalogue", &rows)
        .runs("rounds", &rounds)
        .dir(&dir)
        .parse(argc, argv);
    QCoreApplication app(argc, argv);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) fail("the sqlite3 shell is not installed");
    const bench::Workspace workspace(dir);
    const QString kept = workspace.composers(rows);
    const QString scratch = workspace.scratch();
    const QString path = QDir(scratch).filePath(QStringLiteral("DataVQ.mdb"));
    const QString shellCopy = QDir(scratch).filePath(QStringLiteral("shell-copy.mdb"));
    // QFile::copy never overwrites, so a file already standing at this path ends the run here as
    // well.
    if (!QFile::copy(bench::catalogueFile(kept), path)) fail("cannot copy the catalogue to " + path);
    std::printf("catalogue: %lld Composers, %.1f MB\n", static_cast<long long>(rows),
                QFileInfo(path).size() / 1e6);

    // One entry a round in each vector, kept apart so that the median can be taken as well as the
    // best.
    std::vector<double> shellTimes, programTimes;
    for (int round = 0; round < rounds; ++round) {
        // VACUUM INTO refuses a target that already has content, so the previous copy must be gone
        // first. In the first round there may be nothing to remove, and the result is ignored.
        QFile::remove(shellCopy);
        const double shellSeconds = bench::secondsOf([&] {
            // QProcess::execute waits for the shell to end and gives a negative value if it could
            // not start or crashed, so the one test against 0 covers those cases and an SQL error.
            // The time includes starting the process.
            if (QProcess::execute(shell, {path, QStringLiteral("VACUUM INTO '%1'").arg(shellCopy)}) != 0)
                fail("the shell's VACUUM INTO failed");
        });
        // The last round's copy stays for the row count after the loop: with 5 rounds, rounds 0 to
        // 3 remove theirs and round 4 keeps it. It happens outside both timed calls.
        if (round + 1 < rounds) QFile::remove(shellCopy);

        // The program has the catalogue open when it closes; the open is not part of compaction.
        Database db;
        // An empty message means the catalogue opened.
        const QString error = db.open(path).message;
        if (!error.isEmpty()) fail(error);
        CompactResult result;
        int shown = 0;
        const double programSeconds = bench::secondsOf([&] {
            LongWork work;
            // The share done arrives as a fraction and is kept in thousandths, cut down and not
            // rounded: 0.5 gives 500 and 0.9996 gives 999. The check after the timing therefore
            // passes only if the last report reached 1.0.
            result = compactCatalogue(db, [&](double done) {
                shown = static_cast<int>(done * 1000);
                work.step();
            });
        });
        // The outcome is examined after the clock has stopped, so the checks add nothing to the
        // figure.
        if (!result.compacted()) fail("compaction failed: " + compactFailureText(result));
        if (shown != 1000) fail(QStringLiteral("the progress ended at %1 of 1000").arg(shown));
        std::printf("round %d: program %.0f ms, shell %.0f ms\n", round + 1, programSeconds * 1e3,
                    shellSeconds * 1e3);
        shellTimes.push_back(shellSeconds);
        programTimes.push_back(programSeconds);
    }
    // Other work on the machine slows single rounds: the median and the best of each are given.
    const double programMedian = bench::median(programTimes), shellMedian = bench::median(shellTimes);
    const double programBest = *std::min_element(programTimes.begin(), programTimes.end());
    const double shellBest = *std::min_element(shellTimes.begin(), shellTimes.end());
    // Times are held in seconds and printed in milliseconds; the ratio is program over shell, so
    // 1.3 s against 1.0 s prints 1.30. The goal is only printed: missing it does not change the
    // exit code.
    std::printf("median: compaction at close %.0f ms vs sqlite3 shell VACUUM INTO %.0f ms: ratio %.2f (goal "
                "<= 1.3)\n",
                programMedian * 1e3, shellMedian * 1e3, programMedian / shellMedian);
    std::printf("best:   compaction at close %.0f ms vs sqlite3 shell VACUUM INTO %.0f ms: ratio %.2f (goal "
                "<= 1.3)\n",
                programBest * 1e3, shellBest * 1e3, programBest / shellBest);
    // Compares what the last round left: the catalogue at path after its compaction, and the
    // shell's copy that the loop kept.
    bench::sameRows("Composers in the compacted copies", composers(path), composers(shellCopy));
    return 0;
}
