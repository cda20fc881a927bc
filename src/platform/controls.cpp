#include "controls.h"

#include "units.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

void placeTw(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(twipsRect(left, top, width, height));
}

std::optional<QFont> largestFittingFont(const QFont& font, const std::function<bool(const QFont&)>& fits) {
    // A quarter of a point at a time, down to the smallest size a screen can still show.
    constexpr double Step = 0.25, Smallest = 1;
    if (fits(font)) return font;
    if (font.pointSizeF() <= 0) return std::nullopt;
    QFont smaller = font;
    for (double points = font.pointSizeF() - Step; points >= Smallest; points -= Step) {
        smaller.setPointSizeF(points);
        if (fits(smaller)) return smaller;
    }
    return std::nullopt;
}

int leastWideningThatFits(int room, const std::function<bool(int extra)>& fits) {
    int low = 0, high = room; // the text does not fit low more pixels, fits high more
    if (fits(low)) return low;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (fits(mid) ? high : low) = mid;
    }
    return high;
}

Label::Label(QWidget* parent) : QLabel(parent) {}

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) {}

bool Label::plainText() const {
    if (!pixmap().isNull()) return false;
    switch (textFormat()) {
    case Qt::PlainText:
        return true;
    case Qt::AutoText:
        return !Qt::mightBeRichText(text());
    default:
        return false;
    }
}

// Where Qt lays the text out: the contents less the margin and the indent (half an "x" beside a frame).
QRect Label::textRect() const {
    QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int indent = this->indent();
    if (indent < 0 && frameWidth() > 0) indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment a = alignment();
        if (a & Qt::AlignLeft) r.setLeft(r.left() + indent);
        if (a & Qt::AlignRight) r.setRight(r.right() - indent);
        if (a & Qt::AlignTop) r.setTop(r.top() + indent);
        if (a & Qt::AlignBottom) r.setBottom(r.bottom() - indent);
    }
    return r;
}

// Its own lines fit the width and, when there are several, the height: Qt draws it as it is. A single
// line lower than the label is left to Qt too: its width is what the program's designs cut.
bool Label::fitsAsItIs() const {
    if (!plainText()) return true;
    const QRect r = textRect();
    const QFontMetrics fm(font());
    const QStringList lines = text().split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (fm.horizontalAdvance(line) > r.width()) return false;
    return lines.size() == 1 || fm.height() + (lines.size() - 1) * fm.lineSpacing() <= r.height();
}

// The text broken between words (inside a word only when it is wider than the label) while the label has
// lines to spare; its last line takes the rest of that line's paragraph, from its start, as far as it goes.
QStringList Label::layOut(bool* cut) const {
    const QRect r = textRect();
    const QFontMetrics fm(font());
    const int room = std::max(1, 1 + (r.height() - fm.height()) / std::max(1, fm.lineSpacing()));
    QStringList lines;
    *cut = false;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        int start = 0;
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(r.width(), 1));
            if (lines.size() == room) {
                // No line to spare for this one: the previous line of the paragraph takes the rest.
                if (any) lines.back() = paragraph.mid(start);
                *cut = true;
                break;
            }
            start = line.textStart();
            QString shown = paragraph.mid(start, line.textLength());
            // Blanks where a line was broken take no room.
            while (!shown.isEmpty() && shown.back().isSpace())
                shown.chop(1);
            lines << shown;
            any = true;
        }
        layout.endLayout();
        if (*cut) break;
        if (!any) {
            if (lines.size() == room) {
                *cut = true;
                break;
            }
            lines << QString();
        }
    }
    return lines;
}

QStringList Label::shownLines() const {
    if (whole_ && plainText()) {
        const Whole& w = whole();
        if (w.fits) return w.font == font() && fitsAsItIs() ? text().split(QLatin1Char('\n')) : w.lines;
    }
    if (fitsAsItIs()) return plainText() ? text().split(QLatin1Char('\n')) : QStringList{text()};
    bool cut = false;
    return layOut(&cut);
}

QFont Label::shownFont() const {
    if (whole_ && plainText() && whole().fits) return whole().font;
    return font();
}

void Label::setWholeText(bool whole) {
    if (whole_ == whole) return;
    whole_ = whole;
    update();
}

// Broken between words only: a word wider than the area does not fit, whatever the lines around it.
Label::Whole Label::wholeIn(const QFont& font, const QSize& area) const {
    Whole out{font, {}, true};
    const QFontMetricsF metrics(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(area.width(), 1));
            QString shown = paragraph.mid(line.textStart(), line.textLength());
            while (!shown.isEmpty() && shown.back().isSpace())
                shown.chop(1);
            // The line's advance, and its ink where the last letter reaches past it.
            const qreal width = std::max({line.naturalTextWidth(), metrics.horizontalAdvance(shown),
                                          metrics.boundingRect(shown).right()});
            if (width > area.width()) out.fits = false;
            out.lines << shown;
            any = true;
        }
        layout.endLayout();
        if (!any) out.lines << QString();
    }
    const QFontMetrics fm(font);
    if (fm.height() + (out.lines.size() - 1) * fm.lineSpacing() > area.height()) out.fits = false;
    return out;
}

const Label::Whole& Label::whole() const {
    auto& c = wholeCache_;
    const QSize area = textRect().size();
    if (c.valid && c.text == text() && c.area == area && c.font == font()) return c.result;
    c.text = text();
    c.area = area;
    c.font = font();
    c.valid = true;
    c.result = Whole{font(), {}, false};
    largestFittingFont(font(), [&](const QFont& f) {
        Whole w = wholeIn(f, area);
        if (w.fits) c.result = std::move(w);
        return c.result.fits;
    });
    return c.result;
}

// The room the label grows into is its container's, free of every other control (shown or not) that
// does not already overlap the label: backgrounds and lines under it stay, neighbours are not covered.
void Label::widenIntoFreeRoom() {
    QWidget* parent = parentWidget();
    if (!parent || !plainText() || text().isEmpty()) return;
    const QSize area = textRect().size();
    if (wholeIn(font(), area).fits) return;
    const QRect at = geometry();
    QList<QRect> others;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w != this && !w->isWindow() && !w->geometry().intersects(at)) others << w->geometry();
    }
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    const auto grown = [&](int extra) {
        QRect g = at;
        if (horizontal & Qt::AlignHCenter) {
            g.setLeft(at.left() - extra / 2);
            g.setRight(at.right() + (extra - extra / 2));
        } else if (horizontal & Qt::AlignRight) {
            g.setLeft(at.left() - extra);
        } else {
            g.setRight(at.right() + extra);
        }
        return g;
    };
    const auto free = [&](const QRect& g) {
        return parent->rect().contains(g) &&
               std::none_of(others.begin(), others.end(), [&](const QRect& o) { return o.intersects(g); });
    };
    const auto fits = [&](int extra) {
        return wholeIn(font(), QSize(area.width() + extra, area.height())).fits;
    };
    // The free room, then the least of it the text needs.
    int room = 0;
    while (free(grown(room + 1)))
        ++room;
    if (room == 0 || !fits(room)) return;
    setGeometry(grown(leastWideningThatFits(room, fits)));
}

void Label::showEvent(QShowEvent* e) {
    QLabel::showEvent(e);
    if (whole_ && widens_ && !widened_) {
        widened_ = true;
        widenIntoFreeRoom();
    }
}

void Label::paintEvent(QPaintEvent* e) {
    if (whole_ && plainText()) {
        const Whole& w = whole();
        if (w.fits && w.font == font() && fitsAsItIs()) {
            QLabel::paintEvent(e);
            return;
        }
        if (w.fits) {
            drawLines(w.lines, w.font, false);
            return;
        }
    }
    if (fitsAsItIs()) {
        QLabel::paintEvent(e);
        return;
    }
    bool cut = false;
    const QStringList lines = layOut(&cut);
    drawLines(lines, font(), cut);
}

void Label::drawLines(const QStringList& lines, const QFont& font, bool cut) {
    const QRect r = textRect();
    const QFontMetrics fm(font);
    const int height = fm.height() + (static_cast<int>(lines.size()) - 1) * fm.lineSpacing();
    int top = r.top();
    // Lines that all fit keep the label's vertical alignment; a cut text starts at the top.
    if (!cut && height < r.height()) {
        if (alignment() & Qt::AlignBottom)
            top = r.bottom() + 1 - height;
        else if (alignment() & Qt::AlignVCenter)
            top = r.top() + (r.height() - height) / 2;
    }
    // One line drawn smaller than the label's own size keeps the vertical middle its ink has at that size,
    // where the figures of the labels beside it, drawn at that size, have theirs.
    if (!cut && lines.size() == 1 && font != this->font()) {
        const QFontMetrics own(this->font());
        int ownTop = r.top();
        if (alignment() & Qt::AlignBottom)
            ownTop = r.bottom() + 1 - own.height();
        else if (alignment() & Qt::AlignVCenter)
            ownTop = r.top() + (r.height() - own.height()) / 2;
        const qreal middle =
            ownTop + own.ascent() + QFontMetricsF(this->font()).tightBoundingRect(lines.front()).center().y();
        top =
            qRound(middle - fm.ascent() - QFontMetricsF(font).tightBoundingRect(lines.front()).center().y());
        top = std::clamp(top, r.top(), std::max(r.top(), r.bottom() + 1 - fm.height()));
    }
    QPainter p(this);
    drawFrame(&p);
    p.setFont(font);
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignJustify;
    for (const QString& line : lines) {
        // A line that runs past the edge starts at the left one, so that its beginning shows.
        const Qt::Alignment align = fm.horizontalAdvance(line) > r.width() ? Qt::AlignLeft : horizontal;
        style()->drawItemText(&p, QRect(r.left(), top, r.width(), fm.height()),
                              static_cast<int>(align | Qt::AlignTop), palette(), isEnabled(), line,
                              foregroundRole());
        top += fm.lineSpacing();
    }
}

void ScrollBar::keyPressEvent(QKeyEvent* e) {
    const bool left = e->key() == Qt::Key_Left, right = e->key() == Qt::Key_Right;
    if (orientation() != Qt::Horizontal || !(left || right)) {
        QScrollBar::keyPressEvent(e);
        return;
    }
    // The maximum lies at the right end unless the bar is drawn the other way round.
    const bool towardsMaximum = right != (isRightToLeft() != invertedAppearance());
    triggerAction(towardsMaximum ? SliderSingleStepAdd : SliderSingleStepSub);
    e->accept();
}

bool pressesButton(const QKeyEvent* e) {
    if (e->modifiers() & ~Qt::KeypadModifier) return false;
    return e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

ClickLabel::ClickLabel(QWidget* parent) : Label(parent) {}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit doubleClicked();
}

void ClickLabel::keyPressEvent(QKeyEvent* e) {
    if (!pressesButton(e)) {
        Label::keyPressEvent(e);
        return;
    }
    e->accept();
    // A key held down presses once, as it does a button.
    if (!e->isAutoRepeat()) emit clicked();
}

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
    // Before any handler of the box's owner: what they see of the box is drawn as it will be.
    connect(this, &QLineEdit::textChanged, this, [this] { fitText(); });
}

void TextBox::setWholeText(bool whole) {
    if (whole_ == whole) return;
    if (whole) ownFont_ = font();
    whole_ = whole;
    fitText();
}

// Qt lays the line out in the contents less the text margins and two pixels each side, and scrolls it as
// soon as the text's width, a pixel and the cursor after it are wider than that. The ink of the last letter
// may reach past its advance into those two pixels, not beyond.
bool TextBox::fitsInOneLine(const QFont& font, int extra) const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    option.rect.setWidth(option.rect.width() + extra);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this) - textMargins();
    constexpr int LineMargin = 2;
    const int room = contents.width() - 2 * LineMargin;
    const int cursor = style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
    QTextLayout layout(text(), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    const qreal natural = line.isValid() ? line.naturalTextWidth() : 0;
    layout.endLayout();
    const QFontMetricsF metrics(font);
    const qreal width = std::max(natural, metrics.horizontalAdvance(text()));
    return qRound(width) + 1 + cursor <= room && metrics.boundingRect(text()).right() <= room + LineMargin;
}

void TextBox::setRoomBeside(RoomBeside room) {
    roomBeside_ = std::move(room);
    fitText();
}

void TextBox::setPlace(const QRect& place) {
    place_ = place;
    if (!whole_ || !place_.isValid()) {
        setGeometry(place);
        return;
    }
    fitText();
}

void TextBox::fitText() {
    if (!whole_) return;
    // Measured against the box at its place, whatever width it has now.
    const int back = place_.isValid() ? place_.width() - width() : 0;
    QFont fitted = ownFont_;
    int extra = 0;
    if (!fitsInOneLine(ownFont_, back)) {
        const int room = place_.isValid() && roomBeside_ ? std::max(0, roomBeside_(place_)) : 0;
        if (room > 0 && fitsInOneLine(ownFont_, back + room)) {
            extra =
                leastWideningThatFits(room, [&](int more) { return fitsInOneLine(ownFont_, back + more); });
        } else {
            extra = room;
            fitted = largestFittingFont(ownFont_, [&](const QFont& f) {
                         return fitsInOneLine(f, back + extra);
                     }).value_or(ownFont_);
        }
    }
    const QScopedValueRollback own(fitting_, true);
    if (place_.isValid()) {
        const QRect at = place_.adjusted(0, 0, extra, 0);
        if (at != geometry()) setGeometry(at);
    }
    if (fitted != font()) setFont(fitted);
}

void TextBox::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    if (e->type() != QEvent::FontChange || fitting_ || !whole_) return;
    // A font given by code is the box's own from now on.
    ownFont_ = font();
    fitText();
}

void TextBox::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    if (!fitting_) fitText();
}

void TextBox::setMaxLengthLimit(int limit) {
    limit_ = limit;
    setMaxLength(limit > 0 ? std::max<int>(limit, static_cast<int>(text().size())) : 32767 * 1024);
}

void TextBox::setTextFromCode(const QString& value) {
    if (limit_ > 0) setMaxLength(std::max<int>(limit_, static_cast<int>(value.size())));
    setText(value);
    // Qt leaves the cursor at the end, which scrolls a long text to its end: a filled box shows its
    // beginning. The box the user is typing in (a handler correcting a keystroke or a paste) keeps the
    // cursor where the next key goes.
    if (!userEditing_ && (!hasFocus() || isReadOnly())) setCursorPosition(0);
}

void TextBox::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (!selectAllOnFocus) return;
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    // A mouse press right after would clear a selection made now.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TextBox::keyPressEvent(QKeyEvent* e) {
    if (!forbiddenChars.isEmpty() && !e->text().isEmpty()) {
        for (QChar c : e->text())
            if (forbiddenChars.contains(c)) {
                e->accept();
                return;
            }
    }
    // Typing is bound by the limit again once the user edits.
    if (limit_ > 0 && maxLength() != limit_ && text().size() <= limit_) setMaxLength(limit_);
    const QScopedValueRollback editing(userEditing_, true);
    QLineEdit::keyPressEvent(e);
}

void TextBox::inputMethodEvent(QInputMethodEvent* e) {
    const QScopedValueRollback editing(userEditing_, true);
    QLineEdit::inputMethodEvent(e);
}

NotesBox::NotesBox(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString now = shownText();
        if (now == lastShown_) return;
        lastShown_ = now;
        emit changed();
    });
}

// The text as the box holds it, lines joined by "\n". Plain text would turn no-break spaces into
// blanks and line separators into line breaks; the document's own characters keep them.
QString NotesBox::shownText() const {
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString NotesBox::storedText() const {
    const QString shown = shownText();
    if (shown == loadedShown_) return loaded_;
    QString out = shown;
    out.replace('\n', QLatin1String("\r\n"));
    return out;
}

void NotesBox::setStoredText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    loaded_ = text;
    if (shown != shownText()) setPlainText(shown); // the same text again is no change, no notification
    // Compared as the box holds it: a paragraph separator in the stored text reads back as a line break.
    loadedShown_ = shownText();
}

void NotesBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    const int selected = static_cast<int>(textCursor().selectedText().size());
    const int room = maxChars - (static_cast<int>(toPlainText().size()) - selected);
    if (room <= 0) return;
    textCursor().insertText(text.left(room));
}

void NotesBox::keyPressEvent(QKeyEvent* e) {
    if (!e->text().isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const bool isBackspace = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
        if (!isBackspace && !textCursor().hasSelection() && toPlainText().size() >= maxChars) {
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) {}

void PictureBox::setPicture(const QImage& image) {
    picture_ = image;
    if (!Stretch) {
        WidthTw = pixelsToTwips(image.width());
        HeightTw = pixelsToTwips(image.height());
    }
    applyGeometry();
    update();
}

void PictureBox::clearPicture() {
    picture_ = QImage();
    update();
}

void PictureBox::setSizeTw(double width, double height) {
    WidthTw = width;
    HeightTw = height;
    applyGeometry();
}

void PictureBox::setGeometryTw(double left, double top, double width, double height) {
    LeftTw = left;
    TopTw = top;
    WidthTw = width;
    HeightTw = height;
    applyGeometry();
}

void PictureBox::moveTw(double left, double top) {
    LeftTw = left;
    TopTw = top;
    applyGeometry();
}

void PictureBox::applyGeometry() {
    setGeometry(twipsRect(LeftTw, TopTw, WidthTw, HeightTw));
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    if (!ignoreClicks_ && e->button() == Qt::LeftButton) emit doubleClicked();
}

void PictureBox::keyPressEvent(QKeyEvent* e) {
    if (!actsAsButton_ || ignoreClicks_ || !pressesButton(e)) {
        QLabel::keyPressEvent(e);
        return;
    }
    e->accept();
    if (!e->isAutoRepeat()) emit doubleClicked();
}

void PictureBox::setIgnoreClicks(bool ignore) {
    ignoreClicks_ = ignore;
    applyFocusPolicy();
}

void PictureBox::setActsAsButton(bool acts) {
    actsAsButton_ = acts;
    applyFocusPolicy();
}

// Only the keyboard gives the focus to a picture: a click on it leaves the focus where the user was typing.
void PictureBox::applyFocusPolicy() {
    setFocusPolicy(actsAsButton_ && !ignoreClicks_ ? Qt::TabFocus : Qt::NoFocus);
}

void PictureBox::paintEvent(QPaintEvent* e) {
    if (picture_.isNull()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (Stretch)
        p.drawImage(rect(), picture_);
    else
        p.drawImage(QPoint(0, 0), picture_);
}
