#include "thumbnails.h"

#include "pictures/picture_file.h"
#include "pictures/picture_loader.h"
#include "platform/units.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

namespace {

// What an entry costs the budget: its picture, and a little for an outcome without one.
std::size_t entryBytes(const std::optional<Thumbnail>& thumbnail) {
    return thumbnail ? static_cast<std::size_t>(thumbnail->image.sizeInBytes()) : 64;
}

// The event that starts the decodes held.
QEvent::Type startEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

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
    // The decodes under way end at once, their readers killed.
    stop_->stop();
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
            queue_->jobs.push_back({key, info.absoluteFilePath(), side, stop_});
        }
        ++unstarted_;
        if (!held_) startQueued();
    }
    return {Status::Pending, {}, key};
}

void ThumbnailCache::hold() {
    held_ = true;
}

void ThumbnailCache::startAfterRepaints() {
    if (unstarted_ == 0) {
        held_ = false;
        return;
    }
    if (startPosted_) return;
    // Posted behind the window's repaint, which is posted at this priority as the page changes: done after
    // it.
    startPosted_ = true;
    QCoreApplication::postEvent(&release_, new QEvent(startEvent()), Qt::LowEventPriority);
}

bool ThumbnailCache::Release::event(QEvent* event) {
    if (event->type() != startEvent()) return QObject::event(event);
    cache_.startPosted_ = false;
    cache_.held_ = false;
    cache_.startQueued();
    return true;
}

void ThumbnailCache::startQueued() {
    if (unstarted_ == 0) return;
    // A page's pictures are asked for together once it is painted: readers for all of them are started at
    // once, and kept ready for the next page.
    PictureFile::expect(int(pending_.size()));
    for (; unstarted_ > 0; --unstarted_)
        // One task a job; a task takes the oldest job left, and finds none when its own was dropped.
        pool_.start([queue = queue_, receiver = &receiver_, decodes = &decodes_, this] {
            Job job;
            {
                std::lock_guard lock(queue->mutex);
                if (queue->jobs.empty()) return;
                job = std::move(queue->jobs.front());
                queue->jobs.pop_front();
            }
            std::optional<Thumbnail> made = decode(job.path, job.side, *decodes, *job.stop);
            // A job dropped under way gives nothing: it may have been cut short.
            QMetaObject::invokeMethod(
                receiver,
                [this, key = job.key, stop = job.stop, made = std::move(made)] {
                    if (!stop->stopped()) finished(key, made);
                },
                Qt::QueuedConnection);
        });
}

void ThumbnailCache::dropQueued() {
    // Their tasks not yet under way go too: they would take the jobs queued next, held or not.
    pool_.clear();
    unstarted_ = 0;
    std::lock_guard lock(queue_->mutex);
    for (const Job& job : queue_->jobs)
        pending_.remove(job.key);
    queue_->jobs.clear();
}

void ThumbnailCache::dropAll() {
    dropQueued();
    stop_->stop();
    stop_ = std::make_shared<PictureFile::Stop>();
    pending_.clear();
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

std::optional<Thumbnail> ThumbnailCache::decode(const QString& path, double side, std::atomic<int>& decodes,
                                                const PictureFile::Stop& stop) {
    Thumbnail t{};
    const int square = static_cast<int>(std::lround(side));
    const auto picture = PictureFile::read(
        path,
        [&](QSize natural) -> QSize {
            const std::optional<QSizeF> fitted = fitPicture(natural, square, square);
            if (!fitted) return {};
            t.width = fitted->width();
            t.height = fitted->height();
            ++decodes;
            return QSize(std::max(1, twipsToPixels(t.width)), std::max(1, twipsToPixels(t.height)));
        },
        {}, &stop);
    if (!picture) return std::nullopt;
    t.image = picture->image;
    return t;
}
