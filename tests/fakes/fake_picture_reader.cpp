// A picture reader that answers what the program's reader never would, for the tests of the program's side:
// started as the program starts its reader (the program's four arguments, its connection as descriptor
// Channel), then the way it misbehaves and a folder where it writes its process id as a file is handed to it.
// It says it is ready, as the program's reader does, then misbehaves on the first file.
//   garbage        answers a file with bytes that are no message
//   short          answers a file with a Header cut short after its format's name (what is left out would
//                  read as zeros), then as a sound reader would
//   unknown-format answers a Header naming a pixel format no picture has
//   no-turn        answers a Header whose turn is none Qt tells, then as a sound reader would
//   crash          dies of an abort as it is handed a file
//   silent         never answers
//   two-fds        answers with two descriptors
//   short-memory   tells a picture whose memory is smaller than its lines
//   unsealed       hands a picture in memory it could still change
//   wrong-size     hands a picture of another size than asked
//   not-memory     hands a pipe for the picture's memory
//   unsized        answers that the picture's size is told only by its decode (and writes the folder's file
//                  "unsized" once it has), then writes the kind of the message it is sent next in its file
//                  "next"
// or, the first time it is started for the folder (the first two times, given "<how>-twice="), given
// "<how>-once=" and a reader, and that reader the times after:
//   ends           ends before it is ready
//   ends-unread    says it is ready, then ends once it is sent something, without reading it
#include "picture_reader/reading.h"

#include <QByteArray>
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace PictureReading;

namespace {

bool sendWith(const void* bytes, size_t size, const int* fds, int count) {
    iovec io{const_cast<void*>(bytes), size};
    msghdr h{};
    h.msg_iov = &io;
    h.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 2)] = {};
    if (count > 0) {
        h.msg_control = control;
        h.msg_controllen = CMSG_SPACE(sizeof(int) * size_t(count));
        cmsghdr* c = CMSG_FIRSTHDR(&h);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * size_t(count));
        std::memcpy(CMSG_DATA(c), fds, sizeof(int) * size_t(count));
    }
    return ::sendmsg(Channel, &h, MSG_NOSIGNAL) == ssize_t(size);
}

bool receive(Message& m) {
    char control[CMSG_SPACE(sizeof(int))];
    iovec io{&m, sizeof m};
    msghdr h{};
    h.msg_iov = &io;
    h.msg_iovlen = 1;
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    return ::recvmsg(Channel, &h, 0) == ssize_t(sizeof m);
}

int memory(size_t bytes, bool seal) {
    const int fd = ::memfd_create("picture", MFD_ALLOW_SEALING);
    if (::ftruncate(fd, off_t(bytes)) != 0) std::abort();
    if (seal) ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (argc != 7) return 2;
    const std::string way = argv[5];
    const std::size_t once = way.find("-once="), twice = way.find("-twice=");
    if (once != std::string::npos || twice != std::string::npos) {
        const std::size_t end = std::min(once, twice);
        const std::string how = way.substr(0, end);
        const auto first = [&](const char* name) {
            return ::open((std::string(argv[6]) + name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600) >= 0;
        };
        if (first("/ended") || (twice != std::string::npos && first("/ended again"))) {
            if (how == "ends") return 1;
            Message ready;
            ready.kind = Kind::Ready;
            if (!sendWith(&ready, sizeof ready, nullptr, 0)) return 2;
            pollfd sent{Channel, POLLIN, 0};
            ::poll(&sent, 1, -1);
            ::_exit(1);
        }
        const std::string reader = way.substr(way.find('=', end) + 1);
        char* arguments[] = {const_cast<char*>(reader.c_str()), argv[1], argv[2], argv[3], argv[4], nullptr};
        ::execv(reader.c_str(), arguments);
        return 2;
    }
    Message ready;
    ready.kind = Kind::Ready;
    if (!sendWith(&ready, sizeof ready, nullptr, 0)) return 2;
    const std::string how = argv[5];
    Message open;
    if (!receive(open)) return 0;
    const std::string pid = std::to_string(::getpid());
    std::FILE* f = std::fopen((std::string(argv[6]) + "/" + pid).c_str(), "w");
    if (f) std::fclose(f);
    if (how == "crash") std::abort();
    if (how == "unsized") {
        Message unsized;
        unsized.kind = Kind::Unsized;
        std::strcpy(unsized.name, "icns");
        if (!sendWith(&unsized, sizeof unsized, nullptr, 0)) return 2;
        if (std::FILE* sent = std::fopen((std::string(argv[6]) + "/unsized").c_str(), "w")) std::fclose(sent);
        Message next;
        const bool heard = receive(next);
        if (std::FILE* told = std::fopen((std::string(argv[6]) + "/next").c_str(), "w")) {
            std::fprintf(told, "%d", heard ? int(next.kind) : 0);
            std::fclose(told);
        }
        for (;;)
            ::pause();
    }
    if (how == "silent") {
        for (;;)
            ::pause();
    }
    if (how == "garbage") {
        const QByteArray junk(40, '\x7f');
        sendWith(junk.constData(), size_t(junk.size()), nullptr, 0);
        for (;;)
            ::pause();
    }
    Message header;
    header.kind = Kind::Header;
    header.width = 100;
    header.height = 50;
    header.pixelFormat = 4;
    std::strcpy(header.name, "png");
    if (how == "no-turn") header.flags = Turns;
    if (how == "short") {
        sendWith(&header, offsetof(Message, name) + 4, nullptr, 0);
    } else {
        sendWith(&header, sizeof header, nullptr, 0);
    }
    if (how == "unknown-format") header.pixelFormat = 0x7fffffff;
    if (how == "two-fds") {
        const int fds[2] = {memory(64, true), memory(64, true)};
        sendWith(&header, sizeof header, fds, 2);
        for (;;)
            ::pause();
    }
    Message show;
    if (!receive(show) || show.kind != Kind::Show) return 0;
    Message picture;
    picture.kind = Kind::Picture;
    picture.width = show.width;
    picture.height = show.height;
    picture.bytesPerLine = show.width * 4;
    picture.pixelFormat = int(Pixels::Rgb32);
    const size_t bytes = size_t(picture.bytesPerLine) * size_t(picture.height);
    int fd = -1;
    if (how == "short" || how == "no-turn") {
        fd = memory(bytes, true);
    } else if (how == "short-memory") {
        fd = memory(bytes / 2, true);
    } else if (how == "unsealed") {
        fd = memory(bytes, false);
    } else if (how == "wrong-size") {
        picture.width += 1;
        picture.bytesPerLine += 4;
        fd = memory(size_t(picture.bytesPerLine) * size_t(picture.height), true);
    } else if (how == "not-memory" || how == "unknown-format") {
        int ends[2];
        if (::pipe(ends) != 0) return 3;
        fd = ends[0];
    } else {
        return 2;
    }
    sendWith(&picture, sizeof picture, &fd, 1);
    for (;;)
        ::pause();
}
