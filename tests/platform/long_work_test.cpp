#include "platform/long_work.h"
#include "support/hang_watch.h"
#include "support/held_keys.h"
#include "support/kept_input.h"
#include "support/scroll_arrows.h"
#include "support/user_close.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Counts the paint events a widget receives.
class Painted : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A window with a button and a picture of its own, as the program's windows are.
struct Window {
    Window() {
        auto* layout = new QVBoxLayout(&top);
        button = new QPushButton(QStringLiteral("List"), &top);
        layout->addWidget(button);
        picture = new Painted;
        picture->setMinimumSize(40, 40);
        layout->addWidget(picture);
        top.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top, HangWatchMs));
    }
    QWidget top;
    QPushButton* button;
    Painted* picture;
};

TEST(LongWorkTest, TheWindowsRepaintAndTheirInputIsDoneOnceTheWorkEnds) {
    Window w;
    QSignalSpy clicks(w.button, &QPushButton::clicked);
    {
        QElapsedTimer sinceStart;
        sinceStart.start();
        LongWork work;
        // A change the work makes is painted at the next step once a while has passed, not before. Only a
        // step that came before the while was over can show the "not before": a busy machine may take
        // longer to reach it.
        const int before = w.picture->paints;
        w.picture->update();
        work.step();
        if (sinceStart.elapsed() < LongWork::RepaintEvery) {
            EXPECT_EQ(w.picture->paints, before);
        }
        QThread::msleep(LongWork::RepaintEvery + 10);
        work.step();
        EXPECT_GT(w.picture->paints, before);
        // At once when asked.
        const int then = w.picture->paints;
        w.picture->update();
        work.step(true);
        EXPECT_GT(w.picture->paints, then);

        // A click and keys: nothing happens yet.
        QTest::mouseClick(w.button, Qt::LeftButton);
        w.button->setFocus();
        QTest::keyClick(w.button, Qt::Key_Space);
        // Input waiting when the work ends is kept too.
        QCoreApplication::postEvent(w.button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                              w.button->mapToGlobal(QPointF(5, 5)),
                                                              Qt::LeftButton, Qt::LeftButton, {}));
        QCoreApplication::postEvent(w.button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                              w.button->mapToGlobal(QPointF(5, 5)),
                                                              Qt::LeftButton, Qt::NoButton, {}));
    }
    // Done once the loop turns, not inside what asked for the work.
    EXPECT_EQ(clicks.count(), 0);
    doKeptInput();
    EXPECT_EQ(clicks.count(), 3);
    // Afterwards the window takes input at once.
    QTest::mouseClick(w.button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 4);
}

// A modal box the work opens takes its input at once, a scroll bar's arrow held in it repeating as usual; a
// click on the window under it that came before the box is done once the work ends, the box answered
// meanwhile.
TEST(LongWorkTest, AModalBoxTheWorkOpensTakesItsInput) {
    Window w;
    QSignalSpy listed(w.button, &QPushButton::clicked);
    {
        LongWork work;
        QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, w.button->geometry().center());
        QDialog box(&w.top);
        box.setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(&box);
        auto* bar = new QScrollBar(Qt::Horizontal, &box);
        bar->setRange(0, 100);
        bar->setMinimumWidth(200);
        layout->addWidget(bar);
        auto* ok = new QPushButton(QStringLiteral("OK"), &box);
        layout->addWidget(ok);
        QSignalSpy clicks(ok, &QPushButton::clicked);
        QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, HangWatchMs));
        const QPoint arrow = bar->mapTo(&box, arrowPoint(bar, QStyle::SC_ScrollBarAddLine));
        QTest::mousePress(box.windowHandle(), Qt::LeftButton, {}, arrow);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 3; }, HangWatchMs));
        QTest::mouseRelease(box.windowHandle(), Qt::LeftButton, {}, arrow);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_EQ(box.result(), QDialog::Accepted);
        EXPECT_EQ(listed.count(), 0);
    }
    doKeptInput();
    EXPECT_EQ(listed.count(), 1);
}

// A click kept opens a modal box that asks the user something: the click and the keys kept after it, meant
// for the window under the box, are dropped, as input for a window under a modal box is; the box takes the
// user's next one.
TEST(LongWorkTest, InputKeptForAWindowUnderAModalBoxAClickKeptOpensIsDropped) {
    Window w;
    auto* other = new QPushButton(QStringLiteral("Other"), &w.top);
    w.top.layout()->addWidget(other);
    QCoreApplication::processEvents();
    QDialog box(&w.top);
    box.setWindowModality(Qt::ApplicationModal);
    QObject::connect(w.button, &QPushButton::clicked, &box, &QDialog::show);
    QSignalSpy others(other, &QPushButton::clicked);
    QWindow* window = w.top.windowHandle();
    {
        LongWork work;
        QTest::mouseClick(window, Qt::LeftButton, {}, w.button->geometry().center());
        QTest::mouseClick(window, Qt::LeftButton, {}, other->geometry().center());
        // Sent to the button itself, as a tool that drives the program's controls does.
        QTest::mouseClick(other, Qt::LeftButton);
        other->setFocus();
        keyEvent(window, QEvent::KeyPress, Qt::Key_Space, " ", 1000);
        keyEvent(window, QEvent::KeyRelease, Qt::Key_Space, " ", 1100);
    }
    doKeptInput();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(others.count(), 0);
    box.close();
    QTest::mouseClick(window, Qt::LeftButton, {}, other->geometry().center());
    EXPECT_EQ(others.count(), 1);
}

// Counts the presses and releases of the mouse's left button and of the keys it receives, and the shortcut
// of its own (F5) that acts.
class Pressed : public QWidget {
  public:
    Pressed() {
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] { seen << "shortcut"; });
        resize(60, 40);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this, HangWatchMs));
    }
    QStringList seen;

  protected:
    void mousePressEvent(QMouseEvent*) override { seen << "press"; }
    void mouseReleaseEvent(QMouseEvent*) override { seen << "release"; }
    void keyPressEvent(QKeyEvent* e) override { seen << (e->isAutoRepeat() ? "key repeat" : "key press"); }
    void keyReleaseEvent(QKeyEvent* e) override {
        seen << (e->isAutoRepeat() ? "key repeat" : "key release");
    }
};

// A press and its release are done whole, once, also when the work runs between them or both come during it:
// nothing of them during the work, the rest once it ends. A key held down repeats: of a key pressed during
// the work or held as it begins, the repeats that come during the work are dropped, whether Qt marked them as
// repeats or not; those that come after it are done as they come, as a key held goes on at the pace of the
// work; its release is done. A shortcut's key pressed during the work acts as a shortcut after it.
TEST(LongWorkTest, APressAndItsReleaseAreDoneWholeOnceAndAKeysRepeatsAreDropped) {
    enum When { Before, During, After };
    const struct Case {
        const char* name;
        When press, release;
        std::vector<When> repeats; // of a key
    } cases[] = {
        {"pressed before, released during", Before, During, {}},
        {"pressed and released during", During, During, {}},
        {"pressed during, released after", During, After, {}},
        {"pressed during, repeating and released after", During, After, {During, During}},
        {"pressed before, repeating and released during", Before, During, {During, During}},
        {"pressed before, repeating during and after", Before, After, {During, During, After, After}},
        {"pressed during, repeating during and after", During, After, {During, After}},
    };
    struct Input {
        const char* name;
        Qt::Key key; // none: the mouse
        QString text;
        QString pressed, released;
        // A repeat done, marked as one (a shortcut acts on it again) or not.
        QStringList repeated(bool marked) const {
            if (!marked) return {released, pressed};
            return {"key repeat", pressed == "shortcut" ? pressed : "key repeat"};
        }
    };
    const Input inputs[] = {
        {"the mouse", Qt::Key_unknown, {}, "press", "release"},
        {"Space", Qt::Key_Space, " ", "key press", "key release"},
        {"a shortcut's key", Qt::Key_F5, {}, "shortcut", "key release"},
    };
    const QPoint at(10, 10);
    ulong time = 1000;
    for (const Input& input : inputs) {
        for (const Case& k : cases) {
            for (const bool marked : {true, false}) {
                if (!marked && k.repeats.empty()) continue;
                if (!k.repeats.empty() && input.key == Qt::Key_unknown) continue;
                SCOPED_TRACE(k.name + std::string(", ") + input.name + (marked ? ", marked" : ", unmarked"));
                Pressed p;
                QWindow* window = p.windowHandle();
                const auto press = [&] {
                    if (input.key == Qt::Key_unknown)
                        QTest::mousePress(window, Qt::LeftButton, {}, at);
                    else
                        keyEvent(window, QEvent::KeyPress, input.key, input.text, time += 100);
                };
                const auto release = [&] {
                    if (input.key == Qt::Key_unknown)
                        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
                    else
                        keyEvent(window, QEvent::KeyRelease, input.key, input.text, time += 100);
                };
                const auto repeat = [&] { keyRepeat(window, input.key, input.text, time += 100, marked); };
                QStringList beforeTheWork, atItsEnd;
                {
                    std::optional<LongWork> work;
                    for (When when : {Before, During, After}) {
                        if (when == During) {
                            work.emplace();
                            beforeTheWork = p.seen;
                        }
                        if (when == After) {
                            atItsEnd = p.seen;
                            work.reset();
                        }
                        if (k.press == when) press();
                        for (When r : k.repeats)
                            if (r == when) repeat();
                        if (k.release == when) release();
                    }
                }
                doKeptInput();
                EXPECT_EQ(atItsEnd, beforeTheWork);
                QStringList expected = {input.pressed};
                for (When r : k.repeats)
                    if (r == After) expected << input.repeated(marked);
                expected << input.released;
                EXPECT_EQ(p.seen, expected);
                // Afterwards the next press and its release are done at once.
                p.seen.clear();
                press();
                release();
                EXPECT_EQ(p.seen, QStringList({input.pressed, input.released}));
            }
        }
    }
}

// A window that writes what it is given in a log it shares with others, and that may do something more as it
// is pressed.
class Logged : public QWidget {
  public:
    Logged(QString name, QStringList& log) : name_(std::move(name)), log_(log) {
        resize(60, 40);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this, HangWatchMs));
    }
    std::function<void()> onPress;

  protected:
    void mousePressEvent(QMouseEvent*) override {
        log_ << name_ + " press";
        if (onPress) std::exchange(onPress, {})();
    }
    void mouseReleaseEvent(QMouseEvent*) override { log_ << name_ + " release"; }
    void keyPressEvent(QKeyEvent* e) override { log_ << name_ + " key " + e->text(); }
    void wheelEvent(QWheelEvent*) override { log_ << name_ + " wheel"; }

  private:
    const QString name_;
    QStringList& log_;
};

// Clicks, keys, the wheel and a touch that come during the work are done after it in the order they came,
// across windows, the touch as the click Qt makes of it; what came for a window gone meanwhile is dropped; a
// work that what is done begins keeps what comes during it behind what is left.
TEST(LongWorkTest, TheInputKeptIsDoneInTheOrderItCame) {
    static QPointingDevice* const touchScreen = QTest::createTouchDevice();
    QStringList log;
    Logged a("A", log), b("B", log);
    auto* gone = new Logged("gone", log);
    const QPoint at(10, 10);
    ulong time = 1000;
    const auto click = [&](QWidget* w) { QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at); };
    const auto key = [&](QWidget* w, Qt::Key k, const QString& text) {
        keyEvent(w->windowHandle(), QEvent::KeyPress, k, text, time += 100);
        keyEvent(w->windowHandle(), QEvent::KeyRelease, k, text, time += 100);
    };
    // Pressed, A begins a work of its own, during which B is clicked.
    a.onPress = [&] {
        LongWork work;
        click(&b);
        work.step(true);
    };
    {
        LongWork work;
        click(&a);
        key(&b, Qt::Key_X, "x");
        click(gone);
        QWheelEvent wheel(QPointF(at), QPointF(a.mapToGlobal(at)), {}, QPoint(0, 120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QCoreApplication::instance()->notify(a.windowHandle(), &wheel);
        key(&a, Qt::Key_Y, "y");
        QTest::touchEvent(a.windowHandle(), touchScreen).press(0, at, a.windowHandle());
        QTest::touchEvent(a.windowHandle(), touchScreen).release(0, at, a.windowHandle());
        delete gone;
        work.step(true);
        EXPECT_TRUE(log.isEmpty());
    }
    doKeptInput();
    EXPECT_EQ(log, QStringList({"A press", "A release", "B key x", "A wheel", "A key y", "A press",
                                "A release", "B press", "B release"}));
}

// A part of a window that tells what reaches it: the presses, releases and double clicks of the mouse (where
// on the screen a press is), the context menu asked for and where, the keys typed.
class Part : public QLineEdit {
  public:
    Part(const QString& name, QWidget* parent, QStringList& log) : QLineEdit(parent), log_(log) {
        setObjectName(name);
    }
    QPoint pressedAt, menuAt;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        log_ << objectName() + " press";
        pressedAt = e->globalPosition().toPoint();
        QLineEdit::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        log_ << objectName() + " release";
        QLineEdit::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        log_ << objectName() + " double click";
        QLineEdit::mouseDoubleClickEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        log_ << objectName() + " menu";
        menuAt = e->globalPos();
    }

  private:
    QStringList& log_;
};

// Tells each event of a kind an object receives.
class EventCounter : public QObject {
  public:
    EventCounter(QObject* watched, QEvent::Type type, std::function<void()> tell)
        : type_(type), tell_(std::move(tell)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type_) tell_();
        return false;
    }

  private:
    QEvent::Type type_;
    std::function<void()> tell_;
};

// The input kept goes through Qt's own handling of what the window system gives, as it would have had it come
// at once: a click gives the focus and grabs the pointer till its release, two quick clicks are a double
// click and one is none, the wheel a part leaves goes to the window, a shortcut's key acts, a context menu
// opens at the point of the window aimed at though the window moved meanwhile; a key goes to the part of the
// window that had the focus as it was typed, though the work moved the focus (which it has again for that
// key, and the keys typed after the move go where the work put it), and to where a click kept before it moved
// it; a key pressed again at once is no repeat of itself.
TEST(LongWorkTest, TheInputKeptGoesThroughQtsOwnHandling) {
    const struct Case {
        const char* name;
        std::function<void(QWindow*, Part& a, Part& b, QWidget& top)> during;
        QStringList log;
        const char* focus;
        QString aText, bText;
    } cases[] = {
        {"a click on the part without the focus",
         [](QWindow* w, Part&, Part& b, QWidget&) {
             QTest::mouseClick(w, Qt::LeftButton, {}, b.geometry().center());
         },
         {"b press", "b release"},
         "b",
         "",
         ""},
        {"a press on one part released over the other",
         [](QWindow* w, Part& a, Part& b, QWidget&) {
             QTest::mousePress(w, Qt::LeftButton, {}, a.geometry().center());
             QTest::mouseMove(w, b.geometry().center());
             QTest::mouseRelease(w, Qt::LeftButton, {}, b.geometry().center());
         },
         {"a press", "a release"},
         "a",
         "",
         ""},
        {"two quick clicks",
         [](QWindow* w, Part& a, Part&, QWidget&) {
             QTest::mouseDClick(w, Qt::LeftButton, {}, a.geometry().center());
         },
         {"a press", "a release", "a double click", "a release"},
         "a",
         "",
         ""},
        {"two clicks a while apart",
         [](QWindow* w, Part& a, Part&, QWidget&) {
             QTest::mouseClick(w, Qt::LeftButton, {}, a.geometry().center());
             QTest::mouseClick(w, Qt::LeftButton, {}, a.geometry().center());
         },
         {"a press", "a release", "a press", "a release"},
         "a",
         "",
         ""},
        {"a context menu asked for as the window moves",
         [](QWindow* w, Part&, Part& b, QWidget& top) {
             QTest::mouseClick(w, Qt::RightButton, {}, b.geometry().center());
             top.move(top.pos() + QPoint(30, 20));
         },
         {"b press", "b menu", "b release"},
         "b",
         "",
         ""},
        {"keys typed as the work moves the focus",
         [](QWindow* w, Part&, Part& b, QWidget&) {
             keyEvent(w, QEvent::KeyPress, Qt::Key_X, "x", 5000);
             keyEvent(w, QEvent::KeyRelease, Qt::Key_X, "x", 5010);
             b.setFocus();
             keyEvent(w, QEvent::KeyPress, Qt::Key_Y, "y", 5100);
             keyEvent(w, QEvent::KeyRelease, Qt::Key_Y, "y", 5110);
         },
         {},
         "b",
         "x",
         "y"},
        {"a click and keys typed after it",
         [](QWindow* w, Part&, Part& b, QWidget&) {
             QTest::mouseClick(w, Qt::LeftButton, {}, b.geometry().center());
             keyEvent(w, QEvent::KeyPress, Qt::Key_Y, "y", 6000);
             keyEvent(w, QEvent::KeyRelease, Qt::Key_Y, "y", 6010);
         },
         {"b press", "b release"},
         "b",
         "",
         "y"},
        {"the wheel over a part that leaves it to the window",
         [](QWindow* w, Part&, Part& b, QWidget&) {
             const QPointF at = b.geometry().center();
             QWheelEvent wheel(at, w->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {},
                               Qt::NoScrollPhase, false);
             QSpontaneKeyEvent::setSpontaneous(&wheel);
             QCoreApplication::instance()->notify(w, &wheel);
         },
         {"window wheel"},
         "a",
         "",
         ""},
        {"a letter typed twice at once, as a program that types does",
         [](QWindow* w, Part&, Part&, QWidget&) {
             for (int i = 0; i < 2; ++i) {
                 keyEvent(w, QEvent::KeyPress, Qt::Key_Z, "z", 7000);
                 keyEvent(w, QEvent::KeyRelease, Qt::Key_Z, "z", 7000);
             }
         },
         {},
         "a",
         "zz",
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QStringList log;
        QWidget top;
        auto* layout = new QVBoxLayout(&top);
        Part a("a", &top, log), b("b", &top, log);
        layout->addWidget(&a);
        layout->addWidget(&b);
        EventCounter wheels(&top, QEvent::Wheel, [&] { log << "window wheel"; });
        int shortcuts = 0;
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F6), &top);
        QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top, HangWatchMs));
        a.setFocus();
        QWindow* window = top.windowHandle();
        {
            LongWork work;
            k.during(window, a, b, top);
            keyEvent(window, QEvent::KeyPress, Qt::Key_F6, {}, 9000);
            keyEvent(window, QEvent::KeyRelease, Qt::Key_F6, {}, 9010);
            EXPECT_TRUE(log.isEmpty());
        }
        doKeptInput();
        EXPECT_EQ(log, k.log);
        EXPECT_EQ(top.focusWidget()->objectName(), k.focus);
        EXPECT_EQ(a.text(), k.aText);
        EXPECT_EQ(b.text(), k.bText);
        EXPECT_EQ(shortcuts, 1);
        if (log.contains("b menu")) {
            EXPECT_EQ(b.menuAt, b.mapToGlobal(b.rect().center()));
            EXPECT_EQ(b.pressedAt, b.menuAt);
        }
    }
}

// Handles the pointer's moves slowly, as a program busy between two events of the user's does.
class SlowMoves : public QObject {
  public:
    explicit SlowMoves(int ms) : ms_(ms) {}

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove) QThread::msleep(ms_);
        return false;
    }

  private:
    const int ms_;
};

// A scroll bar's arrow or a button that repeats, held down over steps that each start long work (a record
// whose picture takes a while to decode): it goes on at the pace of the work, as a key held does. No step
// comes during a work, the next comes once it has ended, and none after its release, also when the release
// comes during a work behind a move of the pointer that is handled slowly (its repeat due meanwhile). The
// release is delivered, and pressed again over quick steps it repeats as usual.
TEST(LongWorkTest, AnArrowOrAButtonHeldGoesOnAtThePaceOfTheWork) {
    const struct Case {
        const char* name;
        bool bar;
        int releasedIn; // the step during whose work the arrow or the button is let go
    } cases[] = {
        {"an arrow let go during the first work", true, 1},
        {"an arrow let go during the third work", true, 3},
        {"a button let go during the first work", false, 1},
        {"a button let go during the third work", false, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QWidget top;
        auto* layout = new QVBoxLayout(&top);
        auto* bar = new QScrollBar(Qt::Horizontal, &top);
        bar->setRange(0, 100);
        bar->setMinimumWidth(200);
        layout->addWidget(bar);
        auto* button = new QPushButton(QStringLiteral("Next"), &top);
        button->setAutoRepeat(true);
        layout->addWidget(button);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top, HangWatchMs));
        QSignalSpy clicked(button, &QPushButton::clicked);

        QWidget* pressed = k.bar ? static_cast<QWidget*>(bar) : button;
        const QPoint at = pressed->mapTo(&top, k.bar ? arrowPoint(bar, QStyle::SC_ScrollBarAddLine)
                                                     : button->rect().center());
        QWindow* window = top.windowHandle();
        // Each work lasts past the time the press repeats first; a move handled slowly, past its next repeat.
        const int repeatsAfter = std::max(ArrowRepeatsAfterMs, button->autoRepeatDelay());
        SlowMoves slow(std::max(50, button->autoRepeatInterval()) * 3);
        pressed->installEventFilter(&slow);
        bool released = false;
        const auto release = [&] {
            released = true;
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        };
        // The release reaching the arrow or the button, kept during the work and done after it.
        int releasesDone = 0;
        EventCounter releases(pressed, QEvent::MouseButtonRelease, [&] { ++releasesDone; });
        int steps = 0, duringWork = 0;
        bool working = false, quick = false;
        const auto step = [&] {
            ++steps;
            if (working) {
                ++duringWork;
                return;
            }
            if (quick) return;
            const bool releasedDuringThis = steps == k.releasedIn;
            if (releasedDuringThis)
                QTimer::singleShot(repeatsAfter / 2, [&] {
                    QTest::mouseMove(window, at + QPoint(1, 0));
                    release();
                });
            working = true;
            LongWork work;
            QElapsedTimer since;
            since.start();
            // The work during which the user lets go lasts till the user has, however late a busy machine
            // runs the timer.
            while (since.elapsed() < repeatsAfter * 3 / 2 ||
                   (releasedDuringThis && !released && since.elapsed() < HangWatchMs)) {
                work.step();
                QThread::msleep(5);
            }
            working = false;
        };
        QObject::connect(bar, &QScrollBar::valueChanged, step);
        QObject::connect(button, &QPushButton::pressed, step);

        QTest::mousePress(window, Qt::LeftButton, {}, at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return released; }, HangWatchMs));
        if (!released) release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return releasesDone > 0; }, HangWatchMs));
        // An arrow or a button still repeating would have stepped again by then.
        QTest::qWait(repeatsAfter * 3 / 2);
        EXPECT_EQ(duringWork, 0);
        EXPECT_EQ(steps, k.releasedIn);
        EXPECT_EQ(bar->value(), k.bar ? k.releasedIn : 0);
        // The release was delivered: the button is up; each of its repeats clicked it, and so did its
        // release.
        EXPECT_FALSE(button->isDown());
        EXPECT_EQ(clicked.count(), k.bar ? 0 : k.releasedIn);

        // Pressed again and held over quick steps, it repeats.
        pressed->removeEventFilter(&slow);
        quick = true;
        const int before = steps;
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return steps > before + 1; }, HangWatchMs));
        release();
        EXPECT_TRUE(button->autoRepeat());
    }
}

// A window of the program, its close asking the user first as the program's main window does, telling each
// close it is asked in the order asked, taking it or not.
class Asking : public QWidget {
  public:
    explicit Asking(QStringList* asked = nullptr, QString name = {}, Qt::WindowFlags kind = Qt::Window)
        : QWidget(nullptr, kind), name(std::move(name)), asked_(asked) {
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this, HangWatchMs));
    }
    int asked = 0;
    bool takes = true;
    const QString name;

  protected:
    void closeEvent(QCloseEvent* e) override {
        ++asked;
        if (asked_) *asked_ << name;
        e->setAccepted(takes);
    }

  private:
    QStringList* asked_;
};

// A close asked during the work is kept: the window is closed once the work ends, as the close would have
// closed it, and not while a box the program opened asks the user something.
TEST(LongWorkTest, ACloseAskedDuringTheWorkClosesTheWindowOnceTheWorkEnds) {
    Asking top;
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    {
        LongWork work;
        EXPECT_FALSE(LongWork::closeAsked());
        EXPECT_FALSE(closeAsTheUserDoes(&top));
        work.step(true);
        EXPECT_TRUE(top.isVisible());
        EXPECT_EQ(top.asked, 0);
        EXPECT_TRUE(LongWork::closeAsked());
        // The work opens a box that outlives it.
        box.show();
    }
    QTest::qWait(100);
    EXPECT_TRUE(top.isVisible());
    EXPECT_EQ(top.asked, 0);
    box.close();
    QElapsedTimer since;
    since.start();
    while (top.isVisible() && since.elapsed() < HangWatchMs)
        QTest::qWait(10);
    EXPECT_FALSE(top.isVisible());
    EXPECT_EQ(top.asked, 1);
    EXPECT_FALSE(LongWork::closeAsked());
}

// The user closes windows of every kind during the work, one of them twice: each close is kept, and once the
// work ends each window is asked once, in the order the user asked, a window that refuses its close staying
// open and the next closed all the same. A close the program does itself is done at once.
TEST(LongWorkTest, EveryWindowsCloseAskedDuringTheWorkIsKeptAndDoneInOrder) {
    QStringList asked;
    Asking main(&asked, "main"), dialog(&asked, "dialog", Qt::Dialog), tool(&asked, "tool", Qt::Tool),
        refusing(&asked, "refusing"), own(&asked, "own");
    refusing.takes = false;
    {
        LongWork work;
        for (Asking* w : {&tool, &refusing, &main, &tool, &dialog})
            EXPECT_FALSE(closeAsTheUserDoes(w)) << w->name.toStdString();
        EXPECT_TRUE(own.close());
        EXPECT_FALSE(own.isVisible());
        work.step(true);
        EXPECT_EQ(asked, QStringList({"own"}));
        EXPECT_TRUE(LongWork::closeAsked());
    }
    QElapsedTimer since;
    since.start();
    while (dialog.isVisible() && since.elapsed() < HangWatchMs)
        QTest::qWait(10);
    EXPECT_EQ(asked, QStringList({"own", "tool", "refusing", "main", "dialog"}));
    for (Asking* w : {&main, &dialog, &tool})
        EXPECT_FALSE(w->isVisible()) << w->name.toStdString();
    EXPECT_TRUE(refusing.isVisible());
    EXPECT_FALSE(LongWork::closeAsked());
    // Afterwards a close is done at once.
    refusing.takes = true;
    EXPECT_TRUE(closeAsTheUserDoes(&refusing));
    EXPECT_FALSE(refusing.isVisible());
}

// A window whose own close does long work (as the main window compacts the catalogue): a close the user asks
// meanwhile is kept, the window staying on the screen and painted till its close ends.
TEST(LongWorkTest, ACloseAskedWhileTheWindowsOwnCloseWorksLeavesItOnTheScreen) {
    struct Compacting : Asking {
        bool keptOnScreen = false;

      protected:
        void closeEvent(QCloseEvent* e) override {
            LongWork work;
            keptOnScreen =
                !closeAsTheUserDoes(this) && windowHandle() && windowHandle()->handle() && isVisible();
            work.step(true);
            Asking::closeEvent(e);
        }
    } top;
    EXPECT_TRUE(closeAsTheUserDoes(&top));
    EXPECT_TRUE(top.keptOnScreen);
    EXPECT_EQ(top.asked, 1);
    EXPECT_FALSE(top.isVisible());
    QTest::qWait(100);
    EXPECT_EQ(top.asked, 1);
    EXPECT_FALSE(LongWork::closeAsked());
}

// While the work keeps input the pointer over the program's windows is the busy one and the windows
// repaint; over a modal box the work opens to ask the user something it is the usual pointer; once the last
// of nested works ends it is the usual one again.
TEST(LongWorkTest, ThePointerIsBusyWhileTheWorkKeepsInput) {
    Window w;
    EXPECT_EQ(overridingPointer(), std::nullopt);
    {
        LongWork work;
        EXPECT_EQ(overridingPointer(), Qt::WaitCursor);
        const int before = w.picture->paints;
        w.picture->update();
        work.step(true);
        EXPECT_GT(w.picture->paints, before);
        {
            LongWork inner;
            EXPECT_EQ(overridingPointer(), Qt::WaitCursor);
            QDialog box(&w.top);
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, HangWatchMs));
            EXPECT_EQ(overridingPointer(), std::nullopt);
            box.close();
            inner.step(true);
            EXPECT_EQ(overridingPointer(), Qt::WaitCursor);
        }
        EXPECT_EQ(overridingPointer(), Qt::WaitCursor);
    }
    EXPECT_EQ(overridingPointer(), std::nullopt);
}

} // namespace
