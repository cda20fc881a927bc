// The whole program run as a process on bad, hostile and busy catalogue files.
#include "support/bad_catalogues.h"
#include "support/fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

using namespace BadCatalogues;

const QString Title = QStringLiteral("[Tavorindela (1.01 EN), style 16] ");

// A folder holding a copy of the program, beside which it looks for "DataVQ.mdb".
class ProgramFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new QTemporaryDir;
        ASSERT_TRUE(QFile::copy(TAVORINDELA_BINARY, program()));
        QFile::setPermissions(program(), QFile::permissions(program()) | QFileDevice::ExeOwner);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { clearCatalogue(); }

    static QString folder() { return folder_->path(); }
    static QString program() { return QDir(folder()).filePath("tavorindela"); }
    static QString catalogue() { return QDir(folder()).filePath("DataVQ.mdb"); }
    static void clearCatalogue() {
        for (const char* name : {"DataVQ.mdb", "DataVQ.mdb-journal", "DataVQ.mdb-wal", "DataVQ.mdb-shm"}) {
            const QString path = QDir(folder()).filePath(name);
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
    }
    // A fresh empty catalogue beside the program.
    static void makeCatalogue() {
        const QString error = Schema::createEmptyDatabase(catalogue());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    void start(QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVORINDELA_UNATTENDED", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program(), {});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Runs the program to its end; returns what it wrote to standard error.
    QString runToEnd(int* exitCode) {
        QProcess p;
        start(p);
        if (!p.waitForFinished(20000)) {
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
        const auto folderBefore = folderState(folder(), {"tavorindela"});
        int exitCode = -1;
        const QString err = runToEnd(&exitCode);
        expectRefused(err, exitCode, c.messagePart);
        EXPECT_EQ(fileHash(catalogue()), before);
        EXPECT_EQ(folderState(folder(), {"tavorindela"}), folderBefore);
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
        EXPECT_TRUE(QFileInfo::exists(catalogue()));
    }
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
    while (!holdsFileLock(first.processId()) && waited.elapsed() < 20000)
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

} // namespace
