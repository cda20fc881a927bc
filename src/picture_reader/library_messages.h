#pragma once

// What the image libraries write on the reader's standard error, bounded: a file made to make a library warn
// thousands of times a picture (a TIFF file's unknown tags) costs neither the reader nor the program's
// standard error more than a few lines. What is written goes to a window of the reader's own memory, of a
// fixed size (a write past it fails); after each picture its first lines go on to the standard error the
// reader was started with, and the rest is counted.

namespace LibraryMessages {

// From now on what is written on standard error is caught in the window. False when it cannot be.
bool catchThem();

// Passes on the first lines caught since the last call, tells how many more were left out, and empties the
// window.
void tellCaught();

} // namespace LibraryMessages
