// The picture loader: a picture fitted to its box with its proportions kept, and what is not a picture.
#include "platform/controls.h"
#include "platform/picture_loader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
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

} // namespace
