#pragma once

// What a window shows besides its pictures, one line a named control: its text (a box's, a label's, a button's,
// a grid's cells), a scroll bar's value and end, whether it shows and whether it takes input; then where the
// focus is and whether the strip's tabs are locked. Two views compared tell the lines that differ.
#include "platform/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

inline QStringList windowView(const QWidget* root, bool tabsLocked) {
    QStringList out;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || qobject_cast<const PictureBox*>(w)) continue;
        QString line = QStringLiteral("%1%2%3").arg(w->objectName(), w->isVisibleTo(root) ? "" : " hidden",
                                                    w->isEnabled() ? "" : " disabled");
        if (const auto* l = qobject_cast<const QLabel*>(w))
            line += " \"" + l->text() + '"';
        else if (const auto* b = qobject_cast<const QLineEdit*>(w))
            line += " \"" + b->text() + '"' + (b->isReadOnly() ? " read-only" : "");
        else if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
            line += " \"" + t->toPlainText() + '"' + (t->isReadOnly() ? " read-only" : "");
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            line += " \"" + b->text() + '"';
        else if (const auto* s = qobject_cast<const QScrollBar*>(w))
            line += QStringLiteral(" %1 of %2").arg(s->value()).arg(s->maximum());
        else if (const auto* g = qobject_cast<const QTableWidget*>(w))
            for (int r = 0; r < g->rowCount(); ++r)
                for (int c = 0; c < g->columnCount(); ++c)
                    line += " |" + (g->item(r, c) ? g->item(r, c)->text() : QString());
        out << line;
    }
    const QWidget* focus = QApplication::focusWidget();
    out << "focus on " + (focus && root->isAncestorOf(focus) ? focus->objectName() : QStringLiteral("none"));
    out << (tabsLocked ? "tabs locked" : "tabs free");
    return out;
}

// The lines of what is shown that differ from what was expected, each told as "expected -> shown".
inline QStringList viewDifferences(const QStringList& expected, const QStringList& shown) {
    QStringList out;
    for (qsizetype i = 0; i < std::max(expected.size(), shown.size()); ++i) {
        const QString e = expected.value(i), s = shown.value(i);
        if (e != s) out << e + " -> " + s;
    }
    return out;
}
