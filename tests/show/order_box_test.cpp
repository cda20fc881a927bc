// The order box of every kind's Show - Edit window on a selection of a million records, and the counter of
// the selection beside the others.
#include "show_fixture.h"

#include "data/kinds.h"
#include "support/counter_checks.h"
#include "support/kind_params.h"
#include "support/order_box_checks.h"

#include <map>

namespace {

// Where each kind's order box reads a long number, extended and reduced: at its own size over the backdrop
// beside the counters frame, up to the notes box or the group box (in the Work's extended layout over the
// blank part of the notes caption, short of its text).
const std::map<QString, std::array<OrderBoxRoom, 2>> Rooms = {
    {"Compositor", {}},  {"Obra", {}},        {"Orquesta", {}},   {"Director", {}}, {"Interprete", {}},
    {"Soporte", {}},     {"Instrumento", {}}, {"Agrupacion", {}}, {"Evento", {}},   {"Escenario", {}},
    {"Publicacion", {}}, {"Emisora", {}},     {"Internet", {}},
};

class OrderBoxTest : public ShowTest, public ::testing::WithParamInterface<const ShowKind*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, OrderBoxTest, ::testing::ValuesIn(pointersTo(ShowKinds::all())), KindName());

TEST_P(OrderBoxTest, EveryOrderNumberOfAMillionShowsWhole) {
    const ShowKind& k = *GetParam();
    const KindDef& kind = Kinds::byData(k.group, k.dataIndex);
    ASSERT_TRUE(Rooms.count(k.table)) << k.table.toStdString();
    sql(millionRows(kind.table, kind.schemaKey()));
    restart();
    ctx->clientArea()->show();
    state(k.number).Posicion = 1;
    open(k.number);
    expectFigureMiddleAsBeside(*c<QLabel>(k.number, "LabNumRegSeleccion"),
                               *c<QLabel>(k.number, "LabNumFiltros"));
    expectEveryOrderNumberWhole(
        box(k.number, "TxtOrden"), c<QScrollBar>(k.number, "HScroll"), c<QWidget>(k.number, "Frame1"),
        [&] { clickLabel(k.number, "BtnReducirAmpliar"); }, [&] { return state(k.number).Posicion; },
        Rooms.at(k.table));
    EXPECT_TRUE(state(k.number).MemoRedAmp);
    EXPECT_TRUE(takeMessages().empty());
}

} // namespace
