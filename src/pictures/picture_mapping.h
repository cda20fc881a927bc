#pragma once

// A picture's pixels, mapped from the memfd a reader answered with.

#include "picture_reader/reading.h"

#include <QImage>
#include <QSize>

namespace PictureReaders {

using namespace PictureReading;

// The picture in the memfd fd as the reader describes it in m, when it is a picture of size; a null image when
// the description or the memory is not one.
QImage mapped(int fd, const Message& m, QSize size);

} // namespace PictureReaders
