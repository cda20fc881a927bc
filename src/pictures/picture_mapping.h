#pragma once

// The memory a reader hands a picture back in: made by the program for it, and mapped once it answers.

#include "picture_reader/reading.h"

#include <QImage>
#include <QSize>

namespace PictureReaders {

using namespace PictureReading;

// The memory a picture of size goes back in: a memfd of as many bytes as the picture takes in the largest of
// its formats, which neither grows nor shrinks; -1 when it cannot be made.
int pictureMemory(QSize size);

// The picture in memory (made by pictureMemory() for size) as the reader describes it in m, once no one can
// write in it any more: a null image when the description is not one of a picture of size, or the reader
// still maps the memory to write in it.
QImage mapped(int memory, const Message& m, QSize size);

} // namespace PictureReaders
