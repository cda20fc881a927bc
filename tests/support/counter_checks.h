#pragma once

// The yellow counters of the record windows, as their pixels show them beside their letters.
#include "platform/controls.h"
#include "platform/units.h"
#include "support/ink.h"

#include <QLabel>
#include <gtest/gtest.h>

// The letter written after a counter ("R", "F", "Fl"): the nearest label right of it on its row.
inline QLabel* letterOf(const QLabel& counter) {
    QLabel* letter = nullptr;
    for (QLabel* l : counter.parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l != &counter && l->geometry().top() == counter.geometry().top() && l->x() > counter.x() &&
            (!letter || l->x() < letter->x()))
            letter = l;
    return letter;
}

// A counter shows its whole count on one line in its box of 525 x 240 twips, and the count's ink keeps the
// room the design leaves between the box and its letter (45 to 75 twips) away from the letter's ink.
inline void expectCountBesideItsLetter(QLabel& counter) {
    SCOPED_TRACE(counter.objectName().toStdString() + " " + counter.text().toStdString());
    auto* label = qobject_cast<Label*>(&counter);
    ASSERT_TRUE(label);
    ASSERT_TRUE(counter.isVisible());
    EXPECT_EQ(label->shownLines(), QStringList{counter.text()});
    EXPECT_EQ(counter.size(), twipsRect(0, 0, 525, 240).size());
    QLabel* letter = letterOf(counter);
    ASSERT_TRUE(letter);
    const auto [countFirst, countLast] = inkColumns(counter);
    const auto [letterFirst, letterLast] = inkColumns(*letter);
    ASSERT_GE(countFirst, 0);
    ASSERT_GE(letterFirst, 0);
    const int room = letter->x() - (counter.geometry().right() + 1);
    EXPECT_GE(room, twipsToPixels(45));
    EXPECT_GE((letter->x() + letterFirst) - (counter.x() + countLast) - 1, room)
        << letter->text().toStdString();
}

// A figure drawn smaller than its label's own size (a count wider than its box) sits where the figures of the
// labels beside it, drawn at that size, sit: the middle of its ink's rows, from the label's top, is theirs
// within a pixel.
inline void expectFigureMiddleAsBeside(QLabel& figure, QLabel& beside) {
    SCOPED_TRACE(figure.objectName().toStdString() + " \"" + figure.text().toStdString() + "\" beside " +
                 beside.objectName().toStdString() + " \"" + beside.text().toStdString() + "\"");
    auto* smaller = qobject_cast<Label*>(&figure);
    auto* own = qobject_cast<Label*>(&beside);
    ASSERT_TRUE(smaller && own);
    ASSERT_EQ(figure.font(), beside.font());
    ASSERT_EQ(figure.height(), beside.height());
    ASSERT_LT(smaller->shownFont().pointSizeF(), figure.font().pointSizeF());
    ASSERT_EQ(own->shownFont(), beside.font());
    const auto [top, bottom] = inkRows(figure);
    const auto [besideTop, besideBottom] = inkRows(beside);
    ASSERT_GE(top, 0);
    ASSERT_GE(besideTop, 0);
    EXPECT_NEAR((top + bottom) / 2.0, (besideTop + besideBottom) / 2.0, 1.0)
        << "rows " << top << " to " << bottom << " against " << besideTop << " to " << besideBottom;
}
