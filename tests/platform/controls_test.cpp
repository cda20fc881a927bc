#include "platform/controls.h"
#include "platform/tab_strip.h"
#include "platform/units.h"
#include "support/hang_watch.h"
#include "support/ink.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(lines, c.lines);
        }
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

// A label of the program's own text shows it whole: shown for the first time, it widens into the room
// beside it that no other control takes (both sides when centred, towards the left when right-aligned),
// else it draws the text in the largest smaller size that fits, broken between words only.
TEST(LabelTest, TheProgramsOwnTextShowsWholeInFreeRoomOrASmallerSize) {
    enum Neighbour { None, Left, Right, Both };
    enum Outcome { Widens, Wraps, Shrinks };
    struct Case {
        const char* what;
        QString text;
        double widthTw, heightTw;
        Qt::Alignment align;
        Neighbour neighbour; // a control 15 twips away
        Outcome outcome;
    } const cases[] = {
        {"centred, free room", "Fl", 105, 240, Qt::AlignHCenter, None, Widens},
        {"centred, a neighbour on one side", "Fl", 105, 240, Qt::AlignHCenter, Right, Shrinks},
        {"right-aligned, a neighbour on the right", "Instrument - Voice", 1200, 330, Qt::AlignRight, Right,
         Widens},
        {"right-aligned, a neighbour on the left", "Instrument - Voice", 1200, 330, Qt::AlignRight, Left,
         Shrinks},
        {"left-aligned, free room", "Catalogue Number", 1000, 330, Qt::AlignLeft, Left, Widens},
        {"hemmed in, two lines of room", "Catalogue Number", 1000, 600, Qt::AlignLeft, Both, Wraps},
        {"hemmed in, one word", "Image", 285, 285, Qt::AlignHCenter, Both, Shrinks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(600, 200);
        auto* label = new Label(c.text, &window);
        label->setWholeText(true);
        label->setFont(programFont(9.75));
        label->setAlignment(c.align);
        placeTw(label, 3000, 300, c.widthTw, c.heightTw);
        const QRect design = label->geometry();
        if (c.neighbour == Left || c.neighbour == Both)
            placeTw(new QWidget(&window), 2000, 300, 985, c.heightTw);
        if (c.neighbour == Right || c.neighbour == Both)
            placeTw(new QWidget(&window), 3000 + c.widthTw + 15, 300, 985, c.heightTw);
        window.show();
        const QRect shown = label->geometry();
        const QStringList lines = label->shownLines();
        EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text);
        const QFontMetricsF metrics(label->shownFont());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), shown.width()) << line.toStdString();
        EXPECT_LE(metrics.height() + (lines.size() - 1) * metrics.lineSpacing(), shown.height());
        EXPECT_EQ(shown.top(), design.top());
        EXPECT_EQ(shown.height(), design.height());
        if (c.outcome == Widens) {
            EXPECT_GT(shown.width(), design.width());
            EXPECT_EQ(label->shownFont().pointSizeF(), 9.75);
            if (c.align & Qt::AlignRight) {
                EXPECT_EQ(shown.right(), design.right());
            }
            if (c.align & Qt::AlignLeft) {
                EXPECT_EQ(shown.left(), design.left());
            }
        } else if (c.outcome == Wraps) {
            EXPECT_EQ(shown, design);
            EXPECT_EQ(label->shownFont().pointSizeF(), 9.75);
            EXPECT_EQ(lines.size(), 2);
        } else {
            EXPECT_EQ(shown, design);
            // The largest smaller size: a quarter of a point more does not fit.
            const double points = label->shownFont().pointSizeF();
            EXPECT_LT(points, 9.75);
            QFont larger = label->shownFont();
            larger.setPointSizeF(points + 0.25);
            const QFontMetricsF more(larger);
            bool fits = true;
            for (const QString& line : lines)
                fits = fits && more.horizontalAdvance(line) <= shown.width();
            if (lines.size() == 1) {
                EXPECT_FALSE(fits);
            }
        }
        // What is drawn is what the label says it shows: its line in that font, as Qt draws a text that fits,
        // moved up or down only; a line drawn smaller has the middle of its ink where the line has it at the
        // label's own size.
        if (lines.size() == 1) {
            QWidget other;
            other.resize(window.size());
            auto* reference = new QLabel(c.text, &other);
            reference->setFont(label->shownFont());
            reference->setAlignment(c.align);
            reference->setGeometry(label->geometry());
            auto* ownSize = new QLabel(c.text, &other);
            ownSize->setFont(label->font());
            ownSize->setAlignment(c.align);
            ownSize->setGeometry(0, 0, other.width(), label->height());
            other.show();
            const auto [top, bottom] = inkRows(*label);
            const auto [referenceTop, referenceBottom] = inkRows(*reference);
            ASSERT_GE(top, 0);
            ASSERT_GE(referenceTop, 0);
            const int down = top - referenceTop;
            const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage expected = reference->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const int rows = drawn.height() - std::abs(down);
            EXPECT_EQ(drawn.copy(0, std::max(down, 0), drawn.width(), rows),
                      expected.copy(0, std::max(-down, 0), expected.width(), rows));
            if (c.outcome == Shrinks) {
                const auto [ownTop, ownBottom] = inkRows(*ownSize);
                EXPECT_NEAR((top + bottom) / 2.0, (ownTop + ownBottom) / 2.0, 1.0);
            } else {
                EXPECT_EQ(down, 0);
            }
        }
    }
    // A text the program sets later (a counter that grew) shrinks to fit where the label stands.
    QWidget window;
    auto* counter = new Label(QStringLiteral("0"), &window);
    counter->setWholeText(true);
    counter->setFont(programFont(8.25));
    counter->setAlignment(Qt::AlignHCenter);
    placeTw(counter, 0, 0, 525, 240);
    window.show();
    counter->setText(QStringLiteral("12345678"));
    EXPECT_EQ(counter->shownLines(), QStringList{"12345678"});
    EXPECT_LT(counter->shownFont().pointSizeF(), 8.25);
    EXPECT_LE(QFontMetricsF(counter->shownFont()).horizontalAdvance("12345678"), counter->width());
    // A label of data keeps showing the beginning of what does not fit.
    counter->setWholeText(false);
    EXPECT_EQ(counter->shownFont(), counter->font());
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, HangWatchMs));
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
