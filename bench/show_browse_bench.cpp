// Browsing the Show - Edit Composer window on a large catalogue, step by step as a user does, each step
// against reading the rows it showed with plain SQLite.
#include "bench_support.h"
#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "platform/scripted_platform.h"
#include "window_factories.h"
#include "windows/show/show_kinds.h"
#include "windows/show/show_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times a user's path through window 15 and checks what it shows against SQLite. main opens the
// catalogue, makes the first entry, then repeats four steps per run; each starts from the position
// the one before it left. After a record is shown, its row id and surname are noted, and Anchor
// then reads the same ids over its own connection. The two surname lists must agree in content and
// order, and the window's position must be the expected one. Best times per step are printed at
// the end, followed by the comparison of row totals.
const char* const About =
    "Browsing the Show - Edit Composer window on the generator's catalogue of N Composers (notes of a\n"
    "few hundred characters), the steps a user takes on a large catalogue, each the best of R runs:\n"
    "  - the window entered at its saved position, the last record but one\n"
    "  - an order number typed in the order box, key by key (each key shows the record it numbers)\n"
    "  - the scroll bar moved to the last record\n"
    "  - the scroll bar moved back to record N/25\n"
    "Each step is measured in turns with its anchor: the records the step showed read by their row ids\n"
    "from a plain SQLite connection to the same file, every column as text. The records the window shows\n"
    "must be those the anchor reads. The first entry into the window, which makes its controls, is\n"
    "printed apart. Each step's goal is 50 ms at most: at once, for the user.";

// In milliseconds, while the steps are measured in seconds: the table multiplies by 1e3 before
// comparing. Missing the goal only prints "NOT met"; it does not end the run.
constexpr double GoalMs = 50;

// The anchor: rows read by rowid with one prepared statement, every column as text; the surname of each.
class Anchor {
  public:
    // Finds which column holds the surname once, by name, so that read() need not depend on the
    // table's column order. Without such a column surname_ stays -1 and read() gives no surnames.
    explicit Anchor(const QString& path) : db_(bench::plainConnection(path)) {
        sqlite3_prepare_v2(db_, "SELECT * FROM Compositor WHERE rowid=?", -1, &st_, nullptr);
        const int columns = sqlite3_column_count(st_);
        for (int c = 0; c < columns; ++c)
            if (QLatin1String(sqlite3_column_name(st_, c)) == QLatin1String("Apellidos")) surname_ = c;
    }
    ~Anchor() {
        // The statement goes first: sqlite3_close refuses a connection that still has a statement
        // open.
        sqlite3_finalize(st_);
        sqlite3_close(db_);
    }
    // A copy would hold the same statement and connection, and both would be released twice.
    Anchor(const Anchor&) = delete;
    Anchor& operator=(const Anchor&) = delete;

    // The surnames of the rows with those ids, in their order; a row not found gives none.
    QStringList read(const std::vector<std::int64_t>& ids) {
        QStringList surnames;
        for (std::int64_t id : ids) {
            sqlite3_bind_int64(st_, 1, id);
            if (sqlite3_step(st_) == SQLITE_ROW) {
                const int n = sqlite3_column_count(st_);
                for (int c = 0; c < n; ++c) {
                    // The text is asked for before its length: sqlite3_column_text may convert the
                    // value to UTF-8, and sqlite3_column_bytes then counts the bytes of that form.
                    // A NULL column gives a null pointer and length 0, hence an empty string.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
                    const QString value = QString::fromUtf8(text, sqlite3_column_bytes(st_, c));
                    chars_ += static_cast<std::size_t>(value.size());
                    if (c == surname_) surnames << value;
                }
            }
            // A stepped statement takes no new binding until it is reset, so this is needed before
            // the next id, whether or not a row was found.
            sqlite3_reset(st_);
        }
        return surnames;
    }
    std::size_t chars() const { return chars_; }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    int surname_ = -1;
    // Adds up over every read, the first entry and all runs included, in UTF-16 units rather than
    // bytes.
    std::size_t chars_ = 0;
};

// A step of the browse: what the user does, and the records it showed (a row id and the surname shown each).
struct Step {
    const char* name;
    std::function<void(const std::function<void()>& shown)> run; // calls shown() after each record shown
    // Starts far above any real time, so the first run's measure always replaces it. The two
    // minimums are kept apart and may come from different runs.
    double best = 1e300, anchor = 1e300;
    // These hold the last run's counts; anchorRows is -1 when the surnames read differ from those
    // shown.
    std::int64_t rows = 0, anchorRows = 0;
};

// The key typed into the box, as the keyboard sends it.
void typeKey(QWidget* box, QChar key) {
    // Holds for the digits 0 to 9 only, whose Qt key codes are consecutive: '7' gives Qt::Key_0 +
    // 7.
    const int code = Qt::Key_0 + key.digitValue();
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(key));
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(key));
    // sendEvent delivers before it returns, so the events can live on the stack and the box has
    // handled the key once typeKey ends.
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t rows = 1000000, runs = 5;
    QString dir = bench::keptCatalogues();
    bench::WindowsBench session(argc, argv,
                                bench::Options("bench_show_browse", About)
                                    .rows("Composers in the catalogue", &rows)
                                    .runs("runs of the browse, the best of which is shown", &runs)
                                    .dir(&dir),
                                dir);
    const QString path = session.open(session.workspace.composers(rows));
    ScriptedPlatform& platform = session.platform;
    AppContext& ctx = session.ctx;
    const ShowKind& kind = *ShowKinds::byNumber(15);
    KindState& state = ctx.dataForm(kind.group).state(kind.dataIndex);
    DataControl& data = ctx.dataForm(kind.group).Data(kind.dataIndex);
    FormSolapas& strip = ctx.formSolapas();
    const auto window = [&]() -> ShowWindow& { return static_cast<ShowWindow&>(ctx.registry().window(15)); };
    // Hides the window first, so that entering is a real showing even when it is already in front.
    // CargaReg comes last, on the window just shown, and is part of the time measured.
    const auto enter = [&] {
        strip.OcultarFormulario();
        strip.MostrarFormulario(15);
        window().CargaReg();
    };

    // Positions are int, so a larger catalogue is capped at INT_MAX. With 1000000 rows: saved is
    // 999999, typed 654321 (six keys) and back 40000. The max keeps each position at 1 or above in
    // a tiny catalogue, where 10 / 25 would give 0.
    const auto count = static_cast<int>(std::min<std::int64_t>(rows, INT_MAX));
    const int saved = std::max(1, count - 1), typed = std::max(1, static_cast<int>(rows * 654321 / 1000000)),
              back = std::max(1, count / 25);

    // What the window shows after a step: the record's row id, and its surname.
    std::vector<std::int64_t> ids;
    QStringList surnames;
    // The surname is taken from the text box, not from the data, so the comparison covers what the
    // user would see.
    const auto shown = [&] {
        ids.push_back(data.currentRowId().value());
        surnames << window().control<QLineEdit>(QStringLiteral("TxtApellidos"))->text();
    };
    // Fails on a wrong position and also on any message the platform has recorded, even when the
    // position is right.
    const auto expectAt = [&](const char* what, int position) {
        if (state.Posicion == position && platform.messages.empty()) return;
        bench::fail(QStringLiteral("%1: the window is at %2, not %3 (%4)")
                        .arg(QLatin1String(what))
                        .arg(state.Posicion)
                        .arg(position)
                        .arg(platform.lastText()));
    };

    Anchor anchor(path);
    // Measured outside the runs, because making the controls happens here and would distort the
    // first step's time.
    const auto first = bench::secondsOf([&] {
        state.Posicion = saved;
        enter();
    });
    expectAt("first entry", saved);
    ids.clear();
    surnames.clear();
    shown();
    const double firstAnchor = bench::secondsOf([&] { anchor.read(ids); });

    std::vector<Step> steps = {
        {"entry at the saved position",
         [&](const std::function<void()>& done) {
             enter();
             done();
         }},
        {"order number typed, key by key",
         [&](const std::function<void()>& done) {
             TextBox* box = window().TxtOrden;
             box->setText(QString());
             for (QChar key : QString::number(typed)) {
                 typeKey(box, key);
                 // A key that leaves the box empty shows no record, so it is not noted.
                 if (!box->text().isEmpty()) done();
             }
         }},
        {"scroll bar to the last record",
         [&](const std::function<void()>& done) {
             window().HScroll->setValue(count);
             done();
         }},
        {"scroll bar back to record N/25",
         [&](const std::function<void()>& done) {
             window().HScroll->setValue(back);
             done();
         }},
    };
    // In the same order as steps: the loop pairs them by index, so a step added or moved there
    // needs its position here.
    const int where[] = {saved, typed, count, back};
    std::int64_t rowsShown = 0, rowsRead = 0;
    for (int run = 0; run < runs; ++run) {
        // Away from the window, which then comes back to its saved position.
        strip.OcultarFormulario();
        // The last step of the previous run left the position at back. Set outside the timing, so
        // the first step measures the entry alone.
        state.Posicion = saved;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            Step& step = steps[i];
            ids.clear();
            surnames.clear();
            // The time of the step without what the benchmark notes between its records.
            double noting = 0;
            // all covers the step and the notes taken inside it; noting sums those notes, and the
            // difference is the program's own time. Typing 654321 takes six notes, the other steps
            // one each.
            const double all =
                bench::secondsOf([&] { step.run([&] { noting += bench::secondsOf(shown); }); });
            expectAt(step.name, where[i]);
            step.best = std::min(step.best, all - noting);
            QStringList read;
            step.anchor = std::min(step.anchor, bench::secondsOf([&] { read = anchor.read(ids); }));
            step.rows = static_cast<std::int64_t>(surnames.size());
            // A mismatch counts as -1 instead of the rows read, which pulls rowsRead below
            // rowsShown for good: no later run can make up for it. With six records shown and one
            // surname different, the totals part by 7.
            step.anchorRows = read == surnames ? static_cast<std::int64_t>(read.size()) : -1;
            rowsShown += step.rows;
            rowsRead += step.anchorRows;
        }
    }

    std::printf("%lld Composers, best of %lld runs; times in milliseconds\n", static_cast<long long>(rows),
                static_cast<long long>(runs));
    std::printf("%-36s %6s %10s %10s %8s\n", "step", "rows", "program", "anchor", "ratio");
    for (const Step& s : steps)
        std::printf("%-36s %6lld %10.3f %10.3f %8.1f  (goal <= %.0f ms: %s)\n", s.name,
                    static_cast<long long>(s.rows), s.best * 1e3, s.anchor * 1e3, s.best / s.anchor, GoalMs,
                    s.best * 1e3 <= GoalMs ? "met" : "NOT met");
    std::printf("%-36s %6d %10.3f %10.3f %8.1f  (no goal: the window's controls made)\n",
                "first entry into the window", 1, first * 1e3, firstAnchor * 1e3, first / firstAnchor);
    std::printf("characters read by the anchor: %zu\n", anchor.chars());
    // With the defaults and all surnames equal, both totals are 45: nine records a run, five runs.
    // The first entry is not among them.
    bench::sameRows("records shown", rowsShown, rowsRead);
    return 0;
}
