// Pictures read ahead of their boxes: each loaded as CargaImagen loads it, a bounded number read or held at
// once, and what is read ahead dropped, its reads stopped, when the work that asked for it goes.
#include "pictures/picture_file.h"
#include "pictures/picture_loader.h"
#include "pictures/pictures_ahead.h"
#include "platform/controls.h"
#include "support/costly_pictures.h"
#include "support/hang_watch.h"
#include "support/picture_readers.h"
#include "support/picture_reads.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A printed list's box: 1191 twips square, six pixels a screen's pixel.
constexpr int Box = 1191;
constexpr double Detail = 6;

class PicturesAheadTest : public ::testing::Test {
  protected:
    // A PNG picture of w x h pixels of one colour.
    QString picture(const QString& name, int w, int h, QColor colour = Qt::darkCyan) {
        const QString path = folder.filePath(name);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QTemporaryDir folder;
};

// Each picture read ahead is loaded into its box as CargaImagen loads it from its file: the same pixels, the
// same size in the box and the same name, also when it cannot be shown (a file that is no picture, a file
// that is not there), whatever the order their reads end in; more are asked for than are read at once. Each
// is the picture its file holds, fitted to the box: its size in twips, the box's on its longer side, and its
// pixels, six each screen's pixel of that size (rounded up) and never more than the file's, of its colour.
TEST_F(PicturesAheadTest, EachIsLoadedIntoItsBoxAsCargaImagenLoadsIt) {
    QFile text(folder.filePath("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    const struct Case {
        QString path;
        QColor colour; // none: the placeholder, the name emptied
        QSizeF twips;  // in the box
        QSize pixels;  // decoded
    } cases[] = {
        // The first takes longer to read than those after it.
        {picture("large.png", 4000, 3000, Qt::gray), Qt::gray, {1191, 893.25}, {477, 358}},
        {picture("red.png", 40, 30, Qt::red), Qt::red, {1191, 893.25}, {40, 30}},
        {picture("tall.png", 30, 60, Qt::blue), Qt::blue, {595.5, 1191}, {30, 60}},
        {text.fileName(), {}, {}, {}},
        {picture("wide.png", 900, 20, Qt::green), Qt::green, {1191, 1191 * 20 / 900.0}, {477, 11}},
        {folder.filePath("missing.png"), {}, {}, {}},
        {picture("small.png", 20, 20), Qt::darkCyan, {1191, 1191}, {20, 20}},
    };
    PicturesAhead ahead(Box, Box, Detail, 4);
    std::vector<PicturesAhead::Ticket> tickets;
    for (const Case& k : cases)
        tickets.push_back(ahead.ask(k.path));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.path.toStdString());
        PictureBox read, loaded;
        read.setVisible(true);
        loaded.setVisible(true);
        QString readName = k.path, loadedName = k.path;
        int waits = 0;
        ahead.load(tickets[i], read, readName, [&] { ++waits; });
        CargaImagen(loaded, loadedName, Box, Box, Detail, [] {});
        EXPECT_EQ(readName, loadedName);
        EXPECT_EQ(read.picture(), loaded.picture());
        EXPECT_EQ(read.WidthTw, loaded.WidthTw);
        EXPECT_EQ(read.HeightTw, loaded.HeightTw);
        EXPECT_EQ(read.Stretch, loaded.Stretch);
        EXPECT_TRUE(read.isHidden());

        EXPECT_EQ(readName, k.colour.isValid() ? k.path : QString());
        if (!k.colour.isValid()) continue;
        EXPECT_NEAR(read.WidthTw, k.twips.width(), 0.01);
        EXPECT_NEAR(read.HeightTw, k.twips.height(), 0.01);
        const QImage image = read.picture();
        EXPECT_EQ(image.size(), k.pixels);
        int unlike = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                unlike += std::abs(c.red() - k.colour.red()) + std::abs(c.green() - k.colour.green()) +
                              std::abs(c.blue() - k.colour.blue()) >
                          6;
            }
        EXPECT_EQ(unlike, 0);
    }
}

// No more pictures are read or held at once than it is told: the next is read as one is loaded, each once.
TEST_F(PicturesAheadTest, NoMoreAreReadOrHeldThanItIsTold) {
    constexpr std::size_t Most = 3;
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << picture(QStringLiteral("p%1.png").arg(i), 40 + i, 30);
    PictureReads reads;
    const auto read = [&] {
        int n = 0;
        for (const QString& path : paths)
            n += reads.read(path);
        return n;
    };
    PicturesAhead ahead(Box, Box, Detail, Most);
    std::vector<PicturesAhead::Ticket> tickets;
    for (const QString& path : paths) {
        tickets.push_back(ahead.ask(path));
        EXPECT_EQ(ahead.full(), tickets.size() >= Most);
    }
    // Those read are held; no other is read meanwhile.
    ASSERT_TRUE(readers::mapsInTime(int(Most)));
    EXPECT_EQ(read(), int(Most));
    PictureBox box;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        EXPECT_LE(read(), int(i + qsizetype(Most)));
        EXPECT_LE(readers::mappedPictures(), int(Most) + 1); // and the box's
        QString name = paths[i];
        ahead.load(tickets[size_t(i)], box, name, {});
        EXPECT_EQ(box.picture().width(), 40 + i);
        EXPECT_EQ(name, paths[i]);
    }
    EXPECT_EQ(read(), int(paths.size()));
}

// Once it goes, the pictures it read and held are dropped, a read under way is stopped (its reader killed)
// and those asked for and not yet read are never read.
TEST_F(PicturesAheadTest, GoneItsReadsStopAndWhatTheyReadIsDropped) {
    const QString big =
        costly::png(folder.filePath("big.png"), 10000, 10000, 8, 6, QByteArray("\x00\x80\x80\xFF", 4));
    const QString first = picture("first.png", 40, 30), second = picture("second.png", 50, 30);
    const QString later = picture("later.png", 60, 30);
    PictureReads reads;
    pid_t decoding = 0;
    {
        PicturesAhead ahead(Box, Box, Detail, 3);
        for (const QString& path : {first, second, big, later})
            ahead.ask(path);
        ASSERT_TRUE(readers::mapsInTime(2));
        decoding = readers::decoding(big);
        ASSERT_NE(decoding, 0);
    }
    EXPECT_EQ(readers::mappedPictures(), 0);
    EXPECT_TRUE(readers::goneInTime(decoding));
    EXPECT_FALSE(reads.read(later));
}

} // namespace
