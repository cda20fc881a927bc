/*
 * Owns one descriptor, -1 standing for none; a move hands it over and leaves -1 behind, so that
 * one owner closes it.
 */
#pragma once

#include <unistd.h>
#include <utility>

namespace PictureReaders {

// A descriptor closed as it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        // Moved onto itself, it keeps its descriptor: release() has left -1, so reset() closes
        // nothing.
        reset(other.release());
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

} // namespace PictureReaders
