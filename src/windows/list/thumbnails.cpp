#include "thumbnails.h"

#include "platform/picture_file.h"
#include "platform/picture_loader.h"
#include "platform/units.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

std::size_t imageBytes(const QImage& image) {
    return static_cast<std::size_t>(image.sizeInBytes());
}

} // namespace

std::optional<Thumbnail> ThumbnailCache::fitted(const QString& path, double side) {
    if (path.isEmpty() || side <= 0) return std::nullopt;
    const QFileInfo info(path);
    // Nothing to read (the reader itself refuses a FIFO, a device or a folder however it is named).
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
    Thumbnail t{};
    const int square = static_cast<int>(std::lround(side));
    const auto picture = PictureFile::read(path, [&](QSize natural) -> QSize {
        const std::optional<QSizeF> fitted = fitPicture(natural, square, square);
        if (!fitted) return {};
        t.width = fitted->width();
        t.height = fitted->height();
        ++decodes_;
        return QSize(std::max(1, twipsToPixels(t.width)), std::max(1, twipsToPixels(t.height)));
    });
    if (!picture) return std::nullopt;
    t.image = picture->image;
    return t;
}
