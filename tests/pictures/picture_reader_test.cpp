// The picture reader: every picture of a user's file is decoded by a reader process of the program's own,
// under the system's limits; a reader that fails is a picture that cannot be read, and another takes the
// next.
#include "picture_reader/reading.h"
#include "picture_reader/trimmed_file.h"
#include "pictures/picture_cost.h"
#include "pictures/picture_file.h"
#include "pictures/picture_file_seam.h"
#include "pictures/picture_loader.h"
#include "pictures/processor_time.h"
#include "pictures/reader_start.h"
#include "platform/controls.h"
#include "support/costly_pictures.h"
#include "support/hang_watch.h"
#include "support/peak_checks.h"
#include "support/picture_readers.h"
#include "support/picture_reads.h"
#include "support/picture_seams.h"
#include "support/subverted_readers.h"
#include "windows/list/thumbnails.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/futex.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <set>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray Cyan8("\x00\x80\x80\xFF", 4);

class PictureReaderTest : public ::testing::Test {
  protected:
    // A PNG picture of w x h pixels of dark cyan.
    QString picture(const QString& name, int w = 300, int h = 150) {
        const QString path = QDir(folder.path()).filePath(name);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The picture at path as a window shows it: what it shows, or a null image when it is refused (the name
    // emptied, the box hidden).
    static QImage shown(const QString& path) {
        PictureBox box;
        box.setVisible(true);
        QString name = path;
        CargaImagen(box, name, 3000, 3000);
        EXPECT_TRUE(box.isHidden());
        if (name.isEmpty()) return {};
        EXPECT_EQ(name, path);
        return box.picture();
    }

    static void expectDarkCyan(const QImage& image) {
        ASSERT_FALSE(image.isNull());
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_LE(std::abs(middle.red()) + std::abs(middle.green() - 128) + std::abs(middle.blue() - 128), 6)
            << middle.name().toStdString();
    }

    // The pictures read side by side, as a List - Print window reads its thumbnails, each thread doing first
    // what it is told: how many were shown (each dark cyan).
    static int shownSideBySide(const QStringList& files, const std::function<void()>& first = {}) {
        std::vector<std::future<std::optional<PictureFile::Picture>>> thumbnails;
        for (const QString& file : files)
            thumbnails.push_back(std::async(std::launch::async, [file, first] {
                if (first) first();
                return PictureFile::read(file, [](QSize) { return QSize(20, 20); });
            }));
        int shown = 0;
        for (auto& thumbnail : thumbnails)
            if (const std::optional<PictureFile::Picture> read = thumbnail.get()) {
                expectDarkCyan(read->image);
                ++shown;
            }
        return shown;
    }

    // The marks the fake reader left in a folder, one for each time it was started.
    static QStringList marked(const QTemporaryDir& marks) {
        return QDir(marks.path()).entryList({QStringLiteral("[0-9]*")}, QDir::Files);
    }

    // The process id the fake reader wrote in the folder's file named, once it is there; 0 when it is not
    // within the hang watch.
    static pid_t markedPid(const QTemporaryDir& marks, const QString& name) {
        QFile file(marks.filePath(name));
        if (!eventually([&] { return file.exists() && file.size() > 0; }) || !file.open(QIODevice::ReadOnly))
            return 0;
        return pid_t(file.readAll().toInt());
    }

    // The program's own reader, beside it.
    static QString ownReader() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/picture_reader");
    }

    // The program's own reader driven by hand, as the program drives it: started, it says it is a starter,
    // and is asked for one reader, whose connection is ours. Both are killed and waited for as it goes.
    struct ReaderByHand {
        std::vector<char> stack = std::vector<char>(64 * 1024);
        PictureReaders::Descriptor starterChannel, ours;
        std::vector<pid_t> started;
        pid_t reader = 0;
        ReaderByHand() = default;
        ReaderByHand(const ReaderByHand&) = delete;
        ReaderByHand& operator=(const ReaderByHand&) = delete;
        ~ReaderByHand() {
            for (pid_t pid : started) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        // Starts program, asks it for a reader, and takes the reader it tells of (it has not yet said Ready).
        // Held: its connection is filled first, from its own end, so that it says Ready only once the fill is
        // read (readFill()).
        void start(const QString& program, bool held = false) {
            using namespace PictureReading;
            const pid_t starter = PictureReaders::startReader(program, {}, stack, starterChannel);
            ASSERT_GT(starter, 0);
            started.push_back(starter);
            const std::optional<Message> said = readers::heard(starterChannel.get());
            ASSERT_TRUE(said && said->kind == Kind::Starter);
            int ends[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
            ours.reset(ends[0]);
            const PictureReaders::Descriptor theirs(ends[1]);
            while (held && sendMessage(theirs.get(), message(Kind::Cut), -1, MSG_DONTWAIT | MSG_NOSIGNAL))
                ++filled;
            ASSERT_TRUE(!held || filled > 0);
            ASSERT_TRUE(sendMessage(starterChannel.get(), message(Kind::Start), theirs.get(), MSG_NOSIGNAL));
            const std::optional<Message> told = readers::heard(starterChannel.get());
            ASSERT_TRUE(told && told->kind == Kind::Started);
            reader = pid_t(told->width);
            started.push_back(reader);
        }
        // Reads what filled the reader's connection (start()): whether all of it was there.
        bool readFill() {
            for (; filled > 0; --filled) {
                PictureReading::Message m;
                if (::recv(ours.get(), &m, sizeof m, MSG_DONTWAIT) != ssize_t(sizeof m) ||
                    m.kind != PictureReading::Kind::Cut)
                    return false;
            }
            return true;
        }
        int filled = 0;
    };

    // The readers' clock as the thread that tends the readers sees it: held, or, once moving, moved on past
    // the while a reader may go without processor time at each of its looks; every other thread (a read's
    // wait for a reader, which may be on a thread of its own) sees it held at its start. Counts the thread's
    // rounds.
    struct TendingClock {
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        std::atomic<std::int64_t> ms{0};
        std::atomic<bool> moving{false};
        std::atomic<int> rounds{0};
    };
    static std::shared_ptr<TendingClock> tendingClock() {
        static thread_local bool tending = false;
        const auto clock = std::make_shared<TendingClock>();
        PictureFile::Seam::setTendingWatch([clock](bool) {
            tending = true;
            ++clock->rounds;
        });
        PictureFile::Seam::setReadersClock([clock] {
            if (!tending) return clock->start;
            if (clock->moving) clock->ms += std::chrono::milliseconds(PictureFile::StillWithin).count() + 1;
            return clock->start + std::chrono::milliseconds(clock->ms);
        });
        return clock;
    }

    // The descriptors this process has open on a picture's shared memory.
    static int sharedPictures() {
        int n = 0;
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd"))
                                       .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            n += fd.symLinkTarget().contains(QStringLiteral("memfd:picture"));
        return n;
    }

    // Put back once the test's own locals are gone, and before its folder.
    QTemporaryDir folder;
    const SeamsPutBack seams;
};

// This process's standard error written to the file at path while it lives.
class StandardErrorTo {
  public:
    explicit StandardErrorTo(const QString& path) : kept_(::dup(STDERR_FILENO)) {
        const int file =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(file, 0);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    StandardErrorTo(const StandardErrorTo&) = delete;
    StandardErrorTo& operator=(const StandardErrorTo&) = delete;
    ~StandardErrorTo() {
        ::dup2(kept_, STDERR_FILENO);
        ::close(kept_);
    }

  private:
    int kept_;
};

// What the program warns of while it lives (its messages, a reader that cannot be started among them).
class Warnings {
  public:
    Warnings() : before_(qInstallMessageHandler(&Warnings::keep)) { clear(); }
    ~Warnings() { qInstallMessageHandler(before_); }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;
    // Those that hold what, since the last clear().
    QStringList containing(const QString& what) const {
        const std::lock_guard lock(mutex());
        return told().filter(what);
    }
    QString all() const {
        const std::lock_guard lock(mutex());
        return told().join('\n');
    }
    void clear() {
        const std::lock_guard lock(mutex());
        told().clear();
    }

  private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& told() {
        static QStringList t;
        return t;
    }
    static void keep(QtMsgType, const QMessageLogContext&, const QString& m) {
        const std::lock_guard lock(mutex());
        told() << m;
    }
    QtMessageHandler before_;
};

// What the readers hold beyond their bases, sampled on a thread of its own while it lives: each reader's
// address space less its base (its hard limit less the allowance and the room it is never granted, as it is
// while it waits for its file, before it is lowered to its share), summed over them.
class ReadersHeld {
  public:
    ReadersHeld()
        : sampler_([this] {
              while (!done_)
                  sample();
          }) {}
    ~ReadersHeld() {
        done_ = true;
        sampler_.join();
    }
    qint64 most() const { return most_; }

  private:
    // A reader's base, told by its hard limit while it has seen no file (then it is lowered to its share).
    static qint64 base(pid_t pid) {
        const qint64 hard = readers::limit(pid, "Max address space").second;
        const qint64 base = PictureReading::baseUnder(hard, PictureFile::MaxDecodeBytes);
        return base > 0 ? base : -1;
    }
    void sample() {
        qint64 held = 0;
        for (pid_t pid : readers::children()) {
            auto found = bases_.find(pid);
            if (found == bases_.end() || found->second < 0)
                found = bases_.insert_or_assign(pid, base(pid)).first;
            const qint64 size = readers::status(pid, "VmSize:");
            if (found->second > 0 && size > 0) held += std::max<qint64>(0, size - found->second);
        }
        most_ = std::max<qint64>(most_, held);
    }
    std::map<pid_t, qint64> bases_;
    std::atomic<bool> done_{false};
    std::atomic<qint64> most_{0};
    std::thread sampler_;
};

// A reader that answers what it should not (a message cut short, a format no picture has, a format the
// program does not know, a turn that is none, descriptors with its answer, even when it goes on as a sound
// reader, lines longer than the picture's, memory of its own or memory it still writes in), dies or does not
// answer: the picture is refused as one that cannot be read, the reader is killed and waited for before the
// read ends, and another reads the next picture; nothing it handed is left open. A reader that ends as a
// decode ends that found no room (an abort, a fault), before its header or its picture, may have ended for
// want of memory: the picture is read again, by another reader holding the whole allowance, once (the same
// file is not read again within it after it failed there). One that ends otherwise (killed by its filter, by
// another program, or leaving) failed: its picture is read no more. The reader answering as it should shows
// it, also when it tried to change the size of the memory it was handed, which it could not, and that memory
// was as large as the picture, no larger; once the program's own reader is back, the same file is shown. A
// reader whose header the reader handed the file to decode it does not tell again gives no picture.
TEST_F(PictureReaderTest, AReaderThatFailsGivesNoPictureAndIsReplaced) {
    const QString path = picture("cyan.png");
    struct Way {
        const char* way;
        int readers; // for the two pictures; 0: they are shown, by as many as are at hand
    };
    const Way ways[] = {{"sound", 0},
                        {"resizes", 0},
                        {"garbage", 2},
                        {"short", 2},
                        {"unknown-format", 2},
                        {"unknown-name", 2},
                        {"unsized-unknown-name", 2},
                        {"no-turn", 2},
                        {"crash", 3},
                        {"dies=open=SEGV", 3},
                        {"dies=show=SEGV", 3},
                        {"dies=show=BUS", 3},
                        {"dies=open=SYS", 2},
                        {"dies=show=SYS", 2},
                        {"dies=show=KILL", 2},
                        {"dies=show=TERM", 2},
                        {"dies=show=leaves", 2},
                        {"dies=show=done", 2},
                        {"silent", 2},
                        {"two-fds", 2},
                        {"long-lines", 2},
                        {"still-mapped", 2},
                        {"wrong-size", 2},
                        {"own-memory", 2}};
    for (const auto& [way, readers] : ways) {
        SCOPED_TRACE(way);
        QTemporaryDir pids;
        PictureFile::setReader(FAKE_PICTURE_READER, {QString::fromLatin1(way), pids.path()},
                               std::chrono::milliseconds(500));
        if (readers == 0) {
            expectDarkCyan(shown(path));
            expectDarkCyan(shown(path));
            if (QByteArray(way) == "resizes") {
                EXPECT_EQ(costly::readBack(pids.filePath(QStringLiteral("resized"))), "refused");
                // The memory it was handed holds the picture at its size, four bytes a pixel, and no more.
                const QList<QByteArray> handed =
                    costly::readBack(pids.filePath(QStringLiteral("handed"))).split(' ');
                ASSERT_EQ(handed.size(), 3);
                EXPECT_EQ(handed[0].toLongLong(), handed[1].toLongLong() * handed[2].toLongLong() * 4);
                EXPECT_GT(handed[1].toLongLong(), 0);
            }
            continue;
        }
        // A file of its own: one that failed within the whole allowance is not read within it again.
        const QString file = picture(QString::fromLatin1(way).replace('=', '-') + QStringLiteral(".png"));
        for (int time = 0; time < 2; ++time) {
            EXPECT_TRUE(shown(file).isNull());
            // Each reader let go has ended and was waited for before the read ends.
            for (const QString& pid : QDir(pids.path()).entryList(QDir::Files))
                EXPECT_TRUE(readers::gone(pid.toInt())) << pid.toStdString();
        }
        EXPECT_EQ(QDir(pids.path()).entryList(QDir::Files).size(), readers)
            << "each picture had readers of its own";
        EXPECT_EQ(sharedPictures(), 0);
    }
    // A reader whose header asks a decode larger than its share is ended, and the file handed to another
    // within the share the decode takes: one that does not tell the same header (another picture, or one as
    // wide and of another height) gives no picture.
    for (const char* way : {"lies-once", "taller-once"}) {
        SCOPED_TRACE(way);
        QTemporaryDir pids;
        PictureFile::setReader(FAKE_PICTURE_READER, {QString::fromLatin1(way), pids.path()},
                               std::chrono::milliseconds(500));
        EXPECT_TRUE(shown(path).isNull());
        EXPECT_TRUE(QFile::exists(pids.filePath(QStringLiteral("lied"))));
        EXPECT_EQ(QDir(pids.path()).entryList({QStringLiteral("[0-9]*")}, QDir::Files).size(), 2);
    }
    PictureFile::setReader();
    expectDarkCyan(shown(path));
}

// How a reader that ended as it read ended is asked of the system: a call the system fails once (interrupted,
// or an error of the disk's or the system's own) is made again, and the reader that ended as a decode ends
// that found no room (here a fault) has its picture read again within the whole allowance, as when nothing
// failed; so where the system gives the program no descriptor of the process to wait on. Where the reader is
// no child of the program's (ECHILD), how it ended cannot be told: it is a reader that failed, read once.
TEST_F(PictureReaderTest, HowAReaderEndedIsAskedAgainWhereTheSystemFailsTheCallOnce) {
    struct Case {
        const char* call;
        int error;
        int readers; // handed the file
    };
    for (const Case& c : {Case{nullptr, 0, 2}, Case{"waitid", EINTR, 2}, Case{"waitid", EIO, 2},
                          Case{"pidfd_open", EMFILE, 2}, Case{"waitid", ECHILD, 1}}) {
        SCOPED_TRACE(std::string(c.call ? c.call : "no call failed") + " " + std::to_string(c.error));
        auto failed = std::make_shared<std::atomic<int>>(0);
        PictureFile::Seam::setEndLooks([failed, c](const char* call) {
            return c.call && std::strcmp(call, c.call) == 0 && failed->fetch_add(1) == 0 ? c.error : 0;
        });
        QTemporaryDir pids;
        PictureFile::setReader(FAKE_PICTURE_READER, {QStringLiteral("dies=show=SEGV"), pids.path()},
                               std::chrono::milliseconds(500));
        EXPECT_TRUE(shown(picture(QStringLiteral("%1-%2.png").arg(c.call).arg(c.error))).isNull());
        EXPECT_EQ(marked(pids).size(), c.readers);
        if (c.call) {
            EXPECT_GE(failed->load(), 1) << "the call was never made";
        }
        PictureFile::Seam::setEndLooks();
    }
}

// A reader that cannot be started gives no picture, told once with a sentence that names it, and the reads
// after it try again; once the program's own reader is back, the same file is shown. A start of the reader
// program that ends before it is ready (another program ended it), once or twice in a row, is a starter that
// failed, no reader that cannot be started: the next one shows the picture, and nothing is told. A program
// that ends as it starts each time, or says anything but what a start says, cannot be started: told why.
TEST_F(PictureReaderTest, AReaderThatCannotBeStartedIsToldOnceAndShowsNoPicture) {
    const QString path = picture("cyan.png");
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("no-reader"));
    Warnings warnings;
    PictureFile::setReader(missing);
    const QImage first = shown(path);
    const QImage second = shown(path);
    PictureFile::setReader();
    const QImage back = shown(path);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    expectDarkCyan(back);
    EXPECT_EQ(warnings.containing(QStringLiteral("cannot be started")).size(), 1)
        << warnings.all().toStdString();
    EXPECT_EQ(warnings.containing(missing).size(), 1) << warnings.all().toStdString();
    for (const char* ended : {"ends-once=", "ends-twice="}) {
        SCOPED_TRACE(ended);
        warnings.clear();
        QTemporaryDir marks;
        PictureFile::setReader(FAKE_PICTURE_READER, {QString::fromLatin1(ended) + ownReader(), marks.path()});
        expectDarkCyan(shown(path));
        EXPECT_TRUE(QFile::exists(marks.filePath(QStringLiteral("ended"))));
        EXPECT_TRUE(warnings.containing(QStringLiteral("cannot be started")).isEmpty())
            << warnings.all().toStdString();
        PictureFile::setReader(); // before the folder the fake reader counts its starts in goes
    }
    struct NoReader {
        QString program;
        QStringList arguments;
        const char* why;
    };
    QTemporaryDir marks;
    for (const NoReader& c : {NoReader{QStringLiteral("/bin/true"), {}, "it ended before it was ready"},
                              NoReader{FAKE_PICTURE_READER,
                                       {QStringLiteral("out-of-turn"), marks.path()},
                                       "it answered what it should not"}}) {
        SCOPED_TRACE(c.why);
        warnings.clear();
        PictureFile::setReader(c.program, c.arguments);
        EXPECT_TRUE(shown(path).isNull());
        EXPECT_EQ(warnings.containing(QStringLiteral("cannot be started")).size(), 1)
            << warnings.all().toStdString();
        EXPECT_EQ(
            warnings.containing(c.program + QStringLiteral(" cannot be started (%1)").arg(c.why)).size(), 1)
            << warnings.all().toStdString();
    }
    PictureFile::setReader();
}

// A reader that ends before it takes the file (here two in a row that end as they are sent it, unread) is
// replaced, and the read gives back its share of the allowance before it waits for the next reader: a read
// that held its share while it waited could keep the allowance's last room from reads that hold the readers
// and wait for it, none of which would then end.
TEST_F(PictureReaderTest, AReadGivesBackItsShareBeforeItWaitsForAnotherReader) {
    std::mutex mutex;
    QStringList events;
    PictureFile::Seam::setShareWatch([&](pid_t, std::int64_t bytes) {
        const std::lock_guard lock(mutex);
        if (bytes > 0) events << QStringLiteral("given back");
    });
    PictureFile::Seam::setTakeWatch([&](pid_t, std::chrono::nanoseconds) {
        const std::lock_guard lock(mutex);
        events << QStringLiteral("taken");
    });
    QTemporaryDir marks;
    PictureFile::setReader(FAKE_PICTURE_READER,
                           {QStringLiteral("ends-unread-twice=") + ownReader(), marks.path()});
    expectDarkCyan(shown(picture("cyan.png")));
    PictureFile::Seam::setShareWatch();
    PictureFile::Seam::setTakeWatch();
    ASSERT_TRUE(QFile::exists(marks.filePath(QStringLiteral("ended again"))));
    const std::lock_guard lock(mutex);
    const QStringList taken = events.filter(QStringLiteral("taken"));
    ASSERT_EQ(taken.size(), 3) << events.join(", ").toStdString();
    // Each take after the first comes after the share of the one before was given back.
    EXPECT_EQ(events.mid(0, 5), QStringList({"taken", "given back", "taken", "given back", "taken"}))
        << events.join(", ").toStdString();
}

// A reader that ends while it decodes within a share as a decode ends that found no room there (a fault on
// memory it could not get) gives no picture: another reader reads it again, holding the whole allowance, and
// shows it. One killed by another program gives none, and is not read again. The next read of the same file
// shows it, also when every reader waiting for a picture was killed. Readers that end with the file they
// were handed unread tell nothing of it: the next reader reads it. Here the reader that read the header is
// stopped before it is sent what to decode, and ended once it was sent it, whatever the machine's pace (it
// may be still for longer than a reader may be: the test's readers may be still for a long while).
TEST_F(PictureReaderTest, AReaderKilledWhileItDecodesIsReplaced) {
    {
        QTemporaryDir marks;
        PictureFile::setReader(FAKE_PICTURE_READER,
                               {QStringLiteral("ends-unread-twice=") + ownReader(), marks.path()});
        expectDarkCyan(shown(picture("cyan.png")));
        EXPECT_TRUE(QFile::exists(marks.filePath(QStringLiteral("ended again"))));
        expectDarkCyan(shown(picture("cyan.png")));
        PictureFile::setReader();
    }
    const QString big = costly::png(folder.path() + "/big.png", 10000, 10000, 8, 6, Cyan8);
    PictureFile::setReader({}, {}, 10 * HangWatch);
    for (const auto& [signal, readAgain] : {std::pair{SIGSEGV, true}, std::pair{SIGKILL, false}}) {
        SCOPED_TRACE(strsignal(signal));
        std::atomic<pid_t> killed{0};
        std::atomic<int> decodes{0};
        std::thread killer;
        PictureFile::setWatch([&, signal = signal](PictureFile::Step step, const QString&) {
            if (step != PictureFile::Step::Pixels || decodes++ > 0) return;
            // The reader that read the header holds the file: stopped, then, on a thread of the test's, ended
            // by the signal once its connection holds what it is to decode (its end of it looked at through
            // a copy of it).
            pid_t reader = 0;
            for (pid_t pid : readers::children())
                if (readers::holds(pid, big)) reader = pid;
            if (reader == 0 || ::kill(reader, SIGSTOP) != 0 ||
                !eventually([&] { return readers::statFields(reader).value(0) == "T"; }))
                return;
            killer = std::thread([&killed, reader, signal] {
                const PictureReaders::Descriptor process(PictureReaders::processDescriptor(reader));
                const PictureReaders::Descriptor channel(
                    int(::syscall(SYS_pidfd_getfd, process.get(), PictureReading::Channel, 0)));
                pollfd sent{channel.get(), POLLIN, 0};
                if (channel.get() < 0 || ::poll(&sent, 1, HangWatchMs) != 1) return;
                ::kill(reader, signal);
                ::kill(reader, SIGCONT);
                killed = reader;
            });
        });
        const auto unwatched = qScopeGuard([&] {
            PictureFile::setWatch({});
            if (killer.joinable()) killer.join();
        });
        const QImage first = shown(big);
        PictureFile::setWatch({});
        EXPECT_EQ(first.size(), readAgain ? QSize(200, 200) : QSize(0, 0));
        EXPECT_EQ(decodes.load(), readAgain ? 2 : 1);
        ASSERT_TRUE(killer.joinable());
        killer.join();
        ASSERT_NE(killed.load(), 0);
        EXPECT_TRUE(readers::goneInTime(killed));
    }
    PictureFile::setReader();
    // Readers that end while they wait for a picture are passed over.
    const std::vector<pid_t> waiting = readers::waitingForAPicture();
    ASSERT_FALSE(waiting.empty());
    for (pid_t pid : waiting)
        ::kill(pid, SIGKILL);
    QElapsedTimer since;
    since.start();
    while (!std::all_of(waiting.begin(), waiting.end(), readers::ended) && since.elapsed() < HangWatchMs)
        QThread::msleep(10);
    const QImage again = shown(big);
    EXPECT_EQ(again.size(), QSize(200, 200));
    expectDarkCyan(again);
}

// A read told to stop while it waits for the whole allowance to learn a picture's size (another read holds
// much of it) ends without a picture, and leaves no reader with the file: the reader that told the picture's
// size is learned by its decode, which may not hold the whole allowance, was ended and waited for before the
// read waited, and the reader taken to decode it is ended before it is handed it.
TEST_F(PictureReaderTest, AReadStoppedWhileItWaitsForItsShareLeavesNoReaderWithTheFile) {
    // The holder decodes a picture that holds a share of the allowance, held at its decode until let go.
    const QString large = costly::png(folder.path() + "/large.png", 6500, 6500, 8, 6, Cyan8);
    std::mutex m;
    std::condition_variable changed;
    bool decoding = false, letGo = false;
    PictureFile::setWatch([&](PictureFile::Step step, const QString& path) {
        if (step != PictureFile::Step::Pixels || path != large) return;
        std::unique_lock lock(m);
        decoding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return letGo; });
    });
    std::thread holder([&] { EXPECT_FALSE(shown(large).isNull()); });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(HangWatchMs), [&] { return decoding; }));
    }
    QTemporaryDir told;
    PictureFile::setReader(FAKE_PICTURE_READER, {QStringLiteral("unsized"), told.path()});
    const auto handed = [&] { return QDir(told.path()).entryList({QStringLiteral("[0-9]*")}, QDir::Files); };
    // Stopped as it waits for the share, once the reader handed the file has ended.
    const QString icon = picture("icon.icns");
    PictureFile::Stop stop;
    int waits = 0;
    const auto read = PictureFile::read(
        icon, [](QSize) { return QSize(20, 20); },
        [&] {
            // Once stopped, the read calls back as it waits for the reader it took to decode the picture to
            // end (it was never handed the file): that is no wait for the share.
            if (!stop.stopped() && handed().size() == 1 && readers::gone(handed().front().toInt()) &&
                ++waits == 2)
                stop.stop();
        },
        &stop);
    EXPECT_FALSE(read.has_value());
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(handed().size(), 1);
    for (pid_t pid : readers::children())
        EXPECT_FALSE(readers::holds(pid, icon)) << pid;
    {
        std::lock_guard lock(m);
        letGo = true;
    }
    changed.notify_all();
    holder.join();
}

// A reader holds no descriptor of the program's but its connection: not one the program left open on exec,
// nor the program's standard error (here a file). It holds /dev/null as its standard three and what it made
// itself. It holds none of the program's environment but where Qt is found, no capability (the tests may run
// as root), and is started under hard limits it cannot raise: an address space of the allowance and what it
// holds itself, well under 600 MB, and processor time; its soft address-space limit is lowered to the share
// it holds, under the hard. Before it reads a file it is confined: no new privileges, a filter of system
// calls, no processes, a few descriptors at most and no file it may make grow.
TEST_F(PictureReaderTest, AReaderHoldsOnlyWhatItIsGivenUnderItsLimits) {
    const QString kept = folder.filePath("kept");
    QFile(kept).open(QIODevice::WriteOnly);
    const int leaked = ::open(QFile::encodeName(kept).constData(), O_RDONLY); // not closed on exec
    ASSERT_GE(leaked, 0);
    QImage image;
    {
        const StandardErrorTo file(folder.filePath("said"));
        qputenv("TAVORINDELA_TEST_SECRET", "not for readers");
        PictureFile::setReader(); // readers started from now on
        image = shown(picture("cyan.png"));
        qunsetenv("TAVORINDELA_TEST_SECRET");
    }
    expectDarkCyan(image);
    // Whether this process may give up capabilities of its bounding set (root may): a reader it starts may
    // too.
    bool mayDropBounding = false;
    QFile self(QStringLiteral("/proc/self/status"));
    EXPECT_TRUE(self.open(QIODevice::ReadOnly));
    for (const QByteArray& line : self.readAll().split('\n'))
        if (line.startsWith("CapEff:"))
            mayDropBounding = (line.mid(7).trimmed().toULongLong(nullptr, 16) >> CAP_SETPCAP) & 1;
    int checked = 0;
    std::vector<pid_t> confined;
    for (pid_t pid : readers::children()) {
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly)) {
            for (const QByteArray& variable : environment.readAll().split('\0')) {
                if (variable.isEmpty()) continue;
                EXPECT_TRUE(variable.startsWith("QT_PLUGIN_PATH=") ||
                            variable.startsWith("LD_LIBRARY_PATH=") || variable == "LD_BIND_NOW=1")
                    << variable.toStdString();
            }
        }
        // A reader still starting sets its limits and confines itself, one after the other, before it reads
        // anything: all are looked for until they are set, or the reader ended meanwhile or was killed (the
        // reader of the picture above) or became a starter of readers (which reads no file), or the
        // watchdog's minute ran out. Each limit: its soft value, then its hard.
        std::map<QByteArray, QList<QByteArray>> limits;
        std::map<QByteArray, QByteArray> status;
        QElapsedTimer since;
        since.start();
        const auto hard = [&](const char* name) { return limits[name].value(1); };
        const auto set = [&] {
            return !hard("Max address space").isEmpty() && hard("Max address space") != "unlimited" &&
                   !hard("Max cpu time").isEmpty() && hard("Max cpu time") != "unlimited" &&
                   status["Seccomp_filters:"] == "2";
        };
        bool gone = false;
        while (!set() && !gone && since.elapsed() < HangWatchMs) {
            QFile limitsFile(QStringLiteral("/proc/%1/limits").arg(pid));
            QFile statusFile(QStringLiteral("/proc/%1/status").arg(pid));
            gone = !limitsFile.open(QIODevice::ReadOnly) || !statusFile.open(QIODevice::ReadOnly) ||
                   readers::command(pid) == "picture_starter";
            for (const QByteArray& line : limitsFile.readAll().split('\n'))
                limits[line.left(26).trimmed()] = line.mid(26).simplified().split(' ');
            for (const QByteArray& line : statusFile.readAll().split('\n'))
                status[line.simplified().split(' ').at(0)] = line.simplified().split(' ').value(1);
            // The reader that answered the picture above is killed as it is shown (its limits are then those
            // of its grant): a process killed, dying or dead is no reader waiting for a file.
            const auto killed = [&](const char* pending) {
                return (status[pending].toULongLong(nullptr, 16) >> (SIGKILL - 1)) & 1;
            };
            // Its flags (the seventh field after the command): PF_EXITING from the start of its end on.
            QFile statFile(QStringLiteral("/proc/%1/stat").arg(pid));
            const QByteArray stat = statFile.open(QIODevice::ReadOnly) ? statFile.readAll() : QByteArray();
            const bool exiting =
                (stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(6).toULongLong() & 0x4) != 0;
            gone = gone || killed("SigPnd:") || killed("ShdPnd:") || exiting || status["State:"] == "Z" ||
                   status["State:"] == "X";
            if (!set() && !gone) QThread::msleep(10);
        }
        if (gone) continue;
        ++checked;
        confined.push_back(pid);
        const qint64 addressSpace = hard("Max address space").toLongLong();
        EXPECT_GT(addressSpace, PictureFile::MaxDecodeBytes);
        EXPECT_LT(addressSpace, 700'000'000);
        EXPECT_LE(limits["Max address space"].value(0).toLongLong(), addressSpace);
        EXPECT_NE(hard("Max cpu time"), "unlimited");
        EXPECT_EQ(hard("Max processes"), "0");
        EXPECT_EQ(hard("Max open files"), "32");
        EXPECT_EQ(hard("Max file size"), "0");
        EXPECT_EQ(status["NoNewPrivs:"], "1");
        EXPECT_EQ(status["Seccomp:"], "2");
        EXPECT_EQ(status["Seccomp_filters:"], "2"); // its own, added to its starter's
        for (const auto& [fd, target] : readers::descriptors(pid)) {
            SCOPED_TRACE(target.toStdString());
            if (fd == PictureReading::Channel) {
                EXPECT_TRUE(target.startsWith("socket:"));
            } else {
                EXPECT_TRUE(target == "/dev/null" || target.startsWith("anon_inode:") ||
                            target.startsWith("/memfd:") ||
                            target == QStringLiteral("/proc/%1/statm").arg(pid))
                    << "descriptor " << fd;
            }
        }
        // Every thread of it.
        for (const QString& thread :
             QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile threadStatus(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(thread));
            if (!threadStatus.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : threadStatus.readAll().split('\n')) {
                const QList<QByteArray> words = line.simplified().split(' ');
                if (!words[0].startsWith("Cap") || (words[0] == "CapBnd:" && !mayDropBounding)) continue;
                EXPECT_EQ(words.value(1), "0000000000000000")
                    << line.toStdString() << " of thread " << thread.toStdString();
            }
        }
    }
    EXPECT_GT(checked, 0);
    // Nor does a reader share an object of the system with another, or with a starter of readers (the
    // eventfds Qt wakes its threads with): each has its own, where the system tells them apart. (A reader a
    // starter has just made is named as its starter and shares them until it makes its own, before it is
    // confined.)
    std::vector<pid_t> processes = confined;
    for (pid_t starter : readers::starters())
        processes.push_back(starter);
    std::map<QByteArray, pid_t> eventFds;
    for (pid_t pid : processes)
        for (const auto& [fd, target] : readers::descriptors(pid)) {
            if (target != "anon_inode:[eventfd]") continue;
            QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
            if (!info.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : info.readAll().split('\n'))
                if (line.startsWith("eventfd-id:")) {
                    const auto [first, fresh] = eventFds.emplace(line.mid(11).trimmed(), pid);
                    const auto isReader = [&](pid_t p) {
                        return std::find(confined.begin(), confined.end(), p) != confined.end();
                    };
                    const bool reader = isReader(pid) || isReader(first->second);
                    EXPECT_TRUE(fresh || first->second == pid || !reader)
                        << "processes " << first->second << " and " << pid << " share an eventfd";
                }
        }
    ::close(leaked);
}

// A reader holds no more than its base and the share it is granted, and the system holds it to that before
// it is handed the file: as it reads a file's header, within a share of 48 MiB, its hard limit of address
// space (and its soft) is its base (what it held as it waited for a file: its hard limit then, less the
// allowance and the room it is never granted) and that share, which no decode it runs can raise. A small
// picture is decoded by the same reader within that share.
TEST_F(PictureReaderTest, AReaderReadsAHeaderWithinItsBaseAndItsShare) {
    const QString path = picture("cyan.png");
    PictureFile::startReaders();
    // Of the readers that wait for a file, once the two started ahead do (a reader ready soon after the other
    // might be missed).
    std::map<pid_t, qint64> bases;
    QElapsedTimer since;
    since.start();
    while (bases.size() < 2 && since.elapsed() < HangWatchMs)
        for (pid_t pid : readers::waitingForAPicture())
            bases[pid] = PictureReading::baseUnder(readers::limit(pid, "Max address space").second,
                                                   PictureFile::MaxDecodeBytes);
    std::vector<std::pair<pid_t, std::pair<qint64, qint64>>> limits; // of the readers holding the file
    PictureFile::setWatch([&](PictureFile::Step step, const QString&) {
        if (step != PictureFile::Step::Pixels) return;
        for (pid_t pid : readers::children())
            if (readers::holds(pid, path)) limits.push_back({pid, readers::limit(pid, "Max address space")});
    });
    expectDarkCyan(shown(path));
    ASSERT_EQ(limits.size(), 1u);
    const auto [pid, limit] = limits.front();
    ASSERT_EQ(bases.count(pid), 1u) << "the reader was one that waited for a file";
    const auto [soft, hard] = limit;
    EXPECT_EQ(hard, bases[pid] + (48 << 20));
    EXPECT_EQ(soft, hard);
}

// A picture whose decode does not fit in the share its header is read within is handed to another reader,
// granted what its decode is reckoned to hold from the header and 32 MiB of room: the system holds it to its
// base and that. Here each reader tells a BMP picture of 4000 x 3000 pixels (a decode of 48 MB, which would
// fit in the header's share without the room), and its base and hard limit as it is handed the file.
TEST_F(PictureReaderTest, APictureIsDecodedWithinWhatItsDecodeIsReckonedToHoldAndRoom) {
    const QString path = picture("cyan.png");
    QTemporaryDir told;
    PictureFile::setReader(FAKE_PICTURE_READER, {QStringLiteral("large"), told.path()},
                           std::chrono::milliseconds(500));
    expectDarkCyan(shown(path));
    std::vector<qint64> shares; // of each reader handed the file: its hard limit beyond its base
    for (const QString& name : QDir(told.path()).entryList({QStringLiteral("limits-*")}, QDir::Files)) {
        const QList<QByteArray> limits = costly::readBack(told.filePath(name)).split(' ');
        ASSERT_EQ(limits.size(), 2);
        shares.push_back(limits[1].toLongLong() - limits[0].toLongLong());
    }
    std::sort(shares.begin(), shares.end());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Shown in the window's box at 200 x 150 pixels.
    const PictureCost::Cost decode = PictureCost::of(file.handle(), file.size(), "bmp", QSize(4000, 3000),
                                                     QImage::Format_RGB32, QSize(200, 150));
    constexpr qint64 MiB = 1 << 20;
    EXPECT_EQ(shares, (std::vector<qint64>{48 * MiB, (decode.bytes + 32 * MiB + MiB - 1) / MiB * MiB}));
}

// A reader's share of the allowance is given back once the reader has ended and was waited for, whatever came
// of it: it answered its picture (its share given back while the picture is shown), it failed (here it dies
// as it is handed the file, and the file is read again within the whole allowance), or the decode its header
// asks does not fit in its share (the file is handed to another reader).
TEST_F(PictureReaderTest, AReadersShareIsGivenBackOnceItWasWaitedFor) {
    const QString path = picture("cyan.png");
    struct GivenBack {
        std::mutex mutex;
        std::vector<std::pair<pid_t, bool>> shares; // the reader each was granted to, and whether it was gone
    };
    // Only the shares of the readers the case's reads took count: a reader an earlier read retired may be
    // waited for, and its share given back, as the case begins.
    struct Taken {
        std::mutex mutex;
        std::set<pid_t> readers;
    };
    const auto taken = std::make_shared<Taken>();
    PictureFile::Seam::setTakeWatch([taken](pid_t reader, std::chrono::nanoseconds) {
        const std::lock_guard lock(taken->mutex);
        taken->readers.insert(reader);
    });
    const auto given = std::make_shared<GivenBack>();
    PictureFile::Seam::setShareWatch([given, taken](pid_t reader, std::int64_t) {
        const bool gone = reader > 0 && readers::gone(reader);
        {
            const std::lock_guard lock(taken->mutex);
            if (!taken->readers.count(reader)) return;
        }
        const std::lock_guard lock(given->mutex);
        given->shares.emplace_back(reader, gone);
    });
    const auto unwatched = qScopeGuard([] {
        PictureFile::Seam::setShareWatch();
        PictureFile::Seam::setTakeWatch();
    });
    const auto givenBack = [&] {
        const std::lock_guard lock(given->mutex);
        return given->shares;
    };
    struct Case {
        const char* way; // of the fake reader; none: the program's own reader
        bool shown;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"large", true}, Case{"crash", false}}) {
        SCOPED_TRACE(c.way ? c.way : "own reader");
        QTemporaryDir pids;
        if (c.way) {
            PictureFile::setReader(FAKE_PICTURE_READER, {QString::fromLatin1(c.way), pids.path()});
        } else {
            PictureFile::setReader();
        }
        {
            const std::lock_guard lock(given->mutex);
            given->shares.clear();
            const std::lock_guard lockTaken(taken->mutex);
            taken->readers.clear();
        }
        EXPECT_EQ(shown(path).isNull(), !c.shown);
        // The readers handed the file, each of whose shares is given back (by the tending thread, for one
        // that answered its picture).
        const std::size_t handed =
            c.way ? std::size_t(QDir(pids.path()).entryList({QStringLiteral("[0-9]*")}, QDir::Files).size())
                  : 1;
        QElapsedTimer since;
        since.start();
        while (givenBack().size() < handed && since.elapsed() < HangWatchMs)
            QThread::msleep(5);
        const std::vector<std::pair<pid_t, bool>> shares = givenBack();
        ASSERT_EQ(shares.size(), handed);
        for (const auto& [reader, gone] : shares) {
            EXPECT_TRUE(gone) << "the share of reader " << reader
                              << " was given back before it was waited for";
            if (c.way) {
                EXPECT_TRUE(QFile::exists(pids.filePath(QString::number(reader)))) << reader;
            }
        }
    }
}

// A read waits for a reader no longer than a reader may go without processor time once no reader reads,
// starts or is asked of a starter: here the thread that tends the readers is held once it has none, a start
// of the reader program having failed (none is made again), and the clock that wait is bounded by is moved on
// by hand as the read waits. The read gives up by itself: no picture, and why readers cannot be started is
// told, once.
TEST_F(PictureReaderTest, AReadWaitsForAReaderNoLongerThanAReaderMayGoWithoutProcessorTime) {
    Warnings warnings;
    const QString path = picture("cyan.png");
    struct Held {
        std::mutex mutex;
        std::condition_variable changed;
        bool hold = true, held = false;
        std::atomic<bool> started{false};     // the reader program was started (and failed)
        std::atomic<std::int64_t> clockMs{0}; // the readers' clock, from start
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    };
    const auto state = std::make_shared<Held>();
    PictureFile::Seam::setStartWatch([state] { state->started = true; });
    PictureFile::Seam::setTendingWatch([state](bool quiet) {
        std::unique_lock lock(state->mutex);
        if (!quiet || !state->hold || !state->started) return;
        state->held = true;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return !state->hold; });
    });
    // The tending thread let go of, wherever the test stops.
    const auto letGo = qScopeGuard([state] {
        {
            std::lock_guard lock(state->mutex);
            state->hold = false;
        }
        state->changed.notify_all();
    });
    PictureFile::Seam::setReadersClock(
        [state] { return state->start + std::chrono::milliseconds(state->clockMs.load()); });
    // Readers of a program that cannot be started: none is ready or starts, and none is tried again once
    // held, after the first start failed.
    PictureFile::setReader(folder.filePath(QStringLiteral("no-reader")));
    PictureFile::startReaders();
    {
        std::unique_lock lock(state->mutex);
        ASSERT_TRUE(state->changed.wait_for(lock, HangWatch, [&] { return state->held; }));
    }
    PictureFile::Stop stop;
    auto read = std::async(std::launch::async, [&] {
        return PictureFile::read(
            path, [](QSize) { return QSize(20, 20); },
            [&] { state->clockMs = std::chrono::milliseconds(PictureFile::StillWithin).count() + 1; }, &stop);
    });
    const bool gaveUp = read.wait_for(HangWatch) == std::future_status::ready;
    stop.stop();
    EXPECT_FALSE(read.get().has_value());
    EXPECT_TRUE(gaveUp) << "the read waited for a reader while none could come";
    const QStringList told = warnings.containing(QStringLiteral("cannot be started"));
    EXPECT_EQ(told.size(), 1) << warnings.all().toStdString();
    EXPECT_TRUE(told.value(0).endsWith(
        QStringLiteral("no-reader cannot be started (No such file or directory): pictures are not shown.")))
        << warnings.all().toStdString();
}

// A start of the reader program that the system is slow to make (here held in its fork) is work under way, as
// a reader reading or starting is: a read that waits for a reader meanwhile waits for it, past the while it
// waits once nothing is read or started (here the readers' clock moved on past it as the start is held, until
// the read's wait has looked at it twice), and its picture is shown. Nothing is told.
TEST_F(PictureReaderTest, AStartOfTheReaderProgramUnderWayIsWorkAReadWaitsFor) {
    Warnings warnings;
    static thread_local bool reading = false;
    struct Held {
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        std::atomic<bool> moved{false};
        std::atomic<int> looks{0}; // the read's looks at the clock
    };
    const auto held = std::make_shared<Held>();
    PictureFile::Seam::setReadersClock([held] {
        if (reading) ++held->looks;
        return held->start + (held->moved ? 2 * std::chrono::milliseconds(PictureFile::StillWithin)
                                          : std::chrono::milliseconds(0));
    });
    const QString file = picture(QStringLiteral("one.png"));
    // The first start of the reader program set anew held, once the read waits for a reader: until the read
    // has looked at the clock moved on twice.
    PictureFile::Seam::setStartWatch([held] {
        if (held->moved || !eventually([&] { return held->looks > 0; })) return;
        const int from = held->looks;
        held->moved = true;
        eventually([&] { return held->looks >= from + 2; });
    });
    PictureFile::setReader();
    warnings.clear();
    auto read = std::async(std::launch::async, [&] {
        reading = true;
        return PictureFile::read(file, [](QSize) { return QSize(20, 20); });
    });
    ASSERT_EQ(read.wait_for(HangWatch), std::future_status::ready);
    const std::optional<PictureFile::Picture> shownPicture = read.get();
    ASSERT_TRUE(shownPicture) << "the read gave up while the start was under way";
    expectDarkCyan(shownPicture->image);
    EXPECT_TRUE(held->moved) << "no start was held";
    EXPECT_TRUE(warnings.containing(QStringLiteral("cannot be started")).isEmpty())
        << warnings.all().toStdString();
}

// The reader program set anew ends what was starting of the one before. A start that has not yet said what
// it is (here one stopped by itself before it says anything, which no watch of its work would end within
// the test: it may go without processor time for longer than the hang watch) is killed as the program is
// set, while the thread that tends the readers is held. A start under way as the program is set (held in its
// fork, a read waiting for a reader meanwhile) is ended as it speaks, never handed a file (the fake reader
// started marks each file it is handed): the picture is read by a reader of the program set now.
TEST_F(PictureReaderTest, TheReaderProgramSetAnewEndsWhatWasStartingOfTheOneBefore) {
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool hold = false, held = false;
        void wait() {
            std::unique_lock lock(mutex);
            if (!hold) return;
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return !hold; });
            held = false;
        }
        bool heldInTime() {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, HangWatch, [&] { return held; });
        }
        void set(bool on) {
            {
                const std::lock_guard lock(mutex);
                hold = on;
            }
            changed.notify_all();
        }
    };
    {
        SCOPED_TRACE("a start that has said nothing yet");
        const auto tending = std::make_shared<Hold>();
        PictureFile::Seam::setTendingWatch([tending](bool) { tending->wait(); });
        const auto letGo = qScopeGuard([tending] { tending->set(false); });
        QTemporaryDir marks;
        PictureFile::setReader(FAKE_PICTURE_READER,
                               {QStringLiteral("seq=stops=") + ownReader(), marks.path()}, 2 * HangWatch);
        PictureFile::startReaders();
        const pid_t stalled = markedPid(marks, QStringLiteral("stopped"));
        ASSERT_GT(stalled, 0);
        const auto ended = qScopeGuard([stalled] {
            if (!readers::gone(stalled)) ::kill(stalled, SIGKILL);
        });
        tending->set(true);
        ASSERT_TRUE(tending->heldInTime());
        PictureFile::setReader();
        EXPECT_TRUE(eventually([&] { return readers::ended(stalled); })) << "the start was left";
    }
    {
        SCOPED_TRACE("a start under way");
        static thread_local bool reading = false;
        const auto looks = std::make_shared<std::atomic<int>>(0);
        PictureFile::Seam::setReadersClock([looks] {
            if (reading) ++*looks;
            return std::chrono::steady_clock::now();
        });
        const auto start = std::make_shared<Hold>();
        start->set(true);
        PictureFile::Seam::setStartWatch([start] { start->wait(); });
        const auto letGo = qScopeGuard([start] { start->set(false); });
        QTemporaryDir marks;
        PictureFile::setReader(FAKE_PICTURE_READER, {QStringLiteral("sound"), marks.path()});
        PictureFile::startReaders();
        ASSERT_TRUE(start->heldInTime());
        const QString file = picture(QStringLiteral("one.png"));
        PictureFile::Stop stop;
        auto read = std::async(std::launch::async, [&] {
            reading = true;
            return PictureFile::read(
                file, [](QSize) { return QSize(20, 20); }, [] {}, &stop);
        });
        const auto stopped = qScopeGuard([&] { stop.stop(); });
        ASSERT_TRUE(eventually([&] { return *looks > 0; })) << "the read never waited for a reader";
        PictureFile::Seam::setStartWatch();
        PictureFile::setReader();
        start->set(false);
        ASSERT_EQ(read.wait_for(HangWatch), std::future_status::ready);
        const std::optional<PictureFile::Picture> shownPicture = read.get();
        ASSERT_TRUE(shownPicture);
        expectDarkCyan(shownPicture->image);
        EXPECT_TRUE(marked(marks).isEmpty()) << "a reader of the program set before was handed the file";
    }
}

// A starter of readers that stops answering (stopped from outside as a page begins, or one that answers no
// request from its start) is ended and another started in its place: the readers it was asked for are asked
// of the others, every picture of the page is shown, and nothing is told. Starters that each stop answering,
// or each end as they are asked, the ones started in place of those before too, are no way to start a reader:
// that is told, once, with why, and the picture is not shown.
TEST_F(PictureReaderTest, AStarterThatStopsAnsweringIsReplacedAndNothingIsToldUnlessEachDoes) {
    Warnings warnings;
    QStringList page;
    for (int i = 0; i < 8; ++i)
        page << picture(QStringLiteral("%1.png").arg(i));
    const auto readPage = [&] { return shownSideBySide(page); };
    // What was told since the case began.
    const auto toldNow = [&] { return warnings.containing(QStringLiteral("cannot be started")); };
    const auto newCase = [&] { warnings.clear(); };
    {
        SCOPED_TRACE("the program's own starters, stopped as the page begins");
        newCase();
        PictureFile::setReader();
        PictureFile::startReaders();
        QElapsedTimer since;
        since.start();
        while (readers::waitingForAPicture().size() < 2 && since.elapsed() < HangWatchMs)
            QThread::msleep(10);
        const std::vector<pid_t> starters = readers::starters();
        ASSERT_FALSE(starters.empty());
        for (pid_t starter : starters)
            ASSERT_EQ(::kill(starter, SIGSTOP), 0);
        // The page needs readers the starters are asked for. The readers killed have ended before it begins:
        // one the page took as it died, killed by another program, would be a reader that failed.
        const std::vector<pid_t> killed = readers::waitingForAPicture();
        for (pid_t pid : killed)
            ::kill(pid, SIGKILL);
        ASSERT_TRUE(eventually([&] { return std::all_of(killed.begin(), killed.end(), readers::ended); }));
        EXPECT_EQ(readPage(), page.size());
        for (pid_t starter : starters)
            ::kill(starter, SIGCONT);
        EXPECT_TRUE(toldNow().isEmpty()) << toldNow().join('\n').toStdString();
    }
    {
        SCOPED_TRACE("a starter that answers nothing from its start");
        newCase();
        QTemporaryDir marks;
        PictureFile::setReader(FAKE_PICTURE_READER,
                               {QStringLiteral("mute-once=") + ownReader(), marks.path()});
        EXPECT_EQ(readPage(), page.size());
        const QStringList mute = marked(marks);
        ASSERT_EQ(mute.size(), 1);
        EXPECT_TRUE(readers::goneInTime(pid_t(mute.front().toInt()))) << "the starter that did not answer";
        EXPECT_TRUE(toldNow().isEmpty()) << toldNow().join('\n').toStdString();
    }
    // Starters that each fail so, those started in place of the others too.
    for (const auto& [way, why] :
         {std::pair{"mute", "it did not answer"}, std::pair{"starter-ends", "it ended"}}) {
        SCOPED_TRACE(way);
        newCase();
        QTemporaryDir marks;
        // When each start of the reader program began.
        struct Starts {
            std::mutex mutex;
            std::vector<std::chrono::steady_clock::time_point> at;
        };
        const auto starts = std::make_shared<Starts>();
        PictureFile::Seam::setStartWatch([starts] {
            const std::lock_guard lock(starts->mutex);
            starts->at.push_back(std::chrono::steady_clock::now());
        });
        // Once one started in place of one that failed has failed too, each start is a moment after the one
        // before, though the one before became a starter sooner (here those that end as they are first asked,
        // which fail soon). That is so from the seventeenth start on at the latest: before it, as many
        // starters as are wanted (eight at most) may start and fail, and as many in their place. For those
        // that end, the readers' clock is held until so many starts and eight more were made, however slow
        // the machine, then moved on past the while.
        constexpr std::size_t Paced = 2 * 8, Checked = Paced + 8;
        const bool paced = std::strcmp(way, "starter-ends") == 0;
        if (paced) {
            const auto from = std::chrono::steady_clock::now();
            PictureFile::Seam::setReadersClock([starts, from] {
                const std::lock_guard lock(starts->mutex);
                return starts->at.size() < Checked ? from : from + 2 * PictureFile::StillWithin;
            });
        }
        PictureFile::setReader(FAKE_PICTURE_READER, {QString::fromLatin1(way), marks.path()});
        PictureFile::Stop stop;
        auto read = std::async(std::launch::async, [&] {
            return PictureFile::read(
                page.front(), [](QSize) { return QSize(20, 20); }, [] {}, &stop);
        });
        const bool gaveUp = read.wait_for(HangWatch) == std::future_status::ready;
        stop.stop();
        EXPECT_FALSE(read.get().has_value());
        EXPECT_TRUE(gaveUp) << "the read waited without end for starters that failed";
        EXPECT_EQ(toldNow().size(), 1) << toldNow().join('\n').toStdString();
        EXPECT_TRUE(toldNow().value(0).endsWith(
            QStringLiteral("cannot be started (%1): pictures are not shown.").arg(QString::fromLatin1(why))))
            << toldNow().join('\n').toStdString();
        // Each started in place of one that failed a moment after the last, until the while is past: the
        // two started first, and one a moment of that while at most.
        const qsizetype started = marked(marks).size();
        EXPECT_LE(started, 2 + PictureFile::StillWithin / PictureFile::ReplaceStarterAfter + 2);
        PictureFile::Seam::setStartWatch();
        PictureFile::Seam::setReadersClock();
        if (!paced) continue;
        const std::lock_guard lock(starts->mutex);
        EXPECT_GE(starts->at.size(), Checked);
        for (std::size_t i = Paced; i < starts->at.size(); ++i)
            EXPECT_GE(starts->at[i] - starts->at[i - 1], PictureFile::ReplaceStarterAfter) << "start " << i;
    }
}

// A start of the reader program that stalls before it says it is a starter (here stopped by itself before it
// says anything) is a starter that failed, as any other: it is ended and another started in its place, and
// nothing is told. The first start stalled, a window's picture waits for the one started in its place; the
// second stalled while the first works, a page of 20 is read by the first, or, that one killed as the page
// begins, by the one started in its place.
TEST_F(PictureReaderTest, AStartThatStallsBeforeItIsAStarterIsReplacedAndNothingIsTold) {
    Warnings warnings;
    QStringList page;
    for (int i = 0; i < 20; ++i)
        page << picture(QStringLiteral("%1.png").arg(i));
    struct Case {
        const char* name;
        int stalls; // the start that stalls, from 0
        bool page, otherKilled;
    };
    for (const Case& c :
         {Case{"the first, a window's picture", 0, false, false}, Case{"the second, a page", 1, true, false},
          Case{"the second, a page, the first starter killed", 1, true, true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir marks;
        PictureFile::setReader(
            FAKE_PICTURE_READER,
            {QString::fromLatin1(c.stalls == 0 ? "seq=stops=" : "seq=-,stops=") + ownReader(), marks.path()});
        PictureFile::startReaders();
        const pid_t stalled = markedPid(marks, QStringLiteral("stopped"));
        ASSERT_GT(stalled, 0);
        const auto ended = qScopeGuard([stalled] {
            if (!readers::gone(stalled)) ::kill(stalled, SIGKILL);
        });
        warnings.clear();
        if (c.otherKilled) {
            const std::vector<pid_t> others = readers::starters();
            ASSERT_EQ(others.size(), 1u);
            ::kill(others.front(), SIGKILL);
        }
        if (c.page) {
            EXPECT_EQ(shownSideBySide(page), page.size());
        } else {
            expectDarkCyan(shown(page.front()));
        }
        EXPECT_TRUE(readers::goneInTime(stalled)) << "the start that stalled was left";
        EXPECT_TRUE(warnings.containing(QStringLiteral("cannot be started")).isEmpty())
            << warnings.all().toStdString();
        PictureFile::setReader(); // before the folder the fake reader counts its starts in goes
    }
}

// The readers' starters killed as a page of 20 pictures is read, and every starter started in place of those
// killed, again and again, as it appears: while they are replaced within the while a reader may go without
// processor time (here the readers' clock is held still), every picture of the page is shown and nothing is
// told. Killed on once that while has passed (the clock moved on past it), here by the thread that tends the
// readers at each of its rounds, so that none becomes a starter that tells of a reader, the pictures are left
// without their reader: "pictures are not shown", told once. A reader that cannot be started at all is told
// once for the whole page.
TEST_F(PictureReaderTest, StartersKilledAgainAndAgainAreToldOnlyWhenAPictureIsLeftWithoutItsReader) {
    Warnings warnings;
    // The readers' clock, held still, or moved on past the while at each look of the thread that tends them
    // (a read's wait, bounded by it too, sees it held).
    static thread_local bool reading = false;
    QStringList page;
    for (int i = 0; i < 20; ++i)
        page << picture(QStringLiteral("%1.png").arg(i), 1200, 900);
    const auto toldNow = [&] { return warnings.containing(QStringLiteral("cannot be started")); };
    const auto readPage = [&](const QStringList& files) {
        return shownSideBySide(files, [] { reading = true; });
    };
    struct Held {
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        std::atomic<std::int64_t> clockMs{0};
        std::atomic<bool> moving{false};
    };
    const auto held = std::make_shared<Held>();
    std::atomic<bool>& moving = held->moving;
    PictureFile::Seam::setReadersClock([held] {
        if (held->moving && !reading)
            held->clockMs += std::chrono::milliseconds(PictureFile::StillWithin).count() + 1;
        return held->start + std::chrono::milliseconds(held->clockMs);
    });
    // Kills the readers' starters as they appear, a round at a time: each round waits (a minute at most) for
    // starters not killed yet and kills them.
    const auto killStarters = [&](int rounds) {
        std::set<pid_t> killed;
        for (int round = 0; round < rounds; ++round) {
            std::vector<pid_t> fresh;
            eventually(
                [&] {
                    for (pid_t pid : readers::starters())
                        if (!killed.count(pid)) fresh.push_back(pid);
                    return !fresh.empty();
                },
                std::chrono::milliseconds(1));
            for (pid_t pid : fresh) {
                ::kill(pid, SIGKILL);
                killed.insert(pid);
            }
        }
        return killed.size();
    };
    const auto starterAppeared = [] { return eventually([] { return !readers::starters().empty(); }); };
    // Starters that each end as they are first asked, six in a row, then the program's own: with the clock
    // held, every picture is shown and nothing is told; with the clock moving on, the first started in place
    // of one that failed fails past the while: every picture is left without its reader, told once.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "starters that end, past the while" : "starters that end, within the while");
        QTemporaryDir marks;
        PictureFile::setReader(FAKE_PICTURE_READER,
                               {QStringLiteral("starter-ends-times=6=") + ownReader(), marks.path()});
        warnings.clear();
        moving = move;
        const int shown = readPage(page.mid(0, 4));
        moving = false;
        EXPECT_EQ(shown, move ? 0 : 4);
        EXPECT_EQ(toldNow().size(), move ? 1 : 0) << toldNow().join('\n').toStdString();
        if (move) {
            EXPECT_TRUE(toldNow().value(0).endsWith(
                QStringLiteral("cannot be started (it ended): pictures are not shown.")))
                << toldNow().join('\n').toStdString();
        }
    }
    {
        SCOPED_TRACE("killed again and again within the while");
        PictureFile::setReader();
        PictureFile::startReaders();
        ASSERT_TRUE(starterAppeared());
        warnings.clear();
        auto killing = std::async(std::launch::async, [&] { return killStarters(6); });
        EXPECT_EQ(readPage(page), page.size());
        EXPECT_GE(killing.get(), 6u);
        EXPECT_TRUE(toldNow().isEmpty()) << toldNow().join('\n').toStdString();
    }
    {
        SCOPED_TRACE("killed on past the while");
        moving = false;
        PictureFile::setReader();
        PictureFile::startReaders();
        ASSERT_TRUE(starterAppeared());
        // From now on the thread that tends the readers kills, at the start of each of its rounds, every
        // start of the reader program, before it takes what any said (none is a starter that tells of a
        // reader), and every reader. The page begins once a round found none ready, starting or asked of a
        // starter: one the page took as it died would be a reader that failed, not one left without.
        struct Striking {
            std::atomic<bool> on{true};
            std::atomic<int> quietRounds{0};
        };
        const auto striking = std::make_shared<Striking>();
        PictureFile::Seam::setTendingWatch([striking](bool quiet) {
            if (!striking->on) return;
            for (const char* name : {"picture_reader", "picture_starter"})
                for (pid_t pid : readers::children(name))
                    ::kill(pid, SIGKILL);
            if (quiet) ++striking->quietRounds;
        });
        ASSERT_TRUE(eventually([&] { return striking->quietRounds > 0; }));
        warnings.clear();
        moving = true;
        const int shown = readPage(page);
        striking->on = false;
        PictureFile::Seam::setTendingWatch();
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(toldNow().size(), 1) << toldNow().join('\n').toStdString();
        EXPECT_TRUE(toldNow().value(0).endsWith(QStringLiteral("pictures are not shown.")))
            << toldNow().join('\n').toStdString();
    }
    PictureFile::Seam::setReadersClock();
    moving = false;
    {
        SCOPED_TRACE("no reader can be started");
        const QString missing = folder.filePath(QStringLiteral("no-reader"));
        PictureFile::setReader(missing);
        warnings.clear();
        EXPECT_EQ(readPage(page), 0);
        EXPECT_EQ(toldNow().size(), 1) << toldNow().join('\n').toStdString();
        EXPECT_EQ(
            warnings.containing(missing + QStringLiteral(" cannot be started (No such file or directory)"))
                .size(),
            1);
    }
}

// A read whose wait runs out while starters that fail are replaced, within the while they are replaced for,
// is left without its reader by them: told once, why the last of them failed. Here the thread that tends the
// readers sees the readers' clock held, as when that thread goes without processor time, and the read's wait
// sees it moved on past the while at each round of that thread that found nothing ready, starting or asked of
// a starter (a starter ended, and the next not yet started). While a start is under way or a starter is
// asked, the read waits on: it gives up only once it has seen nothing at work for longer than the while.
TEST_F(PictureReaderTest, AReadWhoseWaitRunsOutWhileStartersAreReplacedIsTold) {
    Warnings warnings;
    static thread_local bool reading = false;
    struct Held {
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        std::atomic<std::int64_t> readMs{0};
        std::atomic<bool> moving{false};
    };
    const auto held = std::make_shared<Held>();
    PictureFile::Seam::setReadersClock(
        [held] { return reading ? held->start + std::chrono::milliseconds(held->readMs) : held->start; });
    PictureFile::Seam::setTendingWatch([held](bool quiet) {
        if (quiet && held->moving)
            held->readMs += std::chrono::milliseconds(PictureFile::StillWithin).count() + 1;
    });
    QTemporaryDir marks;
    PictureFile::setReader(FAKE_PICTURE_READER, {QStringLiteral("starter-ends"), marks.path()});
    const QString file = picture(QStringLiteral("one.png"));
    warnings.clear();
    PictureFile::Stop stop;
    auto read = std::async(std::launch::async, [&] {
        reading = true;
        return PictureFile::read(
            file, [](QSize) { return QSize(20, 20); }, [] {}, &stop);
    });
    // The read is stopped before it is waited for, wherever the test stops.
    const auto stopped = qScopeGuard([&] { stop.stop(); });
    // The first starters have ended, and another is started in place of one.
    ASSERT_TRUE(eventually([&] { return marked(marks).size() >= 3; }));
    held->moving = true;
    ASSERT_EQ(read.wait_for(HangWatch), std::future_status::ready)
        << "the read waited on while nothing was at work";
    EXPECT_FALSE(read.get().has_value());
    const QStringList told = warnings.containing(QStringLiteral("cannot be started"));
    EXPECT_EQ(told.size(), 1) << warnings.all().toStdString();
    EXPECT_TRUE(
        told.value(0).endsWith(QStringLiteral("cannot be started (it ended): pictures are not shown.")))
        << warnings.all().toStdString();
    PictureFile::Seam::setTendingWatch();
    PictureFile::setReader(); // before the folder the fake reader counts its starts in goes
}

// A starter that failed while no picture wanted a reader starts no while of starters failing for the pictures
// wanted later: here, with the readers ready and nothing asked, a starter is killed and another started in
// its place; once the clock has moved on past the while (held since), every starter stops answering. The page
// read then waits for them until they are found stopped, and starters started in their place read the page:
// every picture is shown, and nothing is told.
TEST_F(PictureReaderTest, AStarterThatFailedWhileNoPictureWaitedIsNoPartOfTheWhileOfThoseWantedLater) {
    Warnings warnings;
    PictureFile::Seam::setProcessorThreads(1);
    const auto start = std::chrono::steady_clock::now();
    auto clockMs = std::make_shared<std::atomic<std::int64_t>>(0);
    PictureFile::Seam::setReadersClock(
        [start, clockMs] { return start + std::chrono::milliseconds(*clockMs); });
    PictureFile::setReader();
    PictureFile::startReaders();
    // Readers ready, and the starters asleep: nothing is asked of them.
    const auto asleep = [](pid_t pid) {
        for (int seen = 0; seen < 5; QThread::msleep(20))
            seen = readers::statFields(pid).value(0) == "S" ? seen + 1 : 0;
    };
    ASSERT_FALSE(readers::waitingForAPicture().empty());
    const std::vector<pid_t> first = readers::starters();
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(::kill(first.front(), SIGKILL), 0);
    pid_t replacing = 0;
    ASSERT_TRUE(eventually([&] {
        for (pid_t pid : readers::starters())
            if (std::find(first.begin(), first.end(), pid) == first.end()) replacing = pid;
        return replacing != 0;
    }));
    asleep(replacing);
    *clockMs += 2 * std::chrono::milliseconds(PictureFile::StillWithin).count();
    const std::vector<pid_t> stopped = readers::starters();
    for (pid_t pid : stopped)
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QStringList page;
    for (int i = 0; i < 8; ++i)
        page << picture(QStringLiteral("%1.png").arg(i));
    warnings.clear();
    EXPECT_EQ(shownSideBySide(page), page.size());
    for (pid_t pid : stopped)
        ::kill(pid, SIGCONT);
    EXPECT_TRUE(warnings.containing(QStringLiteral("cannot be started")).isEmpty())
        << warnings.all().toStdString();
}

// A starter killed after it started a reader, before it could tell of it (here one that never tells of it,
// then ends): the reader is the program's child all the same, and is waited for once it ends (here as its
// connection ends), whether or not the listing of the program's children can be read; one that lingers is
// killed once it has lived the while a reader may go without processor time (the readers' clock moved on past
// it at each look of the thread that tends them), then waited for, a listing the system failed made again.
// The picture is read by another starter's reader.
TEST_F(PictureReaderTest, AReaderWhoseStarterEndedBeforeItToldOfItIsWaitedFor) {
    struct Case {
        const char* name;
        const char* starter; // the first started
        int failed;          // listings failed, from the first
    };
    for (const Case& c : {Case{"listed", "orphans", 0}, Case{"never listed", "orphans", INT_MAX},
                          Case{"never listed, the look at those that ended failed once", "orphans", INT_MAX},
                          Case{"lingering, the listing failed once", "lingering-orphans", 1}}) {
        SCOPED_TRACE(c.name);
        const bool lingers = QByteArray(c.starter) != "orphans";
        tendingClock()->moving = lingers;
        // The look at the children that ended failed once, with an error of the system's.
        auto looks = std::make_shared<std::atomic<int>>(0);
        const bool lookFails = QByteArray(c.name).contains("look");
        PictureFile::Seam::setEndLooks([looks, lookFails](const char* call) {
            return lookFails && std::strcmp(call, "waitid children") == 0 && looks->fetch_add(1) == 0 ? EIO
                                                                                                      : 0;
        });
        auto listings = std::make_shared<std::atomic<int>>(0);
        const int failed = c.failed;
        PictureFile::Seam::setChildrenListing([listings, failed] {
            if (++*listings > failed) return false;
            errno = EIO;
            return true;
        });
        QTemporaryDir marks;
        PictureFile::setReader(
            FAKE_PICTURE_READER,
            {QStringLiteral("seq=%1=").arg(QString::fromLatin1(c.starter)) + ownReader(), marks.path()});
        expectDarkCyan(shown(picture("cyan.png")));
        QFile told(marks.filePath(QStringLiteral("orphan")));
        eventually([&] { return told.exists() && told.size() > 0; });
        ASSERT_TRUE(told.open(QIODevice::ReadOnly));
        const pid_t orphan = pid_t(told.readAll().toInt());
        ASSERT_GT(orphan, 0);
        EXPECT_TRUE(readers::goneInTime(orphan)) << "the reader no starter told of was left unwaited for";
        if (lingers) {
            EXPECT_GT(listings->load(), failed);
        }
        if (lookFails) {
            EXPECT_GT(looks->load(), 1) << "the look the system failed was not made again";
        }
        PictureFile::Seam::setEndLooks();
        PictureFile::Seam::setChildrenListing();
        PictureFile::Seam::setReadersClock();
        PictureFile::Seam::setTendingWatch();
        PictureFile::setReader(); // before the folder the fake reader counts its starts in goes
    }
}

// A child of the program's that no list holds (a reader a starter started and never told of, that lingers) is
// killed once it has lived the while a reader may go without processor time, while the readers the program
// holds live on past that while as the program waits for them: one it reads with, whose decode outlasts it,
// and one that is slow to be ready. Here the readers' clock is held, then moved on past the while at each
// look of the thread that tends them (a read's waits see it held). Where the reader program is set anew, the
// children the starters it ends may have started are looked for as well.
TEST_F(PictureReaderTest, AChildNoListHoldsIsKilledPastTheWhileAndNoReaderTheProgramHoldsIs) {
    Warnings warnings;
    const QString big = costly::png(folder.path() + "/big.png", 10000, 10000, 8, 6, Cyan8);
    const QString small = picture(QStringLiteral("small.png"));
    struct Case {
        const char* name;
        QString first; // the ways of the first starters
        bool decodes;  // the big picture: the clock moves as its decode begins
    };
    const Case cases[] = {
        {"a reader read with", QStringLiteral("lingering-orphans"), true},
        {"readers starting",
         QStringLiteral("lingering-orphans,slow-readers,slow-readers,slow-readers,slow-readers"), false},
        {"the reader program set anew", QStringLiteral("orphans-and-stays"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<TendingClock> clock = tendingClock();
        QTemporaryDir marks;
        PictureFile::setReader(
            FAKE_PICTURE_READER,
            {QStringLiteral("seq=") + c.first + QStringLiteral("=") + ownReader(), marks.path()});
        warnings.clear();
        const auto orphan = [&] {
            QFile told(marks.filePath(QStringLiteral("orphan")));
            return eventually([&] { return told.exists() && told.size() > 0; }) &&
                           told.open(QIODevice::ReadOnly)
                       ? pid_t(told.readAll().toInt())
                       : pid_t(0);
        };
        pid_t lingering = 0;
        const auto killedIfLeft = qScopeGuard([&] {
            if (lingering > 0 && !readers::gone(lingering)) ::kill(lingering, SIGKILL);
        });
        // The clock moves on past the while from now: the child no list holds is killed and waited for, and
        // the thread that tends the readers goes on looking at the others (three rounds more).
        const auto pastTheWhile = [&] {
            lingering = orphan();
            clock->moving = true;
            EXPECT_GT(lingering, 0);
            EXPECT_TRUE(lingering > 0 && readers::goneInTime(lingering))
                << "the child no list holds lives on";
            const int from = clock->rounds;
            EXPECT_TRUE(eventually([&] { return clock->rounds >= from + 3; }));
        };
        if (c.decodes) {
            PictureFile::setWatch([&](PictureFile::Step step, const QString& path) {
                if (step == PictureFile::Step::Pixels && path == big && !clock->moving) pastTheWhile();
            });
        }
        auto read = std::async(std::launch::async, [&] { return shown(c.decodes ? big : small); });
        if (QByteArray(c.name) == "readers starting") {
            EXPECT_TRUE(eventually([&] { return QFile::exists(marks.filePath(QStringLiteral("slow"))); }));
            pastTheWhile();
        } else if (QByteArray(c.name) == "the reader program set anew") {
            lingering = orphan();
            PictureFile::setReader();
            pastTheWhile();
        }
        const QImage image = read.get();
        PictureFile::setWatch({});
        if (c.decodes) {
            EXPECT_EQ(image.size(), QSize(200, 200));
        }
        expectDarkCyan(image);
        EXPECT_TRUE(warnings.containing(QStringLiteral("cannot be started")).isEmpty())
            << warnings.all().toStdString();
        PictureFile::Seam::setTendingWatch();
        PictureFile::Seam::setReadersClock();
        PictureFile::setReader(); // before the folder the fake reader counts its starts in goes
    }
}

// A starter that tells of a reader it started only once that reader has ended and was waited for, as a child
// no list held (here while another starter's reader lingers unclaimed): the reader is passed over, another
// is asked for in its place, and nothing is told; twice in a row, from two such starters.
TEST_F(PictureReaderTest, AReaderToldOfOnlyOnceItWasWaitedForIsPassedOver) {
    Warnings warnings;
    QTemporaryDir marks;
    PictureFile::setReader(
        FAKE_PICTURE_READER,
        {QStringLiteral("seq=lingering-orphans,tells-late,tells-late=") + ownReader(), marks.path()});
    expectDarkCyan(shown(picture(QStringLiteral("cyan.png"))));
    QFile told(marks.filePath(QStringLiteral("orphan")));
    if (told.open(QIODevice::ReadOnly)) {
        if (const pid_t orphan = pid_t(told.readAll().toInt()); orphan > 0) ::kill(orphan, SIGKILL);
    }
    QFile late(marks.filePath(QStringLiteral("told late")));
    ASSERT_TRUE(late.open(QIODevice::ReadOnly));
    EXPECT_GE(late.readAll().count('\n'), 2) << "fewer than two readers were told of once waited for";
    EXPECT_TRUE(warnings.containing(QStringLiteral("cannot be started")).isEmpty())
        << warnings.all().toStdString();
}

// Runs the program the words tell, as a subreaper's child: it ends well. The children it left the subreaper
// (none, where it waited for every child it started), each killed.
std::vector<pid_t> childrenLeftBy(std::vector<QByteArray> words) {
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int told[2];
    if (::pipe2(told, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    // The keeper: 0 when the program ended well (the children it left written to told), 2 when it failed.
    const pid_t keeper = ::fork();
    if (keeper < 0) {
        ADD_FAILURE() << "no keeper";
        return {};
    }
    if (keeper == 0) {
        ::alarm(unsigned(HangWatchMs / 1000));
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) ::_exit(2);
        const pid_t program = ::fork();
        if (program == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        if (program < 0 || ::waitpid(program, &status, 0) != program || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            ::_exit(2);
        // What the program left is the keeper's now: it is told, and ended with the keeper.
        siginfo_t left{};
        if (::waitid(P_ALL, 0, &left, WEXITED | WNOHANG | WNOWAIT) != 0) ::_exit(0);
        char listed[512] = {};
        const int children = ::open("/proc/thread-self/children", O_RDONLY);
        if (children >= 0 && ::read(children, listed, sizeof listed - 1) > 0) {
            (void)!::write(told[1], listed, std::strlen(listed));
            for (char* at = listed; *at;) {
                char* end = nullptr;
                const long pid = std::strtol(at, &end, 10);
                if (end == at) break;
                ::kill(pid_t(pid), SIGKILL);
                at = end;
            }
        }
        ::_exit(0);
    }
    ::close(told[1]);
    std::string listed;
    char chunk[512];
    for (ssize_t got; (got = ::read(told[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        listed.append(chunk, std::size_t(got));
    }
    ::close(told[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(keeper, &status, 0), keeper);
    EXPECT_TRUE(WIFEXITED(status)) << "the keeper waited past its while";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program failed";
    std::vector<pid_t> left;
    for (const QByteArray& pid : QByteArray::fromStdString(listed).simplified().split(' '))
        if (pid.toInt() > 0) left.push_back(pid_t(pid.toInt()));
    return left;
}

// As the program ends, it kills and waits for every child it started, a child no list holds among them (a
// reader a starter started and never told of, that lingers): none is left to the process that takes the
// program's orphans, here a process of the test's own (a subreaper) that starts the program. So whether the
// starter failed before (it ended, and the program read a picture), or lives to the program's end (it stays,
// never answering, and the program ends once it has started the reader), where the listing of the children
// the program makes as it ends fails once, and where, once the reader was listed, the listing never reads
// again: the children seen before are killed and waited for then (one it never saw, a reader another starter
// was starting as the program ended, dies with it, left to that process).
TEST_F(PictureReaderTest, AsTheProgramEndsItWaitsForEveryChildItStarted) {
    struct Case {
        const char* starter;
        const char* listing; // how the listing fails, or none
    };
    for (const Case& c : {Case{"lingering-orphans", nullptr}, Case{"orphans-and-stays", nullptr},
                          Case{"orphans-and-stays", "listing-fails-once"},
                          Case{"lingering-orphans", "listing-fails-at-end"}}) {
        SCOPED_TRACE(std::string(c.starter) + (c.listing ? std::string(", ") + c.listing : ""));
        QTemporaryDir marks;
        const bool stays = std::strcmp(c.starter, "orphans-and-stays") == 0;
        std::vector<QByteArray> words{PICTURE_READING_PROGRAM, stays ? "orphaned" : "with",
                                      FAKE_PICTURE_READER,
                                      "seq=" + QByteArray(c.starter) + "=" + QFile::encodeName(ownReader()),
                                      QFile::encodeName(marks.path())};
        if (!stays) words.push_back(QFile::encodeName(picture(QStringLiteral("cyan.png"))));
        if (c.listing) words.push_back(c.listing);
        const std::vector<pid_t> left = childrenLeftBy(words);
        QFile orphan(marks.filePath(QStringLiteral("orphan")));
        ASSERT_TRUE(orphan.open(QIODevice::ReadOnly)) << "no reader was left unclaimed";
        const pid_t unclaimed = pid_t(orphan.readAll().toInt());
        if (c.listing && std::strcmp(c.listing, "listing-fails-at-end") == 0) {
            // A reader a starter was starting as the program ended, that it never saw, may be left.
            EXPECT_EQ(std::count(left.begin(), left.end(), unclaimed), 0)
                << "the program left the reader it saw to the process that started it";
        } else {
            EXPECT_TRUE(left.empty()) << "the program left a child of its own to the process that started it";
        }
    }
}

// A starter started in place of one that failed, that gave a reader before it failed, is replaced as any
// starter that failed is: here each starter gives one reader, then ends as it is asked again, and the
// readers' clock moves on past the while a reader may go without processor time at each look. Every picture
// of a page is shown, and nothing is told.
TEST_F(PictureReaderTest, AStarterThatGaveAReaderBeforeItFailedIsReplacedAndNothingIsTold) {
    Warnings warnings;
    // The clock moves on as the thread that tends the readers looks at it; a read's wait, bounded by it too,
    // sees it held.
    static thread_local bool reading = false;
    auto clockMs = std::make_shared<std::atomic<std::int64_t>>(0);
    const auto start = std::chrono::steady_clock::now();
    PictureFile::Seam::setReadersClock([start, clockMs] {
        if (!reading) *clockMs += std::chrono::milliseconds(PictureFile::StillWithin).count() + 1;
        return start + std::chrono::milliseconds(*clockMs);
    });
    QTemporaryDir marks;
    PictureFile::setReader(FAKE_PICTURE_READER, {QStringLiteral("starter-gives-one"), marks.path()});
    QStringList page;
    for (int i = 0; i < 6; ++i)
        page << picture(QStringLiteral("%1.png").arg(i));
    EXPECT_EQ(shownSideBySide(page, [] { reading = true; }), page.size()) << warnings.all().toStdString();
    PictureFile::Seam::setReadersClock();
    EXPECT_TRUE(warnings.containing(QStringLiteral("cannot be started")).isEmpty())
        << warnings.all().toStdString();
}

// What the other side of a connection said before it ended comes next, though it ended with what it was sent
// unread, which the system tells first as a reset (a starter that told of a reader, then was killed with a
// request unread): the message, then the end, the reset told.
TEST(ReaderConnectionTest, WhatWasSaidBeforeAResetComesBeforeTheEnd) {
    using namespace PictureReading;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    const PictureReaders::Descriptor ours(ends[0]);
    PictureReaders::Descriptor theirs(ends[1]);
    Message told = message(Kind::Started);
    told.width = 4242;
    ASSERT_TRUE(sendMessage(theirs.get(), told, -1, MSG_NOSIGNAL));
    ASSERT_TRUE(sendMessage(ours.get(), message(Kind::Start), -1, MSG_NOSIGNAL));
    theirs.reset(-1); // ended, the Start unread
    bool reset = false;
    EXPECT_EQ(next(ours.get(), &reset), Next::Message);
    EXPECT_TRUE(reset);
    Message heard;
    std::vector<int> fds;
    ASSERT_TRUE(receiveMessage(ours.get(), heard, fds, MSG_DONTWAIT));
    EXPECT_EQ(heard.kind, Kind::Started);
    EXPECT_EQ(heard.width, 4242);
    EXPECT_EQ(next(ours.get()), Next::End);
}

// A message whose descriptors find no room in the reader (the system drops them from it, MSG_CTRUNC) is
// answered Cut, for the program to take as a reader that failed, never as a file that cannot be read, nor as
// a reader that ended (which may have wanted more memory): here the Open a reader is first sent, with more
// descriptors than a reader may place, handed to the program's own reader by hand.
TEST_F(PictureReaderTest, AnOpenWhoseDescriptorsFindNoRoomInTheReaderIsAnsweredCut) {
    using namespace PictureReading;
    ReaderByHand byHand;
    ASSERT_NO_FATAL_FAILURE(byHand.start(ownReader()));
    const std::optional<Message> ready = readers::heard(byHand.ours.get());
    ASSERT_TRUE(ready && ready->kind == Kind::Ready);
    const PictureReaders::Descriptor& ours = byHand.ours;

    // The Open, with its file and 31 descriptors more: more than a reader has room for.
    const QString file = picture(QStringLiteral("cyan.png"));
    std::vector<int> handed;
    for (int i = 0; i < 32; ++i)
        handed.push_back(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    Message open = message(Kind::Open);
    std::strcpy(open.name, "png");
    iovec io{&open, sizeof open};
    msghdr h{};
    h.msg_iov = &io;
    h.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 32)] = {};
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * handed.size());
    std::memcpy(CMSG_DATA(c), handed.data(), sizeof(int) * handed.size());
    ASSERT_EQ(::sendmsg(ours.get(), &h, MSG_NOSIGNAL), ssize_t(sizeof open));
    for (int fd : handed)
        ::close(fd);
    const std::optional<Message> answer = readers::heard(ours.get());
    ASSERT_TRUE(answer) << "the reader ended without a word";
    EXPECT_EQ(answer->kind, Kind::Cut);
}

// A reader traced from before it says Ready, as a debugger traces a process: its first thread run from one
// system call to the next, the thread it starts held as it starts until the first waits (a futex wait, as
// it waits for its thread), and stopped as it enters its first receive on its connection (before its
// warm-up's first decode and before the file it is handed). What is held runs only once the reader waits
// for it, whatever the machine's pace. Killed as it goes, the thread it started waited for by its tracer.
class TracedToItsFirstReceive {
  public:
    explicit TracedToItsFirstReceive(pid_t reader) : reader_(reader) {}
    TracedToItsFirstReceive(const TracedToItsFirstReceive&) = delete;
    TracedToItsFirstReceive& operator=(const TracedToItsFirstReceive&) = delete;
    ~TracedToItsFirstReceive() {
        ::kill(reader_, SIGKILL);
        // A thread still traced is waited for by its tracer (its stop, then its end) before its process can
        // be.
        int status = 0;
        while (thread_ > 0 && !detached_ && ::waitpid(thread_, &status, __WALL) == thread_ &&
               WIFSTOPPED(status)) {
        }
    }

    // Stops the reader where it is, lets it go on once meanwhile() has run (what lets it say Ready), and runs
    // it to its first receive. Whether it stopped there (false: it ended before, or could not be traced).
    bool run(const std::function<void()>& meanwhile) {
        int status = 0;
        if (::ptrace(PTRACE_SEIZE, reader_, nullptr,
                     PTRACE_O_TRACECLONE | PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0 ||
            ::ptrace(PTRACE_INTERRUPT, reader_, nullptr, nullptr) != 0 ||
            ::waitpid(reader_, &status, __WALL) != reader_ || !WIFSTOPPED(status))
            return false;
        meanwhile();
        for (int signal = 0;;) {
            if (::ptrace(PTRACE_SYSCALL, reader_, nullptr, signal) != 0 ||
                ::waitpid(reader_, &status, __WALL) != reader_ || !WIFSTOPPED(status))
                return false;
            signal = 0;
            const int event = status >> 16;
            if (event == PTRACE_EVENT_CLONE) {
                unsigned long thread = 0;
                ::ptrace(PTRACE_GETEVENTMSG, reader_, nullptr, &thread);
                thread_ = pid_t(thread);
            } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
                __ptrace_syscall_info call{};
                if (::ptrace(PTRACE_GET_SYSCALL_INFO, reader_, sizeof call, &call) <= 0) return false;
                if (call.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
                if (call.entry.nr == SYS_recvmsg) return true;
                const auto command = call.entry.args[1] & FUTEX_CMD_MASK;
                if (call.entry.nr == SYS_futex && (command == FUTEX_WAIT || command == FUTEX_WAIT_BITSET))
                    release();
            } else if (event == 0) {
                signal = WSTOPSIG(status); // a signal for it, delivered
            }
        }
    }

  private:
    // The thread it started, stopped as it starts (auto-attached), let go.
    void release() {
        int status = 0;
        detached_ =
            detached_ || (thread_ > 0 && ::waitpid(thread_, &status, __WALL) == thread_ &&
                          WIFSTOPPED(status) && ::ptrace(PTRACE_DETACH, thread_, nullptr, nullptr) == 0);
    }

    pid_t reader_, thread_ = 0;
    bool detached_ = false;
};

// A reader has set up every thread it makes (Qt's pool: its eventfd, its name) before it decodes anything or
// takes anything it is handed: a decoder that then takes every descriptor it may hold leaves none of them
// without what it makes, nor makes them make anything else (which the reader's filter would end it for). It
// says Ready before, and sets its thread up while the program hands it its file. Here the reader, traced,
// is stopped as it first receives on its connection, its thread run only while the reader waits for it, and
// looked at.
TEST_F(PictureReaderTest, AReaderReceivesAndDecodesNothingBeforeItsThreadIsSetUp) {
    ReaderByHand byHand;
    ASSERT_NO_FATAL_FAILURE(byHand.start(ownReader(), true));
    TracedToItsFirstReceive traced(byHand.reader);
    bool fillRead = false;
    ASSERT_TRUE(traced.run([&] { fillRead = byHand.readFill(); }));
    ASSERT_TRUE(fillRead);
    const std::optional<PictureReading::Message> ready = readers::heard(byHand.ours.get());
    ASSERT_TRUE(ready && ready->kind == PictureReading::Kind::Ready);
    const QStringList threads =
        QDir(QStringLiteral("/proc/%1/task").arg(byHand.reader)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(threads.size(), 2);
    int named = 0;
    for (const QString& thread : threads) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(byHand.reader).arg(thread));
        named += comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() != "picture_reader";
    }
    EXPECT_EQ(named, 1) << "the thread of Qt's pool has not named itself";
    int eventFds = 0;
    for (const auto& [fd, target] : readers::descriptors(byHand.reader))
        eventFds += target == "anon_inode:[eventfd]";
    EXPECT_EQ(eventFds, 2) << "each thread wakes with an eventfd of its own";
}

// A decoder that takes every descriptor a reader may hold as its picture's header is read leaves no room for
// the memory the picture goes back in, which the system then drops from the message it came with: the reader
// says so, and the program takes it as a reader that failed at that step, not as one that ended (which may
// have wanted more memory): the picture is not shown, and it is not read again. The next picture is.
TEST_F(PictureReaderTest, AReaderWhosePicturesMemoryFoundNoRoomSaysSoAndThePictureIsNotReadAgain) {
    const QString crowd = subvertedFile(folder.filePath(QStringLiteral("crowd")), "crowd");
    const PictureReads reads;
    EXPECT_TRUE(shown(crowd).isNull());
    EXPECT_EQ(reads.decodes(crowd), 1);
    expectDarkCyan(shown(picture("cyan.png")));
}

// A decoder that takes a little processor time now and then would take its processor time in hours: the
// readers of a read have a while on the clock to answer it (here made short), past which the picture is not
// shown. A page of thumbnails with one such picture shows the others.
TEST_F(PictureReaderTest, APictureWhoseDecodeDawdlesIsNotShownAndTheRestOfItsPageIs) {
    const QString dawdling = subvertedFile(folder.filePath(QStringLiteral("dawdling")), "dawdle");
    const ReadsOfFileEnd watch(dawdling);
    const ReadersAnswerWithin shortly(std::chrono::seconds(5));
    const PictureReads reads;
    QStringList page{dawdling};
    for (int i = 0; i < 7; ++i)
        page << picture(QStringLiteral("%1.png").arg(i));
    std::vector<std::future<std::optional<PictureFile::Picture>>> thumbnails;
    for (const QString& file : page)
        thumbnails.push_back(std::async(std::launch::async, [file] {
            return PictureFile::read(file, [](QSize) { return QSize(19, 19); });
        }));
    EXPECT_FALSE(thumbnails.front().get().has_value());
    EXPECT_TRUE(reads.decoded(dawdling)) << "its decode began";
    for (std::size_t i = 1; i < thumbnails.size(); ++i) {
        const std::optional<PictureFile::Picture> thumbnail = thumbnails[i].get();
        ASSERT_TRUE(thumbnail);
        expectDarkCyan(thumbnail->image);
    }
    EXPECT_FALSE(watch.hung()) << "the dawdling reader was killed by the test";
}

// Files whose headers make an image library hold gigabytes or work for half a minute: the program and each of
// its readers hold less than 600 MB while they are read, whether in a window or thirty at once as a page of
// thumbnails. What the picture does not need is left out of what the library reads (a PNG file's compressed
// texts, a TIFF file's large private tags): those pictures are shown. Where it is kept (tags of a megabyte, a
// gigabyte of them), the reader's limit bounds it, and the picture is shown or refused.
TEST_F(PictureReaderTest, NoFileMakesAReaderHoldMoreThanItsLimit) {
    const QString dir = folder.path() + "/";
    struct Case {
        QString file;
        bool mustShow;
    };
    const Case cases[] = {
        {costly::tiffWithPrivateTags(dir + "tags.tif", 300, 300, 2000, 4 << 20), true},
        {costly::pngWithTexts(dir + "texts.png", 300, 300, 999, 8'000'000), true},
        {costly::tiffWithPrivateTags(dir + "small-tags.tif", 300, 300, 600, 1 << 20), false},
    };
    PeakMemory peak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QImage one = shown(c.file);
        if (c.mustShow || !one.isNull()) expectDarkCyan(one);
        std::vector<std::future<bool>> page;
        for (int i = 0; i < 30; ++i)
            page.push_back(std::async(std::launch::async, [&] {
                return PictureFile::read(c.file, [](QSize) { return QSize(19, 19); }).has_value();
            }));
        for (auto& thumbnail : page) {
            const bool read = thumbnail.get();
            if (c.mustShow) {
                EXPECT_TRUE(read);
            }
        }
        EXPECT_LT(readers::mostHeld(), 600'000'000);
    }
    expectPeakBelow(peak, 600'000'000);
}

// What a picture does not use never reaches its library, however many or large: a TIFF file's 4,000 private
// tags of a megabyte each, a PNG file's chunks of other programs. Each picture is shown, read by a reader
// that holds no more than it does idle. The library, given a few of them as a reader gives it the file (here
// in this process, whose standard error tells), says nothing of them; given the file whole, it does.
TEST_F(PictureReaderTest, WhatAPictureDoesNotUseNeverReachesItsLibrary) {
    const QString dir = folder.path() + "/";
    const QString plain = picture("plain.png");
    struct Case {
        QString file, few;  // many of the parts a picture does not use, and a few
        const char* untold; // what the library says of them
    };
    const Case cases[] = {
        {costly::tiffWithPrivateTags(dir + "tags.tif", 300, 300, 4000, 1 << 20),
         costly::tiffWithPrivateTags(dir + "few-tags.tif", 300, 300, 4, 1 << 10), "Unknown field"},
        {costly::pngWithChunksOfOthers(dir + "others.png", 300, 300, 4000),
         costly::pngWithChunksOfOthers(dir + "few-others.png", 300, 300, 4), "tIME"},
    };
    // A reader idle, but for a picture of the same size read plainly.
    PictureFile::setReader();
    expectDarkCyan(shown(plain));
    const qint64 idle = readers::mostHeld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        expectDarkCyan(shown(c.file));
        EXPECT_LT(readers::mostHeld(), idle + (16 << 20));
        // What the library says on standard error (or through Qt's messages, which go there) while it reads
        // the file here, whole or as a reader gives it.
        const auto said = [&](bool asAReaderGivesIt) {
            const QString saying = dir + "said";
            {
                const StandardErrorTo file(saying);
                QFile picture(c.few);
                EXPECT_TRUE(picture.open(QIODevice::ReadOnly));
                const QByteArray format = QImageReader::imageFormat(&picture);
                picture.seek(0);
                const std::unique_ptr<QIODevice> given =
                    asAReaderGivesIt ? trimmed(picture.handle(), format) : nullptr;
                EXPECT_EQ(given != nullptr, asAReaderGivesIt);
                QImageReader library(given ? given.get() : static_cast<QIODevice*>(&picture), format);
                expectDarkCyan(library.read());
            }
            return costly::readBack(saying);
        };
        EXPECT_TRUE(said(false).contains(c.untold));
        const QByteArray lines = said(true);
        EXPECT_FALSE(lines.contains(c.untold)) << lines.left(2000).toStdString();
    }
}

// A TGA file of w x h pixels of dark cyan at 24 bits, stored top-down, with the footer of the format's second
// version or without it, as the first version has it: it has no signature where a file begins, and its first
// bytes read as a cursor's.
QByteArray tga(quint16 w, quint16 h, bool footer = true) {
    QByteArray b(18, '\0');
    b[2] = 2; // true colour, not compressed
    qToLittleEndian(w, b.data() + 12);
    qToLittleEndian(h, b.data() + 14);
    b[16] = 24;
    b[17] = 0x20; // the first row at the top
    b += QByteArray("\x80\x80\x00", 3).repeated(qsizetype(w) * h);
    return footer ? b + QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18) : b;
}

// Pictures of formats whose files tell less: an Apple icon (whose reader tells no size before it decodes) is
// shown at the size its decode gives, and a TGA picture, which has no signature, is found by its file's name
// (with or without the footer of the format's second version), only where the content names no other format:
// a PNG file named as a TGA file is read as PNG, and the TGA picture named as an icon is not found.
TEST_F(PictureReaderTest, PicturesOfFormatsThatTellLessAreShown) {
    const QString dir = folder.path() + "/";
    QImage square(256, 256, QImage::Format_ARGB32);
    square.fill(Qt::darkCyan);
    ASSERT_TRUE(QImageWriter(dir + "icon.icns", "icns").write(square));
    costly::write(dir + "cyan.tga", tga(300, 150));
    costly::write(dir + "first.tga", tga(300, 150, false));
    costly::write(dir + "cyan.ico", tga(300, 150));
    costly::write(dir + "first.ico", tga(300, 150, false));
    ASSERT_TRUE(QFile::copy(picture("cyan.png", 150, 300), dir + "png.tga"));
    struct Case {
        const char* file;
        QSize shown; // empty: refused
    };
    const Case cases[] = {
        {"icon.icns", QSize(200, 200)}, {"cyan.tga", QSize(200, 100)}, {"first.tga", QSize(200, 100)},
        {"png.tga", QSize(100, 200)},   {"cyan.ico", QSize()},         {"first.ico", QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage image = shown(dir + c.file);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.shown);
        if (!c.shown.isEmpty()) expectDarkCyan(image);
    }
}

// A page of large pictures read at once, as a List - Print window's thumbnails are: every picture is shown,
// one after another where their shares do not fit side by side, and the readers together never hold more than
// the allowance beyond their bases (and the little each may keep of its last picture). A progressive JPEG
// picture, whose library holds far more than its header tells, fails within its share and is read again
// alone within the whole allowance.
TEST_F(PictureReaderTest, APageOfLargePicturesIsShownWithinOneAllowance) {
    const QString dir = folder.path() + "/";
    const QString progressive = costly::progressiveJpeg(dir + "progressive.jpg", 7000, 7000);
    const QStringList files{progressive, costly::deepPng(dir + "deep.png", 5000),
                            costly::png(dir + "big.png", 10000, 10000, 8, 6, Cyan8),
                            costly::floatTiff(dir + "floats.tif", 5000),
                            costly::gifOnScreen(dir + "screen.gif", 10000, 10000)};
    const QStringList page = files + files;
    PictureReads reads;
    std::vector<std::future<std::optional<PictureFile::Picture>>> thumbnails;
    {
        const ReadersHeld held;
        for (const QString& file : page)
            thumbnails.push_back(std::async(std::launch::async, [file] {
                return PictureFile::read(file, [](QSize) { return QSize(19, 19); });
            }));
        for (std::size_t i = 0; i < thumbnails.size(); ++i) {
            SCOPED_TRACE(page[qsizetype(i)].toStdString());
            const std::optional<PictureFile::Picture> thumbnail = thumbnails[i].get();
            ASSERT_TRUE(thumbnail);
            EXPECT_EQ(thumbnail->image.size(), QSize(19, 19));
            if (page[qsizetype(i)] != progressive) expectDarkCyan(thumbnail->image);
        }
        EXPECT_LT(held.most(), PictureFile::MaxDecodeBytes + 8 * (qint64(16) << 20));
        EXPECT_GT(held.most(), 0);
    }
    EXPECT_TRUE(reads.decoded(progressive));
}

// A machine with every core busy slows a reader but is not held against it: a picture whose decode takes its
// reader more than the second it may go without processor time is shown while busy loops, one a processor
// thread, run beside it.
TEST_F(PictureReaderTest, APictureIsShownWithEveryCoreBusy) {
    const QString deep = costly::deepPng(folder.path() + "/deep.png", 5000);
    PictureFile::setReader({}, {}, std::chrono::milliseconds(1000));
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < QThread::idealThreadCount(); ++i)
        busy.emplace_back([&done] {
            while (!done) {
            }
        });
    const QImage image = shown(deep);
    done = true;
    for (std::thread& t : busy)
        t.join();
    EXPECT_EQ(image.size(), QSize(200, 200));
    expectDarkCyan(image);
}

// A look at a reader's work that the system fails (out of descriptors, an error of its own, interrupted),
// one look in three, is no verdict on the reader: one asleep for less than the while answers, its picture
// shown by the one reader handed the file, nothing told; one that never answers is still all the same, and
// ended once the while passed with nothing seen of it.
TEST_F(PictureReaderTest, ALookAtAReadersWorkThatTheSystemFailsIsNoVerdictOnIt) {
    struct Case {
        const char* look;
        int error;
        const char* way;
    };
    Warnings warnings;
    for (const Case& c :
         {Case{"stat", EIO, "sleeps"}, Case{"stat", EINTR, "sleeps"}, Case{"stat", EMFILE, "sleeps"},
          Case{"task", EMFILE, "sleeps"}, Case{"schedstat", ENOMEM, "sleeps"}, Case{"stat", EIO, "silent"},
          Case{"task", EMFILE, "silent"}, Case{"thread", EIO, "silent"},
          Case{"schedstat", ENOMEM, "silent"}}) {
        SCOPED_TRACE(std::string(c.look) + " " + std::to_string(c.error) + " " + c.way);
        const bool shows = std::strcmp(c.way, "sleeps") == 0;
        auto looks = std::make_shared<std::atomic<int>>(0);
        PictureFile::Seam::setWorkLooks([looks, c](const char* look) {
            return std::strcmp(look, c.look) == 0 && looks->fetch_add(1) % 3 == 0 ? c.error : 0;
        });
        QTemporaryDir pids;
        PictureFile::setReader(FAKE_PICTURE_READER, {QString::fromLatin1(c.way), pids.path()},
                               std::chrono::milliseconds(shows ? 3000 : 1000));
        warnings.clear();
        auto read = std::async(std::launch::async, [&] {
            return PictureFile::read(
                picture(QStringLiteral("%1-%2-%3.png").arg(c.look).arg(c.error).arg(c.way)),
                [](QSize) { return QSize(20, 20); });
        });
        ASSERT_EQ(read.wait_for(HangWatch), std::future_status::ready)
            << "the read waited without end for a reader that was still";
        const std::optional<PictureFile::Picture> shown = read.get();
        EXPECT_GE(looks->load(), 2) << "the look was never made";
        PictureFile::Seam::setWorkLooks();
        EXPECT_EQ(shown.has_value(), shows);
        if (shown) expectDarkCyan(shown->image);
        if (shows) {
            EXPECT_EQ(marked(pids).size(), 1);
            EXPECT_TRUE(warnings.all().isEmpty()) << warnings.all().toStdString();
        }
        for (const QString& pid : marked(pids))
            EXPECT_TRUE(readers::goneInTime(pid.toInt())) << "the reader was left";
    }
    PictureFile::setReader();
}

// The nanoseconds the process's threads waited on the run queue for a processor, all together, as the system
// tells them (they are counted each time a thread is given one); -1 once the process has ended.
qint64 waitedForAProcessor(pid_t pid) {
    if (readers::ended(pid)) return -1;
    qint64 waited = 0;
    for (const QString& thread :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(thread));
        if (schedstat.open(QIODevice::ReadOnly))
            waited += schedstat.readAll().split(' ').value(1).toLongLong();
    }
    return waited;
}

// What the system tells of a reader as a test gives up on it: its state, or that it ended.
std::string stateOf(pid_t pid) {
    const QList<QByteArray> fields = readers::statFields(pid);
    return "reader " + std::to_string(pid) +
           (fields.isEmpty() || readers::ended(pid) ? " ended"
                                                    : " in state " + fields.value(0).toStdString());
}

// A reader is still, and ended once it has been for the while it may go without processor time (here a
// second), only while it neither runs nor waits to run. One that is always ready to run but waits for a
// processor far longer than that (a thread of it keeps to one processor, at the least priority there is,
// beside busy loops there), and one that runs for a moment every few tens of milliseconds for three times
// that while (it takes no clock tick, and is seldom seen ready to run), are not: their pictures are shown.
// One stopped, or asleep in a call (one that never answers), is, and the picture is not shown. The processor
// is one of those the test may use, picked by its process id, so that copies of the test run at once spread
// over them.
TEST_F(PictureReaderTest, AReaderIsStillOnlyWhileItNeitherRunsNorWaitsToRun) {
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
    ASSERT_FALSE(processors.empty());
    const int cpu = processors[std::size_t(::getpid()) % processors.size()];
    const std::chrono::milliseconds still(1000);
    struct Case {
        QString way;
        const char* mark; // the file in which it tells it began, or none
        bool shown;
    };
    for (const Case& c : {Case{QStringLiteral("starved=%1").arg(cpu), "starving", true},
                          Case{QStringLiteral("naps=%1").arg(3 * still.count()), nullptr, true},
                          Case{QStringLiteral("stops-reading"), nullptr, false},
                          Case{QStringLiteral("silent"), nullptr, false}}) {
        SCOPED_TRACE(c.way.toStdString());
        const bool starved = c.mark != nullptr;
        QTemporaryDir marks;
        PictureFile::setReader(FAKE_PICTURE_READER, {c.way, marks.path()}, still);
        // Busy loops on the starved reader's processor until it is fed.
        const QString fed = marks.filePath(QStringLiteral("fed"));
        std::atomic<bool> feeding{false};
        std::vector<std::thread> busy;
        for (int i = 0; i < 2 && starved; ++i)
            busy.emplace_back([&] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                ::sched_setaffinity(0, sizeof one, &one);
                while (!feeding) {
                }
            });
        const auto feed = [&] {
            if (feeding) return;
            costly::write(fed, "fed");
            feeding = true;
            for (std::thread& t : busy)
                t.join();
        };
        const auto fedAtLast = qScopeGuard(feed);
        const QString file = picture(c.way.section('=', 0, 0) + QStringLiteral(".png"));
        PictureFile::Stop stop;
        auto read = std::async(std::launch::async, [&] {
            return PictureFile::read(
                file, [](QSize) { return QSize(20, 20); }, [] {}, &stop);
        });
        const auto stopped = qScopeGuard([&] { stop.stop(); });
        if (starved) {
            // Fed once it has waited for a processor three times the while, or has ended.
            const pid_t reader = markedPid(marks, QString::fromLatin1(c.mark));
            ASSERT_GT(reader, 0) << "the reader was never handed its file";
            const qint64 from = waitedForAProcessor(reader);
            const qint64 enough = 3 * std::chrono::nanoseconds(still).count();
            eventually([&] {
                const qint64 waited = waitedForAProcessor(reader);
                return waited < 0 || waited - from > enough;
            });
            if (const qint64 waited = waitedForAProcessor(reader); waited >= 0) {
                std::printf("[          ] the reader waited %.1f s for a processor\n",
                            double(waited - from) / 1e9);
            }
            feed();
        }
        const bool done = read.wait_for(HangWatch) == std::future_status::ready;
        std::string left;
        for (const QString& pid : marked(marks))
            left += " " + stateOf(pid.toInt());
        ASSERT_TRUE(done) << "the read did not end within the hang watch:" << left;
        const std::optional<PictureFile::Picture> picture = read.get();
        EXPECT_EQ(picture.has_value(), c.shown) << "readers:" << left;
        if (picture) expectDarkCyan(picture->image);
        for (const QString& pid : marked(marks))
            EXPECT_TRUE(readers::goneInTime(pid.toInt())) << "the reader was left";
    }
    PictureFile::setReader();
}

// The watch of a process's work ends its wait once the process has taken more than the most processor time
// since the watch began, though it never stops working: here a process that works without end, watched with
// a while longer than the test's hang watch, is no longer going once it has taken more than a fifth of a
// second since the watch began; it still lives then.
TEST(ProcessWorkTest, AProcessThatTakesTheMostProcessorTimeSinceTheWatchBeganGoesNoFurther) {
    const pid_t worker = ::fork();
    ASSERT_GE(worker, 0);
    if (worker == 0) {
        for (;;)
            __asm__ volatile("");
    }
    const auto ended = qScopeGuard([worker] {
        ::kill(worker, SIGKILL);
        ::waitpid(worker, nullptr, 0);
    });
    const long long most = PictureReaders::ticksOf(1) / 5;
    const double tick = 1.0 / double(PictureReaders::ticksOf(1));
    const double before = readers::cpuSeconds(worker);
    PictureReaders::Progress progress(worker);
    progress.waited();
    ASSERT_TRUE(eventually([&] { return !progress.going(2 * HangWatch, most); }))
        << "the watch let it work on past the most";
    EXPECT_GT(readers::cpuSeconds(worker) - before, double(most) * tick + tick / 2)
        << "the watch ended it before it took the most";
    EXPECT_FALSE(readers::ended(worker));
}

// A reader dies with the program that started it, whatever it is doing: one stopped while it decodes, which
// can neither answer nor see its connection end (a decode that takes long, or never ends, is as blind), ends
// once the program is killed. Only the system's kill for its parent's death ends a process stopped.
TEST_F(PictureReaderTest, AReaderDiesWithTheProgram) {
    const QString big = costly::png(folder.path() + "/big.png", 10000, 10000, 8, 6, Cyan8);
    QProcess program;
    program.start(QStringLiteral(PICTURE_READING_PROGRAM), {big});
    ASSERT_TRUE(program.waitForStarted(HangWatchMs));
    const pid_t decoding = readers::decoding(big, pid_t(program.processId()));
    ASSERT_NE(decoding, 0);
    ASSERT_EQ(::kill(decoding, SIGSTOP), 0);
    ::kill(pid_t(program.processId()), SIGKILL);
    program.waitForFinished(HangWatchMs);
    QElapsedTimer since;
    since.start();
    while (!readers::ended(decoding) && since.elapsed() < HangWatchMs)
        QThread::msleep(10);
    EXPECT_TRUE(readers::ended(decoding));
}

// A List - Print window that closes ends the decodes of its thumbnails under way, their readers killed and
// waited for, rather than waiting for them.
TEST_F(PictureReaderTest, ThumbnailsOfAWindowThatClosesEndTheirReaders) {
    const QString big = costly::png(folder.path() + "/big.png", 10000, 10000, 8, 6, Cyan8);
    auto cache = std::make_unique<ThumbnailCache>();
    cache->request(big, 285);
    const pid_t decoding = readers::decoding(big);
    ASSERT_NE(decoding, 0);
    cache.reset();
    EXPECT_TRUE(readers::goneInTime(decoding));
}

} // namespace
