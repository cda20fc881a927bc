#include "picture_mapping.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace PictureReaders {

using namespace PictureReading;

namespace {

// A picture's pixels mapped from the memfd the reader made, unmapped when the last QImage on them goes.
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

QImage mapped(int fd, const Message& m, QSize size) {
    const auto format = static_cast<QImage::Format>(m.pixelFormat);
    const int bytesPerPixel =
        format == QImage::Format_Grayscale8                                               ? 1
        : format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ? 4
                                                                                          : 0;
    if (bytesPerPixel == 0 || QSize(m.width, m.height) != size) return {};
    const std::int64_t least = (std::int64_t(m.width) * bytesPerPixel + 3) / 4 * 4;
    if (m.bytesPerLine < least || m.bytesPerLine % 4 != 0 || m.bytesPerLine > least + 64) return {};
    const std::int64_t bytes = std::int64_t(m.bytesPerLine) * m.height;
    struct stat st {};
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (::fstat(fd, &st) != 0 || st.st_size < bytes || seals < 0 || !(seals & F_SEAL_SHRINK) ||
        !(seals & F_SEAL_WRITE))
        return {};
    void* p = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return {};
    return QImage(static_cast<uchar*>(p), m.width, m.height, m.bytesPerLine, format, unmap,
                  new Mapping{p, static_cast<size_t>(bytes)});
}

} // namespace PictureReaders
