#include "thumbnails.h"

#include "platform/picture_file.h"
#include "platform/picture_loader.h"
#include "platform/units.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// What an entry costs the budget: its picture, and a little for an outcome without one.
std::size_t entryBytes(const std::optional<Thumbnail>& thumbnail) {
    return thumbnail ? static_cast<std::size_t>(thumbnail->image.sizeInBytes()) : 64;
}

// A picture whose format cannot be decoded at a smaller size takes four bytes a pixel of its own size
// while it decodes: such decodes, of every window, hold at most MaxPixels pixels at once (one scan of the
// largest size the reader takes), so that a page of them decoded side by side does not take gigabytes.
class WholeDecodes {
  public:
    static WholeDecodes& shared() {
        static WholeDecodes gate;
        return gate;
    }
    // Holds pixels of the allowance until it goes.
    class Hold {
      public:
        Hold() = default;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() {
            if (pixels_ > 0) shared().release(pixels_);
        }
        void take(std::int64_t pixels) {
            shared().acquire(pixels);
            pixels_ = pixels;
        }

      private:
        std::int64_t pixels_ = 0;
    };

  private:
    void acquire(std::int64_t pixels) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return held_ == 0 || held_ + pixels <= ThumbnailCache::MaxPixels; });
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

} // namespace

const QImage& thumbnailPlaceholder() {
    static const QImage placeholder = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(vbColor(0x808080));
        return image;
    }();
    return placeholder;
}

// The decodes not yet started, shared with the pool's threads (which may outlive a dropped job).
struct ThumbnailCache::Queue {
    std::mutex mutex;
    std::deque<Job> jobs;
};

ThumbnailCache::ThumbnailCache(std::size_t budgetBytes)
    : budget_(budgetBytes), queue_(std::make_shared<Queue>()) {
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

ThumbnailCache::~ThumbnailCache() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.clear();
    }
    pool_.clear();
    pool_.waitForDone();
}

ThumbnailCache::Answer ThumbnailCache::request(const QString& path, double side) {
    if (path.isEmpty() || side <= 0) return {Status::None, {}, {}};
    const QFileInfo info(path);
    // Nothing to read (the reader itself refuses a FIFO, a device or a folder however it is named).
    if (!info.isFile() || info.size() == 0) return {Status::None, {}, {}};
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(info.absoluteFilePath())
                            .arg(side)
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch());
    if (auto it = index_.find(key); it != index_.end()) {
        entries_.splice(entries_.begin(), entries_, it->second);
        const std::optional<Thumbnail>& found = it->second->thumbnail;
        if (!found) return {Status::None, {}, {}};
        return {Status::Ready, *found, {}};
    }
    if (!pending_.contains(key)) {
        pending_.insert(key);
        {
            std::lock_guard lock(queue_->mutex);
            queue_->jobs.push_back({key, info.absoluteFilePath(), side});
        }
        // One task a job; a task takes the oldest job left, and finds none when its own was dropped.
        pool_.start([queue = queue_, receiver = &receiver_, decodes = &decodes_, this] {
            Job job;
            {
                std::lock_guard lock(queue->mutex);
                if (queue->jobs.empty()) return;
                job = std::move(queue->jobs.front());
                queue->jobs.pop_front();
            }
            std::optional<Thumbnail> made = decode(job.path, job.side, *decodes);
            QMetaObject::invokeMethod(
                receiver, [this, key = job.key, made = std::move(made)] { finished(key, made); },
                Qt::QueuedConnection);
        });
    }
    return {Status::Pending, {}, key};
}

void ThumbnailCache::dropQueued() {
    std::lock_guard lock(queue_->mutex);
    for (const Job& job : queue_->jobs)
        pending_.remove(job.key);
    queue_->jobs.clear();
}

void ThumbnailCache::finished(const QString& key, const std::optional<Thumbnail>& thumbnail) {
    pending_.remove(key);
    const std::size_t size = entryBytes(thumbnail);
    if (size <= budget_ && index_.find(key) == index_.end()) {
        entries_.push_front({key, thumbnail});
        index_[key] = entries_.begin();
        bytes_ += size;
        while (bytes_ > budget_ && !entries_.empty()) {
            bytes_ -= entryBytes(entries_.back().thumbnail);
            index_.erase(entries_.back().key);
            entries_.pop_back();
        }
    }
    if (ready_) ready_(key, thumbnail);
}

std::optional<Thumbnail> ThumbnailCache::decode(const QString& path, double side, std::atomic<int>& decodes) {
    Thumbnail t{};
    const int square = static_cast<int>(std::lround(side));
    WholeDecodes::Hold hold;
    const auto picture = PictureFile::read(path, [&](const PictureFile::Header& header) -> QSize {
        const std::optional<QSizeF> fitted = fitPicture(header.natural, square, square);
        if (!fitted) return {};
        t.width = fitted->width();
        t.height = fitted->height();
        if (header.decodedWhole) hold.take(std::int64_t(header.natural.width()) * header.natural.height());
        ++decodes;
        return QSize(std::max(1, twipsToPixels(t.width)), std::max(1, twipsToPixels(t.height)));
    });
    if (!picture) return std::nullopt;
    t.image = picture->image;
    return t;
}
