#pragma once

// A key's events as the window system hands them to a window, each at a time of its own, as a key held down
// repeats: on X11 each repeat is a release and a press with the same time stamp, which Qt marks as a repeat
// only when it sees both together.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// How long a key is held down before the window system repeats it, in milliseconds (X11's default delay is
// 660).
inline constexpr ulong RepeatDelayMs = 500;

// QtGui's own way to offer a key press to the shortcuts, as the window system's are (QTest uses it).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

// A key's event to the window at the time given in milliseconds: a press is offered to the shortcuts first.
// marked: Qt marks it as a repeat.
inline void keyEvent(QWindow* window, QEvent::Type type, Qt::Key key, const QString& text, ulong time,
                     bool marked = false) {
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(window, time, key, {}, text, marked, 1))
        return;
    QKeyEvent e(type, key, {}, text, marked);
    e.setTimestamp(time);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QCoreApplication::instance()->notify(window, &e);
}

// One repeat of a key held down: a release and a press at the same time.
inline void keyRepeat(QWindow* window, Qt::Key key, const QString& text, ulong time, bool marked) {
    keyEvent(window, QEvent::KeyRelease, key, text, time, marked);
    keyEvent(window, QEvent::KeyPress, key, text, time, marked);
}
