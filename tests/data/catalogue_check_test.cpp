// The one check of a catalogue under each of its rules: how the size must stand to the pages, and when the
// engine's own check reads every page.
#include "data/catalogue_check.h"
#include "data/sqlite_file.h"
#include "support/another_user.h"
#include "support/bad_catalogues.h"
#include "support/catalogue.h"
#include "support/data_fixture.h"
#include "support/recovery.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>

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

// Each rule of the size, a page either side of where it holds, on the connection with the size the file is
// given (a file whose header keeps its page count and that lacks whole pages the engine itself finds
// damaged; a file in log mode, whose pages since its last merge lie in its log, it does not).
TEST(CatalogueCheck, EachSizeRuleHoldsToThePage) {
    TempCatalogue catalogue;
    addComposers(catalogue.path(), 300, "Ours");
    Connection db;
    ASSERT_EQ(SqliteFile::openAsItLies(catalogue.path(), &db), SQLITE_OK);
    const qint64 page = 4096, pages = QFileInfo(catalogue.path()).size() / page;
    ASSERT_GT(pages, 3);
    const struct {
        const char* name;
        Size size;
        qint64 bytes, mergedPages;
        Check::Kind kind;
    } rows[] = {
        {"exact: every page", Size::Exact, pages * page, 0, Check::Sound},
        {"exact: a page more", Size::Exact, (pages + 1) * page, 0, Check::WrongSize},
        {"exact: a page short", Size::Exact, (pages - 1) * page, 0, Check::WrongSize},
        {"at least: every page", Size::AtLeast, pages * page, 0, Check::Sound},
        {"at least: a page more", Size::AtLeast, (pages + 1) * page, 0, Check::Sound},
        {"at least: a page short", Size::AtLeast, (pages - 1) * page, 0, Check::WrongSize},
        {"log mode: every page, merged so", Size::WholePages, pages * page, pages, Check::Sound},
        {"log mode: one page short of its last merge", Size::WholePages, (pages - 1) * page, pages,
         Check::WrongSize},
        {"log mode: its last merge's pages, the last one in the log", Size::WholePages, (pages - 1) * page,
         pages - 1, Check::Sound},
        {"log mode: a part of a page short", Size::WholePages, pages * page - 1, pages - 1, Check::WrongSize},
        {"log mode: a part of a page more", Size::WholePages, pages * page + 1, pages, Check::WrongSize},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            CatalogueCheck::check(db.get(), row.bytes, {row.size, Engine::WhenLonger, row.mergedPages}).kind,
            row.kind);
    }
}

// A file the system will not let the check look at or open is unreadable, with the system's reason: nothing
// is known of what it holds, so it is never called damaged.
TEST(CatalogueCheck, AFileThatCannotBeLookedAtOrOpenedIsUnreadableWithItsReason) {
    TempCatalogue catalogue;
    const QString loop = QDir(catalogue.folder()).filePath("loop");
    ASSERT_TRUE(QFile::link(loop, loop));
    // A file whose permissions let nobody read it, in a folder anybody may look in.
    const QString closed = QDir(catalogue.folder()).filePath("closed.mdb");
    ASSERT_TRUE(QFile::copy(catalogue.path(), closed));
    ::chmod(QFile::encodeName(catalogue.folder()).constData(), 0755);
    ::chmod(QFile::encodeName(closed).constData(), 0);
    const struct {
        const char* name;
        QString path;
        CatalogueCheck::Fault fault;
        int error;
        bool asAnotherUser = false; // the check is made as a user the permissions bind
    } rows[] = {
        {"a link that leads to itself", loop, {}, ELOOP},
        {"nothing there", QDir(catalogue.folder()).filePath("none"), {}, ENOENT},
        {"a disk that fails as the file is looked at", catalogue.path(),
         [](CatalogueCheck::Call call) { return call == CatalogueCheck::Call::Stat ? EIO : 0; }, EIO},
        {"a file the program may not read", catalogue.path(),
         [](CatalogueCheck::Call call) { return call == CatalogueCheck::Call::Open ? EACCES : 0; }, EACCES},
        // The engine cannot open it: its reason is the system's.
        {"a file the engine may not open", closed, {}, EACCES, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Check found;
        {
            std::optional<AsAnotherUser> user;
            if (row.asAnotherUser && !user.emplace())
                GTEST_SKIP() << "this machine does not let the test act as another user";
            found = CatalogueCheck::check(row.path, {}, row.fault);
        }
        EXPECT_EQ(found.kind, Check::Unreadable);
        EXPECT_EQ(found.error, row.error);
    }
    EXPECT_TRUE(CatalogueCheck::check(catalogue.path()).sound());
}

// The open's refusal of a catalogue its check could not read (after a recovery that found nothing sound) says
// that it cannot be read and why, why the journal was not undone, and names the pair kept: it does not call
// the file damaged nor send the user to a backup.
TEST(CatalogueCheck, TheOpenTellsACatalogueItCannotReadAsUnreadable) {
    const struct {
        int error;
        QString says;
    } rows[] = {
        {EIO,
         "cannot be read: the disk or device that holds it reported an input/output error. Check that disk "
         "and start the program again. The file was left as it was."},
        // This user may read it: the permission refused once is what the system said, not a permission to
        // give.
        {EACCES, "cannot be read: " + SqliteFile::systemReason(EACCES) + '.'},
        {ELOOP, "cannot be read: " + SqliteFile::systemReason(ELOOP) + '.'},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        TempCatalogue catalogue;
        addComposers(catalogue.path(), 300, "Ours");
        ASSERT_NO_FATAL_FAILURE(damageComposers(catalogue.path()));
        withTwoPageJournal(catalogue.path());
        DataLayer data;
        data.db.checkFault = [&row](CatalogueCheck::Call call) {
            return call == CatalogueCheck::Call::Open ? row.error : 0;
        };
        const QString error = data.openCatalogue(catalogue.folder());
        const KeptPair kept = keptPairBeside(catalogue.folder());
        EXPECT_EQ(error, '"' + catalogue.path() + "\" " + row.says + " The journal \"" + catalogue.path() +
                             "-journal\" that lay beside it did not belong to it: undone in a copy of the "
                             "catalogue, the change it held damaged that copy, so it was not undone."
                             " The catalogue and its journal as they were before are kept as \"" +
                             kept.file + "\" and \"" + kept.journal + "\".");
    }
}

} // namespace
