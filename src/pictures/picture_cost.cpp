#include "picture_cost.h"

#include "picture_reader/reading.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <unistd.h>

namespace {

using Bytes = std::int64_t;

// Far beyond any budget, and far from overflowing when added to.
constexpr Bytes Huge = Bytes(1) << 60;

// The product of non-negative factors, Huge at most.
Bytes product(std::initializer_list<Bytes> factors) {
    Bytes p = 1;
    for (Bytes f : factors) {
        if (f <= 0) return 0;
        if (p > Huge / f) return Huge;
        p *= f;
    }
    return p;
}

// A picture's bytes at bits a pixel, laid out in lines as QImage lays them (a size's sides and the bits a
// pixel are far from overflowing a line).
Bytes pictureBytes(QSize size, Bytes bits) {
    return product({PictureReading::lineBytes(size.width(), bits), size.height()});
}

// The file's bytes, read where asked without moving its offset (the reader reads the same file).
class FileBytes {
  public:
    FileBytes(int fd, Bytes size) : fd_(fd), size_(size) {}
    Bytes size() const { return size_; }
    // n bytes at offset, fewer where the file ends or cannot be read.
    QByteArray at(Bytes offset, Bytes n) const {
        if (offset < 0 || offset >= size_ || n <= 0) return {};
        QByteArray out(static_cast<qsizetype>(std::min(n, size_ - offset)), '\0');
        qsizetype got = 0;
        while (got < out.size()) {
            const ssize_t r =
                ::pread(fd_, out.data() + got, static_cast<size_t>(out.size() - got), offset + got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += r;
        }
        out.truncate(got);
        return out;
    }

  private:
    int fd_;
    Bytes size_;
};

// The file read forward from an offset a piece at a time, a bounded part of it in all, so that a walk through
// its blocks takes a moment whatever the file holds. What is skipped is not read.
class Forward {
  public:
    static constexpr Bytes MostRead = Bytes(16) << 20;

    Forward(const FileBytes& file, Bytes offset) : file_(file), pos_(offset) {}
    Bytes pos() const { return pos_; }
    void skip(Bytes n) { pos_ += n; }
    // The next byte; none where the file ends or the walk has read its most.
    std::optional<uchar> next() {
        if (pos_ < pieceAt_ || pos_ >= pieceAt_ + piece_.size()) {
            if (read_ >= MostRead) return std::nullopt;
            piece_ = file_.at(pos_, 4096);
            pieceAt_ = pos_;
            read_ += piece_.size();
            if (piece_.isEmpty()) return std::nullopt;
        }
        return uchar(piece_.at(static_cast<qsizetype>(pos_++ - pieceAt_)));
    }
    // The next n bytes, fewer where the walk ends.
    QByteArray next(int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i) {
            const std::optional<uchar> c = next();
            if (!c) break;
            out += char(*c);
        }
        return out;
    }

  private:
    const FileBytes& file_;
    Bytes pos_;
    QByteArray piece_;
    Bytes pieceAt_ = 0, read_ = 0;
};

int bitsOf(QImage::Format format) {
    return format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
}

// A picture decoded whole at bits a pixel, then reduced to shown: the decoded picture, a copy at four bytes a
// pixel when it has fewer (a wider one is narrowed where it lies), and the reduced picture.
Bytes wholeDecode(QSize natural, int bits, QSize shown) {
    Bytes bytes = pictureBytes(natural, bits) + pictureBytes(shown, 32);
    if (bits < 32) bytes += pictureBytes(natural, 32);
    return bytes;
}

// --- PNG ---

// Qt's PNG reader reduces rows as they come for a picture it decodes at four bytes a pixel (8 bits a channel
// in colour, or grey with alpha) that is not interlaced; it then holds three rows of the picture's width:
// two at four bytes a pixel, and one of a 32-bit sum a channel.
PictureCost::Cost png(const FileBytes& file, QSize natural, QImage::Format announced, QSize shown) {
    const QByteArray header = file.at(0, 29);
    // The signature, IHDR's length and type, then width, height, depth, colour type, compression, filter and
    // interlace method.
    const bool interlaced = header.size() < 29 || header.at(28) != 0;
    const bool rowByRow =
        (announced == QImage::Format_ARGB32 || announced == QImage::Format_RGB32) && shown != natural;
    const Bytes pixels = product({natural.width(), natural.height()});
    if (rowByRow && !interlaced)
        return {PictureCost::Route::Reduced, product({natural.width(), 24}) + pictureBytes(shown, 32),
                pixels};
    return {PictureCost::Route::Whole, wholeDecode(natural, bitsOf(announced), shown), pixels};
}

// --- JPEG ---

// Whether libjpeg decodes the JPEG file in one pass: a sequential frame (baseline, extended or arithmetic)
// whose first scan holds every component. Otherwise (progressive, lossless, hierarchical, components in scans
// of their own) it keeps a coefficient of every pixel of the picture until its last scan. The markers before
// the first scan are walked through.
bool jpegInOnePass(const FileBytes& file) {
    Forward in(file, 2);
    int components = 0;
    for (;;) {
        std::optional<uchar> c = in.next();
        if (!c) return false;
        if (*c != 0xFF) continue;
        do
            c = in.next();
        while (c && *c == 0xFF);
        if (!c) return false;
        const uchar marker = *c;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        const QByteArray length = in.next(2);
        if (length.size() < 2) return false;
        const Bytes n = qFromBigEndian<quint16>(length.constData());
        if (n < 2) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC9) return false;
            const QByteArray frame = in.next(6);
            if (frame.size() < 6) return false;
            components = uchar(frame.at(5));
            in.skip(n - 2 - 6);
        } else if (marker == 0xDA) {
            const std::optional<uchar> inScan = in.next();
            return components > 0 && inScan && *inScan == components;
        } else {
            in.skip(n - 2);
        }
    }
}

// Qt's JPEG reader has libjpeg decode at n/8 of the picture's size, the least n that keeps it at least as
// large as shown, then scales that to shown.
PictureCost::Cost jpeg(const FileBytes& file, QSize natural, QSize shown) {
    const double f = std::min(double(natural.width()) / std::max(1, shown.width()),
                              double(natural.height()) / std::max(1, shown.height()));
    const int eighths = std::clamp(static_cast<int>(std::ceil(8 / std::max(f, 1.0))), 1, 8);
    const QSize decoded((natural.width() * Bytes(eighths) + 7) / 8,
                        (natural.height() * Bytes(eighths) + 7) / 8);
    const QSize made = jpegInOnePass(file) ? decoded : natural;
    return {PictureCost::Route::Reduced, pictureBytes(decoded, 32) + pictureBytes(shown, 32),
            product({made.width(), made.height()})};
}

// --- GIF ---

// The logical screen Qt's GIF reader decodes the first frame into, walked to through the blocks before that
// frame (the frame's own extent in a dimension the screen gives as 0); none for a file that is no GIF file. A
// walk that does not reach the frame counts the screen as the header gives it (reported where it gives 0).
std::optional<QSize> gifScreen(const FileBytes& file, QSize reported) {
    const QByteArray head = file.at(0, 13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a"))) return std::nullopt;
    const int screenWidth = qFromLittleEndian<quint16>(head.constData() + 6);
    const int screenHeight = qFromLittleEndian<quint16>(head.constData() + 8);
    const QSize unreached(screenWidth > 0 ? screenWidth : reported.width(),
                          screenHeight > 0 ? screenHeight : reported.height());
    if (screenWidth > 0 && screenHeight > 0) return unreached;
    const uchar packed = uchar(head.at(10));
    Forward in(file, 13 + ((packed & 0x80) ? 3 * (2 << (packed & 7)) : 0));
    for (std::optional<uchar> c = in.next(); c; c = in.next()) {
        if (*c == 0x2C) {
            const QByteArray d = in.next(8);
            if (d.size() < 8) return unreached;
            const int left = qFromLittleEndian<quint16>(d.constData());
            const int top = qFromLittleEndian<quint16>(d.constData() + 2);
            const int width = qFromLittleEndian<quint16>(d.constData() + 4);
            const int height = qFromLittleEndian<quint16>(d.constData() + 6);
            return QSize(screenWidth > 0 ? screenWidth : left + width,
                         screenHeight > 0 ? screenHeight : top + height);
        }
        // An extension: its label, then sub-blocks up to the empty one that ends them.
        if (*c != 0x21 || !in.next()) return unreached;
        bool ended = false;
        for (std::optional<uchar> n = in.next(); n; n = in.next()) {
            if (*n == 0) {
                ended = true;
                break;
            }
            in.skip(*n);
        }
        if (!ended) return unreached;
    }
    return unreached;
}

// Qt's GIF reader decodes the first frame into a picture of the logical screen, whatever the frame's size.
QSize gifSize(const FileBytes& file, QSize reported) {
    return gifScreen(file, reported).value_or(reported);
}

// --- Icons (ICO, CUR) ---

// The picture an icon file's first entry holds: a PNG file, or a bitmap read at bits a pixel with a mask of
// one bit a pixel. Qt reads it at its own size, whatever size the entry declares.
struct IconPicture {
    QSize size;
    int bits = 32;
};

std::optional<IconPicture> iconPicture(const FileBytes& file) {
    const QByteArray d = file.at(0, 22);
    if (d.size() < 22 || qFromLittleEndian<quint16>(d.constData()) != 0) return std::nullopt;
    const int type = qFromLittleEndian<quint16>(d.constData() + 2);
    if ((type != 1 && type != 2) || qFromLittleEndian<quint16>(d.constData() + 4) == 0) return std::nullopt;
    const int entryWidth = uchar(d.at(6)), entryHeight = uchar(d.at(7));
    const int entryBits = qFromLittleEndian<quint16>(d.constData() + 12);
    const Bytes offset = qFromLittleEndian<quint32>(d.constData() + 18);
    IconPicture icon;
    const QByteArray png = file.at(offset, 29);
    if (png.startsWith("\x89PNG\r\n\x1a\n")) {
        if (png.size() < 29) return std::nullopt;
        const quint32 width = qFromBigEndian<quint32>(png.constData() + 16);
        const quint32 height = qFromBigEndian<quint32>(png.constData() + 20);
        if (width > quint32(INT_MAX) || height > quint32(INT_MAX)) return std::nullopt;
        const int depth = uchar(png.at(24)), colourType = uchar(png.at(25));
        icon.size = QSize(int(width), int(height));
        // Grey and a palette decode at a byte a pixel or two, colour at four or eight.
        icon.bits = colourType == 0 || colourType == 3 ? (depth > 8 ? 16 : 8) : (depth > 8 ? 64 : 32);
        return icon;
    }
    const QByteArray bmp = file.at(offset, 40);
    if (bmp.size() < 40) return std::nullopt;
    const qint32 width = qFromLittleEndian<qint32>(bmp.constData() + 4);
    const qint32 height = qFromLittleEndian<qint32>(bmp.constData() + 8);
    const int bitCount = qFromLittleEndian<quint16>(bmp.constData() + 14);
    const int bits = bitCount ? bitCount : entryBits;
    icon.bits = bits >= 16 ? 32 : bits >= 4 ? 8 : 1;
    if (icon.bits < 32 && qFromLittleEndian<quint32>(bmp.constData() + 32) > 256) return std::nullopt;
    // An entry's size of 0 stands for the bitmap's own (whose height counts the mask's rows too).
    icon.size = QSize(entryWidth ? entryWidth : width, entryHeight ? entryHeight : height / 2);
    return icon;
}

bool iconFormat(const QByteArray& format) {
    return format == "ico" || format == "cur";
}

} // namespace

namespace PictureCost {

QSize turned(QSize size, std::uint32_t turn) {
    return turn & PictureReading::Quarter ? size.transposed() : size;
}

QSize decodedSize(int fd, std::int64_t size, const QByteArray& format, QSize reported) {
    const FileBytes file(fd, size);
    if (format == "gif") return gifSize(file, reported);
    if (iconFormat(format)) {
        if (const std::optional<IconPicture> picture = iconPicture(file)) return picture->size;
        return {};
    }
    // Qt's BMP reader reports a picture stored top-down with the negative height it is stored with.
    if (format == "bmp" && reported.height() < 0 && reported.height() > INT_MIN)
        return QSize(reported.width(), -reported.height());
    return reported;
}

Cost of(int fd, std::int64_t size, const QByteArray& format, QSize natural, QImage::Format announced,
        QSize shown) {
    const FileBytes file(fd, size);
    if (format == "png") return png(file, natural, announced, shown);
    if (format == "jpeg" || format == "jpg") return jpeg(file, natural, shown);
    const Bytes pixels = product({natural.width(), natural.height()});
    if (format == "gif") return {Route::Whole, wholeDecode(natural, 32, shown), pixels};
    if (iconFormat(format))
        if (const std::optional<IconPicture> picture = iconPicture(file))
            return {Route::Whole, wholeDecode(picture->size, picture->bits, shown),
                    product({picture->size.width(), picture->size.height()})};
    return {Route::Whole, wholeDecode(natural, bitsOf(announced), shown), pixels};
}

} // namespace PictureCost
