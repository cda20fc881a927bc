#pragma once

// What a reader may answer: each answer is checked whole before the program acts on it.

#include "picture_reader/reading.h"

#include <initializer_list>

namespace PictureReaders {

using namespace PictureReading;

// Whether m, from a reader, is whole and one of the kinds expected at the step its read is at, every field in
// the range its kind allows and those its kind does not use left zero; the memory of a picture is checked as
// it is mapped.
bool checked(const Message& m, std::initializer_list<Kind> expected);

// Whether m, from a reader that said it was ready, is its word that it could not start its thread after all
// (Unconfined, NoThread): it takes nothing it is handed, and ends.
bool threadNotStarted(const Message& m);
// Whether the next message on a reader's connection, taken from it, is that word (none: it said nothing
// more).
bool saidThreadNotStarted(int channel);

} // namespace PictureReaders
