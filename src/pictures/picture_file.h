#pragma once

// Reading a picture file, for every window that shows a record's picture and for the printed lists.
//
// Only a regular file is read: it is opened without waiting and looked at before anything is read from it,
// so a FIFO (which would wait for a writer for ever), a device (which may never end) or a folder gives no
// picture, at once, and neither does an empty file.
//
// The picture is decoded by the program's picture reader (picture_reader/picture_reader.cpp), a program of
// its own beside this one, started with none of this program's descriptors but its end of a pair of sockets
// made for it (reading.h): what an image library does with a file, however it was made, it does in the
// reader, and the reader gives back the picture at the size it is shown, in shared memory this program maps.
// A reader reads one picture and ends (it is killed and waited for once its picture is read, whatever came of
// it), so that nothing a decode did with one file reaches another; readers for the next pictures are started
// before they are needed, and waited for as they end.
//
// One allowance, MaxDecodeBytes, is held by all the readers together beyond what each holds of its own (its
// base): before a reader is handed a file it is granted a share of the allowance, and the system holds it to
// its base and that share: its hard address-space limit is lowered to them, which no decode it runs can
// raise. A reader reads a header within a small share, within which a small picture is also decoded; a
// picture whose decode is reckoned to hold more (from what its header tells, before any pixel is decoded:
// picture_cost.h) and some room is handed to another reader granted that, which reads the header again and
// decodes it; a picture whose size only its decode tells (an Apple icon) is decoded by a reader granted the
// whole allowance. A read that fails within a share smaller than the whole allowance, as a decode fails that
// found no room (its reader could not decode it, or ended as such a decode ends: conversation.cpp), is read
// again alone, holding the whole allowance. Reads wait for their shares in the order they came, a window's
// before the others'.
//
// A reader may take ReaderSeconds of processor time on its picture, under a hard limit of ReaderLifeSeconds
// that it cannot raise; this program watches the time it takes and kills it past that. A busy machine slows a
// reader but is not held against it: a reader is killed for the time only when it takes no processor time at
// all for StillWithin while it is waited on (stopped, or blocked), or when the readers of the read have taken
// ReadWithin on the clock, all together, to answer it (the waits for a reader and for a share of the
// allowance are not counted: each reader waited for is bounded so). A reader that is killed, ends, or answers
// what it should not gives no picture, as a file that is no picture gives none. Every answer of a reader is
// checked whole (its kind for the step the read is at, its size, every field's range, its formats against
// those this program knows).
//
// A file that is no picture, a picture whose decode makes more than MaxPixels pixels (a JPEG picture decoded
// in one pass, as cameras write them, makes only the pixels it is reduced to as it decodes, and is read up to
// its format's own size), and a picture whose decoding is reckoned to hold more than MaxDecodeBytes at once
// give no picture. Every other picture decodes, whatever its depth, and is kept at 8 bits a channel, at the
// size it is shown, never larger than its own size. A JPEG picture, and a PNG picture of 8 bits a channel in
// colour not interlaced, are reduced while they decode; any other is decoded whole at its own size and depth,
// brought to 8 bits a channel where it lies and then reduced.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace PictureFile {

constexpr std::int64_t MaxPixels = 100'000'000;
// The processor time a reader may take on its picture (past it, it is killed), and its hard limit.
constexpr int ReaderSeconds = 15;
constexpr int ReaderLifeSeconds = 8 * ReaderSeconds;
// How long a reader waited on may take no processor time at all (stopped, blocked) before it is killed.
constexpr std::chrono::milliseconds StillWithin{5000};
// How long after a starter of readers started in place of one that failed has failed too the next is started,
// and after that one the next (one a moment, while they fail side by side): at that moment, for StillWithin
// at most since the first of them failed.
constexpr std::chrono::milliseconds ReplaceStarterAfter{50};
// How long on the clock the readers of a read may take to answer it, all together (a decode that takes a
// little processor time now and then takes its processor time in hours): eight times the processor time a
// reader may take, so that a decode that takes all of it is not cut on a machine whose every processor thread
// runs seven.
constexpr std::chrono::seconds ReadWithin{8 * ReaderSeconds};

// What all the readers' decodes may hold at once beyond the readers' own: room for MaxPixels pixels at 8
// bits a channel decoded whole and what their reader holds beside them, so that every such picture reads as
// before, and for deeper pictures of as many bytes (50 million pixels at 16 bits a channel, 25 million of
// 32-bit floats).
constexpr std::int64_t MaxDecodeBytes = std::int64_t(448) << 20;

// A photograph is shown turned as its file's orientation says (picture_cost.h): its picture and sizes are
// those of the picture turned.
struct Picture {
    QImage image;  // decoded at the size asked for
    QSize natural; // the picture's own size in pixels, turned
};

// Told to reads that are no longer wanted (a window that closes, the page it showed): once stop() is called,
// the reads given it end within a few milliseconds without a picture, their readers killed and their waits
// given up (a reader killed as it waits inside the system is waited for a second at most), and none given it
// starts.
class Stop {
  public:
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

  private:
    std::atomic<bool> stopped_{false};
};

// Reads the picture in the file at path. shownSize gives, for the picture's own size (turned), the size in
// pixels it is shown at (an invalid size: it cannot be shown, and nothing is decoded). Given whileWaiting,
// this thread calls it every few milliseconds while the read waits for a reader, for its share of the
// allowance or for the reader's answer. Given stop, the read ends without a picture once it is told.
std::optional<Picture> read(const QString& path, const std::function<QSize(QSize natural)>& shownSize,
                            const std::function<void()>& whileWaiting = {}, const Stop* stop = nullptr);

// Starts the spare readers now, so that the first picture a window shows waits for none to start.
void startReaders();

// So many pictures are about to be read at once (the thumbnails of a page): readers for them are started now,
// and as many are kept ready, for the next such page, while pages are read (half a minute after the last).
void expect(int pictures);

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
// MaxPixels and MaxDecodeBytes, and shown at a size), its share granted; told again when the decode is tried
// again within the whole allowance. The program sets none.
enum class Step { Header, Pixels };
using Watch = std::function<void(Step step, const QString& path)>;
void setWatch(Watch watch);

// Test seam: the reader started for the reads from now on, given arguments after those every reader is given,
// and how long it may take no processor time while it is waited on; an empty program: the reader beside the
// program, as the program has it. The readers started before are let go. The program sets none.
void setReader(const QString& program = {}, const QStringList& arguments = {},
               std::chrono::milliseconds still = StillWithin);

} // namespace PictureFile
