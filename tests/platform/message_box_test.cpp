// The real message boxes of the program, shown offscreen and answered from a timer.
#include "platform/qt_platform.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Shown {
    QString title;
    int width = 0;
    int minimumWidth = 0;
};

// Shows a box through the platform seam and reads it while it is open.
Shown showBox(const QString& text, int style) {
    Shown shown;
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown.title = box->windowTitle();
        shown.width = box->width();
        shown.minimumWidth = box->minimumWidth();
        box->defaultButton()->click();
    });
    QtPlatform platform;
    platform.MsgBox(text, style);
    return shown;
}

TEST(MessageBoxTest, EveryBoxIsWideEnoughForItsWholeTitle) {
    const QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(ApplicationTitle);
    // The title's text and what a window manager takes for the icon and the buttons of the title bar.
    const int needed = std::max(titleWidth + 120, 250);
    const std::pair<const char*, int> boxes[] = {
        {"Record SAVED correctly.", 64},
        {"Has occurred Error: 5", 16},
        {"IDENTIFIER must be Introduced.", 48},
        {"OK", 64},
        {"COMPACT the Database?\r\rRecommended.", 36},
        {"Remove?", 68},
        {"Go on?", 33},
    };
    for (const auto& [text, style] : boxes) {
        SCOPED_TRACE(text);
        const Shown shown = showBox(QString::fromLatin1(text), style);
        EXPECT_EQ(shown.title, "Tavorindela (1.01 EN)");
        EXPECT_GE(shown.minimumWidth, needed);
        EXPECT_GE(shown.width, needed);
    }
    // A long text still makes its box wider than the title alone.
    const Shown wide = showBox(QString(60, 'W'), 16);
    EXPECT_GT(wide.width, needed);
}

} // namespace
