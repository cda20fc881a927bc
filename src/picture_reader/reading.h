#pragma once

// What the program and its picture reader (picture_reader.cpp) say to each other, one message a packet on
// a connection of their own: the program makes a pair of connected sockets as it starts the reader, keeps one
// end and hands the other to the reader as its descriptor Channel, the only one it has beside the standard
// three (/dev/null). No name is bound and nothing listens, so that no other process can reach either end.
//
// The reader says Ready once it can read pictures. The program hands it an open file (Open, the descriptor
// with it); the reader reads what the file's header tells and answers Header, Unsized when the picture's size
// is learned only by decoding it (an Apple icon), or Unreadable. To Unsized the program answers Measure (the
// reader decodes the picture whole and answers Header or Unreadable); to Header it answers Show (the size the
// picture is decoded at, and the memory the picture goes back in). The reader decodes the
// picture and answers Picture (the pixels at the size asked for, turned as the Header told, in that memory),
// Unreadable, or Resized when the decode gave a picture of another size than its header told (a GIF
// picture's logical screen, an icon's entry): the program answers Show again. A picture the program no longer
// wants is not told: the program ends the reader, which reads no other.
//
// A photograph is stored as the camera's sensor saw it, and its file tells how it is turned to be seen (its
// EXIF orientation). Header, Show and Resized tell sizes as the picture is stored; Header's flags tell the
// turn its reader reads in the file, which the reader makes on the picture once it is decoded and reduced, so
// that Picture is the picture turned (width and height swapped for a quarter turn).
//
// The memory is the program's: a memfd of as many bytes as the picture, turned, takes in the largest of its
// formats, sealed so that it neither grows nor shrinks. The reader maps it, fills it and lets it go before it
// answers Picture; the program then seals it against writing, so that nothing changes it once mapped, and
// maps as much of it as the lines the answer tells take.
//
// The program's own reader, once it has loaded its libraries and image format plugins and before it has
// started a thread or seen a file, confines itself as far as it can before it knows a picture (it enters an
// empty root, gives up its rights and loads a filter of its own), says Starter and becomes the starter of the
// program's readers: for each Start (one end of a pair of connected sockets with it) it forks a reader, the
// program's child as it is, whose connection that is, and answers Started. Each reader so started goes on
// from there as the starter's copy, which has seen no file and is confined as the starter is: it fixes its
// limits and says Ready, far sooner than a program started anew, then starts its thread and adds its own
// filter before it reads what it is sent, and takes nothing of it before its thread is set up: one whose
// thread cannot be started, or does not set itself up, says Unconfined instead of taking it, and ends. The
// starter reads no file and holds no reader's connection.
//
// A reader reads one file and ends (the program ends it once its picture is read, whatever came of it). Its
// hard limits of memory, fixed as it became ready, are its bases (its address space and its private writable
// memory then), the whole allowance and Room; before it hands it the file the program lowers them (prlimit)
// to its bases and the share of the allowance it grants it for the file, which the reader cannot raise. Open,
// Measure and Show each tell that share (grantMb), the reader's soft limits. A file whose header asks more
// than the share (its decode, or an Apple icon's) is handed to another reader, granted the share that covers
// it, which reads its header again. The program hands out the shares so that all its readers together hold no
// more than the allowance beyond their bases.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace PictureReading {

// The reader's end of its connection.
constexpr int Channel = 3;

// What a reader may hold beyond its base and the whole allowance: its hard limit's room, never granted.
constexpr std::int64_t Room = std::int64_t(64) << 20;

// A reader's hard limit of address space from when it is ready until it is handed a file: its base (what it
// holds once ready) and allowance bytes and Room; and the base a reader that is ready holds, told by that
// limit, which is where the program learns it.
constexpr std::int64_t readyLimit(std::int64_t base, std::int64_t allowance) {
    return base + allowance + Room;
}
constexpr std::int64_t baseUnder(std::int64_t readyLimit, std::int64_t allowance) {
    return readyLimit - allowance - Room;
}

// The formats a picture comes back in: 8 bits a channel, no colour table.
enum class Pixels : std::int32_t {
    Rgb32 = 4,               // QImage::Format_RGB32
    Argb32Premultiplied = 6, // QImage::Format_ARGB32_Premultiplied
    Grayscale8 = 24,         // QImage::Format_Grayscale8
};

enum class Kind : std::uint32_t {
    Open = 1,   // program: the file comes with it; name holds its file name's suffix; grantMb
    Show,       // program: width x height, decoded at (as stored); the memory comes with it; flags
                // ReduceWhileDecoding; grantMb
    Header = 4, // reader: width x height, the picture's own size as stored; name its format; pixelFormat
                // what its reader announces it decodes into (a QImage::Format, 0 when it announces none);
                // flags the turn it is shown with (below Turns)
    Resized,    // reader: the decode's own size, width x height, as stored
    Picture,    // reader: the pixels are in the memory of the last Show; width x height (turned),
                // bytesPerLine (pictureLine()), pixelFormat (Pixels)
    Unreadable, // reader: no picture; flags NoFormat when no reader of a format took the file
    Ready,      // reader: it reads pictures from now on
    Unsized,    // reader: the picture's size is told only by its decode; name its format
    Measure,    // program: decode the picture whole to learn its size; grantMb
    Starter,    // reader, instead of Ready: it starts readers for the program (below) and reads no file
    Start,      // program, to the starter: start a reader, whose connection comes with it
    Started,    // starter: width the process id of the reader started (which says Ready on its connection)
    Cut, // reader: a message came without its descriptor (the system found it no room): it reads nothing
         // more; the program takes it as any answer out of turn
    Unconfined, // starter or reader, instead of Starter or Ready: a step of its confinement failed (flags,
                // a ConfinementStep below; width the system's error, for ThreadsUnknown): it starts and
                // reads nothing, and ends; or a reader after Ready, NoThread, before it takes a file
};

// The bytes a line of a picture width pixels wide takes at bits a pixel, as QImage lays its lines out: a
// whole number of 32-bit words.
constexpr std::int64_t lineBytes(std::int64_t width, std::int64_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// The bytes a line of a picture width pixels wide takes in format (one of Pixels). 0 for any other format.
constexpr std::int64_t pictureLine(std::int32_t format, std::int64_t width) {
    const std::int64_t bits =
        format == std::int32_t(Pixels::Grayscale8)                                                     ? 8
        : format == std::int32_t(Pixels::Rgb32) || format == std::int32_t(Pixels::Argb32Premultiplied) ? 32
                                                                                                       : 0;
    return lineBytes(width, bits);
}

// Show: the format's reader reduces the picture as it decodes (a JPEG picture, a PNG picture it reduces row
// by row); otherwise it is decoded whole and then reduced.
constexpr std::uint32_t ReduceWhileDecoding = 1;
// Unreadable: the file is of no format the reader knows; nothing was decoded.
constexpr std::uint32_t NoFormat = 1;
// Header: the turn a picture is shown with, as Qt's image readers tell it (QImageIOHandler::Transformations):
// Mirrored left to right, then Flipped top to bottom, then turned a Quarter clockwise; every turn is below
// Turns (0: none).
constexpr std::uint32_t Mirrored = 1, Flipped = 2, Quarter = 4, Turns = 8;

// Unconfined: the step of its confinement that failed.
enum ConfinementStep : std::uint32_t {
    NotAlone = 1,  // a thread beside its first as it was to confine itself (no namespace is given to it)
    NoLook,        // it could not look at its own descriptors
    NoEmptyRoot,   // the system gave it a namespace, but a step of the move into its empty root failed
    RightsKept,    // it could not give up its rights
    NoFilter,      // its filter of system calls could not be made or loaded
    NoLimits,      // its limits could not be measured or fixed
    SharedWakeUps, // it could not make its own eventfds in place of its starter's
    Crowded,       // it holds too many descriptors to find room for those it is handed
    // it could not read how many threads it had (width: the system's error, 0 when it read no count)
    ThreadsUnknown,
    // a reader, once Ready: its thread of Qt's pool could not be started, or did not set itself up
    NoThread,
    Steps, // every step is below
};

constexpr std::uint32_t Magic = 0x54565052;

struct Message {
    std::uint32_t magic = Magic;
    Kind kind = Kind::Unreadable;
    std::int32_t width = 0, height = 0;
    std::int32_t bytesPerLine = 0;
    std::int32_t pixelFormat = 0;
    std::uint32_t flags = 0;
    std::int32_t grantMb = 0; // MiB
    char name[16] = {};       // ends with a zero
};

// A message of kind, of no size or of the size given (a QSize: anything with width() and height()).
inline Message message(Kind kind) {
    Message m;
    m.kind = kind;
    return m;
}
template <class Size> Message message(Kind kind, const Size& size) {
    Message m = message(kind);
    m.width = size.width();
    m.height = size.height();
    return m;
}

// Sends m on channel, fd with it when one is given (not -1); flags as sendmsg takes them. Whether it went
// whole.
inline bool sendMessage(int channel, const Message& m, int fd, int flags) {
    iovec io{const_cast<Message*>(&m), sizeof m};
    msghdr h{};
    h.msg_iov = &io;
    h.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        h.msg_control = control;
        h.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&h);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n;
    do
        n = ::sendmsg(channel, &h, flags);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof m);
}

// Receives the next message on channel into m (flags as recvmsg takes them), and every descriptor that came
// with it into fds, so that none is left open unseen. Whether a whole message came, nothing of it cut off;
// cut, where given, tells whether a descriptor was dropped from it.
inline bool receiveMessage(int channel, Message& m, std::vector<int>& fds, int flags, bool* cut = nullptr) {
    iovec io{&m, sizeof m};
    msghdr h{};
    h.msg_iov = &io;
    h.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int)) * 4] = {};
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = ::recvmsg(channel, &h, flags | MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    if (cut) *cut = (h.msg_flags & MSG_CTRUNC) != 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int got;
            std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
            fds.push_back(got);
        }
    }
    return n == static_cast<ssize_t>(sizeof m) && !(h.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) &&
           m.magic == Magic;
}

// What comes next on channel, looked at and left there (no descriptor that comes with it is placed): a
// message, nothing yet, or the end of the connection, which ends as the other side ends, or is reset
// (reset, where given) when it ended with what it was sent unread. The system tells such a reset before the
// messages the other side sent before it ended, once: those are looked at again after it.
enum class Next { Message, Nothing, End };
inline Next next(int channel, bool* reset = nullptr) {
    // recvmsg, the one call a confined reader has to receive with.
    char first;
    iovec io{&first, 1};
    msghdr h{};
    h.msg_iov = &io;
    h.msg_iovlen = 1;
    ssize_t n;
    bool wasReset = false;
    for (;;) {
        n = ::recvmsg(channel, &h, MSG_PEEK | MSG_DONTWAIT);
        if (n >= 0 || (errno != EINTR && (errno != ECONNRESET || wasReset))) break;
        wasReset = wasReset || errno == ECONNRESET;
    }
    if (reset) *reset = wasReset || (n < 0 && errno == ECONNRESET);
    if (n > 0) return Next::Message;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Next::Nothing : Next::End;
}

} // namespace PictureReading
