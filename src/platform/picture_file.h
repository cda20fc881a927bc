#pragma once

// Reading a picture file, for every window that shows a record's picture and for the printed lists.
//
// Only a regular file is read: it is opened without waiting and looked at before anything is read
// from it, so a FIFO (which would wait for a writer for ever), a device (which may never end) or a
// folder gives no picture, at once. An empty file, a file that is no picture, and a picture of more
// than MaxPixels pixels (whose decoding alone could take seconds and gigabytes) give no picture
// either. A picture within MaxPixels decodes whatever its depth, and is kept at 8 bits a channel. It is
// decoded at the size it is shown, never larger than its own size. A picture whose format cannot be
// decoded at a smaller size (BMP, TIFF, WebP), and one of more than 8 bits a channel (16-bit PNG), takes
// its own size at its own depth while it decodes: such decodes off the window's thread (thumbnails,
// printing) hold at most the memory of MaxPixels pixels at four bytes at once (a larger one alone), so
// that a page of them decoded side by side does not take gigabytes; one on the window's thread never
// waits for them.

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace PictureFile {

constexpr std::int64_t MaxPixels = 100'000'000;

struct Picture {
    QImage image;  // decoded at the size asked for
    QSize natural; // the picture's own size in pixels
};

// Reads the picture in the file at path. shownSize gives, for the picture's own size, the size in
// pixels it is shown at (an invalid size: it cannot be shown, and nothing is decoded).
std::optional<Picture> read(const QString& path, const std::function<QSize(QSize natural)>& shownSize);

// Test seam: told on the reading thread as a read goes into a file's content. Header: the file is about to
// be read (a regular file with something in it). Pixels: its picture is about to be decoded (within
// MaxPixels, and shown at a size). The program sets none.
enum class Step { Header, Pixels };
using Watch = std::function<void(Step step, const QString& path)>;
void setWatch(Watch watch);

} // namespace PictureFile
