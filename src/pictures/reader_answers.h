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

} // namespace PictureReaders
