#pragma once

#include "data/kinds.h"

#include <string>

// Helpers of the tests that hold the windows and lists to the kinds' description.

// A name for a trace or a failure message.
inline std::string str(const QString& s) {
    return s.toStdString();
}

// Whether the column is one of the kind's own (not another kind's column of the same name).
inline bool ownColumn(const KindDef& k, const ColumnDef* c) {
    for (const ColumnDef& own : k.columns)
        if (&own == c) return true;
    return false;
}
