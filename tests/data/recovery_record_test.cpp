// The record of a recovery ("DataVQ.mdb recovery record") lies beside the catalogue until what the open tells
// of that recovery has been told: its notice, or the refusal that names the pair it kept.
#include "data/recovery.h"
#include "data/system_calls_seam.h"
#include "support/data_fixture.h"
#include "support/recovery.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

using namespace BadCatalogues;
using Recovery::Step;

// Another program that holds the write lock on the file at path from the moment it takes it until it lets it
// go.
class WriteLockHolder {
  public:
    void take(const QString& path) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        db_.reset(raw);
        ASSERT_EQ(sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void release() { db_.close(); }

  private:
    Connection db_;
};

// What each refusal that names a recovery does with its record: kept while the refusal is untold (a start
// stopped there tells it again), then taken away where the refusal told the recovery whole (it found nothing
// sound, set the journal aside, or put the catalogue refused in its place), and kept where it named only the
// pair kept by a recovery an earlier start made (the start that opens the catalogue tells the notice).
TEST(RecoveryRecord, ARefusalTakesTheRecordAwayOnlyOnceToldAndOnlyWhereItToldTheRecoveryWhole) {
    struct Road {
        const char* name;
        std::function<void(const QString&)> make;
        // Another program takes the write lock once the recovery is done, or before a start after one that
        // recovered (not the start that recovers).
        enum class Locked { Never, OnceRecovered, BeforeTheStart } locked;
        bool refusalTellsWhole; // the refusal tells the recovery whole: the record goes once it is told
        bool opensAtLast;       // a start once the other program is gone opens the catalogue
        const char* notice;     // and tells this notice ("": none)
    };
    using Locked = Road::Locked;
    const Road roads[] = {
        {"a damaged catalogue whose journal gives no catalogue either",
         [](const QString& p) {
             addComposers(p, 300, "Ours");
             damageComposers(p);
             withTwoPageJournal(p);
         },
         Locked::Never, true, false, ""},
        {"another file's journal set aside, then the catalogue held by another program",
         journalCases()[1].make, Locked::OnceRecovered, true, true, ""},
        // The refusal is of the catalogue the recovery put in place, and tells that recovery whole.
        {"the catalogue's own journal undone, then the catalogue held by another program",
         journalCases()[0].make, Locked::OnceRecovered, true, true, ""},
        {"the catalogue held by another program after a start that undid its own journal stopped before "
         "telling it",
         [](const QString& p) {
             journalCases()[0].make(p);
             DataLayer recovering;
             ASSERT_EQ(recovering.openCatalogue(QFileInfo(p).absolutePath()), "");
         },
         Locked::BeforeTheStart, false, true, "A recovery was made: "},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        TempCatalogue catalogue;
        ASSERT_NO_FATAL_FAILURE(road.make(catalogue.path()));
        const QString record = recordOf(catalogue.path());
        WriteLockHolder other;

        // The start that recovers (or follows one that did) and is refused: its refusal names the pair kept.
        // Untold, the record stays.
        auto data = std::make_unique<DataLayer>();
        if (road.locked == Locked::BeforeTheStart) other.take(catalogue.path());
        if (road.locked == Locked::OnceRecovered)
            data->db.recoverySeams.reached = [&](Step step) {
                if (step == Step::Done) other.take(catalogue.path());
            };
        const QString refusal = data->openCatalogue(catalogue.folder());
        const KeptPair kept = keptPairBeside(catalogue.folder());
        ASSERT_FALSE(refusal.isEmpty());
        EXPECT_TRUE(refusal.contains(kept.file) && refusal.contains(kept.journal)) << refusal.toStdString();
        EXPECT_TRUE(QFileInfo::exists(record));
        // A start after one stopped before it told: the same refusal, from the record.
        if (road.locked == Locked::Never) {
            data = std::make_unique<DataLayer>();
            EXPECT_EQ(data->openCatalogue(catalogue.folder()), refusal);
        }

        std::vector<Step> reached;
        data->db.recoverySeams.reached = [&](Step step) { reached.push_back(step); };
        std::vector<bool> recordWhileTelling;
        data->db.tellRefusal(refusal, [&](const QString& told) {
            EXPECT_EQ(told, refusal);
            recordWhileTelling.push_back(QFileInfo::exists(record));
        });
        EXPECT_EQ(recordWhileTelling, std::vector<bool>{true});
        const std::vector<Step> toldSteps = {Step::Tell, Step::Told};
        EXPECT_EQ(reached, road.refusalTellsWhole ? toldSteps : std::vector<Step>{});
        EXPECT_EQ(QFileInfo::exists(record), !road.refusalTellsWhole);

        other.release();
        data = std::make_unique<DataLayer>();
        const QString last = data->openCatalogue(catalogue.folder());
        EXPECT_EQ(data->db.isOpen(), road.opensAtLast) << last.toStdString();
        if (*road.notice == '\0')
            EXPECT_EQ(data->db.recoveryNotice(), "");
        else
            EXPECT_TRUE(data->db.recoveryNotice().startsWith(road.notice))
                << data->db.recoveryNotice().toStdString();
        if (road.opensAtLast)
            tell(data->db);
        else
            data->db.tellRefusal(last, [](const QString&) {});
        EXPECT_FALSE(QFileInfo::exists(record));
    }
}

// An open that recovered the catalogue, refused by the first reads of the data forms: the refusal is told
// with the recovery's notice after it, never saying the file was left as it was, and the record goes only
// then.
TEST(RecoveryRecord, ARefusalOfTheFirstReadsAfterARecoveryTellsItsNotice) {
    TempCatalogue catalogue;
    ASSERT_NO_FATAL_FAILURE(journalCases()[0].make(catalogue.path()));
    const QString record = recordOf(catalogue.path());
    QString notice;
    {
        DataLayer data;
        data.db.faultHook = [](const QString& sql) {
            return sql.startsWith("SELECT") ? SQLITE_IOERR_READ : 0;
        };
        const QString refusal = data.openCatalogue(catalogue.folder());
        ASSERT_FALSE(refusal.isEmpty());
        EXPECT_FALSE(data.db.isOpen());
        notice = data.db.recoveryNotice();
        EXPECT_TRUE(notice.startsWith("A recovery was made: ")) << notice.toStdString();
        EXPECT_TRUE(QFileInfo::exists(record));
        std::vector<QString> told;
        data.db.tellRefusal(refusal, [&](const QString& message) {
            EXPECT_TRUE(QFileInfo::exists(record));
            told.push_back(message);
        });
        const QString leftAlone = " The file was left as it was.";
        ASSERT_TRUE(refusal.endsWith(leftAlone)) << refusal.toStdString();
        EXPECT_EQ(told, std::vector<QString>{refusal.chopped(leftAlone.size()) + ' ' + notice});
        EXPECT_FALSE(QFileInfo::exists(record));
    }
    DataLayer data;
    ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
    EXPECT_EQ(data.db.recoveryNotice(), "");
}

// A disk that fails the removal of the record once its notice is told: the record, emptied, tells nothing at
// a later start, which takes it away. One that cannot be emptied either is named to the user with what the
// system said, since a start that finds it tells that recovery again; the close takes it away where the disk
// answers by then.
struct RecordKept {
    static inline std::string record;
    static inline bool emptyingFails = false;
    static const SystemCalls::Table& table() {
        static const SystemCalls::Table calls = [] {
            SystemCalls::Table t = SystemCalls::systemTable();
            t.unlink = [](const char* path) {
                if (path != record) return SystemCalls::systemTable().unlink(path);
                errno = EIO;
                return -1;
            };
            t.open = [](const char* path, int flags, mode_t mode) {
                if (!emptyingFails || path != record || (flags & O_ACCMODE) == O_RDONLY)
                    return SystemCalls::systemTable().open(path, flags, mode);
                errno = EIO;
                return -1;
            };
            return t;
        }();
        return calls;
    }
};

TEST(RecoveryRecord, ARecordTheSystemDoesNotLetGoIsToldNoMoreAsANewRecovery) {
    const struct {
        const char* name;
        bool emptyingFails;
        bool throughTheClose; // the disk fails them until the program has closed the catalogue
        bool toldAgain;       // the next start tells the recovery again
    } cases[] = {
        {"its removal fails, to the end of the run", false, true, false},
        {"its removal and its emptying fail as it is told", true, false, false},
        {"its removal and its emptying fail to the end of the run", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        ASSERT_NO_FATAL_FAILURE(journalCases()[0].make(catalogue.path()));
        const QString record = recordOf(catalogue.path());
        RecordKept::record = QFile::encodeName(record).toStdString();
        RecordKept::emptyingFails = c.emptyingFails;
        QString notice;
        {
            DataLayer data;
            ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
            notice = data.db.recoveryNotice();
            ASSERT_TRUE(notice.startsWith("A recovery was made: ")) << notice.toStdString();
            SystemCalls::replaceTable(RecordKept::table());
            const std::vector<QString> told = tell(data.db);
            const QString notRemoved =
                '"' + record +
                "\", the record of that recovery, could not be removed: the system failed a call on it (the "
                "disk or device that holds it reported an input/output error). Remove it, or the next start "
                "tells that recovery again.";
            const std::vector<QString> expected =
                c.emptyingFails ? std::vector<QString>{notice, notRemoved} : std::vector<QString>{notice};
            EXPECT_EQ(told, expected);
            EXPECT_TRUE(QFileInfo::exists(record));
            if (!c.throughTheClose) SystemCalls::replaceTable(SystemCalls::systemTable());
        }
        SystemCalls::replaceTable(SystemCalls::systemTable());
        DataLayer data;
        ASSERT_EQ(data.openCatalogue(catalogue.folder()), "");
        EXPECT_EQ(data.db.recoveryNotice(), c.toldAgain ? notice : QString());
        tell(data.db);
        EXPECT_FALSE(QFileInfo::exists(record));
    }
}

} // namespace
