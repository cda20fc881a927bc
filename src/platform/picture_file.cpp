#include "picture_file.h"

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

// The widest pixel a picture is decoded into: four channels of 32-bit floats.
constexpr std::int64_t WidestPixelBytes = 16;
// What whole decodes off the window's thread hold at once: the allowance of pixels at 8 bits a channel.
constexpr std::int64_t WholeDecodeBytes = PictureFile::MaxPixels * 4;

// The memory whole decodes off the window's thread hold at once.
class WholeDecodes {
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
    static WholeDecodes& shared() {
        static WholeDecodes gate;
        return gate;
    }
    void acquire(std::int64_t bytes) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= WholeDecodeBytes; });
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

// Qt's reader refuses any decode past its own allocation limit (128 MB unless set), far below the
// allowance of pixels at more than 8 bits a channel: the limit is set, once for the whole program, so
// that every picture within the allowance decodes whatever its depth.
void allowWholeDecodes() {
    static const bool set = [] {
        constexpr std::int64_t megabytes = (PictureFile::MaxPixels * WidestPixelBytes + (1 << 20) - 1) >> 20;
        QImageReader::setAllocationLimit(static_cast<int>(megabytes));
        return true;
    }();
    (void)set;
}

// Bytes a pixel of a decode into format takes; 4 for a format the reader does not announce.
std::int64_t pixelBytes(QImage::Format format) {
    if (format == QImage::Format_Invalid) return 4;
    return std::max<std::int64_t>(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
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

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

namespace PictureFile {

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
    allowWholeDecodes();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty()) return std::nullopt;
    const std::int64_t pixels = std::int64_t(natural.width()) * natural.height();
    if (pixels > MaxPixels) return std::nullopt;
    const QSize shown = shownSize(natural);
    if (!shown.isValid() || shown.isEmpty()) return std::nullopt;
    if (shown.width() < natural.width() || shown.height() < natural.height())
        reader.setScaledSize(shown.boundedTo(natural));
    // A format the reader cannot decode at a smaller size, and a picture of more than 8 bits a channel
    // (Qt scales those only once decoded), are decoded whole.
    const std::int64_t bytes = pixelBytes(reader.imageFormat());
    tell(Step::Pixels, path);
    std::optional<WholeDecodes::Hold> hold;
    if ((!reader.supportsOption(QImageIOHandler::ScaledSize) || bytes > 4) && !onWindowThread())
        hold.emplace(pixels * bytes);
    QImage image = reader.read();
    hold.reset();
    if (image.isNull()) return std::nullopt;
    return Picture{eightBitsAChannel(std::move(image)), natural};
}

} // namespace PictureFile
