#pragma once

// Thumbnails of the List - Print windows: a record's picture fitted into a square of a given side,
// decoded at the size it is shown and kept in a cache of bounded size.
//
// The fitted size is the picture loader's (fitPicture in platform/picture_loader.h): a picture at least
// as wide as high gets the square's side as width and a height in proportion, a taller one the side as
// height (a picture's natural size counts 15 twips a pixel). Files are read by the guarded picture reader
// (platform/picture_file.h): a file that is missing, empty, not a picture, no regular file, or larger
// than MaxPixels pixels gives no thumbnail, at once. Cached thumbnails are found again by path, side,
// and the file's size and time of change, so a replaced file is read afresh.

#include "platform/picture_file.h"

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

struct Thumbnail {
    QImage image; // decoded at the shown size
    double width; // twips
    double height;
};

class ThumbnailCache {
  public:
    static constexpr std::int64_t MaxPixels = PictureFile::MaxPixels;
    explicit ThumbnailCache(std::size_t budgetBytes = 32u << 20) : budget_(budgetBytes) {}

    std::optional<Thumbnail> fitted(const QString& path, double side);

    std::size_t bytes() const { return bytes_; }
    std::size_t count() const { return entries_.size(); }
    // Decodes done since the cache was made (for tests and the benchmark).
    int decodes() const { return decodes_; }

  private:
    struct Entry {
        QString key;
        Thumbnail thumbnail;
    };
    std::optional<Thumbnail> decode(const QString& path, double side);

    std::size_t budget_;
    std::size_t bytes_ = 0;
    int decodes_ = 0;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> index_;
};
