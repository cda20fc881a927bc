#include "support/fixture.h"

namespace {

class ProgramStateTest : public ContextTest {};

// Opening the catalogue starts the program-wide state afresh.
TEST_F(ProgramStateTest, OpeningTheCatalogueClearsTheFlags) {
    ctx->module1.ErrorBaseDatos = true;
    ctx->module1.SolapasRetenidas = true;
    ctx->db.close();
    ASSERT_EQ(ctx->openCatalogue(catalogue.folder()), "");
    EXPECT_FALSE(ctx->module1.ErrorBaseDatos);
    EXPECT_FALSE(ctx->module1.SolapasRetenidas);
}

TEST_F(ProgramStateTest, LinkSetsStartEmpty) {
    const Module1& m = ctx->module1;
    for (const LinkSet* set : {&m.EnlacesAnadir, &m.EnlacesMostrar}) {
        EXPECT_EQ(set->IdCompositor, -1);
        EXPECT_EQ(set->IdObra, -1);
        EXPECT_EQ(set->IdSoporte, -1);
        for (const LinkSlot& s : set->GrupoOrquesta)
            EXPECT_EQ(s.id, " -1");
        for (const LinkSlot& s : set->GrupoDirector)
            EXPECT_EQ(s.id, "-1");
        for (const LinkSlot& s : set->GrupoInterprete)
            EXPECT_EQ(s.id, "-1");
        EXPECT_EQ(linkListLength(set->GrupoOrquesta), 0);
        EXPECT_EQ(linkListLength(set->GrupoInterprete), 0);
    }
}

TEST(LinkLists, EndAtTheFirstIdOfZeroOrLess) {
    std::array<LinkSlot, 11> list;
    for (auto& s : list)
        s.id = "-1";
    EXPECT_EQ(linkListLength(list), 0);
    for (int i = 0; i < 10; ++i)
        list[i].id = QString::number(i + 1);
    EXPECT_EQ(linkListLength(list), 10); // slot 10 is the end marker
    list[3].id = "-2";
    EXPECT_EQ(linkListLength(list), 3);
    list[0].id = " -1";
    EXPECT_EQ(linkListLength(list), 0);
}

} // namespace
