#pragma once

// What the benchmarks share: the clock, the resident set, catalogues written by the generator
// (tools/make_catalogue, whose path the build gives as MAKE_CATALOGUE) with their picture paths made real
// files, the PDF printer and a catalogue opened as the program opens it.
#include "core/app_context.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
inline double secondsSince(Clock::time_point from) {
    return secondsBetween(from, Clock::now());
}
inline double secondsOf(const std::function<void()>& measured) {
    const auto t0 = Clock::now();
    measured();
    return secondsSince(t0);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The resident set of this process.
inline long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
inline double residentMb() {
    return static_cast<double>(residentKb()) / 1024.0;
}

// Runs the generator with the arguments, its output and errors shown; false when it fails.
inline bool runGenerator(const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(MAKE_CATALOGUE), arguments);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}
// Runs the generator, or ends the benchmark when it fails.
inline void generateOrExit(const QStringList& arguments) {
    if (runGenerator(arguments)) return;
    std::fprintf(stderr, "the generator failed\n");
    std::exit(1);
}

// The generator's picture paths in a table name files of another computer: each becomes a picture file of
// its own in the folder's "imagenes", a JPEG of about 250 x 320 pixels.
inline void realPictures(sqlite3* db, const QString& folder, const char* table) {
    std::vector<std::pair<qint64, QString>> pictures;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       QStringLiteral("SELECT rowid, Imagen FROM %1 WHERE Imagen <> ''").arg(table).toUtf8(),
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        pictures.push_back({sqlite3_column_int64(st, 0),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))});
    sqlite3_finalize(st);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, QStringLiteral("UPDATE %1 SET Imagen = ? WHERE rowid = ?").arg(table).toUtf8(), -1,
                       &st, nullptr);
    QDir(folder).mkpath("imagenes");
    for (const auto& [rowid, generated] : pictures) {
        const QString file = QDir(folder).filePath("imagenes/" + QFileInfo(generated).fileName());
        QImage image(240 + static_cast<int>(rowid % 7) * 20, 320, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 3 + static_cast<int>(rowid)) % 256, (y * 2) % 256, (x + y) % 256);
        }
        image.save(file, "JPG", 85);
        const QByteArray bytes = file.toUtf8();
        sqlite3_bind_text(st, 1, bytes.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, rowid);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The stock sqlite3 shell's own measure of a script that turns ".timer on": the sum of the real times of its
// statements, in seconds, or -1 when the shell fails; what went wrong in failure, also when it timed
// another number of statements than expected.
inline double shellRealTime(const QString& path, const QString& script, int statements, QString* failure) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
        *failure = QString::fromUtf8(shell.readAllStandardError());
        return -1;
    }
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    static const QRegularExpression realTime(QStringLiteral("Run Time: real ([0-9.]+)"));
    double total = 0;
    int timed = 0;
    for (auto it = realTime.globalMatch(out); it.hasNext(); ++timed)
        total += it.next().captured(1).toDouble();
    if (timed != statements) *failure = QStringLiteral("the shell timed %1 statements").arg(timed);
    return total;
}

// A high-resolution printer writing the PDF file.
inline std::unique_ptr<QPrinter> pdfPrinter(const QString& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return printer;
}

// Opens the catalogue in the folder as the program does, or ends the benchmark with what is wrong.
inline void openOrExit(AppContext& ctx, const QString& folder) {
    const QString error = ctx.openCatalogue(folder);
    if (error.isEmpty()) return;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    std::exit(1);
}

} // namespace bench
