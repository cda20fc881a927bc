#pragma once

// What the program and its picture reader (picture_reader.cpp) say to each other, one message a packet on
// a socket: the program listens on a socket of the abstract namespace whose name it gives the reader, the
// reader connects to it as it starts (the program takes only the reader it started, by its process id) and
// keeps its end as descriptor Channel. The reader is started with no descriptor of the program's but the
// standard three, so that no file of the program's stays open in it for a moment.
//
// The program hands the reader an open file (Open, the descriptor with it); the reader reads what the file's
// header tells and answers Header, or Unreadable. The program answers Show (the size the picture is shown at)
// or Stop. The reader decodes the picture and answers Picture (a sealed memfd with the pixels, at the size
// asked for), Unreadable, or Resized when the decode gave a picture of another size than its header told (a
// GIF picture's logical screen, an icon's entry): the program answers Show or Stop again.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace PictureReading {

// The reader's end of its socket.
constexpr int Channel = 3;

// Connects to the program's socket, named name (without the abstract namespace's leading zero), as
// descriptor Channel; false when it cannot.
inline bool connectToProgram(const char* name) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(std::strlen(name), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name, length);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
        (fd != Channel && ::dup2(fd, Channel) != Channel)) {
        ::close(fd);
        return false;
    }
    if (fd != Channel) ::close(fd);
    return true;
}

// The formats a picture comes back in: 8 bits a channel, no colour table.
enum class Pixels : std::int32_t {
    Rgb32 = 4,               // QImage::Format_RGB32
    Argb32Premultiplied = 6, // QImage::Format_ARGB32_Premultiplied
    Grayscale8 = 24,         // QImage::Format_Grayscale8
};

enum class Kind : std::uint32_t {
    Open = 1,   // program: the file comes with it; name holds its file name's suffix
    Show,       // program: width x height, shown at; flags ReduceWhileDecoding
    Stop,       // program: the picture is not wanted
    Header,     // reader: width x height, the picture's own size; name its format; pixelFormat what its
                // reader announces it decodes into (a QImage::Format)
    Resized,    // reader: the decode's own size, width x height
    Picture,    // reader: the memfd comes with it; width x height, bytesPerLine, pixelFormat (Pixels)
    Unreadable, // reader: no picture
};

// Show: the format's reader reduces the picture as it decodes (a JPEG picture, a PNG picture it reduces row
// by row); otherwise it is decoded whole and then reduced.
constexpr std::uint32_t ReduceWhileDecoding = 1;

constexpr std::uint32_t Magic = 0x54565052;

struct Message {
    std::uint32_t magic = Magic;
    Kind kind = Kind::Unreadable;
    std::int32_t width = 0, height = 0;
    std::int32_t bytesPerLine = 0;
    std::int32_t pixelFormat = 0;
    std::uint32_t flags = 0;
    char name[16] = {}; // ends with a zero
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

// Sends m on channel, fd with it when one is given (not -1); flags as sendmsg takes them. Whether it went whole.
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
// with it into fds, so that none is left open unseen. Whether a whole message came, nothing of it cut off.
inline bool receiveMessage(int channel, Message& m, std::vector<int>& fds, int flags) {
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

} // namespace PictureReading
