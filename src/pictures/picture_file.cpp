#include "picture_file.h"

#include "allowance.h"
#include "conversation.h"
#include "descriptor.h"
#include "failed_whole.h"
#include "picture_cost.h"
#include "picture_mapping.h"
#include "readers.h"
#include "waiting.h"

#include "picture_reader/reading.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace PictureReaders;

// The share a reader reads a file's header within, and what a decode holds beside what it is reckoned to
// (the libraries' tables and buffers, the threads a conversion starts).
constexpr std::int64_t HeaderShare = std::int64_t(32) << 20;
constexpr std::int64_t DecodeRoom = std::int64_t(32) << 20;
// The readers a file is handed to at most, while those before it end before they take it.
constexpr int MostHandedTo = 4;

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
    // The picture is shown at a size as stored: the memory it goes back in, turned, goes with it. False when
    // the read ends.
    Descriptor memory;
    const auto showAt = [&](QSize at, std::uint32_t flags) {
        memory.reset(pictureMemory(PictureCost::turned(at, turn)));
        if (memory.get() < 0) {
            reading.send(message(Kind::Stop));
            return false;
        }
        Message show = message(Kind::Show, at);
        show.flags = flags;
        show.grantMb = share.mb();
        return reading.send(show, memory.get());
    };
    if (!showAt(*size, cost.route == PictureCost::Route::Reduced ? ReduceWhileDecoding : 0)) return {};
    for (bool resized = false;;) {
        const std::optional<Message> answer =
            resized ? reading.hear({Kind::Picture, Kind::Unreadable})
                    : reading.hear({Kind::Picture, Kind::Unreadable, Kind::Resized});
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
            if (!showAt(*size, 0)) return {};
            continue;
        }
        QImage image = mapped(memory.get(), *answer, PictureCost::turned(*size, turn));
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
