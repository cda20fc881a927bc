/*
 * Turns the stored text of a record's fields into the pieces of its printed line. Values are
 * wrapped by withValue, and NoValue stands in for missing ones. Both time pieces cut their seconds
 * with split, whose overflow error passes through to the caller.
 */
#include "printed_fields.h"

#include "platform/units.h"
#include "print_surface.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace PrintedFields {

namespace {

const QString NoValue = QStringLiteral("  -  /");

QString withValue(const QString& value) {
    QString piece;
    // 5 is the two blanks before the value and the three characters after it.
    piece.reserve(value.size() + 5);
    piece += QLatin1String("  ");
    piece += value;
    piece += QLatin1String("  /");
    return piece;
}

struct Split {
    std::int64_t hours, minutes, seconds;
};

// Hours, minutes and seconds of a whole number of seconds. The hours in seconds must stay within
// the 32-bit range the printout computes in.
Split split(double total) {
    const double seconds = std::trunc(total);
    const double hours = std::trunc(seconds / 3600);
    // Checked as a double, before the casts below. 596523 hours (2147482800 s) pass; 596524
    // (2147486400 s) raise the error.
    if (std::abs(hours * 3600) > std::numeric_limits<std::int32_t>::max())
        throw PrintError{PrintErrNo::Overflow};
    const auto s = static_cast<std::int64_t>(seconds);
    const auto h = static_cast<std::int64_t>(hours);
    // 3725 s: 1 h leaves 125 s, so 2 min, and 5 s remain.
    const std::int64_t m = (s - h * 3600) / 60;
    return {h, m, s - h * 3600 - m * 60};
}

QString twoDigits(std::int64_t n) {
    return n >= 0 && n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n);
}

} // namespace

QString textPiece(const QString& text) {
    return text.isEmpty() ? NoValue : withValue(text);
}

QString numberPiece(const QString& text) {
    // The number only decides whether there is a value; the stored text itself is printed.
    return val(text) == 0 ? NoValue : withValue(text);
}

QString movementsPiece(const QString& Movimientos, const QString& TiempoMovimientos) {
    if (Movimientos.startsWith(QLatin1Char('#'))) return NoValue;
    QString text, name, digits;
    qsizetype at = 0; // in TiempoMovimientos
    const qsizetype timesLength = TiempoMovimientos.size();
    // Names and durations are paired by position: "Allegro#Adagio#" with "425#612#" takes 425 at
    // the first "#" and 612 at the second, giving 0:7:5 and 0:10:12.
    for (const QChar c : Movimientos) {
        if (c != QLatin1Char('#')) {
            name += c;
            continue;
        }
        // Every character of the duration gives a digit; a blank or any other gives 0.
        while (at < timesLength && TiempoMovimientos[at] != QLatin1Char('#')) {
            const QChar d = TiempoMovimientos[at++];
            digits += d >= QLatin1Char('0') && d <= QLatin1Char('9') ? d : QLatin1Char('0');
        }
        // Steps over the duration's "#". Once the durations run out, the bound check above leaves
        // digits empty for each further name.
        ++at;
        const Split t = split(val(digits));
        if (!text.isEmpty()) text += QStringLiteral(" * ");
        text += name + QStringLiteral("  ") + QString::number(t.hours) + QLatin1Char(':') +
                QString::number(t.minutes) + QLatin1Char(':') + QString::number(t.seconds);
        name.clear();
        digits.clear();
    }
    return text.isEmpty() ? NoValue : withValue(text);
}

QString totalTimePiece(const QString& TiempoTotal) {
    const double total = val(TiempoTotal);
    if (total == 0) return NoValue;
    // 3725 becomes "01:02:05"; unlike a movement's duration, each part is padded to two digits.
    const Split t = split(total);
    return withValue(twoDigits(t.hours) + QLatin1Char(':') + twoDigits(t.minutes) + QLatin1Char(':') +
                     twoDigits(t.seconds));
}

const ListedTextRules Pieces{textPiece, numberPiece, numberPiece, movementsPiece, totalTimePiece};

} // namespace PrintedFields
