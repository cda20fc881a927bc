#include "picture_file.h"

#include "picture_cost.h"

#include "base/aside.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a read that is waited on tells it is still going.
constexpr std::chrono::milliseconds Poll{10};

// Whether decoding the picture in a file of fileBytes, of natural pixels reckoned to hold cost, takes so
// little that handing it to a thread of its own would cost more than it saves: a file under a megabyte (some
// ten milliseconds a megabyte to read) of a megapixel at most, holding a few megabytes. A file of a few bytes
// may be a picture of 100 million pixels (a GIF picture's logical screen, an icon's picture), seconds to decode.
bool cheapDecode(std::int64_t fileBytes, QSize natural, const PictureCost::Cost& cost) {
    return fileBytes < (1 << 20) && std::int64_t(natural.width()) * natural.height() <= (1 << 20) &&
           cost.bytes <= (std::int64_t(16) << 20);
}

// The memory decodes hold at once, on every thread, and the image library's allocation limit.
//
// Qt's readers refuse to allocate a picture past the allocation limit, one for the whole program (128 MB
// unless set), less than some pictures within the allowance take. A decode whose reckoned cost is past it
// runs alone, every other read waiting, with the limit raised to that cost and put back after: no read but
// that one runs under the raised limit, and a picture whose decode would allocate more than was reckoned is
// still refused. Reads wait their turn in the order they came, a window's before the others' (the windows'
// reads are few, one at a time, and a user waits on them).
class Decodes {
  public:
    // Holds bytes of the allowance while it lives (none: a read of a header, which only waits for a decode
    // under a raised limit to end). Given waiting, it is called every few milliseconds while the hold waits.
    class Hold {
      public:
        Hold(std::int64_t bytes, bool window, const std::function<void()>& waiting = {}) : bytes_(bytes) {
            alone_ = shared().acquire(bytes_, window, waiting);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { shared().release(bytes_, alone_); }

      private:
        std::int64_t bytes_;
        bool alone_ = false;
    };

  private:
    static Decodes& shared() {
        static Decodes gate;
        return gate;
    }

    // Whether the decode runs alone under a raised limit.
    bool acquire(std::int64_t bytes, bool window, const std::function<void()>& waiting) {
        std::unique_lock lock(mutex_);
        const std::pair<bool, std::uint64_t> turn{!window, next_++};
        waiting_.insert(turn);
        const int limit = raised_ ? base_ : QImageReader::allocationLimit();
        const bool alone = limit > 0 && bytes > (std::int64_t(limit) << 20);
        const auto ready = [&] {
            if (*waiting_.begin() != turn || raised_) return false;
            if (alone) return running_ == 0;
            return held_ == 0 || held_ + bytes <= PictureFile::MaxDecodeBytes;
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
        ++running_;
        if (alone) {
            base_ = limit;
            QImageReader::setAllocationLimit(static_cast<int>((bytes + (1 << 20) - 1) >> 20));
            raised_ = true;
        }
        lock.unlock();
        freed_.notify_all(); // the next may fit beside this one
        return alone;
    }
    void release(std::int64_t bytes, bool alone) {
        {
            std::lock_guard lock(mutex_);
            if (alone) {
                QImageReader::setAllocationLimit(base_);
                raised_ = false;
            }
            held_ -= bytes;
            --running_;
        }
        freed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable freed_;
    std::set<std::pair<bool, std::uint64_t>> waiting_; // a window's first, then in order of coming
    std::uint64_t next_ = 0;
    std::int64_t held_ = 0;
    int running_ = 0;
    bool raised_ = false;
    int base_ = 0; // the limit while none is raised
};

// A picture decoded whole, reduced to size: brought to 8 bits a channel first, where it lies when it has as
// many bytes a pixel or more (a picture of 16 bits a channel or of floats takes no copy of itself at its own
// size), then scaled as Qt's reader scales.
QImage reduced(QImage image, QSize size) {
    const QImage::Format eightBits =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    image = std::move(image).convertToFormat(eightBits);
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The picture at 8 bits a channel: what is shown and printed needs no more, and it takes half the memory
// or less.
QImage eightBitsAChannel(QImage image) {
    const QPixelFormat format = image.pixelFormat();
    if (format.colorModel() == QPixelFormat::Grayscale)
        return format.bitsPerPixel() > 8 ? image.convertToFormat(QImage::Format_Grayscale8) : image;
    if (format.redSize() <= 8 && format.alphaSize() <= 8) return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// The seam's watch, shared by every reading thread.
struct Watched {
    std::mutex mutex;
    PictureFile::Watch watch;
};
Watched& watched() {
    static Watched w;
    return w;
}
void tell(PictureFile::Step step, const QString& path) {
    PictureFile::Watch watch;
    {
        std::lock_guard lock(watched().mutex);
        watch = watched().watch;
    }
    if (watch) watch(step, path);
}

thread_local bool forWindow = false;

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return forWindow || !app || QThread::currentThread() == app->thread();
}

} // namespace

namespace PictureFile {

ForWindow::ForWindow() {
    forWindow = true;
}
ForWindow::~ForWindow() {
    forWindow = false;
}

void setWatch(Watch watch) {
    std::lock_guard lock(watched().mutex);
    watched().watch = std::move(watch);
}

std::optional<Picture> read(const QString& path, const std::function<QSize(QSize natural)>& shownSize,
                            const std::function<void()>& whileWaiting) {
    if (path.isEmpty()) return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    tell(Step::Header, path);
    const bool window = onWindowThread();
    std::optional<QImageReader> reader(std::in_place, &file);
    QSize natural, size;
    PictureCost::Cost cost{};
    {
        const Decodes::Hold header(0, window, whileWaiting);
        reader->setDecideFormatFromContent(true);
        natural = PictureCost::decodedSize(fd, st.st_size, reader->format(), reader->size());
        if (!natural.isValid() || natural.isEmpty()) return std::nullopt;
        const std::int64_t pixels = std::int64_t(natural.width()) * natural.height();
        if (pixels > MaxPixels) return std::nullopt;
        const QSize shown = shownSize(natural);
        if (!shown.isValid() || shown.isEmpty()) return std::nullopt;
        size = shown.boundedTo(natural);
        cost = PictureCost::of(fd, st.st_size, reader->format(), natural, reader->imageFormat(), size);
    }
    if (cost.bytes > MaxDecodeBytes) return std::nullopt;
    if (cost.route == PictureCost::Route::Reduced && size != natural) reader->setScaledSize(size);
    const auto decode = [&](const std::function<void()>& waiting) -> std::optional<Picture> {
        tell(Step::Pixels, path);
        std::optional<Decodes::Hold> hold(std::in_place, cost.bytes, window, waiting);
        QImage image = reader->read();
        // The reader lets go of the picture (a GIF reader keeps the one it gave), so that it is brought to 8
        // bits a channel where it lies.
        reader.reset();
        if (image.isNull()) return std::nullopt;
        if (image.size() != size) image = reduced(std::move(image), size);
        hold.reset();
        return Picture{eightBitsAChannel(std::move(image)), natural};
    };
    if (!whileWaiting || cheapDecode(st.st_size, natural, cost)) return decode(whileWaiting);
    // Its wait for the allowance and its decode go to a thread of its own, which alone uses the reader until
    // it ends; this one tells meanwhile that the read goes on.
    std::optional<Picture> picture;
    Aside::run([&] { picture = decode({}); }, whileWaiting, Poll);
    return picture;
}

} // namespace PictureFile
