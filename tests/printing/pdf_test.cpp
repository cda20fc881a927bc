// A printout to a real PDF file through the print setup dialog, read back with poppler's tools.
#include "print_fixture.h"
#include "support/pdf_reading.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Prints Composer records through the system printer opener and checks the outcome from outside:
// page count, text lines and embedded pictures of the PDF, or the message shown when no file can
// be made. The helper scripts the dialog's answer and file first, then builds the window, and only
// then replaces openPrinter, because window() creates a new PrintedList whose opener leads to the
// recording printer. Rows go in before openContext(), and the button's handler is called directly.
class Pdf : public PrintTest {
  protected:
    // Prints the selection through the real printer chosen in the (scripted) print setup dialog.
    void printToPdf(const QString& table, std::initializer_list<int> chosen, const QString& file) {
        platform.printAnswers = {true};
        platform.printFile = file;
        window(table, chosen);
        win->printout->openPrinter = [this] { return openSystemPrinter(*ctx); };
        win->printout->BtnImprimir_Click();
    }
};

TEST_F(Pdf, HeaderRecordsPagesAndPicture) {
    const QString picture = pictureFile("portrait.png", 60, 80);
    ctx->db.exec("BEGIN");
    // Record 2 alone gets a picture path; the others store an empty string, so the file must end
    // up with one image. For i = 2 the row is N2, Surname2, 1602.
    for (int i = 1; i <= 45; ++i) {
        sql(QString(
                "INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Imagen, Notas) VALUES ('N%1', "
                "'Surname%1', "
                "%2, '%3', 'Notes of composer %1, long enough to take more than one line of the printed list "
                "when they stand beside the picture column.')")
                .arg(i)
                .arg(1600 + i)
                .arg(i == 2 ? picture : QString()));
    }
    ctx->db.exec("COMMIT");
    openContext();
    const QString file = catalogue.dir.filePath("composers.pdf");
    // Index -1 counts from the end of the list and picks "Image". With the four other fields it
    // makes the "( 5 F )" expected below, where Image is named first although it is the last item.
    printToPdf("Compositor", {0, 1, 2, 4, -1}, file);
    ASSERT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    ASSERT_TRUE(QFile::exists(file));

    const int pages = win->printout->PaginaImpresion;
    EXPECT_GE(pages, 3);
    const QString info = pdfInfo(file);
    // The newline in the pattern ends the number, so 3 pages cannot match a count of 30.
    EXPECT_TRUE(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))))
        << info.toStdString();

    const QStringList lines = pdfLines(file);
    auto has = [&](const QString& line) { return lines.contains(line); };
    // The small blanks of the 8-point lines may be read as none.
    auto compact = [](QString s) { return s.remove(' '); };
    QStringList compactLines;
    for (const QString& l : lines)
        compactLines << compact(l);
    EXPECT_TRUE(compactLines.contains("-Tavorindela--1-"));
    EXPECT_TRUE(has("'Composer'"));
    EXPECT_TRUE(has("Selection: / 45 R / 6 F / 0 Fl /"));
    EXPECT_TRUE(has("Order: / FIELD / Historical /"));
    EXPECT_TRUE(has("Print: ( 5 F ) / Image / Name / Surname / Date 1 / Notes /"));
    // Notes wrap over several lines, so a record is searched in the joined text and not line by
    // line. The comma after the last number keeps composer 1 from matching composer 10.
    const QString all = lines.join(' ');
    for (int i = 1; i <= 45; ++i)
        EXPECT_TRUE(
            all.contains(QString("%1- / N%1 / Surname%1 / %2 / Notes of composer %1,").arg(i).arg(1600 + i)))
            << i;
    // Page 1 is left out because its number shares a line with the title, checked above. Later
    // pages have "- 2 -" on a line of its own, compacted to "-2-".
    for (int page = 2; page <= pages; ++page)
        EXPECT_TRUE(compactLines.contains(QString("-%1-").arg(page))) << page;

    const QString images = runTool("pdfimages", {"-list", file});
    const QStringList rows = images.trimmed().split('\n');
    ASSERT_EQ(rows.size(), 3) << images.toStdString(); // two heading lines and the one picture
    // simplified() turns the column padding into single blanks, so width and height can be matched
    // as neighbours: the picture keeps its 60 by 80 pixels.
    EXPECT_TRUE(rows[2].simplified().contains(" 60 80 ")) << rows[2].toStdString();
}

TEST_F(Pdf, AFolderThatDoesNotExistIsReportedOnce) {
    sql("INSERT INTO Compositor (Apellidos) VALUES ('Bach'), ('Handel')");
    openContext();
    const QString file = catalogue.dir.filePath("no such folder/out.pdf");
    printToPdf("Compositor", {1}, file);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, printerErrorText(76, file));
    EXPECT_EQ(platform.messages[0].style, 16);
    // The bar must be back at zero after a failed printout too.
    EXPECT_EQ(win->ProgressBar.value(), 0);
}

TEST_F(Pdf, CancelPrintsNothing) {
    sql("INSERT INTO Compositor (Apellidos) VALUES ('Bach')");
    openContext();
    const QString file = catalogue.dir.filePath("never.pdf");
    // printToPdf() would answer the dialog with true, so the steps are repeated here with false.
    // The file name is still set, so a printout that ignored the answer would leave a file to
    // find.
    platform.printAnswers = {false};
    platform.printFile = file;
    window("Compositor", {1});
    win->printout->openPrinter = [this] { return openSystemPrinter(*ctx); };
    win->printout->BtnImprimir_Click();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(platform.messages.empty());
}

} // namespace
