#include "picture_cost.h"

#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <unistd.h>
#include <vector>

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

// The bytes of one line of a QImage of width pixels at bits a pixel (lines are whole 32-bit words).
Bytes lineBytes(Bytes width, Bytes bits) {
    return (product({width, bits}) + 31) / 32 * 4;
}

Bytes pictureBytes(QSize size, Bytes bits) {
    return product({lineBytes(size.width(), bits), size.height()});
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
    if (rowByRow && !interlaced)
        return {PictureCost::Route::Reduced, product({natural.width(), 24}) + pictureBytes(shown, 32)};
    return {PictureCost::Route::Whole, wholeDecode(natural, bitsOf(announced), shown)};
}

// --- JPEG ---

struct JpegFrame {
    bool progressive = false;
    struct Component {
        int h, v;
    };
    std::vector<Component> components;
    int firstScanComponents = 0;
};

// The frame's components and the first scan's number of components, read from the markers in front of the
// first scan as libjpeg finds them; none when they cannot be found.
std::optional<JpegFrame> jpegFrame(const FileBytes& file) {
    if (file.at(0, 2) != QByteArrayLiteral("\xFF\xD8")) return std::nullopt;
    JpegFrame frame;
    bool sof = false;
    Forward in(file, 2);
    for (int markers = 0; markers < 100000; ++markers) {
        // Bytes before a marker that are not FF are skipped (libjpeg warns of them and goes on), an FF repeated
        // is fill, and FF 00 is no marker.
        std::optional<uchar> c;
        do {
            do
                c = in.next();
            while (c && *c != 0xFF);
            do
                c = in.next();
            while (c && *c == 0xFF);
        } while (c && *c == 0);
        if (!c) return std::nullopt;
        const uchar code = *c;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) continue; // no length
        const QByteArray l = in.next(2);
        if (code == 0xD9 || l.size() < 2) return std::nullopt;
        const Bytes length = qFromBigEndian<quint16>(l.constData());
        if (length < 2) return std::nullopt;
        // Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC).
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC && !sof) {
            const QByteArray s = file.at(in.pos(), length - 2);
            if (s.size() < 6) return std::nullopt;
            const int count = uchar(s.at(5));
            if (count == 0 || s.size() < 6 + 3 * count) return std::nullopt;
            for (int k = 0; k < count; ++k) {
                const uchar sampling = uchar(s.at(6 + 3 * k + 1));
                frame.components.push_back({std::max(1, sampling >> 4), std::max(1, sampling & 0x0F)});
            }
            frame.progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
            sof = true;
        }
        if (code == 0xDA) {
            const QByteArray s = file.at(in.pos(), 1);
            if (!sof || s.isEmpty()) return std::nullopt;
            frame.firstScanComponents = uchar(s.at(0));
            return frame;
        }
        in.skip(length - 2);
    }
    return std::nullopt;
}

// libjpeg keeps every coefficient of the picture (64 of 2 bytes a block of 8 x 8, each component at its own
// sampling, its blocks rounded up to whole units) when the picture comes in several scans: progressive, or
// its components in scans of their own.
Bytes jpegCoefficients(const JpegFrame& f, QSize size) {
    int hMax = 1, vMax = 1;
    for (const auto& c : f.components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    const auto blocks = [](Bytes size, int sampling, int most) {
        const Bytes n = (product({size, sampling}) + Bytes(most) * 8 - 1) / (Bytes(most) * 8);
        return (n + sampling - 1) / sampling * sampling;
    };
    Bytes bytes = 0;
    for (const auto& c : f.components)
        bytes += product({blocks(size.width(), c.h, hMax), blocks(size.height(), c.v, vMax), 128});
    return bytes;
}

// Qt's JPEG reader has libjpeg decode at n/8 of the picture's size, the least n that keeps it at least as
// large as shown, then scales that to shown (from grey through a copy at four bytes a pixel).
PictureCost::Cost jpeg(const FileBytes& file, QSize natural, QSize shown) {
    const std::optional<JpegFrame> frame = jpegFrame(file);
    const Bytes components = frame ? static_cast<Bytes>(frame->components.size()) : 4;
    const double f = std::min(double(natural.width()) / std::max(1, shown.width()),
                              double(natural.height()) / std::max(1, shown.height()));
    const int eighths = std::clamp(static_cast<int>(std::ceil(8 / std::max(f, 1.0))), 1, 8);
    const QSize decoded((natural.width() * Bytes(eighths) + 7) / 8,
                        (natural.height() * Bytes(eighths) + 7) / 8);
    Bytes bytes = pictureBytes(decoded, 32) + (components == 1 ? pictureBytes(decoded, 8) : 0) +
                  pictureBytes(shown, 32) +
                  product({natural.width(), components, 16}); // libjpeg's rows of blocks
    if (!frame) {
        // No frame to follow: every coefficient, as four components at full size would have.
        bytes += product({natural.width(), natural.height(), 2, 4});
    } else if (frame->progressive ||
               frame->firstScanComponents < static_cast<int>(frame->components.size())) {
        bytes += jpegCoefficients(*frame, natural);
    }
    return {PictureCost::Route::Reduced, bytes};
}

// --- TIFF ---

struct TiffLayout {
    bool tiled = false;
    Bytes compression = 1, samples = 1, bitsPerSample = 1, rowsPerStrip = 0, tileWidth = 0, tileLength = 0;
    Bytes pieces = 0;     // strips or tiles
    Bytes largestRaw = 0; // the largest strip or tile as stored
};

// What the first directory tells of the layout, before its bounds are checked.
struct TiffTags {
    TiffLayout layout;
    bool stripCounts = false, tileCounts = false;
};

// The size of a value of the types a layout is told in (BYTE, SHORT, LONG, IFD, LONG8, IFD8); 0 for another.
int typeSize(std::int64_t type) {
    switch (type) {
    case 1:
        return 1;
    case 3:
        return 2;
    case 4:
    case 13:
        return 4;
    case 16:
    case 18:
        return 8;
    default:
        return 0;
    }
}

// A TIFF file as libtiff reads it for Qt: its numbers in the file's byte order, its offsets and counts of
// 4 bytes, or of 8 in a BigTIFF file. Each read is of a bounded part of the file.
class TiffFile {
  public:
    // The file's form, told by its header; none for a file that is no TIFF file.
    static std::optional<TiffFile> open(const FileBytes& file) {
        const QByteArray head = file.at(0, 16);
        if (head.size() < 8) return std::nullopt;
        TiffFile tiff(file, head.startsWith("II"));
        if (!tiff.little_ && !head.startsWith("MM")) return std::nullopt;
        const Bytes magic = tiff.u16(head.constData() + 2);
        tiff.big_ = magic == 43;
        if (magic != 42 && !(tiff.big_ && head.size() == 16)) return std::nullopt;
        tiff.firstDirectory_ = tiff.big_ ? tiff.u64(head.constData() + 8) : tiff.u32(head.constData() + 4);
        return tiff;
    }

    // The entries of the first directory, as many as libtiff reads at most; none when they cannot be read.
    std::optional<QByteArray> firstDirectory() const {
        const int countSize = big_ ? 8 : 2;
        const QByteArray countBytes = file_.at(firstDirectory_, countSize);
        if (countBytes.size() < countSize) return std::nullopt;
        const Bytes count = big_ ? u64(countBytes.constData()) : u16(countBytes.constData());
        const Bytes bytes = std::min<Bytes>(count, 4096) * entrySize();
        QByteArray entries = file_.at(firstDirectory_ + countSize, bytes);
        if (entries.size() < bytes) return std::nullopt;
        return entries;
    }

    // The tags of the layout in the directory's entries; none when the value of one cannot be read. libtiff
    // reads a tag's first entry and passes over the entries that repeat it.
    std::optional<TiffTags> tags(const QByteArray& entries, Bytes height) const {
        TiffTags tags;
        tags.layout.rowsPerStrip = height;
        QSet<Bytes> seen;
        for (qsizetype at = 0; at < entries.size(); at += entrySize()) {
            const char* entry = entries.constData() + at;
            const Bytes tag = u16(entry);
            if (seen.contains(tag)) continue;
            seen.insert(tag);
            const std::optional<Values> values = valuesOf(entry);
            if (values && !take(tag, *values, tags)) return std::nullopt;
        }
        return tags;
    }

  private:
    // The values of an entry: its type's size, and where they lie (in the entry, or at the offset it holds).
    struct Values {
        int size = 0;
        Bytes count = 0, offset = 0;
        QByteArray inline_;
    };

    TiffFile(const FileBytes& file, bool little) : file_(file), little_(little) {}

    Bytes u16(const char* p) const {
        return little_ ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    }
    Bytes u32(const char* p) const {
        return little_ ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    }
    Bytes u64(const char* p) const {
        const quint64 v = little_ ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p);
        return v > quint64(Huge) ? Huge : Bytes(v);
    }
    // An offset or a count, of the size the file's form gives it.
    Bytes word(const char* p) const { return big_ ? u64(p) : u32(p); }
    Bytes number(int size, const char* p) const {
        switch (size) {
        case 1:
            return uchar(*p);
        case 2:
            return u16(p);
        case 4:
            return u32(p);
        default:
            return u64(p);
        }
    }
    int entrySize() const { return big_ ? 20 : 12; }

    // None for a type the layout is not told in.
    std::optional<Values> valuesOf(const char* entry) const {
        const int valueSize = big_ ? 8 : 4;
        Values v;
        v.size = typeSize(u16(entry + 2));
        if (v.size == 0) return std::nullopt;
        v.count = word(entry + 4);
        const char* value = entry + (big_ ? 12 : 8);
        if (product({v.count, v.size}) <= valueSize)
            v.inline_ = QByteArray(value, valueSize);
        else
            v.offset = word(value);
        return v;
    }

    // Takes the values of a tag of the layout; false when one it needs cannot be read.
    bool take(Bytes tag, const Values& v, TiffTags& tags) const {
        TiffLayout& layout = tags.layout;
        if (tag == 279 || tag == 325) { // StripByteCounts, TileByteCounts
            const std::optional<Bytes> most = largest(v);
            if (!most) return false;
            (tag == 279 ? tags.stripCounts : tags.tileCounts) = true;
            layout.largestRaw = std::max(layout.largestRaw, *most);
            layout.pieces = std::max(layout.pieces, v.count);
            return true;
        }
        // BitsPerSample (one a sample, the same for each in what Qt reads), Compression, SamplesPerPixel,
        // RowsPerStrip, TileWidth, TileLength: their first value.
        Bytes* const field = tag == 258   ? &layout.bitsPerSample
                             : tag == 259 ? &layout.compression
                             : tag == 277 ? &layout.samples
                             : tag == 278 ? &layout.rowsPerStrip
                             : tag == 322 ? &layout.tileWidth
                             : tag == 323 ? &layout.tileLength
                                          : nullptr;
        if (!field) return true;
        const std::optional<Bytes> value = first(v);
        if (!value) return false;
        *field = *value;
        return true;
    }

    std::optional<Bytes> first(const Values& v) const {
        if (v.count < 1) return std::nullopt;
        const QByteArray b = v.inline_.isEmpty() ? file_.at(v.offset, v.size) : v.inline_;
        if (b.size() < v.size) return std::nullopt;
        return number(v.size, b.constData());
    }

    // The largest of the values, read a part at a time; more values than any picture of the allowance has
    // pieces count as the file's size.
    std::optional<Bytes> largest(const Values& v) const {
        if (!v.inline_.isEmpty()) {
            Bytes most = 0;
            for (Bytes i = 0; i < v.count; ++i)
                most = std::max(most, number(v.size, v.inline_.constData() + i * v.size));
            return most;
        }
        if (v.count > (Bytes(1) << 22)) return file_.size();
        Bytes most = 0;
        constexpr Bytes Part = 8192;
        for (Bytes i = 0; i < v.count; i += Part) {
            const Bytes n = std::min(Part, v.count - i);
            const QByteArray b = file_.at(v.offset + i * v.size, n * v.size);
            if (b.size() < n * v.size) return std::nullopt;
            for (Bytes k = 0; k < n; ++k)
                most = std::max(most, number(v.size, b.constData() + k * v.size));
        }
        return most;
    }

    const FileBytes& file_;
    bool little_;
    bool big_ = false;
    Bytes firstDirectory_ = 0;
};

// The layout the tags tell, within the bounds libtiff keeps them to; none without the byte counts of its
// strips or tiles.
std::optional<TiffLayout> bounded(const TiffTags& tags, Bytes height) {
    if (!tags.stripCounts && !tags.tileCounts) return std::nullopt;
    TiffLayout layout = tags.layout;
    layout.bitsPerSample = std::max<Bytes>(1, layout.bitsPerSample);
    layout.samples = std::max<Bytes>(1, layout.samples);
    layout.rowsPerStrip = std::clamp<Bytes>(layout.rowsPerStrip, 1, std::max<Bytes>(1, height));
    layout.tiled = tags.tileCounts || (layout.tileWidth > 0 && layout.tileLength > 0);
    return layout;
}

// The first directory's layout, as libtiff reads it for Qt; none when it cannot be read.
std::optional<TiffLayout> tiffLayout(const FileBytes& file, Bytes height) {
    const std::optional<TiffFile> tiff = TiffFile::open(file);
    if (!tiff) return std::nullopt;
    const std::optional<QByteArray> entries = tiff->firstDirectory();
    if (!entries) return std::nullopt;
    const std::optional<TiffTags> tags = tiff->tags(*entries, height);
    if (!tags) return std::nullopt;
    return bounded(*tags, height);
}

// Qt reads a TIFF picture of 8 bits a channel (decoded at four bytes a pixel, with or without alpha) through
// libtiff's RGBA interface, which decodes a strip or tile at a time into a buffer of its own; the other
// depths are read a row at a time, a tiled one through a tile buffer of Qt's. libtiff holds a strip or tile as
// stored while it decodes it, but reads a single strip stored uncompressed in pieces.
PictureCost::Cost tiff(const FileBytes& file, QSize natural, QImage::Format announced, QSize shown) {
    const Bytes whole = wholeDecode(natural, bitsOf(announced), shown);
    const std::optional<TiffLayout> layout = tiffLayout(file, natural.height());
    if (!layout) return {PictureCost::Route::Whole, whole + file.size() + pictureBytes(natural, 32)};
    const TiffLayout& l = *layout;
    const bool rgba = announced == QImage::Format_RGB32 || announced == QImage::Format_ARGB32 ||
                      announced == QImage::Format_ARGB32_Premultiplied;
    const auto rowBytes = [&](Bytes width) { return (product({width, l.samples, l.bitsPerSample}) + 7) / 8; };
    Bytes extra = 0;
    if (l.tiled)
        extra = l.largestRaw + product({rowBytes(l.tileWidth), l.tileLength});
    else if (l.pieces > 1 || l.compression != 1)
        extra = l.largestRaw + (rgba ? product({rowBytes(natural.width()), l.rowsPerStrip}) : 0);
    return {PictureCost::Route::Whole, whole + extra};
}

// --- GIF ---

// What Qt's GIF reader decodes the first frame into: the logical screen (the frame's own extent in a
// dimension the screen gives as 0), and the part of the screen it copies aside when the frame is to be
// restored once shown.
struct GifLayout {
    QSize screen;
    QSize restored;
};

// The logical screen and the first frame, walked to through the blocks before it; none for a file that is no
// GIF file. A walk that does not reach the frame counts the screen as the header gives it (reported where it
// gives 0) and a copy of all of it aside.
std::optional<GifLayout> gifLayout(const FileBytes& file, QSize reported) {
    const QByteArray head = file.at(0, 13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a"))) return std::nullopt;
    const int screenWidth = qFromLittleEndian<quint16>(head.constData() + 6);
    const int screenHeight = qFromLittleEndian<quint16>(head.constData() + 8);
    const QSize whole(screenWidth > 0 ? screenWidth : reported.width(),
                      screenHeight > 0 ? screenHeight : reported.height());
    const GifLayout unreached{whole, whole};
    const uchar packed = uchar(head.at(10));
    Forward in(file, 13 + ((packed & 0x80) ? 3 * (2 << (packed & 7)) : 0));
    // Sub-blocks up to the empty one that ends them.
    const auto skipBlocks = [&in] {
        for (std::optional<uchar> n = in.next(); n; n = in.next()) {
            if (*n == 0) return true;
            in.skip(*n);
        }
        return false;
    };
    bool restore = false;
    for (std::optional<uchar> c = in.next(); c; c = in.next()) {
        if (*c == 0x2C) {
            const QByteArray d = in.next(8);
            if (d.size() < 8) return unreached;
            const int left = qFromLittleEndian<quint16>(d.constData());
            const int top = qFromLittleEndian<quint16>(d.constData() + 2);
            const int width = qFromLittleEndian<quint16>(d.constData() + 4);
            const int height = qFromLittleEndian<quint16>(d.constData() + 6);
            const QSize screen(screenWidth > 0 ? screenWidth : left + width,
                               screenHeight > 0 ? screenHeight : top + height);
            return GifLayout{screen, restore ? QSize(width, height).boundedTo(screen) : QSize()};
        }
        if (*c != 0x21) return unreached;
        const std::optional<uchar> label = in.next();
        if (label == 0xF9) { // graphic control: how the frame after it is disposed of
            const std::optional<uchar> n = in.next();
            const std::optional<uchar> disposal = n && *n > 0 ? in.next() : std::nullopt;
            if (!n || (*n > 0 && !disposal)) return unreached;
            // An empty block leaves the disposal as Qt's reader last read it: counted as restored.
            restore = !disposal || ((*disposal >> 2) & 7) == 3;
            if (*n > 0) in.skip(*n - 1);
        }
        if (!label || !skipBlocks()) return unreached;
    }
    return unreached;
}

// Qt's GIF reader decodes the first frame into a picture of the logical screen, whatever the frame's size,
// held by the reader and by the picture it gives.
QSize gifSize(const FileBytes& file, QSize reported) {
    const std::optional<GifLayout> layout = gifLayout(file, reported);
    return layout ? layout->screen : reported;
}

PictureCost::Cost gif(const FileBytes& file, QSize natural, QSize shown) {
    const std::optional<GifLayout> layout = gifLayout(file, natural);
    const QSize restored = layout ? layout->restored : natural;
    return {PictureCost::Route::Whole, wholeDecode(natural, 32, shown) + pictureBytes(restored, 32)};
}

// --- Icons (ICO, CUR) ---

// The picture an icon file's first entry holds: a PNG file, or a bitmap read at bits a pixel with a mask of
// one bit a pixel. Qt reads it at its own size, whatever size the entry declares.
struct IconPicture {
    bool png = false;
    Bytes stored = 0; // a PNG file's bytes, read into memory before it is decoded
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
    const Bytes stored = qFromLittleEndian<quint32>(d.constData() + 14);
    const Bytes offset = qFromLittleEndian<quint32>(d.constData() + 18);
    IconPicture icon;
    const QByteArray png = file.at(offset, 29);
    if (png.startsWith("\x89PNG\r\n\x1a\n")) {
        if (png.size() < 29) return std::nullopt;
        const quint32 width = qFromBigEndian<quint32>(png.constData() + 16);
        const quint32 height = qFromBigEndian<quint32>(png.constData() + 20);
        if (width > quint32(INT_MAX) || height > quint32(INT_MAX)) return std::nullopt;
        const int depth = uchar(png.at(24)), colourType = uchar(png.at(25));
        icon.png = true;
        icon.stored = std::min(stored, file.size() - offset);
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
    return format == "ico" || format == "cur" || format.isEmpty();
}

// A PNG file is decoded whole from a copy of its bytes; a bitmap is read at its depth, given its mask in a
// copy at four bytes a pixel.
PictureCost::Cost icon(const IconPicture& icon, QSize shown) {
    Bytes bytes = wholeDecode(icon.size, icon.bits, shown);
    if (icon.png)
        bytes += icon.stored;
    else
        bytes += pictureBytes(icon.size, 32) + pictureBytes(icon.size, 1);
    return {PictureCost::Route::Whole, bytes};
}

} // namespace

namespace PictureCost {

QSize decodedSize(int fd, std::int64_t size, const QByteArray& format, QSize reported) {
    const FileBytes file(fd, size);
    if (format == "gif") return gifSize(file, reported);
    if (iconFormat(format)) {
        if (const std::optional<IconPicture> picture = iconPicture(file)) return picture->size;
        return format.isEmpty() ? reported : QSize();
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
    if (format == "tiff" || format == "tif") return tiff(file, natural, announced, shown);
    if (format == "gif") return gif(file, natural, shown);
    if (iconFormat(format))
        if (const std::optional<IconPicture> picture = iconPicture(file)) return icon(*picture, shown);
    Bytes bytes = wholeDecode(natural, bitsOf(announced), shown);
    if (format == "webp" || format == "mng") bytes += pictureBytes(natural, 32);
    return {Route::Whole, bytes};
}

} // namespace PictureCost
