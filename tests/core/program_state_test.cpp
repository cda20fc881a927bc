#include "support/fixture.h"

#include <limits>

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
        EXPECT_EQ(set->IdCompositor, RecordLink::none());
        EXPECT_EQ(set->IdObra, RecordLink::none());
        EXPECT_EQ(set->IdSoporte, RecordLink::none());
        for (const auto* list : {&set->GrupoOrquesta, &set->GrupoDirector})
            for (const LinkSlot& s : *list)
                EXPECT_EQ(s.link, RecordLink::none());
        for (const LinkSlot& s : set->GrupoInterprete)
            EXPECT_EQ(s.link, RecordLink::none());
        EXPECT_EQ(linkListLength(set->GrupoOrquesta), 0);
        EXPECT_EQ(linkListLength(set->GrupoInterprete), 0);
    }
}

// Every key is a record's, 0 and negative ones too: only a slot without a member ends a list.
TEST(LinkLists, EndAtTheFirstSlotWithoutAMember) {
    std::array<LinkSlot, 11> list;
    EXPECT_EQ(linkListLength(list), 0);
    const std::int64_t keys[] = {
        1, 0, -1, -2, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
        7, 8, 9,  10};
    for (int i = 0; i < 10; ++i)
        list[i].link = RecordLink::to(keys[i]);
    EXPECT_EQ(linkListLength(list), 10); // slot 10 ends the list
    list[3].link = RecordLink::asStored();
    EXPECT_EQ(linkListLength(list), 3);
    list[0].link = RecordLink::none();
    EXPECT_EQ(linkListLength(list), 0);
}

// A Recording row's link field: a whole number names a record, whatever its sign; no value, and a value that
// is no key, name none.
TEST(LinkLists, AStoredLinkFieldNamesTheRecordOfItsNumber) {
    const std::pair<const char*, RecordLink> cases[] = {
        {"12", RecordLink::to(12)},
        {"0", RecordLink::to(0)},
        {"-1", RecordLink::to(-1)},
        {"-9223372036854775808", RecordLink::to(std::numeric_limits<std::int64_t>::min())},
        {"9223372036854775807", RecordLink::to(std::numeric_limits<std::int64_t>::max())},
        {"", RecordLink::none()},
        {"  ", RecordLink::none()},
        {"2.5", RecordLink::none()},
        {"abc", RecordLink::none()},
        {"12x", RecordLink::none()},
    };
    for (const auto& [text, link] : cases)
        EXPECT_EQ(storedLink(text), link) << text;
}

// A Recording row's Composer, Work and Format fields, as other programs and earlier catalogues read and write
// them: a number above 0 names a record, anything else none; no link is written -1, a link left as stored
// (the Show - Edit window's marker) -2.
TEST(LinkLists, TheRecordingsOwnFieldsKeepTheCataloguesFormat) {
    const std::pair<const char*, RecordLink> read[] = {
        {"12", RecordLink::to(12)},
        {"9223372036854775807", RecordLink::to(std::numeric_limits<std::int64_t>::max())},
        {"0", RecordLink::none()},
        {"-1", RecordLink::none()},
        {"-2", RecordLink::none()},
        {"", RecordLink::none()},
        {"2.5", RecordLink::none()},
        {"abc", RecordLink::none()},
    };
    for (const auto& [text, link] : read)
        EXPECT_EQ(storedSingleLink(text), link) << text;
    const std::pair<RecordLink, const char*> written[] = {
        {RecordLink::none(), "-1"},
        {RecordLink::asStored(), "-2"},
        {RecordLink::to(12), "12"},
        {RecordLink::to(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
    };
    for (const auto& [link, text] : written) {
        EXPECT_EQ(singleLinkField(link), text);
        EXPECT_EQ(storedSingleLink(singleLinkField(link)), link.linked() ? link : RecordLink::none());
    }
}

} // namespace
