#pragma once

// Picture files small on disk that are large once decoded, made whole as their formats' writers make them:
// every row holds one pixel repeated, each distinct row is deflated once, on its own, and its deflated bytes
// are stored as often as the picture has such rows. A pixel is given as the bytes the format stores for it.
// Used by the tests and by the pictures benchmark.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>
#include <zlib.h>

namespace costly {

// A zlib stream of rows: each distinct row deflated once with a full flush (so that it refers to nothing
// before it), its deflated bytes repeated for each time it comes.
class Deflated {
  public:
    void add(const QByteArray& row, qint64 times = 1) {
        auto [it, fresh] = rows_.try_emplace(row);
        if (fresh) it->second = {deflated(row), adler32(adler32(0, Z_NULL, 0), bytes(row), uInt(row.size()))};
        for (qint64 i = 0; i < times; ++i) {
            body_ += it->second.deflated;
            adler_ = adler32_combine(adler_, it->second.adler, row.size());
        }
    }
    // The whole stream: header, the rows, an empty last block and the check of what it holds.
    QByteArray stream() const {
        char check[4];
        qToBigEndian(quint32(adler_), check);
        return QByteArray("\x78\xDA", 2) + body_ + QByteArray("\x03\x00", 2) + QByteArray(check, 4);
    }

  private:
    static const Bytef* bytes(const QByteArray& b) { return reinterpret_cast<const Bytef*>(b.constData()); }
    static QByteArray deflated(const QByteArray& row) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        QByteArray out(static_cast<qsizetype>(deflateBound(&z, uLong(row.size()))) + 64, '\0');
        z.next_in = const_cast<Bytef*>(bytes(row));
        z.avail_in = uInt(row.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.truncate(out.size() - z.avail_out);
        deflateEnd(&z);
        return out;
    }
    struct Row {
        QByteArray deflated;
        uLong adler;
    };
    std::map<QByteArray, Row> rows_;
    QByteArray body_;
    uLong adler_ = 1;
};

inline void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray readBack(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// A PNG chunk: length, type, data and its CRC.
inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    char length[4], check[4];
    qToBigEndian(quint32(data.size()), length);
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
                 check);
    return QByteArray(length, 4) + typed + QByteArray(check, 4);
}

// A PNG file of w x h pixels, each stored as pixel (bytes at depth bits a channel, most significant first),
// of the colour type given (2 RGB, 3 palette, 4 grey and alpha, 6 RGBA ...), with palette as its PLTE, and
// interlaced (Adam7) when asked.
inline QString png(const QString& path, quint32 w, quint32 h, int depth, int colourType,
                   const QByteArray& pixel, bool interlaced = false, const QByteArray& palette = {}) {
    QByteArray header(13, '\0');
    qToBigEndian(w, header.data());
    qToBigEndian(h, header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    header[12] = interlaced ? 1 : 0;
    // Rows of the whole picture, or of each pass of the interlacing: x, y, then the steps across and down.
    struct Pass {
        quint32 x, y, dx, dy;
    };
    const std::vector<Pass> passes =
        interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
    Deflated data;
    for (const Pass& p : passes) {
        const quint32 width = w > p.x ? (w - p.x + p.dx - 1) / p.dx : 0;
        const quint32 height = h > p.y ? (h - p.y + p.dy - 1) / p.dy : 0;
        if (width == 0 || height == 0) continue;
        data.add(QByteArray(1, '\0') + pixel.repeated(width), height); // each row unfiltered
    }
    QByteArray file = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    if (!palette.isEmpty()) file += pngChunk("PLTE", palette);
    write(path, file + pngChunk("IDAT", data.stream()) + pngChunk("IEND", {}));
    return path;
}

// A little-endian TIFF file of w x h pixels of samples samples (RGB from three on, grey below) of bits bits
// each, of sampleFormat (1 unsigned, 3 floating point), the last an alpha sample of the kind extraSample
// names (1 associated, 2 unassociated) when there are two or four, each pixel stored as pixel; in strips of
// rowsPerStrip rows, deflated or not, the strips of as many rows stored once.
inline QString tiff(const QString& path, quint32 w, quint32 h, int samples, int bits, int sampleFormat,
                    int extraSample, const QByteArray& pixel, quint32 rowsPerStrip, bool deflate = true) {
    const quint32 strips = (h + rowsPerStrip - 1) / rowsPerStrip;
    const QByteArray row = pixel.repeated(w);
    const auto strip = [&](quint32 rows) {
        if (!deflate) return row.repeated(rows);
        Deflated d;
        d.add(row, rows);
        return d.stream();
    };
    const QByteArray full = strip(rowsPerStrip);
    const QByteArray last = h % rowsPerStrip ? strip(h % rowsPerStrip) : QByteArray();
    QByteArray file("II*\0\0\0\0\0", 8);
    const auto here = [&] { return quint32(file.size()); };
    const auto u16 = [](quint32 v) {
        char b[2];
        qToLittleEndian(quint16(v), b);
        return QByteArray(b, 2);
    };
    const auto u32 = [](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        return QByteArray(b, 4);
    };
    const quint32 fullAt = here();
    file += full;
    const quint32 lastAt = here();
    file += last;
    std::vector<quint32> offsets(strips, fullAt), counts(strips, quint32(full.size()));
    if (!last.isEmpty()) {
        offsets.back() = lastAt;
        counts.back() = quint32(last.size());
    }
    // An entry's values: inline when they fit in four bytes, else where they are written.
    struct Entry {
        quint16 tag, type;
        QByteArray values;
        quint32 count;
    };
    std::vector<Entry> entries;
    const auto add = [&](quint16 tag, quint16 type, const std::vector<quint32>& v) {
        QByteArray b;
        for (quint32 x : v)
            b += type == 3 ? u16(x) : u32(x);
        entries.push_back({tag, type, b, quint32(v.size())});
    };
    const auto shorts = [&](quint16 tag, const std::vector<quint32>& v) { add(tag, 3, v); };
    const auto longs = [&](quint16 tag, const std::vector<quint32>& v) { add(tag, 4, v); };
    longs(256, {w});
    longs(257, {h});
    shorts(258, std::vector<quint32>(size_t(samples), quint32(bits)));
    shorts(259, {deflate ? 8u : 1u});
    shorts(262, {samples >= 3 ? 2u : 1u});
    longs(273, offsets);
    shorts(277, {quint32(samples)});
    longs(278, {rowsPerStrip});
    longs(279, counts);
    shorts(284, {1});
    if (samples == 2 || samples == 4) shorts(338, {quint32(extraSample)});
    shorts(339, std::vector<quint32>(size_t(samples), quint32(sampleFormat)));
    std::vector<quint32> at(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].values.size() <= 4) continue;
        if (file.size() % 2) file += '\0';
        at[i] = here();
        file += entries[i].values;
    }
    if (file.size() % 2) file += '\0';
    const quint32 directory = here();
    file += u16(quint32(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        file += u16(e.tag) + u16(e.type) + u32(e.count);
        file += e.values.size() <= 4 ? e.values.leftJustified(4, '\0') : u32(at[i]);
    }
    file += u32(0);
    qToLittleEndian(directory, file.data() + 4);
    write(path, file);
    return path;
}

// A progressive JPEG file that declares w x h pixels, its three components sampled alike: a small
// picture's file with its frame header changed. libjpeg decodes what its scans hold and fills the rest.
inline QString progressiveJpeg(const QString& path, quint16 w, quint16 h) {
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(small)) qFatal("cannot write a JPEG picture");
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC2", 2));
    if (frame < 0 || uchar(bytes.at(frame + 9)) != 3) qFatal("no progressive frame of three components");
    qToBigEndian(h, bytes.data() + frame + 5);
    qToBigEndian(w, bytes.data() + frame + 7);
    for (int c = 0; c < 3; ++c)
        bytes[frame + 10 + 3 * c + 1] = 0x11;
    write(path, bytes);
    return path;
}

// A baseline JPEG file of w x h pixels of dark cyan, sampled as cameras sample (luma 2 x 2, chroma once a 16
// x 16 block), written without its pixels ever being held: with a quantisation of 1 and Huffman tables made
// for it, each block after the first holds a DC difference of 0 and an end of block, two bits of 0 each, so
// that the file is some 1.5 bits for each 16 x 16 block of the picture. Its scan cut after the first block,
// the file is a few hundred bytes whatever its size: a reader takes what is missing as blocks of 0, grey.
inline QString baselineJpeg(const QString& path, quint16 w, quint16 h, bool cut = false) {
    const auto u16 = [](int v) { return QByteArray(1, char(v >> 8)) + char(v & 0xFF); };
    const auto segment = [&](int marker, const QByteArray& data) {
        return QByteArray(1, '\xFF') + char(marker) + u16(int(data.size()) + 2) + data;
    };
    QByteArray file("\xFF\xD8", 2);
    file += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
    file += segment(0xC0, QByteArray(1, 8) + u16(h) + u16(w) +
                              QByteArray("\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00", 10));
    // DC: category 0 is "0", categories 8, 9 and 10 "100", "101" and "110"; AC: only the end of block, "0".
    QByteArray dcBits(16, '\0'), acBits(16, '\0');
    dcBits[0] = 1;
    dcBits[2] = 3;
    acBits[0] = 1;
    file += segment(0xC4, QByteArray(1, '\x00') + dcBits + QByteArray("\x00\x08\x09\x0A", 4));
    file += segment(0xC4, QByteArray(1, '\x10') + acBits + QByteArray(1, '\0'));
    file += segment(0xDA, QByteArray("\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00", 10));
    // Dark cyan in YCbCr is 90, 150, 64: DC coefficients of 8 x (value - 128).
    std::vector<bool> first;
    const auto put = [&first](quint32 value, int bits) {
        for (int b = bits - 1; b >= 0; --b)
            first.push_back((value >> b) & 1);
    };
    const auto block = [&](int dc, quint32 code) {
        if (dc == 0) {
            put(0, 1);
        } else {
            int category = 0;
            while ((1 << category) <= std::abs(dc))
                ++category;
            put(code, 3);
            put(quint32(dc > 0 ? dc : dc + (1 << category) - 1), category);
        }
        put(0, 1); // end of block
    };
    block(-304, 0b101); // luma: category 9
    for (int i = 0; i < 3; ++i)
        block(0, 0);
    block(176, 0b100);  // blue difference: category 8
    block(-512, 0b110); // red difference: category 10
    const qint64 blocks = qint64((w + 15) / 16) * ((h + 15) / 16);
    const qint64 bits = qint64(first.size()) + (cut ? 0 : (blocks - 1) * 12);
    QByteArray scan((bits + 7) / 8, '\0');
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i]) scan[qsizetype(i / 8)] = char(scan[qsizetype(i / 8)] | (0x80 >> (i % 8)));
    if (bits % 8) scan[scan.size() - 1] = char(scan[scan.size() - 1] | (0xFF >> (bits % 8))); // padded with 1
    // A byte 0xFF of the scan is followed by a 0 (only the first block's bits can make one).
    for (qsizetype i = 0; i < std::min<qsizetype>(scan.size(), 16); ++i)
        if (uchar(scan[i]) == 0xFF) scan.insert(++i, '\0');
    write(path, file + scan + QByteArray("\xFF\xD9", 2));
    return path;
}

// Values as a format stores them, least significant byte first or most.
template <typename T> QByteArray stored(std::initializer_list<T> values, bool leastFirst) {
    QByteArray b;
    for (T v : values) {
        char bytes[sizeof(T)];
        if (leastFirst)
            qToLittleEndian(v, bytes);
        else
            qToBigEndian(v, bytes);
        b += QByteArray(bytes, sizeof(T));
    }
    return b;
}
// Pixels as the formats store them: 32-bit floats in a TIFF file "II", 16-bit channels in PNG.
inline QByteArray floats(std::initializer_list<float> values) {
    return stored(values, true);
}
inline QByteArray channels16(std::initializer_list<quint16> values) {
    return stored(values, false);
}

// The two kinds of picture found taking gigabytes once decoded, opaque dark cyan: a TIFF file of some 20 KB
// declaring side x side pixels of four 32-bit floats with an unassociated alpha (1.6 GB decoded at 10000 a
// side), and a PNG file of some 800 KB of side x side pixels of 16 bits a channel with alpha (800 MB).
inline QString floatTiff(const QString& path, quint32 side = 10000) {
    return tiff(path, side, side, 4, 32, 3, 2, floats({0, 0.5f, 0.5f, 1}), 100);
}
inline QString deepPng(const QString& path, quint32 side = 10000) {
    return png(path, side, side, 16, 6, channels16({0, 0x8080, 0x8080, 0xFFFF}));
}

// Files whose headers tell less than their decode holds, or tell it in a way a careless reader refuses:

// A GIF file of one w x h frame of opaque dark cyan on a logical screen of screenW x screenH (35 bytes for
// one pixel): the screen is what is decoded. A comment of some commentBytes comes before the frame when
// asked.
inline QString gifOnScreen(const QString& path, quint16 screenW, quint16 screenH, quint16 w = 1,
                           quint16 h = 1, qint64 commentBytes = 0) {
    QByteArray b("GIF89a");
    b += stored<quint16>({screenW, screenH}, true) + QByteArray("\x80\x00\x00", 3);
    b += QByteArray("\x00\x80\x80\x00\x80\x80", 6); // two colours, both dark cyan
    if (commentBytes > 0) {
        b += QByteArray("\x21\xFE", 2);
        b += (QByteArray(1, char(255)) + QByteArray(255, 'c')).repeated((commentBytes + 254) / 255);
        b += QByteArray(1, '\0');
    }
    b += QByteArray("\x2C", 1) + stored<quint16>({0, 0, w, h}, true) + QByteArray(1, '\0');
    // LZW codes of two bits a pixel: clear, then colour 0 for every pixel (each code alone), then end.
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 code, int size) {
        bits |= code << count;
        count += size;
        while (count >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // Codes are 3 bits wide until the table reaches 8 entries: a clear every two pixels keeps them so.
    const qint64 pixels = qint64(w) * h;
    for (qint64 i = 0; i < pixels; i += 2) {
        put(4, 3);
        for (qint64 k = i; k < std::min(pixels, i + 2); ++k)
            put(0, 3);
    }
    put(5, 3);
    if (count) codes += char(bits & 0xFF);
    b += QByteArray(1, '\x02');
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        b += char(block.size()) + block;
    }
    write(path, b + QByteArray("\x00\x3B", 2));
    return path;
}

// An icon file (type 1, ICO; 2, CUR) whose one entry declares 16 x 16 pixels and holds the PNG file at png.
inline QString iconHolding(const QString& path, const QString& png, quint16 type = 1) {
    const QByteArray picture = readBack(png);
    const QByteArray entry = QByteArray("\x10\x10\x00\x00", 4) + stored<quint16>({1, 32}, true) +
                             stored<quint32>({quint32(picture.size()), 22}, true);
    write(path, stored<quint16>({0, type, 1}, true) + entry + picture);
    return path;
}

// A BMP file of w x h pixels of dark cyan at 24 bits, stored top-down (a negative height).
inline QString topDownBmp(const QString& path, qint32 w, qint32 h) {
    const quint32 line = (quint32(w) * 3 + 3) / 4 * 4;
    QByteArray b = QByteArray("BM", 2) + stored<quint32>({54 + line * quint32(h), 0, 54, 40}, true) +
                   stored<qint32>({w, -h}, true) + stored<quint16>({1, 24}, true) +
                   stored<quint32>({0, line * quint32(h), 2835, 2835, 0, 0}, true);
    const QByteArray row = QByteArray("\x80\x80\x00", 3).repeated(w).leftJustified(line, '\0');
    write(path, b + row.repeated(h));
    return path;
}

// A JPEG file of w x h pixels of dark cyan with two stray bytes after its start marker (libjpeg warns of them
// and decodes it).
inline QString jpegWithStrayBytes(const QString& path, int w, int h) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "jpeg")) qFatal("cannot write a JPEG picture");
    write(path, bytes.insert(2, QByteArray("\x00\x00", 2)));
    return path;
}

// A TIFF file of w x h pixels of dark cyan at 8 bits a channel in one strip, written at path and read back:
// its bytes, and the entries of its first directory.
inline std::pair<QByteArray, QByteArray> plainTiff(const QString& path, quint32 w, quint32 h) {
    QByteArray file = readBack(tiff(path, w, h, 3, 8, 1, 0, QByteArray("\x00\x80\x80", 3), h, false));
    const quint32 directory = qFromLittleEndian<quint32>(file.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(file.constData() + directory);
    QByteArray table = file.mid(directory + 2, entries * 12);
    return {std::move(file), std::move(table)};
}

// A TIFF file of w x h pixels at 8 bits a channel in one strip whose StripByteCounts entry is repeated until
// its directory holds the 4,096 entries libtiff reads at most, each repetition of count values (libtiff reads
// the first entry and warns of the rest).
inline QString tiffRepeatingItsCounts(const QString& path, quint32 w, quint32 h, quint32 count) {
    auto [file, table] = plainTiff(path, w, h);
    const auto entries = quint16(table.size() / 12);
    const int repeats = 4096 - entries;
    // The repeated values, stored once as SHORTs, after the picture.
    const quint32 valuesAt = quint32(file.size());
    file += QByteArray(qsizetype(count) * 2, '\x01');
    QByteArray repeated;
    for (int i = 0; i < repeats; ++i)
        repeated += stored<quint16>({279, 3}, true) + stored<quint32>({count, valuesAt}, true);
    for (quint16 e = 0; e < entries; ++e) {
        if (qFromLittleEndian<quint16>(table.constData() + e * 12) != 279) continue;
        table.insert((e + 1) * 12, repeated);
        break;
    }
    const quint32 newDirectory = quint32(file.size());
    file +=
        stored<quint16>({quint16(std::min(65535, entries + repeats))}, true) + table + QByteArray(4, '\0');
    qToLittleEndian(newDirectory, file.data() + 4);
    write(path, file);
    return path;
}

// Files whose headers make an image library work or allocate far past what the picture needs:

// A TIFF file of w x h pixels of dark cyan whose first directory also holds tags private tags, each of
// tagBytes bytes, all stored at one offset (the file holds them once): libtiff reads every tag's values as
// the file is opened.
inline QString tiffWithPrivateTags(const QString& path, quint32 w, quint32 h, int tags, quint32 tagBytes) {
    auto [file, table] = plainTiff(path, w, h);
    const auto entries = quint16(table.size() / 12);
    const quint32 valuesAt = quint32(file.size());
    file += QByteArray(qsizetype(tagBytes), '\x01');
    // Private tags come after every tag of the picture (tags are sorted), as UNDEFINED bytes.
    for (int i = 0; i < tags; ++i)
        table += stored<quint16>({quint16(65535 - tags + i), 7}, true) +
                 stored<quint32>({tagBytes, valuesAt}, true);
    const quint32 newDirectory = quint32(file.size());
    file += stored<quint16>({quint16(entries + tags)}, true) + table + QByteArray(4, '\0');
    qToLittleEndian(newDirectory, file.data() + 4);
    write(path, file);
    return path;
}

// A PNG file of w x h pixels of dark cyan at 8 bits a channel whose header is followed by chunks compressed
// text chunks, each inflating to textBytes bytes: libpng inflates each as the header is read.
inline QString pngWithTexts(const QString& path, quint32 w, quint32 h, int chunks, qint64 textBytes) {
    QByteArray file = readBack(png(path, w, h, 8, 2, QByteArray("\x00\x80\x80", 3)));
    Deflated text;
    const QByteArray block(1 << 16, 'a');
    text.add(block, textBytes >> 16);
    const QByteArray chunk = pngChunk("zTXt", QByteArray("Comment\0\0", 9) + text.stream());
    // After the signature and IHDR (8 + 25 bytes).
    write(path, file.left(33) + chunk.repeated(chunks) + file.mid(33));
    return path;
}

// A PNG file of w x h pixels of dark cyan at 8 bits a channel whose header is followed by chunks of other
// programs' kinds, chunks times: a time of the wrong length (libpng warns of each) and a private chunk.
inline QString pngWithChunksOfOthers(const QString& path, quint32 w, quint32 h, int chunks) {
    QByteArray file = readBack(png(path, w, h, 8, 2, QByteArray("\x00\x80\x80", 3)));
    const QByteArray others = pngChunk("tIME", QByteArray(3, '\x01')) + pngChunk("prVt", QByteArray(64, 'p'));
    write(path, file.left(33) + others.repeated(chunks) + file.mid(33));
    return path;
}

} // namespace costly
