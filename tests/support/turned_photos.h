#pragma once

// Photographs as cameras store them: the picture as the sensor saw it, and in the file's EXIF the turn that
// shows it upright (its orientation, 1-8). The picture upright is four quarters of distinct colours, so that
// every turn shows in where each colour lands; it is wider than high unless asked otherwise.
#include "support/costly_pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageIOHandler>
#include <QImageWriter>
#include <QPoint>
#include <QString>
#include <QtEndian>
#include <cstdlib>
#include <gtest/gtest.h>

namespace photos {

// The quarters' colours: top left, top right, bottom left, bottom right.
inline const QRgb Quarters[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

inline QImage upright(QSize size = QSize(400, 100)) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, Quarters[(y * 2 >= size.height()) * 2 + (x * 2 >= size.width())]);
    return image;
}

// Where the pixel p of a picture stored w x h with orientation stands in the picture shown, as the EXIF
// standard tells the orientations (which side of the picture shown the stored one's first row and first
// column are).
inline QPoint shownAt(int orientation, QPoint p, QSize stored) {
    const int x = p.x(), y = p.y(), w = stored.width(), h = stored.height();
    switch (orientation) {
    case 2:
        return {w - 1 - x, y}; // first row at the top, first column at the right
    case 3:
        return {w - 1 - x, h - 1 - y}; // bottom, right
    case 4:
        return {x, h - 1 - y}; // bottom, left
    case 5:
        return {y, x}; // first row at the left, first column at the top
    case 6:
        return {h - 1 - y, x}; // right, top
    case 7:
        return {h - 1 - y, w - 1 - x}; // right, bottom
    case 8:
        return {y, w - 1 - x}; // left, bottom
    default:
        return p;
    }
}

// The picture a camera stores for shown to be seen upright with orientation.
inline QImage stored(const QImage& shown, int orientation) {
    const bool quarter = orientation >= 5 && orientation <= 8;
    QImage image(quarter ? shown.size().transposed() : shown.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, shown.pixel(shownAt(orientation, {x, y}, image.size())));
    return image;
}

// An EXIF block (the TIFF structure it holds) of one directory with one Orientation entry: value, of type (3,
// a 16-bit number) and count given, the directory where offset says.
inline QByteArray orientationExif(quint32 value, quint16 type = 3, quint32 count = 1, quint32 offset = 8) {
    QByteArray tiff("MM");
    const auto put16 = [&](quint16 v) {
        char b[2];
        qToBigEndian(v, b);
        tiff.append(b, 2);
    };
    const auto put32 = [&](quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        tiff.append(b, 4);
    };
    put16(42);
    put32(offset);
    put16(1);
    put16(0x0112);
    put16(type);
    put32(count);
    put16(quint16(value)); // a 16-bit value stands first in its field
    put16(quint16(value >> 16));
    put32(0);
    return tiff;
}

// The JPEG file's bytes with an EXIF segment holding exif after its start marker.
inline QByteArray withExif(const QByteArray& jpeg, const QByteArray& exif) {
    const QByteArray segment = QByteArray("Exif\0\0", 6) + exif;
    char length[2];
    qToBigEndian(quint16(segment.size() + 2), length);
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + QByteArray(length, 2) + segment + jpeg.mid(2);
}

inline QByteArray encoded(const QImage& image, const char* format, int quality = 95) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return buffer.data();
}

// A JPEG file of the picture shown stored with orientation, which its EXIF tells as exif (by default the
// orientation's own entry).
inline QString jpeg(const QString& path, const QImage& shown, int orientation, const QByteArray& exif = {}) {
    costly::write(path, withExif(encoded(stored(shown, orientation), "jpeg"),
                                 exif.isEmpty() ? orientationExif(quint32(orientation)) : exif));
    return path;
}

// A TIFF file of the picture shown stored with orientation, at the format of shown's pixels, told in its
// Orientation tag.
inline QString tiff(const QString& path, const QImage& shown, int orientation) {
    // Qt's writer takes the turn as Qt tells it, orientation by orientation.
    static const QImageIOHandler::Transformations turns[] = {QImageIOHandler::TransformationNone,
                                                             QImageIOHandler::TransformationMirror,
                                                             QImageIOHandler::TransformationRotate180,
                                                             QImageIOHandler::TransformationFlip,
                                                             QImageIOHandler::TransformationFlipAndRotate90,
                                                             QImageIOHandler::TransformationRotate90,
                                                             QImageIOHandler::TransformationMirrorAndRotate90,
                                                             QImageIOHandler::TransformationRotate270};
    QImageWriter writer(path, "tiff");
    writer.setTransformation(turns[orientation - 1]);
    EXPECT_TRUE(writer.write(stored(shown, orientation).convertToFormat(shown.format())))
        << path.toStdString();
    return path;
}

// A PNG file of the picture shown stored with orientation, told in an eXIf chunk before its pixels.
inline QString png(const QString& path, const QImage& shown, int orientation) {
    const QByteArray file = encoded(stored(shown, orientation), "png");
    const qsizetype pixels = file.indexOf("IDAT") - 4;
    costly::write(path, file.left(pixels) + costly::pngChunk("eXIf", orientationExif(quint32(orientation))) +
                            file.mid(pixels));
    return path;
}

// A WebP file of the picture shown stored with orientation, told in an EXIF chunk after its pixels.
inline QString webp(const QString& path, const QImage& shown, int orientation) {
    const QImage image = stored(shown, orientation);
    const auto chunk = [](const char* id, QByteArray data) {
        char size[4];
        qToLittleEndian(quint32(data.size()), size);
        if (data.size() % 2) data += '\0';
        return QByteArray(id, 4) + QByteArray(size, 4) + data;
    };
    // The extended header: its flags (EXIF), then the canvas's width and height less one, 24 bits each.
    QByteArray extended(10, '\0');
    extended[0] = 0x08;
    for (int i = 0; i < 3; ++i) {
        extended[4 + i] = char(((image.width() - 1) >> (8 * i)) & 0xFF);
        extended[7 + i] = char(((image.height() - 1) >> (8 * i)) & 0xFF);
    }
    const QByteArray body = QByteArray("WEBP") + chunk("VP8X", extended) + encoded(image, "webp").mid(12) +
                            chunk("EXIF", orientationExif(quint32(orientation)));
    char size[4];
    qToLittleEndian(quint32(body.size()), size);
    costly::write(path, QByteArray("RIFF") + QByteArray(size, 4) + body);
    return path;
}

// Whether picture shows meant: the middle of each quarter of the colour of meant's (within what JPEG's
// compression and a reduction change).
inline void expectShows(const QImage& picture, const QImage& meant) {
    ASSERT_FALSE(picture.isNull());
    for (int quarter = 0; quarter < 4; ++quarter) {
        const auto middle = [&](const QImage& image) {
            return QPoint((quarter % 2 * 2 + 1) * image.width() / 4,
                          (quarter / 2 * 2 + 1) * image.height() / 4);
        };
        const QColor seen = picture.pixelColor(middle(picture)), wanted = meant.pixelColor(middle(meant));
        EXPECT_LE(std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
                      std::abs(seen.blue() - wanted.blue()),
                  60)
            << "quarter " << quarter << ": " << seen.name().toStdString() << " for "
            << wanted.name().toStdString();
    }
}

} // namespace photos
