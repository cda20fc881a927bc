#pragma once

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <optional>

// Controls that behave as the program's designs expect. Positions and sizes are given in twips.

// Places a widget at (left, top) with (width, height), all in twips.
void placeTw(QWidget* w, double left, double top, double width, double height);

// The largest size of font, its own or smaller by quarters of a point down to the smallest a screen still
// shows, in which fits holds; none when no size does. The labels and boxes that show a whole text in their
// place take their size from it.
std::optional<QFont> largestFittingFont(const QFont& font, const std::function<bool(const QFont&)>& fits);
// The fewest of up to room more pixels with which fits holds (it must hold with room); the labels and boxes
// that widen into free room beside them take that much of it.
int leastWideningThatFits(int room, const std::function<bool(int extra)>& fits);

// A label whose text, when it does not fit, shows its beginning: broken between words (inside a word only
// when the word is wider than the label) while the label has lines to spare, each line aligned as the
// label is; the last line the label has room for starts at its left edge and is cut at the right one.
// Never a middle: Qt would cut centred text on both sides and centre overflowing lines vertically. Text
// that fits is drawn by Qt as it is.
//
// A label of the program's own text (a caption, a counter: setWholeText) shows its text whole instead.
// When it is first shown and its text does not fit, it widens into free room beside it (on the side its
// alignment grows to, where no other control of its container stands); failing that it draws the text,
// broken between words only, in the largest smaller size that fits. A label told not to widen (a counter,
// whose letter stands close beside it) always takes the smaller size. A single line drawn smaller keeps the
// vertical middle its ink has at the label's own size, where the figures of the labels beside it sit.
class Label : public QLabel {
    Q_OBJECT
  public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);
    // The lines as the label shows them (the text's own lines when it fits); a cut last line whole.
    QStringList shownLines() const;
    // The font the lines are drawn in: the label's own, or the smaller one its whole text needs.
    QFont shownFont() const;
    void setWholeText(bool whole);
    bool wholeText() const { return whole_; }
    void setWidening(bool widens) { widens_ = widens; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    // The text broken between words in a font, and whether those lines fit a text area of that size.
    struct Whole {
        QFont font;
        QStringList lines;
        bool fits = false;
    };
    bool plainText() const;
    QRect textRect() const;
    bool fitsAsItIs() const;
    // The lines to draw; cut is set when the text goes on past the last of them.
    QStringList layOut(bool* cut) const;
    Whole wholeIn(const QFont& font, const QSize& area) const;
    // The whole text in the largest size up to the label's own that fits (fits false when none does).
    const Whole& whole() const;
    void widenIntoFreeRoom();
    void drawLines(const QStringList& lines, const QFont& font, bool cut);

    bool whole_ = false;
    bool widens_ = true;
    bool widened_ = false;
    // whole() for the text, size and font it was last worked out for.
    mutable struct {
        QString text;
        QSize area;
        QFont font;
        Whole result;
        bool valid = false;
    } wholeCache_;
};

// A scroll bar whose Left and Right keys move towards the end they name, as the wheel and the arrows of the
// bar do. Qt 6.4 turns the two keys round on a horizontal scroll bar (it inverts a scroll bar's controls for
// the wheel), so that Right would go to the previous record.
class ScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    using QScrollBar::QScrollBar;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// A label that can act as a button: clicks on mouse release, double-clicks too. Given the focus (a window
// that offers it to the keyboard gives it Qt::TabFocus), Space or Return click it, as they press a button.
class ClickLabel : public Label {
    Q_OBJECT
  public:
    explicit ClickLabel(QWidget* parent = nullptr);
  signals:
    void clicked();
    void doubleClicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// Whether a key presses the button that has the focus: Space, Return or Enter, held down or not.
bool pressesButton(const QKeyEvent* e);

// A single-line entry box. Its change notification (textChanged) fires only when the text really
// changes, also when code sets it. The maximum length binds typing and pasting only: text set by
// code is never cut (setTextFromCode widens the limit for it). Text set by code shows from its
// beginning, except in the box the user is typing in.
//
// A box told to show its text whole (setWholeText: the order number) keeps its place and draws a text wider
// than it in the largest smaller size of its font that fits, whether code set the text or the user typed
// it; the font code gives it stays its own, for the texts that fit.
//
// Such a box given its place and the room beside it (setPlace, setRoomBeside) reads a wider text at its own
// size: it widens to the right as far as the text needs and the room goes, and takes a smaller size only
// for what the room cannot hold. A text that fits puts it back in its place at its own width.
class TextBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit TextBox(QWidget* parent = nullptr);
    void setMaxLengthLimit(int limit); // 0 means none
    int maxLengthLimit() const { return limit_; }
    void setTextFromCode(const QString& text);
    void setWholeText(bool whole);
    bool wholeText() const { return whole_; }
    // The pixels free to the right of a place of the box, in its parent's coordinates.
    using RoomBeside = std::function<int(const QRect& place)>;
    void setRoomBeside(RoomBeside room);
    // Where the box lies while its text fits (in its parent's coordinates); it widens from there.
    void setPlace(const QRect& place);
    QRect place() const { return place_; }
    // Selects the whole text whenever the box receives the focus from the user.
    bool selectAllOnFocus = true;
    // Characters that may not be typed (they are swallowed) or pasted (stripped by the owner).
    QString forbiddenChars;

  protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // Whether the text, with the cursor after it, fits the line Qt lays it out on in a font, the box being
    // extra pixels wider than it is.
    bool fitsInOneLine(const QFont& font, int extra = 0) const;
    void fitText();

    int limit_ = 0;
    bool userEditing_ = false; // a key or an input method's text is being handled
    bool whole_ = false;
    bool fitting_ = false; // the font being changed is the fitted one, not a new own font
    QFont ownFont_;
    QRect place_; // none: the box stays where code puts it
    RoomBeside roomBeside_;
};

// A multi-line plain-text box for notes and long fields: at most maxChars characters typed or
// pasted, plain text only. Line breaks are kept as stored ("\r\n" or "\r"): text() returns what
// setStoredText() was given as long as the user changed nothing.
class NotesBox : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit NotesBox(QWidget* parent = nullptr);
    int maxChars = 25000;
    // The stored form of the text ("\r\n" line breaks unless the loaded text used others). No-break
    // spaces and line separators are kept.
    QString storedText() const;
    void setStoredText(const QString& text);
  signals:
    void changed(); // only when the text really changes

  protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QString shownText() const;
    QString loaded_;      // as stored
    QString loadedShown_; // as shown
    QString lastShown_;
};

// A picture control: holds a picture, its size in twips, and whether it is stretched.
// With Stretch false, loading a picture gives the control the picture's natural size
// (15 twips a pixel, whatever the file's resolution).
//
// A picture whose double-click does something (chooses a picture, a linked record) acts as a button: while it
// takes clicks, Tab reaches it and Space or Return there do what a double-click does.
class PictureBox : public QLabel {
    Q_OBJECT
  public:
    explicit PictureBox(QWidget* parent = nullptr);
    bool Stretch = false;
    double LeftTw = 0, TopTw = 0, WidthTw = 0, HeightTw = 0;

    // When true a double-click does nothing (the control stays enabled so that the picture keeps its
    // colours).
    void setIgnoreClicks(bool ignore);
    bool ignoresClicks() const { return ignoreClicks_; }
    void setActsAsButton(bool acts);
    bool actsAsButton() const { return actsAsButton_; }

    void setPicture(const QImage& image);
    const QImage& picture() const { return picture_; }
    void clearPicture();
    void setSizeTw(double width, double height);
    void moveTw(double left, double top);
    void setGeometryTw(double left, double top, double width, double height);
  signals:
    void doubleClicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void applyGeometry();
    void applyFocusPolicy();
    QImage picture_;
    bool ignoreClicks_ = false;
    bool actsAsButton_ = false;
};
