#pragma once

// What a one-line box shows of its text.
#include <QLineEdit>
#include <gtest/gtest.h>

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
