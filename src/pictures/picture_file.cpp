#include "picture_file.h"
#include "picture_file_seam.h"

#include "allowance.h"
#include "conversation.h"
#include "descriptor.h"
#include "failed_whole.h"
#include "picture_cost.h"
#include "picture_mapping.h"
#include "processor_time.h"
#include "readers.h"
#include "waiting.h"

#include "picture_reader/reading.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace PictureReaders;

// The share a reader reads a file's header within, with room to decode a small picture (a thumbnail of a
// photograph decoded reduced) in the same reader, and what a decode holds beside what it is reckoned to (the
// libraries' tables and buffers, the threads a conversion starts).
constexpr std::int64_t HeaderShare = std::int64_t(48) << 20;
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

// How long on the clock a read's readers may take to answer it (the seam's, or ReadWithin).
std::atomic<std::int64_t> readWithinMs{std::chrono::milliseconds(PictureFile::ReadWithin).count()};
milliseconds readWithin() {
    return milliseconds(readWithinMs.load());
}

thread_local bool forWindow = false;

// Whether a read on this thread is a window's: on the window's thread, or for a window (ForWindow).
bool readForWindow() {
    const QCoreApplication* app = QCoreApplication::instance();
    return forWindow || !app || QThread::currentThread() == app->thread();
}

// The size a picture of natural pixels as stored is decoded at, as stored, fitted as the picture is shown:
// turned as its file says. None when it cannot be shown.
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

// Whether two readers told the same of a file's header.
bool sameHeader(const Message& a, const Message& b) {
    return a.kind == b.kind && a.width == b.width && a.height == b.height && a.pixelFormat == b.pixelFormat &&
           a.flags == b.flags && std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

// One reading of a file, within a share of the allowance taken for its header (the whole allowance, or a
// small share). Each reader it is handed to reads it alone and ends with it, held by the system to its base
// and its share (which no decode it runs can raise): one whose share is too small for what the file's header
// then asks (its decode, or an Apple icon decoded whole to learn its size) is ended and the file handed to
// another, within the share that covers it. A reader is taken before its share, so that a read that waits for
// a share never holds one that a read holding a reader waits for; it ends before its share is given back.
class Reading {
  public:
    Reading(int file, const struct stat& st, const QString& path, const QByteArray& suffix,
            const std::function<QSize(QSize natural)>& shownSize, const Waiting& waiting)
        : file_(file), st_(st), path_(path), suffix_(suffix), shownSize_(shownSize), waiting_(waiting),
          share_(waiting) {}

    Outcome within(bool whole) {
        if (!handed(whole ? PictureFile::MaxDecodeBytes : HeaderShare)) return {};
        if (!header_ || header_->kind == Kind::Unreadable) return failed();
        if (header_->kind == Kind::Unsized && !measured()) return {};
        if (!planned()) return {};
        tellWatch(PictureFile::Step::Pixels, path_);
        return decoded();
    }

  private:
    // Hands the file to a reader that has seen none, held to its base and bytes of the allowance, once the
    // reader before (if any) has ended and its share is given back; header_ its first answer (none when it
    // failed). False when no reader took it: none could be started, the read was told to stop, or another
    // read of the file failed within the whole allowance meanwhile.
    bool handed(std::int64_t bytes) {
        reading_.reset();
        share_.release();
        header_.reset();
        Message open = message(Kind::Open);
        std::memcpy(open.name, suffix_.constData(), static_cast<size_t>(suffix_.size()));
        // A reader that ends before it takes the file (the system may end one while it waits) tells nothing
        // of the file: another reads it.
        for (int tries = 0; tries < MostHandedTo; ++tries) {
            std::unique_ptr<Reader> reader = Readers::ofProgram().take(waiting_);
            if (!reader) return false;
            reading_.emplace(std::move(reader), share_, waiting_);
            if (share_.bytes() == 0 && !share_.take(bytes)) return false;
            if (share_.whole() && FailedWhole::has(st_)) return false;
            open.grantMb = share_.mb();
            // Each reader is handed the file from its start (it shares the file's offset with those before).
            if (reading_->holdTo(share_.bytes()) && ::lseek(file_, 0, SEEK_SET) == 0 &&
                reading_->send(open, file_)) {
                header_ = reading_->hear({Kind::Header, Kind::Unsized, Kind::Unreadable});
                if (header_ || !reading_->unread()) return true;
            }
            // One that could not start its thread after all cannot be started: the read gives up, told why.
            if (reading_->threadNotStarted()) return false;
            // Its share too is given back before another reader is waited for: a read that held it while it
            // waited could keep the readers' last share from a read holding a reader, which none would end.
            reading_.reset();
            share_.release();
        }
        return false;
    }

    // A picture whose size only its decode tells, decoded whole to learn it, within the whole allowance:
    // header_ then its Header. False when it gave none.
    bool measured() {
        if (!share_.whole()) {
            if (!handed(PictureFile::MaxDecodeBytes)) return false;
            if (!header_ || header_->kind != Kind::Unsized) return false;
        }
        Message measure = message(Kind::Measure);
        measure.grantMb = share_.mb();
        if (!reading_->send(measure)) return false;
        header_ = reading_->hear({Kind::Header, Kind::Unreadable});
        return header_ && header_->kind == Kind::Header;
    }

    // The size the picture is decoded at and the share its decode holds, from its header: a picture too
    // large, or that cannot be shown, is refused before it is decoded (false); a decode the share does not
    // cover is handed to another reader within one that does, which must tell the same header.
    bool planned() {
        const QByteArray format(header_->name);
        turn_ = header_->flags;
        // The size its decode gives, where the file's header tells another than its format's reader (a GIF
        // picture's logical screen, an icon's entry). The pixels its decode makes count, not the picture's: a
        // JPEG picture decoded in one pass is reduced as it decodes.
        natural_ =
            PictureCost::decodedSize(file_, st_.st_size, format, QSize(header_->width, header_->height));
        size_ = shownAt(natural_, turn_, shownSize_);
        if (!size_) return false;
        const PictureCost::Cost cost = PictureCost::of(
            file_, st_.st_size, format, natural_, static_cast<QImage::Format>(header_->pixelFormat), *size_);
        if (cost.bytes > PictureFile::MaxDecodeBytes || cost.pixels > PictureFile::MaxPixels) return false;
        reduced_ = cost.route == PictureCost::Route::Reduced;
        const std::int64_t needed = std::min(PictureFile::MaxDecodeBytes, cost.bytes + DecodeRoom);
        if (share_.bytes() >= needed) return true;
        const Message told = *header_;
        if (!handed(needed) || !header_) return false;
        if (sameHeader(*header_, told)) return true;
        reading_->failed();
        return false;
    }

    // The picture decoded by the reader, at the size planned (or that its decode tells), in memory handed to
    // it.
    Outcome decoded() {
        if (!show(*size_, reduced_ ? ReduceWhileDecoding : 0)) return {};
        for (bool resized = false;;) {
            const std::optional<Message> answer =
                resized ? reading_->hear({Kind::Picture, Kind::Unreadable})
                        : reading_->hear({Kind::Picture, Kind::Unreadable, Kind::Resized});
            if (!answer || answer->kind == Kind::Unreadable) {
                header_ = answer;
                return failed();
            }
            if (answer->kind == Kind::Resized) {
                // The decode is of another size than the header told: it is shown at the size that one takes.
                resized = true;
                natural_ = QSize(answer->width, answer->height);
                size_ = shownAt(natural_, turn_, shownSize_);
                if (!size_ || std::int64_t(natural_.width()) * natural_.height() > PictureFile::MaxPixels ||
                    !show(*size_, 0))
                    return {};
                continue;
            }
            QImage image = mapped(memory_.get(), *answer, PictureCost::turned(*size_, turn_));
            if (image.isNull()) return {reading_->failed()};
            // Its share is given back once it has ended, while the picture is shown.
            reading_->retire();
            return {PictureFile::Picture{std::move(image), PictureCost::turned(natural_, turn_)}};
        }
    }

    // Asks the reader to decode the picture at size as stored, in memory made for it turned. False when the
    // memory cannot be made or the reader is gone.
    bool show(QSize at, std::uint32_t flags) {
        memory_.reset(pictureMemory(PictureCost::turned(at, turn_)));
        if (memory_.get() < 0) return false;
        Message m = message(Kind::Show, at);
        m.flags = flags;
        m.grantMb = share_.mb();
        return reading_->send(m, memory_.get());
    }

    // No picture, after the reader's last answer (header_): whether it may have wanted memory.
    Outcome failed() const {
        const bool unreadable = header_ && header_->kind == Kind::Unreadable && !(header_->flags & NoFormat);
        return Outcome{std::nullopt, unreadable || (!header_ && reading_ && reading_->wantedMemory()),
                       share_.whole()};
    }

    const int file_;
    const struct stat& st_;
    const QString& path_;
    const QByteArray& suffix_;
    const std::function<QSize(QSize natural)>& shownSize_;
    const Waiting& waiting_;
    // Declared before the reader, so that the reader ends before its share is given back.
    Allowance::Share share_;
    std::optional<Conversation> reading_;
    std::optional<Message> header_; // the reader's last answer to the file's header
    QSize natural_;
    std::optional<QSize> size_;
    std::uint32_t turn_ = 0;
    bool reduced_ = false;
    Descriptor memory_;
};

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

void expect(int pictures) {
    if (pictures > 0) Readers::ofProgram().expect(std::size_t(pictures));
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

void Seam::setReadWithin(std::chrono::milliseconds within) {
    readWithinMs = within.count();
}

void Seam::setShareWatch(std::function<void(pid_t reader, std::int64_t bytes)> watch) {
    Allowance::ofProgram().setWatch(std::move(watch));
}

void Seam::setReadersClock(std::function<std::chrono::steady_clock::time_point()> clock) {
    Readers::ofProgram().changeSeams([&](Readers::Seams& seams) { seams.clock = std::move(clock); });
}

void Seam::setTendingWatch(std::function<void(bool quiet)> watch) {
    Readers::ofProgram().changeSeams([&](Readers::Seams& seams) { seams.tendingWatch = std::move(watch); });
}

void Seam::setStartWatch(std::function<void()> watch) {
    Readers::ofProgram().changeSeams([&](Readers::Seams& seams) { seams.startWatch = std::move(watch); });
}

void Seam::setProcessorThreads(int threads) {
    Readers::ofProgram().changeSeams([&](Readers::Seams& seams) { seams.processorThreads = threads; });
}

void Seam::setEndLooks(std::function<int(const char* call)> fails) {
    Readers::ofProgram().changeSeams([&](Readers::Seams& seams) { seams.endLooks = std::move(fails); });
}

void Seam::setWorkLooks(std::function<int(const char* look)> fails) {
    PictureReaders::setWorkLooks(std::move(fails));
}

void Seam::setChildrenListing(std::function<bool()> fails) {
    Readers::ofProgram().changeSeams(
        [&](Readers::Seams& seams) { seams.childrenListingFails = std::move(fails); });
}

void Seam::setTakeWatch(std::function<void(pid_t reader, std::chrono::nanoseconds waited)> watch) {
    Readers::ofProgram().changeSeams([&](Readers::Seams& seams) { seams.takeWatch = std::move(watch); });
}

void Seam::setAnsweredWatch(std::function<void(pid_t reader)> watch) {
    Readers::ofProgram().changeSeams([&](Readers::Seams& seams) { seams.answeredWatch = std::move(watch); });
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
    AnswerTime answers(readWithin());
    const Waiting waiting{whileWaiting, stop, readForWindow(), &answers};
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8().left(sizeof Message::name - 1);
    Outcome first = Reading(file.get(), st, path, suffix, shownSize, waiting).within(false);
    if (first.wanting && first.withinWhole) FailedWhole::add(st);
    if (!first.wanting || first.withinWhole || FailedWhole::has(st)) return std::move(first.picture);
    // A read that failed within a share may have wanted more: it is read again alone, within the whole.
    Outcome again = Reading(file.get(), st, path, suffix, shownSize, waiting).within(true);
    if (again.wanting) FailedWhole::add(st);
    return std::move(again.picture);
}

} // namespace PictureFile
