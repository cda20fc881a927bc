// What the image libraries write on a picture reader's standard error, bounded: tried on a process of the
// tests' own (gtest's death tests run it apart and read its standard error).
#include "picture_reader/library_messages.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A picture whose library warns 100,000 times, then one that warns 3 times.
void twoPictures() {
    if (!LibraryMessages::catchThem()) std::_Exit(2);
    for (int i = 0; i < 100'000; ++i)
        std::fprintf(stderr, "warning %d of the first\n", i);
    LibraryMessages::tellCaught();
    for (int i = 0; i < 3; ++i)
        std::fprintf(stderr, "warning %d of the second\n", i);
    LibraryMessages::tellCaught();
    std::_Exit(0);
}

// Of each picture, the first 20 lines are passed on and the rest counted: the window of the first filled, so
// that more were left out than it holds.
TEST(LibraryMessagesTest, TheFirstLinesOfEachPicturePassAndTheRestAreCounted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(twoPictures(), ::testing::ExitedWithCode(0),
                "warning 0 of the first\n(warning [0-9]+ of the first\n){18}warning 19 of the first\n"
                "picture_reader: [0-9]+ lines or more of the image libraries left out\n"
                "warning 0 of the second\nwarning 1 of the second\nwarning 2 of the second\n$");
}

} // namespace
