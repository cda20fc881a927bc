#include "thumbnails.h"

#include "platform/units.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace {

std::size_t imageBytes(const QImage& image) {
    return static_cast<std::size_t>(image.sizeInBytes());
}

} // namespace

std::optional<Thumbnail> ThumbnailCache::fitted(const QString& path, double side) {
    if (path.isEmpty() || side <= 0) return std::nullopt;
    const QFileInfo info(path);
    // A FIFO or a device would block or never end; only regular files are read.
    if (!info.isFile() || info.size() == 0) return std::nullopt;
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(info.absoluteFilePath())
                            .arg(side)
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch());
    if (auto it = index_.find(key); it != index_.end()) {
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->thumbnail;
    }
    std::optional<Thumbnail> made = decode(info.absoluteFilePath(), side);
    if (!made) return std::nullopt;
    const std::size_t size = imageBytes(made->image);
    if (size > budget_) return made;
    entries_.push_front({key, *made});
    index_[key] = entries_.begin();
    bytes_ += size;
    while (bytes_ > budget_ && !entries_.empty()) {
        bytes_ -= imageBytes(entries_.back().thumbnail.image);
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
    return made;
}

std::optional<Thumbnail> ThumbnailCache::decode(const QString& path, double side) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty()) return std::nullopt;
    if (std::int64_t(natural.width()) * natural.height() > MaxPixels) return std::nullopt;
    const double w = pixelsToTwips(natural.width()), h = pixelsToTwips(natural.height());
    Thumbnail t;
    if (w >= h) {
        t.width = side;
        t.height = static_cast<float>(side * h / w);
    } else {
        t.height = side;
        t.width = static_cast<float>(side * w / h);
    }
    const QSize shown(std::max(1, twipsToPixels(t.width)), std::max(1, twipsToPixels(t.height)));
    reader.setScaledSize(shown);
    ++decodes_;
    t.image = reader.read();
    if (t.image.isNull()) return std::nullopt;
    return t;
}
