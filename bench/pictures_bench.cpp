// The time pictures take to read through the program's picture reader beside reading them in this process (a
// page of thumbnails, one large photograph); the memory and the time a picture takes to read, for picture
// files small on disk that are large once decoded, each beside an anchor of 8 bits a channel with as many
// pixels; then the printed list of Composers with such pictures beside the same list with the anchor's.
#include "bench_support.h"
#include "data/kinds.h"
#include "picture_reader/reading.h"
#include "pictures/picture_file.h"
#include "pictures/picture_file_seam.h"
#include "pictures/picture_loader.h"
#include "pictures/reader_start.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "printing/printed_list.h"
#include "printing/qt_print_surface.h"
#include "support/costly_pictures.h"
#include "support/peak_memory.h"
#include "support/picture_readers.h"

#include <QImageReader>
#include <QProgressBar>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>

namespace {

const char* const About =
    "First the time the program's picture reader takes (a process of its own under limits, the pixels\n"
    "handed back in shared memory) beside QImageReader in this process, each reducing the picture as\n"
    "libjpeg decodes it: a List - Print page of thirty thumbnails of 1600 x 1200 JPEG photographs decoded\n"
    "on as many threads as the window's (goal: ratio <= 1.3), and one 6000 x 4000 JPEG photograph shown\n"
    "as the Show - Edit window shows it (goal: ratio <= 1.2); best of the runs, taking turns. The page is\n"
    "asked for as the window asks for its page, so that readers for it are started and kept ready for the\n"
    "next; beside it, for the best run, the time its pictures waited for a ready reader, and the processor\n"
    "time and page faults of a reader in its whole life (its start from the starter, its confinement, its\n"
    "picture) beside those of the picture's decode in this process. Then the same page turned to at once\n"
    "after the one before it, while the readers for it still start (the anchor: the page read in this\n"
    "process right after the one before it), and a reader's start as the program asks its starters for\n"
    "those of a page, all at once (its fork, its own eventfds, its limits): the time from each ask until\n"
    "it says it is ready, and until it answers the header of a file handed to it as it says so, median\n"
    "and most over the runs (each once the program's readers have settled), beside a thumbnail of the\n"
    "page decoded in this process, the page's decoded at once (median and most). The reader measured is\n"
    "the one beside this program, as the program's is: put a commit's picture_reader beside a copy of\n"
    "this program to measure that commit's.\n"
    "Then the memory and the time one picture takes to read as the Show - Edit window reads it (fitted into\n"
    "its 3000-twip box, on the window's thread), for picture files small on disk that declare SIDE x SIDE\n"
    "pixels: a TIFF file of four 32-bit floats a pixel and a PNG file of 16 bits a channel, each beside\n"
    "an anchor of 8 bits a channel with as many pixels that the program reads (a TIFF file in the same\n"
    "strips, a PNG file reduced as it is decoded). Then the printed list to a PDF file of N Composers\n"
    "whose pictures are the TIFF file of floats, beside the same list with the anchor's TIFF file (goal:\n"
    "no picture makes the program hold 512 MB more, none takes longer than its anchor). The memory is\n"
    "the high-water mark of the resident set, reset before each (/proc/self/clear_refs), less the\n"
    "resident set then, and the most a picture reader held (its own high-water mark, the readers started\n"
    "again before each read); the time is the best of the runs.";

struct Measure {
    double seconds = 1e300, peakMb = 0, readerMb = 0;
    bool loaded = false;
};

// The picture read as the Show - Edit window reads it, runs times: the best time, the largest peak of this
// process and of its picture readers (started again before each read, the read waiting for none).
Measure readAsShown(const QString& path, int runs) {
    Measure m;
    for (int i = 0; i < runs; ++i) {
        PictureFile::setReader();
        QThread::msleep(300);
        PictureBox box;
        QString name = path;
        PeakMemory peak;
        m.seconds = std::min(m.seconds, bench::secondsOf([&] { CargaImagen(box, name, 3000, 3000); }));
        m.peakMb = std::max(m.peakMb, static_cast<double>(peak.increase()) / 1e6);
        m.readerMb = std::max(m.readerMb, static_cast<double>(readers::mostHeld()) / 1e6);
        m.loaded = !name.isEmpty();
    }
    return m;
}

// A picture file in the workspace, made when missing (under another name first, so that one cut short is
// made again).
QString kept(const bench::Workspace& workspace, const QString& name,
             const std::function<void(const QString&)>& make) {
    const QString path = workspace.filePath(name);
    if (QFile::exists(path)) return path;
    const QString part = path + ".part";
    make(part);
    if (!QFile::rename(part, path)) bench::fail(QStringLiteral("cannot name %1").arg(path));
    return path;
}

void printFigure(const char* what, const Measure& m) {
    std::printf("  %-44s %10.2f ms   peak %8.1f MB   reader %6.1f MB   %s\n", what, m.seconds * 1e3, m.peakMb,
                m.readerMb, m.loaded ? "shown reduced" : "a picture that cannot be loaded");
}

void printRatio(const Measure& m, const Measure& anchor) {
    std::printf("  %-44s time %.3g   ", "ratio to the anchor", m.seconds / anchor.seconds);
    if (anchor.peakMb >= 0.1)
        std::printf("peak %.3g\n", m.peakMb / anchor.peakMb);
    else
        std::printf("peak: the anchor's under 0.1 MB\n");
}

// A picture like a photograph: smooth light with fine detail, so that its JPEG file is as large as one.
QImage photograph(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int grain = ((x * 7919 + y * 104729 + seed * 31) >> 3) & 31;
            line[x] = qRgb((x * 255 / w + grain) & 255, (y * 255 / h + seed * 8 + grain) & 255,
                           ((x + y) * 255 / (w + h) + grain) & 255);
        }
    }
    return image;
}

// The size a picture of natural pixels is decoded at in a square of side twips (the loader's fit): as a
// thumbnail (whole pixels, rounded) or as a window shows it (pixels enough to cover it).
QSize fittedPixels(QSize natural, int side, bool window = false) {
    const std::optional<QSizeF> fitted = fitPicture(natural, side, side);
    if (!fitted) return {};
    const auto pixels = [window](double twips) {
        return window ? static_cast<int>(std::ceil(std::abs(twips) / TwipsPerPixel))
                      : std::max(1, twipsToPixels(twips));
    };
    return QSize(pixels(fitted->width()), pixels(fitted->height()));
}

// The picture read in this process as the program read it before its reader: its header, then decoded
// reduced to the size shown as libjpeg decodes it, at 8 bits a channel.
QImage inProcess(const QString& path, int side, bool window = false) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = fittedPixels(reader.size(), side, window);
    if (size.isEmpty()) return {};
    reader.setScaledSize(size.boundedTo(reader.size()));
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Each of the pictures read on threads as many as the List - Print window's; the pictures read.
int onThreads(const QStringList& paths, const std::function<bool(const QString&)>& read) {
    std::atomic<int> next{0}, done{0};
    std::vector<std::thread> threads;
    const int count = std::max(1, QThread::idealThreadCount() - 1);
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < paths.size(); i = next++)
                done += read(paths[i]);
        });
    for (std::thread& t : threads)
        t.join();
    return done;
}

void printSideBySide(const char* what, double seconds, double anchor, double goal) {
    std::printf("  %-44s %10.2f ms   anchor %.2f ms   ratio %.3g (goal <= %.2g)\n", what, seconds * 1e3,
                anchor * 1e3, seconds / anchor, goal);
}

// What the pictures of one page cost, summed over them: the time they waited for a ready reader, and the
// processor time and the page faults of their readers, or of their decodes in this process.
struct PageCost {
    std::mutex mutex;
    double waited = 0, longestWait = 0, processor = 0, processorTaken = 0;
    long long faults = 0, faultsTaken = 0;
    int pictures = 0;
    std::map<pid_t, std::pair<double, long long>> atTake; // each reader's when it was taken

    // A picture's: in all, and (for a reader) since it was taken.
    void add(double seconds, long long faulted, pid_t reader = -1) {
        std::lock_guard lock(mutex);
        processor += seconds;
        faults += faulted;
        const auto taken = atTake.find(reader);
        if (taken != atTake.end()) {
            processorTaken += seconds - taken->second.first;
            faultsTaken += faulted - taken->second.second;
        }
        ++pictures;
    }
    void take(pid_t reader, double seconds, std::pair<double, long long> cost) {
        std::lock_guard lock(mutex);
        waited += seconds;
        longestWait = std::max(longestWait, seconds);
        atTake[reader] = cost;
    }
    void clear() {
        std::lock_guard lock(mutex);
        waited = longestWait = processor = processorTaken = 0;
        faults = faultsTaken = 0;
        pictures = 0;
        atTake.clear();
    }
    void keep(const PageCost& run) {
        waited = run.waited;
        longestWait = run.longestWait;
        processor = run.processor;
        processorTaken = run.processorTaken;
        faults = run.faults;
        faultsTaken = run.faultsTaken;
        pictures = run.pictures;
    }
};

// The processor time a process took in all (each of its threads, to the nanosecond), and its page faults.
std::pair<double, long long> processCost(pid_t pid) {
    double seconds = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(task));
        if (schedstat.open(QIODevice::ReadOnly))
            seconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    const QList<QByteArray> fields = readers::statFields(pid);
    const long long faults = fields.size() > 10 ? fields[7].toLongLong() + fields[9].toLongLong() : 0;
    return {seconds, faults};
}

// The processor time and the page faults of the calling thread so far.
std::pair<double, long long> threadCost() {
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return {double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
            u.ru_minflt + u.ru_majflt};
}

void printCost(const char* what, double processor, long long faults, int pictures) {
    const int n = std::max(1, pictures);
    std::printf("    %-42s processor %7.2f ms   page faults %6.0f   (%d pictures)\n", what,
                processor / n * 1e3, double(faults) / n, pictures);
}

// The program's own reader, started by hand as the program starts it: as many starters as the program
// starts for a page, each asked for readers as the program asks, so that a reader's start is timed from the
// program's side, from the moment it is asked for until it says it is ready. Every process it started is
// killed and waited for as it goes.
class ReaderStarts {
  public:
    // Each reader's times from its ask, in seconds: until it said Ready, and until it answered the header of
    // the file handed to it as it said so.
    struct Times {
        std::vector<double> ready, header;
    };

    explicit ReaderStarts(const QString& program) {
        using namespace PictureReading;
        const int count = std::clamp(QThread::idealThreadCount(), 2, 8);
        for (int i = 0; i < count; ++i) {
            Starter starter;
            starter.pid = PictureReaders::startReader(program, {}, stack_, starter.channel);
            if (starter.pid <= 0) bench::fail(QStringLiteral("cannot start %1").arg(program));
            started_.push_back(starter.pid);
            const std::optional<Message> said = readers::heard(starter.channel.get());
            if (!said || said->kind != Kind::Starter)
                bench::fail(QStringLiteral("%1 did not become a starter of readers").arg(program));
            starters_.push_back(std::move(starter));
        }
    }
    ReaderStarts(const ReaderStarts&) = delete;
    ReaderStarts& operator=(const ReaderStarts&) = delete;
    ~ReaderStarts() {
        for (pid_t pid : started_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Asks for readers at once, spread over the starters, and hands each the file (whose name ends in suffix)
    // as it says Ready; adds their times to times. Each is killed once all have answered.
    void round(int readers, const QString& file, const char* suffix, Times& times) {
        using namespace PictureReading;
        std::vector<Reader> asked(static_cast<std::size_t>(readers));
        for (int i = 0; i < readers; ++i) {
            Reader& r = asked[std::size_t(i)];
            Starter& starter = starters_[std::size_t(i) % starters_.size()];
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
                bench::fail("no socket pair");
            r.channel.reset(ends[0]);
            const PictureReaders::Descriptor theirs(ends[1]);
            r.asked = bench::Clock::now();
            if (!sendMessage(starter.channel.get(), message(Kind::Start), theirs.get(), MSG_NOSIGNAL))
                bench::fail("a starter of readers took no more asks");
            starter.waiting.push_back(&r);
        }
        for (std::size_t left = asked.size(); left > 0;) {
            std::vector<pollfd> polled;
            for (const Starter& starter : starters_)
                polled.push_back({starter.channel.get(), POLLIN, 0});
            for (const Reader& r : asked)
                polled.push_back({r.answered ? -1 : r.channel.get(), POLLIN, 0});
            if (::poll(polled.data(), polled.size(), 60'000) <= 0)
                bench::fail("readers asked for did not answer within a minute");
            const auto now = bench::Clock::now();
            for (std::size_t i = 0; i < starters_.size(); ++i)
                if (polled[i].revents != 0) tookStarted(starters_[i]);
            for (std::size_t i = 0; i < asked.size(); ++i) {
                Reader& r = asked[i];
                if (polled[starters_.size() + i].revents == 0) continue;
                const std::optional<Message> said = readers::heard(r.channel.get());
                if (said && said->kind == Kind::Ready && !r.ready) {
                    r.ready = true;
                    times.ready.push_back(bench::secondsBetween(r.asked, now));
                    handFile(r, file, suffix);
                } else if (said && said->kind == Kind::Header && r.ready) {
                    r.answered = true;
                    times.header.push_back(bench::secondsBetween(r.asked, now));
                    --left;
                } else {
                    bench::fail("a reader asked for answered what it should not");
                }
            }
        }
        // Those a starter has not told of yet are told of before they are ended.
        for (Starter& starter : starters_)
            while (!starter.waiting.empty())
                tookStarted(starter);
        for (const Reader& r : asked)
            if (r.pid > 0) {
                ::kill(r.pid, SIGKILL);
                ::waitpid(r.pid, nullptr, 0);
            }
    }

  private:
    struct Reader {
        PictureReaders::Descriptor channel;
        bench::Clock::time_point asked;
        pid_t pid = 0;
        bool ready = false, answered = false;
    };
    struct Starter {
        pid_t pid = 0;
        PictureReaders::Descriptor channel;
        std::deque<Reader*> waiting; // asked for, not yet told of
    };

    // The starter tells of the reader it started for its oldest ask.
    static void tookStarted(Starter& starter) {
        const std::optional<PictureReading::Message> told = readers::heard(starter.channel.get());
        if (!told || told->kind != PictureReading::Kind::Started || starter.waiting.empty())
            bench::fail("a starter of readers answered what it should not");
        starter.waiting.front()->pid = pid_t(told->width);
        starter.waiting.pop_front();
    }

    // Hands the reader the file, as the program does, granted the share a header is read within.
    static void handFile(const Reader& r, const QString& file, const char* suffix) {
        using namespace PictureReading;
        const PictureReaders::Descriptor fd(
            ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
        Message open = message(Kind::Open);
        std::strncpy(open.name, suffix, sizeof open.name - 1);
        open.grantMb = 48;
        if (fd.get() < 0 || !sendMessage(r.channel.get(), open, fd.get(), MSG_NOSIGNAL))
            bench::fail(QStringLiteral("cannot hand %1 to a reader").arg(file));
    }

    std::vector<char> stack_ = std::vector<char>(64 * 1024);
    std::vector<Starter> starters_;
    std::vector<pid_t> started_;
};

// The median and the most of seconds.
std::pair<double, double> medianAndMost(const std::vector<double>& seconds) {
    if (seconds.empty()) return {0, 0};
    return {bench::median(seconds), *std::max_element(seconds.begin(), seconds.end())};
}

void printBeside(const char* what, double seconds, double anchor) {
    std::printf("  %-44s %10.2f ms   anchor %.2f ms   ratio %.3g\n", what, seconds * 1e3, anchor * 1e3,
                seconds / anchor);
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t records = 30, side = 10000, runs = 2;
    QString dir;
    bench::WindowsBench session(argc, argv,
                                bench::Options("bench_pictures", About)
                                    .rows("Composers printed", &records)
                                    .number("--side", "SIDE", "pixels a side of each picture", &side)
                                    .runs("runs of each picture's read", &runs)
                                    .dir(&dir),
                                dir);
    if (!PeakMemory().available())
        bench::fail("this system does not reset the resident set's high-water mark");
    const auto n = static_cast<quint32>(std::min<std::int64_t>(side, 65535));
    const QByteArray cyan8("\x00\x80\x80\xFF", 4);
    const bench::Workspace& workspace = session.workspace;
    const QString floats = kept(workspace, QStringLiteral("floats-%1.tif").arg(n),
                                [&](const QString& p) { costly::floatTiff(p, n); });
    const QString floatsAnchor =
        kept(workspace, QStringLiteral("anchor-%1.tif").arg(n),
             [&](const QString& p) { costly::tiff(p, n, n, 4, 8, 1, 2, cyan8, 100); });
    const QString deep = kept(workspace, QStringLiteral("deep-%1.png").arg(n),
                              [&](const QString& p) { costly::deepPng(p, n); });
    const QString deepAnchor = kept(workspace, QStringLiteral("anchor-%1.png").arg(n),
                                    [&](const QString& p) { costly::png(p, n, n, 8, 6, cyan8); });

    // Through the reader, beside this process.
    QStringList page;
    for (int i = 0; i < 30; ++i)
        page << kept(workspace, QStringLiteral("photo-%1.jpg").arg(i),
                     [&](const QString& p) { photograph(1600, 1200, i).save(p, "jpeg", 90); });
    const QString large = kept(workspace, QStringLiteral("photo-6000.jpg"),
                               [&](const QString& p) { photograph(6000, 4000, 99).save(p, "jpeg", 90); });
    constexpr int Thumbnail = 285; // twips a side, at the first zoom
    int readPage = 0, anchorPage = 0;
    // The costs of the run under way, and the waits of the best run so far.
    PageCost readers, decodes, bestReaders;
    double bestPage = 1e300;
    // A page read through the readers, and in this process, each once the readers have settled (those started
    // for the next page are ready and wait, as they are when a user turns to it), so that neither is timed
    // while readers start.
    const auto readersPage = [&] {
        // As the List - Print window asks for the thumbnails of the page it lays out.
        PictureFile::expect(int(page.size()));
        readers::waitingForAPicture();
        return bench::secondsOf([&] {
            readPage = onThreads(page, [&](const QString& p) {
                return PictureFile::read(p, [](QSize natural) { return fittedPixels(natural, Thumbnail); })
                    .has_value();
            });
        });
    };
    const auto anchorsPage = [&](bool costed) {
        readers::waitingForAPicture();
        return bench::secondsOf([&] {
            anchorPage = onThreads(page, [&](const QString& p) {
                const auto [before, faultsBefore] = costed ? threadCost() : std::pair<double, long long>{};
                const bool read = !inProcess(p, Thumbnail).isNull();
                if (costed) {
                    const auto [after, faultsAfter] = threadCost();
                    decodes.add(after - before, faultsAfter - faultsBefore);
                }
                return read;
            });
        });
    };
    // The runs timed tell only how long each picture waited for a ready reader.
    PictureFile::Seam::setTakeWatch([&](pid_t reader, std::chrono::nanoseconds waited) {
        readers.take(reader, std::chrono::duration<double>(waited).count(), {});
    });
    const auto [pageSeconds, pageAnchor] = bench::bestInTurns(
        static_cast<int>(std::max<std::int64_t>(runs, 3)),
        [&] {
            readers.clear();
            const double seconds = readersPage();
            if (seconds < bestPage) bestReaders.keep(readers);
            bestPage = std::min(bestPage, seconds);
            return seconds;
        },
        [&] { return anchorsPage(false); }, 1);
    // The page turned to at once after the one before it, while the readers for it still start (those for it
    // are asked for as the page before is read), beside the same two pages read in this process: the second
    // of each timed, and the waits of its best run kept.
    PageCost bestTurnedReaders;
    double bestTurned = 1e300;
    const auto [turnedSeconds, turnedAnchor] = bench::bestInTurns(
        static_cast<int>(std::max<std::int64_t>(runs, 3)),
        [&] {
            readersPage();
            readers.clear();
            PictureFile::expect(int(page.size()));
            const double seconds = bench::secondsOf([&] {
                readPage = onThreads(page, [&](const QString& p) {
                    return PictureFile::read(p,
                                             [](QSize natural) { return fittedPixels(natural, Thumbnail); })
                        .has_value();
                });
            });
            if (seconds < bestTurned) bestTurnedReaders.keep(readers);
            bestTurned = std::min(bestTurned, seconds);
            return seconds;
        },
        [&] {
            anchorsPage(false);
            return bench::secondsOf([&] {
                anchorPage =
                    onThreads(page, [&](const QString& p) { return !inProcess(p, Thumbnail).isNull(); });
            });
        },
        1);
    bench::sameRows("thumbnails of the page turned to at once, through the reader and in this process",
                    readPage, anchorPage);
    // A reader's start from the program's side, readers asked for as a page asks for them, beside the page's
    // thumbnails decoded at once in this process, each timed; taking turns, after one round of each
    // unmeasured, each once the program's readers have settled (those started for its next page, as the page
    // before was read, are ready and wait).
    ReaderStarts::Times starts;
    std::vector<double> thumbnails;
    {
        ReaderStarts byHand(PictureReaders::programFolder() + QStringLiteral("/picture_reader"));
        const int rounds = static_cast<int>(std::max<std::int64_t>(runs, 8));
        for (int round = 0; round <= rounds; ++round) {
            ReaderStarts::Times times;
            readers::waitingForAPicture();
            byHand.round(int(page.size()), page.front(), "jpg", times);
            std::mutex mutex;
            std::vector<double> decoded;
            readers::waitingForAPicture();
            onThreads(page, [&](const QString& p) {
                QImage image;
                const double seconds = bench::secondsOf([&] { image = inProcess(p, Thumbnail); });
                const std::lock_guard lock(mutex);
                decoded.push_back(seconds);
                return !image.isNull();
            });
            if (round == 0) continue;
            starts.ready.insert(starts.ready.end(), times.ready.begin(), times.ready.end());
            starts.header.insert(starts.header.end(), times.header.begin(), times.header.end());
            thumbnails.insert(thumbnails.end(), decoded.begin(), decoded.end());
        }
    }
    // Then one page more, not timed, whose readers' processor time and page faults are looked at as each is
    // taken and as it answers, beside those of each decode in this process.
    readers.clear();
    PictureFile::Seam::setTakeWatch([&](pid_t reader, std::chrono::nanoseconds waited) {
        readers.take(reader, std::chrono::duration<double>(waited).count(), processCost(reader));
    });
    PictureFile::Seam::setAnsweredWatch([&](pid_t reader) {
        const auto [seconds, faults] = processCost(reader);
        readers.add(seconds, faults, reader);
    });
    readersPage();
    PictureFile::Seam::setTakeWatch();
    PictureFile::Seam::setAnsweredWatch();
    anchorsPage(true);
    QSize shownLarge, anchorLarge;
    const auto [largeSeconds, largeAnchor] = bench::bestInTurns(
        static_cast<int>(std::max<std::int64_t>(runs, 3)),
        [&] {
            PictureBox box;
            QString name = large;
            const double s = bench::secondsOf([&] { CargaImagen(box, name, 3000, 3000); });
            shownLarge = box.picture().size();
            return s;
        },
        [&] { return bench::secondsOf([&] { anchorLarge = inProcess(large, 3000, true).size(); }); }, 1);
    bench::sameRows("thumbnails read through the reader and in this process", readPage, anchorPage);
    bench::sameRows("rows of the large photograph shown and of its anchor", shownLarge.height(),
                    anchorLarge.height());
    std::printf("pictures read through the program's picture reader vs QImageReader in this process\n");
    printSideBySide("page of 30 thumbnails of 1600 x 1200 JPEG", pageSeconds, pageAnchor, 1.3);
    std::printf("    %-42s %7.2f ms in all, the longest %.2f ms\n", "waited for a ready reader",
                bestReaders.waited * 1e3, bestReaders.longestWait * 1e3);
    printCost("a reader's life, per picture", readers.processor, readers.faults, readers.pictures);
    printCost("  of which once taken for its picture", readers.processorTaken, readers.faultsTaken,
              readers.pictures);
    printCost("anchor: the decode in this process", decodes.processor, decodes.faults, decodes.pictures);
    printBeside("  turned to at once, its readers starting", turnedSeconds, turnedAnchor);
    std::printf("    %-42s %7.2f ms in all, the longest %.2f ms\n", "waited for a ready reader",
                bestTurnedReaders.waited * 1e3, bestTurnedReaders.longestWait * 1e3);
    const auto [readyMedian, readyMost] = medianAndMost(starts.ready);
    const auto [headerMedian, headerMost] = medianAndMost(starts.header);
    const auto [decodeMedian, decodeMost] = medianAndMost(thumbnails);
    std::printf(
        "  a reader's start, asked for as a page asks (%zu readers), to Ready and to the header of a file\n"
        "  handed to it then; anchor: a thumbnail decoded in this process, the page's at once (%zu)\n",
        starts.ready.size(), thumbnails.size());
    printBeside("  to Ready, median", readyMedian, decodeMedian);
    printBeside("  to Ready, most", readyMost, decodeMost);
    printBeside("  to its file's header, median", headerMedian, decodeMedian);
    printBeside("  to its file's header, most", headerMost, decodeMost);
    printSideBySide("one 6000 x 4000 JPEG, Show - Edit window", largeSeconds, largeAnchor, 1.2);

    // Files that make an image library work or hold far more than their picture, beside a plain file of the
    // same picture.
    const QString tags = kept(workspace, QStringLiteral("tags.tif"), [&](const QString& p) {
        costly::tiffWithPrivateTags(p, 300, 300, 2000, 4 << 20);
    });
    const QString texts = kept(workspace, QStringLiteral("texts.png"),
                               [&](const QString& p) { costly::pngWithTexts(p, 300, 300, 999, 8'000'000); });
    const QString plain = kept(workspace, QStringLiteral("plain.png"), [&](const QString& p) {
        costly::png(p, 300, 300, 8, 2, QByteArray("\x00\x80\x80", 3));
    });
    std::printf("files that make an image library work (goal: each shown or refused within 10 s, no process "
                "holding 600 MB)\n");
    const auto hard = [&](const char* what, const QString& path) {
        const Measure m = readAsShown(path, 1);
        QStringList thirty;
        for (int i = 0; i < 30; ++i)
            thirty << path;
        PeakMemory peak;
        int read = 0;
        const double seconds = bench::secondsOf([&] {
            read = onThreads(thirty, [&](const QString& p) {
                return PictureFile::read(p, [](QSize natural) { return fittedPixels(natural, Thumbnail); })
                    .has_value();
            });
        });
        std::printf("  %-44s %10.2f ms   reader %6.1f MB   %s\n", what, m.seconds * 1e3, m.readerMb,
                    m.loaded ? "shown" : "refused");
        std::printf("  %-44s %10.2f ms   peak %8.1f MB   reader %6.1f MB   %d shown\n",
                    "  as a page of thirty", seconds * 1e3, static_cast<double>(peak.increase()) / 1e6,
                    static_cast<double>(readers::mostHeld()) / 1e6, read);
    };
    hard("TIFF of 4 MB, 2,000 private tags of 4 MB", tags);
    hard("PNG of 10 MB, 999 compressed texts", texts);
    hard("anchor: PNG of the same picture", plain);

    std::printf("one picture of %u x %u pixels read at the Show - Edit window's size; best of %lld runs\n", n,
                n, static_cast<long long>(runs));
    const struct {
        const char *what, *anchorWhat;
        QString file, anchor;
    } pictures[] = {
        {"TIFF, four 32-bit floats a pixel", "anchor: TIFF, 8 bits a channel", floats, floatsAnchor},
        {"PNG, 16 bits a channel", "anchor: PNG, 8 bits a channel", deep, deepAnchor},
    };
    for (const auto& p : pictures) {
        const QSize size = QImageReader(p.file).size(), anchorSize = QImageReader(p.anchor).size();
        if (size.width() != anchorSize.width())
            bench::fail(QStringLiteral("the %1 file and its anchor differ in width").arg(p.what));
        bench::sameRows(
            qPrintable(QStringLiteral("rows of pixels of the %1 file and of its anchor").arg(p.what)),
            size.height(), anchorSize.height());
        const Measure m = readAsShown(p.file, static_cast<int>(runs));
        const Measure a = readAsShown(p.anchor, static_cast<int>(runs));
        printFigure(p.what, m);
        printFigure(p.anchorWhat, a);
        printRatio(m, a);
    }

    // The printed list of the Composers, every item chosen, each Composer's picture the file given.
    const QString folder = workspace.composers(records);
    session.open(folder);
    AppContext& ctx = session.ctx;
    bench::ComposersPrintout composers(ctx);
    DataControl& data = ctx.formBasesDatos.Data(composers.kind.dataIndex);
    QProgressBar& bar = composers.bar;
    const QString& DialogoImagen = composers.DialogoImagen;
    PrintedList& printout = *composers.printout;
    const QString out = workspace.scratch();
    printout.openPrinter = [&] {
        return std::make_shared<QtPrintSurface>(bench::pdfPrinter(QDir(out).filePath("list.pdf")));
    };
    // The last record the progress bar told (it is emptied at the end).
    int reached = 0;
    QObject::connect(&bar, &QProgressBar::valueChanged,
                     [&](int value) { reached = std::max(reached, value); });
    const auto print = [&](const QString& picture) {
        ctx.db.exec(
            QStringLiteral("UPDATE Compositor SET Imagen = '%1'").arg(QString(picture).replace("'", "''")));
        data.Refresh();
        reached = 0;
        PeakMemory peak;
        Measure m;
        m.seconds = bench::secondsOf([&] { printout.BtnImprimir_Click(); });
        m.peakMb = static_cast<double>(peak.increase()) / 1e6;
        m.loaded = !DialogoImagen.isEmpty();
        return std::pair{m, static_cast<std::int64_t>(reached)};
    };
    const auto [printed, printedRecords] = print(floats);
    const auto [anchor, anchorRecords] = print(floatsAnchor);
    if (!session.platform.messages.empty()) bench::fail("message: " + session.platform.lastText());
    std::printf("printed list of %lld Composers to PDF, each with the same picture file\n",
                static_cast<long long>(records));
    printFigure("TIFF, four 32-bit floats a pixel", printed);
    printFigure("anchor: TIFF, 8 bits a channel", anchor);
    printRatio(printed, anchor);
    std::printf("  %-44s %10.2f ms   anchor %.2f ms\n", "per record", printed.seconds / double(records) * 1e3,
                anchor.seconds / double(records) * 1e3);
    bench::sameRows("records printed", printedRecords, anchorRecords);
    return 0;
}
