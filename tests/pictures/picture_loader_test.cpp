// The picture loader: a picture fitted to its box with its proportions kept, and what is not a picture.
#include "pictures/picture_file.h"
#include "pictures/picture_loader.h"
#include "platform/controls.h"
#include "support/costly_pictures.h"
#include "support/hang_watch.h"
#include "support/peak_checks.h"
#include "support/picture_readers.h"
#include "support/picture_reads.h"
#include "support/picture_seams.h"
#include "support/turned_photos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

namespace {

class PictureLoaderTest : public ::testing::Test {
  protected:
    QString picture(int widthPx, int heightPx, const char* format = "PNG") {
        const QString path =
            QDir(folder.path()).filePath(QStringLiteral("p%1x%2.%3").arg(widthPx).arg(heightPx).arg(format));
        QImage image(widthPx, heightPx, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    QTemporaryDir folder;
};

struct FitCase {
    int widthPx, heightPx, box;
    double width, height;
};

// The fit of a picture whose smaller side, in twips, times the box's side passes 32 bits (over some 47,700
// pixels): reckoned in 64 bits, as for any other picture; an empty picture has none.
TEST(FitPicture, IsReckonedIn64Bits) {
    const struct Case {
        QSize natural;
        int box;
        std::optional<QSizeF> fitted;
    } cases[] = {
        {{65500, 65500}, 3060, QSizeF(3060, 3060)},
        {{65500, 50000}, 3060, QSizeF(3060, 3060 * 50000 / 65500.0)},
        {{50000, 65500}, 3000, QSizeF(3000 * 50000 / 65500.0, 3000)},
        {{0, 65500}, 3000, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(k.natural.width()).arg(k.natural.height()).toStdString());
        const std::optional<QSizeF> fitted = fitPicture(k.natural, k.box, k.box);
        ASSERT_EQ(fitted.has_value(), k.fitted.has_value());
        if (!fitted) continue;
        EXPECT_NEAR(fitted->width(), k.fitted->width(), 0.001);
        EXPECT_NEAR(fitted->height(), k.fitted->height(), 0.001);
    }
}

TEST_F(PictureLoaderTest, FitsTheBoxKeepingProportions) {
    const FitCase cases[] = {
        {300, 200, 3000, 3000, 2000}, // 4500 x 3000 twips
        {100, 150, 3000, 2000, 3000}, // 1500 x 2250
        {120, 120, 3000, 3000, 3000}, // square: the width branch
        {50, 40, 3000, 3000, 2400},   // small pictures grow
        {101, 100, 3000, 3000, 3000 * 1500.0 / 1515.0},
        {100, 101, 3000, 3000 * 1500.0 / 1515.0, 3000},
        {40, 40, 285, 285, 285}, // a list thumbnail at zoom 1
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.widthPx).arg(c.heightPx).toStdString());
        PictureBox box;
        box.setVisible(true);
        QString name = picture(c.widthPx, c.heightPx, c.widthPx == 50 ? "BMP" : "PNG");
        const QString kept = name;
        CargaImagen(box, name, c.box, c.box);
        EXPECT_EQ(name, kept);
        EXPECT_TRUE(box.isHidden());
        EXPECT_TRUE(box.Stretch);
        EXPECT_FLOAT_EQ(box.WidthTw, c.width);
        EXPECT_FLOAT_EQ(box.HeightTw, c.height);
        EXPECT_FALSE(box.picture().isNull());
    }
}

// The picture at path as a window shows it, with the size the program reports as its own and the size it was
// fitted by; a null picture when it is refused.
struct Shown {
    QImage picture;
    QSizeF box;
    QSize natural, fittedBy;
};
Shown shownInABox(const QString& path) {
    Shown shown;
    PictureBox box;
    QString name = path;
    CargaImagen(box, name, 3000, 3000);
    if (name.isEmpty()) return shown;
    shown.picture = box.picture();
    shown.box = QSizeF(box.WidthTw, box.HeightTw);
    const auto read = PictureFile::read(path, [&](QSize natural) {
        shown.fittedBy = natural;
        return QSize(200, 200);
    });
    if (read) shown.natural = read->natural;
    return shown;
}

// A photograph is shown turned as its file says (its EXIF orientation, each of the eight): a picture of 400 x
// 100 upright, stored as the sensor saw it (100 x 400 for a quarter turn), is fitted by 400 x 100 into its
// box as 3000 x 750 twips, decoded at 200 x 50 and shown upright, and the program reports its own size as 400
// x 100: a JPEG picture (reduced as it decodes), TIFF pictures (decoded whole, then reduced; in colour, which
// libtiff reads for Qt as the file is stored, and in grey, which Qt reads itself). A PNG or WebP file's
// orientation (an eXIf or EXIF chunk) turns the picture as Qt's reader of the format tells it; Qt's readers
// here tell none, and the picture is shown as stored.
TEST_F(PictureLoaderTest, APhotographIsShownTurnedAsItsFileSays) {
    struct Format {
        const char* suffix;
        std::function<QString(const QString&, const QImage&, int)> make;
        bool turned; // whatever Qt's reader tells
        QImage::Format pixels = QImage::Format_RGB32;
    };
    const Format formats[] = {
        {"jpg", [](const QString& path, const QImage& shown, int o) { return photos::jpeg(path, shown, o); },
         true},
        {"tif", photos::tiff, true},
        {"grey.tif", photos::tiff, true, QImage::Format_Grayscale8},
        {"png", photos::png, false},
        {"webp", photos::webp, false}};
    for (const Format& f : formats)
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const QImage upright = photos::upright().convertToFormat(f.pixels);
            const QString path =
                f.make(QStringLiteral("%1/o%2.%3").arg(folder.path()).arg(orientation).arg(f.suffix), upright,
                       orientation);
            SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
            const bool told = QImageReader(path).transformation() != QImageIOHandler::TransformationNone;
            const QImage meant = f.turned || told ? upright : photos::stored(upright, orientation);
            const bool wide = meant.width() > meant.height();
            const Shown shown = shownInABox(path);
            EXPECT_EQ(shown.box, wide ? QSizeF(3000, 750) : QSizeF(750, 3000));
            EXPECT_EQ(shown.picture.size(), wide ? QSize(200, 50) : QSize(50, 200));
            EXPECT_EQ(shown.fittedBy, meant.size());
            EXPECT_EQ(shown.natural, meant.size());
            photos::expectShows(shown.picture, meant);
        }
}

// An orientation that is none (0, 9, 65535), or an entry that lies (of another type than a 16-bit number, of
// two values, in a directory past the end of its block, cut short, in a byte order that is none), is no turn:
// the photograph is shown as stored, fitted by its own size.
TEST_F(PictureLoaderTest, AnOrientationThatLiesIsNoTurn) {
    const QImage upright = photos::upright();
    struct Case {
        const char* name;
        QByteArray exif;
    };
    const QByteArray six = photos::orientationExif(6);
    const Case cases[] = {
        {"orientation 0", photos::orientationExif(0)},
        {"orientation 9", photos::orientationExif(9)},
        {"orientation 65535", photos::orientationExif(65535)},
        {"orientation 6 as a 32-bit number", photos::orientationExif(6, 4)},
        {"orientation 6 of two values", photos::orientationExif(6, 3, 2)},
        {"orientation 6 in a directory past the block", photos::orientationExif(6, 3, 1, 4096)},
        {"orientation 6 cut short in its entry", six.left(14)},
        {"orientation 6 in no byte order", "XX" + six.mid(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = shownInABox(photos::jpeg(folder.path() + "/lies.jpg", upright, 1, c.exif));
        EXPECT_EQ(shown.box, QSizeF(3000, 750));
        EXPECT_EQ(shown.picture.size(), QSize(200, 50));
        EXPECT_EQ(shown.fittedBy, QSize(400, 100));
        EXPECT_EQ(shown.natural, QSize(400, 100));
        photos::expectShows(shown.picture, upright);
    }
}

TEST_F(PictureLoaderTest, WhatIsNotAPictureEmptiesTheName) {
    const QString fake = QDir(folder.path()).filePath("notes.jpg");
    QFile f(fake);
    f.open(QIODevice::WriteOnly);
    f.write("just text, not a picture");
    f.close();
    for (QString name : {fake, QString(), QDir(folder.path()).filePath("missing.bmp")}) {
        PictureBox box;
        box.setVisible(true);
        CargaImagen(box, name, 3000, 3000);
        EXPECT_EQ(name, "");
        EXPECT_TRUE(box.isHidden());
        EXPECT_TRUE(box.Stretch);
    }
}

// No picture makes the process hold 512 MB more while it is read, nor its reader 600 MB. One whose decode
// would hold more than the allowance is refused from its header, before any pixel is decoded, as a picture
// that cannot be loaded: the kinds Qt decodes whole at their own size and depth (floats, 16 bits a channel, a
// palette at four bytes a pixel once reduced). One whose image library holds more than the picture is refused
// by the reader's limit as it decodes: a progressive JPEG picture (whose every coefficient libjpeg keeps),
// and a TIFF picture whose single deflated strip libtiff holds decoded beside the picture. Pictures within
// the allowance decode whole, are narrowed to 8 bits a channel where they lie and are shown reduced, at their
// colour: a float picture with an unassociated alpha (which Qt's own reduction copies whole to premultiply),
// an interlaced PNG picture (which Qt's PNG reader cannot reduce row by row, and copies whole to reduce),
// and the largest picture of 8 bits a channel the program reads.
TEST_F(PictureLoaderTest, NoPictureHoldsMoreThanItsAllowanceWhileItIsRead) {
    const QString dir = folder.path() + "/";
    const QByteArray cyan8("\x00\x80\x80\xFF", 4);
    const QByteArray cyanPalette("\x00\x80\x80", 3);
    struct Case {
        const char* name;
        std::function<QString()> make;
        bool loads;
        bool decoded = loads; // refused as it decoded
    };
    const Case cases[] = {
        {"TIFF of 10000 x 10000 floats", [&] { return costly::floatTiff(dir + "floats.tif"); }, false},
        {"PNG of 10000 x 10000 at 16 bits a channel", [&] { return costly::deepPng(dir + "deep.png"); },
         false},
        {"PNG of 10000 x 10000 with a palette",
         [&] {
             return costly::png(dir + "palette.png", 10000, 10000, 8, 3, QByteArray(1, '\0'), false,
                                cyanPalette);
         },
         false},
        {"progressive JPEG of 10000 x 10000",
         [&] { return costly::progressiveJpeg(dir + "progressive.jpg", 10000, 10000); }, false, true},
        {"TIFF of 10000 x 10000 at 8 bits a channel in one deflated strip",
         [&] { return costly::tiff(dir + "strip.tif", 10000, 10000, 3, 8, 1, 0, cyan8.left(3), 10000); },
         false, true},
        {"TIFF of 5000 x 5000 floats", [&] { return costly::floatTiff(dir + "floats5000.tif", 5000); }, true},
        {"interlaced PNG of 9000 x 9000 at 8 bits a channel",
         [&] { return costly::png(dir + "interlaced.png", 9000, 9000, 8, 6, cyan8, true); }, true},
        {"TIFF of 10000 x 10000 at 8 bits a channel in strips",
         [&] { return costly::tiff(dir + "strips.tif", 10000, 10000, 4, 8, 1, 2, cyan8, 64); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        PictureReads reads;
        PeakMemory peak;
        PictureBox box;
        QString name = path;
        CargaImagen(box, name, 3000, 3000);
        expectPeakBelow(peak, 512'000'000);
        EXPECT_LT(readers::mostHeld(), 600'000'000);
        EXPECT_TRUE(reads.read(path));
        EXPECT_EQ(reads.decoded(path), c.decoded);
        EXPECT_EQ(name.toStdString(), c.loads ? path.toStdString() : "");
        if (!c.loads) continue;
        const QImage shown = box.picture();
        EXPECT_EQ(shown.size(), QSize(200, 200));
        EXPECT_LE(shown.depth(), 32);
        EXPECT_EQ(shown.pixelColor(100, 100).rgb(), QColor(Qt::darkCyan).rgb());
    }
}

// The bytes this process has read from files so far (every thread's), as the kernel counts them.
qint64 bytesRead() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A picture's cost is what its decode holds, whatever its header says of a frame or an entry: a GIF picture
// of one pixel on a logical screen of 10000 x 10000 (35 bytes) and an icon whose entry declares 16 x 16 and
// holds a PNG picture of 10000 x 10000 are shown at the size of what they decode, and are refused where that
// is past the allowance. Pictures the image library reads are shown: a BMP picture stored top-down, a JPEG
// picture with stray bytes after its start marker, a TIFF picture whose StripByteCounts entry of 4,194,304
// values is repeated some 4,000 times (its cost reckoned without reading the repetitions). A baseline JPEG
// picture of more than MaxPixels pixels is shown, as it makes only the pixels it is reduced to as it decodes
// (a camera's, one as wide as the format's library reads), but not a progressive one, whose decode makes
// every pixel. None holds more than 600 MB while it is read, and the image library's allocation limit is as
// it was after them.
TEST_F(PictureLoaderTest, PicturesAreSizedAsTheyDecode) {
    const QString dir = folder.path() + "/";
    const QByteArray cyan8("\x00\x80\x80\xFF", 4);
    const QString bigPng = costly::png(dir + "big.png", 10000, 10000, 8, 6, cyan8);
    const QString deepPng = costly::deepPng(dir + "deep.png");
    const int limit = QImageReader::allocationLimit();
    struct Case {
        const char* name;
        std::function<QString()> make;
        QSize shown;                         // empty: refused
        QColor middle = QColor(0, 128, 128); // dark cyan
    };
    const Case cases[] = {
        {"GIF of one pixel on a screen of 10000 x 10000",
         [&] { return costly::gifOnScreen(dir + "screen.gif", 10000, 10000); }, QSize(200, 200)},
        {"GIF of 3 x 2 pixels on a screen of 600 x 300",
         [&] { return costly::gifOnScreen(dir + "small.gif", 600, 300, 3, 2); }, QSize(200, 100)},
        {"GIF of one pixel on a screen of 5000 x 5000 after a comment of 20 MB",
         [&] { return costly::gifOnScreen(dir + "comment.gif", 5000, 5000, 1, 1, 20 << 20); },
         QSize(200, 200)},
        {"GIF of one pixel on a screen of 11000 x 11000",
         [&] { return costly::gifOnScreen(dir + "over.gif", 11000, 11000); }, QSize()},
        {"ICO holding a PNG picture of 10000 x 10000",
         [&] { return costly::iconHolding(dir + "big.ico", bigPng, 1); }, QSize(200, 200)},
        {"CUR holding a PNG picture of 10000 x 10000",
         [&] { return costly::iconHolding(dir + "big.cur", bigPng, 2); }, QSize(200, 200)},
        {"ICO holding a PNG picture of 10000 x 10000 at 16 bits a channel",
         [&] { return costly::iconHolding(dir + "deep.ico", deepPng, 1); }, QSize()},
        {"BMP of 300 x 200 stored top-down", [&] { return costly::topDownBmp(dir + "down.bmp", 300, 200); },
         QSize(200, 134)},
        {"JPEG of 8000 x 8000 with stray bytes after its start marker",
         [&] { return costly::jpegWithStrayBytes(dir + "stray.jpg", 8000, 8000); }, QSize(200, 200)},
        {"TIFF repeating its StripByteCounts of 4,194,304 values to fill its directory",
         [&] { return costly::tiffRepeatingItsCounts(dir + "repeats.tif", 300, 300, 4194304); },
         QSize(200, 200)},
        {"baseline JPEG of 11648 x 8736, a camera's",
         [&] { return costly::baselineJpeg(dir + "camera.jpg", 11648, 8736); }, QSize(200, 150)},
        {"baseline JPEG of 65500 x 2000, as wide as libjpeg reads",
         [&] { return costly::baselineJpeg(dir + "wide.jpg", 65500, 2000); }, QSize(200, 7)},
        {"baseline JPEG whose header says 65500 x 65500, its scan cut after its first block",
         [&] { return costly::baselineJpeg(dir + "vast.jpg", 65500, 65500, true); }, QSize(200, 200),
         QColor(128, 128, 128)},
        {"baseline JPEG of 8736 x 11648 stored turned a quarter, a camera's portrait",
         [&] {
             const QString path = costly::baselineJpeg(dir + "portrait.jpg", 11648, 8736);
             costly::write(path, photos::withExif(costly::readBack(path), photos::orientationExif(6)));
             return path;
         },
         QSize(150, 200)},
        {"progressive JPEG of 11648 x 8736",
         [&] { return costly::progressiveJpeg(dir + "progressive.jpg", 11648, 8736); }, QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        const bool loads = !c.shown.isEmpty();
        PictureReads reads;
        PeakMemory peak;
        const qint64 readBefore = bytesRead();
        PictureBox box;
        QString name = path;
        CargaImagen(box, name, 3000, 3000);
        expectPeakBelow(peak, 600'000'000);
        EXPECT_LT(readers::mostHeld(), 600'000'000);
        // The readers go through the file a few times; the reckoning of its cost does not multiply that.
        EXPECT_LT(bytesRead() - readBefore, std::max<qint64>(64 << 20, 8 * QFileInfo(path).size()));
        EXPECT_EQ(QImageReader::allocationLimit(), limit);
        EXPECT_EQ(reads.decoded(path), loads);
        EXPECT_EQ(name.toStdString(), loads ? path.toStdString() : "");
        if (!loads) continue;
        const QImage shown = box.picture();
        EXPECT_EQ(shown.size(), c.shown);
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        EXPECT_LE(std::abs(middle.red() - c.middle.red()) + std::abs(middle.green() - c.middle.green()) +
                      std::abs(middle.blue() - c.middle.blue()),
                  6)
            << middle.name().toStdString();
    }
    // No reader of the program's own decodes past the limit it had.
    EXPECT_TRUE(QImageReader(bigPng).read().isNull());
}

// A window's picture decoded while a picture is decoded beside it (a thumbnail, a printout) waits for it:
// both are GIF pictures of 400 MB once decoded, so that the window's is decoded only once the one beside has
// ended. Here the decode beside waits until the window's read has waited a while.
TEST_F(PictureLoaderTest, DecodesOnEveryThreadShareOneAllowance) {
    const SeamsPutBack seams;
    const QString beside = costly::gifOnScreen(folder.path() + "/beside.gif", 10000, 10000);
    const QString windows = costly::gifOnScreen(folder.path() + "/window.gif", 10000, 10000);
    std::mutex mutex;
    std::condition_variable changed;
    bool besideDecoding = false, released = false, windowDecodedBeside = false;
    PictureFile::setWatch([&](PictureFile::Step step, const QString& path) {
        if (step != PictureFile::Step::Pixels) return;
        std::unique_lock lock(mutex);
        if (path == windows) {
            windowDecodedBeside = !released;
            released = true;
            changed.notify_all();
            return;
        }
        besideDecoding = true;
        changed.notify_all();
        changed.wait_for(lock, HangWatch, [&] { return released; });
    });
    auto read = std::async(std::launch::async,
                           [&] { return PictureFile::read(beside, [](QSize) { return QSize(19, 19); }); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, HangWatch, [&] { return besideDecoding; }));
    }
    int waited = 0;
    const std::optional<PictureFile::Picture> shown = PictureFile::read(
        windows, [](QSize) { return QSize(200, 200); },
        [&] {
            if (++waited < 20) return;
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        });
    const std::optional<PictureFile::Picture> thumbnail = read.get();
    PictureFile::setWatch({});
    EXPECT_FALSE(windowDecodedBeside);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->image.size(), QSize(19, 19));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->image.size(), QSize(200, 200));
    EXPECT_LT(readers::mostHeld(), 600'000'000);
}

// Long work (a printout) loading a picture keeps the windows painted: whileReading is called while the reader
// decodes a picture of many pixels, however small its file (a GIF picture of 35 bytes on a logical screen of
// 10000 x 10000, an icon holding a PNG picture of 10000 x 10000, a PNG picture of 10000 x 10000 reduced as it
// decodes), each taking far longer to decode than the few milliseconds between calls.
TEST_F(PictureLoaderTest, LongWorkGoesOnWhileAPictureDecodes) {
    const QString dir = folder.path() + "/";
    const QByteArray cyan8("\x00\x80\x80\xFF", 4);
    struct Case {
        const char* name;
        std::function<QString()> make;
    };
    const Case cases[] = {
        {"GIF of one pixel on a screen of 10000 x 10000",
         [&] { return costly::gifOnScreen(dir + "screen.gif", 10000, 10000); }},
        {"ICO holding a PNG picture of 10000 x 10000",
         [&] {
             return costly::iconHolding(dir + "big.ico",
                                        costly::png(dir + "big.png", 10000, 10000, 8, 6, cyan8));
         }},
        {"PNG of 10000 x 10000 at 8 bits a channel",
         [&] { return costly::png(dir + "reduced.png", 10000, 10000, 8, 6, cyan8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        int calls = 0, callsBeforeDecoding = -1;
        PictureFile::setWatch([&](PictureFile::Step step, const QString&) {
            if (step == PictureFile::Step::Pixels) callsBeforeDecoding = calls;
        });
        PictureBox box;
        QString name = path;
        CargaImagen(box, name, 3000, 3000, 1, [&] { ++calls; });
        PictureFile::setWatch({});
        EXPECT_EQ(name, path);
        EXPECT_EQ(box.picture().size(), QSize(200, 200));
        ASSERT_GE(callsBeforeDecoding, 0);
        EXPECT_GT(calls, callsBeforeDecoding);
    }
}

} // namespace
