// Every call the open, the recovery, its record and the compaction make can fail once: each call of each kind,
// the program's own and the engine's, is failed in turn at every place it is made. The failure is told as the
// disk's error (never as damage, a journal not the catalogue's, another copy at work or permissions), the
// files are left as they were (or as the recovery leaves them, exact), the recovery is told once (at that
// start or the next), and a later start without the fault ends as a start that met none.
#include "data/compaction.h"
#include "support/data_fixture.h"
#include "support/failing_calls.h"
#include "support/recovery.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

namespace {

using namespace BadCatalogues;
using FailingCalls::By;
using FailingCalls::Kind;

// A small catalogue of the generator at path: a sweep makes thousands of starts.
void smallCatalogue(const QString& path, int seed) {
    QProcess p;
    p.start(QStringLiteral(MAKE_CATALOGUE),
            {"--per-kind", "12", "--seed", QString::number(seed), "--replace", "--quiet", path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A save of the catalogue at path cut short: its journal beside it.
void saveCutShort(const QString& path) {
    killedDuring(path,
                 "UPDATE Compositor SET Notas = Notas || ' more'; UPDATE Obra SET Notas = Notas || ' more'");
}

// What the catalogue at path holds, row by row of every table: a compacted copy holds what it held.
QByteArray contentsOf(const QString& path) {
    sqlite3* db = nullptr;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        const QStringList tables =
            QString::fromUtf8(valueInFile(path, "SELECT group_concat(name, '|') FROM (SELECT name FROM "
                                                "sqlite_master WHERE type = 'table' ORDER BY name)")
                                  .toUtf8())
                .split('|');
        for (const QString& table : tables) {
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY rowid";
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
                hash.addData("unreadable");
                continue;
            }
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const void* bytes = sqlite3_column_blob(st, c);
                    hash.addData(QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(st, c)));
                    hash.addData("|");
                }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return hash.result();
}

// The names and bytes a start leaves in the folder, with the time in the names of the copies kept left out;
// of the catalogue, what it holds where the start compacts it.
std::map<QString, QString> leftIn(const QString& folder, bool compacted = false) {
    std::map<QString, QString> left;
    for (const auto& [name, hash] : folderState(folder)) {
        QString n = name;
        n.replace(QRegularExpression(" before recovery [^/]*$"), " before recovery <when>");
        const QByteArray h =
            compacted && name == "DataVQ.mdb" ? contentsOf(QDir(folder).filePath(name)) : hash;
        left[n] = QString::fromLatin1(h.toHex().left(12));
    }
    for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        left[sub + '/'] = QString();
    return left;
}

QString withoutTimes(QString text, const QString& folder) {
    text.replace(QRegularExpression(" before recovery [0-9-]+ [0-9.]+"), " before recovery <when>");
    return text.replace(folder, "<folder>");
}

// What one start tells: its refusal, or its notices, and a compaction's failure after it.
struct Start {
    bool opened = false;
    std::vector<QString> told;
};

// A start as the program makes it: the catalogue opened and its data forms loaded, what it says told, and
// for the compaction's scene the catalogue compacted as the program closes (with the fault only there).
Start start(const QString& folder, bool compact,
            const std::function<std::unique_ptr<FailingCalls::Fault>()>& fault) {
    Start s;
    std::unique_ptr<FailingCalls::Fault> failing;
    {
        if (!compact) failing = fault();
        DataLayer data;
        const QString refusal = data.openCatalogue(folder);
        s.opened = refusal.isEmpty();
        if (s.opened)
            data.db.tellNotices([&](const QString& notice) { s.told.push_back(notice); });
        else
            data.db.tellRefusal(refusal, [&](const QString& told) { s.told.push_back(told); });
        if (compact && s.opened) {
            failing = fault();
            const CompactResult result = compactCatalogue(data.db);
            if (!result.compacted()) s.told.push_back(compactFailureText(result));
        }
        data.db.close();
    }
    return s;
}

std::string toldBy(const Start& s) {
    QStringList all;
    for (const QString& t : s.told)
        all << t;
    return (s.opened ? "opened; " : "refused; ") + all.join(" | ").toStdString();
}

// A scene: the files a start finds, made once and copied into a folder of each run's own.
struct Scene {
    const char* name;
    std::function<void(const QString& path)> make;
    bool compact = false; // the fault falls on the compaction as the program closes
    // What is done in each run's folder before the start the fault falls on.
    std::function<void(const QString& folder)> before = [](const QString&) {};
};

const Scene& scene(const char* name);

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = {
        {"own",
         [](const QString& p) {
             smallCatalogue(p, 1);
             saveCutShort(p);
         }},
        {"foreign",
         [](const QString& p) {
             smallCatalogue(p, 1);
             QTemporaryDir elsewhere;
             const QString other = QDir(elsewhere.path()).filePath("DataVQ.mdb");
             smallCatalogue(other, 7);
             saveCutShort(other);
             QFile::copy(other + "-journal", p + "-journal");
         }},
        {"record",
         [](const QString& p) {
             smallCatalogue(p, 1);
             saveCutShort(p);
         },
         false,
         // A start that recovered it, stopped before its notice was told: its record names the catalogue
         // in its own folder.
         [](const QString& folder) {
             DataLayer recovering;
             ASSERT_EQ(recovering.openCatalogue(folder), "");
         }},
        // An earlier attempt on the same journal kept its pair, then stopped: no other pair is kept.
        {"earlier",
         [](const QString& p) {
             smallCatalogue(p, 1);
             saveCutShort(p);
             DataLayer stopped;
             stopped.db.recoverySeams.failWrite = [](Recovery::Step step) {
                 return step == Recovery::Step::CopyCatalogue ? EIO : 0;
             };
             ASSERT_NE(stopped.openCatalogue(QFileInfo(p).absolutePath()), "");
             ASSERT_EQ(keptBeside(QFileInfo(p).absolutePath()).size(), 2);
         }},
        {"plain", [](const QString& p) { smallCatalogue(p, 1); }},
        {"compaction", [](const QString& p) { smallCatalogue(p, 1); }, true},
    };
    return all;
}

const Scene& scene(const char* name) {
    for (const Scene& s : scenes())
        if (QLatin1String(s.name) == QLatin1String(name)) return s;
    return scenes().front();
}

// Words that would call a failed call a verdict on the files.
const char* const Verdicts[] = {"damaged", "did not belong",  "another copy", "permissions", "Restore",
                                "restore", "another program", "replaced",     "half-written"};

// The sweep of one scene: every call kind of the program and of the engine failed once at every place.
void sweep(const char* name) {
    const Scene& sc = scene(name);
    QTemporaryDir made;
    const QString original = QDir(made.path()).filePath("DataVQ.mdb");
    ASSERT_NO_FATAL_FAILURE(sc.make(original));

    // Each run in a folder of its own: a recovery's record names its folder.
    QTemporaryDir runs;
    int run = 0;
    auto freshFolder = [&] {
        const QString folder = QDir(runs.path()).filePath(QString::number(++run));
        QDir().mkpath(folder);
        for (const QString& f : QDir(made.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(QDir(made.path()).filePath(f), QDir(folder).filePath(f));
        const QString real = QDir(folder).canonicalPath();
        sc.before(real);
        return real;
    };

    // The start without a fault: what every run must come to.
    const QString reference = freshFolder();
    const std::map<QString, QString> before = leftIn(reference, sc.compact);
    const Start clean = start(reference, sc.compact, [] { return nullptr; });
    ASSERT_TRUE(clean.opened) << (clean.told.empty() ? "" : clean.told.front().toStdString());
    std::vector<QString> cleanTold;
    for (const QString& t : clean.told)
        cleanTold.push_back(withoutTimes(t, reference));
    const std::map<QString, QString> after = leftIn(reference, sc.compact);

    const By makers[] = {By::Program, By::Engine};
    const Kind kinds[] = {Kind::Open,   Kind::Stat,   Kind::Read,  Kind::Write, Kind::Sync,
                          Kind::Rename, Kind::Unlink, Kind::Mkdir, Kind::Owner, Kind::Truncate};
    int runsMade = 0, failedCalls = 0;
    for (const By by : makers) {
        for (const Kind kind : kinds) {
            // The calls of the kind a start makes, counted in a run that fails none.
            int calls = 0;
            {
                const QString folder = freshFolder();
                start(folder, sc.compact, [&] { return std::make_unique<FailingCalls::Fault>(by, kind, 0); });
                calls = FailingCalls::Fault::calls();
                QDir(folder).removeRecursively();
            }
            for (int n = 1; n <= calls; ++n) {
                const std::string where =
                    std::string(by == By::Program ? "the program's " : "the engine's ") +
                    FailingCalls::nameOf(kind) + " call " + std::to_string(n) + " of " +
                    std::to_string(calls);
                SCOPED_TRACE(where);
                // A call the system broke off (EINTR) is made again: the start is the one that met no fault.
                if (by == By::Program) {
                    const QString folder = freshFolder();
                    const Start broken = start(folder, sc.compact, [&] {
                        return std::make_unique<FailingCalls::Fault>(by, kind, n, EINTR);
                    });
                    std::vector<QString> told;
                    for (const QString& t : broken.told)
                        told.push_back(withoutTimes(t, folder));
                    EXPECT_EQ(told, cleanTold) << "broken off";
                    EXPECT_EQ(leftIn(folder, sc.compact), after) << "broken off";
                    QDir(folder).removeRecursively();
                }
                const QString folder = freshFolder();
                const Start faulty = start(
                    folder, sc.compact, [&] { return std::make_unique<FailingCalls::Fault>(by, kind, n); });
                ++runsMade;
                failedCalls += FailingCalls::Fault::failed();
                // Only what the start without a fault tells too (of a journal not the catalogue's) may give a
                // verdict.
                for (QString told : faulty.told) {
                    told = withoutTimes(told, folder);
                    for (const QString& notice : cleanTold)
                        told.remove(notice);
                    for (const char* verdict : Verdicts)
                        EXPECT_FALSE(told.contains(QLatin1String(verdict))) << told.toStdString();
                    // A read the disk failed is a failed read, not the engine's failure to undo the change.
                    if (kind == Kind::Read || kind == Kind::Stat || kind == Kind::Open)
                        EXPECT_FALSE(told.contains(QLatin1String("could not undo"))) << told.toStdString();
                }
                // The catalogue and its journal as they were, or as the start without a fault leaves them
                // (the journal, still there, undone again at the next start).
                const auto pair = [](const std::map<QString, QString>& files) {
                    const auto at = [&](const char* name) {
                        return files.count(name) ? files.at(name) : QString();
                    };
                    return std::pair{at("DataVQ.mdb"), at("DataVQ.mdb-journal")};
                };
                const auto left = pair(leftIn(folder, sc.compact)), was = pair(before), is = pair(after);
                EXPECT_TRUE(left == was || left == is ||
                            (left.first == is.first && left.second == was.second))
                    << toldBy(faulty);
                // A later start without the fault: as the start that met none.
                const Start later = start(folder, sc.compact, [] { return nullptr; });
                EXPECT_TRUE(later.opened) << toldBy(later);
                EXPECT_EQ(leftIn(folder, sc.compact), after)
                    << toldBy(faulty) << "\nlater: " << toldBy(later)
                    << "\nafter the faulty start: " << left.first.toStdString()
                    << "; before it: " << was.first.toStdString();
                // Each notice of the start without a fault (the recovery's) told once, at the faulty start
                // (alone, or after its refusal) or at the later one.
                for (QString notice : cleanTold) {
                    // Up to the copies it names: what follows says what the copies are, which a read the
                    // disk failed may leave untold.
                    const QString named = QStringLiteral(" before recovery <when>\".");
                    if (notice.contains(named)) notice.truncate(notice.indexOf(named) + named.size());
                    int told = 0;
                    for (const Start* s : {&faulty, &later})
                        for (const QString& t : s->told)
                            told += withoutTimes(t, folder).count(notice);
                    EXPECT_EQ(told, 1) << notice.toStdString() << "\nfaulty: " << toldBy(faulty)
                                       << "\nlater: " << toldBy(later);
                }
                QDir(folder).removeRecursively();
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
    EXPECT_GT(runsMade, 0);
    EXPECT_GT(failedCalls, 0);
}

TEST(FailingCalls, OnTheCataloguesOwnJournal) {
    sweep("own");
}
TEST(FailingCalls, OnAJournalNotTheCataloguesOwn) {
    sweep("foreign");
}
TEST(FailingCalls, OnTheRecordOfARecoveryKilledBeforeItsNotice) {
    sweep("record");
}
TEST(FailingCalls, OnTheCataloguesOwnJournalAfterAnAttemptThatKeptItsPair) {
    sweep("earlier");
}
TEST(FailingCalls, OnAPlainOpen) {
    sweep("plain");
}
TEST(FailingCalls, OnTheCompactionAsTheProgramCloses) {
    sweep("compaction");
}

} // namespace
