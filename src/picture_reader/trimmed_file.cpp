#include "picture_reader/trimmed_file.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The file as the image libraries are given it: its bytes, where parts that only make a library work or
// allocate without changing the picture are left out (see trimmed()).
class FileView : public QIODevice {
  public:
    struct Piece {
        qint64 at;     // in the view
        qint64 fileAt; // in the file; -1: bytes instead
        qint64 length;
        QByteArray bytes; // what the view holds there instead of the file's
    };
    FileView(int fd, std::vector<Piece> pieces, qint64 size)
        : fd_(fd), pieces_(std::move(pieces)), size_(size) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

  protected:
    qint64 readData(char* data, qint64 most) override {
        const qint64 start = pos();
        qint64 done = 0;
        while (done < most && start + done < size_) {
            const qint64 at = start + done;
            const auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                                [](qint64 a, const Piece& p) { return a < p.at; }) -
                               1;
            const qint64 in = at - piece->at;
            const qint64 n = std::min(most - done, piece->length - in);
            if (piece->fileAt < 0) {
                std::memcpy(data + done, piece->bytes.constData() + in, size_t(n));
            } else {
                const ssize_t got = ::pread(fd_, data + done, size_t(n), piece->fileAt + in);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return done > 0 ? done : -1;
                done += got;
                continue;
            }
            done += n;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    int fd_;
    std::vector<Piece> pieces_;
    qint64 size_;
};

qint64 fileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

QByteArray bytesAt(int fd, qint64 at, qint64 n) {
    QByteArray b(n, '\0');
    const ssize_t got = ::pread(fd, b.data(), size_t(n), at);
    b.truncate(got > 0 ? got : 0);
    return b;
}

// Chunks of a PNG file its library reads beside the critical ones (IHDR, PLTE, IDAT, IEND), the ones the
// picture is decoded with: transparency, gamma, chromaticities, colour space and profile, the pixels' size.
// Any other (texts, which libpng inflates as it reads the header, a file of a few megabytes making it inflate
// gigabytes; times, histograms, other programs' data) is left out, and so is each repetition of one kept. A
// critical chunk the library does not know is kept: it refuses the file, as it should.
bool pngKeeps(const QByteArray& type, std::set<QByteArray>& seen) {
    static const std::set<QByteArray> ancillary{"tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "pHYs"};
    if (type.size() == 4 && (type.at(0) & 0x20) == 0) return true; // critical
    return ancillary.count(type) && seen.insert(type).second;
}

std::optional<std::vector<FileView::Piece>> pngAsDecoded(int fd, qint64 size) {
    std::vector<FileView::Piece> pieces;
    std::set<QByteArray> seen;
    qint64 at = 8, keptFrom = 0;
    bool dropped = false;
    while (at + 12 <= size) {
        const QByteArray head = bytesAt(fd, at, 8);
        if (head.size() < 8) break;
        const qint64 length = qFromBigEndian<quint32>(head.constData());
        const QByteArray type = head.mid(4);
        const qint64 next = at + 12 + length;
        if (length > 0x7FFFFFFF || next > size) break;
        if (!pngKeeps(type, seen)) {
            if (at > keptFrom) pieces.push_back({0, keptFrom, at - keptFrom, {}});
            keptFrom = next;
            dropped = true;
        }
        at = next;
        if (type == "IEND") break;
    }
    if (!dropped) return std::nullopt;
    if (size > keptFrom) pieces.push_back({0, keptFrom, size - keptFrom, {}});
    // Each piece's place in the view follows the one before.
    qint64 placed = 0;
    for (FileView::Piece& p : pieces) {
        p.at = placed;
        placed += p.length;
    }
    return pieces;
}

// The tags of a TIFF file's directory that make its picture, as libtiff and Qt's reader decode it: its size,
// samples and their format, compression and its tables (JPEG, old-style JPEG), colour (photometric, palette,
// YCbCr, ink set, white point and primaries, the colour profile), strips and tiles, orientation and
// resolution. Every other (a private tag, a document's name, another program's data) is left out whatever
// its size, and so is each repetition of a tag kept: libtiff reads every tag's values as it opens the file,
// and a file of a few megabytes may give thousands of tags of megabytes each, all stored at one place.
bool tiffKeeps(int tag, std::set<int>& seen) {
    static const std::set<int> picture{
        254, 255, 256, 257, 258, 259, 262, 263, 266, 273, 274, 277, 278,   279,   282,   283,   284,
        296, 301, 317, 318, 319, 320, 322, 323, 324, 325, 332, 338, 339,   340,   341,   347,   512,
        513, 514, 515, 517, 518, 519, 520, 521, 529, 530, 531, 532, 32995, 32996, 32997, 32998, 34675,
    };
    return picture.count(tag) && seen.insert(tag).second;
}

// A TIFF file (classic or BigTIFF) whose first directory holds only the tags of its picture, told again in
// its place, shorter; the values the tags point to are read where they lie.
std::optional<std::vector<FileView::Piece>> tiffAsDecoded(int fd, qint64 size) {
    const QByteArray head = bytesAt(fd, 0, 16);
    if (head.size() < 8) return std::nullopt;
    const bool little = head.startsWith("II");
    if (!little && !head.startsWith("MM")) return std::nullopt;
    const auto u16 = [little](const char* p) -> quint64 {
        return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    };
    const auto u32 = [little](const char* p) -> quint64 {
        return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    };
    const auto u64 = [little](const char* p) -> quint64 {
        return little ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p);
    };
    // A classic file counts its entries in 16 bits and points in 32; BigTIFF (43) in 64 for both.
    const quint64 version = u16(head.constData() + 2);
    if (version != 42 && (version != 43 || head.size() < 16)) return std::nullopt;
    const bool big = version == 43;
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, nextBytes = big ? 8 : 4;
    const quint64 directory = big ? u64(head.constData() + 8) : u32(head.constData() + 4);
    if (directory >= quint64(size)) return std::nullopt;
    const QByteArray countField = bytesAt(fd, qint64(directory), countBytes);
    if (countField.size() < countBytes) return std::nullopt;
    const quint64 count = big ? u64(countField.constData()) : u16(countField.constData());
    if (count > quint64(size) / quint64(entryBytes)) return std::nullopt;
    const qint64 tableBytes = qint64(count) * entryBytes + nextBytes;
    const QByteArray entries = bytesAt(fd, qint64(directory) + countBytes, tableBytes);
    if (entries.size() < tableBytes) return std::nullopt;
    QByteArray kept;
    quint64 keptCount = 0;
    std::set<int> seen;
    for (quint64 i = 0; i < count; ++i) {
        const char* e = entries.constData() + i * entryBytes;
        if (!tiffKeeps(int(u16(e)), seen)) continue;
        kept += QByteArray(e, entryBytes);
        ++keptCount;
    }
    if (keptCount == count) return std::nullopt;
    QByteArray told(countBytes, '\0');
    if (big && little) qToLittleEndian(keptCount, told.data());
    if (big && !little) qToBigEndian(keptCount, told.data());
    if (!big && little) qToLittleEndian(quint16(keptCount), told.data());
    if (!big && !little) qToBigEndian(quint16(keptCount), told.data());
    told += kept + entries.right(nextBytes);
    const qint64 at = qint64(directory);
    std::vector<FileView::Piece> pieces{{0, 0, at, {}}, {at, -1, told.size(), told}};
    const qint64 after = at + told.size();
    if (size > after) pieces.push_back({after, after, size - after, {}});
    return pieces;
}

// The footer a TGA file of the format's second version ends with, the only one Qt's reader reads: a TGA file
// of the first version, as many programs still write it, ends without it.
const QByteArray TgaFooter = QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);

// A TGA file without the footer: given an empty one after its bytes, which tells of no extension, so that it
// reads as the same picture of the second version.
std::optional<std::vector<FileView::Piece>> tgaWithFooter(int fd, qint64 size) {
    if (size >= TgaFooter.size() && bytesAt(fd, size - 18, 18) == TgaFooter.right(18)) return std::nullopt;
    return std::vector<FileView::Piece>{{0, 0, size, {}}, {size, -1, TgaFooter.size(), TgaFooter}};
}

} // namespace

std::unique_ptr<QIODevice> trimmed(int fd, const QByteArray& format) {
    const qint64 size = fileSize(fd);
    std::optional<std::vector<FileView::Piece>> pieces;
    if (format == "png") pieces = pngAsDecoded(fd, size);
    if (format == "tiff") pieces = tiffAsDecoded(fd, size);
    if (format == "tga") pieces = tgaWithFooter(fd, size);
    if (!pieces) return nullptr;
    qint64 viewSize = 0;
    for (const FileView::Piece& p : *pieces)
        viewSize += p.length;
    auto view = std::make_unique<FileView>(fd, std::move(*pieces), viewSize);
    view->open(QIODevice::ReadOnly);
    return view;
}
