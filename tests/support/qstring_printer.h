#pragma once

#include <QString>
#include <ostream>

// Readable failure messages for Qt strings, and for what holds them (an optional one, a list), rather than
// their bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
