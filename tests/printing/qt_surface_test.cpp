// The printer over QPrinter: twips from the printable corner, text hanging from the pen, pictures
// stretched over their place; checked on a PDF file read back with pdftotext and pdfimages.
#include "printing/qt_print_surface.h"
#include "support/fixture.h"
#include "support/pdf_reading.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<QtPrintSurface> pdfSurface(const QString& file, QRectF* printable = nullptr) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
    if (printable) *printable = printer->pageRect(QPrinter::Point);
    return std::make_unique<QtPrintSurface>(std::move(printer));
}

QByteArray pdfFileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The box pdftotext gives a word: xMin, yMin, xMax, yMax in points from the paper's top-left.
QRectF wordBox(const QString& bbox, const QString& word) {
    const QRegularExpression re(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">%1</word>")
            .arg(word));
    const auto m = re.match(bbox);
    if (!m.hasMatch()) return {};
    return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

TEST(QtPrintSurface, TwipsFromThePrintableCornerAndTheFontInForce) {
    QTemporaryDir dir;
    const QString file = dir.filePath("marks.pdf");
    QRectF printable;
    auto P = pdfSurface(file, &printable);
    EXPECT_NEAR(P->Width(), 595.28 * 20, 10); // A4, 210 mm
    EXPECT_NEAR(P->ScaleWidth(), printable.width() * 20, 0.01);
    EXPECT_NEAR(P->ScaleHeight(), printable.height() * 20, 0.01);

    P->setFontSize(9);
    const double small = P->TextHeight("O"), narrow = P->TextWidth("Marker");
    P->setFontSize(18);
    EXPECT_NEAR(P->TextHeight("O"), 2 * small, small * 0.1);
    EXPECT_NEAR(P->TextWidth("Marker"), 2 * narrow, narrow * 0.1);
    EXPECT_GT(small, 150); // a 9-point line is some 200 twips high
    EXPECT_LT(small, 300);

    P->CurrentX = 1440; // one inch right of the printable corner
    P->CurrentY = 2880; // two inches down: the top of the text
    P->Print("Marker ", false);
    const double afterMarker = P->CurrentX;
    EXPECT_NEAR(afterMarker, 1440 + P->TextWidth("Marker "), 0.01);
    P->Print("Next", true);
    EXPECT_EQ(P->CurrentX, 0);
    EXPECT_NEAR(P->CurrentY, 2880 + P->TextHeight("O"), 0.01);
    QImage picture(30, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    P->PaintPicture(picture, 2880, 5760, 720, 1440);
    P->NewPage();
    P->setFontSize(9);
    P->CurrentX = 0;
    P->CurrentY = 0;
    P->Print("Corner", true);
    P->EndDoc();
    EXPECT_FALSE(P->failed());

    const QString bbox = runTool("pdftotext", {"-bbox", file, "-"});
    const QRectF marker = wordBox(bbox, "Marker");
    ASSERT_FALSE(marker.isNull()) << bbox.toStdString();
    EXPECT_NEAR(marker.left(), printable.left() + 72, 2);
    // The word's box starts at the text's top (the font's ascent above the baseline).
    EXPECT_NEAR(marker.top(), printable.top() + 144, 3);
    const QRectF next = wordBox(bbox, "Next");
    EXPECT_NEAR(next.left(), printable.left() + afterMarker / 20, 2);
    EXPECT_NEAR(next.top(), marker.top(), 0.5);
    const QRectF corner = wordBox(bbox, "Corner");
    EXPECT_NEAR(corner.left(), printable.left(), 2);
    EXPECT_NEAR(corner.top(), printable.top(), 3);
    EXPECT_TRUE(pdfInfo(file).contains(QRegularExpression("Pages:\\s+2\\n")));
    // The picture, 30 x 60 pixels, stretched over half an inch by an inch.
    const QString images = runTool("pdfimages", {"-list", file});
    EXPECT_TRUE(images.contains(QRegularExpression("\\n\\s+1\\s+\\d+\\s+image\\s+30\\s+60\\s")))
        << images.toStdString();
}

// Text is drawn as the glyphs it was measured with, each where the widths before it end, and blanks take
// no glyph of their own; a letter the font lacks (Greek) still prints, from another font.
TEST(QtPrintSurface, TextStandsWhereItWasMeasuredAndItsBlanksAreNotDrawn) {
    QTemporaryDir dir;
    const QString file = dir.filePath("blanks.pdf");
    QRectF printable;
    auto P = pdfSurface(file, &printable);
    P->setFontSize(9);
    P->CurrentX = 1440;
    P->CurrentY = 1440;
    const QString line = QStringLiteral("  Brahms  /  Op. 98  / ");
    P->Print(line, true);
    P->CurrentX = 1440;
    P->Print(QStringLiteral("Dvořák Ωδή"), true);
    const double before98 = P->TextWidth(QStringLiteral("  Brahms  /  Op. "));
    P->EndDoc();

    const QString bbox = runTool("pdftotext", {"-bbox", file, "-"});
    const QRectF brahms = wordBox(bbox, "Brahms"), ninetyEight = wordBox(bbox, "98");
    ASSERT_FALSE(brahms.isNull()) << bbox.toStdString();
    ASSERT_FALSE(ninetyEight.isNull()) << bbox.toStdString();
    EXPECT_NEAR(brahms.left(), printable.left() + (1440 + P->TextWidth("  ")) / 20, 0.2);
    EXPECT_NEAR(ninetyEight.left(), printable.left() + (1440 + before98) / 20, 0.2);
    const QStringList lines = pdfLines(file);
    EXPECT_TRUE(lines.contains(QStringLiteral("Brahms / Op. 98 /"))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Dvořák Ωδή"))) << lines.join('|').toStdString();
    // The first line's 13 characters that are not blanks, each a glyph shown once.
    const QByteArray contents = pdfPageContents(file);
    const qsizetype firstLine = contents.indexOf("BT"), secondLine = contents.indexOf("BT", firstLine + 2);
    ASSERT_GT(secondLine, firstLine);
    EXPECT_EQ(contents.mid(firstLine, secondLine - firstLine).count("Tj"), 13);
}

TEST(QtPrintSurface, AFileThatCannotStartFailsAndStaysFailed) {
    QTemporaryDir dir;
    auto P = pdfSurface(dir.filePath("missing/folder/out.pdf"));
    try {
        P->Print("text", true);
        FAIL() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(e.number, 76);
    }
    EXPECT_TRUE(P->failed());
    EXPECT_THROW(P->NewPage(), PrintError);
    EXPECT_THROW(P->PaintPicture(QImage(2, 2, QImage::Format_RGB32), 0, 0, 10, 10), PrintError);
    P->abandon(); // never raises
}

// The document takes the chosen file's place when it ends, and not before; a link chosen is written
// through and stays a link.
TEST(QtPrintSurface, TheFileChosenIsReplacedWhenTheDocumentEnds) {
    QTemporaryDir dir;
    const QString target = dir.filePath("target.pdf"), link = dir.filePath("link.pdf");
    for (const QString& file : {target, link}) {
        QFile before(file == link ? target : file);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("before");
        before.close();
        if (file == link) {
            ASSERT_TRUE(QFile::link(target, link));
        }
        auto P = pdfSurface(file);
        P->Print("Replaced", true);
        EXPECT_EQ(pdfFileBytes(target), QByteArray("before"));
        P->EndDoc();
        EXPECT_TRUE(pdfLines(target).contains("Replaced"));
        EXPECT_EQ(QFileInfo(link).isSymLink(), file == link);
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            file == link ? QStringList({"link.pdf", "target.pdf"}) : QStringList({"target.pdf"}));
    }
}

// A picture goes to the file as it is drawn: a disk it fills stops the printout there, not at its end, and
// nothing is left on the disk.
TEST(QtPrintSurface, ADiskThatFillsStopsThePrintoutAtTheOutputThatFilledIt) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkdir(folder));
    const auto disk = Mounted::smallDisk(folder, 64 * 1024);
    if (!disk) GTEST_SKIP() << "this machine does not let the test mount a small disk";
    auto P = pdfSurface(QDir(folder).filePath("out.pdf"));
    P->Print("text", true);
    // Noise does not compress: some 270 KB.
    QImage noise(300, 300, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    try {
        P->PaintPicture(noise, 0, 0, 1440, 1440);
        FAIL() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(e.number, 61);
    }
    EXPECT_THROW(P->EndDoc(), PrintError);
    P->abandon();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
