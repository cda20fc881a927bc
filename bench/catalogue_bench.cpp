// A catalogue of a million records at the speed of SQLite itself. On catalogues written by
// tools/make_catalogue, in one run, each operation beside its anchor and the ratio:
//   - start-up, with N records in every kind (Recordings and their relation rows included) and with
//     N Composers only: what the program does before its main window shows (FormMdi::MDIForm_Load:
//     the file opened and checked, both data forms loaded, the start-up window placed), against the
//     stock sqlite3 shell run as a process on the same file with SELECT count(*) of all 17 tables;
//   - Save of a new Composer (the Add window's Save button) and Accept of a modified one (the Show -
//     Edit window's Accept) on a selection of N Composers, against the same on a selection of 1,000;
//   - ORDER BY Apellidos through a data control (Refresh, MoveLast, RecordCount) against the shell's
//     SELECT rowid FROM Compositor ORDER BY Apellidos COLLATE NOCASE, its output thrown away.
// Every goal is a ratio of at most 1.5. An operation and its anchor take turns; each figure is the best of
// --runs runs (writes: of 31 runs), after one unmeasured run of each, so that both sides read the file
// from the operating system's cache.
//
// Usage: bench_catalogue [--rows N] [--runs R] [--dir FOLDER]
//   --rows  records per kind (default 1,000,000)
//   --dir   keeps the catalogues there for the next run (written when missing); without it they are
//           written to a temporary folder and removed at the end. Writes work on copies.
#include "bench_support.h"
#include "core/app_context.h"
#include "core/form_mdi.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/data_control.h"
#include "data/kinds.h"
#include "platform/controls.h"
#include "platform/scripted_platform.h"
#include "window_factories.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using bench::Clock;

// An operation and its anchor, taking turns so that both meet the machine in the same state; the best run
// of each, after one unmeasured run of each that brings the file's pages into the operating system's cache.
std::pair<double, double> bestOfPairs(int runs, const std::function<double()>& ours,
                                      const std::function<double()>& anchor) {
    double a = 1e300, b = 1e300;
    for (int i = 0; i <= runs; ++i) {
        const double x = ours(), y = anchor();
        if (i == 0) continue;
        a = std::min(a, x);
        b = std::min(b, y);
    }
    return {a, b};
}

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "bench_catalogue: %s\n", qPrintable(message));
    std::exit(1);
}

// A folder holding "DataVQ.mdb" written by the generator with the given arguments, unless it exists.
QString catalogue(const QString& dir, const QString& name, const QStringList& arguments) {
    const QString folder = QDir(dir).filePath(name);
    const QString file = QDir(folder).filePath("DataVQ.mdb");
    if (QFile::exists(file)) return folder;
    QDir().mkpath(folder);
    std::printf("writing %s ...\n", qPrintable(file));
    std::fflush(stdout);
    if (!bench::runGenerator(arguments + QStringList{"--quiet", file}))
        fail("the generator failed for " + file);
    return folder;
}

QString copyOf(const QString& folder, const QString& scratch, const QString& name) {
    const QString to = QDir(scratch).filePath(name);
    QDir().mkpath(to);
    const QString file = QDir(to).filePath("DataVQ.mdb");
    QFile::remove(file);
    if (!QFile::copy(QDir(folder).filePath("DataVQ.mdb"), file)) fail("cannot copy to " + file);
    return to;
}

// The stock shell run as a process on a catalogue, its output thrown away.
double shell(const QString& sqlite3, const QString& folder, const QString& sql) {
    const QString file = QDir(folder).filePath("DataVQ.mdb");
    return bench::secondsOf([&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(sqlite3, {"-readonly", file, sql});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) fail("the sqlite3 shell failed: " + sql);
    });
}

QString countAllTables() {
    QStringList counts;
    for (const KindDef& k : Kinds::all())
        counts << QStringLiteral("SELECT count(*) FROM \"%1\";").arg(k.table);
    return counts.join(' ');
}

// The program up to its main window, as main() runs it.
double startUp(const QString& folder) {
    ScriptedPlatform platform;
    auto ctx = std::make_unique<AppContext>(platform, windowFactories());
    auto mdi = std::make_unique<FormMdi>(*ctx);
    return bench::secondsOf([&] {
        if (!mdi->MDIForm_Load(folder)) fail("the program did not start on " + folder);
    });
}

// The program on a catalogue with one of its windows open, as the navigation strip opens it.
class Session {
  public:
    explicit Session(const QString& folder) : ctx_(platform, windowFactories()) {
        const QString error = ctx_.openCatalogue(folder);
        if (!error.isEmpty()) fail(error);
        ctx_.clientArea()->show();
    }
    AppWindow& open(int number) {
        ctx_.formSolapas().OcultarFormulario();
        ctx_.formSolapas().MostrarFormulario(number);
        AppWindow& w = ctx_.registry().window(number);
        w.CargaReg();
        return w;
    }
    template <class T> T* control(AppWindow& w, const QString& name) {
        T* c = w.control<T>(name);
        if (!c) fail("no control " + name);
        return c;
    }
    ScriptedPlatform platform;

  private:
    AppContext ctx_;
};

constexpr int AddComposer = 1;
constexpr int ShowComposer = 15;
constexpr int Writes = 31;

// A write through a window, timed: set up (untimed), then the click.
class WriteBench {
  public:
    virtual ~WriteBench() = default;
    double once(int i) {
        prepare(i);
        session.platform.messages.clear();
        const auto t0 = Clock::now();
        button->click();
        const double t = bench::secondsSince(t0);
        check(i);
        return t;
    }

  protected:
    explicit WriteBench(const QString& folder) : session(folder) {}
    virtual void prepare(int i) = 0;
    virtual void check(int i) = 0;
    Session session;
    QPushButton* button = nullptr;
};

// Save of a new Composer in the Add window.
class SaveBench : public WriteBench {
  public:
    explicit SaveBench(const QString& folder) : WriteBench(folder) {
        AppWindow& w = session.open(AddComposer);
        surname_ = session.control<TextBox>(w, "TxtApellidos");
        button = session.control<QPushButton>(w, "BtnGuardar");
    }

  private:
    void prepare(int i) override { surname_->setText(QStringLiteral("Benchmark %1").arg(i)); }
    void check(int) override {
        if (session.platform.lastText() != "Record SAVED correctly.")
            fail("Save said: " + session.platform.lastText());
    }
    TextBox* surname_;
};

// Accept of a modified Composer in the Show - Edit window, on a record in the middle of the selection.
class AcceptBench : public WriteBench {
  public:
    explicit AcceptBench(const QString& folder) : WriteBench(folder) {
        AppWindow& w = session.open(ShowComposer);
        auto* scroll = session.control<QScrollBar>(w, "HScroll");
        scroll->setValue(scroll->maximum() / 2);
        name_ = session.control<TextBox>(w, "TxtNombre");
        modify_ = session.control<QPushButton>(w, "BtnModificar");
        button = session.control<QPushButton>(w, "BtnGuardar");
    }

  private:
    void prepare(int i) override {
        modify_->click();
        name_->setText(QStringLiteral("Modified %1").arg(i));
    }
    void check(int i) override {
        if (!session.platform.messages.empty()) fail("Accept said: " + session.platform.lastText());
        if (name_->text() != QStringLiteral("Modified %1").arg(i)) fail("Accept did not keep the record");
    }
    TextBox* name_;
    QPushButton* modify_;
};

// Each write commits to the disk, whose time varies a lot from one moment to the next: the two catalogues
// take turns, and each figure is the best of its series.
std::pair<double, double> writes(WriteBench& big, WriteBench& small) {
    double a = 1e300, b = 1e300;
    for (int i = 0; i < Writes + 2; ++i) {
        const double x = big.once(i), y = small.once(i);
        if (i < 2) continue;
        a = std::min(a, x);
        b = std::min(b, y);
    }
    return {a, b};
}

// ORDER BY through the Composer kind's data control, as a Select window's Accept runs it: from the
// whole table to the ordered set.
class OrderBy {
  public:
    explicit OrderBy(const QString& folder) : ctx_(platform_, windowFactories()) {
        const QString error = ctx_.openCatalogue(folder);
        if (!error.isEmpty()) fail(error);
    }
    double once() {
        DataControl& d = ctx_.formBasesDatos.Data(Kinds::Compositor);
        d.setRecordSource("SELECT * FROM Compositor");
        d.Refresh();
        return bench::secondsOf([&] {
            d.setRecordSource("SELECT * FROM Compositor ORDER BY Apellidos");
            d.Refresh();
            d.MoveLast();
            rows = d.RecordCount();
        });
    }
    std::int64_t rows = 0;

  private:
    ScriptedPlatform platform_;
    AppContext ctx_;
};

void line(const char* operation, double ours, const char* anchorName, double anchor) {
    const double ratio = ours / anchor;
    std::printf("%-44s %9.1f ms   %-44s %9.1f ms   %5.2f  %s\n", operation, ours * 1e3, anchorName,
                anchor * 1e3, ratio, ratio <= 1.5 ? "ok" : "ABOVE 1.5");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::int64_t rows = 1000000;
    int runs = 5;
    QString dir;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size())
            rows = args[++i].toLongLong();
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == "--dir" && i + 1 < args.size())
            dir = args[++i];
        else {
            std::fprintf(stderr, "usage: bench_catalogue [--rows N] [--runs R] [--dir FOLDER]\n");
            return 2;
        }
    }
    if (rows < 1 || runs < 1) fail("--rows and --runs take positive numbers");
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    if (sqlite3.isEmpty()) fail("the sqlite3 shell is not installed");
    QTemporaryDir temp;
    if (dir.isEmpty()) dir = temp.path();
    QDir().mkpath(dir);
    QTemporaryDir scratch(QDir(dir).filePath("scratch-XXXXXX"));

    const QString n = QString::number(rows);
    QStringList everyKind;
    for (const KindDef& k : Kinds::kinds())
        everyKind << k.table;
    const QString all = catalogue(dir, "every-kind-" + n, {"--per-kind", n, "--kinds", everyKind.join(',')});
    const QString composers = catalogue(dir, "composers-" + n, {"--per-kind", n, "--kinds", "Compositor"});
    const QString small = catalogue(dir, "composers-1000", {"--per-kind", "1000", "--kinds", "Compositor"});

    std::printf("\n%lld records per kind, best of %d runs (writes: of %d)\n\n", static_cast<long long>(rows),
                runs, Writes);
    const QString counts = countAllTables();
    for (const auto& [name, folder] :
         {std::pair{"start-up, every kind", all}, std::pair{"start-up, Composers only", composers}}) {
        const auto [ours, anchor] = bestOfPairs(
            runs, [&] { return startUp(folder); }, [&] { return shell(sqlite3, folder, counts); });
        line(name, ours, "shell: count(*) of 17 tables", anchor);
    }

    const QString bigCopy = copyOf(composers, scratch.path(), "big");
    const QString smallCopy = copyOf(small, scratch.path(), "small");
    {
        SaveBench big(bigCopy), small(smallCopy);
        const auto [n, thousand] = writes(big, small);
        line("Save of a Composer, selection of N", n, "the same, selection of 1,000", thousand);
    }
    {
        AcceptBench big(bigCopy), small(smallCopy);
        const auto [n, thousand] = writes(big, small);
        line("Accept of a Composer, selection of N", n, "the same, selection of 1,000", thousand);
    }

    {
        OrderBy sort(composers);
        const auto [ours, anchor] = bestOfPairs(
            runs, [&] { return sort.once(); },
            [&] {
                return shell(sqlite3, composers,
                             "SELECT rowid FROM Compositor ORDER BY Apellidos COLLATE NOCASE");
            });
        line("ORDER BY Apellidos, data control", ours, "shell: ORDER BY Apellidos COLLATE NOCASE", anchor);
        if (sort.rows != rows) fail(QStringLiteral("the ORDER BY set holds %1 rows").arg(sort.rows));
    }
    return 0;
}
