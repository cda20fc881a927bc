// The real message boxes and dialogs of the program, shown offscreen and answered from a timer.
#include "platform/qt_platform.h"
#include "platform/scripted_platform.h"
#include "platform/unattended_platform.h"
#include "support/hang_watch.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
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

// Enter answers with the default button: the first, or the one the style names (256 the second, 512 the
// third) when the box has it. The scripted and unattended seams answer an unscripted box the same way.
TEST(MessageBoxTest, EnterAnswersWithTheDefaultButtonTheStyleNames) {
    struct Case {
        int style, enter;
        const char* defaultText;
    };
    const Case cases[] = {
        {36, MsgAnswer::Yes, "&Yes"}, {36 + 256, MsgAnswer::No, "&No"},
        {68, MsgAnswer::Yes, "&Yes"}, {68 + 512, MsgAnswer::Yes, "&Yes"}, // no third button
        {33, MsgAnswer::Ok, "OK"},    {33 + 256, MsgAnswer::Cancel, "Cancel"},
        {64, MsgAnswer::Ok, "OK"},    {64 + 256, MsgAnswer::Ok, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        QString defaultText;
        QTimer::singleShot(0, [&defaultText] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            defaultText = box->defaultButton()->text();
            // The key goes where the user's would: to the widget that has the focus.
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, Qt::Key_Return);
        });
        QtPlatform real;
        EXPECT_EQ(real.MsgBox(QStringLiteral("Go on?"), c.style), c.enter);
        EXPECT_EQ(defaultText, c.defaultText);

        ScriptedPlatform scripted;
        EXPECT_EQ(scripted.MsgBox(QStringLiteral("Go on?"), c.style), c.enter);
        EXPECT_EQ(scripted.lastStyle(), c.style);
        UnattendedPlatform unattended;
        EXPECT_EQ(unattended.MsgBox(QStringLiteral("Go on?"), c.style), c.enter);
    }
}

// Counts the focus a box receives from the user or from code (what the program's focus handlers act on).
class FocusHandlerRuns : public QObject {
  public:
    int runs = 0;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ++runs;
        }
        return QObject::eventFilter(watched, e);
    }
};

// A message box and the picture file dialog, each closed as soon as it shows.
TEST(MessageBoxTest, TheFocusGoesBackWithoutRunningAFocusHandler) {
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    second->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, HangWatchMs));
    second->setFocus();
    FocusHandlerRuns handler;
    second->installEventFilter(&handler);
    QtPlatform platform;
    platform.dialogParent = &window;
    const std::pair<const char*, std::function<void()>> dialogs[] = {
        {"information", [&] { platform.MsgBox(QStringLiteral("Record SAVED correctly."), 64); }},
        {"question", [&] { platform.MsgBox(QStringLiteral("Remove?"), 36); }},
        {"picture file",
         [&] {
             QString file;
             platform.chooseFile(file, QStringLiteral("Insert Image"), QStringLiteral("All (*.*)|*.*"));
         }},
    };
    for (const auto& [what, show] : dialogs) {
        SCOPED_TRACE(what);
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->defaultButton()->click();
            else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        close.start(5);
        show();
        EXPECT_EQ(QApplication::activeWindow(), &window);
        EXPECT_EQ(QApplication::focusWidget(), second);
        QTest::keyClick(window.windowHandle(), 'x');
    }
    EXPECT_EQ(second->text(), "xxx");
    EXPECT_EQ(first->text(), "");
    EXPECT_EQ(handler.runs, 0);
}

} // namespace
