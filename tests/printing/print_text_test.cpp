// The word wrap and page break routines on the recording printer (9 points: a character 90 twips
// wide, a line 216 high).
#include "platform/scripted_platform.h"
#include "printing/print_text.h"
#include "printing/recording_surface.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

namespace {

// Checks how text is wrapped into lines and carried over to new pages, by comparing what a
// recording printer was told to draw with positions worked out by hand in twips. One table drives
// ImprimirTexto through its wrapping rules and another drives SaltoPagina around its page break
// limit; single tests cover empty text, the font used and a failing printer. The pen, XTexto,
// YLimite and Pagina are both input and result, so they are set before a call and compared after
// it. Error numbers become message text through this function, given to PrintJob for both of its
// text callbacks.
QString errorText(int number) {
    return "Has occurred Error: " + QString::number(number);
}

// One drawn piece of text with its page and starting pen position. Equality is exact, also for the
// doubles, which works because the expected positions are whole twips. Blanks at the end of a
// piece count as well.
struct Line {
    int page;
    double x, y;
    QString text;
    bool operator==(const Line&) const = default;
};
// GoogleTest finds this overload by the argument's namespace and uses it in failure messages, so a
// wrong wrap shows as readable places and texts.
void PrintTo(const Line& l, std::ostream* os) {
    *os << "{p" << l.page << " " << l.x << "," << l.y << " \"" << l.text.toStdString() << "\"}";
}

// Members up to text are the input, those from lines on the expected result. The table fills them
// by position, so a member added or moved here shifts the values of each row.
struct Case {
    const char* name;
    double scaleWidth, scaleHeight;
    double x, y; // pen at the start
    int yLimite; // bottom of the record's picture
    int anchoImagen;
    QString text;
    std::vector<Line> lines;
    double endX, endY;
    int endXTexto, endYLimite, endPagina;
};
// Names the row in GoogleTest's output; without it the parameter would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Pages of 20 characters a line from the margin 904: the room is 20 characters, and a last piece
// fits only up to 18 (it must end left of ScaleWidth - 700).
constexpr double Narrow = 904 + 600 + 20 * 90; // 3304

// Gives words of three characters, so lengths are easy to count: words(1, 7) is "w01 w02 ... w07",
// 7 * 3 + 6 = 27 characters, which is exactly the room beside the picture in the case that uses
// it.
QString words(int from, int to) {
    QStringList w;
    for (int i = from; i <= to; ++i)
        w << QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
    return w.join(' ');
}

// On a Narrow page the last piece must end left of 3304 - 700 = 2604. Eighteen characters end at
// 904 + 18 * 90 = 2524 and stay; nineteen end at 2614, so the last word moves down one line, from
// Y 1000 to 1216. A piece that is not the last may fill all 20 characters. Expected texts keep the
// blank at a cut, as in "aaaa bbbb cccc dddd ".
const Case cases[] = {
    {"short text stays on its line",
     Narrow,
     16000,
     904,
     1000,
     800,
     1005,
     "Hello world",
     {{1, 904, 1000, "Hello world"}},
     904,
     1000,
     904,
     800,
     1},
    {"eighteen characters fit",
     Narrow,
     16000,
     904,
     1000,
     800,
     1005,
     "abcdefghi jklmnopq",
     {{1, 904, 1000, "abcdefghi jklmnopq"}},
     904,
     1000,
     904,
     800,
     1},
    {"a last piece past the limit sends its last word down",
     Narrow,
     16000,
     904,
     1000,
     800,
     1005,
     "abcdefghi jklmnopqr",
     {{1, 904, 1000, "abcdefghi "}, {1, 904, 1216, "jklmnopqr"}},
     904,
     1216,
     904,
     800,
     1},
    {"cut after a blank keeps the blank",
     Narrow,
     16000,
     904,
     1000,
     800,
     1005,
     "aaaa bbbb cccc dddd eeee ffff",
     {{1, 904, 1000, "aaaa bbbb cccc dddd "}, {1, 904, 1216, "eeee ffff"}},
     904,
     1216,
     904,
     800,
     1},
    {"cut before two blanks: one is dropped, the next line starts with the other",
     Narrow,
     16000,
     904,
     1000,
     800,
     1005,
     "aaaa bbbb cccc ddddd  eeee",
     {{1, 904, 1000, "aaaa bbbb cccc ddddd"}, {1, 904, 1216, " eeee"}},
     904,
     1216,
     904,
     800,
     1},
    {"a cut word goes back whole",
     Narrow,
     16000,
     904,
     1000,
     800,
     1005,
     "aaaa bbbb cccc ddd eeeeee",
     {{1, 904, 1000, "aaaa bbbb cccc ddd "}, {1, 904, 1216, "eeeeee"}},
     904,
     1216,
     904,
     800,
     1},
    {"a word longer than a line is cut at the room",
     Narrow,
     16000,
     904,
     1000,
     800,
     1005,
     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP",
     {{1, 904, 1000, "abcdefghijklmnopqrst"}, {1, 904, 1216, "uvwxyzABCDEFGHIJKLMN"}, {1, 904, 1432, "OP"}},
     904,
     1432,
     904,
     800,
     1},
    // XTexto is still 2109 here: only a pen right of it counts as text on the line.
    {"a long word after text on the line starts the next line",
     Narrow,
     16000,
     2404,
     1000,
     800,
     1005,
     "abcdefghijklmnopqrstuvwxyz",
     {{1, 904, 1216, "abcdefghijklmnopqrst"}, {1, 904, 1432, "uvwxyz"}},
     904,
     1432,
     904,
     800,
     1},
    {"line breaks and tabs print as blanks",
     Narrow,
     16000,
     904,
     1000,
     800,
     1005,
     "ab\r\ncd\tef",
     {{1, 904, 1000, "ab  cd ef"}},
     904,
     1000,
     904,
     800,
     1},
    {"a tab is no blank where words are cut",
     Narrow,
     16000,
     904,
     1000,
     800,
     1005,
     "abcdefghij\tklmnopqrstuvw",
     {{1, 904, 1000, "abcdefghij klmnopqrs"}, {1, 904, 1216, "tuvw"}},
     904,
     1216,
     904,
     800,
     1},
    {"one blank prints nothing and goes down to the picture's bottom",
     Narrow,
     16000,
     2109,
     1000,
     1500,
     1005,
     " ",
     {},
     904,
     1500,
     904,
     1500,
     1},
    {"text ending beside the picture leaves the pen at the margin under it",
     Narrow + 1800,
     16000,
     2109,
     1000,
     1500,
     1005,
     "short",
     {{1, 2109, 1000, "short"}},
     904,
     1500,
     904,
     1500,
     1},
    // Beside the picture the room is 27 characters, below it 40.
    {"lines beside the picture, then at the margin",
     Narrow + 1800,
     16000,
     2109,
     1000,
     1500,
     1005,
     words(1, 30),
     {{1, 2109, 1000, words(1, 7)},
      {1, 2109, 1216, words(8, 14)},
      {1, 2109, 1432, words(15, 21)},
      {1, 904, 1648, words(22, 30)}},
     904,
     1648,
     904,
     1500,
     1},
    // From Y 1216 less than 4 lines are left: the page ends after that line, the number of page 2
    // ends at 4000 - 800 (measured at 9 points), and text goes on at Y 800.
    {"a page break inside the text",
     Narrow,
     2000,
     904,
     1000,
     800,
     1005,
     "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk",
     {{1, 904, 1000, "aaaa bbbb cccc dddd "},
      {1, 904, 1216, "eeee ffff gggg hhhh "},
      {2, 4000 - 450 - 800, 440, "- 2 -"},
      {2, 904, 800, "iiii jjjj kkkk"}},
     904,
     800,
     904,
     800,
     2},
    {"a pen already at the right limit ends its line first",
     Narrow,
     16000,
     Narrow - 700,
     1000,
     800,
     1005,
     "next",
     {{1, 904, 1216, "next"}},
     904,
     1216,
     904,
     800,
     1},
};

class ImprimirTextoCases : public ::testing::TestWithParam<Case> {};

TEST_P(ImprimirTextoCases, LinesPlacesAndState) {
    const Case& c = GetParam();
    RecordingSurface printer;
    printer.scaleWidth = c.scaleWidth;
    printer.scaleHeight = c.scaleHeight;
    // Only the page number depends on the paper width: "- 2 -" is 5 * 90 = 450 wide, so it starts
    // at 4000 - 450 - 800 = 2750.
    printer.paperWidth = 4000;
    // The expected places rest on this size, with its 90 twips a character and 216 a line.
    printer.setFontSize(9);
    printer.CurrentX = c.x;
    printer.CurrentY = c.y;
    ScriptedPlatform platform;
    PrintJob job{printer, platform, errorText, errorText};
    // XTexto starts at 2109, the place beside the picture, in each row, also where the pen starts
    // at the margin. The call sets it back to 904 once the text is done, which endXTexto checks.
    int XTexto = 2109, YLimite = c.yLimite, Pagina = 1;
    ImprimirTexto(job, c.text, XTexto, 904, YLimite, c.anchoImagen, 800, Pagina);

    std::vector<Line> got;
    // Only page, place and text are taken over, so the whole list can be compared at once and a
    // missing or extra piece fails too.
    for (const auto& l : printer.lines())
        got.push_back({l.page, l.x, l.y, l.text});
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(printer.CurrentX, c.endX);
    EXPECT_EQ(printer.CurrentY, c.endY);
    EXPECT_EQ(XTexto, c.endXTexto);
    EXPECT_EQ(YLimite, c.endYLimite);
    EXPECT_EQ(Pagina, c.endPagina);
    EXPECT_TRUE(platform.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, ImprimirTextoCases, ::testing::ValuesIn(cases));

TEST(ImprimirTexto, EmptyTextChangesNothingNotEvenTheFont) {
    RecordingSurface printer;
    printer.setFontName("Arial");
    printer.CurrentX = 1234;
    printer.CurrentY = 2345;
    ScriptedPlatform platform;
    PrintJob job{printer, platform, errorText, errorText};
    // YLimite lies below the pen on purpose. A single blank would move the pen down to it and back
    // to the margin, as the table shows; an empty text must leave the pen at 1234, 2345.
    int XTexto = 2109, YLimite = 3000, Pagina = 1;
    ImprimirTexto(job, QString(), XTexto, 904, YLimite, 1005, 800, Pagina);
    EXPECT_TRUE(printer.entries.empty());
    EXPECT_EQ(printer.FontName(), "Arial");
    EXPECT_EQ(printer.CurrentX, 1234);
    EXPECT_EQ(printer.CurrentY, 2345);
    EXPECT_EQ(XTexto, 2109);
    EXPECT_EQ(YLimite, 3000);
}

// Only the font's name is replaced. Size, weight and colour are the caller's, so they must be set
// on the printer before the call.
TEST(ImprimirTexto, PrintsInComicSansKeepingSizeWeightAndColour) {
    RecordingSurface printer;
    printer.setFontName("Arial");
    printer.setFontSize(14);
    printer.setFontBold(true);
    printer.setForeColor(0x800000);
    printer.CurrentX = 904;
    printer.CurrentY = 1000;
    ScriptedPlatform platform;
    PrintJob job{printer, platform, errorText, errorText};
    int XTexto = 904, YLimite = 800, Pagina = 1;
    ImprimirTexto(job, "Title", XTexto, 904, YLimite, 1005, 800, Pagina);
    ASSERT_EQ(printer.entries.size(), 1u);
    const auto& e = printer.entries[0];
    EXPECT_EQ(e.fontName, "Comic Sans MS");
    EXPECT_EQ(e.size, 14);
    EXPECT_TRUE(e.bold);
    EXPECT_EQ(e.colour, 0x800000u);
}

TEST(ImprimirTexto, AFailingPrinterIsReportedOnceAndStopsTheText) {
    RecordingSurface printer;
    printer.scaleWidth = Narrow;
    // The first output succeeds and the second fails. The text needs three lines of at most 20
    // characters, so the failure comes in the middle and the third line must not be tried.
    printer.failAtOutput = 2;
    printer.CurrentX = 904;
    printer.CurrentY = 1000;
    ScriptedPlatform platform;
    PrintJob job{printer, platform, errorText, errorText};
    int XTexto = 904, YLimite = 800, Pagina = 1;
    ImprimirTexto(job, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj", XTexto, 904, YLimite, 1005, 800,
                  Pagina);
    EXPECT_EQ(printer.lineTexts(), QStringList{"aaaa bbbb cccc dddd "});
    // An assertion that stops the test, because the next lines read messages[0].
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "Has occurred Error: 482");
    EXPECT_EQ(platform.messages[0].style, 16);
    // The printer stays failed; a second text tells nothing more.
    ImprimirTexto(job, "more", XTexto, 904, YLimite, 1005, 800, Pagina);
    EXPECT_EQ(platform.messages.size(), 1u);
    EXPECT_TRUE(printer.failed());
}

// numberX counts only when newPage is true; rows without a page break leave it at 0.
struct BreakCase {
    int linesLeft;
    double sizeBefore;
    bool newPage;
    double numberX; // where "- 2 -" starts: paper 4000 - its width before the switch - YInicio 800
};

class SaltoPaginaCases : public ::testing::TestWithParam<BreakCase> {};

TEST_P(SaltoPaginaCases, NewPageOnlyWhenAtMostOneLineIsLeft) {
    const BreakCase& c = GetParam();
    RecordingSurface printer;
    printer.paperWidth = 4000;
    printer.setFontSize(c.sizeBefore);
    printer.setForeColor(0x800000);
    printer.CurrentX = 3000;
    // Pen, limit and colour start at values that differ from those set by a page break, so a step
    // left out would show.
    printer.CurrentY = 9000;
    int YLimite = 9500, Pagina = 1;
    SaltoPagina(printer, c.linesLeft, YLimite, 800, 2109, Pagina);
    // Without a break the call must leave the printer and the counters alone, and the checks below
    // do not apply.
    if (!c.newPage) {
        EXPECT_TRUE(printer.entries.empty());
        EXPECT_EQ(Pagina, 1);
        EXPECT_EQ(YLimite, 9500);
        EXPECT_EQ(printer.CurrentY, 9000);
        return;
    }
    // Exactly two entries in this order: the number is drawn after the page switch, so it lands on
    // page 2.
    ASSERT_EQ(printer.entries.size(), 2u);
    EXPECT_EQ(printer.entries[0].op, RecordingSurface::Op::NewPage);
    const auto& number = printer.entries[1];
    EXPECT_EQ(number.text, "- 2 -");
    EXPECT_EQ(number.page, 2);
    EXPECT_EQ(number.x, c.numberX);
    EXPECT_EQ(number.y, 440);
    // The number is drawn at 8 points although its place was measured at the size set before the
    // call.
    EXPECT_EQ(number.size, 8);
    EXPECT_EQ(number.colour, 0u);
    EXPECT_EQ(Pagina, 2);
    // The old limit, 9500, belonged to the page left behind; on the new page it starts again at
    // the top, 800.
    EXPECT_EQ(YLimite, 800);
    EXPECT_EQ(printer.CurrentX, 2109);
    EXPECT_EQ(printer.CurrentY, 800);
    // Size 9 and colour 0 are what the caller finds afterwards, even if it came with 12 points and
    // another colour, so earlier settings are not restored.
    EXPECT_EQ(printer.FontSize(), 9);
    EXPECT_EQ(printer.ForeColor(), 0u);
}

// Two lines left is the smallest count that stays on the page; 1, 0 and a negative count all
// break. At 12 points a character is 120 wide, so the number starts at 4000 - 600 - 800 = 2600 and
// not at 2750.
INSTANTIATE_TEST_SUITE_P(Counts, SaltoPaginaCases,
                         ::testing::Values(BreakCase{2, 9, false, 0}, BreakCase{40, 9, false, 0},
                                           BreakCase{1, 9, true, 4000 - 450 - 800},
                                           BreakCase{0, 9, true, 4000 - 450 - 800},
                                           BreakCase{-3, 9, true, 4000 - 450 - 800},
                                           BreakCase{1, 12, true, 4000 - 600 - 800}));

} // namespace
