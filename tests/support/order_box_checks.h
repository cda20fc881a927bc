#pragma once

// The order box of the Show - Edit windows (a kind's and the Recording's) on a selection of a million.
#include "platform/controls.h"
#include "platform/units.h"
#include "support/ink.h"
#include "support/line_edit_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <functional>
#include <gtest/gtest.h>

// A million rows of a table, with nothing but their ids.
inline QString millionRows(const QString& table, const QString& idColumn) {
    return QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
                          "INSERT INTO \"%1\" (\"%2\") SELECT x FROM n")
        .arg(table, idColumn);
}

// How the order box of one layout of the counters frame reads a number wider than its place: at its own size,
// widened into the free room beside it; or, where that room is too narrow, widened up to the control named
// and in a smaller size.
struct OrderBoxRoom {
    const char* upTo = nullptr; // none: the room holds every number at the box's own size
};

// The box covers no control the user acts on or reads: no button, box, bar, grid or picture of its window,
// shown or not, nor a label's text (its drawn ink; a caption's blank part is the background), but the
// background picture it may lie over.
inline void expectOverNoControl(QWidget* box) {
    QWidget* window = box->parentWidget();
    const QRect at = box->geometry();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w == box || box->isAncestorOf(w) || w->objectName() == QLatin1String("ImagenFondo")) continue;
        QRect covered = QRect(w->mapTo(window, QPoint()), w->size());
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
            const QImage drawn = label->grab().toImage();
            const QRgb background = label->palette().color(label->backgroundRole()).rgb();
            const auto [left, right] = inkColumns(drawn, drawn.rect(), background);
            const auto [top, bottom] = inkRows(drawn, drawn.rect(), background);
            if (left < 0) continue;
            covered = QRect(QPoint(left, top), QPoint(right, bottom)).translated(covered.topLeft());
        } else if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
                   !qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QAbstractScrollArea*>(w) &&
                   !qobject_cast<QLabel*>(w)) {
            continue;
        }
        EXPECT_FALSE(at.intersects(covered))
            << w->objectName().toStdString() << " " << w->metaObject()->className();
    }
}

// Every order number of five to seven digits shows whole in the order box, in the counters frame extended and
// then reduced (reduce clicks Reduce), reached by the scroll bar, by its Next key and typed then entered:
// from its beginning, in the box's colours, at the box's place in the frame (frame), widened to the right as
// the layout's room allows (rooms: extended, reduced) and over no control; at 7 the box is back at its place
// and width in the size it shows 1 in. position is the window's kept position.
inline void expectEveryOrderNumberWhole(TextBox* order, QScrollBar* bar, QWidget* frame,
                                        const std::function<void()>& reduce,
                                        const std::function<std::int64_t()>& position,
                                        const std::array<OrderBoxRoom, 2>& rooms) {
    ASSERT_TRUE(order && bar && frame);
    ASSERT_EQ(bar->maximum(), 1000000);
    bar->setValue(1);
    ASSERT_EQ(order->text(), "1");
    const QPalette colours = order->palette();
    const QFont own = order->font();
    // Its place in the frame, in the window's coordinates.
    const auto place = [&] {
        return twipsRect(2445, 1650, 525, 240).translated(frame->mapTo(order->parentWidget(), QPoint()));
    };
    EXPECT_EQ(order->geometry(), place());
    enum class Way { Bar, NextKey, Typed };
    for (const bool reduced : {false, true}) {
        if (reduced) reduce();
        const OrderBoxRoom& room = rooms[reduced ? 1 : 0];
        for (const int number : {99999, 100000, 999999, 1000000}) {
            for (const Way way : {Way::Bar, Way::NextKey, Way::Typed}) {
                SCOPED_TRACE(testing::Message() << (reduced ? "reduced, " : "extended, ") << number
                                                << " by way " << static_cast<int>(way));
                bar->setValue(1);
                switch (way) {
                case Way::Bar:
                    bar->setValue(number);
                    break;
                case Way::NextKey:
                    bar->setValue(number - 1);
                    QTest::keyClick(bar, Qt::Key_Right);
                    break;
                case Way::Typed:
                    order->setText(QString());
                    QTest::keyClicks(order, QString::number(number));
                    QTest::keyClick(order, Qt::Key_Return);
                    break;
                }
                EXPECT_EQ(order->text(), QString::number(number));
                EXPECT_EQ(bar->value(), number);
                EXPECT_EQ(position(), number);
                const QRect at = order->geometry(), home = place();
                EXPECT_EQ(at.topLeft(), home.topLeft());
                EXPECT_EQ(at.height(), home.height());
                EXPECT_GE(at.width(), home.width());
                EXPECT_EQ(order->palette().color(QPalette::Base), colours.color(QPalette::Base));
                EXPECT_EQ(order->font().family(), own.family());
                if (!room.upTo) {
                    EXPECT_EQ(order->font().toString().toStdString(), own.toString().toStdString());
                } else if (number == 1000000) {
                    EXPECT_NE(order->font(), own) << "seven digits need more room than up to " << room.upTo;
                }
                if (room.upTo && order->font() != own) {
                    EXPECT_LT(order->font().pointSizeF(), own.pointSizeF());
                    const QWidget* limit = order->parentWidget()->findChild<QWidget*>(room.upTo);
                    ASSERT_TRUE(limit) << room.upTo;
                    EXPECT_EQ(at.right() + 1, limit->mapTo(order->parentWidget(), QPoint()).x()) << room.upTo;
                }
                expectWholeText(order);
                expectOverNoControl(order);
            }
        }
        bar->setValue(7);
        EXPECT_EQ(order->text(), "7");
        EXPECT_EQ(order->geometry(), place());
        EXPECT_EQ(order->font().toString().toStdString(), own.toString().toStdString());
    }
}
