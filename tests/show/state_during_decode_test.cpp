// While the picture of the record a step shows decodes (a picture of a hundred megapixels takes seconds; here
// each decode is held until the test has looked), the Show - Edit window shows the rest of its state as it
// stands once the step is done, as an idle program shows it: the record, the order box and the scroll bar,
// the counters, which buttons and boxes take input, whether the tabs are locked, and where the focus is. Only
// the picture is still to come.
#include "show_fixture.h"
#include "support/kept_input.h"
#include "support/seen_during_decodes.h"
#include "support/window_view.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <sqlite3.h>

namespace {

class StateDuringDecodeTest : public ShowTest {
  protected:
    // Five records of window n's kind and none else, named Name1 ... Name5 in its identifier column, each
    // with a picture of its own; the program started on them, its main window active.
    void seed(int n) {
        const struct {
            int window;
            const char *table, *identifier, *box;
        } kinds[] = {{15, "Compositor", "Apellidos", "TxtApellidos"},
                     {18, "Director", "Apellidos", "TxtApellidos"},
                     {43, "Instrumento", "Instrumento", "TxtInstrumento"}};
        const auto* kind =
            std::find_if(std::begin(kinds), std::end(kinds), [n](auto& k) { return k.window == n; });
        table = kind->table;
        identifierBox = kind->box;
        sql(QStringLiteral("DELETE FROM %1").arg(table));
        for (int i = 1; i <= 5; ++i)
            sql(QStringLiteral("INSERT INTO %1 (%2, Imagen) VALUES ('Name%3', '%4')")
                    .arg(table, kind->identifier)
                    .arg(i)
                    .arg(pictureFile(QStringLiteral("picture%1.png").arg(i), 400, 300)));
        restart();
        QWidget* area = ctx->clientArea();
        area->show();
        area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
    }
    QStringList view(int n) { return windowView(window(n).root(), tabsLocked()); }
    // Fails the reads of the records of the table seeded till the hook is taken away.
    void readsFail() {
        const QString row = QStringLiteral("SELECT * FROM \"%1\" WHERE rowid=?").arg(table);
        ctx->db.faultHook = [row](const QString& s) { return s == row ? SQLITE_IOERR_READ : 0; };
    }
    QString table, identifierBox;
};

// Each step that shows a record or reads the record shown again: while its picture decodes the window shows
// what it shows once the step is done. A step that asks the user something first (the Remove of a Records I
// window) reads the picture before the question: the window then shows what it shows behind the question.
TEST_F(StateDuringDecodeTest, WhileThePictureDecodesTheWindowShowsTheStateTheStepLeaves) {
    struct Case {
        const char* name;
        int window;
        std::function<void()> before, step;
        bool asks = false;
    };
    const auto from = [this](int n, int position, const char* focus = "HScroll") {
        return [=, this] {
            open(n);
            scrollTo(n, position);
            c<QWidget>(n, focus)->setFocus(Qt::OtherFocusReason);
        };
    };
    const auto key = [this](Qt::Key k) {
        return [k, this] { QTest::keyClick(c<QWidget>(15, "HScroll"), k); };
    };
    const auto press = [this](int n, const char* button) { return [=, this] { click(n, button); }; };
    const auto then = [](std::function<void()> first, std::function<void()> next) {
        return [=] {
            first();
            next();
        };
    };
    const auto modified = [this](int n) {
        return [=, this] {
            click(n, "BtnModificar");
            retype(n, identifierBox, "Changed");
        };
    };
    // The window opened on a record whose read fails: it shows none until a step reads it again.
    const auto unread = [this](int n) {
        return [=, this] {
            readsFail();
            open(n);
            ctx->db.faultHook = nullptr;
            EXPECT_EQ(takeMessages().size(), 1u);
            EXPECT_EQ(text(n, identifierBox), "");
        };
    };
    const auto opened = [this](int n, int position) {
        return [=, this] {
            state(n).Posicion = position;
            open(n);
        };
    };
    const Case cases[] = {
        {"Next", 15, from(15, 2), key(Qt::Key_Right)},
        {"Previous", 15, from(15, 4), key(Qt::Key_Left)},
        {"First", 15, from(15, 3), key(Qt::Key_Home)},
        {"Last", 15, from(15, 3), key(Qt::Key_End)},
        {"an order typed", 15, from(15, 1, "TxtOrden"), [this] { typeOrder(15, "4"); }},
        {"Remove, Yes, Accept", 15, then(from(15, 2), press(15, "BtnEliminar")), press(15, "BtnGuardar")},
        {"Remove, Yes, Accept of the last record", 15, then(from(15, 5), press(15, "BtnEliminar")),
         press(15, "BtnGuardar")},
        {"Remove, Cancel", 15, then(from(15, 3), press(15, "BtnEliminar")), press(15, "BtnDeshacer")},
        {"Modify, Accept", 15, then(from(15, 3), modified(15)), press(15, "BtnGuardar")},
        {"Modify, Cancel", 15, then(from(15, 3), modified(15)), press(15, "BtnDeshacer")},
        {"the window's load", 15, [] {}, opened(15, 3)},
        {"Modify of a record the window could not read", 15, unread(15), press(15, "BtnModificar")},
        {"Remove of a record the window could not read, asked first", 15, unread(15),
         press(15, "BtnEliminar"), true},
        {"the load of a Records II window", 43, [] {}, opened(43, 2)},
        {"Remove, Accept in a Records II window", 43, then(from(43, 2), press(43, "BtnEliminar")),
         press(43, "BtnGuardar")},
        {"Remove of a record a Records II window could not read", 43, unread(43), press(43, "BtnEliminar")},
        {"Add to the group of a record the window could not read", 18, unread(18),
         press(18, "BtnAñadirGrupo")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        seed(k.window);
        k.before();
        ASSERT_FALSE(HasFatalFailure());
        QList<QStringList> behindQuestion;
        platform.whenShown = [&](const ScriptedPlatform::Message&) {
            behindQuestion.push_back(view(k.window));
        };
        SeenDuringDecodes<QStringList> during([&] { return view(k.window); });
        k.step();
        doKeptInput();
        platform.whenShown = nullptr;
        EXPECT_FALSE(during.waitedOut());
        EXPECT_EQ(during.seen.size(), 1u);
        if (k.asks) {
            EXPECT_EQ(behindQuestion.size(), 1u);
        }
        const QStringList expected = k.asks ? behindQuestion.value(0) : view(k.window);
        for (const QStringList& seen : during.seen)
            EXPECT_EQ(viewDifferences(expected, seen), QStringList());
        takeMessages();
    }
}

} // namespace
