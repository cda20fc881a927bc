// A program that reads the picture its argument names through the program's picture readers: again and again,
// for the tests of what becomes of its readers when it is killed; or, given "once", once, writing on its
// standard output what came of it ("shown" and the colour of the picture's middle, or "none"), and then
// waiting, its readers kept, until its standard input ends.
#include "pictures/picture_file.h"

#include <QColor>
#include <cstdio>

int main(int argc, char** argv) {
    const bool once = argc == 3 && QByteArray(argv[2]) == "once";
    if (argc != 2 && !once) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!once) {
        for (;;)
            PictureFile::read(path, [](QSize) { return QSize(200, 200); });
    }
    const std::optional<PictureFile::Picture> picture =
        PictureFile::read(path, [](QSize) { return QSize(200, 200); });
    if (picture)
        std::printf(
            "shown %s\n",
            qPrintable(
                picture->image.pixelColor(picture->image.width() / 2, picture->image.height() / 2).name()));
    else
        std::printf("none\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}
