#include "picture_file.h"

#include "picture_cost.h"

#include "base/aside.h"
#include "picture_reader/reading.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace PictureReading;
using Clock = std::chrono::steady_clock;

// How often a read that is waited on tells it is still going.
constexpr std::chrono::milliseconds Poll{10};
// How long a read waits for a reader to be started.
constexpr std::chrono::milliseconds StartWithin{5000};
// Readers started before they are needed, and the most at once, as many as the processor's threads (each may
// hold what its limit lets it, reading a header that no reckoning foresees): those kept between pictures and
// those reading.
constexpr std::size_t Spares = 2;
// How long a reader beyond the spares is kept when no picture wants it.
constexpr std::chrono::seconds KeptIdle{30};
std::size_t mostReaders() {
    return std::size_t(std::clamp(QThread::idealThreadCount(), 2, 8));
}

// The memory decodes are reckoned to hold at once, on every thread.
//
// Reads wait their turn in the order they came, a window's before the others' (the windows' reads are few, one
// at a time, and a user waits on them), until what they are reckoned to hold fits in the allowance beside
// what the decodes running hold (a larger one runs alone). The reckoning only schedules: each reader's own
// limits bound what a decode holds.
class Decodes {
  public:
    // Holds bytes of the allowance while it lives. Given waiting, it is called every few milliseconds while
    // the hold waits.
    class Hold {
      public:
        Hold(std::int64_t bytes, bool window, const std::function<void()>& waiting = {}) : bytes_(bytes) {
            shared().acquire(bytes_, window, waiting);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { shared().release(bytes_); }

      private:
        std::int64_t bytes_;
    };

  private:
    static Decodes& shared() {
        static Decodes gate;
        return gate;
    }

    void acquire(std::int64_t bytes, bool window, const std::function<void()>& waiting) {
        std::unique_lock lock(mutex_);
        const std::pair<bool, std::uint64_t> turn{!window, next_++};
        waiting_.insert(turn);
        const auto ready = [&] {
            return *waiting_.begin() == turn && (held_ == 0 || held_ + bytes <= PictureFile::MaxDecodeBytes);
        };
        if (!waiting) {
            freed_.wait(lock, ready);
        } else {
            while (!freed_.wait_for(lock, Poll, ready)) {
                lock.unlock();
                waiting();
                lock.lock();
            }
        }
        waiting_.erase(turn);
        held_ += bytes;
        lock.unlock();
        freed_.notify_all(); // the next may fit beside this one
    }
    void release(std::int64_t bytes) {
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

// One reader process and the program's end of its socket.
struct Reader {
    pid_t pid = -1;
    int channel = -1;
    std::uint64_t generation = 0;
    Clock::time_point idleSince = Clock::now();
    ~Reader() {
        if (channel >= 0) ::close(channel);
    }
};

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
    int error = 0; // why it could not become the reader
};

// The child that becomes a reader: it shares the program's memory and descriptors until it takes a table of
// descriptors of its own holding only the standard three (none of the program's files is ever open in it, not
// even for a moment: a file the program closes meanwhile is closed for it too), puts /dev/null in place of
// the first two, and runs the reader. Only system calls, on a stack of its own, while the starting thread
// waits.
__attribute__((no_sanitize("address", "undefined"))) int becomeReader(void* data) {
    auto* start = static_cast<Start*>(data);
    constexpr unsigned CloseRangeUnshare = 1U << 1;
    if (::syscall(SYS_close_range, 3U, ~0U, CloseRangeUnshare) != 0 &&
        (::syscall(SYS_unshare, CLONE_FILES) != 0 || ::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)) {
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

// Starts a reader of program, given the socket it connects to and arguments after its own; its process id,
// or -1 with errno set when it cannot be started.
pid_t startReader(const QString& program, const QByteArray& socket, const QStringList& arguments,
                  std::vector<char>& stack) {
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> words{path, QByteArray::number(::getpid()),
                                  QByteArray::number(PictureFile::MaxDecodeBytes >> 20),
                                  QByteArray::number(PictureFile::ReaderSeconds), socket};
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
    Start start{path.constData(), argv.data(), envp.data()};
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
    return pid;
}

// The socket the readers connect to, in the abstract namespace under a name no other program guesses; its
// name in name.
int listenForReaders(QByteArray& name) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    name = QByteArrayLiteral("tavorindela-pictures-") + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(fd, 64) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The program's readers: started on a thread of their own that lives as long as the program (a reader dies
// when the thread that started it ends), kept between pictures, a few started before they are needed, and
// those let go killed and waited for.
class Readers {
  public:
    static Readers& shared() {
        static Readers* const readers = new Readers;
        return *readers;
    }

    // The spares started, if they are not yet.
    void prepare() {
        const std::lock_guard lock(mutex_);
        keepReaders();
    }

    // A reader for a picture; none when none can be started. waiting is called every few milliseconds while
    // one is started.
    std::unique_ptr<Reader> take(const std::function<void()>& waiting) {
        std::unique_lock lock(mutex_);
        keepReaders();
        ++wanted_;
        changed_.notify_all();
        // A reader not started in time is none; while the most readers read, the wait lasts until one is
        // given back (each read ends in its time).
        Clock::time_point until = Clock::now() + StartWithin;
        const std::uint64_t failures = failures_;
        // A reader that ended while it waited (the system may end one) is waited for, and takes no picture.
        const auto living = [&] {
            while (!idle_.empty() && ::waitpid(idle_.back()->pid, nullptr, WNOHANG) != 0) {
                idle_.back()->pid = -1;
                idle_.pop_back();
                changed_.notify_all();
            }
            return !idle_.empty();
        };
        while ((!living() || reading_ >= mostReaders()) && !stopping_ && failures_ == failures &&
               Clock::now() < until) {
            if (reading_ >= mostReaders()) until = Clock::now() + StartWithin;
            if (!waiting) {
                changed_.wait_until(lock, until);
                continue;
            }
            if (changed_.wait_for(lock, Poll) == std::cv_status::timeout) {
                lock.unlock();
                waiting();
                lock.lock();
            }
        }
        --wanted_;
        if (idle_.empty() || reading_ >= mostReaders()) return nullptr;
        std::unique_ptr<Reader> reader = std::move(idle_.back());
        idle_.pop_back();
        ++reading_;
        changed_.notify_all();
        return reader;
    }

    // A reader that answered as it should, kept for the next picture.
    void giveBack(std::unique_ptr<Reader> reader) {
        std::lock_guard lock(mutex_);
        --reading_;
        if (!stopping_ && reader->generation == generation_ && idle_.size() < mostReaders()) {
            reader->idleSince = Clock::now();
            idle_.push_back(std::move(reader));
        } else {
            end(*reader);
        }
        changed_.notify_all();
    }

    // A reader that failed: killed, and waited for by the keeper.
    void letGo(std::unique_ptr<Reader> reader) {
        std::lock_guard lock(mutex_);
        --reading_;
        end(*reader);
        changed_.notify_all();
    }

    // Told to whom the program has told to tell, when a reader cannot be started.
    void tellFailures(std::function<void(const QString&)> tell) {
        std::lock_guard lock(mutex_);
        tell_ = std::move(tell);
    }

    void use(const QString& program, const QStringList& arguments, std::chrono::milliseconds within) {
        std::lock_guard lock(mutex_);
        warned_ = false; // another reader is told of in its turn
        program_ = program;
        arguments_ = arguments;
        within_ = within;
        ++generation_;
        for (const std::unique_ptr<Reader>& reader : idle_)
            end(*reader);
        idle_.clear();
        changed_.notify_all();
    }

    std::chrono::milliseconds within() {
        std::lock_guard lock(mutex_);
        return within_;
    }

  private:
    // The thread that starts, replaces and ends readers, started once; called with mutex_ held.
    void keepReaders() {
        if (keeping_) return;
        keeping_ = true;
        Aside::start([this] { keep(); }, [this] { stop(); });
    }

    // Kills a reader; the keeper waits for it.
    void end(Reader& reader) {
        if (reader.pid > 0) {
            ::kill(reader.pid, SIGKILL);
            ended_.push_back(reader.pid);
            reader.pid = -1;
        }
    }

    // The keeper's thread: starts readers while fewer wait than are wanted, takes those that connect, and
    // waits for the readers ended.
    void keep() {
        std::unique_lock lock(mutex_);
        QByteArray name;
        const Descriptor listener(listenForReaders(name));
        if (listener.get() < 0) warn(QStringLiteral("its socket"));
        std::vector<char> stack(64 * 1024);
        while (!stopping_) {
            ended_.erase(std::remove_if(ended_.begin(), ended_.end(),
                                        [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
                         ended_.end());
            if (listener.get() >= 0) takeConnected(listener.get());
            // Readers that ended before they connected could not start; those that take too long are ended.
            for (auto it = starting_.begin(); it != starting_.end();) {
                if (::waitpid(it->pid, nullptr, WNOHANG) != 0) {
                    warn(it->program, QStringLiteral("it ended as it started"));
                    it = starting_.erase(it);
                } else if (Clock::now() - it->since > StartWithin) {
                    ::kill(it->pid, SIGKILL);
                    ended_.push_back(it->pid);
                    it = starting_.erase(it);
                } else {
                    ++it;
                }
            }
            if (idle_.size() + starting_.size() < std::min(wanted_ + Spares, mostReaders() - reading_) &&
                !startFailed_ && listener.get() >= 0) {
                const QString program =
                    program_.isEmpty() ? programFolder() + QStringLiteral("/picture_reader") : program_;
                const QStringList arguments = arguments_;
                const std::uint64_t generation = generation_;
                lock.unlock();
                const pid_t pid = startReader(program, name, arguments, stack);
                lock.lock();
                if (pid < 0)
                    warn(program);
                else
                    starting_.push_back({pid, generation, Clock::now(), program});
                changed_.notify_all();
                continue;
            }
            // Readers beyond the spares that no picture wanted for a while are ended (the first given back
            // is the first taken again: the last of the list).
            while (idle_.size() > Spares && wanted_ == 0 &&
                   Clock::now() - idle_.front()->idleSince > KeptIdle) {
                end(*idle_.front());
                idle_.erase(idle_.begin());
            }
            if (!starting_.empty() && listener.get() >= 0) {
                lock.unlock();
                pollfd p{listener.get(), POLLIN, 0};
                ::poll(&p, 1, static_cast<int>(Poll.count()));
                lock.lock();
            } else {
                changed_.wait_for(lock, std::chrono::milliseconds(100));
            }
            if (startFailed_ && Clock::now() - failedAt_ > std::chrono::seconds(2)) startFailed_ = false;
        }
        for (const std::unique_ptr<Reader>& reader : idle_)
            end(*reader);
        idle_.clear();
        for (const Starting& started : starting_) {
            ::kill(started.pid, SIGKILL);
            ended_.push_back(started.pid);
        }
        starting_.clear();
        for (pid_t pid : ended_)
            ::waitpid(pid, nullptr, 0);
        ended_.clear();
    }

    // Takes the readers that connected, each by its process id: a connection of any other process is closed.
    void takeConnected(int listener) {
        for (;;) {
            Descriptor channel(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
            if (channel.get() < 0) return;
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(channel.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) continue;
            const auto started = std::find_if(starting_.begin(), starting_.end(),
                                              [&](const Starting& s) { return s.pid == peer.pid; });
            if (started == starting_.end()) continue;
            auto reader = std::make_unique<Reader>();
            reader->pid = started->pid;
            reader->channel = channel.release();
            reader->generation = started->generation;
            starting_.erase(started);
            if (reader->generation == generation_)
                idle_.push_back(std::move(reader));
            else
                end(*reader);
            changed_.notify_all();
        }
    }

    // A reader that cannot be started, for the reason given (errno's when none is): told once, on standard
    // error and to whom the program has told to tell, and tried again when a read wants one after a while.
    void warn(const QString& program, const QString& why = {}) {
        if (!warned_) {
            const QString told =
                QStringLiteral("The picture reader %1 cannot be started (%2): pictures are not shown.")
                    .arg(program, why.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : why);
            qWarning("%s", qPrintable(told));
            if (tell_) tell_(told);
        }
        warned_ = true;
        startFailed_ = true;
        ++failures_;
        failedAt_ = Clock::now();
        changed_.notify_all();
    }

    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Reader>> idle_;
    struct Starting {
        pid_t pid;
        std::uint64_t generation;
        Clock::time_point since;
        QString program;
    };
    std::vector<Starting> starting_; // started, not yet connected
    std::vector<pid_t> ended_;
    std::size_t wanted_ = 0, reading_ = 0;
    bool keeping_ = false, stopping_ = false, startFailed_ = false, warned_ = false;
    std::uint64_t failures_ = 0;
    Clock::time_point failedAt_;
    QString program_;
    QStringList arguments_;
    std::function<void(const QString&)> tell_;
    std::chrono::milliseconds within_ = PictureFile::ReadWithin;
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

// One picture read by a reader: what is sent to it, and its answers awaited within the time it may take.
class Conversation {
  public:
    Conversation(std::unique_ptr<Reader> reader, const std::function<void()>& waiting)
        : reader_(std::move(reader)), waiting_(waiting), left_(Readers::shared().within()) {}
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    // A reader that answered as it should is kept; any other is let go.
    ~Conversation() {
        if (sound_)
            Readers::shared().giveBack(std::move(reader_));
        else
            Readers::shared().letGo(std::move(reader_));
    }

    bool send(const Message& m, int fd = -1) {
        if (!sendMessage(reader_->channel, m, fd, MSG_NOSIGNAL | MSG_DONTWAIT)) sound_ = false;
        return sound_;
    }

    // The reader's next answer, and the descriptor that came with it in fd; none when it did not answer in
    // its time, is gone, or answered what is no message.
    std::optional<Message> hear(Descriptor* fd = nullptr) {
        if (!sound_) return std::nullopt;
        const Clock::time_point start = Clock::now(), until = start + left_;
        pollfd p{reader_->channel, POLLIN, 0};
        for (;;) {
            const auto now = Clock::now();
            if (now >= until) return failed();
            const auto wait =
                std::min<Clock::duration>(until - now, waiting_ ? Clock::duration(Poll) : until - now);
            const int ready =
                ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
            if (ready < 0 && errno != EINTR) return failed();
            if (ready > 0) break;
            if (waiting_) waiting_();
        }
        left_ -= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        Message m;
        std::vector<int> fds; // every descriptor that came is taken, so that none is left open
        const bool whole = receiveMessage(reader_->channel, m, fds, MSG_DONTWAIT) &&
                           fds.size() <= (fd ? 1u : 0u); // one at most is expected
        if (!whole) {
            for (int f : fds)
                ::close(f);
            return failed();
        }
        if (fd && !fds.empty()) fd->reset(fds.front());
        return m;
    }

    // The reader answered what it should not: it is let go.
    std::nullopt_t failed() {
        sound_ = false;
        return std::nullopt;
    }

  private:
    std::unique_ptr<Reader> reader_;
    const std::function<void()>& waiting_;
    std::chrono::milliseconds left_;
    bool sound_ = true;
};

// The size a picture of natural pixels is decoded at: none when it cannot be shown.
std::optional<QSize> shownAt(QSize natural, const std::function<QSize(QSize natural)>& shownSize) {
    if (natural.width() <= 0 || natural.height() <= 0) return std::nullopt;
    const QSize shown = shownSize(natural);
    if (!shown.isValid() || shown.isEmpty()) return std::nullopt;
    return shown.boundedTo(natural);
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
    Readers::shared().prepare();
}

void setWatch(Watch watch) {
    std::lock_guard lock(watched().mutex);
    watched().watch = std::move(watch);
}

void tellWhenReadersCannotStart(std::function<void(const QString& told)> tell) {
    Readers::shared().tellFailures(std::move(tell));
}

void setReader(const QString& program, const QStringList& arguments, std::chrono::milliseconds within) {
    Readers::shared().use(program, arguments, within);
}

std::optional<Picture> read(const QString& path, const std::function<QSize(QSize natural)>& shownSize,
                            const std::function<void()>& whileWaiting) {
    if (path.isEmpty()) return std::nullopt;
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return std::nullopt;
    tellWatch(Step::Header, path);
    const bool window = readForWindow();
    Message open = message(Kind::Open);
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8().left(sizeof open.name - 1);
    std::memcpy(open.name, suffix.constData(), static_cast<size_t>(suffix.size()));
    // A reader that ends as it is handed the file takes no picture: another does.
    std::optional<Conversation> started;
    for (int tries = 0; tries < 2 && !started; ++tries) {
        std::unique_ptr<Reader> reader = Readers::shared().take(whileWaiting);
        if (!reader) return std::nullopt;
        started.emplace(std::move(reader), whileWaiting);
        if (!started->send(open, file.get())) started.reset();
    }
    if (!started) return std::nullopt;
    Conversation& reading = *started;
    const std::optional<Message> header = reading.hear();
    if (!header || header->kind == Kind::Unreadable) return std::nullopt;
    if (header->kind != Kind::Header || header->name[sizeof header->name - 1] != '\0')
        return reading.failed();
    const QByteArray format(header->name);
    // The size its decode gives, where the file's header tells another than its format's reader (a GIF
    // picture's logical screen, an icon's entry): a picture too large is refused before it is decoded. The
    // pixels its decode makes count, not the picture's: a JPEG picture decoded in one pass is reduced as it
    // decodes.
    QSize natural =
        PictureCost::decodedSize(file.get(), st.st_size, format, QSize(header->width, header->height));
    std::optional<QSize> size = shownAt(natural, shownSize);
    const PictureCost::Cost cost =
        size ? PictureCost::of(file.get(), st.st_size, format, natural,
                               static_cast<QImage::Format>(header->pixelFormat), *size)
             : PictureCost::Cost{};
    if (!size || cost.bytes > MaxDecodeBytes || cost.pixels > MaxPixels) {
        reading.send(message(Kind::Stop));
        return std::nullopt;
    }
    const Decodes::Hold hold(cost.bytes, window, whileWaiting);
    tellWatch(Step::Pixels, path);
    Message show = message(Kind::Show, *size);
    show.flags = cost.route == PictureCost::Route::Reduced ? ReduceWhileDecoding : 0;
    if (!reading.send(show)) return std::nullopt;
    for (bool resized = false;;) {
        Descriptor pixels;
        const std::optional<Message> answer = reading.hear(&pixels);
        if (!answer || answer->kind == Kind::Unreadable) return std::nullopt;
        if (answer->kind == Kind::Resized && !resized) {
            // The decode is of another size than the header told: it is shown at the size that one takes.
            resized = true;
            natural = QSize(answer->width, answer->height);
            size = shownAt(natural, shownSize);
            if (!size || std::int64_t(natural.width()) * natural.height() > MaxPixels) {
                reading.send(message(Kind::Stop));
                return std::nullopt;
            }
            if (!reading.send(message(Kind::Show, *size))) return std::nullopt;
            continue;
        }
        if (answer->kind != Kind::Picture || pixels.get() < 0) return reading.failed();
        QImage image = mapped(pixels.get(), *answer, *size);
        if (image.isNull()) return reading.failed();
        return Picture{std::move(image), natural};
    }
}

} // namespace PictureFile
