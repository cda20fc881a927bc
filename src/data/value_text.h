#pragma once

#include <sqlite3.h>

#include <QString>
#include <cstdint>
#include <optional>

// Values as the bound boxes show them and as the record writer takes them.
namespace ValueText {

// The text of a result column: "" for NULL, whole numbers as decimal text.
QString fromColumn(sqlite3_stmt* stmt, int column);

// Decimal text of a number, without exponent for whole values ("1234567", "2.5").
QString number(double value);

// The whole number a numeric column stores for a text: "" and blanks give 0, a decimal
// number is rounded half to even; anything else (or out of range) gives nothing.
std::optional<std::int64_t> toInteger(const QString& text);

// True when the text is a number by the strict test used to put values unquoted into SQL.
bool isNumeric(const QString& text);

} // namespace ValueText
