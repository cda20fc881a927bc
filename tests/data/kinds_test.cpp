// The description of every kind is complete and consistent in itself: the one place that tells a
// column's bound box, limits, pending input and list position.
#include "data/kinds.h"
#include "support/described_columns.h"
#include "support/kind_params.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Each kind, relation tables included.
class EveryKindDescription : public ::testing::TestWithParam<const KindDef*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindDescription, ::testing::ValuesIn(pointersTo(Kinds::all())),
                         KindName());

// Each of the 14 kinds of record.
class RecordKindDescription : public ::testing::TestWithParam<const KindDef*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, RecordKindDescription, ::testing::ValuesIn(pointersTo(Kinds::kinds())),
                         KindName());

TEST_P(EveryKindDescription, EveryColumnCarriesWhatItsValueKindNeeds) {
    const KindDef& k = *GetParam();
    ASSERT_FALSE(k.columns.empty());
    if (!k.keyColumn.isEmpty()) {
        EXPECT_EQ(k.columns.front().kind, ValueKind::Key);
        EXPECT_EQ(k.columns.front().name, k.keyColumn);
    }
    for (const ColumnDef& c : k.columns) {
        SCOPED_TRACE(str(c.name));
        EXPECT_FALSE(c.name.isEmpty());
        EXPECT_TRUE(c.boundBox.startsWith(k.boundBoxPrefix)) << str(c.boundBox);
        EXPECT_EQ(k.column(c.name), &c);
        EXPECT_EQ(k.column(c.name.toLower()), &c) << "looked up without regard to case";
        switch (c.kind) {
        case ValueKind::Text:
            EXPECT_GT(c.maxLength, 0);
            EXPECT_FALSE(c.label.isEmpty());
            break;
        case ValueKind::Notes:
            EXPECT_EQ(c.name, "Notas");
            EXPECT_EQ(c.maxLength, 25000);
            EXPECT_EQ(c.label, "Notes");
            break;
        case ValueKind::Picture:
            EXPECT_EQ(c.name, "Imagen");
            EXPECT_EQ(c.maxLength, 0);
            EXPECT_EQ(c.label, "Image");
            break;
        case ValueKind::Key:
        case ValueKind::LinkId:
            EXPECT_EQ(c.maxLength, 0);
            EXPECT_TRUE(c.memo.isEmpty());
            EXPECT_EQ(c.chosen, -1);
            break;
        default:
            break;
        }
        // An identifier other than a link is typed, so it has a limit.
        if (c.identifier && c.kind != ValueKind::LinkId) {
            EXPECT_GT(c.maxLength, 0);
        }
    }
}

TEST(KindDescription, BoundBoxesAreUniqueOnTheirDataForm) {
    for (int group : {1, 2}) {
        std::set<QString> seen;
        for (const KindDef& k : Kinds::all()) {
            if (k.group != group) continue;
            for (const ColumnDef& c : k.columns)
                EXPECT_TRUE(seen.insert(c.boundBox).second) << str(c.boundBox);
        }
    }
}

TEST_P(RecordKindDescription, PendingInputIsNamedAfterTheKindOnceEach) {
    const KindDef& k = *GetParam();
    QStringList pending = k.pending();
    EXPECT_EQ(static_cast<size_t>(pending.removeDuplicates()), 0u);
    for (const QString& memo : pending)
        EXPECT_TRUE(memo.startsWith("Memo" + k.abbreviation)) << str(memo);
    // The Recording keeps its input in its own state; every other kind keeps its picture.
    if (k.table == "Grabacion")
        EXPECT_TRUE(pending.isEmpty());
    else
        EXPECT_EQ(k.column("Imagen")->memo, "Memo" + k.abbreviation + "Imagen");
}

// CamposElegidos<Kind> has one entry per item of the kind's List - Print field list, the picture last;
// each listed column knows its entry.
TEST_P(RecordKindDescription, ChosenFieldIndexesAreDenseInColumnOrderWithThePictureLast) {
    const KindDef& k = *GetParam();
    std::vector<int> indexes;
    for (const ColumnDef& c : k.columns)
        if (c.chosen >= 0) {
            indexes.push_back(c.chosen);
            EXPECT_FALSE(c.label.isEmpty()) << str(c.name);
        }
    EXPECT_GT(k.chosenFields, 0);
    if (k.table == "Grabacion") {
        // Its items come from the kinds it links too.
        EXPECT_TRUE(indexes.empty());
        EXPECT_EQ(k.chosenFields, 34);
        return;
    }
    ASSERT_EQ(static_cast<int>(indexes.size()), k.chosenFields);
    for (size_t i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i], static_cast<int>(i));
    EXPECT_EQ(k.column("Imagen")->chosen, k.chosenFields - 1);
    // Each listed item is a field of the record.
    EXPECT_EQ(k.chosenFields, k.fieldsPerRecord);
}

TEST(KindDescription, RelationTablesListNothing) {
    for (const KindDef& k : Kinds::all()) {
        if (k.isRelation()) {
            EXPECT_EQ(k.chosenFields, 0) << str(k.table);
        }
    }
}

// The List - Print field list of each kind: its items in order and the cell rule of each
// (T text, Y year, N notes, P picture, M the Work's movements, H the Work's total time).
struct CellRules {
    const char* table;
    const char* rules;
};

class KindListItems : public ::testing::TestWithParam<CellRules> {};
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindListItems,
    ::testing::Values(CellRules{"Compositor", "TTYYNP"}, CellRules{"Obra", "TTTTTTTYYTMHTNTP"},
                      CellRules{"Director", "TTYYNP"}, CellRules{"Orquesta", "TTYNP"},
                      CellRules{"Soporte", "TTTTTTTTNTP"}, CellRules{"Interprete", "TTTYYNP"},
                      CellRules{"Instrumento", "TTTYYNP"}, CellRules{"Agrupacion", "TTTYTNP"},
                      CellRules{"Evento", "TTTYTNP"}, CellRules{"Escenario", "TTTYTNP"},
                      CellRules{"Publicacion", "TTTTTTYNTP"}, CellRules{"Emisora", "TTTTTYNP"},
                      CellRules{"Internet", "TTTTYNP"}),
    KindName());

TEST_P(KindListItems, ComeInOrderWithTheirCellRules) {
    const auto [table, expected] = GetParam();
    const KindDef& k = *Kinds::byTable(table);
    QString got;
    for (const ColumnDef* c : k.listItems()) {
        got += QStringLiteral("TYNPMH").at(static_cast<int>(c->listCell()));
        if (c->listCell() == ListCell::Movements) {
            const ColumnDef* durations = k.column(c->durationsColumn);
            ASSERT_TRUE(durations);
            EXPECT_EQ(durations->kind, ValueKind::HashList);
        }
    }
    EXPECT_EQ(got, QString(expected));
    EXPECT_EQ(static_cast<int>(k.listItems().size()), k.chosenFields);
}

TEST(KindDescription, TheRecordingHasNoListItemsOfItsOwn) {
    EXPECT_TRUE(Kinds::byTable("Grabacion")->listItems().empty());
}

TEST(KindDescription, ColumnLookUpFailsLoudlyForAMisspeltName) {
    EXPECT_EQ(&Kinds::column("Internet", "Url"), Kinds::byTable("Internet")->column("URL"));
    EXPECT_THROW(Kinds::column("Compositor", "Nombres"), std::logic_error);
    EXPECT_THROW(Kinds::column("Compositores", "Nombre"), std::logic_error);
}

} // namespace

// The Recording's Select fields and List - Print items name described columns of the kinds it links;
// only the picture is listed without being a filter field.
TEST(KindDescription, TheRecordingsLinkedItemsNameDescribedColumns) {
    const KindDef* recording = Kinds::byTable("Grabacion");
    ASSERT_NE(recording, nullptr);
    ASSERT_EQ(static_cast<int>(recording->linkedItems.size()), recording->chosenFields);
    int filters = 0;
    for (const LinkedItem& item : recording->linkedItems) {
        SCOPED_TRACE(item.listLabel.toStdString());
        const KindDef* kind = Kinds::byTable(item.table);
        ASSERT_NE(kind, nullptr);
        const ColumnDef* column = kind->column(item.column);
        ASSERT_NE(column, nullptr);
        EXPECT_FALSE(item.listLabel.isEmpty());
        EXPECT_EQ(item.filterLabel.isEmpty(), column->kind == ValueKind::Picture);
        filters += item.filterLabel.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(filters, 33);
}
