#pragma once

#include "data/data_forms.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

// What a kind's state keeps of its selection: the selection's counters and what the Select window takes
// up again. The defaults are a selection of no filters with nothing being built, so that a check of the
// whole table in force names only its count.
struct KeptSelection {
    std::int64_t ContSel = 0;
    std::int64_t ContFil = 0;
    int MemoSelNT = 2;
    QString MemoSelValorFiltro{};
    QString MemoSelLista = QStringLiteral("#");
};

inline void expectKeptSelection(const KindState& s, const KeptSelection& expected) {
    EXPECT_EQ(s.ContSel, expected.ContSel);
    EXPECT_EQ(s.ContFil, expected.ContFil);
    EXPECT_EQ(s.MemoSelNT, expected.MemoSelNT);
    EXPECT_EQ(s.MemoSelValorFiltro, expected.MemoSelValorFiltro);
    EXPECT_EQ(s.MemoSelLista, expected.MemoSelLista);
}
