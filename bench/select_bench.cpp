// Accept in the Composer Select window against the same query on a plain SQLite connection.
#include "bench_support.h"
#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/data_control.h"
#include "platform/controls.h"
#include "platform/scripted_platform.h"
#include "window_factories.h"
#include "windows/select/select_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

// Times Accept in the Composer Select window against the bare engine running the very query that
// the Accept produced. Each case first accepts once untimed, reads the query back from the data
// control and turns it into the anchor's SQL. Timed Accepts and anchor runs then take turns, with
// the data control moved to another query before each Accept. The sqlite3 shell runs the same SQL
// once as a printed reference and takes no part in the row check. The exit code also depends on
// the anchor having read some text.
const char* const About =
    "Accept in the Composer Select window on the generator's catalogue of Composers, each Accept and its\n"
    "anchor taking turns, each figure the best of 5. The anchor runs the query the Accept gave its data\n"
    "control (SELECT rowid instead of SELECT *), every row stepped and the first row read, on a plain\n"
    "SQLite connection to the same file with the program's own LIKE and collation registered: it finds\n"
    "the same rows, and the ratio is what the program adds over the engine. Program and anchor must\n"
    "find the same number of rows.\n"
    "  - Surname Contains \"ach\"                                   (goal <= 2.5)\n"
    "  - All, by Surname, Ascending                               (goal <= 1.5)\n"
    "  - 20 chained filters joined by AND and OR                  (goal <= 3)\n"
    "Beside each, for reference only, the stock sqlite3 shell's own time (.timer) and count for the\n"
    "same WHERE with its built-in LIKE and NOCASE, which fold ASCII letters only and so may find\n"
    "other rows.";

constexpr int Runs = 5;

// The anchor: the engine with the catalogue's text rules, set up as the program sets up its own connection.
class Plain {
  public:
    explicit Plain(const QString& path) : db_(bench::plainConnection(path)) {}
    ~Plain() { sqlite3_close(db_); }
    // Every row of the query stepped, the first row's columns read; the rows.
    std::int64_t rows(const QString& sql) {
        // The SQL must have the rowid as its first column, because the first row's value is used
        // to look up that Composer's text. With no rows, first stays -1. Preparing and that final
        // lookup are part of the time measured by the caller.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "anchor: %s\n%s\n", sqlite3_errmsg(db_), qPrintable(sql));
            std::exit(1);
        }
        std::int64_t n = 0, first = -1;
        while (sqlite3_step(st) == SQLITE_ROW)
            if (n++ == 0) first = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        chars += bench::composerCharacters(db_, first);
        return n;
    }
    // Grows with each call of rows, and main tests it at the end, so the text that was read has a
    // visible use.
    std::size_t chars = 0;

  private:
    sqlite3* db_ = nullptr;
};

// The stock shell's ".timer" figure for the query, with its own LIKE (wildcard %) and NOCASE, and its count.
std::pair<double, std::int64_t> shell(const QString& path, QString sql) {
    // The program's wildcard * becomes the shell's %, as in '*ach*' to '%ach%'. This replaces
    // every asterisk, so the query has to arrive as SELECT rowid; a SELECT * would be broken by
    // it. The count(*) below is added afterwards and stays intact.
    sql.replace('*', '%');
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {"-readonly", path});
    // The query runs twice: once timed, with its rows sent to /dev/null, and once untimed inside a
    // count. The single arg call fills both %1 markers and does not look again at percent signs
    // inside the inserted SQL.
    p.write(QStringLiteral(
                ".timer on\n.output /dev/null\n%1;\n.output stdout\n.timer off\nSELECT count(*) FROM (%1);\n")
                .arg(sql)
                .toUtf8());
    // The shell exits at the end of its input. Without closing the channel, the wait below, which
    // has no time limit, would never end.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Takes the real time from the timer line and the number on the last line: "Run Time: real
    // 0.120 ..." followed by 5000 gives 0.12 seconds and 5000 rows. The dot has to match line
    // breaks to bridge whatever stands between them. If sqlite3 can't be started, the output is
    // empty and the match fails.
    static const QRegularExpression re(QStringLiteral("Run Time: real ([0-9.]+).*\\n(\\d+)\\s*$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(out);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "the sqlite3 shell gave no timing and count: %s\n%s\n", qPrintable(out),
                     qPrintable(QString::fromUtf8(p.readAllStandardError())));
        std::exit(1);
    }
    return {m.captured(1).toDouble(), m.captured(2).toLongLong()};
}

class Window {
  public:
    // Brings up window 8 and loads it before keeping a pointer to it. The cast is unchecked, so
    // that number must belong to a SelectWindow, and the registry's window must outlive this
    // object.
    explicit Window(AppContext& ctx) {
        FormSolapas& s = ctx.formSolapas();
        s.load();
        s.OcultarFormulario();
        s.MostrarFormulario(8);
        ctx.registry().window(8).CargaReg();
        w_ = static_cast<SelectWindow*>(&ctx.registry().window(8));
    }
    SelectWindow& w() { return *w_; }
    void choose(const char* combo, const QString& label) {
        auto* c = w_->control<QComboBox>(combo);
        c->setCurrentIndex(c->findText(label));
    }
    // The joiner is clicked before the new filter is filled in, since it links the filter to the
    // one before. An empty joiner clicks neither button, which is what the first filter needs.
    void filter(const QString& joiner, const QString& field, const QString& criterion, const QString& value) {
        if (joiner == "AND") w_->BtnY_Click();
        if (joiner == "OR") w_->BtnO_Click();
        choose("ComboCampo", field);
        choose("ComboCriterio", criterion);
        w_->TxtValFiltro_GotFocus();
        w_->control<TextBox>("TxtValFiltro")->insert(value);
        w_->BtnAnadir_Click();
    }
    // Only sets the two combos; the order takes effect with the next Accept.
    void sort(const QString& field, const QString& direction) {
        choose("ComboCampoOrden", field);
        choose("ComboCriterioOrden", direction);
    }

  private:
    SelectWindow* w_ = nullptr;
};

// One row of the chained selection, in the argument order of Window::filter. The first row's
// joiner is empty.
struct Filter {
    const char* joiner;
    const char* field;
    const char* criterion;
    const char* value;
};

} // namespace

int main(int argc, char** argv) {
    std::int64_t rows = 1000000;
    QString dir;
    bench::WindowsBench session(
        argc, argv, bench::Options("bench_select", About).rows("Composers in the catalogue", &rows).dir(&dir),
        dir);
    const QString path = session.open(session.workspace.composers(rows));
    ScriptedPlatform& platform = session.platform;
    AppContext& ctx = session.ctx;
    Window win(ctx);
    KindState& state = ctx.formBasesDatos.state(0);
    DataControl& data = ctx.formBasesDatos.Data(0);
    Plain plain(path);
    // The data control keeps a set whose query and table are unchanged: each run starts elsewhere, so
    // that Accept runs its query.
    const auto elsewhere = [&] {
        data.setRecordSource(QStringLiteral("SELECT * FROM Compositor WHERE Id < 0"));
        data.Refresh();
    };
    std::printf("%lld Composers, best of %d\n", static_cast<long long>(rows), Runs);

    // One Accept beside its anchor, and the shell's built-ins for reference.
    const auto measure = [&](const char* what, double goal, const std::function<void()>& prepare) {
        prepare();
        // This Accept is not timed. It is there so that the data control holds the query the
        // anchor is made from.
        win.w().BtnAceptar_Click();
        QString anchorSql = data.RecordSource();
        // Anchored at the start, so only the leading column list changes: "SELECT * FROM
        // Compositor ..." becomes "SELECT rowid FROM Compositor ...", with the conditions and
        // order untouched.
        anchorSql.replace(QRegularExpression(QStringLiteral("^SELECT \\* FROM")),
                          QStringLiteral("SELECT rowid FROM"));
        std::int64_t anchorRows = 0;
        // Moving the data control away and setting the filters both come before secondsOf, so the
        // figure covers the click alone.
        const auto [ours, anchor] = bench::bestInTurns(
            Runs,
            [&] {
                elsewhere();
                prepare();
                return bench::secondsOf([&] { win.w().BtnAceptar_Click(); });
            },
            [&] { return bench::secondsOf([&] { anchorRows = plain.rows(anchorSql); }); });
        const auto [shellTime, shellRows] = shell(path, anchorSql);
        std::printf("%-32s %8.1f ms   anchor %8.1f ms   ratio %5.2f (goal <= %.1f)\n", what, ours * 1e3,
                    anchor * 1e3, ours / anchor, goal);
        bench::sameRows(what, state.ContSel, anchorRows);
        std::printf(
            "  for reference, the sqlite3 shell's built-in LIKE and NOCASE (ASCII folding only): %.1f ms, "
            "%lld rows\n",
            shellTime * 1e3, static_cast<long long>(shellRows));
    };

    measure("Accept Surname Contains 'ach'", 2.5, [&] {
        win.w().BtnNueva_Click();
        win.filter("", "Surname", "Contains", "ach");
    });
    measure("Accept All by Surname Ascending", 1.5, [&] {
        win.w().BtnTodo_Click();
        win.sort("Surname", "Ascending");
    });
    // After the opening filter come 13 joined by AND and 6 by OR, with an OR at every third place
    // from the fourth filter on.
    const Filter filters[] = {
        {"", "Surname", "Contains", "a"},          {"AND", "Date 1", "Bigger than", "1200"},
        {"AND", "Date 2", "Smaller than", "1990"}, {"OR", "Surname", "Contains", "ach"},
        {"AND", "Name", "Does not contain", "zz"}, {"AND", "Date 1", "Smaller than", "1950"},
        {"OR", "Name", "Same as", "Clara"},        {"AND", "Date 2", "Bigger than", "1300"},
        {"AND", "Notes", "Contains", "works"},     {"OR", "Surname", "Contains", "ov"},
        {"AND", "Date 1", "Bigger than", "1500"},  {"AND", "Surname", "Does not contain", "9"},
        {"OR", "Name", "Contains", "ohan"},        {"AND", "Date 2", "Smaller than", "1800"},
        {"AND", "Surname", "Bigger than", "B"},    {"OR", "Surname", "Smaller than", "Brahms"},
        {"AND", "Date 1", "Bigger than", "1400"},  {"AND", "Name", "Does not contain", "x"},
        {"OR", "Surname", "Same as", "Bach 1"},    {"AND", "Date 2", "Bigger than", "1150"},
    };
    // New clears the selection before each run; otherwise the next twenty filters would be added
    // to a window already at its maximum.
    measure("Accept of 20 chained filters", 3.0, [&] {
        win.w().BtnNueva_Click();
        for (const Filter& f : filters)
            win.filter(f.joiner, f.field, f.criterion, f.value);
    });
    // The twentieth filter's "20 Filters Maximum." is expected; an error is not.
    for (const auto& m : platform.messages)
        if (m.style == MsgStyle::Critical) {
            std::fprintf(stderr, "Accept failed: %s\n", qPrintable(m.text));
            return 1;
        }
    // Gives exit code 1 when no anchor run read a single character of a Composer's text, and 0
    // otherwise.
    return plain.chars == 0;
}
