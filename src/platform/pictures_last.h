#pragma once

// A step that changes the record a window shows (a browse, Modify, Remove, Accept, Cancel, a window's load,
// the strip's click or the trip that opens the window) puts the window's whole state on the screen before it
// reads the record's pictures, which may take seconds to decode: while they decode, the counters, the order
// box, the buttons, the strip and its tabs and the focus stand as they will once the step is done, as an idle
// program shows them, the picture alone still to come.
//
//   PicturesLast::step(work)       runs work as such a step: the reads it puts off (read) are done once it
//                                  has returned, in the order they were asked. Steps nest: the reads wait for
//                                  the end of the outermost, and a step that begins while they are done (a
//                                  timer's, during a decode) nests in it, its reads done after the one being
//                                  done. A step that ends in an exception leaves the reads put off as it
//                                  found them as it began: those it put off (it and the steps nested in it)
//                                  are dropped, and a read put off before it that it put another in place of
//                                  or dropped is put back, so that a step that fails inside another, which
//                                  goes on, changes nothing of the pictures that one reads.
//   PicturesLast::read(box, read)  outside a step, reads at once; within one, puts the read of the picture
//                                  box off to the step's end, in place of a read of the same box put off
//                                  before (the picture of the record shown last is the one read). The read of
//                                  a box gone by then is dropped.
//   PicturesLast::drop(box)        the read of the box put off is dropped: what the box shows now stands (its
//                                  placeholder, a picture the user chose).

#include <functional>

class QObject;

namespace PicturesLast {

void step(const std::function<void()>& work);
void read(QObject* box, std::function<void()> read);
void drop(const QObject* box);

} // namespace PicturesLast
