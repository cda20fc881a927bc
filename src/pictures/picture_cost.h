#pragma once

// What decoding a picture holds in memory at once, told from its file's header before any of its pixels is
// decoded, so that the decodes that run at once fit in the allowance between them, and a picture too costly
// to decode is refused without a decode. It only schedules: what the image libraries hold besides the picture
// is bounded by the reader's limits (picture_file.h), not foreseen here.
//
// Qt's readers decode a picture one of two ways. Some reduce it as they decode: a JPEG picture is decoded at
// an eighth of its size or more and then scaled, and a PNG picture of 8 bits a channel in colour, not
// interlaced, is reduced row by row. Of those only a JPEG picture decoded in one pass (sequential, its one
// scan holding every component: what cameras write) makes no more pixels than it is decoded at; libjpeg
// keeps every coefficient of a progressive picture, or of one in several scans, and libpng makes every row
// whole. Every other picture (TIFF, BMP, GIF, WebP, a PNG picture of 16 bits a
// channel, with a palette, in grey or interlaced) is decoded whole at its own size and depth, and only then
// reduced: the decoded picture, a copy at 8 bits a channel when it has fewer bytes a pixel than four (a
// picture wider than that is narrowed where it lies), and the reduced picture. A GIF picture is decoded at
// the size of its logical screen, an icon (ICO, CUR) at the size of the picture its first entry holds,
// whatever size the entry declares.
//
// A photograph is decoded as it is stored, and only once reduced is it turned as its file's orientation says
// (a quarter turn into a copy beside it): the decode, its pixels and its cost are those of the picture as
// stored, at the size it is decoded at as stored, which turned() gives from the size it is fitted and shown
// at. The turned copy is no larger than the picture reduced, and fits in what the decode held before it: a
// JPEG picture is decoded no smaller than it is reduced to, and a picture decoded whole (TIFF) is no smaller
// either.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>

namespace PictureCost {

enum class Route {
    Reduced, // the format's reader decodes it at (about) the size asked for
    Whole,   // it is decoded at its own size and depth, then reduced
};

struct Cost {
    Route route;
    std::int64_t bytes;  // the most its decode holds at once
    std::int64_t pixels; // the pixels its decode makes: the picture's own, but for a JPEG picture decoded in
                         // one pass, which is reduced as it decodes
};

// The size of a picture of size as stored once turned as turn says (a turn a reader tells, reading.h: width
// and height swapped for a quarter turn), and the size as stored of one turned; a turn is its own way back.
QSize turned(QSize size, std::uint32_t turn);

// The size in pixels the decode of the picture in the open file fd gives, which its reader (format) reports
// as reported: a GIF picture's logical screen, whatever the size of its first frame; the picture an icon's
// first entry holds, whatever size the entry declares; a BMP picture stored top-down as high as it is.
// Invalid when the file does not tell it.
QSize decodedSize(int fd, std::int64_t size, const QByteArray& format, QSize reported);

// The cost of decoding the picture in the open file fd (size bytes, read without moving its offset), whose
// reader names it format ("png", "jpeg", "tiff" ...), of natural pixels (its decodedSize), that the reader
// announces it decodes into announced (Format_Invalid: not announced), to show it at shown pixels (no larger
// than natural).
Cost of(int fd, std::int64_t size, const QByteArray& format, QSize natural, QImage::Format announced,
        QSize shown);

} // namespace PictureCost
