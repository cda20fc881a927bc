#pragma once

// The order box of the Show - Edit windows (a kind's and the Recording's) on a selection of a million.
#include "platform/controls.h"
#include "support/line_edit_checks.h"

#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// A million rows of a table, with nothing but their ids.
inline QString millionRows(const QString& table, const QString& idColumn) {
    return QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
                          "INSERT INTO \"%1\" (\"%2\") SELECT x FROM n")
        .arg(table, idColumn);
}

// Every order number of five to seven digits shows whole in the order box, which keeps its place and its
// colours, in the counters frame extended and then reduced (reduce clicks Reduce): reached by the scroll
// bar, by its Next key and typed then entered. position is the window's kept position.
inline void expectEveryOrderNumberWhole(TextBox* order, QScrollBar* bar, const std::function<void()>& reduce,
                                        const std::function<std::int64_t()>& position) {
    ASSERT_TRUE(order && bar);
    ASSERT_EQ(bar->maximum(), 1000000);
    bar->setValue(1);
    ASSERT_EQ(order->text(), "1");
    const QRect place = order->geometry();
    const QPalette colours = order->palette();
    const QFont own = order->font();
    enum class Way { Bar, NextKey, Typed };
    for (const bool reduced : {false, true}) {
        if (reduced) reduce();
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
                EXPECT_EQ(order->geometry(), place);
                EXPECT_EQ(order->palette().color(QPalette::Base), colours.color(QPalette::Base));
                EXPECT_EQ(order->font().family(), own.family());
                EXPECT_LE(order->font().pointSizeF(), own.pointSizeF());
                expectWholeText(order);
            }
        }
    }
}
