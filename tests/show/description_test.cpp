// Every Show - Edit window's fields refer to described columns of its kind, agree with the kind's
// Add window, and the built boxes take their limits from those columns.
#include "show_fixture.h"

#include "support/described_columns.h"
#include "support/kind_params.h"
#include "windows/add/add_kinds.h"

#include <set>

namespace {

const AddKind* addWindowOf(const QString& table) {
    for (const AddKind& k : AddKinds::all())
        if (k.table == table) return &k;
    return nullptr;
}

TEST(ShowDescription, ThereIsAShowEditWindowForEachKindButTheRecording) {
    EXPECT_EQ(ShowKinds::all().size(), 13u);
}

class ShowKindDescription : public ::testing::TestWithParam<const ShowKind*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, ShowKindDescription, ::testing::ValuesIn(pointersTo(ShowKinds::all())),
                         KindName());

TEST_P(ShowKindDescription, EveryFieldNamesAColumnOfItsKind) {
    const ShowKind& k = *GetParam();
    ASSERT_NE(k.def, nullptr);
    EXPECT_EQ(k.def, Kinds::byTable(k.table));
    EXPECT_EQ(&Kinds::byData(k.group, k.dataIndex), k.def);
    EXPECT_EQ(k.fieldsPerRecord, QString::number(k.def->fieldsPerRecord));
    std::set<QString> boxes;
    for (const ShowField& f : k.fields) {
        SCOPED_TRACE(str(f.column) + " " + str(f.box));
        ASSERT_NE(f.def, nullptr);
        EXPECT_TRUE(ownColumn(*k.def, f.def));
        EXPECT_EQ(f.column.compare(f.def->name, Qt::CaseInsensitive), 0);
        if (!f.box.isEmpty()) {
            EXPECT_TRUE(boxes.insert(f.box).second);
        }
        // Only typed columns have boxes; the picture, the type code and the movements have none.
        const ValueKind v = f.def->kind;
        const bool typed = v == ValueKind::Text || v == ValueKind::Number || v == ValueKind::Notes;
        EXPECT_EQ(f.box.isEmpty(), !typed);
        if (typed) {
            EXPECT_GT(f.maxLength(), 0);
        }
        if (f.exclusiveName != 0) {
            EXPECT_EQ(f.def->name, "Nombre");
        }
    }
    for (const QString& name : k.nameParts)
        EXPECT_GE(k.indexOfBox(name), 0) << str(name);
}

// Accept writes every column but the key once, in the table's order (the movements as their four columns).
TEST_P(ShowKindDescription, AcceptWritesEveryColumnButTheKeyOnce) {
    const ShowKind& k = *GetParam();
    QStringList written, expected;
    for (const ShowField& f : k.fields) {
        if (f.isMovements())
            written << "Movimientos"
                    << "TiempoMovimientos"
                    << "TiempoTotal"
                    << "NumeroMovimientos";
        else if (f.writes())
            written << f.def->name;
    }
    for (const ColumnDef& c : k.def->columns)
        if (c.kind != ValueKind::Key) expected << c.name;
    EXPECT_EQ(written, expected);
    EXPECT_EQ(k.fieldCount(), expected.size());
}

// A box of a Show - Edit window has the name of the Add window's box for the same column.
TEST_P(ShowKindDescription, TheAddAndShowWindowsOfAKindNameTheirBoxesAlike) {
    const ShowKind& k = *GetParam();
    const AddKind* add = addWindowOf(k.table);
    ASSERT_NE(add, nullptr);
    for (const ShowField& f : k.fields) {
        if (f.box.isEmpty()) continue;
        const AddBox* b = add->box(f.box);
        ASSERT_NE(b, nullptr) << str(f.box);
        EXPECT_EQ(b->def, f.def) << str(f.box);
        EXPECT_EQ(b->typeCode, f.exclusiveName) << str(f.box);
    }
}

class ShowDescriptionWindows : public ShowTest, public ::testing::WithParamInterface<const ShowKind*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, ShowDescriptionWindows, ::testing::ValuesIn(pointersTo(ShowKinds::all())),
                         KindName());

TEST_P(ShowDescriptionWindows, TheBuiltBoxesFollowTheirColumns) {
    const ShowKind& k = *GetParam();
    ShowWindow& w = open(k.number);
    for (const ShowField& f : k.fields) {
        if (f.box.isEmpty() || f.isNotes()) continue;
        SCOPED_TRACE(str(f.box));
        TextBox* b = w.control<TextBox>(f.box);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->maxLengthLimit(), f.def->maxLength);
        EXPECT_EQ(b->toolTip() == "Numerical", f.def->kind == ValueKind::Number);
    }
}

} // namespace
