// The tool that writes an empty catalogue, run as a process in a folder of its own.
#include "data/database.h"
#include "support/catalogue.h"
#include "support/hang_watch.h"

#include <QProcess>

namespace {

struct ToolRun {
    int status;
    QString out, err;
};

ToolRun makeDatabase(const QString& folder, const QStringList& arguments) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(MAKE_DATABASE), arguments);
    EXPECT_TRUE(p.waitForFinished(HangWatchMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Asked for help it helps; an option it does not know is never taken for the name of the file to write.
TEST(MakeDatabase, AnswersHelpAndRefusesWhatLooksLikeAnOption) {
    struct Case {
        QStringList arguments;
        int status;
        const char* said; // on standard output for help, else on standard error
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "usage: make_database [--if-missing] <path of DataVQ.mdb>"},
        {{"-h"}, 0, "usage: make_database"},
        {{"--if-missing", "--help"}, 0, "usage: make_database"},
        {{"--force"}, 2, "make_database: unknown option \"--force\""},
        {{"-"}, 2, "make_database: unknown option \"-\""},
        {{"--if-missing", "-x.mdb"}, 2, "make_database: unknown option \"-x.mdb\""},
        {{"DataVQ.mdb", "--if-missing"}, 2, "unknown option \"--if-missing\""},
        {{}, 2, "usage: make_database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QTemporaryDir folder;
        const ToolRun run = makeDatabase(folder.path(), c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE((c.status == 0 ? run.out : run.err).contains(c.said))
            << (run.out + run.err).toStdString();
        EXPECT_TRUE(QDir(folder.path()).isEmpty())
            << QDir(folder.path()).entryList().join(", ").toStdString();
    }
}

TEST(MakeDatabase, WritesAnEmptyCatalogueByAnyName) {
    QTemporaryDir folder;
    for (const QString& name : {QStringLiteral("DataVQ.mdb"), QStringLiteral("./--help")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(makeDatabase(folder.path(), {name}).status, 0);
        Database db;
        EXPECT_EQ(db.open(QDir(folder.path()).filePath(name)).message, "");
        // A second time the file exists: left alone, and with --if-missing without complaint.
        EXPECT_EQ(makeDatabase(folder.path(), {name}).status, 1);
        EXPECT_EQ(makeDatabase(folder.path(), {"--if-missing", name}).status, 0);
    }
}

} // namespace
