#pragma once

#include "data/record_writer.h"

#include <initializer_list>
#include <utility>

// The table of fields the record writer takes, filled from name and value pairs in order.
inline TablaCampos campos(std::initializer_list<std::pair<QString, QString>> rows) {
    TablaCampos t;
    int i = 0;
    for (const auto& [name, value] : rows) {
        t[i][0] = name;
        t[i][1] = value;
        ++i;
    }
    return t;
}
