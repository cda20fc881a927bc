#pragma once

// A user at the keyboard alone: keys as the desktop delivers them, to the window and the control that have
// the focus, and Tab pressed until the focus reaches a control.

#include "support/tab_chain.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

// One key to the window that has the focus; then the turns in which redirects and selections settle.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* window = focus ? focus->window() : QApplication::activeWindow();
    ASSERT_TRUE(window && window->windowHandle()) << "no window has the focus";
    QTest::keyClick(window->windowHandle(), key, modifiers);
    settle();
}

// Text typed key by key into the control that has the focus.
inline void typeKeys(const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "nothing has the focus to type " << text.toStdString() << " into";
    for (QChar c : text)
        QTest::keyClick(focus->window()->windowHandle(), c.toLatin1());
    settle();
}

// Tab pressed until the focus is on a control the test names (at most a lap of any window's chain).
inline void tabUntil(const std::function<bool(QWidget*)>& reached, const std::string& what) {
    for (int presses = 0; presses < 100; ++presses) {
        if (QWidget* focus = QApplication::focusWidget(); focus && reached(focus)) return;
        pressKey(Qt::Key_Tab);
    }
    FAIL() << "Tab never reached " << what << "; the focus is on "
           << stopName(QApplication::focusWidget()).toStdString();
}

// Tab until the control of that name has the focus.
inline void tabTo(const QString& name) {
    tabUntil([name](QWidget* w) { return w->objectName() == name; }, name.toStdString());
}

// Tab until the tab bar of the strip of that name has the focus.
inline void tabToStrip(const QString& strip) {
    tabUntil(
        [strip](QWidget* w) {
            return qobject_cast<QTabBar*>(w) && w->parentWidget() && w->parentWidget()->objectName() == strip;
        },
        strip.toStdString());
}
