// The benchmarks under bench/, run as processes as a newcomer runs them: their command line, and a run of
// each on a small catalogue of its own.
#include "bench_support.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Benchmark {
    const char* name;
    QStringList small; // the options of a run of a few seconds
};

const Benchmark AllBenchmarks[] = {
    {"bench_data_control", {"--rows", "300"}},
    {"bench_catalogue", {"--rows", "300", "--runs", "1"}},
    {"bench_compaction", {"--rows", "300", "--runs", "1"}},
    {"bench_select", {"--rows", "300"}},
    {"bench_list_window", {"--rows", "300", "--large-pictures", "0"}},
    {"bench_print", {"--rows", "200"}},
    {"bench_recording_save", {"--rows", "300"}},
    {"bench_recording_select", {"--rows", "600"}},
    {"bench_recording_browse", {"--rows", "600"}},
    {"bench_recording_list", {"--rows", "300"}},
    {"bench_show_browse", {"--rows", "300", "--runs", "1"}},
    {"bench_pictures", {"--rows", "3", "--side", "500", "--runs", "1"}},
};

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

// The benchmark run in a folder of its own for temporary files, so that what it leaves there shows.
Outcome run(const QString& name, const QStringList& arguments, const QString& temporary) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temporary);
    // Qt's own runtime folder would otherwise be made among the temporary files.
    const QString runtime = QDir(temporary).filePath("../runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QDir(QStringLiteral(BENCH_DIR)).filePath(name), arguments);
    // Only a hang takes five minutes: a small run took over two sanitized with every core busy.
    EXPECT_TRUE(p.waitForFinished(300000)) << name.toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class Benchmarks : public ::testing::TestWithParam<Benchmark> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        temporary = dir.filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(temporary));
    }
    QString name() const { return QString::fromLatin1(GetParam().name); }
    QTemporaryDir dir;
    QString temporary;
};

// --help says what the benchmark measures and lists its options; an unknown option or a bad value is refused
// with a message before anything is written.
TEST_P(Benchmarks, AnswerHelpAndRefuseWhatTheyDoNotKnow) {
    const Outcome help = run(name(), {"--help"}, temporary);
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith("usage: " + name())) << help.out.toStdString();
    for (const char* option : {"--rows N", "--dir FOLDER", "--help"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option << "\n" << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("goal")) << help.out.toStdString();

    const QString kept = dir.filePath("kept");
    const struct {
        QStringList arguments;
        const char* message;
    } refused[] = {
        {{"--dir", kept, "--no-such-option"}, "unknown option --no-such-option"},
        {{"--dir", kept, "--rows", "ten"}, "--rows takes a whole number of at least 1, not \"ten\""},
        {{"--dir", kept, "--rows", "0"}, "--rows takes a whole number of at least 1, not \"0\""},
        {{"--dir", kept, "--rows"}, "--rows needs a value"},
        {{"--dir", kept, "500"}, "unexpected argument \"500\""},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.arguments.join(' ').toStdString());
        const Outcome refusal = run(name(), r.arguments, temporary);
        EXPECT_EQ(refusal.exitCode, 2);
        EXPECT_TRUE(refusal.err.contains(QLatin1String(r.message))) << refusal.err.toStdString();
        EXPECT_TRUE(refusal.out.isEmpty()) << refusal.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(kept));
    }
}

// A run on a small catalogue: the folder --dir names is made and keeps the catalogue, every figure's program
// and anchor did the same work, and nothing is left among the temporary files.
TEST_P(Benchmarks, RunAtAnySizeAndLeaveNothingBehind) {
    const QString kept = dir.filePath("kept/catalogues");
    const Outcome r = run(name(), GetParam().small + QStringList{"--dir", kept}, temporary);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("the same in the program and its anchor")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("inf ")) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains("did not do the same work")) << r.err.toStdString();
    EXPECT_FALSE(QDir(kept).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    const QStringList left =
        QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();

    // A second run uses the catalogue kept by the first.
    const Outcome again = run(name(), GetParam().small + QStringList{"--dir", kept}, temporary);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_FALSE(again.out.contains("writing ")) << again.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Bench, Benchmarks, ::testing::ValuesIn(AllBenchmarks),
                         [](const ::testing::TestParamInfo<Benchmark>& info) {
                             return std::string(info.param.name).substr(std::string("bench_").size());
                         });

// Figures of different work are not compared: the benchmark ends at once, saying what differs.
TEST(SameRows, DifferentRowsEndTheBenchmark) {
    EXPECT_EXIT(bench::sameRows("Accept of 20 chained filters", 98035, 91709), ::testing::ExitedWithCode(1),
                "Accept of 20 chained filters: the program found 98035 rows and its anchor 91709");
}

} // namespace
