/*
 * Tests a reader's message against what its kind may carry before its values are used. checked()
 * refuses a kind the caller does not expect, sorts the size and name into a few yes-or-no facts,
 * then combines these for the kind at hand. The two functions on threads not started rest on it,
 * one of them first taking the message from the channel. Only the list of format names is kept
 * between calls.
 */
#include "reader_answers.h"

#include "picture_file.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace PictureReaders {

namespace {

// The formats this program's image library knows: a reader names one of them.
bool knownFormat(const char* name) {
    // Built at the first call and never deleted, so it stays usable by threads still running as
    // the program exits.
    static const QList<QByteArray>* const formats =
        new QList<QByteArray>(QImageReader::supportedImageFormats());
    return name[0] != '\0' && formats->contains(QByteArray(name));
}

} // namespace

bool checked(const Message& m, std::initializer_list<Kind> expected) {
    if (std::find(expected.begin(), expected.end(), m.kind) == expected.end()) return false;
    // A name without a NUL must not reach knownFormat(), which reads it as a C string; below,
    // named is therefore tested first.
    const bool named = std::memchr(m.name, '\0', sizeof m.name) != nullptr;
    const bool unnamed = std::all_of(std::begin(m.name), std::end(m.name), [](char c) { return c == '\0'; });
    const auto side = [](std::int32_t n) { return n >= 1 && n <= PictureFile::MaxPixels; };
    const bool sized = side(m.width) && side(m.height);
    const bool unsized = m.width == 0 && m.height == 0;
    if (m.grantMb != 0) return false;
    switch (m.kind) {
    case Kind::Ready:
    case Kind::Starter:
        return unsized && m.bytesPerLine == 0 && m.pixelFormat == 0 && m.flags == 0 && unnamed;
    // Width holds a positive number here, not a side, so MaxPixels does not bound it.
    case Kind::Started:
        return m.width > 0 && m.height == 0 && m.bytesPerLine == 0 && m.pixelFormat == 0 && m.flags == 0 &&
               unnamed;
    case Kind::Header:
        return sized && m.bytesPerLine == 0 && m.pixelFormat >= 0 && m.pixelFormat < QImage::NImageFormats &&
               m.flags < Turns && named && knownFormat(m.name);
    case Kind::Unsized:
        return unsized && m.bytesPerLine == 0 && m.pixelFormat == 0 && m.flags == 0 && named &&
               knownFormat(m.name);
    case Kind::Resized:
        return sized && m.bytesPerLine == 0 && m.pixelFormat == 0 && m.flags == 0 && unnamed;
    // bytesPerLine need only be positive here; mapped() compares it with the exact line length.
    case Kind::Picture:
        return sized && m.bytesPerLine > 0 &&
               (m.pixelFormat == std::int32_t(Pixels::Rgb32) ||
                m.pixelFormat == std::int32_t(Pixels::Argb32Premultiplied) ||
                m.pixelFormat == std::int32_t(Pixels::Grayscale8)) &&
               m.flags == 0 && unnamed;
    case Kind::Unreadable:
        return unsized && m.bytesPerLine == 0 && m.pixelFormat == 0 &&
               (m.flags == 0 || m.flags == NoFormat) && unnamed;
    case Kind::Unconfined:
        // Width is a count from 0 to 4095 under ThreadsUnknown, and must be 0 under any other
        // flag.
        return m.height == 0 && m.bytesPerLine == 0 && m.pixelFormat == 0 && m.flags >= NotAlone &&
               m.flags < Steps && unnamed &&
               (m.flags == ThreadsUnknown ? m.width >= 0 && m.width < 4096 : m.width == 0);
    default:
        return false;
    }
}

bool threadNotStarted(const Message& m) {
    return checked(m, {Kind::Unconfined}) && m.flags == NoThread;
}

bool saidThreadNotStarted(int channel) {
    Message m;
    std::vector<int> fds;
    const bool said = next(channel) == Next::Message && receiveMessage(channel, m, fds, MSG_DONTWAIT) &&
                      fds.empty() && threadNotStarted(m);
    // Descriptors that came with the message are now this process's own and would leak if left
    // open, whatever the answer.
    for (int fd : fds)
        ::close(fd);
    return said;
}

} // namespace PictureReaders
