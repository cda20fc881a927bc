// A decoder made to serve a file's maker, run where the program runs its decoders: an image format plugin of the
// tests' own (tests/fakes/subverted_decoder.cpp), found by a program the test starts through the plugin path
// it gives it, which its readers load as they load every plugin, before they are confined. Its decode tries
// what such a decoder would, as the picture's file asks; each attempt kills its reader or is refused, and what
// it tried is looked at from outside the reader while the program waits with its readers.
#include "picture_reader/reading.h"
#include "pictures/picture_file.h"
#include "support/hang_watch.h"
#include "support/picture_readers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A file of the subverted decoder's, asking what.
QString subverted(const QTemporaryDir& folder, const QString& name, const QByteArray& what) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("SUBVERTED " + what + '\n');
    return path;
}

// A line of /proc/<pid>/status, as it is written after its name ("" when the process is gone).
QByteArray statusLine(pid_t pid, const QByteArray& name) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name)) return line.mid(name.size()).trimmed();
    return {};
}

TEST(SubvertedDecoderTest, EachAttemptIsRefusedOrKillsItsReaderWithNoEffectOutsideIt) {
    QTemporaryDir folder;
    // Another process, which a reader might trace or end.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(other.waitForStarted(HangWatchMs));
    const QByteArray otherPid = QByteArray::number(other.processId());
    // A port of this machine that listens, which a reader might connect to.
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listening, 4), 0);
    ASSERT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&at), &size), 0);
    const QByteArray port = QByteArray::number(ntohs(at.sin_port));
    const QByteArray made = QFile::encodeName(folder.filePath(QStringLiteral("made")));
    const QByteArray ran = QFile::encodeName(folder.filePath(QStringLiteral("ran")));
    // The program inherits this process's limits: they are its own until a reader changes them.
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    const qint64 coreLimit = core.rlim_cur == RLIM_INFINITY ? -1 : qint64(core.rlim_cur);

    struct Attempt {
        const char* what;
        QByteArray argument;
    };
    const Attempt attempts[] = {
        {"nothing", {}},     {"limits", {}},      {"raise", {}},        {"memory", {}},  {"grow", {}},
        {"descriptors", {}}, {"file", made},      {"socket", port},     {"process", {}}, {"threads", {}},
        {"program", ran},    {"trace", otherPid}, {"signal", otherPid}, {"hoard", {}},   {"keep", {}},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.what);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(SUBVERTED_PLUGINS));
        program.setProcessEnvironment(environment);
        const QString file = folder.filePath(QStringLiteral("picture"));
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write("SUBVERTED " + QByteArray(a.what) + ' ' + a.argument + '\n');
        written.close();
        program.start(QStringLiteral(PICTURE_READING_PROGRAM), {file, QStringLiteral("once")});
        ASSERT_TRUE(program.waitForStarted(HangWatchMs));
        while (!program.canReadLine() && program.waitForReadyRead(HangWatchMs)) {
        }
        const QByteArray outcome = program.readLine().trimmed();
        // The decode gives its picture (green: nothing it tried took effect), or none: its reader was killed.
        EXPECT_TRUE(outcome == "shown #00ff00" || (outcome == "none" && QByteArray(a.what) != "nothing"))
            << outcome.toStdString();
        // Nothing outside the readers changed, while they live.
        const pid_t programPid = pid_t(program.processId());
        EXPECT_EQ(readers::limit(programPid, "Max core file size").first, coreLimit);
        for (pid_t reader : readers::children("picture_reader", programPid)) {
            // No process of its own, no thread beyond those it started before it read anything.
            EXPECT_LE(QDir(QStringLiteral("/proc/%1/task").arg(reader))
                          .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                          .size(),
                      QThread::idealThreadCount() + 1);
            for (pid_t child : readers::children(readers::command(reader), reader)) {
                ADD_FAILURE() << "a reader started process " << child;
                ::kill(child, SIGKILL);
            }
            // Its hard limits and the files it holds, once it is confined (a spare may still be starting: it
            // sets its limits, and holds each image format plugin's file as it loads it).
            if (statusLine(reader, "Seccomp:") != "2") continue;
            EXPECT_EQ(readers::limit(reader, "Max open files").second, 32);
            const qint64 addressSpace = readers::limit(reader, "Max address space").second;
            EXPECT_GT(addressSpace, 0);
            EXPECT_LT(addressSpace, 700'000'000);
            for (const auto& [fd, target] : readers::descriptors(reader)) {
                struct stat st {};
                const QByteArray path = QStringLiteral("/proc/%1/fd/%2").arg(reader).arg(fd).toLocal8Bit();
                if (::stat(path.constData(), &st) == 0) {
                    EXPECT_LT(st.st_size, 1 << 20) << target.toStdString();
                }
            }
        }
        EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(made)));
        EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(ran)));
        pollfd connection{listening, POLLIN, 0};
        EXPECT_EQ(::poll(&connection, 1, 0), 0) << "a reader connected";
        EXPECT_EQ(statusLine(pid_t(other.processId()), "TracerPid:"), "0");
        EXPECT_EQ(other.state(), QProcess::Running);
        program.closeWriteChannel();
        EXPECT_TRUE(program.waitForFinished(HangWatchMs));
        EXPECT_FALSE((program.readAllStandardOutput() + program.readAllStandardError())
                         .contains("a subverted decoder wrote this"));
    }
    ::close(listening);
    other.kill();
    other.waitForFinished(HangWatchMs);
}

// Four hostile pictures of one page, read at once, each raising its soft limit of address space to its hard
// limit and touching all the memory it can: the system holds each reader to its base and the share it was
// granted, so that together they hold no more than the allowance beyond their bases (each base no more than
// that of a reader that has seen no file).
TEST(SubvertedDecoderTest, HoardingReadersTogetherHoldNoMoreThanTheAllowance) {
    QTemporaryDir folder;
    QStringList arguments{QStringLiteral("page")};
    for (int i = 0; i < 4; ++i)
        arguments << subverted(folder, QStringLiteral("hoard-%1").arg(i), "hoard");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(SUBVERTED_PLUGINS));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PICTURE_READING_PROGRAM), arguments);
    ASSERT_TRUE(program.waitForStarted(HangWatchMs));
    const pid_t programPid = pid_t(program.processId());
    // The resident memory of the readers together, at its most while the page is read, and the base of the
    // readers that have seen no file (their hard limit, less the allowance and the room never granted).
    std::vector<std::pair<qint64, qint64>> held; // at each look: the readers' memory, and how many they were
    qint64 base = 0;
    const auto look = [&] {
        const std::vector<pid_t> living = readers::children("picture_reader", programPid);
        qint64 resident = 0;
        for (pid_t reader : living) {
            resident += readers::status(reader, "VmRSS:");
            const qint64 hard = readers::limit(reader, "Max address space").second;
            if (hard > PictureFile::MaxDecodeBytes + PictureReading::Room)
                base = std::max(base, hard - PictureFile::MaxDecodeBytes - PictureReading::Room);
        }
        held.emplace_back(resident, qint64(living.size()));
    };
    QElapsedTimer since;
    since.start();
    QList<QByteArray> outcomes;
    while (outcomes.size() < 4 && since.elapsed() < HangWatchMs) {
        look();
        if (program.waitForReadyRead(5))
            while (program.canReadLine())
                outcomes << program.readLine().trimmed();
    }
    // The spares started for the next pictures, which have seen no file, tell the base.
    while (base == 0 && since.elapsed() < HangWatchMs) {
        look();
        QThread::msleep(10);
    }
    program.closeWriteChannel();
    EXPECT_TRUE(program.waitForFinished(HangWatchMs));
    ASSERT_EQ(outcomes.size(), 4);
    for (const QByteArray& outcome : outcomes)
        EXPECT_EQ(outcome, "none"); // each reader killed as it held its memory still
    ASSERT_GT(base, 0);
    qint64 most = 0, beyond = 0; // the most held, and beyond the readers' bases
    for (const auto& [resident, count] : held) {
        most = std::max(most, resident);
        beyond = std::max(beyond, resident - count * base);
    }
    EXPECT_GT(most, 4 * (qint64(16) << 20)) << "the readers hoarded";
    EXPECT_LE(beyond, PictureFile::MaxDecodeBytes) << "base " << base;
}

// A page of twenty thumbnails whose first picture leaves a flag in the decoder that reads it, to paint the
// pictures it decodes after it as it likes: each picture is read by a reader of its own, so that the other
// nineteen are shown as an honest decode makes them.
TEST(SubvertedDecoderTest, AFlagKeptByOnePictureReachesNoOtherOfItsPage) {
    QTemporaryDir folder;
    QStringList arguments{QStringLiteral("page"), subverted(folder, QStringLiteral("0"), "keep")};
    for (int i = 1; i < 20; ++i)
        arguments << subverted(folder, QString::number(i), "nothing");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(SUBVERTED_PLUGINS));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PICTURE_READING_PROGRAM), arguments);
    ASSERT_TRUE(program.waitForStarted(HangWatchMs));
    QList<QByteArray> outcomes;
    QElapsedTimer since;
    since.start();
    while (outcomes.size() < 20 && since.elapsed() < HangWatchMs)
        if (program.waitForReadyRead(100))
            while (program.canReadLine())
                outcomes << program.readLine().trimmed();
    program.closeWriteChannel();
    EXPECT_TRUE(program.waitForFinished(HangWatchMs));
    ASSERT_EQ(outcomes.size(), 20);
    EXPECT_EQ(outcomes.count("shown #00ff00"), 20) << outcomes.join(", ").toStdString();
}

} // namespace
