/*
 * Converts what the designs and files hold into Qt's terms: twips to pixels, packed colours to
 * QColor, texts to numbers. val() and wholeVal() read the same leading number, one as a double and
 * one in integer arithmetic, and wholeVal() turns to val() only when a fraction or an exponent
 * follows. The functions keep no state between calls.
 */
#include "units.h"

#include <cstdint>

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <limits>

int twipsToPixels(double twips) {
    // In the default rounding mode 37.5 twips (2.5 pixels) give 2 and 52.5 (3.5) give 4.
    return static_cast<int>(std::nearbyint(twips / TwipsPerPixel));
}

double pixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

QRect twipsRect(double left, double top, double width, double height) {
    // Each value is rounded by itself, so edges can differ from a rounded sum: left 20 and width
    // 20 give 1 + 1 pixels, while 40 twips give 3.
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QColor vbColor(std::uint32_t value) {
    // The high bit marks a system colour, whose low byte picks the palette role; an index without
    // a case gets the window colour.
    if (value & 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (value & 0xFF) {
        case 0x0F:
            return pal.color(QPalette::Button);
        case 0x12:
            return pal.color(QPalette::ButtonText);
        case 0x14:
            return pal.color(QPalette::Light);
        case 0x15:
            return pal.color(QPalette::Shadow);
        case 0x10:
            return pal.color(QPalette::Dark);
        case 0x05:
            return pal.color(QPalette::Base);
        case 0x08:
            return pal.color(QPalette::Text);
        default:
            return pal.color(QPalette::Window);
        }
    }
    // Red is the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QFont programFont(double pointSize, bool bold) {
    QFont f(QStringLiteral("Comic Sans MS"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

double val(const QString& text) {
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    int start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    int digitsStart = i;
    // isDigit() also accepts the digits of other scripts, which the subtraction of '0' below could
    // not turn into values.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
    }
    // No digit was read: "-" stops at digitsStart and "." one past it, while ".5" goes on.
    if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == '.')) return 0;
    // An exponent only when digits follow it.
    int mantissaEnd = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        int j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        int expDigits = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        if (j > expDigits) mantissaEnd = j;
    }
    // At most 18 characters keep the sum below 10^18, well within 64 bits. An exponent or a
    // trailing point goes to the general parser.
    if (mantissaEnd - digitsStart <= 18 && mantissaEnd == i && text[i - 1] != QLatin1Char('.')) {
        // Whole digits only (the common case: years, counts, zoom): exact without the general parser.
        std::int64_t whole = 0;
        bool digitsOnly = true;
        for (int k = digitsStart; k < mantissaEnd && digitsOnly; ++k) {
            // A point inside, as in "1.5", spoils the sum, which is then dropped for the general
            // parser.
            if (text[k] == QLatin1Char('.')) digitsOnly = false;
            whole = whole * 10 + (text[k].unicode() - '0');
        }
        if (digitsOnly) return static_cast<double>(text[start] == QLatin1Char('-') ? -whole : whole);
    }
    bool ok = false;
    const double v = text.mid(start, mantissaEnd - start).toDouble(&ok);
    return ok ? v : 0;
}

// A text without a number gives 0, as val() does, not nothing.
std::optional<std::int64_t> wholeVal(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    const bool negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    auto digit = [&](qsizetype k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    // The magnitude, up to 2^63 (the most negative value).
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = std::uint64_t{1} << 63;
    for (; digit(i); ++i) {
        const std::uint64_t d = text[i].unicode() - '0';
        // Tested before multiplying, so the sum cannot pass 2^63: after 922337203685477580 a last
        // digit 8 still fits and a 9 does not.
        if (magnitude > (limit - d) / 10) return std::nullopt;
        magnitude = magnitude * 10 + d;
    }
    qsizetype j = i;
    // Zeros after the point are passed over, so "12.00" stays on the exact path and "12.05" does
    // not.
    if (j < n && text[j] == '.')
        for (++j; digit(j) && text[j] == '0'; ++j) {
        }
    const bool exponent = j < n && (text[j] == 'e' || text[j] == 'E');
    if (digit(j) || exponent) {
        // A fraction or an exponent: whole only when val()'s double says so, where a double is exact.
        const double v = val(text);
        // "1.5e3" gives 1500 and "1.5" nothing; "1e16" gives nothing too, being past 2^53.
        if (v != std::trunc(v) || std::abs(v) > 9007199254740992.0) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    // A magnitude of 2^63 fits only with a minus sign.
    if (!negative && magnitude == limit) return std::nullopt;
    // Negated while unsigned, since 2^63 has no positive signed counterpart to negate.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::int64_t clampedInteger(double value) {
    return clampedInteger(value, std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
}

std::int64_t clampedInteger(double value, std::int64_t low, std::int64_t high) {
    // 2^63, exact as a double (the largest 64-bit value is not: it rounds up to this).
    constexpr double Beyond = 9223372036854775808.0;
    std::int64_t whole = 0;
    if (value >= Beyond)
        whole = std::numeric_limits<std::int64_t>::max();
    else if (value < -Beyond)
        whole = std::numeric_limits<std::int64_t>::min();
    else if (!std::isnan(value))
        whole = static_cast<std::int64_t>(value);
    // NaN arrives here as 0 and is clamped like the rest, so [1, 9] makes it 1. low must not
    // exceed high, as std::clamp requires.
    return std::clamp(whole, low, high);
}

QString vbStr(std::int64_t value) {
    // wholeVal() skips the blank, so the text reads back as the same number.
    return value >= 0 ? ' ' + QString::number(value) : QString::number(value);
}
