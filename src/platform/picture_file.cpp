#include "picture_file.h"

#include "picture_cost.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The memory decodes off the window's thread hold at once.
class Decodes {
  public:
    // Holds bytes of the allowance while it lives; waits until they are free (or none are held).
    class Hold {
      public:
        explicit Hold(std::int64_t bytes) : bytes_(bytes) { shared().acquire(bytes_); }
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
    void acquire(std::int64_t bytes) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= PictureFile::MaxDecodeBytes; });
        held_ += bytes;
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
    std::int64_t held_ = 0;
};

// Qt's readers refuse to allocate a picture past the reader's allocation limit (128 MB unless set), less
// than some pictures within the allowance take: the limit is set, once for the whole program, to the
// allowance of one decode. Each decode's cost is reckoned before it runs; the limit stays behind that for a
// picture held in a file of another format (a PNG picture in an icon file).
void allowDecodes() {
    static const bool set = [] {
        QImageReader::setAllocationLimit(
            static_cast<int>((PictureFile::MaxDecodeBytes + (1 << 20) - 1) >> 20));
        return true;
    }();
    (void)set;
}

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

std::optional<Picture> read(const QString& path, const std::function<QSize(QSize natural)>& shownSize) {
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
    allowDecodes();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty()) return std::nullopt;
    const std::int64_t pixels = std::int64_t(natural.width()) * natural.height();
    if (pixels > MaxPixels) return std::nullopt;
    const QSize shown = shownSize(natural);
    if (!shown.isValid() || shown.isEmpty()) return std::nullopt;
    const QSize size = shown.boundedTo(natural);
    const PictureCost::Cost cost =
        PictureCost::of(fd, st.st_size, reader.format(), natural, reader.imageFormat(), size);
    if (cost.bytes > MaxDecodeBytes) return std::nullopt;
    if (cost.route == PictureCost::Route::Reduced && size != natural) reader.setScaledSize(size);
    tell(Step::Pixels, path);
    std::optional<Decodes::Hold> hold;
    if (!onWindowThread()) hold.emplace(cost.bytes);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (image.size() != size) image = reduced(std::move(image), size);
    hold.reset();
    return Picture{eightBitsAChannel(std::move(image)), natural};
}

} // namespace PictureFile
