// Boxes that show the program's own numbers whole in their place, and the keys of a scroll bar.
#include "platform/controls.h"
#include "platform/units.h"
#include "support/line_edit_checks.h"

#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The order box's design: 525 x 240 twips, frameless, 8.25 points. Numbers of one to ten digits show whole,
// set by code or typed; one that fits keeps the box's own size, and the box its place.
TEST(WholeTextBoxTest, NumbersUpToTenDigitsShowWholeInTheirPlace) {
    QWidget parent;
    auto* box = new TextBox(&parent);
    box->setObjectName(QStringLiteral("TxtOrden"));
    box->setFrame(false);
    box->setFont(programFont(8.25));
    box->setWholeText(true);
    placeTw(box, 2445, 1650, 525, 240);
    parent.show();
    const QRect place = box->geometry();
    const QString digits = QStringLiteral("1234567890");
    for (int n = 1; n <= 10; ++n) {
        const QString number = digits.left(n);
        SCOPED_TRACE(number.toStdString());
        box->setTextFromCode(number);
        expectWholeText(box);
        if (n == 1) {
            EXPECT_EQ(box->font(), programFont(8.25));
        }
        box->setText(QString());
        QTest::keyClicks(box, number);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), number);
        EXPECT_EQ(box->cursorPosition(), n);
        expectWholeText(box);
        EXPECT_EQ(box->geometry(), place);
        EXPECT_EQ(box->font().family(), programFont(8.25).family());
    }
    // A number that fits again takes the box's own size back; so does a box not told to show it whole.
    box->setTextFromCode(QStringLiteral("7"));
    EXPECT_EQ(box->font(), programFont(8.25));
    box->setTextFromCode(digits);
    box->setWholeText(false);
    box->setFont(programFont(8.25));
    box->setTextFromCode(digits + QStringLiteral("0"));
    EXPECT_EQ(box->font(), programFont(8.25));
}

// The order box given its place and the room beside it reads numbers of up to ten digits at its own size,
// widened to the right from its place; where the room is too narrow it takes all of it and a
// smaller size for the rest. A number that fits puts it back in its place at its own width and size.
TEST(WholeTextBoxTest, NumbersWiderThanThePlaceWidenTheBoxIntoTheRoomBesideIt) {
    const QString digits = QStringLiteral("1234567890");
    for (const int room : {200, 12}) {
        SCOPED_TRACE(testing::Message() << room << " pixels of room");
        QWidget parent;
        parent.resize(600, 100);
        auto* box = new TextBox(&parent);
        box->setObjectName(QStringLiteral("TxtOrden"));
        box->setFrame(false);
        box->setFont(programFont(8.25));
        box->setWholeText(true);
        std::vector<QRect> asked;
        box->setRoomBeside([&](const QRect& place) {
            asked.push_back(place);
            return room;
        });
        const QRect place = twipsRect(2445, 1650, 525, 240);
        box->setPlace(place);
        parent.show();
        const QFont own = programFont(8.25);
        for (int n = 1; n <= 10; ++n) {
            const QString number = digits.left(n);
            for (const bool typed : {false, true}) {
                SCOPED_TRACE(number.toStdString() + (typed ? " typed" : " set"));
                if (typed) {
                    box->setText(QString());
                    QTest::keyClicks(box, number);
                    QTest::keyClick(box, Qt::Key_Return);
                } else {
                    box->setTextFromCode(number);
                }
                EXPECT_EQ(box->text(), number);
                expectWholeText(box);
                const QRect at = box->geometry();
                EXPECT_EQ(at.topLeft(), place.topLeft());
                EXPECT_EQ(at.height(), place.height());
                EXPECT_LE(at.width(), place.width() + room);
                if (box->font() != own) {
                    EXPECT_EQ(at.width(), place.width() + room) << "a smaller size before the room is used";
                    EXPECT_LT(box->font().pointSizeF(), own.pointSizeF());
                    EXPECT_EQ(box->font().family(), own.family());
                }
                if (room == 200) {
                    EXPECT_EQ(box->font(), own);
                }
            }
        }
        if (room == 12) {
            EXPECT_LT(box->font().pointSizeF(), own.pointSizeF()); // ten digits need more than 12 pixels
        }
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), place);
        box->setTextFromCode(QStringLiteral("7"));
        EXPECT_EQ(box->geometry(), place);
        EXPECT_EQ(box->font(), own);
    }
}

// Right goes towards the maximum of a horizontal scroll bar and Left towards its minimum, one step each.
TEST(ScrollBarTest, LeftAndRightKeysMoveTowardsTheEndTheyName) {
    ScrollBar bar(Qt::Horizontal);
    bar.setRange(1, 100);
    bar.setValue(50);
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Right, 51}, {Qt::Key_Right, 52}, {Qt::Key_Left, 51},
                                            {Qt::Key_Home, 1},   {Qt::Key_Left, 1},   {Qt::Key_Right, 2},
                                            {Qt::Key_End, 100},  {Qt::Key_Right, 100}};
    for (const auto& [key, value] : keys) {
        QTest::keyClick(&bar, key);
        EXPECT_EQ(bar.value(), value) << key;
    }
}

} // namespace
