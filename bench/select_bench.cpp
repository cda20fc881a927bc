// Accept in the Composer Select window on a catalogue of 1,000,000 Composers, measured in one run
// against the stock sqlite3 shell on the same file (its own ".timer"):
//   - Surname Contains "ach"       vs SELECT count(*) FROM Compositor WHERE Apellidos LIKE '%ach%'   (goal
//   <= 2.5)
//   - All by Surname, Ascending    vs SELECT rowid FROM Compositor ORDER BY Apellidos COLLATE NOCASE (goal
//   <= 1.5)
//   - 20 chained filters           vs the same WHERE clause in the shell                            (goal <=
//   3)
// Each figure is the best of a few runs. Usage: bench_select [rows]
#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/schema.h"
#include "platform/controls.h"
#include "platform/scripted_platform.h"
#include "windows/select/select_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int Runs = 3;

double bestOf(const std::function<void()>& prepare, const std::function<void()>& measured) {
    double best = 1e300;
    for (int i = 0; i < Runs; ++i) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        measured();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

// A catalogue of composers with realistic names, years and notes.
void generate(const QString& path, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Fecha2, Notas, Imagen) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    static const char* names[] = {"Johann", "Wolfgang",  "Ludwig", "Franz", "Antonín",  "Sergei",
                                  "Clara",  "Hildegard", "Carl",   "Jean",  "Giuseppe", "Béla"};
    static const char* surnames[] = {
        "Bach",    "Mozart",      "Beethoven", "Offenbach", "Haydn",    "Brahms",    "Schubert", "Dvořák",
        "Janáček", "Rachmaninov", "Vivaldi",   "Purcell",   "Telemann", "Pachelbel", "Fauré",    "Schumann"};
    std::mt19937 rng(42);
    for (int i = 0; i < rows; ++i) {
        const QByteArray name = QString::fromUtf8(names[rng() % 12]).toUtf8();
        const QByteArray surname =
            QStringLiteral("%1 %2").arg(QString::fromUtf8(surnames[rng() % 16])).arg(i).toUtf8();
        const int born = 1100 + static_cast<int>(rng() % 900);
        sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, surname.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, born);
        sqlite3_bind_int(st, 4, born + 30 + static_cast<int>(rng() % 60));
        sqlite3_bind_text(st, 5, "Notes about the composer and the works kept in the collection.", -1,
                          SQLITE_STATIC);
        sqlite3_bind_text(st, 6, "", -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The best ".timer" figure of the stock shell running the query Runs times on the file.
double shellSeconds(const QString& path, const QString& query) {
    QString script = QStringLiteral(".timer on\n.output /dev/null\n");
    for (int i = 0; i < Runs; ++i)
        script += query + ";\n";
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral("Run Time: real ([0-9.]+)"));
    double best = 1e300;
    for (auto it = re.globalMatch(out); it.hasNext();)
        best = std::min(best, it.next().captured(1).toDouble());
    if (best == 1e300) {
        std::fprintf(stderr, "the sqlite3 shell gave no timing: %s\n%s\n", qPrintable(out),
                     qPrintable(QString::fromUtf8(shell.readAllStandardError())));
        return 0;
    }
    return best;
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
    Schema::createEmptyDatabase(path);
    std::printf("Generating %d Composers...\n", rows);
    generate(path, rows);

    ScriptedPlatform platform;
    AppContext ctx(platform);
    const QString error = ctx.openCatalogue(dir.path());
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Window win(ctx);
    KindState& state = ctx.formBasesDatos.state(0);

    // 1. One LIKE filter.
    const double like = bestOf(
        [&] {
            win.w().BtnNueva_Click();
            win.filter("", "Surname", "Contains", "ach");
        },
        [&] { win.w().BtnAceptar_Click(); });
    const long long likeFound = state.ContSel;
    const double likeShell =
        shellSeconds(path, "SELECT count(*) FROM Compositor WHERE Apellidos LIKE '%ach%'");
    report("Accept Surname Contains 'ach'", like, likeShell, "shell count(*) ... LIKE '%ach%'", 2.5,
           likeFound);

    // 2. All, sorted.
    const double sorted = bestOf(
        [&] {
            win.w().BtnTodo_Click();
            win.sort("Surname", "Ascending");
        },
        [&] { win.w().BtnAceptar_Click(); });
    const long long sortedFound = state.ContSel;
    const double sortedShell =
        shellSeconds(path, "SELECT rowid FROM Compositor ORDER BY Apellidos COLLATE NOCASE");
    report("Accept All by Surname Ascending", sorted, sortedShell, "shell rowid ORDER BY Apellidos NOCASE",
           1.5, sortedFound);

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
    QString condition;
    const double chained = bestOf(
        [&] {
            win.w().BtnNueva_Click();
            for (const Filter& f : filters)
                win.filter(f.joiner, f.field, f.criterion, f.value);
            condition = win.w().Condicion;
        },
        [&] { win.w().BtnAceptar_Click(); });
    const long long chainedFound = state.ContSel;
    QString shellCondition = condition;
    shellCondition.replace('*', '%'); // the shell's own LIKE wildcard, same meaning
    const double chainedShell = shellSeconds(path, "SELECT count(*) FROM Compositor WHERE " + shellCondition);
    report("Accept of 20 chained filters", chained, chainedShell, "shell count(*) ... the same WHERE", 3.0,
           chainedFound);
    // The twentieth filter's "20 Filters Maximum." is expected; an error is not.
    for (const auto& m : platform.messages)
        if (m.style == MsgStyle::Critical) {
            std::fprintf(stderr, "Accept failed: %s\n", qPrintable(m.text));
            return 1;
        }
    return 0;
}
