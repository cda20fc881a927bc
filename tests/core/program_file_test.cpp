// The whole program run as a process on bad, hostile and busy catalogue files.
#include "data/recovery.h"
#include "support/fixture.h"
#include "support/hang_watch.h"
#include "support/immutable.h"
#include "support/recovery.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <iostream>

namespace {

using namespace BadCatalogues;

const QString Title = QStringLiteral("[Tavorindela (1.01 EN), style 16] ");

// The program a user runs, and its twin built for the tests that takes its seams from its environment.
enum class Program { Shipped, Seamed };
const QStringList ProgramNames = {"tavorindela", "tavorindela_seamed"};

// A folder holding a copy of each program, beside which it looks for "DataVQ.mdb".
class ProgramFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new QTemporaryDir;
        for (const Program which : {Program::Shipped, Program::Seamed}) {
            const QString copy = program(which);
            ASSERT_TRUE(
                QFile::copy(which == Program::Shipped ? TAVORINDELA_BINARY : TAVORINDELA_SEAMED, copy));
            QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
        }
        // The programs' picture reader beside them, as it ships: one missing is told as a start's message
        // too.
        const QString reader = QFileInfo(TAVORINDELA_BINARY).absolutePath() + "/picture_reader";
        const QString readerCopy = folder_->filePath("picture_reader");
        ASSERT_TRUE(QFile::copy(reader, readerCopy));
        QFile::setPermissions(readerCopy, QFile::permissions(readerCopy) | QFileDevice::ExeOwner);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { clearCatalogue(); }

    static QString folder() { return folder_->path(); }
    static QString program(Program which = Program::Shipped) {
        return QDir(folder()).filePath(ProgramNames[int(which)]);
    }
    static QString catalogue() { return QDir(folder()).filePath("DataVQ.mdb"); }
    // Everything beside the program but the programs and their picture reader goes: the catalogue, its
    // journal and log, copies kept beside it.
    static void clearCatalogue() {
        for (const QFileInfo& f :
             QDir(folder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (ProgramNames.contains(f.fileName()) || f.fileName() == "picture_reader") continue;
            if (f.isDir() && !f.isSymLink())
                QDir(f.filePath()).removeRecursively();
            else
                QFile::remove(f.filePath());
        }
    }
    // A fresh empty catalogue beside the program.
    static void makeCatalogue() {
        const QString error = Schema::createEmptyDatabase(catalogue());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    void start(QProcess& p, const std::vector<std::pair<QString, QString>>& more = {},
               Program which = Program::Shipped) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVORINDELA_UNATTENDED", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const auto& [name, value] : more)
            env.insert(name, value);
        p.setProcessEnvironment(env);
        p.start(program(which), {});
        ASSERT_TRUE(p.waitForStarted(HangWatchMs));
    }
    // Runs the program to its end; returns what it wrote to standard error.
    QString runToEnd(int* exitCode, const std::vector<std::pair<QString, QString>>& more = {}) {
        QProcess p;
        start(p, more);
        if (!p.waitForFinished(HangWatchMs)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardError());
    }
    // Expects one critical message that names the catalogue, exit status 1 and nothing left behind.
    void expectRefused(const QString& err, int exitCode, const QString& messagePart) {
        EXPECT_EQ(exitCode, 1);
        EXPECT_TRUE(err.contains(Title + '"' + catalogue() + "\" ")) << err.toStdString();
        EXPECT_TRUE(err.contains(messagePart)) << err.toStdString();
        EXPECT_EQ(err.count("style"), 1) << err.toStdString();
        EXPECT_FALSE(err.contains("COMPACT"));
        for (const char* name : {"VQTemp.mdb", "DataVQ.mdb-journal"})
            EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(name))) << name;
    }

    static QTemporaryDir* folder_;
};

QTemporaryDir* ProgramFileTest::folder_ = nullptr;

TEST_F(ProgramFileTest, EachBadFileIsNamedAndLeftByteForByte) {
    for (const Case& c : badFiles()) {
        SCOPED_TRACE(c.name);
        clearCatalogue();
        makeCatalogue();
        c.spoil(catalogue());
        const QByteArray before = fileHash(catalogue());
        const auto folderBefore = folderState(folder(), ProgramNames);
        int exitCode = -1;
        const QString err = runToEnd(&exitCode);
        expectRefused(err, exitCode, c.messagePart);
        EXPECT_EQ(fileHash(catalogue()), before);
        EXPECT_EQ(folderState(folder(), ProgramNames), folderBefore);
    }
}

TEST_F(ProgramFileTest, WhatIsNoFileIsNamedForWhatItIs) {
    for (const Case& c : notFiles()) {
        SCOPED_TRACE(c.name);
        clearCatalogue();
        c.spoil(catalogue());
        int exitCode = -1;
        const QString err = runToEnd(&exitCode);
        expectRefused(err, exitCode, c.messagePart);
        EXPECT_FALSE(err.contains("Not Found"));
        EXPECT_TRUE(somethingAt(catalogue()));
    }
}

// The stock sqlite3 shell with a transaction open on a file: another program writing to it.
class ShellHolding {
  public:
    ShellHolding(const QString& path, const QString& sql) {
        const QString shell = QStandardPaths::findExecutable("sqlite3");
        EXPECT_FALSE(shell.isEmpty());
        shell_.start(shell, {path});
        EXPECT_TRUE(shell_.waitForStarted(HangWatchMs));
        shell_.write((sql + ";\nSELECT 'held';\n").toUtf8());
        QElapsedTimer waited;
        waited.start();
        while (!out_.contains("held") && waited.elapsed() < HangWatchMs) {
            shell_.waitForReadyRead(100);
            out_ += shell_.readAllStandardOutput();
        }
        EXPECT_TRUE(out_.contains("held")) << shell_.readAllStandardError().toStdString();
    }
    ~ShellHolding() {
        shell_.write("ROLLBACK;\n.quit\n");
        shell_.closeWriteChannel();
        shell_.waitForFinished();
    }

  private:
    QProcess shell_;
    QByteArray out_;
};

// A sound catalogue another program is writing: the program says it is in use (not damaged, which would
// send the user to an older copy) and touches nothing, the other program's journal included.
TEST_F(ProgramFileTest, ACatalogueAnotherProgramIsWritingIsInUse) {
    for (const char* held :
         {"BEGIN EXCLUSIVE",
          "PRAGMA cache_size=2; BEGIN; UPDATE Compositor SET Notas = hex(randomblob(30000))"}) {
        SCOPED_TRACE(held);
        clearCatalogue();
        makeCatalogue();
        addComposers(catalogue(), 20, "Ours");
        ShellHolding other(catalogue(), held);
        const auto folderBefore = folderState(folder(), ProgramNames);
        int exitCode = -1;
        const QString err = runToEnd(&exitCode);
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(err.count("style"), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(Title + '"' + catalogue() +
                                 "\" is in use by another program, which is changing it or keeps it locked. "
                                 "Close that program and start this one again. The file was left as it was."))
            << err.toStdString();
        EXPECT_EQ(folderState(folder(), ProgramNames), folderBefore);
    }
}

// Another file's journal beside the catalogue: the program keeps the catalogue and the journal as they
// were and lets the journal be rolled back. A catalogue that comes out of it sound (it has become the other
// file) stays so, and the user is told where the earlier one is kept; one that comes out damaged is put back
// as it was, and the user is told that the journal did not belong to it. Either way the program goes on.
TEST_F(ProgramFileTest, AnotherFilesJournalBesideTheCatalogueLosesNothing) {
    struct JournalCase {
        const char* name;
        std::function<void()> spoil;
        bool putBack;
    };
    const std::vector<JournalCase> cases = {
        {"one that turns the catalogue into the other file",
         [] {
             makeCatalogue();
             addComposers(catalogue(), 3000, "Ours");
             QTemporaryDir elsewhere;
             const QString other = QDir(elsewhere.path()).filePath("other.mdb");
             ASSERT_EQ(Schema::createEmptyDatabase(other), "");
             addComposers(other, 2000, "Other");
             killedDuring(other, "UPDATE Compositor SET Notas = hex(randomblob(100))");
             ASSERT_TRUE(QFile::copy(other + "-journal", catalogue() + "-journal"));
         },
         false},
        {"one that damages it", [] { withForeignJournal(catalogue()); }, true},
    };
    for (const JournalCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearCatalogue();
        ASSERT_NO_FATAL_FAILURE(c.spoil());
        const QByteArray file = fileHash(catalogue()), journal = fileHash(catalogue() + "-journal");

        QProcess p;
        start(p);
        QString err;
        QElapsedTimer waited;
        waited.start();
        while (!err.contains("style 48") && p.state() == QProcess::Running &&
               waited.elapsed() < HangWatchMs) {
            p.waitForReadyRead(100);
            err += QString::fromUtf8(p.readAllStandardError());
        }
        EXPECT_EQ(p.state(), QProcess::Running) << err.toStdString(); // it goes on
        p.kill();
        p.waitForFinished();
        err += QString::fromUtf8(p.readAllStandardError());

        const QStringList kept = keptBeside(folder());
        ASSERT_EQ(kept.size(), 2) << err.toStdString();
        const QString keptFile = QDir(folder()).filePath(kept[0]),
                      keptJournal = QDir(folder()).filePath(kept[1]);
        EXPECT_EQ(fileHash(keptFile), file);
        EXPECT_EQ(fileHash(keptJournal), journal);
        EXPECT_FALSE(QFile::exists(catalogue() + "-journal"));
        EXPECT_EQ(integrityCheck(catalogue()), "ok");
        EXPECT_EQ(fileHash(catalogue()) == file, c.putBack);
        const QString told =
            c.putBack ? "[Tavorindela (1.01 EN), style 48] The journal \"" + catalogue() +
                            "-journal\" that lay beside \"" + catalogue() +
                            "\" did not belong to it: undone in a copy of the catalogue, the change it held "
                            "damaged that copy, so it was not undone in the catalogue itself. The catalogue "
                            "was left as it was. The journal is set aside as \"" +
                            keptJournal + "\", and a copy of the catalogue as it was is kept as \"" +
                            keptFile + "\"."
                      : "[Tavorindela (1.01 EN), style 48] A recovery was made: \"" + catalogue() + '"';
        EXPECT_TRUE(err.contains(told)) << err.toStdString();
        EXPECT_TRUE(err.contains(keptFile)) << err.toStdString();
        EXPECT_TRUE(err.contains(keptJournal)) << err.toStdString();
        EXPECT_EQ(err.count("style"), 1) << err.toStdString();
    }
}

// The corners of a start on a catalogue with a journal beside it, or marked, told as they are by the real
// program: a mark named with what takes it away, a journal header no catalogue could have set aside with the
// catalogue opened (never a demand for room no disk has), and a catalogue refused after a sound recovery
// without advice to put back the half-written copy alone.
TEST_F(ProgramFileTest, TheCornersOfAStartAreToldAsTheyAre) {
    struct Corner {
        const char* name;
        std::function<void()> spoil;
        int mark; // set on the catalogue for the run (0: none)
        bool opens;
        QStringList told, notTold;
    };
    const std::vector<Corner> corners = {
        {"an append-only catalogue",
         [] { makeCatalogue(); },
         FS_APPEND_FL,
         false,
         {"\" cannot be written: it is marked append-only, so the system lets nothing in it be changed, only "
          "more "
          "be added at its end. Remove that mark (chattr -a, as the administrator) and start the program "
          "again."},
         {"permissions"}},
        {"an immutable catalogue with a journal of its own",
         [] {
             makeCatalogue();
             addComposers(catalogue(), 3000, "Ours");
             killedDuring(catalogue(), "UPDATE Compositor SET Notas = hex(randomblob(300))");
         },
         FS_IMMUTABLE_FL,
         false,
         {"\" cannot be opened: beside it lies \"" + catalogue() +
          "-journal\", the journal of a change that was not finished, and \"" + catalogue() +
          "\" is marked immutable, so the system allows no change to it and that change cannot be undone "
          "safely. Remove that mark (chattr -i, as the administrator)"},
         {"Operation not permitted"}},
        {"a journal header of 0x7FFFFFFF pages of 64 KiB",
         [] {
             makeCatalogue();
             addComposers(catalogue(), 300, "Ours");
             writeJournalHeader(catalogue(), 0x7FFFFFFF, 512, 65536);
         },
         0,
         true,
         {"[Tavorindela (1.01 EN), style 48] The journal \"" + catalogue() + "-journal\" that lay beside \"" +
          catalogue() +
          "\" did not belong to it: its header describes a file of 128 TB, more than the whole disk that "
          "holds "
          "the catalogue can hold, so it was not undone. The catalogue was left as it was."},
         {"too full", "style 16"}},
        {"the journal of a new file's first change beside a sound catalogue",
         [] {
             makeCatalogue();
             addComposers(catalogue(), 300, "Ours");
             writeJournalHeader(catalogue(), 0, 512, 4096);
         },
         0,
         true,
         {"[Tavorindela (1.01 EN), style 48] The journal \"" + catalogue() + "-journal\" that lay beside \"" +
          catalogue() +
          "\" did not belong to it: its header would leave the catalogue with no pages at all, empty, so it "
          "was "
          "not undone. The catalogue was left as it was."},
         {"cannot be read", "style 16"}},
        {"a catalogue lacking a table, with a journal of its own",
         [] {
             makeCatalogue();
             runSql(catalogue(), "DROP TABLE Emisora");
             addComposers(catalogue(), 3000, "Ours");
             killedDuring(catalogue(), "UPDATE Compositor SET Notas = hex(randomblob(300))");
         },
         0,
         false,
         {"\" is not a complete catalogue database: it lacks table Emisora.",
          "The recovery is not the cause: put back together, those two copies give this same catalogue "
          "again, "
          "and the copy of the catalogue alone is the file as the unfinished change left it. Restore the "
          "catalogue from a backup."},
         {"first: it is the catalogue as it was before the recovery"}},
    };
    QStringList notMarked;
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.name);
        clearCatalogue();
        ASSERT_NO_FATAL_FAILURE(c.spoil());
        std::unique_ptr<Immutable> mark;
        if (c.mark) {
            mark = std::make_unique<Immutable>(catalogue(), c.mark);
            // Where the machine does not let the test mark a file, only the cases of a mark are left out.
            if (!*mark) {
                notMarked << c.name;
                continue;
            }
        }
        const QByteArray before = fileHash(catalogue());
        QProcess p;
        start(p);
        QString err;
        QElapsedTimer waited;
        waited.start();
        while (!err.contains("style") && p.state() == QProcess::Running && waited.elapsed() < HangWatchMs) {
            p.waitForReadyRead(100);
            err += QString::fromUtf8(p.readAllStandardError());
        }
        // A refusal ends the program once its message is told; an open goes on.
        if (c.opens) {
            EXPECT_EQ(p.state(), QProcess::Running) << err.toStdString();
        } else {
            if (p.state() != QProcess::NotRunning) {
                EXPECT_TRUE(p.waitForFinished(HangWatchMs)) << err.toStdString();
            }
            EXPECT_EQ(p.exitCode(), 1);
        }
        p.kill();
        p.waitForFinished();
        err += QString::fromUtf8(p.readAllStandardError());
        mark.reset();
        EXPECT_EQ(err.count("style"), 1) << err.toStdString();
        for (const QString& part : c.told)
            EXPECT_TRUE(err.contains(part)) << part.toStdString() << "\n" << err.toStdString();
        for (const QString& part : c.notTold)
            EXPECT_FALSE(err.contains(part)) << part.toStdString() << "\n" << err.toStdString();
        if (c.opens) {
            EXPECT_EQ(fileHash(catalogue()), before);
            EXPECT_FALSE(QFileInfo::exists(catalogue() + "-journal"));
        }
    }
    if (!notMarked.isEmpty())
        std::cout << "[ SKIPPED  ] this machine does not let the test mark a file: "
                  << notMarked.join("; ").toStdString() << '\n';
}

// The program killed at each step of a recovery, the telling of its notice included, then started again: the
// next start finds the catalogue and its journal as they were (or the recovery whole) and makes the recovery
// again from the start, or finds the record of the recovery made. It tells one notice, naming the pair kept,
// with the outcome as it was (the catalogue's own journal undone, even one that changed nothing; another
// file's set aside), and ends with the catalogue sound and as the journal leaves it, one pair of copies kept
// as they were before the first attempt, and never a damaged file opened.
bool holdsFileLock(qint64 pid);

TEST_F(ProgramFileTest, ARecoveryKilledAtAnyStepIsToldWholeAtTheNextStart) {
    const QString journalPath = catalogue() + "-journal";
    const QString work = catalogue() + " being recovered";
    const QString record = recordOf(catalogue());
    for (const JournalCase& c : journalCases()) {
        // The catalogue and its journal, and what the catalogue must become: made once, put back each time.
        clearCatalogue();
        ASSERT_NO_FATAL_FAILURE(c.make(catalogue()));
        QTemporaryDir made;
        const QString file = QDir(made.path()).filePath("DataVQ.mdb");
        ASSERT_TRUE(QFile::copy(catalogue(), file));
        ASSERT_TRUE(QFile::copy(journalPath, file + "-journal"));
        const QByteArray fileBefore = fileHash(file), journalBefore = fileHash(file + "-journal");
        const QByteArray after = c.foreign ? fileBefore : undoneElsewhere(file);
        const QString outcome = c.foreign
                                    ? "style 48] The journal \"" + journalPath + "\" that lay beside \"" +
                                          catalogue() + "\" did not belong to it"
                                    : "style 48] A recovery was made: \"" + catalogue() + '"';
        // Waits, at most the hang watch, until done says so or the process ends.
        auto readUntil = [](QProcess& p, QString& err, const std::function<bool()>& done) {
            QElapsedTimer waited;
            waited.start();
            while (p.state() == QProcess::Running && !done() && waited.elapsed() < HangWatchMs) {
                p.waitForReadyRead(50);
                err += QString::fromUtf8(p.readAllStandardError());
            }
        };
        for (int k = 0; k < Recovery::StepCount; ++k) {
            SCOPED_TRACE(std::string(c.name) + ", killed at step " + std::to_string(k));
            clearCatalogue();
            ASSERT_TRUE(QFile::copy(file, catalogue()));
            ASSERT_TRUE(QFile::copy(file + "-journal", journalPath));

            // Killed at step k. A step the road does not take lets the program go on: it tells the notice
            // itself, and its record goes once told.
            const bool onTheRoad =
                !(c.foreign && (k == int(Recovery::Step::Flush) || k == int(Recovery::Step::Replace)));
            QProcess killed;
            start(killed, {{"TAVORINDELA_STOP_RECOVERY_AT", QString::number(k)}}, Program::Seamed);
            QString err;
            readUntil(killed, err,
                      [&] { return !onTheRoad && err.contains("style") && !QFileInfo::exists(record); });
            EXPECT_EQ(killed.state() == QProcess::NotRunning && killed.exitStatus() == QProcess::CrashExit,
                      onTheRoad)
                << err.toStdString();
            killed.kill();
            killed.waitForFinished();
            err += QString::fromUtf8(killed.readAllStandardError());
            EXPECT_FALSE(err.contains("style 16")) << err.toStdString();
            EXPECT_EQ(err.count("style"), onTheRoad ? int(k == int(Recovery::Step::Told)) : 1)
                << err.toStdString();

            // The next start, left to run until it has told what it tells and its catalogue is open.
            QProcess next;
            start(next);
            err.clear();
            readUntil(next, err, [&] {
                return holdsFileLock(next.processId()) && !QFileInfo::exists(journalPath) &&
                       !QFileInfo::exists(work) && !QFileInfo::exists(record) &&
                       (!onTheRoad || err.contains("style"));
            });
            EXPECT_EQ(next.state(), QProcess::Running) << err.toStdString();
            next.kill();
            next.waitForFinished();
            err += QString::fromUtf8(next.readAllStandardError());
            EXPECT_FALSE(err.contains("style 16")) << err.toStdString();
            const QStringList kept = keptBeside(folder());
            ASSERT_EQ(kept.size(), 2) << kept.join(", ").toStdString();
            if (onTheRoad) {
                EXPECT_EQ(err.count("style"), 1) << err.toStdString();
                EXPECT_TRUE(err.contains(outcome)) << err.toStdString();
                for (const QString& name : kept)
                    EXPECT_TRUE(err.contains(QDir(folder()).filePath(name))) << err.toStdString();
            } else {
                EXPECT_FALSE(err.contains("style")) << err.toStdString();
            }

            EXPECT_EQ(fileHash(catalogue()), after);
            EXPECT_EQ(integrityCheck(catalogue()), "ok");
            EXPECT_FALSE(QFileInfo::exists(journalPath));
            EXPECT_FALSE(QFileInfo::exists(work));
            EXPECT_FALSE(QFileInfo::exists(record));
            EXPECT_EQ(fileHash(QDir(folder()).filePath(kept[0])), fileBefore);
            EXPECT_EQ(fileHash(QDir(folder()).filePath(kept[1])), journalBefore);
        }
    }
}

// Each road an open with a journal beside the catalogue takes (the catalogue's own journal undone, another
// file's set aside, and a damaged catalogue whose journal gives no catalogue either, refused), killed at each
// step of its recovery, and the starts after it killed as each begins to tell what it found and once it has
// told it: until a start has told the pair kept and gone on, each start that tells anything names that pair.
TEST_F(ProgramFileTest, EveryStartUntilThePairIsToldNamesIt) {
    const QString journalPath = catalogue() + "-journal";
    const QString work = catalogue() + " being recovered";
    const QString record = recordOf(catalogue());
    struct Road {
        const char* name;
        std::function<void(const QString&)> make;
        bool opens;
    };
    const std::vector<Road> roads = {
        {journalCases()[0].name, journalCases()[0].make, true},
        {journalCases()[1].name, journalCases()[1].make, true},
        {"a damaged catalogue whose journal gives no catalogue either",
         [](const QString& p) {
             Schema::createEmptyDatabase(p);
             addComposers(p, 300, "Ours");
             damageComposers(p);
             withTwoPageJournal(p);
         },
         false},
    };
    // One start, left to run until it ends (killed at its stop, or refusing the catalogue) or has opened the
    // catalogue and told what it tells (nothing of a recovery is left beside it then): what it wrote, and
    // whether it was killed at its stop.
    struct Start {
        QString told;
        bool killedAtStop = false;
    };
    auto run = [&](std::optional<Recovery::Step> stop) {
        QProcess p;
        if (stop)
            start(p, {{"TAVORINDELA_STOP_RECOVERY_AT", QString::number(int(*stop))}}, Program::Seamed);
        else
            start(p);
        Start s;
        QElapsedTimer waited;
        waited.start();
        while (p.state() == QProcess::Running && waited.elapsed() < HangWatchMs &&
               !(holdsFileLock(p.processId()) && !QFileInfo::exists(journalPath) &&
                 !QFileInfo::exists(work) && !QFileInfo::exists(record))) {
            p.waitForReadyRead(50);
            s.told += QString::fromUtf8(p.readAllStandardError());
        }
        s.killedAtStop = p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::CrashExit;
        p.kill();
        p.waitForFinished();
        s.told += QString::fromUtf8(p.readAllStandardError());
        return s;
    };
    for (const Road& road : roads) {
        clearCatalogue();
        QTemporaryDir made;
        const QString file = QDir(made.path()).filePath("DataVQ.mdb");
        ASSERT_NO_FATAL_FAILURE(road.make(file));
        for (int k = 0; k < Recovery::StepCount; ++k) {
            SCOPED_TRACE(std::string(road.name) + ", killed at step " + std::to_string(k));
            clearCatalogue();
            ASSERT_TRUE(QFile::copy(file, catalogue()));
            ASSERT_TRUE(QFile::copy(file + "-journal", journalPath));
            // The first start killed at step k; the next two as they begin to tell and once they have told;
            // the last one as a user runs it.
            const std::vector<std::optional<Recovery::Step>> stops = {Recovery::Step(k), Recovery::Step::Tell,
                                                                      Recovery::Step::Told, std::nullopt};
            bool owed = true; // the pair is still to be told
            QString all;
            for (size_t i = 0; i < stops.size(); ++i) {
                SCOPED_TRACE("start " + std::to_string(i + 1));
                const Start s = run(stops[i]);
                all += s.told;
                EXPECT_FALSE(s.told.contains("style 16") && road.opens) << s.told.toStdString();
                const QStringList kept = keptBeside(folder());
                bool named = s.told.contains("style") && kept.size() == 2;
                for (const QString& name : kept)
                    named = named && s.told.contains(QDir(folder()).filePath(name));
                // A start that tells something while the pair is owed names it.
                if (owed && s.told.contains("style")) {
                    EXPECT_TRUE(named) << s.told.toStdString();
                }
                // A start killed at its stop before it told leaves the pair owed, and so does one killed
                // once it told (its record then still lies beside the catalogue).
                if (named && !s.killedAtStop) owed = false;
                if (s.killedAtStop) {
                    EXPECT_TRUE(QFileInfo::exists(record) || QFileInfo::exists(journalPath));
                }
            }
            EXPECT_FALSE(owed) << all.toStdString();
            const QStringList kept = keptBeside(folder());
            ASSERT_EQ(kept.size(), 2) << kept.join(", ").toStdString() << "\n" << all.toStdString();
            EXPECT_EQ(fileHash(QDir(folder()).filePath(kept[0])), fileHash(file));
            EXPECT_EQ(fileHash(QDir(folder()).filePath(kept[1])), fileHash(file + "-journal"));
            EXPECT_FALSE(QFileInfo::exists(journalPath));
            EXPECT_FALSE(QFileInfo::exists(work));
            EXPECT_FALSE(QFileInfo::exists(record));
        }
    }
}

// A damaged catalogue whose journal gives no catalogue either: a start killed once the journal is set aside
// leaves the pair it kept and its work folder. The next start still names the pair, and takes the folder
// away.
TEST_F(ProgramFileTest, ADamagedCatalogueKilledAfterItsJournalWentStillNamesThePair) {
    const QString work = catalogue() + " being recovered";
    for (const Recovery::Step step : {Recovery::Step::RemoveWork, Recovery::Step::Done}) {
        SCOPED_TRACE(int(step));
        clearCatalogue();
        makeCatalogue();
        addComposers(catalogue(), 300, "Ours");
        ASSERT_NO_FATAL_FAILURE(damageComposers(catalogue()));
        withTwoPageJournal(catalogue());
        QProcess killed;
        start(killed, {{"TAVORINDELA_STOP_RECOVERY_AT", QString::number(int(step))}}, Program::Seamed);
        EXPECT_TRUE(killed.waitForFinished(HangWatchMs));
        EXPECT_EQ(killed.exitStatus(), QProcess::CrashExit);
        ASSERT_FALSE(QFileInfo::exists(catalogue() + "-journal"));

        int exitCode = -1;
        const QString err = runToEnd(&exitCode);
        EXPECT_EQ(exitCode, 1);
        EXPECT_TRUE(err.contains('"' + catalogue() + "\" is damaged")) << err.toStdString();
        const QStringList kept = keptBeside(folder());
        ASSERT_EQ(kept.size(), 2) << kept.join(", ").toStdString();
        for (const QString& name : kept)
            EXPECT_TRUE(err.contains(QDir(folder()).filePath(name))) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(work));
        EXPECT_FALSE(QFileInfo::exists(recordOf(catalogue())));
    }
}

// A file system that cannot lock lets two copies of the program start on one journal at once: the second,
// finding the first's recovery under way, says so and ends, touching nothing; once the first is gone (killed
// mid-way), a third start takes its work folder away and recovers.
TEST_F(ProgramFileTest, ASecondCopyFindingARecoveryUnderWaySaysSo) {
    const QString journalPath = catalogue() + "-journal";
    const QString work = catalogue() + " being recovered";
    ASSERT_NO_FATAL_FAILURE(journalCases()[0].make(catalogue()));
    const QByteArray after = undoneElsewhere(catalogue());
    const std::vector<std::pair<QString, QString>> noLocks = {
        {"TAVORINDELA_LOCK_FAULT", QString::number(ENOLCK)}};

    // The first stands still in the middle of its recovery.
    QProcess first;
    start(first,
          {noLocks[0], {"TAVORINDELA_PAUSE_RECOVERY_AT", QString::number(int(Recovery::Step::RollBack))}},
          Program::Seamed);
    QElapsedTimer waited;
    waited.start();
    auto stopped = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(first.processId()));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
    };
    while (!stopped() && first.state() == QProcess::Running && waited.elapsed() < HangWatchMs)
        QThread::msleep(20);
    ASSERT_TRUE(stopped()) << first.readAllStandardError().toStdString();
    const auto workBefore = folderState(work);
    const auto folderBefore = folderState(folder(), ProgramNames);

    QProcess second;
    start(second, noLocks, Program::Seamed);
    EXPECT_TRUE(second.waitForFinished(HangWatchMs));
    const QString err = QString::fromUtf8(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(err.count("style"), 1) << err.toStdString();
    EXPECT_TRUE(
        err.contains(Title + '"' + catalogue() + "\" cannot be opened now: beside it lies \"" + journalPath +
                     "\", the journal of a change that was not finished, and another copy of the program "
                     "is undoing that change at this moment (its work is in \"" +
                     work + "\")."))
        << err.toStdString();
    EXPECT_FALSE(err.contains("in the way")) << err.toStdString();
    EXPECT_EQ(folderState(work), workBefore);
    EXPECT_EQ(folderState(folder(), ProgramNames), folderBefore);

    first.kill();
    first.waitForFinished();
    QProcess third;
    start(third, noLocks, Program::Seamed);
    QString told;
    waited.restart();
    while (!told.contains("style") && third.state() == QProcess::Running && waited.elapsed() < HangWatchMs) {
        third.waitForReadyRead(50);
        told += QString::fromUtf8(third.readAllStandardError());
    }
    EXPECT_EQ(third.state(), QProcess::Running) << told.toStdString();
    third.kill();
    third.waitForFinished();
    EXPECT_TRUE(told.contains("style 48] A recovery was made")) << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_FALSE(QFileInfo::exists(journalPath));
    EXPECT_EQ(fileHash(catalogue()), after);
}

// Whether the process holds an exclusive flock() (on the catalogue, the only file it locks so).
bool holdsFileLock(qint64 pid) {
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QByteArray pidText = ' ' + QByteArray::number(pid) + ' ';
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (line.contains("FLOCK") && line.contains("WRITE") && line.contains(pidText)) return true;
    return false;
}

TEST_F(ProgramFileTest, ASecondCopyOnTheSameCatalogueSaysSoAndEnds) {
    makeCatalogue();
    QProcess first;
    start(first);
    QElapsedTimer waited;
    waited.start();
    while (!holdsFileLock(first.processId()) && waited.elapsed() < HangWatchMs)
        QThread::msleep(20);
    ASSERT_TRUE(holdsFileLock(first.processId())) << first.readAllStandardError().toStdString();
    const QByteArray before = fileHash(catalogue());

    int exitCode = -1;
    const QString err = runToEnd(&exitCode);
    expectRefused(
        err, exitCode,
        "is already open in another copy of the program. A catalogue is used by one copy at a time: "
        "this copy ends without touching it.");
    EXPECT_EQ(fileHash(catalogue()), before);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

// The program a user runs honours none of the tests' seams, whatever its environment holds: its recovery runs
// through the steps where the seamed program dies or stands still, and a second copy is kept out though the
// lock is told to fail.
TEST_F(ProgramFileTest, TheProgramAUserRunsHonoursNoTestSeam) {
    ASSERT_NO_FATAL_FAILURE(journalCases()[0].make(catalogue()));
    const QByteArray after = undoneElsewhere(catalogue());
    const QString step = QString::number(int(Recovery::Step::RollBack));
    const std::vector<std::pair<QString, QString>> seams = {
        {"TAVORINDELA_STOP_RECOVERY_AT", step},
        {"TAVORINDELA_PAUSE_RECOVERY_AT", step},
        {"TAVORINDELA_LOCK_FAULT", QString::number(ENOLCK)}};
    QProcess first;
    start(first, seams);
    QString told;
    QElapsedTimer waited;
    waited.start();
    while (!(told.contains("style") && holdsFileLock(first.processId())) &&
           first.state() == QProcess::Running && waited.elapsed() < HangWatchMs) {
        first.waitForReadyRead(50);
        told += QString::fromUtf8(first.readAllStandardError());
    }
    ASSERT_EQ(first.state(), QProcess::Running) << told.toStdString();
    EXPECT_TRUE(told.contains("style 48] A recovery was made")) << told.toStdString();
    EXPECT_EQ(fileHash(catalogue()), after);

    int exitCode = -1;
    const QString err = runToEnd(&exitCode, seams);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(err.contains("is already open in another copy of the program")) << err.toStdString();
    first.kill();
    first.waitForFinished();
}

} // namespace
