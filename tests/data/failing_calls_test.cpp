// Every call the open, the recovery, its record and the compaction make can fail once: each call of each
// kind, the program's own and the engine's, is failed in turn at every place it is made. The failure is told
// as the disk's error (never as damage, a journal not the catalogue's, another copy at work or permissions),
// the files are left as they were (or as the recovery leaves them, exact), the recovery is told once (at that
// start or the next), and a later start without the fault ends as a start that met none.
#include "data/compaction.h"
#include "data/engine_calls.h"
#include "data/read_ahead.h"
#include "data/sqlite_handle.h"
#include "support/data_fixture.h"
#include "support/failing_calls.h"
#include "support/hang_watch.h"
#include "support/recovery.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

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

// The names and bytes a start leaves in the folder, with the time in the names of the copies kept left out
// (each copy counted: a second pair of the same bytes is a second pair); of the catalogue, what it holds
// where the start compacts it.
std::map<QString, QString> leftIn(const QString& folder, bool compacted = false) {
    std::map<QString, QString> left;
    for (const auto& [name, hash] : folderState(folder)) {
        QString n = name;
        n.replace(QRegularExpression(" before recovery [^/]*$"), " before recovery <when>");
        for (int copy = 2; left.count(n); ++copy)
            n = n.section(" #", 0, 0) + " #" + QString::number(copy);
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
            // What it tells: why it was not compacted, or that the disk did not confirm the copy's place.
            if (const QString told = compactFailureText(compactCatalogue(data.db)); !told.isEmpty())
                s.told.push_back(told);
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
const char* const Verdicts[] = {"damaged",      "did not belong",  "another copy",  "permissions",
                                "Restore",      "restore",         "replaced",      "half-written",
                                "did not pass", "another program", "cannot lock it"};

// The errors a call of the kind meets once in the sweep: the disk's (EIO), one broken off (EINTR), the
// memory's (ENOMEM); a write's and a new name's full disk (ENOSPC), a permission refused once (EACCES) where
// it is no answer of the call's (a lock another holds, a look at whether this user may write); and a read or
// a write made for part of what it was asked.
std::vector<int> errorsFor(Kind kind) {
    std::vector<int> errors{EIO, EINTR, ENOMEM};
    switch (kind) {
    case Kind::Read:
        errors.push_back(FailingCalls::Short);
        break;
    case Kind::Write:
        errors.push_back(FailingCalls::Short);
        errors.push_back(ENOSPC);
        break;
    case Kind::Open:
    case Kind::Rename:
    case Kind::Mkdir:
        errors.push_back(ENOSPC);
        errors.push_back(EACCES);
        break;
    case Kind::Sync:
    case Kind::Close:
    case Kind::Truncate:
        errors.push_back(ENOSPC);
        break;
    case Kind::Stat:
    case Kind::Unlink:
    case Kind::List:
    case Kind::Path:
    case Kind::Disk:
        errors.push_back(EACCES);
        break;
    case Kind::Owner:
    case Kind::Access:
    case Kind::Lock:
    case Kind::Mark:
        break;
    }
    return errors;
}

// How many calls of a kind a start makes: while a recovery runs, in the whole open, and in all.
struct Calls {
    int recovery = 0, open = 0, all = 0;
};

// The calls failed, and how: every call of the program's own with each error it may meet; of the engine's,
// every call of a recovery, and, as its calls repeat as each statement locks its file and looks for a journal
// beside it, some spread over the rest of the open and a few over the loading of the data forms after it;
// each failed by the disk (EIO) and then with another error in turn.
std::vector<std::pair<int, int>> trials(By by, Kind kind, const Calls& calls) {
    const std::vector<int> errors = errorsFor(kind);
    std::vector<std::pair<int, int>> tried;
    if (by == By::Program) {
        for (int n = 1; n <= calls.all; ++n)
            for (const int error : errors)
                tried.push_back({n, error});
        return tried;
    }
    std::vector<int> points;
    const auto spread = [&](int from, int to, int count) {
        if (to - from + 1 <= count) {
            for (int n = from; n <= to; ++n)
                points.push_back(n);
            return;
        }
        for (int i = 0; i < count; ++i)
            points.push_back(from + int(qint64(to - from) * i / (count - 1)));
    };
    spread(1, calls.recovery, calls.recovery);
    spread(calls.recovery + 1, calls.open, 16);
    spread(calls.open + 1, calls.all, 6);
    int turn = 0;
    for (const int n : points) {
        tried.push_back({n, EIO});
        tried.push_back({n, errors[1 + size_t(turn++) % (errors.size() - 1)]});
    }
    return tried;
}

QString errorName(int error) {
    return error == FailingCalls::Short ? QStringLiteral("a short transfer")
                                        : QString::fromLatin1(strerrorname_np(error));
}

// What the system said of the error, in the words a sentence tells it with.
bool tellsTheError(const QString& told, int error) {
    auto any = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (told.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
        return false;
    };
    switch (error) {
    case EIO:
        return any({"input/output error"});
    case ENOSPC:
        return any({"full", "room", "No space left"});
    case EACCES:
        return any({"Permission denied", "may not"});
    case ENOMEM:
        return any({"Cannot allocate memory", "out of memory"});
    default:
        return false;
    }
}

// The sweep of one scene: every call kind of the program and of the engine failed once at every place, with
// each error it may meet.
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
    const auto toldIn = [](const Start& s, const QString& folder) {
        std::vector<QString> told;
        for (const QString& t : s.told)
            told.push_back(withoutTimes(t, folder));
        return told;
    };

    // The start without a fault: what every run must come to.
    const QString reference = freshFolder();
    const std::map<QString, QString> before = leftIn(reference, sc.compact);
    const Start clean = start(reference, sc.compact, [] { return nullptr; });
    ASSERT_TRUE(clean.opened) << (clean.told.empty() ? "" : clean.told.front().toStdString());
    const std::vector<QString> cleanTold = toldIn(clean, reference);
    const std::map<QString, QString> after = leftIn(reference, sc.compact);
    // A start after it tells nothing more and leaves the folder so: a faulty start that ends as the start
    // without a fault is followed by no other.
    const Start again = start(reference, sc.compact, [] { return nullptr; });
    ASSERT_TRUE(again.opened) << toldBy(again);
    ASSERT_EQ(leftIn(reference, sc.compact), after) << toldBy(again);

    const By makers[] = {By::Program, By::Engine};
    const Kind kinds[] = {Kind::Open,   Kind::Close,  Kind::Stat,  Kind::Read,  Kind::Write,    Kind::Sync,
                          Kind::Rename, Kind::Unlink, Kind::Mkdir, Kind::Owner, Kind::Truncate, Kind::Access,
                          Kind::Lock,   Kind::Mark,   Kind::Disk,  Kind::Path,  Kind::List};
    int runsMade = 0, failedCalls = 0;
    for (const By by : makers) {
        for (const Kind kind : kinds) {
            // The calls of the kind a start makes, counted in a run that fails none, and those of its open
            // (those of the loading of the data forms after it, many of a kind, are sampled).
            Calls calls;
            {
                const QString folder = freshFolder();
                {
                    const FailingCalls::Fault counting(by, kind, 0);
                    Database db;
                    db.recoverySeams.reached = [&](Recovery::Step step) {
                        if (step == Recovery::Step::Done) calls.recovery = FailingCalls::Fault::calls();
                    };
                    db.open(QDir(folder).filePath("DataVQ.mdb"));
                    calls.open = FailingCalls::Fault::calls();
                }
                QDir(folder).removeRecursively();
            }
            {
                const QString folder = freshFolder();
                start(folder, sc.compact, [&] { return std::make_unique<FailingCalls::Fault>(by, kind, 0); });
                calls.all = FailingCalls::Fault::calls();
                QDir(folder).removeRecursively();
            }
            // The compaction's calls are all its own: every one of its first steps (the lock, the looks, the
            // copy made and opened) is tried, and some spread over the rest (the copy's pages, its check).
            if (sc.compact) calls = {std::min(calls.all, 16), calls.all, calls.all};
            for (const auto& [n, error] : trials(by, kind, calls)) {
                {
                    const std::string where =
                        std::string(by == By::Program ? "the program's " : "the engine's ") +
                        FailingCalls::nameOf(kind) + " call " + std::to_string(n) + " of " +
                        std::to_string(calls.all) + ", " + errorName(error).toStdString();
                    SCOPED_TRACE(where);
                    const QString folder = freshFolder();
                    const Start faulty = start(folder, sc.compact, [&] {
                        return std::make_unique<FailingCalls::Fault>(by, kind, n, error);
                    });
                    ++runsMade;
                    failedCalls += FailingCalls::Fault::failed();
                    const QString failedOn = FailingCalls::Fault::failedOn();
                    const std::vector<QString> told = toldIn(faulty, folder);
                    // A call the system broke off (EINTR) is made again, and a short read or write finished:
                    // nothing failed, and the start is the one that met no fault.
                    if (error == EINTR || error == FailingCalls::Short) {
                        EXPECT_EQ(told, cleanTold);
                        EXPECT_EQ(leftIn(folder, sc.compact), after);
                        QDir(folder).removeRecursively();
                        if (::testing::Test::HasFailure()) return;
                        continue;
                    }
                    // Only what the start without a fault tells too (of a journal not the catalogue's) may
                    // give a verdict. A refusal that tells a recovery never says the file was left as it was.
                    for (QString t : told) {
                        EXPECT_FALSE(t.contains("The file was left as it was.") &&
                                     t.contains("A recovery was made"))
                            << t.toStdString();
                        for (const QString& notice : cleanTold)
                            t.remove(notice);
                        for (const char* verdict : Verdicts)
                            EXPECT_FALSE(t.contains(QLatin1String(verdict))) << t.toStdString();
                        // A read the disk failed is a failed read, not the engine's failure to undo the
                        // change.
                        EXPECT_FALSE(t.contains(QLatin1String("could not undo"))) << t.toStdString();
                    }
                    // A start the failure changed tells the system's error, with the file the call met (a
                    // full disk, the disk).
                    if (told != cleanTold) {
                        const QString all = QStringList(faulty.told.begin(), faulty.told.end()).join(' ');
                        EXPECT_FALSE(failedOn.isEmpty()) << "a call on a file not known";
                        EXPECT_TRUE(tellsTheError(all, error)) << all.toStdString();
                        EXPECT_TRUE(error == ENOSPC || all.contains('"' + failedOn + '"'))
                            << failedOn.toStdString() << " not named: " << all.toStdString();
                    }
                    const std::map<QString, QString> leftNow = leftIn(folder, sc.compact);
                    if (told == cleanTold && leftNow == after) {
                        QDir(folder).removeRecursively();
                        continue;
                    }
                    // The catalogue and its journal as they were, or as the start without a fault leaves them
                    // (the journal, still there, undone again at the next start).
                    const auto pair = [](const std::map<QString, QString>& files) {
                        const auto at = [&](const char* name) {
                            return files.count(name) ? files.at(name) : QString();
                        };
                        return std::pair{at("DataVQ.mdb"), at("DataVQ.mdb-journal")};
                    };
                    const auto left = pair(leftNow), was = pair(before), is = pair(after);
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
                    // Each notice of the start without a fault (the recovery's) told once, at the faulty
                    // start (alone, or after its refusal) or at the later one.
                    for (QString notice : cleanTold) {
                        // Up to the copies it names: what follows says what the copies are, which a read the
                        // disk failed may leave untold.
                        const QString named = QStringLiteral(" before recovery <when>\".");
                        if (notice.contains(named)) notice.truncate(notice.indexOf(named) + named.size());
                        int toldTimes = 0;
                        for (const Start* s : {&faulty, &later})
                            for (const QString& t : s->told)
                                toldTimes += withoutTimes(t, folder).count(notice);
                        EXPECT_EQ(toldTimes, 1) << notice.toStdString() << "\nfaulty: " << toldBy(faulty)
                                                << "\nlater: " << toldBy(later);
                    }
                    QDir(folder).removeRecursively();
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
    }
    EXPECT_GT(runsMade, 0);
    EXPECT_GT(failedCalls, 0);
    ::testing::Test::RecordProperty("runs", runsMade);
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

// An answer of the system's is told at once, never asked for again and again: a lock another copy of the
// program holds (EWOULDBLOCK to the program's own) refuses the start as the catalogue open in that copy;
// locks another program holds (EAGAIN to each of the engine's) are waited for only as long as the engine
// waits, then told. The answer is given far more often than either asks.
TEST(FailingCalls, AnAnswerIsToldAtOnceNotAskedForEver) {
    constexpr int Answers = 10000;
    TempCatalogue catalogue;
    const struct {
        By by;
        int answer;
        const char* told;
    } cases[] = {
        {By::Program, EWOULDBLOCK, "is already open in another copy of the program"},
        {By::Engine, EAGAIN, "is in use by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        const FailingCalls::Fault held(c.by, Kind::Lock, 1, c.answer, Answers);
        DataLayer data;
        const QString refusal = data.openCatalogue(catalogue.folder());
        EXPECT_TRUE(refusal.contains(QLatin1String(c.told))) << refusal.toStdString();
        EXPECT_LT(FailingCalls::Fault::calls(), c.by == By::Program ? 2 : Answers);
    }
}

// A look the system failed is no answer: each of the program's looks gives the system's error, never "nothing
// there", "no mark", "no other program writing" or "this user may write it".
TEST(FailingCalls, ALookTheSystemFailedIsNoAnswer) {
    TempCatalogue catalogue;
    const QString path = catalogue.path();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const struct {
        const char* name;
        Kind kind;
        std::function<int()> error; // the look, and the error it gives
    } looks[] = {
        {"whether anything lies at a path", Kind::Stat,
         [&] {
             int error = 0;
             SqliteFile::exists(path, &error);
             return error;
         }},
        {"the mark of a file named", Kind::Mark,
         [&] {
             int error = 0;
             SqliteFile::markOf(path, &error);
             return error;
         }},
        {"the mark of a file open", Kind::Mark,
         [&] {
             int error = 0;
             SqliteFile::markOf(fd, &error);
             return error;
         }},
        {"the marks of files named", Kind::Open,
         [&] {
             SqliteFile::SystemError failed;
             SqliteFile::marksOf({path}, &failed);
             return failed.file == path ? failed.error : -1;
         }},
        {"another program's write lock", Kind::Lock,
         [&] {
             int error = 0;
             SqliteFile::anotherProgramWrites(fd, &error);
             return error;
         }},
        {"whether the system refuses writes", Kind::Access,
         [&] {
             int error = 0;
             SqliteFile::refusesWrites(fd, &error);
             return error;
         }},
        {"a journal beside it", Kind::Stat,
         [&] { return SqliteFile::journalState(path + "-journal").error; }},
        {"a recovery's work folder beside it", Kind::Stat,
         [&] {
             SqliteFile::SystemError failed;
             Recovery::workLeftBehind(path, &failed);
             return failed.error;
         }},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        const FailingCalls::Fault failing(By::Program, look.kind, 1, EIO);
        EXPECT_EQ(look.error(), EIO);
        EXPECT_TRUE(FailingCalls::Fault::failed());
    }
    ::close(fd);
}

// The program resolves a path's links itself, call by call (so that a call that fails is told with what it
// met): it comes to the place the system's own resolution comes to, through links relative and absolute, a
// ".." after a link (the folder above where the link leads), from the current folder; and, where nothing lies
// at the end, it says so with where.
TEST(FailingCalls, APathIsResolvedAsTheSystemResolvesIt) {
    QTemporaryDir top;
    const QDir at(top.path());
    ASSERT_TRUE(at.mkpath("real/inner"));
    BadCatalogues::writeFile(at.filePath("real/inner/file"), "x");
    ASSERT_EQ(::symlink("real/inner", QFile::encodeName(at.filePath("relative")).constData()), 0);
    ASSERT_TRUE(QFile::link(at.filePath("real/inner"), at.filePath("absolute")));
    ASSERT_EQ(::symlink("relative/../inner/./file", QFile::encodeName(at.filePath("chain")).constData()), 0);
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(top.path()));
    for (const char* path : {"relative/file", "absolute/../inner/file", "chain",
                             "./real//inner/../inner/file", "relative/..", "/"}) {
        SCOPED_TRACE(path);
        char expected[PATH_MAX];
        ASSERT_NE(::realpath(path, expected), nullptr);
        std::string resolved;
        EXPECT_EQ(SystemCalls::realPath(path, &resolved), 0);
        EXPECT_EQ(resolved, expected);
    }
    // Where nothing lies, or links lead round in a ring, it says so with where, and whether that was the
    // path's last name.
    ASSERT_EQ(::symlink("ring-b", QFile::encodeName(at.filePath("ring-a")).constData()), 0);
    ASSERT_EQ(::symlink("ring-a", QFile::encodeName(at.filePath("ring-b")).constData()), 0);
    const QString real = QDir(top.path()).canonicalPath();
    const struct {
        const char* path;
        int error;
        QString met;
        bool itself;
    } failing[] = {
        {"relative/none/file", ENOENT, real + "/real/inner/none", false},
        {"relative/none", ENOENT, real + "/real/inner/none", true},
        {"ring-a", ELOOP, real + "/ring-a", true},
        {"ring-a/file", ELOOP, real + "/ring-a", false},
    };
    // Each resolved in a process of its own, which a watchdog ends where the resolution never ends.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& f : failing) {
        SCOPED_TRACE(f.path);
        const auto resolve = [&] {
            ::alarm(HangWatchMs / 1000);
            std::string resolved, met;
            bool itself = !f.itself;
            errno = 0;
            const int result = SystemCalls::realPath(f.path, &resolved, &met, &itself);
            std::_Exit(result == -1 && errno == f.error && QString::fromStdString(met) == f.met &&
                               itself == f.itself
                           ? 0
                           : 1);
        };
        EXPECT_EXIT(resolve(), ::testing::ExitedWithCode(0), "");
    }
    QDir::setCurrent(cwd);
}

// A call the system failed on the way to the catalogue, as the program resolves the links of its path or as
// the engine opens it, is told with what it met: the link to the catalogue's folder, the folder itself;
// never as the catalogue that cannot be read. One failed on the catalogue itself, reached through the link,
// is the catalogue's, told by its own sentence, never as another file's. The catalogue opens once the disk
// answers.
TEST(FailingCalls, ACallFailedOnTheWayToTheCatalogueIsToldWithWhatItMet) {
    TempCatalogue catalogue;
    QTemporaryDir program;
    const QString linked = QDir(program.path()).filePath("catalogue");
    ASSERT_TRUE(QFile::link(catalogue.folder(), linked));
    const struct {
        const char* name;
        By by;
        Kind kind;
        QString met;
    } cases[] = {
        {"the link to the catalogue's folder, read by the program", By::Program, Kind::Path, linked},
        {"the catalogue's folder, looked at by the program", By::Program, Kind::Stat, catalogue.folder()},
        {"the link to the catalogue's folder, read by the engine", By::Engine, Kind::Path, linked},
        {"the catalogue's folder, looked at by the engine", By::Engine, Kind::Stat, catalogue.folder()},
        {"the catalogue itself, looked at by the program", By::Program, Kind::Stat, catalogue.path()},
    };
    const QString shown = QDir(linked).filePath("DataVQ.mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataLayer data;
        const QByteArray before = fileHash(catalogue.path());
        {
            const FailingCalls::Fault failing(c.by, c.kind, 1, EIO, 1, c.met);
            EXPECT_EQ(
                data.openCatalogue(linked),
                c.met == catalogue.path()
                    ? '"' + shown +
                          "\" cannot be read: the disk or device that holds it reported an input/output "
                          "error. Check that disk and start the program again. The file was left as it "
                          "was."
                    : '"' + shown + "\" cannot be opened: the system failed a call on \"" + c.met +
                          "\" as the catalogue was being opened: the disk or device that holds it "
                          "reported an input/output error. Check the disk that holds it and start the "
                          "program again. The file was left as it was.");
            EXPECT_TRUE(FailingCalls::Fault::failed());
        }
        EXPECT_EQ(fileHash(catalogue.path()), before);
        EXPECT_EQ(data.openCatalogue(linked), "");
    }
}

// What lies beside the catalogue, where a look the system failed would let the engine take it for nothing (a
// log another file left, which it would write into the catalogue; what lies where the journal is written):
// the failed look is told with what it met, nothing is changed, and a start once the disk answers tells what
// lies there.
TEST(FailingCalls, AFailedLookBesideTheCatalogueIsNoNothingThere) {
    const struct {
        const char* name;
        const char* beside;
        std::function<void(const QString& path)> make;
    } cases[] = {
        {"a log left beside it", "-wal",
         [](const QString& p) { BadCatalogues::writeFile(p, QByteArray(4096, 'x')); }},
        {"a folder where its journal is written", "-journal", [](const QString& p) { QDir().mkdir(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempCatalogue catalogue;
        const QString beside = catalogue.path() + c.beside;
        c.make(beside);
        const auto before = folderState(catalogue.folder());
        DataLayer data;
        {
            const FailingCalls::Fault failing(By::Program, Kind::Stat, 1, EIO, 1, beside);
            EXPECT_EQ(
                data.openCatalogue(catalogue.folder()),
                '"' + catalogue.path() + "\" cannot be opened: the system failed a call on \"" + beside +
                    "\" as the catalogue was being opened: the disk or device that holds it reported an "
                    "input/output error. Check the disk that holds it and start the program again. The file "
                    "was left as it was.");
            EXPECT_TRUE(FailingCalls::Fault::failed());
        }
        EXPECT_EQ(folderState(catalogue.folder()), before);
        const QString later = data.openCatalogue(catalogue.folder());
        EXPECT_TRUE(later.startsWith('"' + catalogue.path() + "\" ") && later.contains('"' + beside + '"'))
            << later.toStdString();
        EXPECT_EQ(folderState(catalogue.folder()), before);
    }
}

// What the engine's calls keep for the program to tell: the call the system failed, with the file or folder
// it met (the folder where it opened or flushed a folder), for the work a watch watches: that of its own
// thread, from its start on. An answer of the system's (a lock another program holds, a folder whose file
// system keeps nothing of it to flush) is no failure.
TEST(FailingCalls, TheEnginesFailureIsKeptWithWhatItMetForTheWorkThatMetIt) {
    TempCatalogue catalogue;
    const QString folder = catalogue.folder();
    // A save through the program's layer: the engine makes its journal, and flushes it, its folder, then the
    // catalogue.
    const auto save = [&] {
        sqlite3* raw = nullptr;
        Connection db;
        int rc = sqlite3_open_v2(QFile::encodeName(catalogue.path()).constData(), &raw, SQLITE_OPEN_READWRITE,
                                 ReadAhead::vfsName());
        db.reset(raw);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db.get(), "INSERT INTO Obra (Nombre) VALUES ('Mass')", nullptr, nullptr,
                              nullptr);
        return rc;
    };
    enum class Made { Watched, BeforeTheWatch, OnAnotherThread };
    const struct {
        const char* name;
        Kind kind;
        int error, times;
        QString on;
        Made made;      // when and where the save that meets it is made
        int saved;      // what the save gives
        QString failed; // the file the watch tells of ("": none)
        const char* call = "fdatasync";
    } cases[] = {
        {"the flush of the folder of the journal the engine made", Kind::Sync, EIO, 1, folder, Made::Watched,
         SQLITE_OK, folder},
        {"the open of the folder of the journal the engine made", Kind::Open, EIO, 1, folder, Made::Watched,
         SQLITE_OK, folder, "open"},
        {"a folder whose file system keeps nothing to flush", Kind::Sync, EINVAL, 1, folder, Made::Watched,
         SQLITE_OK, ""},
        {"a folder whose file system does not flush folders", Kind::Sync, ENOTSUP, 1, folder, Made::Watched,
         SQLITE_OK, ""},
        {"a lock another program holds", Kind::Lock, EAGAIN, 1000, catalogue.path(), Made::Watched,
         SQLITE_BUSY, ""},
        {"a failure before the watch", Kind::Sync, EIO, 1, folder, Made::BeforeTheWatch, SQLITE_OK, ""},
        {"a failure on another thread", Kind::Sync, EIO, 1, folder, Made::OnAnotherThread, SQLITE_OK, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int saved = -1;
        EngineCalls::Failure otherThreads;
        std::optional<EngineCalls::Watch> watch;
        {
            const FailingCalls::Fault failing(By::Engine, c.kind, 1, c.error, c.times, c.on);
            if (c.made != Made::BeforeTheWatch) watch.emplace();
            if (c.made == Made::OnAnotherThread) {
                std::thread other([&] {
                    const EngineCalls::Watch own;
                    saved = save();
                    otherThreads = own.failure();
                });
                other.join();
            } else {
                saved = save();
            }
            EXPECT_TRUE(FailingCalls::Fault::failed());
        }
        if (!watch) {
            watch.emplace();
            EXPECT_EQ(save(), SQLITE_OK);
        }
        EXPECT_EQ(saved, c.saved);
        const EngineCalls::Failure told = watch->failure();
        EXPECT_EQ(told.file, c.failed) << told.call.toStdString() << " " << told.error;
        if (!c.failed.isEmpty()) {
            EXPECT_EQ(told.call, c.call);
            EXPECT_EQ(told.error, c.error);
        }
        // The thread whose save met it tells it, with its folder.
        if (c.made == Made::OnAnotherThread) {
            EXPECT_EQ(otherThreads.file, folder);
        }
    }
}

} // namespace
