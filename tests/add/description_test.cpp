// Every Add window's boxes refer to described columns of its kind, and the built windows take their
// limits and pending input from those columns.
#include "add_fixture.h"

#include "support/described_columns.h"
#include "support/kind_params.h"

#include <set>

namespace {

TEST(AddDescription, ThereIsAnAddWindowForEachKindButTheRecording) {
    EXPECT_EQ(AddKinds::all().size(), 13u);
}

class AddKindDescription : public ::testing::TestWithParam<const AddKind*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, AddKindDescription, ::testing::ValuesIn(pointersTo(AddKinds::all())),
                         KindName());

TEST_P(AddKindDescription, EveryBoxNamesAColumnOfItsKind) {
    const AddKind& k = *GetParam();
    ASSERT_NE(k.def, nullptr);
    EXPECT_EQ(k.def, Kinds::byTable(k.table));
    EXPECT_EQ(k.group, k.def->group);
    EXPECT_EQ(k.dataIndex, k.def->dataIndex);
    std::set<QString> names;
    for (const AddBox& b : k.boxes) {
        SCOPED_TRACE(str(b.name));
        EXPECT_TRUE(names.insert(b.name).second);
        ASSERT_NE(b.def, nullptr);
        EXPECT_TRUE(ownColumn(*k.def, b.def));
        EXPECT_EQ(b.column.compare(b.def->name, Qt::CaseInsensitive), 0);
        const ValueKind v = b.def->kind;
        EXPECT_TRUE(v == ValueKind::Text || v == ValueKind::Number || v == ValueKind::Notes);
        EXPECT_GT(b.maxLength(), 0);
        // What the user types is kept, by the box or, for the exclusive name boxes, by the kind.
        EXPECT_EQ(b.memo().isEmpty(), b.typeCode != 0);
        if (b.typeCode != 0) {
            EXPECT_EQ(b.def->name, "Nombre");
        }
    }
    for (const QString& name : k.nameBoxes)
        EXPECT_NE(k.box(name), nullptr) << str(name);
}

// Save writes every column but the key, in the table's order; the Internet's address under "Url".
TEST_P(AddKindDescription, SaveWritesEveryColumnButTheKey) {
    const AddKind& k = *GetParam();
    QStringList expected;
    for (const ColumnDef& c : k.def->columns)
        if (c.kind != ValueKind::Key) expected << c.name;
    ASSERT_EQ(k.campos.size(), expected.size());
    EXPECT_EQ(k.fieldCount, expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(k.campos[i].compare(expected[i], Qt::CaseInsensitive), 0) << str(k.campos[i]);
    EXPECT_EQ(k.pictureMemo, k.def->column("Imagen")->memo);
}

TEST(AddDescription, TheInternetsAddressIsWrittenAsUrl) {
    EXPECT_TRUE(AddKinds::byNumber(35)->campos.contains("Url"));
}

class AddDescriptionWindows : public AddTest, public ::testing::WithParamInterface<const AddKind*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, AddDescriptionWindows, ::testing::ValuesIn(pointersTo(AddKinds::all())),
                         KindName());

// The built boxes carry the column's limit, the numeric rule and the identifier colour, and each
// typed text lands in the column's pending input.
TEST_P(AddDescriptionWindows, TheBuiltBoxesFollowTheirColumns) {
    const AddKind& k = *GetParam();
    AddWindow& w = open(k.number);
    KindState& s = state(k.table);
    for (const AddBox& b : k.boxes) {
        SCOPED_TRACE(str(b.name));
        if (b.def->kind == ValueKind::Notes) {
            EXPECT_EQ(w.notesBox()->objectName(), b.name);
            continue;
        }
        TextBox* t = box(b.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->maxLengthLimit(), b.def->maxLength);
        EXPECT_EQ(t->toolTip() == "Numerical", b.def->kind == ValueKind::Number);
        EXPECT_EQ(backColour(b.name) == Fields::White, b.def->identifier);
        if (b.typeCode != 0) continue;
        type(b.name, "1");
        EXPECT_EQ(s.Memo(b.def->memo), "1");
    }
    w.Limpiar();
}

} // namespace
