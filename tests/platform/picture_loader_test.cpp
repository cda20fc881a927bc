// The picture loader: a picture fitted to its box with its proportions kept, and what is not a picture.
#include "platform/controls.h"
#include "platform/picture_loader.h"
#include "support/costly_pictures.h"
#include "support/peak_checks.h"
#include "support/picture_reads.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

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

// No picture makes the process hold 512 MB more while it is read. One whose decode would hold more than the
// allowance is refused from its header, before any pixel is decoded, as a picture that cannot be loaded:
// the kinds Qt decodes whole at their own size and depth (floats, 16 bits a channel, a palette at four
// bytes a pixel once reduced), a progressive JPEG picture (whose every coefficient libjpeg keeps), and a
// TIFF picture whose single deflated strip libtiff holds decoded beside the picture. Pictures within the
// allowance decode whole, are narrowed to 8 bits a channel where they lie and are shown reduced, at their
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
         [&] { return costly::progressiveJpeg(dir + "progressive.jpg", 10000, 10000); }, false},
        {"TIFF of 10000 x 10000 at 8 bits a channel in one deflated strip",
         [&] { return costly::tiff(dir + "strip.tif", 10000, 10000, 3, 8, 1, 0, cyan8.left(3), 10000); },
         false},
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
        EXPECT_TRUE(reads.read(path));
        EXPECT_EQ(reads.decoded(path), c.loads);
        EXPECT_EQ(name.toStdString(), c.loads ? path.toStdString() : "");
        if (!c.loads) continue;
        const QImage shown = box.picture();
        EXPECT_EQ(shown.size(), QSize(200, 200));
        EXPECT_LE(shown.depth(), 32);
        EXPECT_EQ(shown.pixelColor(100, 100).rgb(), QColor(Qt::darkCyan).rgb());
    }
}

} // namespace
