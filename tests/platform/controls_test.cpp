#include "platform/controls.h"
#include "platform/tab_strip.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(TextBoxTest, ChangeFiresOnlyOnRealChangesAndCodeIsNotCut) {
    TextBox box;
    box.setMaxLengthLimit(4);
    QSignalSpy spy(&box, &QLineEdit::textChanged);
    box.setTextFromCode("1750");
    box.setTextFromCode("1750");
    EXPECT_EQ(spy.count(), 1);
    box.setTextFromCode("a text longer than four"); // stored values are shown whole
    EXPECT_EQ(box.text(), "a text longer than four");
    box.setTextFromCode("");
    QTest::keyClicks(&box, "123456"); // typing is bound by the limit
    EXPECT_EQ(box.text(), "1234");
}

TEST(TextBoxTest, ForbiddenCharactersCannotBeTyped) {
    TextBox box;
    box.forbiddenChars = "#";
    QTest::keyClicks(&box, "Allegro #1");
    EXPECT_EQ(box.text(), "Allegro 1");
}

TEST(NotesBoxTest, KeepsStoredLineBreaksAndCapsPasting) {
    NotesBox notes;
    QSignalSpy spy(&notes, &NotesBox::changed);
    notes.setStoredText("one\r\ntwo\rthree");
    EXPECT_EQ(notes.toPlainText(), "one\ntwo\nthree");
    EXPECT_EQ(notes.storedText(), "one\r\ntwo\rthree"); // untouched text is written back as it was
    const int changes = spy.count();
    notes.setStoredText("one\r\ntwo\rthree");
    EXPECT_EQ(spy.count(), changes); // same text, no change
    notes.maxChars = 20;
    notes.setStoredText("");
    QApplication::clipboard()->setText(QString(30, 'x'));
    notes.paste();
    EXPECT_EQ(notes.toPlainText().size(), 20);
    QTest::keyClicks(&notes, "more");
    EXPECT_EQ(notes.toPlainText().size(), 20);
    notes.setStoredText("a\nb");
    EXPECT_EQ(notes.storedText(), "a\nb");
    QTest::keyClicks(&notes, "c");
    EXPECT_TRUE(notes.storedText().contains("\r\n"));
}

TEST(TabStripTest, AssigningRaisesClickOnceAndOnlyOnChange) {
    QWidget host;
    TabStrip strip(&host, {"a", "b", "c"}, 1, 825, 8130, 480);
    std::vector<int> previous;
    strip.Click = [&](int p) { previous.push_back(p); };
    strip.setTab(1); // the chosen tab: nothing
    strip.setTab(2);
    host.setEnabled(false); // also while its container is disabled
    strip.setTab(0);
    EXPECT_EQ(previous, (std::vector<int>{1, 2}));
    EXPECT_EQ(strip.Tab(), 0);
    EXPECT_TRUE(strip.Enabled()); // its own flag
    strip.setStripEnabled(false);
    EXPECT_FALSE(strip.Enabled());
}

} // namespace
