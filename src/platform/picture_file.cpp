#include "picture_file.h"

#include <QFile>
#include <QImageReader>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PictureFile {

std::optional<Picture> read(const QString& path, const std::function<QSize(QSize natural)>& shownSize) {
    return read(path, [&](const Header& header) { return shownSize(header.natural); });
}

std::optional<Picture> read(const QString& path,
                            const std::function<QSize(const Header& header)>& shownSize) {
    if (path.isEmpty()) return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty()) return std::nullopt;
    if (std::int64_t(natural.width()) * natural.height() > MaxPixels) return std::nullopt;
    const QSize shown = shownSize({natural, !reader.supportsOption(QImageIOHandler::ScaledSize)});
    if (!shown.isValid() || shown.isEmpty()) return std::nullopt;
    if (shown.width() < natural.width() || shown.height() < natural.height())
        reader.setScaledSize(shown.boundedTo(natural));
    Picture picture{reader.read(), natural};
    if (picture.image.isNull()) return std::nullopt;
    return picture;
}

} // namespace PictureFile
