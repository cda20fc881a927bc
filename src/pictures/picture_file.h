#pragma once

// Reading a picture file, for every window that shows a record's picture and for the printed lists.
//
// Only a regular file is read: it is opened without waiting and looked at before anything is read from it,
// so a FIFO (which would wait for a writer for ever), a device (which may never end) or a folder gives no
// picture, at once, and neither does an empty file.
//
// The picture is decoded by the program's picture reader (picture_reader/picture_reader.cpp), a program of
// its own beside this one, started with none of this program's descriptors, which connects back to it and
// is handed the open file: what an image library does with a file, however it was made, it does in the
// reader, under the reader's limits (its address space the allowance and what the reader itself holds, a few
// seconds of processor time a picture), and the reader gives back the picture at the size it is shown, in
// shared memory this program maps. A reader that does not answer within ReadWithin is killed; one that is
// killed, crashes or answers what it should not gives no picture, as a file that is no picture gives none,
// and another reader takes the next picture. Readers are kept for the next pictures, a few started before
// they are needed.
//
// A file that is no picture, a picture whose decode makes more than MaxPixels pixels (a JPEG picture decoded
// in one pass, as cameras write them, makes only the pixels it is reduced to as it decodes, and is read up to
// its format's own size), and a picture whose decoding is
// reckoned to hold more than MaxDecodeBytes at once (from what its header tells, before any pixel is
// decoded: picture_cost.h) give no picture. Every other picture decodes, whatever its depth, and is kept at 8
// bits a channel, at the size it is shown, never larger than its own size. A JPEG picture, and a PNG
// picture of 8 bits a channel in colour not interlaced, are reduced while they decode; any other is decoded
// whole at its own size and depth, brought to 8 bits a channel where it lies and then reduced. Decodes on
// every thread (a window's picture, thumbnails, printing) are reckoned to hold at most MaxDecodeBytes at
// once between them (a larger one alone), so that a page of them decoded side by side does not take
// gigabytes; a window's decode goes before the others that wait.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace PictureFile {

constexpr std::int64_t MaxPixels = 100'000'000;
// How long a reader may take on a picture (reading its header, then decoding it), the wait for other decodes
// aside, before it is killed and the picture is not shown.
constexpr std::chrono::milliseconds ReadWithin{8000};
// The processor time a reader may take on a picture, counted by the system (which kills it past it).
constexpr int ReaderSeconds = 20;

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
// this thread calls it every few milliseconds while the read waits for a reader, for other decodes or for
// the reader's answer.
std::optional<Picture> read(const QString& path, const std::function<QSize(QSize natural)>& shownSize,
                            const std::function<void()>& whileWaiting = {});

// Starts the spare readers now, so that the first picture a window shows waits for none to start.
void startReaders();

// While one lives, reads on its thread are a window's, read on a thread of their own so that the windows
// repaint meanwhile: like a read on the window's thread, they go before the reads of others that wait.
class ForWindow {
  public:
    ForWindow();
    ~ForWindow();
    ForWindow(const ForWindow&) = delete;
    ForWindow& operator=(const ForWindow&) = delete;
};

// Whom to tell, once, when a reader cannot be started: the sentence that names it and says why, given on a
// thread of the readers' own (pictures are then not shown). None (an empty function): standard error only.
void tellWhenReadersCannotStart(std::function<void(const QString& told)> tell);

// Test seam: told on the reading thread as a read goes into a file's content. Header: the file is about to
// be read (a regular file with something in it). Pixels: its picture is about to be decoded (within
// MaxPixels and MaxDecodeBytes, and shown at a size). The program sets none.
enum class Step { Header, Pixels };
using Watch = std::function<void(Step step, const QString& path)>;
void setWatch(Watch watch);

// Test seam: the reader started for the reads from now on, given arguments after those every reader is given,
// and the time it may take on a picture; an empty program: the reader beside the program, as the program
// has it. The readers started before are let go. The program sets none.
void setReader(const QString& program = {}, const QStringList& arguments = {},
               std::chrono::milliseconds within = ReadWithin);

} // namespace PictureFile
