// The program's picture reader: decodes one picture of a user's file for the program that started it, under
// limits of its own, and ends, so that what an image library does with a file (however it was made) costs the
// program nothing but that picture not shown, and reaches no other file.
//
// Started by the program with, as arguments, the program's process id, the memory all its readers' decodes
// may hold in MiB (the allowance), the processor seconds a picture may take and those the reader may take in
// all, its connection to the program as descriptor Channel (reading.h) and /dev/null as its standard three.
// It closes every other descriptor, dies with the program, loads the image format plugins and makes Qt's pool
// of threads, none in it yet. Then it becomes a starter of readers (reading.h): it takes every file of the
// machine out of its sight (it enters a root of its own with nothing in it), gives up its rights and loads a
// filter of its own (confinement.h), and forks a reader for each Start. Each reader, a copy of the starter so
// confined, makes its own eventfds, fixes its hard limits (its address space and its private writable memory
// to what it holds then, its bases, plus the allowance and Room; its processor time to its seconds in all;
// its descriptors) and says Ready; then it starts its thread and adds its own filter, before it reads
// anything it is handed, and waits until its thread has set itself up, before it decodes anything or takes
// anything it is handed (one whose thread was not started, or did not set itself up, says so and ends);
// while nothing is handed to it, it warms up on the starter's own pictures (warmUp()).
// Before it hands it the file, the program lowers its hard limits of memory to its bases and the share of the
// allowance it grants it (reading.h), which the reader cannot raise; the reader sets its soft limits to the
// share each message grants, and its soft processor limit to the seconds a picture may take. The file comes
// as an open descriptor; the picture goes back in the memory the program hands it for it. Each file reaches
// its library without the parts that do not make the picture (trimmed_file.h).

#include "picture_reader/confinement.h"
#include "picture_reader/reading.h"
#include "picture_reader/trimmed_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace PictureReading;

// How the process ends. The program reads none of it: a reader that ends without its answer failed.
enum Exit : int {
    Done = 0,            // its picture answered, or the program is gone
    NotByTheProgram = 2, // started by another than the program, or not as the program starts it
    NotConfined = 3, // it could not be confined (or, a starter, take the machine's files out of its sight)
    OutOfTurn = 4,   // the program said what it never says at that step
};

// What the program starts it with.
struct Arguments {
    pid_t program = 0;
    long allowanceMb = 0, cpuPerPicture = 0, cpuInAll = 0;
};

// Blocks of more than this are mapped on their own and given back as they are freed.
constexpr int MappedFrom = 1 << 20;
// The stack of each thread the reader starts (Qt's conversions of large pictures run on a few).
constexpr size_t ThreadStack = size_t(1) << 20;

// Closes every descriptor but the standard three and the connection.
void closeOthers() {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, Channel + 1, ~0U, 0) == 0) return;
#endif
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (long fd = Channel + 1; fd < (most > 0 ? most : 65536); ++fd)
        ::close(static_cast<int>(fd));
}

// Whether descriptor Channel is a connection of the kind the program makes.
bool connected() {
    int type = 0;
    socklen_t size = sizeof type;
    return ::getsockopt(Channel, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

bool limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit l{soft, hard};
    return ::setrlimit(resource, &l) == 0;
}

// The bytes of its memory the system counts against the limit resource (RLIMIT_AS: its address space;
// RLIMIT_DATA: its private writable memory), asked of the system itself, as a reader sees no /proc: the least
// soft limit under which it can still map one page more of the kind counted, less that page; looked for from
// at least, what it is known to hold at least (the starter's, for a copy of it), which two probes confirm
// where it holds exactly that (a copy of the starter holds what the starter held when it measured itself),
// before any search. Its soft limit is left as it was. 0 when it cannot be told.
std::int64_t counted(int resource, std::int64_t atLeast = 0) {
    const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    const int access = resource == RLIMIT_DATA ? PROT_READ | PROT_WRITE : PROT_READ;
    rlimit was{};
    if (::getrlimit(resource, &was) != 0) return 0;
    const std::int64_t most = std::min<std::int64_t>(std::int64_t(1) << 47, was.rlim_max == RLIM_INFINITY
                                                                                ? std::int64_t(1) << 47
                                                                                : std::int64_t(was.rlim_max));
    const auto fits = [&](std::int64_t pages) {
        if (!limit(resource, rlim_t(pages * page), was.rlim_max)) return false;
        void* p = ::mmap(nullptr, size_t(page), access, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        ::munmap(p, size_t(page));
        return true;
    };
    // One page more fits under hi pages, not under lo: first just above what it holds at least, then within
    // 16 MiB of it.
    const std::int64_t from = atLeast / page;
    std::int64_t lo = from, hi = std::min(from + 1, most / page);
    if (lo > 0 && fits(lo)) lo = 0;
    if (lo != from || !fits(hi)) hi = std::min(from + 4096, most / page);
    if (hi > lo + 1 && !fits(hi)) {
        lo = hi;
        hi = most / page;
        if (!fits(hi)) hi = 0;
    }
    while (hi - lo > 1) {
        const std::int64_t middle = lo + (hi - lo) / 2;
        (fits(middle) ? hi : lo) = middle;
    }
    return limit(resource, was.rlim_cur, was.rlim_max) && hi > 0 ? (hi - 1) * page : 0;
}

// The starter's own address space and private writable memory as it starts its readers; each of its readers,
// a copy of it, holds these at least.
std::int64_t startersBase = 0, startersDataBase = 0;

// The reader's bases: its address space and its private writable memory once ready; its hard limits are
// these, the allowance and Room.
std::int64_t base = 0, dataBase = 0;

// Holds the reader to its bases and the share granted in m, its hard limits unchanged. False when the share
// is none or past a hard limit.
bool grant(const Message& m) {
    const std::int64_t share = std::int64_t(m.grantMb) << 20;
    const auto soft = [share](int resource, std::int64_t from) {
        rlimit l{};
        return ::getrlimit(resource, &l) == 0 && from + share <= std::int64_t(l.rlim_max) &&
               limit(resource, rlim_t(from + share), l.rlim_max);
    };
    return m.grantMb > 0 && soft(RLIMIT_AS, base) && soft(RLIMIT_DATA, dataBase);
}

// The processor seconds used so far.
rlim_t cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<rlim_t>(u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1);
}

bool send(const Message& m, int fd = -1) {
    return sendMessage(Channel, m, fd, MSG_NOSIGNAL);
}

// The next message, and the descriptor that came with it (-1: none). None when the program is gone or says
// what the reader does not understand. A message whose descriptor the system could not place (the reader
// holds too many, which confine() leaves room for) is answered Cut: the program takes that answer as it takes
// any out of turn, a reader that failed, not a file that cannot be read.
std::optional<Message> receive(int* fd) {
    if (fd) *fd = -1;
    Message m;
    std::vector<int> fds;
    bool cut = false;
    if (!receiveMessage(Channel, m, fds, 0, &cut) || fds.size() > (fd ? 1u : 0u)) {
        for (int f : fds)
            ::close(f);
        if (cut) send(message(Kind::Cut));
        return std::nullopt;
    }
    if (fd && !fds.empty()) *fd = fds.front();
    return m;
}

// The formats whose files carry no signature, found by their file name's suffix where nothing in the file
// names another format: a TGA file may begin as an icon does.
bool foundByName(const QByteArray& suffix, const QByteArray& byContent) {
    return suffix == "tga" && (byContent.isEmpty() || byContent == "ico" || byContent == "cur");
}

// The picture at 8 bits a channel in one of the formats the program takes, at size: brought to 8 bits a
// channel first, where it lies when it has as many bytes a pixel or more, then scaled as Qt's reader scales.
QImage finished(QImage image, QSize size) {
    const QPixelFormat pixel = image.pixelFormat();
    const bool grey = pixel.colorModel() == QPixelFormat::Grayscale && !image.hasAlphaChannel();
    const QImage::Format eightBits = grey                      ? QImage::Format_Grayscale8
                                     : image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                               : QImage::Format_RGB32;
    if (image.format() != eightBits) image = std::move(image).convertToFormat(eightBits);
    if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The picture turned as turn says: mirrored or flipped where it lies, then turned a quarter into a copy.
QImage turned(QImage image, std::uint32_t turn) {
    if (turn & (Mirrored | Flipped)) image = std::move(image).mirrored(turn & Mirrored, turn & Flipped);
    if (turn & Quarter) image = image.transformed(QTransform().rotate(90));
    return image;
}

// The picture copied into memory, the memory the program handed for it, its lines as long as its format's
// least (pictureLine()), and let go of: false when it is too small or cannot be mapped. Every page of it is
// written: all are made as it is mapped, rather than each as it is first written.
bool copiedInto(int memory, const QImage& image) {
    const auto line = static_cast<size_t>(pictureLine(image.format(), image.width()));
    const size_t bytes = line * static_cast<size_t>(image.height());
    struct stat st {};
    if (line == 0 || ::fstat(memory, &st) != 0 || st.st_size < off_t(bytes)) return false;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, memory, 0);
    if (p == MAP_FAILED) return false;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(static_cast<char*>(p) + line * size_t(y), image.constScanLine(y), line);
    ::munmap(p, bytes);
    return true;
}

// Waits for the program's Show: the size the picture is shown at, and the memory it goes back in, held in
// memory in place of any before. None when the program is gone or speaks out of turn.
std::optional<Message> shown(int& memory) {
    int fd = -1;
    const std::optional<Message> m = receive(&fd);
    if (memory >= 0) ::close(memory);
    memory = fd;
    if (!m || m->kind != Kind::Show || fd < 0 || m->width <= 0 || m->height <= 0 || !grant(*m))
        return std::nullopt;
    return m;
}

// A descriptor closed as it goes.
struct Closed {
    int fd = -1;
    ~Closed() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads the picture in the open file fd, whose name ends in suffix, talking to the program. False when the
// program is gone or speaks out of turn.
bool readPicture(int fd, const QByteArray& suffix, int allocationMb) {
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return send(message(Kind::Unreadable));
    }
    QByteArray format = QImageReader::imageFormat(&file);
    if (foundByName(suffix, format)) {
        file.seek(0);
        const std::unique_ptr<QIODevice> named = trimmed(fd, suffix);
        QImageReader byName(named ? named.get() : static_cast<QIODevice*>(&file), suffix);
        byName.setDecideFormatFromContent(false);
        if (byName.canRead()) format = suffix;
    }
    file.seek(0);
    if (format.isEmpty()) {
        Message unknown = message(Kind::Unreadable);
        unknown.flags = NoFormat;
        return send(unknown);
    }
    const std::unique_ptr<QIODevice> view = trimmed(fd, format);
    std::optional<QImageReader> reader(std::in_place, view ? view.get() : static_cast<QIODevice*>(&file),
                                       format);
    reader->setDecideFormatFromContent(false);
    reader->setAllocationLimit(allocationMb);
    QSize natural = reader->size();
    QImage image;
    if (!natural.isValid() || natural.isEmpty()) {
        // A format that tells no size before its decode (an Apple icon's entries): decoded whole to learn it,
        // once the program grants the share for it.
        Message unsized = message(Kind::Unsized);
        std::strncpy(unsized.name, format.constData(), sizeof unsized.name - 1);
        if (!send(unsized)) return false;
        const std::optional<Message> measure = receive(nullptr);
        if (!measure || measure->kind != Kind::Measure || !grant(*measure)) return false;
        image = reader->read();
        if (image.isNull()) return send(message(Kind::Unreadable));
        natural = image.size();
    }
    Message header = message(Kind::Header, natural);
    header.pixelFormat = image.isNull() ? reader->imageFormat() : image.format();
    // The turn it is shown with, as its format's reader tells it from the file (a photograph's orientation),
    // made once it is reduced: Qt's reader, which would make it on the picture decoded whole, is not asked
    // to.
    const auto turn = static_cast<std::uint32_t>(reader->transformation());
    header.flags = turn;
    std::strncpy(header.name, format.constData(), sizeof header.name - 1);
    if (!send(header)) return false;
    Closed memory;
    std::optional<Message> show = shown(memory.fd);
    if (!show) return false;
    QSize size(show->width, show->height);
    if (image.isNull()) {
        if ((show->flags & ReduceWhileDecoding) && size != natural) reader->setScaledSize(size);
        image = reader->read();
        // The reader lets go of the picture (a GIF reader keeps the one it gave), so that it is brought to 8
        // bits a channel where it lies.
        reader.reset();
        if (image.isNull()) return send(message(Kind::Unreadable));
        if (image.size() != size && image.size() != natural) {
            // Its decode is of another size than its header told: the program sizes it again.
            if (!send(message(Kind::Resized, image.size()))) return false;
            show = shown(memory.fd);
            if (!show) return false;
            size = QSize(show->width, show->height);
        }
    }
    reader.reset();
    image = turned(finished(std::move(image), size), turn);
    if (!copiedInto(memory.fd, image)) return send(message(Kind::Unreadable));
    ::close(std::exchange(memory.fd, -1));
    Message picture = message(Kind::Picture, image.size());
    picture.pixelFormat = image.format();
    picture.bytesPerLine = static_cast<std::int32_t>(pictureLine(picture.pixelFormat, picture.width));
    image = QImage();
    return send(picture);
}

// The eventfds the starter holds (Qt's wakeups of its main thread), found while it still sees /proc.
std::vector<int> eventFds;

// Finds the eventfds of the process, by their names in /proc. Whether it could look.
bool findEventFds() {
    for (int fd = Channel + 1; fd < 64; ++fd) {
        // Only a descriptor it holds is looked at by its name (most of them it does not hold).
        if (::fcntl(fd, F_GETFD) < 0) continue;
        char target[64];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        if (std::string(target, size_t(n)) == "anon_inode:[eventfd]") eventFds.push_back(fd);
    }
    return true;
}

// Puts an eventfd of its own in place of each the starter made, with the same flags: a reader shares no
// object of the system with the starter or another reader, through which one could tell another anything.
// Whether it could.
bool ownEventFds() {
    for (int fd : eventFds) {
        const int status = ::fcntl(fd, F_GETFL), descriptor = ::fcntl(fd, F_GETFD);
        const int fresh = ::eventfd(0, ((status & O_NONBLOCK) ? EFD_NONBLOCK : 0) |
                                           ((descriptor & FD_CLOEXEC) ? EFD_CLOEXEC : 0));
        if (status < 0 || descriptor < 0 || fresh < 0 ||
            ::dup3(fresh, fd, (descriptor & FD_CLOEXEC) ? O_CLOEXEC : 0) != fd)
            return false;
        ::close(fresh);
    }
    return true;
}

// Who started the process, and with what: none when not the program as it starts its reader (its parent, with
// arguments in range and its connection as Channel). It dies with the program from now on: killed when the
// thread that started it ends, or at once if that was before.
std::optional<Arguments> startedBy(int argc, char** argv) {
    if (argc != 5) return std::nullopt;
    Arguments a;
    a.program = pid_t(std::strtol(argv[1], nullptr, 10));
    a.allowanceMb = std::strtol(argv[2], nullptr, 10);
    a.cpuPerPicture = std::strtol(argv[3], nullptr, 10);
    a.cpuInAll = std::strtol(argv[4], nullptr, 10);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != a.program || a.allowanceMb <= 0 || a.cpuPerPicture <= 0 ||
        a.cpuInAll < a.cpuPerPicture || !connected())
        return std::nullopt;
    return a;
}

// One heap for every thread, large blocks given back as they are freed, and small stacks for the threads Qt
// starts: the memory its limits count goes to the pictures. Qt's lighter wakeups for its threads (the reader
// runs no event loop).
void prepareHeapAndThreads() {
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_MMAP_THRESHOLD, MappedFrom);
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, ThreadStack);
    ::pthread_setattr_default_np(&attributes);
    ::pthread_attr_destroy(&attributes);
    qputenv("QT_NO_GLIB", "1");
}

// Pictures of the starter's own, made once, as files of the formats most pictures come in.
std::vector<QByteArray> ownPictures;

// Every image format plugin loaded now, before anything is confined: what they hold is the reader's own. And
// a picture of the starter's own written as a JPEG and a PNG file in memory, for its readers to warm up on.
void loadPlugins() {
    QByteArray none("not a picture");
    QBuffer probe(&none);
    probe.open(QIODevice::ReadOnly);
    (void)QImageReader::imageFormat(&probe);
    QImage own(160, 120, QImage::Format_RGB32);
    own.fill(Qt::darkCyan);
    for (const char* format : {"jpeg", "png"}) {
        QByteArray file;
        QBuffer written(&file);
        if (written.open(QIODevice::WriteOnly) && own.save(&written, format)) ownPictures.push_back(file);
    }
}

// While no file waits for it, a reader that is ready reads the starter's own pictures as it will read the
// one it is handed (its format found, decoded reduced, brought to 8 bits a channel, turned): what a reader
// sets up, makes its own and brings into its memory the first time it reads a picture, it does before it is
// handed one, not while the program waits for its picture. Nothing of a user's file is in it.
void warmUp() {
    for (const QByteArray& file : ownPictures) {
        if (next(Channel) != Next::Nothing) return; // a message, or the program is gone
        QBuffer read(const_cast<QByteArray*>(&file));
        read.open(QIODevice::ReadOnly);
        QImageReader reader(&read, QImageReader::imageFormat(&read));
        reader.setDecideFormatFromContent(false);
        const QSize natural = reader.size();
        (void)reader.transformation();
        reader.setScaledSize(natural / 8);
        (void)turned(finished(reader.read(), QSize(16, 12)), Quarter | Mirrored);
    }
}

// Confines the starter for good, before it starts any reader, with all that does not depend on a reader's
// picture, once it has made sure it has no thread but its first: the filter each reader loads made, its
// eventfds found, every file of the machine out of its sight (where the system gives it a namespace; where it
// gives none the starter goes on, and README tells what is then seen), its rights given up and its own
// filter loaded. Each reader it starts is a copy of it so confined. The step that failed (then the starter
// must start no reader), or 0; error, the system's error where that step tells one.
std::uint32_t confinedAsAStarter(int& error) {
    switch (Confinement::threads()) {
    case Confinement::Threads::More:
        return NotAlone;
    case Confinement::Threads::Unknown:
        error = errno;
        return ThreadsUnknown;
    case Confinement::Threads::One:
        break;
    }
    if (!Confinement::prepareFilter()) return NoFilter;
    if (!findEventFds()) return NoLook;
    switch (Confinement::enterEmptyRoot()) {
    case Confinement::Root::Failed:
        return NoEmptyRoot;
    case Confinement::Root::Empty:
    case Confinement::Root::NotGiven:
        break;
    }
    if (!Confinement::giveUpRights()) return RightsKept;
    if (!Confinement::confineStarter()) return NoFilter;
    startersBase = counted(RLIMIT_AS);
    startersDataBase = counted(RLIMIT_DATA);
    return startersBase > 0 && startersDataBase > 0 ? 0u : std::uint32_t(NoLimits);
}

// Tells the program the step of its confinement that failed, and the system's error where it tells one: it
// starts and reads nothing.
void unconfined(std::uint32_t step, int error = 0) {
    Message m = message(Kind::Unconfined);
    m.flags = step;
    m.width = error;
    send(m);
}

// Says Starter, then starts a reader for each Start the program sends, until the program is gone or says
// anything else (false). A reader is a copy of this process (it has loaded every library and plugin, started
// no thread and seen no file, and is confined as a starter), the program's child as this process is, so that
// it dies with the program's thread that started this one, and the program waits for it: it takes the
// connection that came with the Start as its Channel and holds none of the starter's (true, in the reader).
// Each Start is answered Started with the reader's process id, or not at all when none could be started (the
// program then starts another starter).
bool startedByStarter(pid_t program) {
    if (!send(message(Kind::Starter))) return false;
    for (;;) {
        int fd = -1;
        const std::optional<Message> start = receive(&fd);
        if (!start || start->kind != Kind::Start || fd < 0) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        const long pid = ::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
        if (pid == 0) {
            // The signal at its parent's death is not inherited: set again, then the parent is looked at.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != program || ::dup2(fd, Channel) != Channel) ::_exit(Done);
            ::close(fd);
            ::prctl(PR_SET_NAME, "picture_reader");
            return true;
        }
        ::close(fd);
        if (pid < 0) return false;
        Message started = message(Kind::Started);
        started.width = static_cast<std::int32_t>(pid);
        if (!send(started)) return false;
    }
}

// The hard limits a reader fixes for its whole life: no share, no picture, can raise them. Its bases are what
// it holds of its own then. The largest allocation a decode may ask for, in MiB (as QImageReader takes it):
// none past its hard limits; 0 when they could not be fixed.
int fixLimits(const Arguments& a) {
    base = counted(RLIMIT_AS, startersBase);
    dataBase = counted(RLIMIT_DATA, startersDataBase);
    const std::int64_t allowance = std::int64_t(a.allowanceMb) << 20;
    const auto most = rlim_t(readyLimit(base, allowance)), mostData = rlim_t(readyLimit(dataBase, allowance));
    const bool fixed = base > 0 && dataBase > 0 && limit(RLIMIT_AS, most, most) &&
                       limit(RLIMIT_DATA, mostData, mostData) && limit(RLIMIT_CORE, 0, 0) &&
                       limit(RLIMIT_CPU, rlim_t(a.cpuInAll), rlim_t(a.cpuInAll));
    return fixed ? static_cast<int>(most >> 20) : 0;
}

// Makes a reader of the starter's copy, up to the point where it may say Ready: eventfds of its own, its hard
// limits of memory, processor time and descriptors. The largest allocation a decode may ask for
// (fixLimits()); 0 when it could not be done, told to the program (unconfined()).
int readyAsAReader(const Arguments& a) {
    if (!ownEventFds()) {
        unconfined(SharedWakeUps);
        return 0;
    }
    const int allocationMb = fixLimits(a);
    if (allocationMb == 0) {
        unconfined(NoLimits);
        return 0;
    }
    if (!Confinement::limitDescriptors()) {
        unconfined(Crowded);
        return 0;
    }
    return allocationMb;
}

// Reads the one picture the program hands it, under the processor time a picture may take, and ends: nothing
// a decode did with one file reaches another.
Exit readOnePicture(const Arguments& a, int allocationMb) {
    int fd = -1;
    const std::optional<Message> open = receive(&fd);
    if (!open || open->kind != Kind::Open || fd < 0 || !grant(*open)) {
        if (fd >= 0) ::close(fd);
        return open ? OutOfTurn : Done; // speaks out of turn, or is gone
    }
    limit(RLIMIT_CPU, std::min<rlim_t>(cpuSeconds() + rlim_t(a.cpuPerPicture), rlim_t(a.cpuInAll)),
          rlim_t(a.cpuInAll));
    const QByteArray suffix = QByteArray(open->name, int(strnlen(open->name, sizeof open->name))).toLower();
    return readPicture(fd, suffix, allocationMb) ? Done : OutOfTurn;
}

} // namespace

int main(int argc, char** argv) {
    closeOthers();
    // The program starts it with every signal blocked.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const std::optional<Arguments> arguments = startedBy(argc, argv);
    if (!arguments) {
        std::fprintf(stderr,
                     "picture_reader: the program's reader of pictures, started by the program only\n");
        return NotByTheProgram;
    }
    prepareHeapAndThreads();
    QCoreApplication app(argc, argv);
    loadPlugins();
    Confinement::preparePool();
    ::prctl(PR_SET_NAME, "picture_starter");
    int error = 0;
    if (const std::uint32_t failed = confinedAsAStarter(error)) {
        unconfined(failed, error);
        return NotConfined;
    }
    // What goes on past this is a reader the starter started.
    if (!startedByStarter(arguments->program)) return Done;
    const int allocationMb = readyAsAReader(*arguments);
    if (allocationMb == 0) ::_exit(NotConfined);
    if (!send(message(Kind::Ready))) ::_exit(Done);
    // While the program takes it and hands it a file, it starts its thread and adds its own filter, which
    // refuses a new thread: it reads what it is handed only once it is confined. Its thread sets itself up
    // meanwhile; nothing is decoded, and nothing handed taken, before it has. One whose thread could not be
    // started, or did not set itself up, says so instead, and ends.
    Confinement::startThreads();
    if (!Confinement::confine()) ::_exit(NotConfined);
    if (!Confinement::threadsSetUp()) {
        unconfined(NoThread);
        ::_exit(NotConfined);
    }
    warmUp();
    // It ends at once, tearing down beside the program that maps its picture.
    ::_exit(readOnePicture(*arguments, allocationMb));
}
