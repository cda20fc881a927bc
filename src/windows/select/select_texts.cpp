/*
 * Turns filters into SQL and into wording for the user, working on plain strings and keeping no
 * state between calls. term() writes one comparison, joinCondition() folds it into the condition
 * so far and queryText() wraps the result; readablePart() and joinReadable() do the same for the
 * wording. listText() and listLines() store the filter lines and read them back, which holds only
 * while no line contains "#", the character takeableValue() removes.
 */
#include "select_texts.h"

#include "data/value_text.h"

#include <QRegularExpression>
#include <charconv>

namespace SelectTexts {

namespace {
const char* const CriterionLabels[CriterionCount] = {"Same as", "Contains", "Does not contain",
                                                     "Smaller than", "Bigger than"};
// Runs parallel to CriterionLabels, so the two must keep the same order. The blanks are part of
// each operator, as term() adds none around it.
const char* const CriterionOperators[CriterionCount] = {" = ", " LIKE ", " NOT LIKE ", " < ", " > "};
const char* const DirectionLabels[DirectionCount] = {"Ascending", "Descending", "Historical"};
const char* const DirectionTexts[DirectionCount] = {" ASC", " DESC", "Nada"};

bool isLike(const QString& op) {
    return op == QLatin1String(" LIKE ") || op == QLatin1String(" NOT LIKE ");
}
} // namespace

QString criterionLabel(int index) {
    return index >= 0 && index < CriterionCount ? QString::fromLatin1(CriterionLabels[index]) : QString();
}

QString criterionOperator(int index) {
    return index >= 0 && index < CriterionCount ? QString::fromLatin1(CriterionOperators[index]) : QString();
}

QString directionLabel(int index) {
    return index >= 0 && index < DirectionCount ? QString::fromLatin1(DirectionLabels[index]) : QString();
}

QString directionText(int index) {
    return index >= 0 && index < DirectionCount ? QString::fromLatin1(DirectionTexts[index]) : QString();
}

bool isPlainNumber(const QString& value) {
    // Only ASCII blanks: the SQL parser takes no other space between the operator and the number.
    static const QRegularExpression re(QStringLiteral("^[ \\t]*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)[ \\t]*$"));
    return re.match(value).hasMatch();
}

QString shortestNumber(const QString& plainNumber) {
    bool ok = false;
    const double value = plainNumber.trimmed().toDouble(&ok); // locale-independent
    // A number too large for a double, such as 1 followed by 400 zeros, fails here and stays as it
    // was typed.
    if (!ok) return plainNumber;
    // Catches -0 as well, which to_chars would write with its sign.
    if (value == 0) return QStringLiteral("0");
    // Fixed notation needs 309 digits for the largest doubles and a little under 330 characters
    // for the smallest, so 400 is enough.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return ValueText::number(value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString quoted(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString term(const Filter& f) {
    QString value = f.value;
    const bool numeric = f.numeric && f.typeCode == 0;
    // Comes before the choice of operator, so LIKE gets the replacement too: "abc" in a numeric
    // field becomes '*-1*', while "17" becomes '*17*'.
    if (numeric && !isPlainNumber(value)) value = QStringLiteral("-1");
    QString t;
    if (isLike(f.op)) {
        t = f.column + f.op + quoted(QLatin1Char('*') + value + QLatin1Char('*'));
    } else if (numeric) {
        t = f.column + f.op + (f.rewriteNumber ? shortestNumber(value) : value);
    } else {
        t = f.column + f.op + quoted(value);
    }
    // Needs no parentheses: AND binds tighter than OR in SQL, so the two tests stay together on
    // either side of a joiner.
    if (f.typeCode > 0) t += QStringLiteral(" AND OrqGrpCor='%1'").arg(f.typeCode);
    return t;
}

QString joinCondition(const QString& previous, const QString& joiner, const QString& t) {
    if (previous.isEmpty()) return t;
    // The joiner has to bring its own blanks, unlike in joinReadable(), which adds them.
    return QLatin1Char('(') + previous + joiner + t + QLatin1Char(')');
}

QString readablePart(const QString& fieldLabel, const QString& criterionLabel, const QString& value) {
    return fieldLabel + QLatin1Char(' ') + criterionLabel + QLatin1String(" '") + value + QLatin1Char('\'');
}

QString joinReadable(const QString& previous, const QString& joinerCaption, const QString& part) {
    if (previous.isEmpty()) return part;
    return QLatin1Char('(') + previous + QLatin1Char(' ') + joinerCaption + QLatin1Char(' ') + part +
           QLatin1String(") ");
}

QStringList filterLines(bool first, const QString& joinerCaption, const QString& fieldLabel,
                        const QString& criterionLabel, const QString& value) {
    QStringList lines;
    if (!first) lines << QString(7, QLatin1Char(' ')) + joinerCaption;
    lines << fieldLabel << criterionLabel << QLatin1Char('\'') + value + QLatin1Char('\'');
    return lines;
}

QString takeableValue(const QString& typed) {
    QString out;
    out.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed[i];
        if (c == LineEnd || c.isNull()) continue;
        // A complete pair is copied whole and i moves past its second half, so a surrogate that
        // reaches the test below has no partner.
        if (c.isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate()) {
            out += c;
            out += typed[++i];
            continue;
        }
        if (c.isSurrogate()) continue;
        out += c;
    }
    return out;
}

QString listText(const QStringList& lines) {
    if (lines.isEmpty()) return QString(LineEnd);
    QString out;
    for (const QString& line : lines)
        out += line + LineEnd;
    return out;
}

QStringList listLines(const QString& text) {
    QStringList lines;
    // A leading "#" marks the empty list, so a list whose first line is empty does not survive the
    // round trip: "" and "a" are stored as "#a#" and read back as no lines.
    if (text.isEmpty() || text.front() == LineEnd) return lines;
    QString line;
    for (QChar c : text) {
        if (c == LineEnd) {
            lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

QString filterCountText(int lines) {
    // The first filter lacks the joiner line, and adding 1 makes up for it: 3 lines give 1, 7 give
    // 2.
    return ValueText::number((static_cast<double>(lines) + 1) / 4);
}

QString queryText(const QString& table, const QString& condicion, const QString& sortColumn,
                  const QString& direction) {
    QString q = QStringLiteral("SELECT * FROM ") + table;
    // An empty condicion would leave WHERE with nothing after it; the caller passes a condition or
    // AllRecords.
    if (condicion != AllRecords) q += QStringLiteral(" WHERE ") + condicion;
    // The direction begins with its own blank, so the column and the direction are joined
    // directly.
    if (direction != QLatin1String("Nada")) q += QStringLiteral(" ORDER BY ") + sortColumn + direction;
    return q;
}

QString wholeTableAfterError(const QString& table) {
    return QStringLiteral("SELECT * FROM ") + table + ' ';
}

} // namespace SelectTexts
