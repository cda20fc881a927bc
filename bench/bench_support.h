#pragma once

// What the benchmarks share: their command line, the clock, the resident set, catalogues written by the
// generator (tools/make_catalogue, whose path the build gives as MAKE_CATALOGUE) and kept where --dir says,
// their picture paths made real files, the check that a figure and its anchor found the same rows, the PDF
// printer, the printed list of Composers, a catalogue opened as the program opens it, and the start of a
// benchmark of the windows.
#include "core/app_context.h"
#include "data/jet_text.h"
#include "data/kinds.h"
#include "platform/controls.h"
#include "platform/scripted_platform.h"
#include "printing/printed_list.h"
#include "window_factories.h"

#include <QApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

// A benchmark's command line: options of the form "--name value", each with a line of help. --help prints
// what the benchmark measures and its options and ends the program with 0; an unknown option, a missing
// value or a value refused ends it with 2 and a message. Read before anything is written.
class Options {
  public:
    // name: the program's name; about: what it measures, as --help prints it.
    Options(const char* name, const char* about) : name_(name), about_(about) {}

    // A whole number of at least `least`.
    Options& number(const char* option, const char* value, const char* help, std::int64_t* target,
                    std::int64_t least = 1) {
        const QString shown = QLocale(QLocale::English).toString(static_cast<qlonglong>(*target));
        options_.push_back({option, value, QStringLiteral("%1 (default %2)").arg(help, shown),
                            [target, least, option](const QString& text, QString* why) {
                                bool ok = false;
                                const qlonglong n = text.toLongLong(&ok);
                                if (ok && n >= least) {
                                    *target = n;
                                    return true;
                                }
                                *why = QStringLiteral("%1 takes a whole number of at least %2, not \"%3\"")
                                           .arg(QLatin1String(option))
                                           .arg(least)
                                           .arg(text);
                                return false;
                            }});
        return *this;
    }
    Options& rows(const char* help, std::int64_t* target) { return number("--rows", "N", help, target); }
    Options& runs(const char* help, std::int64_t* target) { return number("--runs", "R", help, target); }
    // The folder that keeps the benchmark's catalogues for later runs (see Workspace).
    Options& dir(QString* target) {
        const QString help =
            target->isEmpty()
                ? QStringLiteral("keeps the catalogues in FOLDER for later runs, writing those missing "
                                 "(default: a temporary folder, removed at the end)")
                : QStringLiteral("keeps the catalogues in FOLDER for later runs, writing those missing "
                                 "(default %1)")
                      .arg(*target);
        options_.push_back({"--dir", "FOLDER", help, [target](const QString& text, QString* why) {
                                if (!text.isEmpty()) {
                                    *target = text;
                                    return true;
                                }
                                *why = QStringLiteral("--dir takes a folder");
                                return false;
                            }});
        return *this;
    }

    void parse(int argc, char** argv) const {
        for (int i = 1; i < argc; ++i) {
            const QString arg = QString::fromLocal8Bit(argv[i]);
            if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
                std::printf("%s", qPrintable(usage()));
                std::exit(0);
            }
            const auto option = std::find_if(options_.begin(), options_.end(),
                                             [&](const Option& o) { return arg == QLatin1String(o.name); });
            if (option == options_.end())
                refuse(arg.startsWith('-') ? QStringLiteral("unknown option %1").arg(arg)
                                           : QStringLiteral("unexpected argument \"%1\"").arg(arg));
            if (i + 1 >= argc)
                refuse(QStringLiteral("%1 needs a value (%2)").arg(arg, QLatin1String(option->value)));
            QString why;
            if (!option->take(QString::fromLocal8Bit(argv[++i]), &why)) refuse(why);
        }
    }

  private:
    struct Option {
        const char* name;
        const char* value;
        QString help;
        std::function<bool(const QString&, QString*)> take;
    };
    QString usage() const {
        QString text = QStringLiteral("usage: %1").arg(QLatin1String(name_));
        for (const Option& o : options_)
            text += QStringLiteral(" [%1 %2]").arg(QLatin1String(o.name), QLatin1String(o.value));
        text += QStringLiteral("\n\n") + QString::fromUtf8(about_) + QStringLiteral("\n\n");
        for (const Option& o : options_)
            text += QStringLiteral("  %1 %2\n      %3\n")
                        .arg(QLatin1String(o.name), QLatin1String(o.value), o.help);
        text += QStringLiteral("  --help\n      this text\n");
        return text;
    }
    [[noreturn]] void refuse(const QString& why) const {
        std::fprintf(stderr, "%s: %s (see --help)\n", name_, qPrintable(why));
        std::exit(2);
    }
    const char* name_;
    const char* about_;
    std::vector<Option> options_;
};

// Where the benchmarks that keep their catalogues for later runs keep them unless --dir says otherwise.
inline QString keptCatalogues() {
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavorindela-bench"));
}

// A benchmark of the windows draws them offscreen unless QT_QPA_PLATFORM names a platform: called before it
// makes its application.
inline void drawOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The catalogue file in a catalogue's folder.
inline QString catalogueFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("DataVQ.mdb"));
}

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

// An operation and its anchor taking turns, so that both meet the machine in the same state: the best time
// of each over the runs, after `unmeasured` runs of each. Each returns the seconds it measured.
inline std::pair<double, double> bestInTurns(int runs, const std::function<double()>& ours,
                                             const std::function<double()>& anchor, int unmeasured = 0) {
    double a = 1e300, b = 1e300;
    for (int i = 0; i < unmeasured + runs; ++i) {
        const double x = ours(), y = anchor();
        if (i < unmeasured) continue;
        a = std::min(a, x);
        b = std::min(b, y);
    }
    return {a, b};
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

// Ends the benchmark with 1, saying why, after the benchmark's own name.
[[noreturn]] inline void fail(const QString& why) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(why));
    std::exit(1);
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

// Folders removed when the benchmark ends, also when a failure ends it early through std::exit.
inline void removeAtExit(const QString& folder) {
    static std::vector<QString> folders;
    if (folders.empty())
        std::atexit([] {
            for (const QString& f : folders)
                QDir(f).removeRecursively();
        });
    folders.push_back(folder);
}

// A new folder of scratch files, in the folder given or the temporary folder, removed at the end.
inline QString scratchFolder(const QString& in = QDir::tempPath()) {
    QTemporaryDir made(QDir(in).filePath(QStringLiteral("tavorindela-bench-XXXXXX")));
    if (!made.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(in));
        std::exit(1);
    }
    made.setAutoRemove(false);
    removeAtExit(made.path());
    return made.path();
}

// Where a benchmark keeps its catalogues: the folder --dir names, made when missing and kept for later runs,
// or a temporary folder removed at the end.
class Workspace {
  public:
    explicit Workspace(const QString& dir) {
        if (!dir.isEmpty() && !QDir().mkpath(dir)) {
            std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(dir));
            std::exit(1);
        }
        dir_ = dir.isEmpty() ? scratchFolder() : dir;
    }
    // A folder of scratch files beside the catalogues, removed at the end.
    QString scratch() const { return scratchFolder(dir_); }
    const QString& path() const { return dir_; }
    QString filePath(const QString& name) const { return QDir(dir_).filePath(name); }

    // The folder `name` holding a DataVQ.mdb written by the generator with the arguments and then
    // finished (picture files made, rows trimmed).
    QString catalogue(const QString& name, const QStringList& arguments,
                      const std::function<void(const QString& folder)>& finish = {}) const {
        return kept(name, [&](const QString& folder) {
            generateOrExit(arguments +
                           QStringList{"--quiet", QDir(folder).filePath(QStringLiteral("DataVQ.mdb"))});
            if (finish) finish(folder);
        });
    }
    // The folder holding the generator's catalogue of `rows` Composers (notes of a few hundred characters),
    // the one the benchmarks on a single kind share.
    QString composers(std::int64_t rows) const {
        return catalogue(QStringLiteral("composers-%1").arg(rows),
                         {"--per-kind", QString::number(rows), "--kinds", "Compositor"});
    }
    // The folder `name`-N holding the generator's catalogue of N Recordings, each linked to records of the
    // kinds given: N / share records of each (at least one), written in the order given.
    QString recordings(const QString& name, std::int64_t recordings,
                       std::initializer_list<std::pair<const char*, int>> shares) const {
        QStringList kinds, counts;
        for (const auto& [kind, share] : shares) {
            kinds << QLatin1String(kind);
            counts << "--count"
                   << QStringLiteral("%1=%2")
                          .arg(QLatin1String(kind))
                          .arg(std::max<std::int64_t>(recordings / share, 1));
        }
        return catalogue(
            QStringLiteral("%1-%2").arg(name).arg(recordings),
            QStringList{"--kinds", kinds.join(','), "--recordings", QString::number(recordings)} + counts);
    }
    // The folder `name` holding a DataVQ.mdb that `write` writes there. A file beside it marks it complete:
    // a kept one is used as it is, one cut short by an earlier run is written again.
    QString kept(const QString& name, const std::function<void(const QString& folder)>& write) const {
        const QString folder = filePath(name);
        const QString done = QDir(folder).filePath(QStringLiteral("complete"));
        if (QFile::exists(done)) return folder;
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("DataVQ.mdb"));
        QFile::remove(file);
        std::printf("writing %s ...\n", qPrintable(file));
        std::fflush(stdout);
        write(folder);
        QFile marker(done);
        marker.open(QIODevice::WriteOnly);
        return folder;
    }

  private:
    QString dir_;
};

// A figure compares the program with its anchor only when both did the same work: the rows each found are
// printed, and the benchmark ends with 1 when they differ.
inline void sameRows(const char* what, std::int64_t program, std::int64_t anchor) {
    if (program == anchor) {
        std::printf("  %s: %lld rows, the same in the program and its anchor\n", what,
                    static_cast<long long>(program));
        return;
    }
    std::fprintf(stderr,
                 "%s: the program found %lld rows and its anchor %lld: they did not do the same work\n", what,
                 static_cast<long long>(program), static_cast<long long>(anchor));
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
// another number of statements than expected. When asked, the lines each statement printed (its rows, one
// a line, for those whose output the script leaves on stdout).
inline double shellRealTime(const QString& path, const QString& script, int statements, QString* failure,
                            std::vector<int>* printed = nullptr) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
        *failure = QString::fromUtf8(shell.readAllStandardError());
        return -1;
    }
    static const QRegularExpression realTime(QStringLiteral("^Run Time: real ([0-9.]+)"));
    double total = 0;
    int timed = 0, lines = 0;
    if (printed) printed->clear();
    for (const QString& line :
         QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const auto m = realTime.match(line);
        if (!m.hasMatch()) {
            ++lines;
            continue;
        }
        total += m.captured(1).toDouble();
        ++timed;
        if (printed) printed->push_back(lines);
        lines = 0;
    }
    if (timed != statements) *failure = QStringLiteral("the shell timed %1 statements").arg(timed);
    return total;
}

// The anchors' connection to a catalogue: plain SQLite, read-only, set up as the program sets up its own
// (no mutex per call, the program's LIKE and collation, two sorting threads, plain reads of the file with no
// memory map). Close it with sqlite3_close.
inline sqlite3* plainConnection(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), sqlite3_errmsg(db));
        std::exit(1);
    }
    JetText::registerOn(db);
    sqlite3_exec(db, "PRAGMA threads=2; PRAGMA mmap_size=0;", nullptr, nullptr, nullptr);
    return db;
}

// The anchors' read of one Composer as a window shows it: every column of row id, and the characters
// they hold.
inline std::size_t composerCharacters(sqlite3* db, std::int64_t id) {
    sqlite3_stmt* st = nullptr;
    std::size_t chars = 0;
    sqlite3_prepare_v2(db, "SELECT * FROM Compositor WHERE rowid=?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, id);
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            chars += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
    sqlite3_finalize(st);
    return chars;
}

// A high-resolution printer writing the PDF file.
inline std::unique_ptr<QPrinter> pdfPrinter(const QString& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return printer;
}

// The printed list of the Composers of a catalogue, every item chosen, with what the List - Print window
// gives it: its List, its progress bar, the hidden picture it scales the pictures in and the picture's path.
struct ComposersPrintout {
    explicit ComposersPrintout(AppContext& ctx) : kind(*Kinds::byTable("Compositor")) {
        list.setSelectionMode(QAbstractItemView::MultiSelection);
        for (const ColumnDef* c : kind.listItems())
            list.addItem(c->label);
        for (int i = 0; i < list.count(); ++i)
            list.item(i)->setSelected(true);
        ImagenTmp.Stretch = true;
        ImagenTmp.setSizeTw(1005, 1005);
        printout = std::make_unique<PrintedList>(ctx, kind, list, &bar, ImagenTmp, DialogoImagen);
    }
    const KindDef& kind;
    QListWidget list;
    QProgressBar bar;
    PictureBox ImagenTmp;
    QString DialogoImagen;
    std::unique_ptr<PrintedList> printout;
};

// Opens the catalogue in the folder as the program does, or ends the benchmark with what is wrong.
inline void openOrExit(AppContext& ctx, const QString& folder) {
    const QString error = ctx.openCatalogue(folder);
    if (error.isEmpty()) return;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    std::exit(1);
}

// A benchmark of the program's windows, in the order it needs them: its command line read (options, which
// take --dir into the dir given), the application, drawing offscreen unless QT_QPA_PLATFORM names a platform,
// the workspace that keeps its catalogues, and the program's context on the scripted platform, opened on a
// catalogue by open.
class WindowsBench {
  public:
    WindowsBench(int& argc, char** argv, const Options& options, const QString& dir)
        : commandLine_(options, argc, argv), app_(argc, argv), workspace(dir),
          ctx(platform, windowFactories()) {}

    // Opens the catalogue in the folder as the program does, or ends the benchmark with what is wrong; the
    // path of its file.
    QString open(const QString& folder) {
        openOrExit(ctx, folder);
        return catalogueFile(folder);
    }

  private:
    struct CommandLine {
        CommandLine(const Options& options, int argc, char** argv) {
            options.parse(argc, argv);
            drawOffscreen();
        }
    } commandLine_;
    QApplication app_;

  public:
    const Workspace workspace;
    ScriptedPlatform platform;
    AppContext ctx;
};

} // namespace bench
