// A program that reads the picture its argument names again and again through the program's picture readers,
// for the tests of what becomes of its readers when it is killed.
#include "pictures/picture_file.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    for (;;)
        PictureFile::read(path, [](QSize) { return QSize(200, 200); });
}
