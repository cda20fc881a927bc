/*
 * Holds the small text, colour and focus rules that the record windows' boxes share. The colour
 * functions pick the palette role a widget paints with, so callers give just a colour value.
 * dropNonNumeric and stripChars can be called from a box's own change handler: they rewrite the
 * text only when something has to go, so the handler run by that rewrite finds nothing more to do.
 */
#include "fields.h"

#include "data/value_text.h"
#include "platform/controls.h"
#include "platform/units.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace Fields {

bool isBlank(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

bool isNumericText(const QString& text) {
    return ValueText::isNumeric(text);
}

QString numberText(const QString& text) {
    if (!isNumericText(text)) return text;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // locale-independent
    // A number too large for a double fails the conversion and keeps its own text.
    return ok ? ValueText::number(value) : text;
}

bool dropNonNumeric(TextBox* box) {
    // Empty text is let through although it is not a number: emptying it again would report a
    // change that did not happen.
    if (isNumericText(box->text()) || box->text().isEmpty()) return false;
    box->setTextFromCode(QString());
    return true;
}

void colourIdentifier(TextBox* box) {
    setBackColor(box, isBlank(box->text()) ? White : LightGrey);
}

namespace {
QPalette::ColorRole backRole(const QWidget* w) {
    // Edits and scroll areas, such as the notes box and the grids, paint their contents on Base;
    // colouring their Window role would leave the visible area as it was.
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w))
        return QPalette::Base;
    if (qobject_cast<const QAbstractButton*>(w)) return QPalette::Button;
    return QPalette::Window;
}

QPalette::ColorRole foreRole(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w))
        return QPalette::Text;
    if (qobject_cast<const QAbstractButton*>(w)) return QPalette::ButtonText;
    return QPalette::WindowText;
}
} // namespace

void setBackColor(QWidget* w, std::uint32_t colour) {
    QPalette pal = w->palette();
    const QPalette::ColorRole role = backRole(w);
    pal.setColor(role, vbColor(colour));
    // Labels, frames and plain widgets do not fill their own background unless told to, so the
    // colour would not show.
    if (role == QPalette::Window) w->setAutoFillBackground(true);
    w->setPalette(pal);
}

QColor backColor(const QWidget* w) {
    return w->palette().color(backRole(w));
}

void setForeColor(QWidget* w, std::uint32_t colour) {
    QPalette pal = w->palette();
    pal.setColor(foreRole(w), vbColor(colour));
    w->setPalette(pal);
}

void stripChars(TextBox* box, const QString& chars) {
    QString text = box->text();
    bool found = false;
    for (QChar c : chars)
        if (text.contains(c)) {
            text.remove(c);
            found = true;
        }
    if (found) box->setTextFromCode(text);
}

NotesBox* makeNotesBox(QWidget* parent, const QString& name) {
    auto* box = new NotesBox(parent);
    box->setObjectName(name);
    box->maxChars = NotesMaximum;
    box->setFont(programFont(9.75));
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setBackColor(box, LightGrey);
    setForeColor(box, 0x000000);
    return box;
}

namespace {
class FocusHook : public QObject {
  public:
    FocusHook(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                fn_();
                // The handler sent the focus on: the box has already lost it again, and taking this
                // late focus-in would start its text cursor blinking beside the real one.
                if (!static_cast<QWidget*>(watched)->hasFocus()) return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    std::function<void()> fn_;
};
} // namespace

void onGotFocus(QWidget* w, std::function<void()> fn) {
    // The widget owns its hook, so the handler lives as long as the widget. A second call adds
    // another hook and does not replace the first.
    w->installEventFilter(new FocusHook(w, std::move(fn)));
}

} // namespace Fields
