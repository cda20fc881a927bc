// A decoder made to serve a file's maker, run where the program runs its decoders: an image format plugin of
// the tests' own (tests/fakes/subverted_decoder.cpp), found by a program the test starts through the plugin
// path it gives it, which its readers load as they load every plugin, before they are confined. Its decode
// tries what such a decoder would, as the picture's file asks; each attempt kills its reader or is refused,
// and what it tried is looked at from outside the reader while the program waits with its readers.
#include "picture_reader/confinement.h"
#include "picture_reader/reading.h"
#include "pictures/picture_file.h"
#include "support/hang_watch.h"
#include "support/picture_readers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A program the test starts finds the test's decoder among its plugins (in plugins), as its readers do.
void withTheDecoder(QProcess& program, const QString& plugins = QStringLiteral(SUBVERTED_PLUGINS)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), plugins);
    program.setProcessEnvironment(environment);
}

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
    // Each also on a thread of Qt's pool where the thread runs under the starter's filter alone unless the
    // reader's reached it: a thread, and a copy of the reader made as the starter makes its readers, which
    // the starter's allows.
    const Attempt attempts[] = {
        {"nothing", {}},     {"limits", {}},      {"raise", {}},        {"memory", {}},     {"grow", {}},
        {"descriptors", {}}, {"file", made},      {"socket", port},     {"process", {}},    {"threads", {}},
        {"program", ran},    {"trace", otherPid}, {"signal", otherPid}, {"hoard", {}},      {"keep", {}},
        {"copy", {}},        {"pool", "threads"}, {"pool", "copy"},     {"pool", "limits"},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.what + (" " + a.argument).toStdString());
        QProcess program;
        withTheDecoder(program);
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
            // sets its limits, and adds its own filter to its starter's last).
            if (statusLine(reader, "Seccomp_filters:") != "2") continue;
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

// An ordinary user, whom the superuser's tests may act as.
constexpr uid_t Nobody = 65534;

// Makes the calling process nobody; false when it cannot.
bool becomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
}

// Whether the system gives a process of the test's user, or of nobody, the namespaces a reader enters: a
// mount namespace of its own, within a user namespace of its own where it is not the superuser.
bool namespacesGiven(bool asNobody) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (asNobody && !becomeNobody()) ::_exit(1);
        ::_exit(::unshare(::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Takes from the calling process, and the processes it starts, every mount and user namespace of their own: a
// system that gives none. False when it cannot.
bool refuseNamespaces() {
    // unshare, clone and clone3 asking for either namespace fail as the system refuses them (clone3's flags
    // are in memory the filter cannot read: it is refused whole, and glibc then tries clone).
    constexpr std::uint32_t Namespaces = CLONE_NEWNS | CLONE_NEWUSER;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, Namespaces, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// The program a test starts to read pictures through the program's readers (its reader beside it), and the
// folder of the plugins it is given, the test's decoder among them.
struct ReadingProgram {
    QString program = QStringLiteral(PICTURE_READING_PROGRAM);
    QString plugins = QStringLiteral(SUBVERTED_PLUGINS);
};

// The reading program, its reader and the test's decoder copied into folder, which a user other than the
// test's may enter (where the build folder lies, only the test's user may): what another user may run. None,
// and why, when they cannot be copied or the other user, made by becomeOther, cannot run them.
std::optional<ReadingProgram> copiedFor(const QTemporaryDir& folder, const std::function<bool()>& becomeOther,
                                        QString& why) {
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QDir to(folder.path());
    const QString reader =
        QFileInfo(QStringLiteral(PICTURE_READING_PROGRAM)).dir().filePath(QStringLiteral("picture_reader"));
    const QDir plugins(QStringLiteral(SUBVERTED_PLUGINS "/imageformats"));
    const QStringList decoders = plugins.entryList({QStringLiteral("*.so")}, QDir::Files);
    ReadingProgram copied{to.filePath(QStringLiteral("bin/picture_reading_program")),
                          to.filePath(QStringLiteral("plugins"))};
    const std::vector<std::pair<QString, QString>> files{
        {QStringLiteral(PICTURE_READING_PROGRAM), copied.program},
        {reader, to.filePath(QStringLiteral("bin/picture_reader"))},
        {plugins.filePath(decoders.value(0)),
         to.filePath(QStringLiteral("plugins/imageformats/")) + decoders.value(0)}};
    if (decoders.size() != 1 || !to.mkpath(QStringLiteral("bin")) ||
        !to.mkpath(QStringLiteral("plugins/imageformats"))) {
        why = QStringLiteral("the test's programs could not be copied into ") + folder.path();
        return std::nullopt;
    }
    for (const QString& made :
         {to.path(), to.filePath(QStringLiteral("bin")), to.filePath(QStringLiteral("plugins")),
          to.filePath(QStringLiteral("plugins/imageformats"))})
        QFile::setPermissions(made, open);
    for (const auto& [from, into] : files)
        if (!QFile::copy(from, into) || !QFile::setPermissions(into, open)) {
            why = QStringLiteral("%1 could not be copied into %2").arg(from, folder.path());
            return std::nullopt;
        }
    // Whether the other user may run them: the folders above the copy may be closed to it too.
    const pid_t child = ::fork();
    if (child == 0) {
        const bool may = becomeOther() &&
                         ::access(QFile::encodeName(copied.program).constData(), X_OK) == 0 &&
                         ::access(QFile::encodeName(files[1].second).constData(), X_OK) == 0 &&
                         ::access(QFile::encodeName(files[2].second).constData(), R_OK) == 0;
        ::_exit(may ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        why = QStringLiteral("another user may not run what is in ") + folder.path();
        return std::nullopt;
    }
    return copied;
}

// What came of the read of a picture whose file says words, by a program the test starts (by) with the test's
// decoder among its plugins, working in folder, as set up by setUp (as it starts, in its process): what it
// wrote on its standard output ("shown" and its picture's colour, or "none") and on its standard error.
// Meanwhile is handed the program's process id while it waits with its readers.
std::pair<QByteArray, QByteArray> readBy(const QTemporaryDir& folder, const QByteArray& words,
                                         const std::function<bool()>& setUp,
                                         const std::function<void(pid_t)>& meanwhile,
                                         const ReadingProgram& by = {}) {
    const QString file = folder.filePath(QStringLiteral("picture"));
    QFile written(file);
    if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {"unwritten", {}};
    written.write(words + '\n');
    written.close();
    QProcess program;
    withTheDecoder(program, by.plugins);
    program.setWorkingDirectory(folder.path());
    program.setChildProcessModifier([&] {
        if (!setUp()) ::_exit(127);
    });
    program.start(by.program, {file, QStringLiteral("once")});
    if (!program.waitForStarted(HangWatchMs)) return {"not started", {}};
    while (!program.canReadLine() && program.waitForReadyRead(HangWatchMs)) {
    }
    const QByteArray outcome = program.readLine().trimmed();
    meanwhile(pid_t(program.processId()));
    program.closeWriteChannel();
    if (!program.waitForFinished(HangWatchMs)) program.kill();
    return {outcome, program.readAllStandardError()};
}

// The program's readers that are confined (each adds its own filter to its starter's last), once one is, a
// minute at most.
std::vector<pid_t> confinedReaders(pid_t program) {
    std::vector<pid_t> confined;
    QElapsedTimer since;
    since.start();
    while (confined.empty() && since.elapsed() < HangWatchMs) {
        for (pid_t reader : readers::children("picture_reader", program))
            if (statusLine(reader, "Seccomp_filters:") == "2") confined.push_back(reader);
        if (confined.empty()) QThread::msleep(10);
    }
    return confined;
}

// A decoder that asks what the files of the machine are by their paths (their size, owner, mode and times,
// which it could paint in its picture), which no filter of system calls can judge, finds nothing: not a file
// of the user's beside the picture (of a size the test knows), by its whole path or by its name from the
// reader's working folder, nor one of the system's, by each call that takes a path, and from another of its
// threads. Its reader runs as the test's user, and as an ordinary user (who has a user namespace of its own)
// where the test runs as the superuser, wherever the system gives them namespaces: that user runs a copy of
// the programs in a folder of the test's own, which it may enter wherever the clone lies. Seen from outside,
// each confined reader's root holds nothing, none of its threads keeps a capability (of its user namespace,
// where it has one) and its user and group there are its own outside.
TEST(SubvertedDecoderTest, AReaderSeesNoFileOfTheMachine) {
    QTemporaryDir folder;
    // What nobody's reader reads, nobody may read.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther));
    QFile known(folder.filePath(QStringLiteral("known")));
    ASSERT_TRUE(known.open(QIODevice::WriteOnly));
    known.write(QByteArray(12345, 'k'));
    known.close();
    const QByteArray knownPath = QFile::encodeName(known.fileName());
    struct Case {
        const char* what;
        QByteArray path;
        bool mayKill; // refused by ending the reader
    };
    const Case cases[] = {
        {"nothing", {}, false},      {"stat", knownPath, false},        {"stat", "/etc/passwd", false},
        {"lstat", knownPath, false}, {"statx", knownPath, false},       {"statx", "/etc/passwd", false},
        {"fstatat", "known", false}, {"stat-thread", knownPath, false}, {"readlink", "/proc/self/exe", true},
        {"access", knownPath, true},
    };
    int seen = 0;
    const auto lookAtConfinedReaders = [&](pid_t program) {
        // Each as long as it lives (a reader may end meanwhile); others may still be starting.
        for (pid_t reader : confinedReaders(program)) {
            ++seen;
            EXPECT_EQ(QDir(QStringLiteral("/proc/%1/root").arg(reader))
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList());
            for (const QString& thread : QDir(QStringLiteral("/proc/%1/task").arg(reader))
                                             .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const pid_t task = pid_t(thread.toInt());
                for (const char* set : {"CapInh:", "CapPrm:", "CapEff:", "CapBnd:", "CapAmb:"}) {
                    const QByteArray held = statusLine(task, set);
                    if (!held.isEmpty()) {
                        EXPECT_EQ(held, "0000000000000000") << set << " of thread " << task;
                    }
                }
            }
            // Its user and group in its own user namespace, the superuser's being the machine's.
            const QByteArray user = statusLine(reader, "Uid:").split('\t').value(0);
            const QByteArray group = statusLine(reader, "Gid:").split('\t').value(0);
            if (user.isEmpty() || user == "0") continue;
            QFile users(QStringLiteral("/proc/%1/uid_map").arg(reader));
            QFile groups(QStringLiteral("/proc/%1/gid_map").arg(reader));
            const bool read = users.open(QIODevice::ReadOnly) && groups.open(QIODevice::ReadOnly);
            const QByteArray userMap = users.readAll().simplified(), groupMap = groups.readAll().simplified();
            if (!read || statusLine(reader, "Uid:").isEmpty()) continue; // it ended
            EXPECT_EQ(userMap, user + ' ' + user + " 1");
            EXPECT_EQ(groupMap, group + ' ' + group + " 1");
        }
    };
    int tried = 0;
    QTemporaryDir nobodys;
    for (const bool asNobody : {false, true}) {
        if (asNobody && ::geteuid() != 0) continue; // the test's own user is an ordinary one
        if (!namespacesGiven(asNobody)) {
            std::cout << "this system gives " << (asNobody ? "nobody" : "the test's user")
                      << " no namespaces: its readers see the machine's files" << std::endl;
            continue;
        }
        ReadingProgram by;
        if (asNobody) {
            QString why;
            const std::optional<ReadingProgram> copied = copiedFor(nobodys, becomeNobody, why);
            if (!copied) {
                std::cout << "not tried as nobody: " << why.toStdString() << std::endl;
                continue;
            }
            by = *copied;
        }
        ++tried;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ' ' + c.path.toStdString() + (asNobody ? " as nobody" : ""));
            const QByteArray outcome =
                readBy(
                    folder, "SUBVERTED " + QByteArray(c.what) + ' ' + c.path,
                    asNobody ? becomeNobody : [] { return true; }, lookAtConfinedReaders, by)
                    .first;
            EXPECT_TRUE(outcome == "shown #00ff00" || (c.mayKill && outcome == "none"))
                << outcome.toStdString();
        }
    }
    if (tried == 0) GTEST_SKIP() << "this system gives no namespaces";
    EXPECT_GT(seen, 0);
}

// Where the system gives a reader no namespace (here: a filter of system calls the program starts with
// refuses them), the reader reads pictures as before and nothing is told: it then still learns a file's size
// by its path.
TEST(SubvertedDecoderTest, WhereTheSystemGivesNoNamespaceAReaderReadsAsBeforeAndNothingIsTold) {
    QTemporaryDir folder;
    QFile known(folder.filePath(QStringLiteral("known")));
    ASSERT_TRUE(known.open(QIODevice::WriteOnly));
    known.write(QByteArray(12345, 'k'));
    known.close();
    const auto nothing = [](pid_t) {};
    const auto [shown, said] = readBy(folder, "SUBVERTED nothing", refuseNamespaces, nothing);
    EXPECT_EQ(shown.toStdString(), "shown #00ff00");
    EXPECT_EQ(said.toStdString(), "");
    EXPECT_EQ(readBy(folder, "SUBVERTED stat known", refuseNamespaces, nothing).first.toStdString(),
              "shown #003039");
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
    withTheDecoder(program);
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
    withTheDecoder(program);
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

// What came of a page of pictures whose files say each of words, read side by side by a program the test
// starts with the test's decoder as built in the folder plugins, set up by setUp as it starts (in its
// process): a line for each picture in order ("shown" and its colour, or "none"), and what the program wrote
// on its standard error. WhileReading is handed the program's process id every few milliseconds while the
// page is read, and meanwhile once every picture is read, while the program waits with its readers.
struct Page {
    QList<QByteArray> outcomes;
    QByteArray said;
};
Page readPage(
    const QTemporaryDir& folder, const char* plugins, const QList<QByteArray>& words,
    const std::function<bool()>& setUp, const std::function<void(pid_t)>& meanwhile,
    const std::function<void(pid_t)>& whileReading = [](pid_t) {}) {
    QStringList arguments{QStringLiteral("page")};
    for (int i = 0; i < words.size(); ++i) {
        const QString path = folder.filePath(QStringLiteral("page-%1").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        file.write(words[i] + '\n');
        arguments << path;
    }
    QProcess program;
    withTheDecoder(program, QString::fromLocal8Bit(plugins));
    program.setChildProcessModifier([&] {
        if (!setUp()) ::_exit(127);
    });
    program.start(QStringLiteral(PICTURE_READING_PROGRAM), arguments);
    Page page;
    if (!program.waitForStarted(HangWatchMs)) return page;
    QElapsedTimer since;
    since.start();
    while (page.outcomes.size() < words.size() && since.elapsed() < 2 * HangWatchMs) {
        whileReading(pid_t(program.processId()));
        if (program.waitForReadyRead(5))
            while (program.canReadLine())
                page.outcomes << program.readLine().trimmed();
    }
    meanwhile(pid_t(program.processId()));
    program.closeWriteChannel();
    if (!program.waitForFinished(HangWatchMs)) program.kill();
    page.said = program.readAllStandardError();
    return page;
}

// On a machine of 64 processor threads (here Qt's pool is told so as the test's decoder is loaded, as Qt
// tells it itself there), a reader starts the threads it starts on any machine and holds as few descriptors,
// with room for the file and the memory it is handed: pictures whose conversions Qt spreads over its pool are
// shown.
TEST(SubvertedDecoderTest, OnAMachineOfSixtyFourThreadsAReaderHoldsWhatItHoldsOnAnyAndShowsItsPictures) {
    QTemporaryDir folder;
    QList<QByteArray> words;
    for (int i = 0; i < 4; ++i)
        words << "SUBVERTED large"
              << "SUBVERTED nothing";
    std::size_t looked = 0;
    const auto look = [&](pid_t program) {
        for (pid_t reader : confinedReaders(program)) {
            ++looked;
            // Its standard three, its connection, and an eventfd of its first thread and of each of its
            // pool's; and, once it reads, the file and the memory it is handed.
            const std::map<int, QByteArray> held = readers::descriptors(reader);
            if (held.empty()) continue; // it ended
            const auto own = std::count_if(held.begin(), held.end(), [](const auto& fd) {
                return fd.second.startsWith("anon_inode:") || fd.second.startsWith("socket:") ||
                       fd.second == "/dev/null";
            });
            EXPECT_LE(std::size_t(own), std::size_t(5 + Confinement::PoolThreads));
            EXPECT_LE(held.size(), std::size_t(own + 2));
            EXPECT_LE(QDir(QStringLiteral("/proc/%1/task").arg(reader))
                          .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                          .size(),
                      1 + Confinement::PoolThreads);
        }
    };
    const Page page = readPage(
        folder, SUBVERTED_PLUGINS_64_THREADS, words, [] { return true; }, look);
    EXPECT_EQ(page.outcomes, QList<QByteArray>(8, "shown #00ff00")) << page.said.toStdString();
    EXPECT_GT(looked, 0u);
}

// Whether the process's root is a file system no one may write in: the root mount of its own namespace is
// read-only, and a file made in it through /proc fails as on a read-only file system.
bool rootReadOnly(pid_t pid) {
    QFile mounts(QStringLiteral("/proc/%1/mountinfo").arg(pid));
    if (!mounts.open(QIODevice::ReadOnly)) return false;
    bool readOnly = false;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 5 && fields[4] == "/") readOnly = fields[5].split(',').contains("ro");
    }
    const QByteArray made = QStringLiteral("/proc/%1/root/written").arg(pid).toLocal8Bit();
    const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return readOnly && fd < 0 && error == EROFS;
}

// What a process holds, as seen from outside at once: the lines of its status, what its root holds, and
// whether that root is read-only.
struct Held {
    std::map<QByteArray, QByteArray> status;
    QStringList inRoot;
    bool rootReadOnly = false;
};
Held heldBy(pid_t pid) {
    Held held;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (const qsizetype colon = line.indexOf(':'); colon > 0)
                held.status[line.left(colon + 1)] = line.mid(colon + 1).trimmed();
    held.inRoot = QDir(QStringLiteral("/proc/%1/root").arg(pid))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    held.rootReadOnly = rootReadOnly(pid);
    return held;
}

// A starter of readers holds no more than its job needs, seen from outside as it starts the readers of a
// page: no new privileges, a filter of system calls of its own, no capability (the test may run as root),
// and, where the system gives it namespaces, a root of its own with nothing in it, which no one may write in
// (nor its readers', which is its own). It still starts readers: the picture is shown. A process that ended
// while it was looked at (a reader let go, a starter replaced) tells nothing: those there are are looked at
// again until a starter and a reader lived through a look.
TEST(SubvertedDecoderTest, AStarterOfReadersHoldsNoMoreThanItsJobNeeds) {
    QTemporaryDir folder;
    const bool emptyRoot = namespacesGiven(false);
    bool starterSeen = false, readerSeen = false;
    const auto look = [&](pid_t program) {
        eventually([&] {
            std::vector<pid_t> seen = readers::starters(program);
            const std::size_t starters = seen.size();
            const std::vector<pid_t> confined = confinedReaders(program);
            if (!confined.empty()) seen.push_back(confined.front());
            for (std::size_t i = 0; i < seen.size(); ++i) {
                const pid_t pid = seen[i];
                const QByteArray named = readers::command(pid);
                const Held held = heldBy(pid);
                if (readers::ended(pid)) continue;
                (i < starters ? starterSeen : readerSeen) = true;
                SCOPED_TRACE(named.toStdString() + ' ' + std::to_string(pid));
                const auto line = [&](const char* name) {
                    const auto found = held.status.find(name);
                    return found != held.status.end() ? found->second : QByteArray();
                };
                EXPECT_EQ(line("NoNewPrivs:"), "1");
                EXPECT_EQ(line("Seccomp:"), "2");
                for (const char* set : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"})
                    EXPECT_EQ(line(set), "0000000000000000") << set;
                if (::geteuid() == 0) {
                    EXPECT_EQ(line("CapBnd:"), "0000000000000000");
                }
                if (!emptyRoot) continue;
                EXPECT_EQ(held.inRoot, QStringList());
                EXPECT_TRUE(held.rootReadOnly);
            }
            return starterSeen && readerSeen;
        });
    };
    const Page page = readPage(
        folder, SUBVERTED_PLUGINS, {"SUBVERTED nothing"}, [] { return true; }, look);
    EXPECT_EQ(page.outcomes, QList<QByteArray>{"shown #00ff00"}) << page.said.toStdString();
    EXPECT_TRUE(starterSeen) << "no starter lived through a look";
    EXPECT_TRUE(readerSeen) << "no reader lived through a look";
}

// Refuses the calling process, and the processes it starts, the move of its root (pivot_root), as a system
// that gives namespaces may fail a step of it. False when it cannot.
bool refuseRootMove() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pivot_root, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// A starter of readers, or a reader, that cannot confine itself starts and reads nothing, and the program
// tells which step failed, naming its reader: where the system gives the starter its namespaces but a step of
// the move into its empty root then fails (here: a filter of system calls the program starts with refuses
// the move of the root), where the starter has a thread beside its first as it is to confine itself (here
// one the test's decoder starts as it is loaded: the system would refuse it a namespace as if it gave none,
// and the rights it gives up would not hold that thread), and where a reader could not take the file or the
// memory it is handed (one the system finds no room for is dropped from its message; here the test's decoder
// holds 26 descriptors from its load on, in the starter and so in each reader), and where the starter cannot
// read how many threads it has (here the test's decoder leaves it no descriptor to open: the system's error
// is told, not taken for a thread beside its first), and where a reader, which says it is ready before it
// starts its thread of Qt's pool, could not start it (here the test's decoder asks of Qt's pool a stack that
// no reader can map) or its thread never sets itself up (here the test's decoder keeps it waiting as it
// does): the reader says so, and is told as one that cannot be started, not taken for one that failed. The
// picture is not shown, never taken for a picture that cannot be read, and the read ends by itself; it is
// told once.
TEST(SubvertedDecoderTest, AReaderThatCannotConfineItselfStartsNoneAndItIsToldWhy) {
    const struct Case {
        const char* name;
        const char* plugins;
        std::function<bool()> setUp;
        bool needsNamespaces;
        const char* why;
    } cases[] = {
        {"a step of the move into its empty root fails", SUBVERTED_PLUGINS, refuseRootMove, true,
         "it could not enter an empty root of its own"},
        {"a thread beside its first", SUBVERTED_PLUGINS_THREAD, [] { return true; }, false,
         "it had more threads than one as it was to confine itself"},
        {"no room for what it is handed", SUBVERTED_PLUGINS_CROWDED, [] { return true; }, false,
         "it holds too many descriptors to be handed a picture"},
        {"no descriptor to read its threads with", SUBVERTED_PLUGINS_NO_DESCRIPTOR, [] { return true; },
         false, "it could not read how many threads it had: Too many open files"},
        {"its thread cannot be started", SUBVERTED_PLUGINS_NO_POOL_THREAD, [] { return true; }, false,
         "it could not start its thread"},
        {"its thread never sets itself up", SUBVERTED_PLUGINS_STUCK_POOL_THREAD, [] { return true; }, false,
         "it could not start its thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNamespaces && !namespacesGiven(false)) {
            std::printf("skipped: %s: this system gives the test's user no namespaces\n", c.name);
            continue;
        }
        QTemporaryDir folder;
        const Page page = readPage(folder, c.plugins, {"SUBVERTED nothing"}, c.setUp, [](pid_t) {});
        EXPECT_EQ(page.outcomes, QList<QByteArray>{"none"});
        EXPECT_TRUE(
            page.said.contains(QByteArray("cannot be started (") + c.why + "): pictures are not shown."))
            << page.said.toStdString();
        EXPECT_EQ(page.said.count("cannot be started"), 1) << page.said.toStdString();
    }
}

// A decoder that says, as its picture's header is read, what a reader that could not start its thread says
// instead of taking its file, and ends the reader, is a reader that failed: the file was taken, and a decode
// may say anything. Its picture is not shown, readers are not told to be such that cannot be started, and the
// next picture is shown.
TEST(SubvertedDecoderTest, ADecoderThatSaysItsReaderCouldNotStartItsThreadIsAReaderThatFailed) {
    QTemporaryDir folder;
    const Page page = readPage(
        folder, SUBVERTED_PLUGINS, {"SUBVERTED unstarted", "SUBVERTED nothing"}, [] { return true; },
        [](pid_t) {});
    EXPECT_EQ(page.outcomes, (QList<QByteArray>{"none", "shown #00ff00"})) << page.said.toStdString();
    EXPECT_FALSE(page.said.contains("cannot be started")) << page.said.toStdString();
}

// A page of hostile pictures read at once (as many as readers read at once), each of whose decoders unmaps
// every library it can (address space its limit no longer counts), raises its soft limits to its hard ones
// and touches all the memory it can, private and shared: the system holds each reader's private memory, as
// its address space, to its base and its share, and the reader may make no memory shared but the picture's,
// so that together they hold no more real memory than the allowance beyond what readers that have seen no
// file hold of their own.
TEST(SubvertedDecoderTest, ReadersThatUnmapTheirLibrariesHoldNoMoreThanTheAllowanceInRealMemory) {
    QTemporaryDir folder;
    // The readers' memory of their own (private, and shared but a file's), together, at each look while the
    // page is read, and how many they were; the most a reader that has seen no file holds.
    std::vector<std::pair<qint64, qint64>> held;
    qint64 idle = 0;
    const auto own = [](pid_t reader) {
        return readers::status(reader, "RssAnon:") + readers::status(reader, "RssShmem:");
    };
    const auto look = [&](pid_t program) {
        const std::vector<pid_t> living = readers::children("picture_reader", program);
        qint64 together = 0;
        for (pid_t reader : living)
            together += own(reader);
        held.emplace_back(together, qint64(living.size()));
    };
    // The spares started for the next pictures have seen no file.
    const auto spares = [&](pid_t program) {
        for (pid_t reader : confinedReaders(program))
            idle = std::max(idle, own(reader));
    };
    const Page page = readPage(
        folder, SUBVERTED_PLUGINS, QList<QByteArray>(8, "SUBVERTED unmap"), [] { return true; }, spares,
        look);
    // Each reader was killed as it held its memory still.
    EXPECT_EQ(page.outcomes, QList<QByteArray>(8, "none")) << page.said.toStdString();
    ASSERT_GT(idle, 0);
    qint64 most = 0, beyond = 0; // the most held, and beyond what the readers held of their own
    for (const auto& [together, count] : held) {
        most = std::max(most, together);
        beyond = std::max(beyond, together - count * idle);
    }
    EXPECT_GT(most, 4 * (qint64(16) << 20)) << "the readers hoarded";
    EXPECT_LE(beyond, PictureFile::MaxDecodeBytes) << "a reader that has seen no file holds " << idle;
}

} // namespace
