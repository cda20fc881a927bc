#pragma once

// The program run on an X server of the test's own (Xvfb on a free display, no connection from the network),
// driven by real X input sent through XTest, the server repeating a key held as it does a user's, and read
// back through what its test-only twin tells (desktop_seams.h): the windows and controls it shows, the focus,
// a modal box, whether input kept during long work waits and how many presses it kept. Its pictures decode as
// slowly as the test says.
// Nothing waits without end: each wait has a watchdog of a minute and more, and says what it waited for.
#include "data/schema.h"
#include "support/hang_watch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

// Last: Xlib's names clash with those before (its names that clash after are taken back at the end).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// An X server of the test's own and a connection to it that sends the user's input.
class XServer {
  public:
    // Starts the server on a free display, which it picks and tells; not running when it cannot (why()).
    XServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            why_ = "no X server to start here (Xvfb is not installed)";
            return;
        }
        server_.setReadChannel(QProcess::StandardOutput);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (!server_.waitForStarted(HangWatchMs)) {
            why_ = "the X server could not be started: " + server_.errorString().toStdString();
            return;
        }
        const QDeadlineTimer watch(HangWatch);
        QByteArray told;
        while (!told.contains('\n') && server_.state() == QProcess::Running && !watch.hasExpired())
            if (server_.waitForReadyRead(100)) told += server_.readAllStandardOutput();
        bool number = false;
        const int display = told.trimmed().toInt(&number);
        if (!number) {
            why_ = "the X server told no display it listens on";
            return;
        }
        name_ = QStringLiteral(":%1").arg(display);
        display_ = XOpenDisplay(name_.toLocal8Bit().constData());
        if (!display_) {
            why_ = "the X server on " + name_.toStdString() + " could not be reached";
            return;
        }
        int event, error, major, minor;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
            why_ = "the X server has no XTest";
            return;
        }
        // A key held repeats, as the server does for a user's keyboard.
        XAutoRepeatOn(display_);
        XSync(display_, False);
    }
    ~XServer() {
        if (display_) XCloseDisplay(display_);
        stopServer();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    const QString& name() const { return name_; }

    void moveTo(QPoint at) {
        XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
        sync();
    }
    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(display_, number, down, CurrentTime);
        if (down) ++presses_;
        sync();
    }
    void click(QPoint at, unsigned number = 1) {
        moveTo(at);
        button(number, true);
        button(number, false);
    }
    void key(KeySym symbol, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down, CurrentTime);
        if (down) ++presses_;
        sync();
    }
    // Pressed and let go in one go, a modifier (Control) held down around it when one is given: the server
    // gets all at once, so that a test held back between them on a busy machine never holds a key long enough
    // for the server to repeat it.
    void tap(KeySym symbol, KeySym held = NoSymbol) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        const KeyCode modifier = held != NoSymbol ? XKeysymToKeycode(display_, held) : 0;
        if (modifier) XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (modifier) XTestFakeKeyEvent(display_, modifier, False, CurrentTime);
        presses_ += modifier ? 2 : 1;
        sync();
    }
    // The text typed key by key: letters, digits, a space and what a path holds.
    void type(const QString& text) {
        for (const QChar c : text) {
            const bool shifted = c.isUpper() || c == '_';
            KeySym symbol = c == '/'   ? XK_slash
                            : c == '.' ? XK_period
                            : c == '-' ? XK_minus
                            : c == '_' ? XK_underscore
                            : c == ' ' ? XK_space
                                       : XStringToKeysym(QString(c.toLower()).toLatin1().constData());
            if (c == '_') symbol = XK_minus;
            if (shifted) key(XK_Shift_L, true);
            tap(symbol);
            if (shifted) key(XK_Shift_L, false);
        }
    }
    // How many presses of a key or a button the server has been sent.
    int presses() const { return presses_; }
    // Moves a window of the program, as a user drags it.
    void moveWindow(const QString& id, QPoint to) {
        XMoveWindow(display_, Window(id.toULong()), to.x(), to.y());
        sync();
    }

  private:
    void sync() { XSync(display_, False); }
    void stopServer() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(HangWatchMs)) server_.kill();
        server_.waitForFinished(HangWatchMs);
    }
    QProcess server_;
    Display* display_ = nullptr;
    int presses_ = 0;
    QString name_;
    std::string why_;
};

// The program's test-only twin, run on the X server from a folder of its own with a fresh catalogue beside
// it, its pictures slow.
class ProgramOnX {
  public:
    explicit ProgramOnX(const XServer& x) : x_(x) {
        QDir().mkpath(slow());
        for (const QString& name : {QStringLiteral("tavorindela_seamed"), QStringLiteral("picture_reader")}) {
            const QString from = QFileInfo(TAVORINDELA_SEAMED).absolutePath() + '/' + name;
            const QString to = folder_.filePath(name);
            EXPECT_TRUE(QFile::copy(from, to)) << name.toStdString();
            QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOwner);
        }
        const QString error = Schema::createEmptyDatabase(catalogue());
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    ~ProgramOnX() {
        if (program_.state() == QProcess::NotRunning) return;
        program_.kill();
        program_.waitForFinished(HangWatchMs);
    }
    ProgramOnX(const ProgramOnX&) = delete;
    ProgramOnX& operator=(const ProgramOnX&) = delete;

    QString catalogue() const { return folder_.filePath("DataVQ.mdb"); }
    QString path(const QString& name) const { return folder_.filePath(name); }
    // The home it runs with.
    QString home() const { return folder_.filePath("home"); }

    // Started on the X server: its start window passed, on the window it opens with.
    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", x_.name());
        // A home and the folders of the user's settings of its own (the file dialog keeps its history there).
        env.insert("HOME", home());
        for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "/.config"},
                                           {"XDG_CACHE_HOME", "/.cache"},
                                           {"XDG_DATA_HOME", "/.local/share"},
                                           {"XDG_STATE_HOME", "/.local/state"}}) {
            QDir().mkpath(home() + folder);
            env.insert(name, home() + folder);
        }
        env.insert("TAVORINDELA_SLOW_PICTURES", slow());
        env.insert("TAVORINDELA_TELL", told());
        env.remove("TAVORINDELA_UNATTENDED");
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.setWorkingDirectory(folder_.path());
        program_.start(folder_.filePath("tavorindela_seamed"), {});
        ASSERT_TRUE(program_.waitForStarted(HangWatchMs));
    }

    // What the program told last.
    QJsonObject state() const {
        QFile f(told());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Waits till what the program tells passes the check; false (and the test told what was waited for)
    // when the watchdog ran out or the program ended.
    bool waitFor(const std::function<bool(const QJsonObject&)>& check, const char* what) {
        const QDeadlineTimer watch(HangWatch * 2);
        while (!watch.hasExpired() && program_.state() == QProcess::Running) {
            if (check(state())) return true;
            QThread::msleep(10);
        }
        ADD_FAILURE() << "waited in vain for " << what << "; the program told "
                      << QJsonDocument(state()).toJson(QJsonDocument::Compact).toStdString();
        return false;
    }
    // Waits till the program is idle: no work, no input kept, nothing changing for ten turns of its own event
    // loop's telling timer, some 400 ms on an idle machine (what is done one event at each turn has then all
    // been done). Counted in the program's turns, a program held back by a busy machine, or busy in a
    // handler, is not taken for idle however long it is held. The decodes that begin meanwhile are ended.
    bool waitIdle() {
        QJsonObject last;
        qint64 calmSince = 0;
        return waitFor(
            [&](const QJsonObject& told) {
                for (int n = decodesBegun(); n > 0 && !QFile::exists(doneFile(n)); --n)
                    endDecode(n);
                QJsonObject s = told;
                const qint64 turn = s.take("turns").toInteger();
                if (s != last || s["busy"].toBool() || s["kept"].toBool()) {
                    last = s;
                    calmSince = turn;
                    return false;
                }
                return turn - calmSince >= 10;
            },
            "the program to be idle");
    }

    // Waits till the program has turned its event loop's telling timer n times more (each turn takes what the
    // window system has given it meanwhile, also during a work, which keeps it): input the server has, the
    // program has then taken.
    bool waitTurns(int n) {
        const qint64 from = state()["turns"].toInteger();
        return waitFor([&](const QJsonObject& s) { return s["turns"].toInteger() >= from + n; },
                       "the program to turn its event loop");
    }

    // How many presses of a key or a button that came during long work the program has kept; waits till it
    // has kept the number given (input given during a work, taken by the program however late a busy machine
    // lets it take it).
    int pressesKept() const { return state()["presses"].toInt(); }
    bool waitKept(int presses, const char* what) {
        return waitFor([presses](const QJsonObject& s) { return s["presses"].toInt() >= presses; }, what);
    }

    // The decodes of pictures: the nth has begun, and the test ends it.
    bool decoding(int n) {
        return waitFor(
            [&](const QJsonObject&) {
                return QFile::exists(QDir(slow()).filePath(QStringLiteral("decoding %1").arg(n)));
            },
            "a picture's decode to begin");
    }
    void endDecode(int n) {
        QFile f(doneFile(n));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    int decodesBegun() const {
        int n = 0;
        while (QFile::exists(QDir(slow()).filePath(QStringLiteral("decoding %1").arg(n + 1))))
            ++n;
        return n;
    }
    // The decode held moves the focus to the control named, as a work may.
    void moveFocus(const QString& control) {
        QSaveFile f(QDir(slow()).filePath("focus"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(control.toUtf8());
        EXPECT_TRUE(f.commit());
    }
    // Each decode from now on lasts this long.
    void decodesLast(int ms) {
        QFile f(QDir(slow()).filePath("each"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(ms));
    }

    // A control shown, by name, or an empty object; of a tab strip, its bar of tabs.
    static QJsonObject control(const QJsonObject& s, const QString& name, bool tabs = false) {
        for (const QJsonValue& c : s["controls"].toArray())
            if (c["name"].toString() == name && c.toObject().contains("tabs") == tabs) return c.toObject();
        return {};
    }
    static QRect rect(const QJsonObject& c) {
        return {c["x"].toInt(), c["y"].toInt(), c["w"].toInt(), c["h"].toInt()};
    }
    // The middle of a control, or of a strip's tab by its caption.
    QPoint at(const QString& name, const QString& tab = {}) const {
        const QJsonObject c = control(state(), name, !tab.isEmpty());
        if (tab.isEmpty()) return rect(c).center();
        for (const QJsonValue& t : c["tabs"].toArray())
            if (t["text"].toString() == tab) return rect(t.toObject()).center();
        ADD_FAILURE() << "no tab " << tab.toStdString() << " on " << name.toStdString() << ": "
                      << QJsonDocument(c).toJson(QJsonDocument::Compact).toStdString();
        return {};
    }
    // The middle of a list's item, by its text.
    QPoint item(const QString& list, const QString& text) const {
        const QJsonObject c = control(state(), list);
        for (const QJsonValue& i : c["items"].toArray())
            if (i["text"].toString() == text) return rect(i.toObject()).center();
        ADD_FAILURE() << "no item " << text.toStdString() << " in " << list.toStdString() << ": "
                      << QJsonDocument(c).toJson(QJsonDocument::Compact).toStdString();
        return {};
    }
    static bool shows(const QJsonObject& s, const QString& form) {
        return s["forms"].toArray().contains(form);
    }

  private:
    QString slow() const { return folder_.filePath("slow"); }
    QString doneFile(int n) const { return QDir(slow()).filePath(QStringLiteral("done %1").arg(n)); }
    QString told() const { return folder_.filePath("told.json"); }

    const XServer& x_;
    QTemporaryDir folder_;
    QProcess program_;
};

// Xlib's names that Qt's and the tests' own use.
#undef None
#undef Bool
#undef Status
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose
#undef Unsorted
#undef Always
#undef CursorShape
