#pragma once

// Reading a picture file, for every window that shows a record's picture and for the printed lists.
//
// Only a regular file is read: it is opened without waiting and looked at before anything is read
// from it, so a FIFO (which would wait for a writer for ever), a device (which may never end) or a
// folder gives no picture, at once. An empty file, a file that is no picture, a picture of more than
// MaxPixels pixels, and a picture whose decoding would hold more than MaxDecodeBytes at once (reckoned from
// its header before any pixel is decoded: picture_cost.h) give no picture either: such a file could take
// seconds and gigabytes to decode, whatever its size on disk (a TIFF file of 16 KB may declare 10000 x 10000
// pixels of four 32-bit floats, 1.6 GB). Every other picture decodes, whatever its depth, and is kept at 8
// bits a channel, at the size it is shown, never larger than its own size. A JPEG picture, and a PNG
// picture of 8 bits a channel in colour not interlaced, are reduced while they decode; any other is decoded
// whole at its own size and depth, brought to 8 bits a channel where it lies and then reduced. Decodes on
// every thread (a window's picture, thumbnails, printing) hold at most MaxDecodeBytes at once between them (a
// larger one alone), so that a page of them decoded side by side does not take gigabytes; a window's decode
// goes before the others that wait. The image library's allocation limit is raised only for a decode that
// needs it, to what it was reckoned to hold, while no other read runs.

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace PictureFile {

constexpr std::int64_t MaxPixels = 100'000'000;
// What one picture's decode may hold at once: room for MaxPixels pixels at 8 bits a channel decoded whole
// and what their reader holds beside them, so that every such picture reads as before, and for deeper
// pictures of as many bytes (50 million pixels at 16 bits a channel, 25 million of 32-bit floats).
constexpr std::int64_t MaxDecodeBytes = std::int64_t(448) << 20;

struct Picture {
    QImage image;  // decoded at the size asked for
    QSize natural; // the picture's own size in pixels
};

// Reads the picture in the file at path. shownSize gives, for the picture's own size, the size in
// pixels it is shown at (an invalid size: it cannot be shown, and nothing is decoded). Given whileWaiting,
// this thread calls it every few milliseconds while the read waits for other decodes, and a picture not
// cheap to decode by its reckoned cost (a file of a megabyte or more, more than a megapixel, or more than a
// few megabytes held) is decoded on a thread of its own meanwhile.
std::optional<Picture> read(const QString& path, const std::function<QSize(QSize natural)>& shownSize,
                            const std::function<void()>& whileWaiting = {});

// While one lives, reads on its thread are a window's, read on a thread of their own so that the windows
// repaint meanwhile: like a read on the window's thread, they go before the reads of others that wait.
class ForWindow {
  public:
    ForWindow();
    ~ForWindow();
    ForWindow(const ForWindow&) = delete;
    ForWindow& operator=(const ForWindow&) = delete;
};

// Test seam: told on the reading thread as a read goes into a file's content. Header: the file is about to
// be read (a regular file with something in it). Pixels: its picture is about to be decoded (within
// MaxPixels and MaxDecodeBytes, and shown at a size). The program sets none.
enum class Step { Header, Pixels };
using Watch = std::function<void(Step step, const QString& path)>;
void setWatch(Watch watch);

} // namespace PictureFile
