// Accept in the Composer Select window on a generated catalogue of 1,000,000 Composers, measured in one
// run against the stock sqlite3 shell on the same file (the shell's own ".timer"); goals:
//   - Surname Contains "ach": at most 2.5 times
//     SELECT count(*) FROM Compositor WHERE Apellidos LIKE '%ach%'
//   - All, by Surname, Ascending: at most 1.5 times
//     SELECT rowid FROM Compositor ORDER BY Apellidos COLLATE NOCASE
//   - 20 chained filters: at most 3 times the same WHERE clause in the shell
// Each Accept and its anchor take turns; each figure is the best of 5. Usage: bench_select [rows]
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
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

constexpr int Runs = 5;

double seconds(const std::function<void()>& prepare, const std::function<void()>& measured) {
    prepare();
    return bench::secondsOf(measured);
}

// The ".timer" figure of the stock shell running the query once on the file.
double shellSeconds(const QString& path, const QString& query) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write((QStringLiteral(".timer on\n.output /dev/null\n") + query + ";\n").toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral("Run Time: real ([0-9.]+)"));
    const auto m = re.match(out);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "the sqlite3 shell gave no timing: %s\n%s\n", qPrintable(out),
                     qPrintable(QString::fromUtf8(shell.readAllStandardError())));
        std::exit(1);
    }
    return m.captured(1).toDouble();
}

// An Accept and its anchor in turns, so that both meet the same load of the machine; the best of each.
std::pair<double, double> inTurns(const std::function<void()>& prepare, const std::function<void()>& accept,
                                  const QString& path, const QString& query) {
    double ours = 1e300, anchor = 1e300;
    for (int i = 0; i < Runs; ++i) {
        ours = std::min(ours, seconds(prepare, accept));
        anchor = std::min(anchor, shellSeconds(path, query));
    }
    return {ours, anchor};
}

void report(const char* what, double ours, double anchor, const char* anchorName, double goal,
            long long found) {
    std::printf("%-34s %9.1f ms   %-44s %9.1f ms   ratio %5.2f (goal <= %.1f)   %lld records\n", what,
                ours * 1e3, anchorName, anchor * 1e3, anchor > 0 ? ours / anchor : 0.0, goal, found);
}

class Window {
  public:
    Window(AppContext& ctx) : ctx_(ctx) {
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
    void filter(const QString& joiner, const QString& field, const QString& criterion, const QString& value) {
        if (joiner == "AND") w_->BtnY_Click();
        if (joiner == "OR") w_->BtnO_Click();
        choose("ComboCampo", field);
        choose("ComboCriterio", criterion);
        w_->TxtValFiltro_GotFocus();
        w_->control<TextBox>("TxtValFiltro")->insert(value);
        w_->BtnAnadir_Click();
    }
    void sort(const QString& field, const QString& direction) {
        choose("ComboCampoOrden", field);
        choose("ComboCriterioOrden", direction);
    }

  private:
    AppContext& ctx_;
    SelectWindow* w_ = nullptr;
};

struct Filter {
    const char* joiner;
    const char* field;
    const char* criterion;
    const char* value;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("DataVQ.mdb");
    std::printf("Generating %d Composers...\n", rows);
    std::fflush(stdout);
    bench::generateOrExit({"--per-kind", QString::number(rows), "--kinds", "Compositor", path});

    ScriptedPlatform platform;
    AppContext ctx(platform, windowFactories());
    bench::openOrExit(ctx, dir.path());
    Window win(ctx);
    KindState& state = ctx.formBasesDatos.state(0);
    // The data control keeps a set whose query and table are unchanged: each run starts elsewhere, so
    // that Accept runs its query.
    DataControl& data = ctx.formBasesDatos.Data(0);
    const auto elsewhere = [&] {
        data.setRecordSource(QStringLiteral("SELECT * FROM Compositor WHERE Id < 0"));
        data.Refresh();
    };

    // 1. One LIKE filter.
    const auto [like, likeShell] = inTurns(
        [&] {
            elsewhere();
            win.w().BtnNueva_Click();
            win.filter("", "Surname", "Contains", "ach");
        },
        [&] { win.w().BtnAceptar_Click(); }, path,
        "SELECT count(*) FROM Compositor WHERE Apellidos LIKE '%ach%'");
    report("Accept Surname Contains 'ach'", like, likeShell, "shell count(*) ... LIKE '%ach%'", 2.5,
           state.ContSel);

    // 2. All, sorted.
    const auto [sorted, sortedShell] = inTurns(
        [&] {
            elsewhere();
            win.w().BtnTodo_Click();
            win.sort("Surname", "Ascending");
        },
        [&] { win.w().BtnAceptar_Click(); }, path,
        "SELECT rowid FROM Compositor ORDER BY Apellidos COLLATE NOCASE");
    report("Accept All by Surname Ascending", sorted, sortedShell, "shell rowid ORDER BY Apellidos NOCASE",
           1.5, state.ContSel);

    // 3. Twenty filters, joined from left to right.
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
    const auto build = [&] {
        elsewhere();
        win.w().BtnNueva_Click();
        for (const Filter& f : filters)
            win.filter(f.joiner, f.field, f.criterion, f.value);
    };
    build();
    QString shellCondition = win.w().Condicion;
    shellCondition.replace('*', '%'); // the shell's own LIKE wildcard, same meaning
    const auto [chained, chainedShell] = inTurns(
        build, [&] { win.w().BtnAceptar_Click(); }, path,
        "SELECT count(*) FROM Compositor WHERE " + shellCondition);
    report("Accept of 20 chained filters", chained, chainedShell, "shell count(*) ... the same WHERE", 3.0,
           state.ContSel);
    // The twentieth filter's "20 Filters Maximum." is expected; an error is not.
    for (const auto& m : platform.messages)
        if (m.style == MsgStyle::Critical) {
            std::fprintf(stderr, "Accept failed: %s\n", qPrintable(m.text));
            return 1;
        }
    return 0;
}
