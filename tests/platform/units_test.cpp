/*
 * Checks the conversions that carry old-style values into Qt and C++ ones: numbers read from and
 * written to text, colours, lengths and file filters. Each is called directly with fixed inputs,
 * and the tests share no state, so they can run in any order.
 */
#include "platform/platform.h"
#include "platform/units.h"

#include <gtest/gtest.h>

namespace {

TEST(Val, ReadsTheLeadingNumber) {
    const std::pair<const char*, double> cases[] = {
        {"12x", 12},
        {" -1", -1},
        {"  42  ", 42},
        {"", 0},
        {"abc", 0},
        {"3.5", 3.5},
        {"1e3", 1000},
        {"1e", 1},
        {".5", 0.5},
        {"-", 0},
        {"+7", 7},
        {"0950", 950},
        {"19a", 19},
        // Whole numbers up to 18 digits take a shorter path; longer ones and fractions the general one.
        {"12.", 12},
        {"-12.25", -12.25},
        {"123456789012345678", 123456789012345678.0},
        {"-1234567890123456789", -1234567890123456789.0},
        {"99999999999999999999", 1e20},
        {"7e2x", 700},
    };
    // The comparison allows a few units in the last place, so the longest numbers are checked only
    // as closely as a double holds them.
    for (auto [text, value] : cases)
        EXPECT_DOUBLE_EQ(val(text), value) << text;
}

// Keys read from their texts keep every digit, where val()'s double would round them.
TEST(WholeVal, ReadsWholeNumbersExactlyTo64Bits) {
    // 9007199254740993 is 2^53 + 1, which a double would round to an even neighbour. Text without
    // a number gives 0, while a fraction or a value beyond 64 bits gives no value at all.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"9007199254740993", 9007199254740993},
        {" -9007199254740993x", -9007199254740993},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"2147483648", 2147483648},
        {" -1", -1},
        {"-2", -2},
        {"12x", 12},
        {"", 0},
        {"abc", 0},
        {"12.", 12},
        {"9007199254740993.000", 9007199254740993},
        {"1e3", 1000},
        {"3.5", std::nullopt},
        {".5", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(wholeVal(text), value) << text;
}

TEST(VbStr, LeadingBlankForNonNegative) {
    EXPECT_EQ(vbStr(425), " 425");
    EXPECT_EQ(vbStr(0), " 0");
    EXPECT_EQ(vbStr(-3), "-3");
    EXPECT_EQ(vbStr(5000000000LL), " 5000000000");
}

// The lowest byte is red: 0xA7A387 splits into blue 0xA7 = 167, green 0xA3 = 163 and red 0x87 =
// 135.
TEST(Colours, ValuesAreBlueGreenRed) {
    EXPECT_EQ(vbColor(0x800000), QColor(0, 0, 128));     // navy
    EXPECT_EQ(vbColor(0xC0FFFF), QColor(255, 255, 192)); // light yellow
    EXPECT_EQ(vbColor(0xA7A387), QColor(135, 163, 167));
}

// Ties go to the even pixel, so 22.5 (1.5 pixels) and 37.5 (2.5 pixels) both give 2.
TEST(Twips, FifteenAPixelRoundedHalfToEven) {
    EXPECT_EQ(twipsToPixels(10320), 688);
    EXPECT_EQ(twipsToPixels(232.5), 16); // 15.5 -> 16
    EXPECT_EQ(twipsToPixels(22.5), 2);   // 1.5 -> 2
    EXPECT_EQ(twipsToPixels(37.5), 2);   // 2.5 -> 2
    EXPECT_EQ(twipsToPixels(-305), -20);
}

// Each suffix is listed in both cases, for file systems that tell them apart, and *.* becomes *,
// which also matches names without a dot.
TEST(FileFilter, OldFilterBecomesQtFilter) {
    EXPECT_EQ(qtFileFilter("Images (*.jpg, *.gif, *.bmp)|*.jpg;*.gif;*.bmp|All files (*.*)|*.*"),
              "Images (*.jpg *.JPG *.gif *.GIF *.bmp *.BMP);;All files (*)");
}

} // namespace
