#include "picture_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThread>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The allowance of pixels that whole decodes off the window's thread hold at once.
class WholeDecodes {
  public:
    // Holds pixels of the allowance while it lives; waits until they are free (or none are held).
    class Hold {
      public:
        explicit Hold(std::int64_t pixels) : pixels_(pixels) { shared().acquire(pixels_); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { shared().release(pixels_); }

      private:
        std::int64_t pixels_;
    };

  private:
    static WholeDecodes& shared() {
        static WholeDecodes gate;
        return gate;
    }
    void acquire(std::int64_t pixels) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return held_ == 0 || held_ + pixels <= PictureFile::MaxPixels; });
        held_ += pixels;
    }
    void release(std::int64_t pixels) {
        {
            std::lock_guard lock(mutex_);
            held_ -= pixels;
        }
        freed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable freed_;
    std::int64_t held_ = 0;
};

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

namespace PictureFile {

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
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty()) return std::nullopt;
    if (std::int64_t(natural.width()) * natural.height() > MaxPixels) return std::nullopt;
    const QSize shown = shownSize(natural);
    if (!shown.isValid() || shown.isEmpty()) return std::nullopt;
    if (shown.width() < natural.width() || shown.height() < natural.height())
        reader.setScaledSize(shown.boundedTo(natural));
    std::optional<WholeDecodes::Hold> hold;
    if (!reader.supportsOption(QImageIOHandler::ScaledSize) && !onWindowThread())
        hold.emplace(std::int64_t(natural.width()) * natural.height());
    Picture picture{reader.read(), natural};
    if (picture.image.isNull()) return std::nullopt;
    return picture;
}

} // namespace PictureFile
