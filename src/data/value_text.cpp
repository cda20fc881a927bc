/*
 * Turns SQLite column values and numbers into text, and text back into whole numbers. fromColumn
 * formats floating-point columns through number, so that a whole value reads like an integer
 * column, and toInteger has isNumeric refuse text before it converts. The functions share no
 * state.
 */
#include "value_text.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <limits>

namespace ValueText {

QString number(double value) {
    // The bound lies just under 2^63, so the cast cannot overflow. 3.0 gives "3"; 0.1 + 0.2 is not
    // whole and prints as "0.3" at 15 digits.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.2e18)
        return QString::number(static_cast<std::int64_t>(value));
    return QString::number(value, 'g', 15);
}

QString fromColumn(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return number(sqlite3_column_double(stmt, column));
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        if (!text) return QString();
        const int size = sqlite3_column_bytes(stmt, column);
        QString value = QString::fromUtf8(text, size);
        // The decoder takes a leading byte order mark for a signature and drops it; in a column it is data.
        if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) value.prepend(QChar(0xFEFF));
        return value;
    }
    }
}

bool isNumeric(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return re.match(text).hasMatch();
}

std::optional<std::int64_t> toInteger(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    if (!isNumeric(t)) return std::nullopt;
    bool ok = false;
    // Tried first because a double loses digits above 2^53. "2.5" fails here, goes through the
    // double and gives 2; "3.5" gives 4.
    const qlonglong whole = t.toLongLong(&ok);
    if (ok) return whole;
    const double d = t.toDouble(&ok); // locale-independent
    if (!ok || !std::isfinite(d)) return std::nullopt;
    const double r = std::nearbyint(d); // half to even
    if (r < -9.2e18 || r > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

} // namespace ValueText
