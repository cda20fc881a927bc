#pragma once

// What a one-line box shows of its text.
#include <QFontMetricsF>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <string>

// The box shows its text from the beginning: the cursor before the first character, at the left edge of
// the text area (a text scrolled to its end would put that place left of the box). The box is painted
// first, since Qt scrolls the text to the cursor when it paints.
inline void expectShowsItsBeginning(QLineEdit* box) {
    ASSERT_NE(box, nullptr);
    SCOPED_TRACE(box->objectName().toStdString());
    box->grab();
    EXPECT_EQ(box->cursorPosition(), 0);
    const int textLeft = box->contentsRect().left() + box->textMargins().left();
    const int cursorX = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    EXPECT_GE(cursorX, textLeft);
    EXPECT_LE(cursorX, textLeft + 6);
}

// A frameless box shows its whole text on its line, wherever the cursor stands: in the font the box draws
// with, the text, a pixel and the cursor after it fit the line Qt lays out (the contents less the text
// margins and two pixels each side) and the text's ink stays inside the contents; painted, the line's first
// pixel stands before the first character and its last pixel after the last one: Qt scrolled the text neither
// way.
inline void expectWholeText(QLineEdit* box) {
    ASSERT_NE(box, nullptr);
    const QString text = box->text();
    SCOPED_TRACE(box->objectName().toStdString() + " \"" + text.toStdString() + "\" in " +
                 std::to_string(box->font().pointSizeF()) + " points");
    const QRect contents = box->contentsRect() - box->textMargins();
    const QRect line = contents.adjusted(2, 0, -2, 0);
    const QFontMetricsF metrics(box->font());
    EXPECT_LE(metrics.horizontalAdvance(text) + 2, line.width() + 0.5);
    EXPECT_LE(line.left() + metrics.boundingRect(text).right(), contents.right() + 1);
    EXPECT_LE(metrics.height(), line.height() + 0.5);
    const int kept = box->cursorPosition();
    for (const int at : {0, static_cast<int>(text.size())}) {
        box->setCursorPosition(at);
        box->grab();
        const int middle = line.center().y();
        EXPECT_EQ(box->cursorPositionAt(QPoint(line.left(), middle)), 0) << "cursor at " << at;
        EXPECT_EQ(box->cursorPositionAt(QPoint(line.right(), middle)), text.size()) << "cursor at " << at;
    }
    box->setCursorPosition(kept);
}
