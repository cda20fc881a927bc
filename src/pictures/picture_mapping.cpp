/*
 * Makes the memfd that a picture comes back in and later turns it into a QImage that uses those
 * pixels in place, without copying them. pictureMemory() fixes the size before anything is
 * written; mapped() checks the description, seals out writing and only then maps. The mapping
 * belongs to the QImage, which gives it back through unmap().
 */
#include "picture_mapping.h"

#include "descriptor.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace PictureReaders {

using namespace PictureReading;

namespace {

// A picture's pixels mapped from the memory the reader filled, unmapped when the last QImage on them goes.
struct Mapping {
    void* address;
    size_t bytes;
};
void unmap(void* info) {
    const auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->address, mapping->bytes);
    delete mapping;
}

} // namespace

int pictureMemory(QSize size) {
    Descriptor fd(::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    const std::int64_t bytes = pictureLine(std::int32_t(Pixels::Rgb32), size.width()) * size.height();
    // F_SEAL_SEAL is left out here, since mapped() must still add the write seal.
    if (fd.get() < 0 || ::ftruncate(fd.get(), off_t(bytes)) != 0 ||
        ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0)
        return -1;
    return fd.release();
}

QImage mapped(int memory, const Message& m, QSize size) {
    const auto format = static_cast<QImage::Format>(m.pixelFormat);
    const std::int64_t line = pictureLine(m.pixelFormat, m.width);
    if (line == 0 || QSize(m.width, m.height) != size || m.bytesPerLine != line) return {};
    const std::int64_t bytes = line * m.height;
    if (::fcntl(memory, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SEAL) != 0) return {};
    // Private, because the write seal rules out a shared writable mapping: changes to the image go
    // to copied pages, not to the memfd.
    void* p = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE, memory, 0);
    if (p == MAP_FAILED) return {};
    return QImage(static_cast<uchar*>(p), m.width, m.height, m.bytesPerLine, format, unmap,
                  new Mapping{p, static_cast<size_t>(bytes)});
}

} // namespace PictureReaders
