#pragma once

// The file as its format's library is given it: only what makes the picture reaches the library, however
// many or large the parts it does not use (a PNG file's chunks of text or of other programs, a TIFF file's
// private tags), which would make it work or allocate for nothing; a TGA file of the format's first version
// is given the footer it lacks.

#include <QByteArray>
#include <QIODevice>
#include <memory>

// The picture in the open file fd, of format ("png", "tiff" ...), as its library reads it, read where it lies
// (the file's offset is not used); none when the file is given as it is.
std::unique_ptr<QIODevice> trimmed(int fd, const QByteArray& format);
