#include "picture_reader/library_messages.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The window, and the lines of it passed on for each picture.
constexpr off_t Window = 64 * 1024;
constexpr int LinesTold = 20;

// The standard error the reader was started with (the window takes its place as descriptor 2).
int told = -1;

void writeAll(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        bytes += done;
        n -= size_t(done);
    }
}

} // namespace

namespace LibraryMessages {

bool catchThem() {
    std::fflush(stderr);
    const int window = ::memfd_create("messages", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (window < 0) return false;
    told = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    const bool caught = told >= 0 && ::ftruncate(window, Window) == 0 &&
                        ::fcntl(window, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0 &&
                        ::dup2(window, STDERR_FILENO) == STDERR_FILENO;
    ::close(window);
    return caught;
}

void tellCaught() {
    std::fflush(stderr);
    std::clearerr(stderr); // a write past the window failed
    const off_t written = ::lseek(STDERR_FILENO, 0, SEEK_CUR);
    if (told < 0 || written <= 0) return;
    std::string caught(size_t(written), '\0');
    const ssize_t got = ::pread(STDERR_FILENO, caught.data(), caught.size(), 0);
    ::lseek(STDERR_FILENO, 0, SEEK_SET);
    if (got <= 0) return;
    caught.resize(size_t(got));
    // The first lines as they were written; of the rest, the lines the window holds, and more when it is full.
    size_t end = 0;
    int lines = 0;
    while (lines < LinesTold && end < caught.size()) {
        const size_t newline = caught.find('\n', end);
        end = newline == std::string::npos ? caught.size() : newline + 1;
        ++lines;
    }
    writeAll(told, caught.data(), end);
    if (end < caught.size() && caught.back() != '\n') caught += '\n';
    size_t more = 0;
    for (size_t i = end; i < caught.size(); ++i)
        more += caught[i] == '\n';
    if (more == 0) return;
    const std::string left = "picture_reader: " + std::to_string(more) +
                             (written >= Window ? " lines or more" : " more lines") +
                             " of the image libraries left out\n";
    writeAll(told, left.data(), left.size());
}

} // namespace LibraryMessages
