// The picture loader CargaImagen, shared by every window that shows a record's picture.
#include "core/module1.h"
#include "platform/controls.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

void Module1::CargaImagen(PictureBox& Imagen, QString& FileName, int AltoMax, int AnchoMax) {
    auto fail = [&] {
        Imagen.Stretch = true;
        FileName.clear();
    };
    Imagen.setVisible(false);
    Imagen.Stretch = false;
    if (FileName.isEmpty()) return fail();
    // Only a regular file is read: opening a FIFO waits for a writer for ever, and a device may never
    // end. The file is opened without waiting and looked at before anything is read from it.
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail();
    struct stat st {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail();
    }
    QImageReader reader(&file, QFileInfo(FileName).suffix().toLatin1());
    const QImage image = reader.read();
    if (image.isNull()) return fail();
    Imagen.setPicture(image);  // not stretched: the control takes the picture's natural size
    const double W = Imagen.WidthTw, H = Imagen.HeightTw;
    const auto W0 = static_cast<std::int64_t>(std::nearbyint(W));
    const auto H0 = static_cast<std::int64_t>(std::nearbyint(H));
    if (W0 == 0 || H0 == 0) return fail();
    const std::int64_t product = W >= H ? std::int64_t(AnchoMax) * H0 : std::int64_t(AltoMax) * W0;
    if (product > std::numeric_limits<std::int32_t>::max() || product < std::numeric_limits<std::int32_t>::min())
        return fail();
    if (W >= H) {
        Imagen.setSizeTw(AnchoMax, static_cast<float>(static_cast<double>(product) / static_cast<double>(W0)));
    } else {
        Imagen.setSizeTw(static_cast<float>(static_cast<double>(product) / static_cast<double>(H0)), AltoMax);
    }
    Imagen.Stretch = true;
}
