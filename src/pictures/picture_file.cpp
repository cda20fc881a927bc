#include "picture_file.h"

#include "picture_cost.h"

#include "base/aside.h"
#include "picture_reader/reading.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <set>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace PictureReading;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks again (a read told to stop, a reader's processor time, the caller's callback).
constexpr milliseconds Poll{10};
// How often a waited-on reader's processor time is looked at.
constexpr milliseconds LookEvery{100};
// The share a reader reads a file's header within, and what a decode holds beside what it is reckoned to
// (the libraries' tables and buffers, the threads a conversion starts).
constexpr std::int64_t HeaderShare = std::int64_t(32) << 20;
constexpr std::int64_t DecodeRoom = std::int64_t(32) << 20;
// Readers started before they are needed, and the most at once, as many as the processor's threads: those
// kept between pictures and those reading.
constexpr std::size_t Spares = 2;
// The readers a file is handed to at most, while those before it end before they take it.
constexpr int MostHandedTo = 4;
// How long a reader beyond the spares is kept when no picture wants it.
constexpr std::chrono::seconds KeptIdle{30};
std::size_t mostReaders() {
    return std::size_t(std::clamp(QThread::idealThreadCount(), 2, 8));
}

// The processor time the process took so far (user and system, fields 14 and 15 of /proc/<pid>/stat), in
// clock ticks; -1 when it is gone.
long long cpuTicks(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    // The command's name, in parentheses, may hold anything: the fields are counted after its last one.
    const char* at = std::strrchr(text, ')');
    if (!at) return -1;
    long long utime = 0, stime = 0;
    if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

long long ticksOf(int seconds) {
    return seconds * static_cast<long long>(::sysconf(_SC_CLK_TCK));
}

// The watch of a process's work: whether it took processor time within the last while (since it was waited on),
// and how much since the watch began.
class Progress {
  public:
    explicit Progress(pid_t pid) : pid_(pid), start_(cpuTicks(pid)), last_(start_) {}
    // The process is waited on from now: the while it took no processor time counts from now.
    void waited() { movedAt_ = lookedAt_ = Clock::now(); }
    // Looks again (every LookEvery at most); false when the process is gone, has taken no processor time for
    // still, or has taken more than most ticks since the watch began.
    bool going(milliseconds still, long long most) {
        const Clock::time_point now = Clock::now();
        if (now - lookedAt_ < LookEvery) return true;
        lookedAt_ = now;
        const long long ticks = cpuTicks(pid_);
        if (ticks < 0 || ticks - start_ > most) return false;
        if (ticks != last_) {
            last_ = ticks;
            movedAt_ = now;
        }
        return now - movedAt_ <= still;
    }

  private:
    pid_t pid_;
    long long start_, last_;
    Clock::time_point movedAt_ = Clock::now(), lookedAt_ = Clock::now();
};

// What a read does while it waits: calls back, gives up once told to stop.
struct Waiting {
    const std::function<void()>& callback;
    const PictureFile::Stop* stop;
    bool window;
    bool stopped() const { return stop && stop->stopped(); }
};

// Waits on changed, with lock held, until ready() (false: the read was told to stop first, or given up),
// calling the read's callback meanwhile with the lock let go.
template <class Ready>
bool waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Ready ready,
               const Waiting& waiting) {
    bool done = false;
    Aside::wait(
        [&](milliseconds most) {
            done = changed.wait_for(lock, most, ready);
            return done || waiting.stopped();
        },
        [&] {
            if (!waiting.callback) return;
            lock.unlock();
            waiting.callback();
            lock.lock();
        },
        Poll);
    return done;
}

// The allowance, held by the readers' shares, for every thread.
//
// Shares are granted in the order they are asked for, a window's before the others' (the windows' reads are
// few, one at a time, and a user waits on them), each once it fits in the allowance beside those held. A share
// is never more than the whole allowance: a read that holds that is alone.
class Allowance {
  public:
    // It lives to the process's end, so that a read that ends late still finds it.
    static Allowance& ofProgram() {
        static Allowance* const allowance = new Allowance;
        return *allowance;
    }

    // A share held while it lives, grown or shrunk by take().
    class Share {
      public:
        explicit Share(const Waiting& waiting) : waiting_(waiting) {}
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        ~Share() { ofProgram().release(bytes_); }

        // Holds bytes (rounded up to a MiB, the whole allowance at most) instead of what it held, once that
        // fits; false when the read was told to stop first.
        bool take(std::int64_t bytes) {
            bytes = std::min(PictureFile::MaxDecodeBytes, (bytes + (1 << 20) - 1) >> 20 << 20);
            ofProgram().release(std::exchange(bytes_, 0));
            if (!ofProgram().acquire(bytes, waiting_)) return false;
            bytes_ = bytes;
            return true;
        }
        std::int64_t bytes() const { return bytes_; }
        std::int32_t mb() const { return static_cast<std::int32_t>(bytes_ >> 20); }
        bool whole() const { return bytes_ >= PictureFile::MaxDecodeBytes; }

      private:
        const Waiting& waiting_;
        std::int64_t bytes_ = 0;
    };

  private:
    bool acquire(std::int64_t bytes, const Waiting& waiting) {
        std::unique_lock lock(mutex_);
        const std::pair<bool, std::uint64_t> turn{!waiting.window, next_++};
        waiting_.insert(turn);
        const bool granted = waitUntil(
            freed_, lock,
            [&] { return *waiting_.begin() == turn && held_ + bytes <= PictureFile::MaxDecodeBytes; },
            waiting);
        waiting_.erase(turn);
        if (granted) held_ += bytes;
        lock.unlock();
        freed_.notify_all(); // the next may fit beside this one, or be first now
        return granted;
    }
    void release(std::int64_t bytes) {
        if (bytes == 0) return;
        {
            std::lock_guard lock(mutex_);
            held_ -= bytes;
        }
        freed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable freed_;
    std::set<std::pair<bool, std::uint64_t>> waiting_; // a window's first, then in order of coming
    std::uint64_t next_ = 0;
    std::int64_t held_ = 0;
};

// The seam's watch, shared by every reading thread.
struct Watched {
    std::mutex mutex;
    PictureFile::Watch watch;
};
Watched& watched() {
    static Watched w;
    return w;
}
void tellWatch(PictureFile::Step step, const QString& path) {
    PictureFile::Watch watch;
    {
        std::lock_guard lock(watched().mutex);
        watch = watched().watch;
    }
    if (watch) watch(step, path);
}

thread_local bool forWindow = false;

// Whether a read on this thread is a window's: on the window's thread, or for a window (ForWindow).
bool readForWindow() {
    const QCoreApplication* app = QCoreApplication::instance();
    return forWindow || !app || QThread::currentThread() == app->thread();
}

// A descriptor closed as it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// One reader process and the program's end of its connection.
struct Reader {
    pid_t pid = -1;
    int channel = -1;
    std::uint64_t generation = 0;
    Clock::time_point idleSince = Clock::now();
    ~Reader() {
        if (channel >= 0) ::close(channel);
    }
};

// The formats this program's image library knows: a reader names one of them.
bool knownFormat(const char* name) {
    static const QList<QByteArray>* const formats =
        new QList<QByteArray>(QImageReader::supportedImageFormats());
    return name[0] != '\0' && formats->contains(QByteArray(name));
}

// Whether m, from a reader, is whole and one of the kinds expected at the step its read is at, every field in
// the range its kind allows and those its kind does not use left zero; the memory of a picture is checked as
// it is mapped.
bool checked(const Message& m, std::initializer_list<Kind> expected) {
    if (std::find(expected.begin(), expected.end(), m.kind) == expected.end()) return false;
    const bool named = std::memchr(m.name, '\0', sizeof m.name) != nullptr;
    const bool unnamed = std::all_of(std::begin(m.name), std::end(m.name), [](char c) { return c == '\0'; });
    const auto side = [](std::int32_t n) { return n >= 1 && n <= PictureFile::MaxPixels; };
    const bool sized = side(m.width) && side(m.height);
    const bool unsized = m.width == 0 && m.height == 0;
    if (m.grantMb != 0) return false;
    switch (m.kind) {
    case Kind::Ready:
        return unsized && m.bytesPerLine == 0 && m.pixelFormat == 0 && m.flags == 0 && unnamed;
    case Kind::Header:
        return sized && m.bytesPerLine == 0 && m.pixelFormat >= 0 && m.pixelFormat < QImage::NImageFormats &&
               m.flags < Turns && named && knownFormat(m.name);
    case Kind::Unsized:
        return unsized && m.bytesPerLine == 0 && m.pixelFormat == 0 && m.flags == 0 && named &&
               knownFormat(m.name);
    case Kind::Resized:
        return sized && m.bytesPerLine == 0 && m.pixelFormat == 0 && m.flags == 0 && unnamed;
    case Kind::Picture:
        return sized && m.bytesPerLine > 0 &&
               (m.pixelFormat == std::int32_t(Pixels::Rgb32) ||
                m.pixelFormat == std::int32_t(Pixels::Argb32Premultiplied) ||
                m.pixelFormat == std::int32_t(Pixels::Grayscale8)) &&
               m.flags == 0 && unnamed;
    case Kind::Unreadable:
        return unsized && m.bytesPerLine == 0 && m.pixelFormat == 0 &&
               (m.flags == 0 || m.flags == NoFormat) && unnamed;
    default:
        return false;
    }
}

// The folder the program is in: its reader is beside it.
QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// What a reader is started with, read by the child before it becomes the reader.
struct Start {
    const char* path;
    char* const* argv;
    char* const* envp;
    int channel;   // the reader's end of its connection, in the program's descriptors
    int error = 0; // why it could not become the reader
};

// The child that becomes a reader: it shares the program's memory and descriptors until it takes a table of
// descriptors of its own, where it keeps its end of the connection as Channel and the standard three and
// closes every other at once, puts /dev/null in place of the first two, and runs the reader. Only system
// calls, on a stack of its own, while the starting thread waits.
__attribute__((no_sanitize("address", "undefined"))) int becomeReader(void* data) {
    auto* start = static_cast<Start*>(data);
    const bool own = ::syscall(SYS_unshare, CLONE_FILES) == 0;
    const bool kept =
        own && (start->channel == Channel ? ::syscall(SYS_fcntl, Channel, F_SETFD, 0) == 0
                                          : ::syscall(SYS_dup3, start->channel, Channel, 0) >= 0);
    if (!kept || ::syscall(SYS_close_range, unsigned(Channel + 1), ~0U, 0U) != 0) {
        start->error = errno;
        ::syscall(SYS_exit, 127);
    }
    const long null = ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR);
    if (null < 0 || ::syscall(SYS_dup3, null, 0, 0) < 0 || ::syscall(SYS_dup3, null, 1, 0) < 0) {
        start->error = errno;
        ::syscall(SYS_exit, 127);
    }
    ::syscall(SYS_close, null);
    ::syscall(SYS_execve, start->path, start->argv, start->envp);
    start->error = errno;
    ::syscall(SYS_exit, 127);
    return 127;
}

// The environment a reader is started with: of the program's, only where Qt finds its plugins and libraries
// (a program run with a Qt of its own), none of the user's other settings.
std::vector<QByteArray> readerEnvironment() {
    std::vector<QByteArray> kept;
    for (const char* name : {"QT_PLUGIN_PATH", "LD_LIBRARY_PATH"})
        if (qEnvironmentVariableIsSet(name)) kept.push_back(QByteArray(name) + '=' + qgetenv(name));
    return kept;
}

// Starts a reader of program, given arguments after its own, connected to this process through channel; its
// process id, or -1 with errno set when it cannot be started.
pid_t startReader(const QString& program, const QStringList& arguments, std::vector<char>& stack,
                  Descriptor& channel) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    Descriptor ours(ends[0]);
    const Descriptor theirs(ends[1]);
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> words{
        path, QByteArray::number(::getpid()), QByteArray::number(PictureFile::MaxDecodeBytes >> 20),
        QByteArray::number(PictureFile::ReaderSeconds), QByteArray::number(PictureFile::ReaderLifeSeconds)};
    for (const QString& a : arguments)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environment = readerEnvironment();
    std::vector<char*> envp;
    for (QByteArray& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    Start start{path.constData(), argv.data(), envp.data(), theirs.get()};
    // No signal reaches the child before it runs the reader (whose signals start unblocked).
    sigset_t all, before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const auto top = reinterpret_cast<std::uintptr_t>(stack.data() + stack.size()) & ~std::uintptr_t(15);
    const pid_t pid = ::clone(becomeReader, reinterpret_cast<void*>(top),
                              CLONE_VM | CLONE_VFORK | CLONE_FILES | SIGCHLD, &start);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        errno = cloneError;
        return -1;
    }
    // The child has run the reader, or has ended: then it could not.
    if (start.error != 0) {
        ::waitpid(pid, nullptr, 0);
        errno = start.error;
        return -1;
    }
    channel.reset(ours.release());
    return pid;
}

// Whether the process ended and was waited for (or was waited for before): it is no zombie.
bool reaped(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) != 0;
}

// The program's readers: started on a thread of their own that lives as long as the program (a reader dies
// when the thread that started it ends), kept between pictures, a few started before they are needed, and
// waited for as soon as they end.
class Readers {
  public:
    // They live to the process's end, so that their thread, told to stop as the program ends, and a read that
    // ends late still find them.
    static Readers& ofProgram() {
        static Readers* const readers = new Readers;
        return *readers;
    }

    // Starts the spares now.
    void prepare() {
        std::lock_guard lock(mutex_);
        startTending();
    }

    // A reader for a picture; none when none can be started, or the read was told to stop first. While the
    // most readers read, the wait lasts until one is given back (each read is bounded by its reader's work).
    std::unique_ptr<Reader> take(const Waiting& waiting) {
        std::unique_lock lock(mutex_);
        startTending();
        ++wanted_;
        changed();
        const std::uint64_t failures = failures_;
        // A reader that ended while it waited (the system may end one) takes no picture.
        const auto living = [&] {
            while (!idle_.empty() && !silent(*idle_.back())) {
                end(*idle_.back());
                idle_.pop_back();
                changed();
            }
            return !idle_.empty();
        };
        waitUntil(
            changed_, lock,
            [&] { return (reading_ < mostReaders() && living()) || stopping_ || failures_ != failures; },
            waiting);
        --wanted_;
        if (idle_.empty() || reading_ >= mostReaders() || stopping_ || waiting.stopped()) return nullptr;
        std::unique_ptr<Reader> reader = std::move(idle_.back());
        idle_.pop_back();
        ++reading_;
        changed();
        return reader;
    }

    // A reader that answered as it should, kept for the next picture, unless it took most of the processor
    // time it may take in all.
    void giveBack(std::unique_ptr<Reader> reader) {
        const bool spent =
            cpuTicks(reader->pid) > ticksOf(PictureFile::ReaderLifeSeconds - PictureFile::ReaderSeconds - 1);
        std::lock_guard lock(mutex_);
        --reading_;
        if (!spent && !stopping_ && reader->generation == generation_ && idle_.size() < mostReaders()) {
            reader->idleSince = Clock::now();
            idle_.push_back(std::move(reader));
        } else {
            end(*reader);
        }
        changed();
    }

    // A reader that failed: killed and waited for, so that what it held is given back before its share.
    void letGo(std::unique_ptr<Reader> reader) {
        const pid_t pid = std::exchange(reader->pid, -1);
        ::kill(pid, SIGKILL);
        reader.reset();
        // A process killed ends at once, unless it waits inside the system (a file that does not answer):
        // then the tending thread waits for it.
        const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
        while (!reaped(pid) && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(mutex_);
        --reading_;
        if (::kill(pid, 0) == 0) ended_.push_back(pid);
        changed();
    }

    // Told to whom the program has told to tell, when a reader cannot be started.
    void tellFailures(std::function<void(const QString&)> tell) {
        std::lock_guard lock(mutex_);
        tell_ = std::move(tell);
    }

    void startFrom(const QString& program, const QStringList& arguments, milliseconds still) {
        std::lock_guard lock(mutex_);
        warned_ = false; // another reader is told of in its turn
        endedBeforeReady_ = 0;
        program_ = program;
        arguments_ = arguments;
        still_ = still;
        ++generation_;
        for (const std::unique_ptr<Reader>& reader : idle_)
            end(*reader);
        idle_.clear();
        changed();
    }

    // How long a reader waited on may take no processor time.
    milliseconds still() {
        std::lock_guard lock(mutex_);
        return still_;
    }

  private:
    Readers() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    // The thread that starts, replaces and ends readers, started once; called with mutex_ held.
    void startTending() {
        if (tending_) return;
        tending_ = true;
        Aside::start([this] { tendReaders(); }, [this] { stop(); });
    }

    // Tells the threads that wait, and the tending thread, that something changed; called with mutex_ held.
    void changed() {
        changed_.notify_all();
        const std::uint64_t one = 1;
        if (wake_.get() >= 0) (void)!::write(wake_.get(), &one, sizeof one);
    }

    // An idle reader says nothing: one whose connection has something (it ended) is ended.
    static bool silent(const Reader& reader) {
        pollfd p{reader.channel, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

    // Kills a reader; the tending thread waits for it.
    void end(Reader& reader) {
        if (reader.pid > 0) {
            ::kill(reader.pid, SIGKILL);
            ended_.push_back(reader.pid);
            reader.pid = -1;
        }
    }

    // A reader started, not yet ready.
    struct Starting {
        std::unique_ptr<Reader> reader;
        Progress progress;
        QString program;
    };

    // The tending thread: starts readers while fewer wait than are wanted, takes those that become ready, ends
    // those that end or stall as they start and those idle that end or speak, and waits for every reader
    // ended. It sleeps until something changes or a reader's connection has something to tell.
    void tendReaders() {
        std::unique_lock lock(mutex_);
        std::vector<char> stack(64 * 1024);
        while (!stopping_) {
            ended_.erase(std::remove_if(ended_.begin(), ended_.end(), reaped), ended_.end());
            takeReady();
            for (auto it = idle_.begin(); it != idle_.end();) {
                if (silent(**it)) {
                    ++it;
                    continue;
                }
                end(**it);
                it = idle_.erase(it);
            }
            if (idle_.size() + starting_.size() < std::min(wanted_ + Spares, mostReaders() - reading_) &&
                !startFailed_) {
                const QString program =
                    program_.isEmpty() ? programFolder() + QStringLiteral("/picture_reader") : program_;
                const QStringList arguments = arguments_;
                const std::uint64_t generation = generation_;
                lock.unlock();
                Descriptor channel;
                const pid_t pid = startReader(program, arguments, stack, channel);
                lock.lock();
                if (pid < 0) {
                    warn(program, std::strerror(errno));
                } else {
                    auto reader = std::make_unique<Reader>();
                    reader->pid = pid;
                    reader->channel = channel.release();
                    reader->generation = generation;
                    starting_.push_back({std::move(reader), Progress(pid), program});
                }
                changed();
                continue;
            }
            // Readers beyond the spares that no picture wanted for a while are ended (the first given back
            // is the first taken again: the last of the list).
            while (idle_.size() > Spares && wanted_ == 0 &&
                   Clock::now() - idle_.front()->idleSince > KeptIdle) {
                end(*idle_.front());
                idle_.erase(idle_.begin());
            }
            // Sleeps on the connections as they are now; what they are is looked at again under the lock.
            std::vector<pollfd> watched{{wake_.get(), POLLIN, 0}};
            for (const Starting& s : starting_)
                watched.push_back({s.reader->channel, POLLIN, 0});
            for (const std::unique_ptr<Reader>& reader : idle_)
                watched.push_back({reader->channel, POLLIN, 0});
            const milliseconds sleep = !ended_.empty() ? Poll : LookEvery;
            lock.unlock();
            ::poll(watched.data(), watched.size(), static_cast<int>(sleep.count()));
            std::uint64_t count;
            while (::read(wake_.get(), &count, sizeof count) > 0) {
            }
            lock.lock();
            if (startFailed_ && Clock::now() - failedAt_ > std::chrono::seconds(2)) startFailed_ = false;
        }
        for (const std::unique_ptr<Reader>& reader : idle_)
            end(*reader);
        idle_.clear();
        for (Starting& s : starting_)
            end(*s.reader);
        starting_.clear();
        for (pid_t pid : ended_)
            ::waitpid(pid, nullptr, 0);
        ended_.clear();
    }
    // Takes the readers started that said Ready; one that ended first, said anything else, or stalled could
    // not be started. Called with mutex_ held.
    void takeReady() {
        for (auto it = starting_.begin(); it != starting_.end();) {
            Reader& reader = *it->reader;
            pollfd p{reader.channel, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) {
                // Starting, a reader also waits for the disk (its libraries): never less than StillWithin.
                if (!it->progress.going(std::max(still_, PictureFile::StillWithin),
                                        ticksOf(PictureFile::ReaderSeconds))) {
                    warn(it->program, "it did not become ready");
                    end(reader);
                    it = starting_.erase(it);
                } else {
                    ++it;
                }
                continue;
            }
            Message m;
            std::vector<int> fds;
            const bool ready = receiveMessage(reader.channel, m, fds, MSG_DONTWAIT) && fds.empty() &&
                               checked(m, {Kind::Ready});
            for (int fd : fds)
                ::close(fd);
            if (!ready) {
                // One reader may end as it starts (the system ends one, or another program does): another is
                // started. Two in a row cannot be started.
                if (++endedBeforeReady_ >= 2) warn(it->program, "it ended before it was ready");
                end(reader);
            } else if (reader.generation == generation_) {
                endedBeforeReady_ = 0;
                idle_.push_back(std::move(it->reader));
            } else {
                end(reader);
            }
            it = starting_.erase(it);
            changed();
        }
    }

    // A reader that cannot be started, for the reason given: told once, on standard error and to whom the
    // program has told to tell, and tried again when a read wants one after a while.
    void warn(const QString& program, const QString& why) {
        if (!warned_) {
            const QString told =
                QStringLiteral("The picture reader %1 cannot be started (%2): pictures are not shown.")
                    .arg(program, why);
            qWarning("%s", qPrintable(told));
            if (tell_) tell_(told);
        }
        warned_ = true;
        startFailed_ = true;
        ++failures_;
        failedAt_ = Clock::now();
        changed();
    }

    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const Descriptor wake_; // written to wake the tending thread
    std::vector<std::unique_ptr<Reader>> idle_;
    std::vector<Starting> starting_;
    std::vector<pid_t> ended_; // killed, not yet waited for
    std::size_t wanted_ = 0, reading_ = 0;
    bool tending_ = false, stopping_ = false, startFailed_ = false, warned_ = false;
    std::uint64_t failures_ = 0;
    int endedBeforeReady_ = 0; // readers in a row that ended before they were ready
    Clock::time_point failedAt_;
    QString program_;
    QStringList arguments_;
    milliseconds still_ = PictureFile::StillWithin;
    std::function<void(const QString&)> tell_;
    std::uint64_t generation_ = 0;
};

// A picture's pixels mapped from the memfd the reader made, unmapped when the last QImage on them goes.
struct Mapping {
    void* address;
    size_t bytes;
};
void unmap(void* info) {
    const auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->address, mapping->bytes);
    delete mapping;
}

// The picture in the memfd fd as the reader describes it in m, when it is a picture of size; a null image when
// the description or the memory is not one.
QImage mapped(int fd, const Message& m, QSize size) {
    const auto format = static_cast<QImage::Format>(m.pixelFormat);
    const int bytesPerPixel =
        format == QImage::Format_Grayscale8                                               ? 1
        : format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ? 4
                                                                                          : 0;
    if (bytesPerPixel == 0 || QSize(m.width, m.height) != size) return {};
    const std::int64_t least = (std::int64_t(m.width) * bytesPerPixel + 3) / 4 * 4;
    if (m.bytesPerLine < least || m.bytesPerLine % 4 != 0 || m.bytesPerLine > least + 64) return {};
    const std::int64_t bytes = std::int64_t(m.bytesPerLine) * m.height;
    struct stat st {};
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (::fstat(fd, &st) != 0 || st.st_size < bytes || seals < 0 || !(seals & F_SEAL_SHRINK) ||
        !(seals & F_SEAL_WRITE))
        return {};
    void* p = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return {};
    return QImage(static_cast<uchar*>(p), m.width, m.height, m.bytesPerLine, format, unmap,
                  new Mapping{p, static_cast<size_t>(bytes)});
}

// One picture read by a reader: what is sent to it, and its answers awaited while it works on them.
class Conversation {
  public:
    Conversation(std::unique_ptr<Reader> reader, const Waiting& waiting)
        : reader_(std::move(reader)), waiting_(waiting), progress_(reader_->pid),
          still_(Readers::ofProgram().still()) {}
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    // A reader that answered as it should is kept; any other is let go.
    ~Conversation() {
        if (sound_)
            Readers::ofProgram().giveBack(std::move(reader_));
        else
            Readers::ofProgram().letGo(std::move(reader_));
    }

    bool send(const Message& m, int fd = -1) {
        if (!sendMessage(reader_->channel, m, fd, MSG_NOSIGNAL | MSG_DONTWAIT)) sound_ = false;
        return sound_;
    }

    // The reader's next answer, one of the kinds expected, and the descriptor that came with it in fd; none
    // when the reader ended (ended() then tells), took no processor time for a while, took more than a
    // picture may, the read was told to stop, or it answered anything else.
    std::optional<Message> hear(std::initializer_list<Kind> expected, Descriptor* fd = nullptr) {
        if (!sound_) return std::nullopt;
        progress_.waited();
        pollfd p{reader_->channel, POLLIN, 0};
        bool answered = false;
        Aside::wait(
            [&](milliseconds most) {
                const int ready = ::poll(&p, 1, static_cast<int>(most.count()));
                answered = ready > 0;
                return answered || (ready < 0 && errno != EINTR) || waiting_.stopped() ||
                       !progress_.going(still_, ticksOf(PictureFile::ReaderSeconds));
            },
            waiting_.callback, Poll);
        if (!answered) return failed();
        // A reader that ended says nothing more: its connection ends, or is reset when the reader ended with
        // what it was sent unread.
        char first;
        const ssize_t peeked = ::recv(reader_->channel, &first, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            ended_ = true;
            unread_ = peeked < 0 && errno == ECONNRESET;
            return failed();
        }
        Message m;
        std::vector<int> fds; // every descriptor that came is taken, so that none is left open
        const bool whole = receiveMessage(reader_->channel, m, fds, MSG_DONTWAIT) &&
                           fds.size() <= (fd ? 1u : 0u) && checked(m, expected);
        if (!whole) {
            for (int f : fds)
                ::close(f);
            return failed();
        }
        if (fd && !fds.empty()) fd->reset(fds.front());
        return m;
    }

    // Whether the reader ended while it was waited on (as one does past its share).
    bool ended() const { return ended_; }
    // Whether it ended before it read what it was sent last.
    bool unread() const { return unread_; }

    // The reader answered what it should not: it is let go.
    std::nullopt_t failed() {
        sound_ = false;
        return std::nullopt;
    }

  private:
    std::unique_ptr<Reader> reader_;
    const Waiting& waiting_;
    Progress progress_;
    milliseconds still_;
    bool sound_ = true, ended_ = false, unread_ = false;
};

// The size a picture of natural pixels as stored is decoded at, as stored, fitted as the picture is shown: turned
// as its file says. None when it cannot be shown.
std::optional<QSize> shownAt(QSize natural, std::uint32_t turn,
                             const std::function<QSize(QSize natural)>& shownSize) {
    if (natural.width() <= 0 || natural.height() <= 0) return std::nullopt;
    const QSize seen = PictureCost::turned(natural, turn);
    const QSize shown = shownSize(seen);
    if (!shown.isValid() || shown.isEmpty()) return std::nullopt;
    return PictureCost::turned(shown.boundedTo(seen), turn);
}

// The files that gave no picture within the whole allowance, as they were then (their device, inode, size
// and time of change), the latest of them: read again, each would hold the whole allowance alone to fail as
// before, and a page of them would hold every other read back.
class FailedWhole {
  public:
    static bool has(const struct stat& st) {
        std::lock_guard lock(mutex());
        return std::find(files().begin(), files().end(), key(st)) != files().end();
    }
    static void add(const struct stat& st) {
        std::lock_guard lock(mutex());
        if (files().size() >= 256) files().erase(files().begin());
        files().push_back(key(st));
    }

  private:
    using Key = std::tuple<dev_t, ino_t, off_t, std::int64_t, std::int64_t>;
    static Key key(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }
    static std::mutex& mutex() {
        static std::mutex* const m = new std::mutex;
        return *m;
    }
    static std::vector<Key>& files() {
        static std::vector<Key>* const f = new std::vector<Key>;
        return *f;
    }
};

// What one reading of a file gave: its picture, or none and whether it failed as a read may for want of
// memory (the reader ended, or could not decode it), and whether within the whole allowance.
struct Outcome {
    std::optional<PictureFile::Picture> picture;
    bool wanting = false, withinWhole = false;
};

// The file read by one reader, within a share of the allowance taken for its header (the whole allowance, or a
// small share grown for its decode). The reader is taken before the share, so that a read that waits for a
// share never holds one that a read holding a reader waits for; it goes back (or is killed) before the share.
Outcome readWithin(bool whole, int file, const struct stat& st, const QString& path, const QByteArray& suffix,
                   const std::function<QSize(QSize natural)>& shownSize, const Waiting& waiting) {
    const std::int64_t fileSize = st.st_size;
    Allowance::Share share(waiting);
    Message open = message(Kind::Open);
    std::memcpy(open.name, suffix.constData(), static_cast<size_t>(suffix.size()));
    // A reader that ends before it takes the file (the system may end one while it waits) tells nothing of
    // the file: another reads it.
    std::optional<Conversation> started;
    std::optional<Message> header;
    for (int tries = 0; tries < MostHandedTo; ++tries) {
        std::unique_ptr<Reader> reader = Readers::ofProgram().take(waiting);
        if (!reader) return {};
        started.emplace(std::move(reader), waiting);
        if (share.bytes() == 0 && !share.take(whole ? PictureFile::MaxDecodeBytes : HeaderShare)) return {};
        // Another read of the file failed within the whole allowance while this one waited for it.
        if (whole && FailedWhole::has(st)) return {};
        open.grantMb = share.mb();
        // Each reader is handed the file from its start (it shares the file's offset with those before).
        if (::lseek(file, 0, SEEK_SET) == 0 && started->send(open, file)) {
            header = started->hear({Kind::Header, Kind::Unsized, Kind::Unreadable});
            if (header || !started->unread()) break;
        }
        started.reset();
    }
    if (!started) return {};
    Conversation& reading = *started;
    const auto failed = [&](const std::optional<Message>& answer) {
        const bool unreadable = answer && answer->kind == Kind::Unreadable && !(answer->flags & NoFormat);
        return Outcome{std::nullopt, unreadable || (!answer && reading.ended()), share.whole()};
    };
    if (!header || header->kind == Kind::Unreadable) return failed(header);
    if (header->kind == Kind::Unsized) {
        // Its size is learned by decoding it whole: within the whole allowance. A read told to stop while it
        // waits for it tells its reader so, which then waits for the next file.
        if (!share.take(PictureFile::MaxDecodeBytes)) {
            reading.send(message(Kind::Stop));
            return {};
        }
        Message measure = message(Kind::Measure);
        measure.grantMb = share.mb();
        if (!reading.send(measure)) return {};
        header = reading.hear({Kind::Header, Kind::Unreadable});
        if (!header || header->kind == Kind::Unreadable) return {};
    }
    const QByteArray format(header->name);
    const std::uint32_t turn = header->flags;
    // The size its decode gives, where the file's header tells another than its format's reader (a GIF
    // picture's logical screen, an icon's entry): a picture too large is refused before it is decoded. The
    // pixels its decode makes count, not the picture's: a JPEG picture decoded in one pass is reduced as it
    // decodes.
    QSize natural = PictureCost::decodedSize(file, fileSize, format, QSize(header->width, header->height));
    std::optional<QSize> size = shownAt(natural, turn, shownSize);
    const PictureCost::Cost cost =
        size ? PictureCost::of(file, fileSize, format, natural,
                               static_cast<QImage::Format>(header->pixelFormat), *size)
             : PictureCost::Cost{};
    if (!size || cost.bytes > PictureFile::MaxDecodeBytes || cost.pixels > PictureFile::MaxPixels) {
        reading.send(message(Kind::Stop));
        return {};
    }
    const std::int64_t needed = std::min(PictureFile::MaxDecodeBytes, cost.bytes + DecodeRoom);
    if (share.bytes() < needed && !share.take(needed)) {
        reading.send(message(Kind::Stop));
        return {};
    }
    tellWatch(PictureFile::Step::Pixels, path);
    Message show = message(Kind::Show, *size);
    show.flags = cost.route == PictureCost::Route::Reduced ? ReduceWhileDecoding : 0;
    show.grantMb = share.mb();
    if (!reading.send(show)) return {};
    for (bool resized = false;;) {
        Descriptor pixels;
        const std::optional<Message> answer =
            resized ? reading.hear({Kind::Picture, Kind::Unreadable}, &pixels)
                    : reading.hear({Kind::Picture, Kind::Unreadable, Kind::Resized}, &pixels);
        if (!answer || answer->kind == Kind::Unreadable) return failed(answer);
        if (answer->kind == Kind::Resized) {
            // The decode is of another size than the header told: it is shown at the size that one takes.
            resized = true;
            natural = QSize(answer->width, answer->height);
            size = shownAt(natural, turn, shownSize);
            if (!size || std::int64_t(natural.width()) * natural.height() > PictureFile::MaxPixels) {
                reading.send(message(Kind::Stop));
                return {};
            }
            Message again = message(Kind::Show, *size);
            again.grantMb = share.mb();
            if (!reading.send(again)) return {};
            continue;
        }
        if (pixels.get() < 0) return {reading.failed()};
        QImage image = mapped(pixels.get(), *answer, PictureCost::turned(*size, turn));
        if (image.isNull()) return {reading.failed()};
        return {PictureFile::Picture{std::move(image), PictureCost::turned(natural, turn)}};
    }
}

} // namespace

namespace PictureFile {

ForWindow::ForWindow() {
    forWindow = true;
}
ForWindow::~ForWindow() {
    forWindow = false;
}

void startReaders() {
    Readers::ofProgram().prepare();
}

void setWatch(Watch watch) {
    std::lock_guard lock(watched().mutex);
    watched().watch = std::move(watch);
}

void tellWhenReadersCannotStart(std::function<void(const QString& told)> tell) {
    Readers::ofProgram().tellFailures(std::move(tell));
}

void setReader(const QString& program, const QStringList& arguments, std::chrono::milliseconds still) {
    Readers::ofProgram().startFrom(program, arguments, still);
}

std::optional<Picture> read(const QString& path, const std::function<QSize(QSize natural)>& shownSize,
                            const std::function<void()>& whileWaiting, const Stop* stop) {
    if (path.isEmpty() || (stop && stop->stopped())) return std::nullopt;
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return std::nullopt;
    tellWatch(Step::Header, path);
    const Waiting waiting{whileWaiting, stop, readForWindow()};
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8().left(sizeof Message::name - 1);
    Outcome first = readWithin(false, file.get(), st, path, suffix, shownSize, waiting);
    if (first.wanting && first.withinWhole) FailedWhole::add(st);
    if (!first.wanting || first.withinWhole || FailedWhole::has(st)) return std::move(first.picture);
    // A read that failed within a share may have wanted more: it is read again alone, within the whole.
    Outcome again = readWithin(true, file.get(), st, path, suffix, shownSize, waiting);
    if (again.wanting) FailedWhole::add(st);
    return std::move(again.picture);
}

} // namespace PictureFile
