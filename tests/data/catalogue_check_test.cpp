// The one check of a catalogue under each of its rules: how the size must stand to the pages, and when the
// engine's own check reads every page.
#include "data/catalogue_check.h"
#include "support/bad_catalogues.h"
#include "support/catalogue.h"

namespace {

using namespace BadCatalogues;
using CatalogueCheck::Check;
using CatalogueCheck::Engine;
using CatalogueCheck::Size;

TEST(CatalogueCheck, EachRuleTellsWhatItAsksFor) {
    const CatalogueCheck::Rules exact{Size::Exact, Engine::Always}, atLeast{Size::AtLeast, Engine::Always},
        asOpened{Size::AtLeast, Engine::WhenLonger}, copy{Size::Exact, Engine::WhenLonger};
    struct Row {
        const char* name;
        std::function<void(const QString&)> spoil;
        Check::Kind exact, atLeast, asOpened, copy;
    };
    const Row rows[] = {
        {"sound", [](const QString&) {}, Check::Sound, Check::Sound, Check::Sound, Check::Sound},
        {"a tail of one page", [](const QString& p) { resize(p, 4096); }, Check::WrongSize, Check::Sound,
         Check::Sound, Check::WrongSize},
        {"cut short by one byte", [](const QString& p) { resize(p, -1); }, Check::WrongSize, Check::WrongSize,
         Check::WrongSize, Check::WrongSize},
        // Pages damaged inside a file of the right size are found only where every page is read.
        {"rows out of order", [](const QString& p) { damage(p, Damage::SwappedCells); }, Check::Damaged,
         Check::Damaged, Check::Sound, Check::Sound},
        {"rows out of order, with a tail",
         [](const QString& p) {
             damage(p, Damage::SwappedCells);
             resize(p, 4096);
         },
         Check::WrongSize, Check::Damaged, Check::Damaged, Check::WrongSize},
        {"a table missing", [](const QString& p) { runSql(p, "DROP TABLE Emisora"); }, Check::NotACatalogue,
         Check::NotACatalogue, Check::NotACatalogue, Check::NotACatalogue},
        {"zero bytes", [](const QString& p) { writeFile(p, QByteArray()); }, Check::Empty, Check::Empty,
         Check::Empty, Check::Empty},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempCatalogue catalogue;
        addComposers(catalogue.path(), 40, "Ours");
        row.spoil(catalogue.path());
        EXPECT_EQ(CatalogueCheck::check(catalogue.path(), exact).kind, row.exact);
        EXPECT_EQ(CatalogueCheck::check(catalogue.path(), atLeast).kind, row.atLeast);
        EXPECT_EQ(CatalogueCheck::check(catalogue.path(), asOpened).kind, row.asOpened);
        EXPECT_EQ(CatalogueCheck::check(catalogue.path(), copy).kind, row.copy);
    }
}

} // namespace
