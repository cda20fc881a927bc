#include "platform/controls.h"
#include "platform/tab_strip.h"
#include "platform/units.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The columns of a widget where something other than its background is drawn, first and last; -1, -1
// when nothing is.
std::pair<int, int> inkColumns(QWidget& w) {
    const QImage image = w.grab().toImage();
    const QRgb background = w.palette().color(w.backgroundRole()).rgb();
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(LabelTest, TextThatDoesNotFitShowsItsBeginningOnTheLinesThereIsRoomFor) {
    const QString collection = QStringLiteral("Great Recordings of the Century");
    const QString word = QStringLiteral("Philharmonikerorchester");
    enum Look { Centred, FromTheLeftEdge, Other };
    struct Case {
        const char* what;
        QString text;
        double widthTw, heightTw;
        Qt::Alignment align;
        QStringList lines; // as shown; a cut last line whole
        Look look;
    };
    const Case cases[] = {
        {"fits", "Archiv", 1905, 225, Qt::AlignHCenter, {"Archiv"}, Centred},
        {"centred, one line", collection, 1905, 225, Qt::AlignHCenter, {collection}, FromTheLeftEdge},
        {"right-aligned, one line", collection, 1905, 225, Qt::AlignRight, {collection}, FromTheLeftEdge},
        {"two letters, one line", "Fl", 105, 240, Qt::AlignHCenter, {"Fl"}, FromTheLeftEdge},
        {"centred, two lines",
         collection,
         1905,
         450,
         Qt::AlignHCenter | Qt::AlignTop,
         {"Great Recordings of the", "Century"},
         Centred},
        {"a word wider than the label, three lines", word, 600, 675, Qt::AlignHCenter, {}, Other},
        {"lines of its own, centred vertically",
         "Overture\nAria\nChorus",
         1905,
         225,
         Qt::AlignLeft | Qt::AlignVCenter,
         {"Overture"},
         Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Label label(c.text);
        label.setFont(programFont(8.25));
        label.setAlignment(c.align);
        placeTw(&label, 0, 0, c.widthTw, c.heightTw);
        const QStringList lines = label.shownLines();
        if (!c.lines.isEmpty()) EXPECT_EQ(lines, c.lines);
        if (c.look == Centred) { // lines narrower than the label, cut on neither side
            const auto [first, last] = inkColumns(label);
            EXPECT_GT(first, 0);
            EXPECT_LT(last, label.width() - 1);
        } else if (c.look == FromTheLeftEdge) { // as the text starts at the left edge, cut at the right one
            QLabel reference(c.text);
            reference.setFont(label.font());
            reference.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            reference.resize(label.size());
            EXPECT_EQ(label.grab().toImage(), reference.grab().toImage());
        }
    }
    // A word wider than the label is broken where the line ends; the last line takes the rest.
    Label label(word);
    label.setFont(programFont(8.25));
    placeTw(&label, 0, 0, 600, 675);
    const QStringList lines = label.shownLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.join(QString()), word);
    EXPECT_LE(label.fontMetrics().horizontalAdvance(lines[0]), label.width());
    EXPECT_LE(label.fontMetrics().horizontalAdvance(lines[1]), label.width());
}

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

// Text set by code shows from its beginning. In the box the user is typing in (it has the focus, or a
// handler corrects a keystroke) the cursor stays where the next key goes.
TEST(TextBoxTest, TextFromCodeShowsItsBeginningExceptWhereTheUserTypes) {
    const QString text = QStringLiteral("(Surname Same as 'Norman' AND Date 1 Bigger than '1700')");
    QWidget window;
    auto* focused = new TextBox(&window);
    auto* filled = new TextBox(&window);
    auto* readOnly = new TextBox(&window);
    auto* corrected = new TextBox(&window);
    readOnly->setReadOnly(true);
    int y = 0;
    for (TextBox* b : {focused, filled, readOnly, corrected}) {
        b->setGeometry(0, y, 120, 24);
        y += 30;
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focused->setFocus();
    for (TextBox* b : {filled, readOnly}) {
        b->setTextFromCode(text);
        EXPECT_EQ(b->cursorPosition(), 0);
    }
    readOnly->setFocus();
    readOnly->setTextFromCode(text + "x");
    EXPECT_EQ(readOnly->cursorPosition(), 0);

    focused->setFocus();
    QTest::keyClicks(focused, "Alle");
    focused->setTextFromCode(focused->text().toUpper());
    QTest::keyClicks(focused, "gro");
    EXPECT_EQ(focused->text(), "ALLEgro");

    // A change handler's correction of each keystroke, in a box without the focus.
    QObject::connect(corrected, &QLineEdit::textChanged, [corrected] {
        if (corrected->text() != corrected->text().toUpper())
            corrected->setTextFromCode(corrected->text().toUpper());
    });
    QTest::keyClicks(corrected, "adagio");
    EXPECT_EQ(corrected->text(), "ADAGIO");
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
