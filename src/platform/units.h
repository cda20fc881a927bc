#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

// Twips, colours, fonts and number texts as the program's designs give them.

constexpr double TwipsPerPixel = 15.0;

// Twips (possibly fractional) to pixels: 15 twips a pixel, rounded half to even.
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);
QRect twipsRect(double left, double top, double width, double height);

// A place and size in twips, as the designs give them.
struct TwRect {
    double left = 0, top = 0, width = 0, height = 0;
};

// &HBBGGRR colour values, and the system colours &H8000000F, &H80000012, &H80000014,
// &H80000015 and &H80000010 (button face, button text, light, shadow, dark).
QColor vbColor(std::uint32_t value);

// The program's font, "Comic Sans MS", at a point size such as 8.25.
QFont programFont(double pointSize, bool bold = false);

// Val: skips leading blanks and reads the leading number; 0 when there is none ("12x" -> 12, " -1" -> -1).
double val(const QString& text);
// The whole number val() reads, exact to 64 bits where val()'s double would round (keys above 2^53):
// nothing when that number has a fraction or lies beyond 64 bits.
std::optional<std::int64_t> wholeVal(const QString& text);

// A number read from a text or the file as a whole number: its whole part (toward zero), brought within
// 64 bits, NaN as 0. Values written by another program can lie anywhere a double reaches (1e300), where a
// plain cast is undefined.
std::int64_t clampedInteger(double value);
// The same brought within [low, high].
std::int64_t clampedInteger(double value, std::int64_t low, std::int64_t high);

// Str for a whole number: a leading blank for non-negative values (" 425", "-3").
QString vbStr(std::int64_t value);
