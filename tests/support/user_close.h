#pragma once

// A close the user asks of a window (its close button, Alt+F4, the window manager's): the close event the
// window system sends the window, which reaches the widget through it as the window system's does.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// Returns whether the window took the close.
inline bool closeAsTheUserDoes(QWidget* window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::sendEvent(window->windowHandle(), &close);
    return close.isAccepted();
}
