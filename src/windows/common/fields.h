#pragma once

// Field behaviours shared by the record windows (Add and Show - Edit families).
//
//   isBlank(text)              empty or made of blanks only: what an identifier check refuses
//   isNumericText(text)        the numeric test of numeric boxes (digits, optional sign, one decimal
//                              point, optional exponent, surrounding blanks allowed; "" is not a number)
//   numberText(text)           the decimal text of the number a numeric box holds: "0012" -> "12",
//                              " 1e3" -> "1000"; the text of a box that is not a number is returned as it is
//   dropNonNumeric(box)        a numeric box's change rule: a text that is not a number empties the whole
//                              box ("19a" -> "", not "19"); returns true when it emptied the box
//   colourIdentifier(box)      white (&HFFFFFF) while the box is blank, light grey (&HE0E0E0) once filled
//   setBackColor / backColor   a control's background as the program's &HBBGGRR value
//   setForeColor               a control's text colour
//   stripChars(box, chars)     removes characters that arrive by pasting (a typed one is swallowed by
//                              TextBox::forbiddenChars); setting the text runs the box's change handler again
//   makeNotesBox(parent, name) the notes box: plain text, 25,000 characters at most when typed or pasted,
//                              light grey, "Comic Sans MS" 9.75 pt
//   onGotFocus(widget, fn)     runs fn when the widget receives the focus from the user or from code
//                              (not when its window is re-activated or a popup closes)

#include <QString>
#include <cstdint>
#include <functional>

class QColor;
class QWidget;
class TextBox;
class NotesBox;

namespace Fields {

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t LightGrey = 0xE0E0E0;
constexpr std::uint32_t Grey = 0xC0C0C0;
constexpr std::uint32_t LightYellow = 0xC0FFFF;
constexpr std::uint32_t Navy = 0x800000;
// The current row of a grid that has the focus: white on navy, whatever colours its cells have.
constexpr std::uint32_t CurrentRowBack = Navy, CurrentRowText = White;
constexpr int NotesMaximum = 25000;

bool isBlank(const QString& text);
bool isNumericText(const QString& text);
QString numberText(const QString& text);
bool dropNonNumeric(TextBox* box);
void colourIdentifier(TextBox* box);

void setBackColor(QWidget* w, std::uint32_t colour);
QColor backColor(const QWidget* w);
void setForeColor(QWidget* w, std::uint32_t colour);

void stripChars(TextBox* box, const QString& chars);

NotesBox* makeNotesBox(QWidget* parent, const QString& name);

void onGotFocus(QWidget* w, std::function<void()> fn);

} // namespace Fields
