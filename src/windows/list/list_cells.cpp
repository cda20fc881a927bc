#include "list_cells.h"

#include "platform/units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The decimal digits of a duration item: a digit stands for itself, any other character (the stored
// leading blank) for 0. Too many digits for a number saturate rather than wrap.
std::int64_t digitsValue(QStringView digits) {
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

// Calls f(name, duration) for each movement, in stored order, on slices of the two texts.
template <class F> void eachMovement(const QString& names, const QString& times, F f) {
    if (names.isEmpty() || names.front() == QLatin1Char('#')) return;
    const QLatin1Char hash('#');
    qsizetype namePos = 0, timePos = 0;
    const qsizetype timeLength = times.size();
    for (qsizetype end = names.indexOf(hash); end >= 0; end = names.indexOf(hash, namePos)) {
        // The scan of the durations stops at the end of their text: a movement without a duration
        // gets 0 seconds.
        qsizetype timeEnd = timePos < timeLength ? times.indexOf(hash, timePos) : -1;
        if (timeEnd < 0) timeEnd = std::max(timePos, timeLength);
        const std::int64_t seconds = digitsValue(
            QStringView(times).mid(std::min(timePos, timeLength), timeEnd - std::min(timePos, timeLength)));
        timePos = timeEnd + 1;
        f(QStringView(names).mid(namePos, end - namePos), ListCells::splitSeconds(seconds));
        namePos = end + 1;
    }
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
    eachMovement(names, times, [&](QStringView name, const Duration& d) {
        out.push_back({name.toString(), d});
    });
    return out;
}

QString movementsCell(const QString& names, const QString& times) {
    QString cell;
    eachMovement(names, times, [&](QStringView name, const Duration& d) {
        if (!cell.isEmpty()) cell += QLatin1Char('\r');
        cell += name;
        cell += QLatin1String("   ");
        cell += QString::number(d.hours);
        cell += QLatin1Char(':');
        cell += QString::number(d.minutes);
        cell += QLatin1Char(':');
        cell += QString::number(d.seconds);
    });
    return cell;
}

namespace {
QString asStored(const QString& text) {
    return text;
}
} // namespace

const ListedTextRules Grid{asStored, asStored, yearCell, movementsCell, totalTimeCell};

QString totalTimeCell(const QString& text) {
    // A stored total is a whole number of seconds; anything else is rounded and brought into range.
    constexpr std::int64_t Limit = 9'000'000'000'000'000'000;
    const std::int64_t d = clampedInteger(std::nearbyint(val(text)), -Limit, Limit);
    if (d == 0) return QStringLiteral("00:00:00");
    const Duration s = splitSeconds(d);
    return twoDigits(s.hours) + QLatin1Char(':') + twoDigits(s.minutes) + QLatin1Char(':') +
           twoDigits(s.seconds);
}

} // namespace ListCells
