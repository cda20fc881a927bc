// The order box of every kind's Show - Edit window on a selection of a million records.
#include "show_fixture.h"

#include "data/kinds.h"
#include "support/kind_params.h"
#include "support/order_box_checks.h"

namespace {

class OrderBoxTest : public ShowTest, public ::testing::WithParamInterface<const ShowKind*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, OrderBoxTest, ::testing::ValuesIn(pointersTo(ShowKinds::all())), KindName());

TEST_P(OrderBoxTest, EveryOrderNumberOfAMillionShowsWhole) {
    const ShowKind& k = *GetParam();
    const KindDef& kind = Kinds::byData(k.group, k.dataIndex);
    sql(millionRows(kind.table, kind.schemaKey()));
    restart();
    ctx->clientArea()->show();
    state(k.number).Posicion = 1;
    open(k.number);
    expectEveryOrderNumberWhole(
        box(k.number, "TxtOrden"), c<QScrollBar>(k.number, "HScroll"),
        [&] { clickLabel(k.number, "BtnReducirAmpliar"); }, [&] { return state(k.number).Posicion; });
    EXPECT_TRUE(state(k.number).MemoRedAmp);
    EXPECT_TRUE(takeMessages().empty());
}

} // namespace
