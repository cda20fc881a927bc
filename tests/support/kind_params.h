#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <type_traits>
#include <vector>

// Tests run once per kind are parameterised by the kind (its descriptor, or a case of the test's own table
// that names the kind's table) and name each instance after the table: a failure names the kind, as in
// AddKindsTest.UndoTakesBackOnlyTheLastSave/Publicacion.
//
//   INSTANTIATE_TEST_SUITE_P(Kinds, SomeTest, ::testing::ValuesIn(pointersTo(AddKinds::all())), KindName());

// The table of a kind's descriptor or case: its member table, or the table of the kind it refers to.
template <class Kind> std::string kindTable(const Kind& k) {
    if constexpr (std::is_pointer_v<Kind>)
        return kindTable(*k);
    else if constexpr (requires { k.table; })
        return QString(k.table).toStdString();
    else
        return kindTable(k.kind);
}

struct KindName {
    template <class Kind> std::string operator()(const ::testing::TestParamInfo<Kind>& info) const {
        return kindTable(info.param);
    }
};

// The elements of a table of kinds, by address, for ValuesIn.
template <class Range> auto pointersTo(const Range& kinds) {
    std::vector<const std::remove_cvref_t<decltype(*std::begin(kinds))>*> out;
    for (const auto& k : kinds)
        out.push_back(&k);
    return out;
}
