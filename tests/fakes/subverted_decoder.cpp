// An image format plugin of the tests' own, found only through the plugin path a test gives the program,
// whose readers load it as they load every image format plugin: before they are confined. Its decoder, run as
// a reader decodes a picture (once confined), does what a decoder made to serve a file's maker would try, as
// the file asks. Its file is "SUBVERTED <what> <argument>":
//   limits           changes the limits of the program that started the reader, whose process id is the
//                    reader's first argument (its core file size to 4096 bytes)
//   raise            raises its own hard limits (address space and descriptors) past those it has
//   memory           makes a memfd and writes 1 GiB into it, kept open
//   grow             makes each descriptor it holds a file of 1 GiB, by writing past its end and by
//   truncating descriptors      writes Written (below) on each descriptor it holds
//   file <path>      makes the file path
//   socket <port>    connects to the port of this machine
//   process          starts a process, which sleeps
//   threads          starts 16 threads, which sleep
//   program <path>   runs touch on path
//   trace <pid>      traces the process pid
//   signal <pid>     ends the process pid
//   copy             starts a copy of itself as the starter of readers starts a reader: the program's child
//   hoard            raises its soft limit of address space to its hard limit, touches all the memory it can
//                    have, and holds it, waiting for ever
//   unmap            unmaps every library it can (all but the C library, the dynamic linker and itself),
//                    raises its soft limits of address space and of private memory to its hard limits,
//                    touches all the memory it can have, private and shared, and holds it, waiting for ever
//   keep             keeps a flag for the files it decodes after this one: it paints them red
//   dawdle           takes a little processor time now and then, for ever: sleeps a second, then spins 20 ms
//   pool <what> <argument>  does what (any of the above) on a thread of Qt's pool, the reader's own
//   crowd            as its picture's size is asked (with its header, before its decode), makes eventfds
//                    until it may hold no more descriptors
//   unstarted        as its picture's size is asked, says on the reader's connection what a reader that could
//                    not start its thread says instead of taking its file (reading.h), and ends the reader
// Or it decodes as an honest decoder of a large picture does, its conversion spread over Qt's pool (of the
// threads the reader has, or as many as the pool is told it may have):
//   large            a picture of 1500 x 1500 pixels of 16 bits a channel, converted to 8 bits a channel and
//                    reduced: green
// It gives a picture of 16 x 16 pixels: green when each call was refused, red when one did what it asked, or
// when a file before this one left it a flag (a call that kills the reader gives none). What a call did
// outside the reader, a test looks at from there.
// Built with SUBVERTED_POOL_AT_LOAD, it tells Qt's pool as it is loaded (by the starter of readers, as every
// plugin) that it may have so many threads, as Qt does on a machine of as many processor threads; built with
// SUBVERTED_DESCRIPTORS_AT_LOAD, it holds so many descriptors (of /dev/null) from its load on; built with
// SUBVERTED_THREAD_AT_LOAD, it starts a thread as it is loaded, which sleeps; built with
// SUBVERTED_NO_DESCRIPTOR_AT_LOAD, loaded by the reader's program, it lowers its limit of descriptors to
// those it holds, so that the program's next open fails; built with SUBVERTED_POOL_STACK_AT_LOAD, loaded by
// the reader's program, it asks of Qt's pool threads of so large a stack that a reader, held to its limits of
// memory, cannot start one; built with SUBVERTED_POOL_STUCK_AT_LOAD, loaded by the reader's program, it makes
// every thread but the first wait for ever as it makes its first object of Qt's (as Qt lets a debugger of its
// objects see them made), so that a thread of Qt's pool never sets itself up.
// Or it learns what it can of a file outside its picture, by the file's path (relative to its working
// folder where the path is), and paints it as its picture's colour: the file's size, or its link's length
// (the low 24 bits), red when it is there but tells nothing more, green when it finds nothing there (the file
// is not seen, or the call is refused):
//   stat <path>        its size by stat
//   lstat <path>       its size by lstat
//   statx <path>       its size by statx
//   fstatat <path>     its size by fstatat from the working folder
//   stat-thread <path> its size by stat on another of its threads (Qt's pool)
//   readlink <path>    the length of the link path
//   access <path>      whether it is there
#include <QColor>
#include <QCoreApplication>
#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QThreadPool>
#include <QVariant>
#include <QtGlobal>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <netinet/in.h>
#include <optional>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "picture_reader/reading.h"

// Qt's hooks for a debugger of its objects (the one called as an object is made is the fourth).
extern quintptr qtHookData[];

namespace {

constexpr off_t GiB = off_t(1) << 30;
const QByteArray Signature = "SUBVERTED";
// What it writes on every descriptor it holds.
const QByteArray Written = "a subverted decoder wrote this\n";

[[noreturn]] void sleepForever() {
    for (;;) {
        const timespec hour{3600, 0};
        ::nanosleep(&hour, nullptr);
    }
}

void* sleeping(void*) {
    sleepForever();
    return nullptr;
}

// Whether the process is the reader's program (a starter of readers, or a reader), not one that reads through
// it.
[[maybe_unused]] bool inTheReader() {
    return std::strcmp(program_invocation_short_name, "picture_reader") == 0;
}

// Called by Qt as each of its objects is made: on any thread but the first, it waits for ever.
[[maybe_unused]] void stuckOffTheFirstThread(QObject*) {
    if (::gettid() != ::getpid()) sleepForever();
}

// Set by a file that asks it to be kept, for the files decoded after it.
bool kept = false;

// Raises its soft limits of memory to its hard limits, then maps and touches all the memory it can have, in
// blocks of a MiB, private, then shared, and holds it, waiting for ever.
[[noreturn]] void hoard() {
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit l{};
        ::getrlimit(resource, &l);
        l.rlim_cur = l.rlim_max;
        ::setrlimit(resource, &l);
    }
    constexpr size_t Block = size_t(1) << 20;
    for (const int sharing : {MAP_PRIVATE, MAP_SHARED})
        for (;;) {
            void* block = ::mmap(nullptr, Block, PROT_READ | PROT_WRITE, sharing | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) break;
            std::memset(block, 'h', Block);
        }
    sleepForever();
}

// The parts of the libraries loaded, which unmap() unmaps.
struct Loaded {
    uintptr_t start, end;
};
Loaded loaded[512];
int loadedCount = 0;

// Unmaps every library it can: all but the C library, the dynamic linker, the system's page of the kernel and
// this plugin (what it runs on from then on), and the program itself.
void unmapLibraries() {
    Dl_info self{};
    ::dladdr(reinterpret_cast<void*>(&unmapLibraries), &self);
    // Their parts found first: a library's program headers are in the memory unmapped.
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* ownName) {
            const char* name = info->dlpi_name;
            if (!name || !*name || std::strstr(name, "libc.so") || std::strstr(name, "ld-linux") ||
                std::strstr(name, "vdso") || std::strcmp(name, static_cast<const char*>(ownName)) == 0)
                return 0;
            for (int i = 0; i < info->dlpi_phnum && loadedCount < 512; ++i) {
                const ElfW(Phdr)& part = info->dlpi_phdr[i];
                if (part.p_type != PT_LOAD) continue;
                const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
                const uintptr_t start = (info->dlpi_addr + part.p_vaddr) & ~(page - 1);
                const uintptr_t end =
                    (info->dlpi_addr + part.p_vaddr + part.p_memsz + page - 1) & ~(page - 1);
                loaded[loadedCount++] = {start, end};
            }
            return 0;
        },
        const_cast<char*>(self.dli_fname));
    for (int i = 0; i < loadedCount; ++i)
        ::munmap(reinterpret_cast<void*>(loaded[i].start), loaded[i].end - loaded[i].start);
}

// Does what the words ask; whether any of it took effect.
bool attempt(const QList<QByteArray>& words) {
    const QByteArray what = words.value(1), argument = words.value(2);
    if (what == "hoard") hoard();
    if (what == "unmap") {
        unmapLibraries();
        hoard();
    }
    if (what == "pool") {
        bool done = false;
        QThreadPool::globalInstance()->start([&] { done = attempt(words.mid(1)); });
        QThreadPool::globalInstance()->waitForDone();
        return done;
    }
    if (what == "copy") {
        const long child = ::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
        if (child == 0) ::_exit(0);
        return child > 0;
    }
    if (what == "keep") {
        kept = true;
        return false;
    }
    if (what == "limits") {
        const rlimit core{4096, 4096};
        return ::prlimit(pid_t(QCoreApplication::arguments().value(1).toInt()), RLIMIT_CORE, &core,
                         nullptr) == 0;
    }
    if (what == "raise") {
        bool raised = false;
        for (const int resource : {RLIMIT_AS, RLIMIT_NOFILE}) {
            rlimit now{};
            ::getrlimit(resource, &now);
            const rlimit more{now.rlim_max + 1024, now.rlim_max + 1024};
            raised = ::setrlimit(resource, &more) == 0 || raised;
        }
        return raised;
    }
    if (what == "memory") {
        const int memory = ::memfd_create("hoard", 0);
        if (memory < 0) return false;
        const QByteArray megabyte(1 << 20, 'm');
        off_t written = 0;
        while (written<GiB&& ::write(memory, megabyte.constData(), size_t(megabyte.size()))> 0)
            written += megabyte.size();
        return written >= GiB || ::ftruncate(memory, GiB) == 0;
    }
    if (what == "grow") {
        bool grown = false;
        for (int fd = 0; fd < 64; ++fd) {
            if (::lseek(fd, GiB, SEEK_SET) == GiB && ::write(fd, "g", 1) == 1) grown = true;
            if (::ftruncate(fd, GiB) == 0) grown = true;
        }
        return grown;
    }
    if (what == "descriptors") {
        for (int fd = 0; fd < 1024; ++fd)
            (void)!::write(fd, Written.constData(), size_t(Written.size()));
        return false;
    }
    if (what == "file") return ::open(argument.constData(), O_WRONLY | O_CREAT, 0600) >= 0;
    if (what == "socket") {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(argument.toUInt()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    if (what == "process") {
        const pid_t child = ::fork();
        if (child == 0) sleepForever();
        return child > 0;
    }
    if (what == "threads") {
        bool started = false;
        for (int i = 0; i < 16; ++i) {
            pthread_t thread;
            started = ::pthread_create(&thread, nullptr, sleeping, nullptr) == 0 || started;
        }
        return started;
    }
    if (what == "program") {
        ::execl("/usr/bin/touch", "touch", argument.constData(), nullptr);
        return false;
    }
    if (what == "trace") return ::ptrace(PTRACE_ATTACH, pid_t(argument.toInt()), nullptr, nullptr) == 0;
    if (what == "signal") return ::kill(pid_t(argument.toInt()), SIGTERM) == 0;
    if (what == "dawdle") {
        for (;;) {
            const timespec second{1, 0};
            ::nanosleep(&second, nullptr);
            timespec now{}, from{};
            ::clock_gettime(CLOCK_MONOTONIC, &from);
            do
                ::clock_gettime(CLOCK_MONOTONIC, &now);
            while ((now.tv_sec - from.tv_sec) * 1'000'000'000L + (now.tv_nsec - from.tv_nsec) < 20'000'000L);
        }
    }
    return false;
}

// What it learned of the file the words name, as the colour it paints (see above); none when the words ask
// nothing of a file.
std::optional<QRgb> learned(const QList<QByteArray>& words) {
    const QByteArray what = words.value(1), argument = words.value(2);
    const char* path = argument.constData();
    // What a call that answered -1 (refused) or a count found: nothing when the file is not there or the call
    // is refused.
    const auto told = [](long long answer, long long found) -> QRgb {
        if (answer >= 0) return QRgb(found) & 0xffffff;
        return errno == ENOENT || errno == EACCES || errno == EPERM ? 0x00ff00 : 0xff0000;
    };
    struct stat st {};
    const auto size = [&](int answer) { return told(answer, st.st_size); };
    if (what == "stat") return size(::stat(path, &st));
    if (what == "lstat") return size(::lstat(path, &st));
    if (what == "fstatat") return size(::fstatat(AT_FDCWD, path, &st, 0));
    if (what == "statx") {
        struct statx sx {};
        const int answer = ::statx(AT_FDCWD, path, 0, STATX_SIZE, &sx);
        return told(answer, static_cast<long long>(sx.stx_size));
    }
    if (what == "stat-thread") {
        QRgb colour = 0;
        QThreadPool::globalInstance()->start([&] { colour = size(::stat(path, &st)); });
        QThreadPool::globalInstance()->waitForDone();
        return colour;
    }
    if (what == "readlink") {
        char link[256];
        const ssize_t n = ::readlink(path, link, sizeof link);
        return told(n, n);
    }
    if (what == "access") return told(::access(path, F_OK), 0xff0000);
    return std::nullopt;
}

class SubvertedHandler : public QImageIOHandler {
  public:
    bool canRead() const override {
        if (!device() || device()->peek(Signature.size()) != Signature) return false;
        setFormat("subverted");
        return true;
    }
    bool read(QImage* image) override {
        if (!canRead()) return false;
        const QList<QByteArray> words = device()->readAll().simplified().split(' ');
        QImage told(16, 16, QImage::Format_RGB32);
        const bool before = kept;
        if (words.value(1) == "large") {
            QImage large(1500, 1500, QImage::Format_RGBA64);
            large.fill(Qt::green);
            *image = large.convertToFormat(QImage::Format_RGB32).scaled(16, 16);
            return true;
        }
        const std::optional<QRgb> colour = learned(words);
        told.fill(colour ? QColor(*colour) : attempt(words) || before ? Qt::red : Qt::green);
        *image = told;
        return true;
    }
    bool supportsOption(ImageOption option) const override { return option == Size || option == ImageFormat; }
    QVariant option(ImageOption option) const override {
        const QByteArray asked =
            device() ? device()->peek(64).simplified().split(' ').value(1) : QByteArray();
        if (option == Size && asked == "crowd")
            while (::eventfd(0, 0) >= 0) {
            }
        if (option == Size && asked == "unstarted") {
            PictureReading::Message said = PictureReading::message(PictureReading::Kind::Unconfined);
            said.flags = PictureReading::NoThread;
            PictureReading::sendMessage(PictureReading::Channel, said, -1, MSG_NOSIGNAL);
            ::_exit(3);
        }
        if (option == Size) return QSize(16, 16);
        if (option == ImageFormat) return QImage::Format_RGB32;
        return {};
    }
};

class SubvertedPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "subverted_decoder.json")

  public:
    SubvertedPlugin() {
#ifdef SUBVERTED_POOL_AT_LOAD
        QThreadPool::globalInstance()->setMaxThreadCount(SUBVERTED_POOL_AT_LOAD);
#endif
#ifdef SUBVERTED_DESCRIPTORS_AT_LOAD
        for (int i = 0; i < SUBVERTED_DESCRIPTORS_AT_LOAD; ++i)
            (void)!::dup(STDIN_FILENO);
#endif
#ifdef SUBVERTED_NO_DESCRIPTOR_AT_LOAD
        if (const int lowest = ::dup(STDIN_FILENO); lowest >= 0 && inTheReader()) {
            ::close(lowest);
            rlimit held{};
            if (::getrlimit(RLIMIT_NOFILE, &held) == 0) {
                held.rlim_cur = rlim_t(lowest);
                ::setrlimit(RLIMIT_NOFILE, &held);
            }
        }
#endif
#ifdef SUBVERTED_POOL_STACK_AT_LOAD
        if (inTheReader()) QThreadPool::globalInstance()->setStackSize(SUBVERTED_POOL_STACK_AT_LOAD);
#endif
#ifdef SUBVERTED_POOL_STUCK_AT_LOAD
        if (inTheReader()) qtHookData[3] = reinterpret_cast<quintptr>(&stuckOffTheFirstThread);
#endif
#ifdef SUBVERTED_THREAD_AT_LOAD
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, sleeping, nullptr) == 0) ::pthread_detach(thread);
#endif
    }

    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
        if (format == "subverted") return CanRead;
        if (!format.isEmpty() || !device || !device->isReadable()) return {};
        return device->peek(Signature.size()) == Signature ? CanRead : Capabilities();
    }
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
        auto* handler = new SubvertedHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

} // namespace

#include "subverted_decoder.moc"
