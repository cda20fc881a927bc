#include "list_cells.h"

#include "platform/units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The decimal digits of a duration item: a digit stands for itself, any other character (the stored
// leading blank) for 0. Too many digits for a number saturate rather than wrap.
std::int64_t digitsValue(const QString& digits) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (QChar c : digits) {
        const int d = c.digitValue() >= 0 ? c.digitValue() : 0;
        if (value > (Max - d) / 10) return Max;
        value = value * 10 + d;
    }
    return value;
}

QString twoDigits(std::int64_t part) {
    if (part == 0) return QStringLiteral("00");
    if (part >= 1 && part <= 9) return QLatin1Char('0') + QString::number(part);
    return QString::number(part);
}

} // namespace

namespace ListCells {

QString yearCell(const QString& text) {
    return val(text) == 0 ? QString() : text;
}

// Truncating division, as the stored durations are never negative.
Duration splitSeconds(std::int64_t d) {
    const std::int64_t h = d / 3600;
    const std::int64_t rest = d - 3600 * h;
    const std::int64_t m = rest / 60;
    return {h, m, rest - 60 * m};
}

std::vector<Movement> movements(const QString& names, const QString& times) {
    std::vector<Movement> out;
    if (names.isEmpty() || names.front() == QLatin1Char('#')) return out;
    QString name;
    qsizetype timePos = 0;
    const qsizetype timeLength = times.size();
    for (QChar ch : names) {
        if (ch != QLatin1Char('#')) {
            name += ch;
            continue;
        }
        // The scan of the durations stops at the end of their text: a movement without a duration
        // gets 0 seconds.
        QString digits;
        while (timePos < timeLength && times[timePos] != QLatin1Char('#'))
            digits += times[timePos++];
        ++timePos;
        out.push_back({name, splitSeconds(digitsValue(digits))});
        name.clear();
    }
    return out;
}

QString movementsCell(const QString& names, const QString& times) {
    QString cell;
    for (const Movement& m : movements(names, times)) {
        const Duration& d = m.duration;
        const QString line = m.name + QStringLiteral("   ") + QString::number(d.hours) + QLatin1Char(':') +
                             QString::number(d.minutes) + QLatin1Char(':') + QString::number(d.seconds);
        if (cell.isEmpty())
            cell = line;
        else
            cell += QLatin1Char('\r') + line;
    }
    return cell;
}

QString totalTimeCell(const QString& text) {
    // A stored total is a whole number of seconds; anything else is rounded and brought into range.
    constexpr double Limit = 9.0e18;
    double value = std::nearbyint(val(text));
    if (std::isnan(value)) value = 0;
    const auto d = static_cast<std::int64_t>(std::clamp(value, -Limit, Limit));
    if (d == 0) return QStringLiteral("00:00:00");
    const Duration s = splitSeconds(d);
    return twoDigits(s.hours) + QLatin1Char(':') + twoDigits(s.minutes) + QLatin1Char(':') +
           twoDigits(s.seconds);
}

} // namespace ListCells
