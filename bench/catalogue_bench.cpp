// A catalogue of a million records at the speed of SQLite itself: start-up, writes and ORDER BY.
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

// Printed by --help through Options. The limits and counts in it are plain text, so a change to
// Writes, to the ratio in line() or to the small catalogue has to be made here too.
const char* const About =
    "A catalogue of a million records at the speed of SQLite itself. On catalogues written by the\n"
    "generator (tools/make_catalogue), in one run, each operation beside its anchor and the ratio:\n"
    "  - start-up, with N records in every kind (Recordings and their relation rows included) and with\n"
    "    N Composers only: what the program does before its main window shows (FormMdi::MDIForm_Load:\n"
    "    the file opened and checked, both data forms loaded, the start-up window placed), against the\n"
    "    stock sqlite3 shell run as a process on the same file with SELECT count(*) of the 14 kinds'\n"
    "    tables, the rows start-up counts (the relation tables are read when a Recording is); the rows\n"
    "    the program counted must be those the shell counts;\n"
    "  - Save of a new Composer (the Add window's Save button) and Accept of a modified one (the Show -\n"
    "    Edit window's Accept) on a selection of N Composers, against the same on a selection of 1,000;\n"
    "    both must have saved as many Composers;\n"
    "  - ORDER BY Apellidos through a data control (Refresh, MoveLast, RecordCount) against the same\n"
    "    ORDER BY stepped on a plain SQLite connection with the program's collation (the same rows,\n"
    "    in the same order); the stock shell's SELECT rowid FROM Compositor ORDER BY Apellidos COLLATE\n"
    "    NOCASE, its output thrown away, is printed beside it for reference (its built-in NOCASE folds\n"
    "    ASCII letters only).\n"
    "Every goal is a ratio of at most 1.5. An operation and its anchor take turns; each figure is the\n"
    "best of --runs runs (writes: of 31 runs), after one unmeasured run of each, so that both sides read\n"
    "the file from the operating system's cache. Writes work on copies of the kept catalogues.";

using bench::fail;

// Copies the catalogue file alone, without anything else in its folder, and returns the new folder
// rather than the file, since the sessions and counts below take folders.
QString copyOf(const QString& folder, const QString& scratch, const QString& name) {
    const QString to = QDir(scratch).filePath(name);
    QDir().mkpath(to);
    const QString file = QDir(to).filePath("DataVQ.mdb");
    // QFile::copy does not overwrite, so a file already there would make it fail.
    QFile::remove(file);
    if (!QFile::copy(QDir(folder).filePath("DataVQ.mdb"), file)) fail("cannot copy to " + file);
    return to;
}

// The stock shell run as a process on a catalogue: its time, and its output when asked (else thrown away).
double shell(const QString& sqlite3, const QString& folder, const QString& sql, QString* output = nullptr) {
    // The time runs from the start of the process to its exit, and also covers reading the output
    // when the caller asks for it. A shell that cannot start or exits with an error ends the
    // benchmark.
    const QString file = QDir(folder).filePath("DataVQ.mdb");
    QProcess p;
    return bench::secondsOf([&] {
        if (!output) p.setStandardOutputFile(QProcess::nullDevice());
        p.start(sqlite3, {"-readonly", file, sql});
        // -1 waits without a time limit: a count or sort of a big catalogue may take longer than
        // the 30 seconds Qt allows by default.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) fail("the sqlite3 shell failed: " + sql);
        if (output) *output = QString::fromUtf8(p.readAllStandardOutput());
    });
}

// The numbers the shell printed, added up.
std::int64_t sumOf(const QString& output) {
    // One number a line is expected, as countKindTables makes the shell print them: "1000" and
    // "250" give 1250. A line that is not a number adds 0.
    std::int64_t sum = 0;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts))
        sum += line.trimmed().toLongLong();
    return sum;
}

// What start-up counts: the rows of each kind's table (the relation tables are read when a Recording is).
QString countKindTables() {
    // One script with a statement for each kind, so that a single shell process does all the
    // counting and prints one number for each table, ready for sumOf.
    QStringList counts;
    for (const KindDef& k : Kinds::kinds())
        counts << QStringLiteral("SELECT count(*) FROM \"%1\";").arg(k.table);
    return counts.join(' ');
}

// The program up to its main window, as main() runs it; the rows its data controls counted.
double startUp(const QString& folder, std::int64_t* rows) {
    // The context and the main window are built before the clock starts and destroyed after it
    // stops, so the figure holds MDIForm_Load alone. Each call builds the program anew, and
    // nothing loaded by an earlier run is carried over in these objects.
    ScriptedPlatform platform;
    auto ctx = std::make_unique<AppContext>(platform, windowFactories());
    auto mdi = std::make_unique<FormMdi>(*ctx);
    const double seconds = bench::secondsOf([&] {
        if (!mdi->MDIForm_Load(folder)) fail("the program did not start on " + folder);
    });
    *rows = 0;
    // Added up after the clock has stopped. A kind's group picks the data form and its dataIndex
    // the control on it; the sum is what main compares with the shell's counts.
    for (const KindDef& k : Kinds::kinds())
        *rows += ctx->dataForm(k.group).Data(k.dataIndex).RecordCount();
    return seconds;
}

// The program on a catalogue with one of its windows open, as the navigation strip opens it.
class Session {
  public:
    // Opening the catalogue comes before any window: open() below relies on the context being
    // ready.
    explicit Session(const QString& folder) : ctx_(platform, windowFactories()) {
        const QString error = ctx_.openCatalogue(folder);
        if (!error.isEmpty()) fail(error);
        ctx_.clientArea()->show();
    }
    // Puts away the window on show, shows the one with this number and loads its record. The
    // reference comes from this session's registry, so it is not for use after the Session ends.
    AppWindow& open(int number) {
        ctx_.formSolapas().OcultarFormulario();
        ctx_.formSolapas().MostrarFormulario(number);
        AppWindow& w = ctx_.registry().window(number);
        w.CargaReg();
        return w;
    }
    // Never returns null: a name the window does not know ends the benchmark, so callers use the
    // pointer unchecked.
    template <class T> T* control(AppWindow& w, const QString& name) {
        T* c = w.control<T>(name);
        if (!c) fail("no control " + name);
        return c;
    }
    // Declared before ctx_, which is built with it: members are made in this order and destroyed
    // in reverse, so the platform outlives the context.
    ScriptedPlatform platform;

  private:
    AppContext ctx_;
};

constexpr int AddComposer = 1;
constexpr int ShowComposer = 15;
// Measured writes on each catalogue. writes() makes two more before them, so a full series is 33.
constexpr int Writes = 31;

// A write through a window, timed: set up (untimed), then the click.
class WriteBench {
  public:
    virtual ~WriteBench() = default;
    // One timed write. The derived class fills in the window in prepare and judges the outcome in
    // check, both outside the measured time.
    double once(int i) {
        prepare(i);
        // Cleared after prepare and before the click, so that check sees only what the click
        // itself made the program say.
        session.platform.messages.clear();
        const auto t0 = Clock::now();
        // click() runs the handlers connected directly to the button before it returns, so their
        // work falls within the time.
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
    // Set by the derived constructor once its window is open; once() clicks it without a test for
    // null.
    QPushButton* button = nullptr;
};

// Save of a new Composer in the Add window.
class SaveBench : public WriteBench {
  public:
    // The window is opened once and stays open for the whole series, so opening it is in none of
    // the figures.
    explicit SaveBench(const QString& folder) : WriteBench(folder) {
        AppWindow& w = session.open(AddComposer);
        surname_ = session.control<TextBox>(w, "TxtApellidos");
        button = session.control<QPushButton>(w, "BtnGuardar");
    }

  private:
    // The run number makes each surname different: "Benchmark 0", "Benchmark 1" and so on.
    void prepare(int i) override { surname_->setText(QStringLiteral("Benchmark %1").arg(i)); }
    // Success is recognised by the exact wording of the last message, so a change to that text in
    // the program has to be followed here.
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
    // Edit mode is entered anew before each run, untimed. The text differs from the run before, so
    // each Accept has a changed name to store.
    void prepare(int i) override {
        modify_->click();
        name_->setText(QStringLiteral("Modified %1").arg(i));
    }
    // Here silence means success, unlike Save, which announces it: any message ends the benchmark.
    // The name box must also still show the text typed in prepare.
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
    // Larger than any time measured, so the first counted run replaces both.
    double a = 1e300, b = 1e300;
    for (int i = 0; i < Writes + 2; ++i) {
        const double x = big.once(i), y = small.once(i);
        // The first two rounds are made and checked but not counted, which leaves Writes measured
        // ones. Both sides get the same i, and so the same text.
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
        DataControl& d = data();
        // Back to the whole table, untimed, so that each run starts from the same set and has to
        // order it again.
        d.setRecordSource("SELECT * FROM Compositor");
        d.Refresh();
        return bench::secondsOf([&] {
            d.setRecordSource("SELECT * FROM Compositor ORDER BY Apellidos");
            d.Refresh();
            // Goes to the end of the set before the count is taken, as the anchor steps through to
            // its last row.
            d.MoveLast();
            rows = d.RecordCount();
        });
    }
    // The row ids of the ordered set, in its order.
    std::vector<std::int64_t> ids() {
        // Reads the set the last once() left in the control, so it has to be called after a run.
        // Positions count from 0 to RecordCount() - 1.
        DataControl& d = data();
        std::vector<std::int64_t> out;
        out.reserve(static_cast<size_t>(d.RecordCount()));
        for (std::int64_t i = 0; i < d.RecordCount(); ++i) {
            d.setAbsolutePosition(i);
            out.push_back(d.currentRowId().value());
        }
        return out;
    }
    std::int64_t rows = 0;

  private:
    DataControl& data() { return ctx_.formBasesDatos.Data(Kinds::Compositor); }
    // Before ctx_ for the same reason as in Session: the context is built with it and must be
    // destroyed first.
    ScriptedPlatform platform_;
    AppContext ctx_;
};

// The anchor of the ORDER BY: the same order, ties in order of insertion as the program breaks them, stepped
// on a plain connection with the program's collation.
std::vector<std::int64_t> plainOrderBy(sqlite3* db) {
    std::vector<std::int64_t> ids;
    sqlite3_stmt* st = nullptr;
    // The query names no collation, so it depends on what plainConnection registers on db. With
    // rowid as second key the order is fully determined: two equal surnames in rows 7 and 12 come
    // out as 7, 12, and main can compare the lists element by element.
    sqlite3_prepare_v2(db, "SELECT rowid FROM Compositor ORDER BY Apellidos, rowid", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return ids;
}

// Counts through a connection of its own, apart from the program's; -1 when the count could not be
// read.
std::int64_t composersIn(const QString& folder) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    sqlite3_open_v2(QDir(folder).filePath("DataVQ.mdb").toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Compositor", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    // Before the close: sqlite3_close refuses a connection that still has an open statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Takes seconds and prints milliseconds: 0.3 against 0.25 gives 300.0 ms, 250.0 ms, 1.20 and "ok".
// The verdict is only printed and does not change the exit code.
void line(const char* operation, double ours, const char* anchorName, double anchor) {
    const double ratio = ours / anchor;
    std::printf("%-44s %9.1f ms   %-44s %9.1f ms   %5.2f  %s\n", operation, ours * 1e3, anchorName,
                anchor * 1e3, ratio, ratio <= 1.5 ? "ok" : "ABOVE 1.5");
}

} // namespace

int main(int argc, char** argv) {
    // Set before the options are declared, because Options reads the current values for the
    // defaults shown by --help.
    std::int64_t rows = 1000000, runs = 5;
    QString dir;
    bench::Options("bench_catalogue", About)
        .rows("records per kind", &rows)
        .runs("runs of each operation and of its anchor", &runs)
        .dir(&dir)
        .parse(argc, argv);
    // Has to come before the QApplication, which chooses its platform when it is made.
    bench::drawOffscreen();
    QApplication app(argc, argv);
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    if (sqlite3.isEmpty()) fail("the sqlite3 shell is not installed");
    const bench::Workspace workspace(dir);
    const QString scratch = workspace.scratch();

    const QString n = QString::number(rows);
    QStringList everyKind;
    for (const KindDef& k : Kinds::kinds())
        everyKind << k.table;
    // The row count is part of the folder name, so a run with another --rows writes its own
    // catalogue instead of reusing one of the wrong size.
    const QString all =
        workspace.catalogue("every-kind-" + n, {"--per-kind", n, "--kinds", everyKind.join(',')});
    const QString composers = workspace.composers(rows);
    // With --rows 1000 this is the same folder as composers, found complete and reused; the copies
    // made below are still separate.
    const QString small = workspace.composers(1000);

    std::printf("\n%lld records per kind, best of %lld runs (writes: of %d)\n\n",
                static_cast<long long>(rows), static_cast<long long>(runs), Writes);
    const QString counts = countKindTables();
    for (const auto& [name, folder] :
         {std::pair{"start-up, every kind", all}, std::pair{"start-up, Composers only", composers}}) {
        // Both are overwritten by each run, so the rows compared below are those of the last one.
        std::int64_t counted = 0;
        QString printed;
        const auto [ours, anchor] = bench::bestInTurns(
            static_cast<int>(runs), [&] { return startUp(folder, &counted); },
            [&] { return shell(sqlite3, folder, counts, &printed); }, 1);
        line(name, ours, "shell: count(*) of the 14 kinds' tables", anchor);
        bench::sameRows(name, counted, sumOf(printed));
    }

    const QString bigCopy = copyOf(composers, scratch, "big");
    const QString smallCopy = copyOf(small, scratch, "small");
    // Taken before any write, so that the difference afterwards is what Save added to each copy.
    const std::int64_t bigBefore = composersIn(bigCopy), smallBefore = composersIn(smallCopy);
    {
        // The block ends both sessions before the rows are counted again and before the Accept
        // benchmark opens the same files.
        SaveBench big(bigCopy), small(smallCopy);
        // Inside this block n is the big catalogue's time in seconds and hides the row count in
        // text of the same name.
        const auto [n, thousand] = writes(big, small);
        line("Save of a Composer, selection of N", n, "the same, selection of 1,000", thousand);
    }
    bench::sameRows("Composers saved", composersIn(bigCopy) - bigBefore,
                    composersIn(smallCopy) - smallBefore);
    {
        // Works on the same two copies, which by now also hold the Composers saved above.
        AcceptBench big(bigCopy), small(smallCopy);
        const auto [n, thousand] = writes(big, small);
        line("Accept of a Composer, selection of N", n, "the same, selection of 1,000", thousand);
    }

    {
        // Only reads, so it runs on the kept catalogue itself and needs no copy.
        OrderBy sort(composers);
        ::sqlite3* plain = bench::plainConnection(QDir(composers).filePath("DataVQ.mdb"));
        std::vector<std::int64_t> anchorIds;
        const auto [ours, anchor] = bench::bestInTurns(
            static_cast<int>(runs), [&] { return sort.once(); },
            [&] { return bench::secondsOf([&] { anchorIds = plainOrderBy(plain); }); }, 1);
        sqlite3_close(plain);
        line("ORDER BY Apellidos, data control", ours, "plain connection, the program's collation", anchor);
        bench::sameRows("ORDER BY Apellidos", sort.rows, static_cast<std::int64_t>(anchorIds.size()));
        // Equal counts do not prove equal order, so the row ids are compared one by one, outside
        // the measured time.
        if (sort.ids() != anchorIds) fail("the ORDER BY set is not in the anchor's order");
        // Run once, with no goal attached: its time includes starting the process, which the two
        // figures above do not.
        const double reference =
            shell(sqlite3, composers, "SELECT rowid FROM Compositor ORDER BY Apellidos COLLATE NOCASE");
        std::printf(
            "  for reference, the sqlite3 shell's ORDER BY Apellidos COLLATE NOCASE (built-in, ASCII folding "
            "only), as a process: %.1f ms\n",
            reference * 1e3);
    }
    return 0;
}
