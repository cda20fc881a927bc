#include "picture_loader.h"

#include "picture_file.h"
#include "platform/controls.h"
#include "platform/long_work.h"
#include "platform/units.h"

#include "base/aside.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>

std::optional<QSizeF> fitPicture(QSize natural, int maxHeight, int maxWidth) {
    const double width = pixelsToTwips(natural.width()), height = pixelsToTwips(natural.height());
    const auto wholeWidth = static_cast<std::int64_t>(std::nearbyint(width));
    const auto wholeHeight = static_cast<std::int64_t>(std::nearbyint(height));
    if (wholeWidth == 0 || wholeHeight == 0) return std::nullopt;
    // In 64 bits: a box of a few thousand twips times a side of tens of thousands of pixels, in twips, passes
    // 32 bits; no picture a reader takes passes 64.
    const bool wide = width >= height;
    std::int64_t product = 0;
    if (__builtin_mul_overflow(std::int64_t(wide ? maxWidth : maxHeight), wide ? wholeHeight : wholeWidth,
                               &product))
        return std::nullopt;
    if (wide)
        return QSizeF(maxWidth,
                      static_cast<float>(static_cast<double>(product) / static_cast<double>(wholeWidth)));
    return QSizeF(static_cast<float>(static_cast<double>(product) / static_cast<double>(wholeHeight)),
                  maxHeight);
}

// The picture at path, decoded at the size it takes in the box (detail times the screen's pixels).
std::optional<ScaledPicture> scaledPicture(const QString& path, int maxHeight, int maxWidth, double detail,
                                           const std::function<void()>& whileReading,
                                           const PictureFile::Stop* stop) {
    QSizeF fitted;
    const auto picture = PictureFile::read(
        path,
        [&](QSize natural) -> QSize {
            const std::optional<QSizeF> size = fitPicture(natural, maxHeight, maxWidth);
            if (!size) return {};
            fitted = *size;
            // Decoded at the size it is shown (or printed), never larger than the picture itself.
            const auto pixels = [&](double twips) {
                return static_cast<int>(
                    std::clamp(std::ceil(std::abs(twips) * detail / TwipsPerPixel), 1.0, 65535.0));
            };
            return QSize(pixels(fitted.width()), pixels(fitted.height()));
        },
        whileReading, stop);
    if (!picture) return std::nullopt;
    return ScaledPicture{picture->image, fitted};
}

namespace {

// How long a window waits for its picture before the windows repaint: a picture of a few megapixels is
// shown before; one of tens of megapixels, however small its file, takes longer.
constexpr std::chrono::milliseconds Moment{40};

// Whether this thread is the one the windows live on (the application's).
bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A window's picture, read on a thread of its own while this thread calls meanwhile() every few milliseconds:
// it goes before the decodes of others that wait (PictureFile::ForWindow).
std::optional<ScaledPicture> readAside(const QString& path, int maxHeight, int maxWidth, double detail,
                                       const std::function<void()>& meanwhile) {
    std::optional<ScaledPicture> picture;
    Aside::run(
        [&] {
            const PictureFile::ForWindow window;
            picture = scaledPicture(path, maxHeight, maxWidth, detail);
        },
        meanwhile);
    return picture;
}

} // namespace

void CargaImagen(PictureBox& Imagen, QString& FileName, int AltoMax, int AnchoMax, double detail,
                 const std::function<void()>& whileReading) {
    auto fail = [&] {
        Imagen.Stretch = true;
        FileName.clear();
    };
    Imagen.setVisible(false);
    Imagen.Stretch = false;
    if (FileName.isEmpty()) return fail();
    std::optional<ScaledPicture> picture;
    // For long work, the read calls whileReading while it waits for the reader.
    if (whileReading) {
        picture = scaledPicture(FileName, AltoMax, AnchoMax, detail, whileReading);
    } else if (onWindowThread()) {
        // A window's picture that takes more than a moment is long work: the windows repaint, and the input
        // that comes meanwhile is done once it is shown.
        std::optional<LongWork> work;
        QElapsedTimer since;
        since.start();
        picture = readAside(FileName, AltoMax, AnchoMax, detail, [&] {
            if (!work && since.elapsed() >= Moment.count()) work.emplace();
            if (work) work->step();
        });
    } else {
        picture = scaledPicture(FileName, AltoMax, AnchoMax, detail);
    }
    loadScaled(Imagen, FileName, picture);
}

void loadScaled(PictureBox& Imagen, QString& FileName, const std::optional<ScaledPicture>& picture) {
    Imagen.setVisible(false);
    Imagen.Stretch = false;
    if (picture) {
        Imagen.setPicture(picture->image);
        Imagen.setSizeTw(picture->sizeTw.width(), picture->sizeTw.height());
    } else {
        FileName.clear();
    }
    Imagen.Stretch = true;
}
