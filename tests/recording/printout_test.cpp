// The Print button of the Recording List - Print window, through the real window: the header block, one
// line per Recording with its linked records looked up again, the Format's picture, the room check near
// the bottom of a page, a failure of the database, 40,000 Recordings, and a real PDF read back.
#include "recording_fixture.h"

#include "printing/printed_list.h"
#include "printing/recording_surface.h"
#include "recording/recording_list_window.h"
#include "support/pdf_printouts.h"
#include "support/pdf_reading.h"

#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class RecordingPrintTest : public RecordingTest {
  protected:
    FormReg1LisGrabacion& open() {
        if (shown() == 28) openTabs(2, 0);
        openTabs(3, 6);
        return dynamic_cast<FormReg1LisGrabacion&>(ctx->registry().window(28));
    }
    // Chooses the items by index and presses "List".
    void listItems(std::initializer_list<int> chosen) {
        auto* l = c<QListWidget>("List");
        l->clearSelection();
        for (int i : chosen) {
            l->scrollToItem(l->item(i));
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i)).center());
        }
        click("BtnListar");
    }
    FormReg1LisGrabacion& window() { return dynamic_cast<FormReg1LisGrabacion&>(ctx->registry().window(28)); }
    // Presses Print in the window shown, printing on the recording printer.
    void print() {
        window().printout()->openPrinter = [this] {
            ++dialogs;
            printer = std::make_shared<RecordingSurface>();
            return std::static_pointer_cast<PrintSurface>(printer);
        };
        click("BtnImprimir");
    }
    const RecordingSurface::Line* lineOf(int record) {
        for (const auto& l : lines)
            if (l.text.startsWith(QString("%1- /").arg(record))) return &l;
        return nullptr;
    }

    // 30 Recordings, their notes "Take 1" to "Take 30" chosen and listed, printed to a PDF file.
    PdfWindow recordings() {
        sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
            "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) SELECT 1, 1, 2, 'Take ' || i "
            "FROM n");
        restart();
        open();
        listItems({32});
        return PdfWindow{
            *ctx,
            platform,
            *window().printout(),
            *c<QProgressBar>("ProgressBar"),
            [this] { click("BtnImprimir"); },
            [this](int record) {
                ctx->db.faultHook = [this, record](const QString& sql) {
                    return sql == "SELECT * FROM \"Grabacion\" WHERE rowid=?" &&
                                   f().Data(Kinds::Grabacion).currentRowId() == record
                               ? SQLITE_IOERR_READ
                               : 0;
                };
            },
            [](int record) { return QString("%1- / Take %1 /").arg(record); },
            [this](int number) { return errorText(number); },
            30,
            8 * 1024,
        };
    }

    std::shared_ptr<RecordingSurface> printer;
    std::vector<RecordingSurface::Line> lines;
    int dialogs = 0;
};

TEST_F(RecordingPrintTest, HeaderAndOneLinePerRecordingWithItsLinks) {
    const QString picture = pictureFile("dg.png", 60, 40);
    sql("UPDATE Soporte SET Imagen = '" + picture + "' WHERE Id = 1");
    sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (1, 1, 1, 'First'), "
        "(-1, -1, 2, ''), (3, 2, 1, '')");
    sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (1, 2), (1, 1), (3, 3)");
    sql("INSERT INTO RelacionOrquesta (IdGrabacion, IdOrquesta) VALUES (3, 2)");
    restart();
    open();
    listItems({1, 17, 18, 19, 15, 33});
    print();
    ASSERT_TRUE(printer);
    EXPECT_EQ(dialogs, 1);
    const QStringList texts = printer->lineTexts();
    ASSERT_EQ(texts.size(), 8) << texts.join('\n').toStdString();
    EXPECT_EQ(texts[1], "'Recording'");
    EXPECT_EQ(texts[2], "Selection:   / 3 R / 39 F / 0 Fl /");
    EXPECT_EQ(texts[3], "Order:   / Field / Histórical /");
    EXPECT_EQ(texts[4], "Print:   ( 6 F ) / FOR Image / COM Surname / WOR Total Time / ORC Orc-Ens-Cho / "
                        "CON Name / CON Surname /");
    EXPECT_EQ(texts[5], "1- /  Bach  /  01:02:05  /  -  /  John Eliot Gardiner * Carlos Kleiber  /");
    EXPECT_EQ(texts[6], "2- /  -  /  -  /  -  /  -  /");
    EXPECT_EQ(texts[7], "3- /  Purcell  /  -  /  Monteverdi Choir  /  Trevor Pinnock  /");
    // Recordings 1 and 3 print their Format's picture, 2 has none and starts at the margin.
    const auto pictures = printer->pictures();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0]->x, 904);
    EXPECT_EQ(pictures[0]->y, 3368);
    EXPECT_EQ(pictures[0]->width, 1191);
    EXPECT_EQ(pictures[0]->height, 794);
    const auto all = printer->lines();
    EXPECT_EQ(all[5].x, 904 + 1191 + 200);
    EXPECT_EQ(all[6].x, 904);
    EXPECT_EQ(all[6].y, 3368 + 794 + 2 * 216);
    EXPECT_TRUE(printer->ended);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(c<QProgressBar>("ProgressBar")->value(), 0);
    // The linked kinds end on their whole tables; the Recording on its last row.
    EXPECT_EQ(f().Data(Kinds::Compositor).RecordSource(), "SELECT * FROM Compositor ");
    EXPECT_EQ(f().Data(Kinds::Obra).RecordSource(), "SELECT * FROM Obra");
    EXPECT_EQ(f().Data(Kinds::Orquesta).RecordSource(), "SELECT * FROM Orquesta ");
    EXPECT_EQ(f().Data(Kinds::Soporte).RecordSource(), "SELECT * FROM Soporte");
    EXPECT_EQ(f().Data(Kinds::RelacionInterprete).RecordSource(), "SELECT * FROM RelacionInterprete ");
    EXPECT_EQ(f().Data(Kinds::Grabacion).AbsolutePosition(), 2);

    // A second print starts again on page 1; the filters of the selection get their line.
    state(Kinds::Grabacion).MemoSelValorFiltro = "COM Surname Like 'B*'";
    state(Kinds::Grabacion).ContFil = 1;
    print();
    const QStringList again = printer->lineTexts();
    EXPECT_EQ(again[2], "Selection:   / 3 R / 39 F / 1 Fl /");
    EXPECT_EQ(again[3], "Filters:   / COM Surname Like 'B*' /");
    EXPECT_EQ(again[4], "Order:   / Field / Histórical /");
    EXPECT_EQ(printer->entries.front().page, 1);

    // Only the picture: each line holds its number.
    listItems({33});
    print();
    const QStringList only = printer->lineTexts();
    ASSERT_EQ(only.size(), 9);
    EXPECT_EQ(only[5], "Print:   ( 1 F ) / FOR Image /");
    EXPECT_EQ(only.mid(6), QStringList({"1- /", "2- /", "3- /"}));
    EXPECT_EQ(printer->pictures().size(), 2u);
}

TEST_F(RecordingPrintTest, NothingChosenCancelAndAnEmptySelection) {
    sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (1, 1, 1, '')");
    restart();
    open();
    print();
    EXPECT_EQ(dialogs, 0);
    // Cancel in the print setup dialog: nothing printed, nothing said.
    listItems({0});
    window().printout()->openPrinter = [this] { return openSystemPrinter(*ctx); };
    platform.printAnswers = {false};
    const QString file = QDir(catalogue.folder()).filePath("cancelled.pdf");
    platform.printFile = file;
    click("BtnImprimir");
    EXPECT_TRUE(platform.printAnswers.empty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(platform.messages.empty());
    // An empty selection: the header alone; no linked kind's data control is touched.
    selectRecordingsWhere("IdGrabacion < 0", 0);
    f().Data(Kinds::Compositor).setRecordSource("SELECT * FROM Compositor WHERE Id > 1");
    f().Data(Kinds::Compositor).Refresh();
    print();
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->lineTexts().size(), 5);
    EXPECT_EQ(printer->lineTexts()[2], "Selection:   / 0 R / 39 F / 0 Fl /");
    EXPECT_TRUE(printer->ended);
    EXPECT_EQ(f().Data(Kinds::Compositor).RecordSource(), "SELECT * FROM Compositor WHERE Id > 1");
}

// Records of one line and of many, with and without a picture, near the bottom of a page: 26 one-line
// Recordings fill page 1 down to Y 14600, where Recording 27 starts; Recording 28 follows it. The
// recording printer's page is 16,000 twips high, a line 216.
struct RoomCase {
    const char* what;
    QSize picture; // of Recording 27's Format; empty for none
    int noteWords; // of Recording 27
    int page27, y27, page28, y28;
    bool image = true; // "FOR Image" chosen
};

class RoomCheck : public RecordingPrintTest, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(RoomCheck, NoRecordIsPrintedBelowTheBottomOfAPage) {
    const RoomCase& rc = GetParam();
    if (!rc.picture.isEmpty())
        sql("UPDATE Soporte SET Imagen = '" + pictureFile("p.png", rc.picture.width(), rc.picture.height()) +
            "' WHERE Id = 1");
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 26) "
        "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) SELECT 1, 1, 2, '' FROM n");
    sql(QString("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (2, 1, 1, '%1'), "
                "(3, 1, 2, '')")
            .arg(QString("word ").repeated(rc.noteWords).trimmed()));
    restart();
    open();
    if (rc.image)
        listItems({1, 32, 33});
    else
        listItems({1, 32});
    print();
    ASSERT_TRUE(printer);
    lines = printer->lines();
    ASSERT_TRUE(lineOf(26) && lineOf(27) && lineOf(28));
    EXPECT_EQ(lineOf(26)->page, 1);
    EXPECT_EQ(lineOf(26)->y, 14168);
    EXPECT_EQ(lineOf(27)->page, rc.page27);
    EXPECT_EQ(lineOf(27)->y, rc.y27);
    EXPECT_EQ(lineOf(28)->page, rc.page28);
    EXPECT_EQ(lineOf(28)->y, rc.y28);
    for (const auto& e : printer->entries) {
        if (e.op == RecordingSurface::Op::Text) {
            EXPECT_LE(e.y + e.size * 24, 16000) << e.text.toStdString();
        }
        if (e.op == RecordingSurface::Op::Picture) {
            EXPECT_LE(e.y + e.height, 16000);
        }
    }
    EXPECT_TRUE(platform.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    NearTheBottom, RoomCheck,
    ::testing::Values(
        // Beside a picture 952.8 high: the next Recording would start at 15985, in the page's last line.
        RoomCase{"picture ending in the last lines", {100, 80}, 0, 1, 14600, 2, 800},
        // 14600 + 1191 passes the limit of two lines above the bottom: a new page first.
        RoomCase{"picture too high for the room left", {80, 100}, 0, 2, 800, 2, 800 + 1191 + 432},
        // A Format's picture path asks for room whether or not its picture is printed: at 14600 the design
        // box of 1005 and two lines do not fit.
        RoomCase{"picture path without FOR Image", {100, 80}, 0, 2, 800, 2, 800 + 432, false},
        RoomCase{"one-line Recordings", {}, 0, 1, 14600, 2, 800},
        RoomCase{"one-line Recordings without FOR Image", {}, 0, 1, 14600, 2, 800, false},
        // Eight lines: at 14600 to 15248, then 800 to 1448 on page 2, then one empty line.
        RoomCase{"a Recording of many lines", {}, 150, 1, 14600, 2, 800 + 3 * 216 + 432}),
    [](const auto& info) {
        QString name = info.param.what;
        return name.replace(QRegularExpression("[^A-Za-z0-9]"), "_").toStdString();
    });

TEST_F(RecordingPrintTest, AFailingReadEndsThePrintoutWithItsSentence) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
        "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) SELECT 1, 1, 2, '' FROM n");
    sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (20, 1)");
    restart();
    open();
    listItems({1, 18});
    // The conductor of Recording 20 cannot be read.
    ctx->db.faultHook = [](const QString& sql) {
        return sql.contains("FROM \"Director\" WHERE") ? SQLITE_IOERR : 0;
    };
    print();
    ctx->db.faultHook = nullptr;
    ASSERT_TRUE(printer);
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, errorText(SQLITE_IOERR));
    EXPECT_EQ(messages[0].style, 16);
    EXPECT_TRUE(printer->ended);
    EXPECT_EQ(printer->lineTexts().last(), "19- /  Bach  /  -  /");
    EXPECT_EQ(c<QProgressBar>("ProgressBar")->value(), 0);
}

TEST_F(RecordingPrintTest, FortyThousandRecordingsPrintToTheirEnd) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) SELECT 3, 1, 2, '' FROM n");
    restart();
    open();
    listItems({1});
    print();
    ASSERT_TRUE(printer);
    const QStringList texts = printer->lineTexts();
    EXPECT_EQ(texts[2], "Selection:   / 40000 R / 39 F / 0 Fl /");
    EXPECT_EQ(texts.last(), "40000- /  Purcell  /");
    EXPECT_EQ(texts.filter(QRegularExpression("^\\d+- /  Purcell  /$")).size(), 40000);
    EXPECT_EQ(c<QProgressBar>("ProgressBar")->maximum(), 40000);
    EXPECT_TRUE(platform.messages.empty());
}

// The printed list numbers its Recordings whole past the grid's four digits: each number begins its
// Recording's line, and the line's room holds it.
TEST_F(RecordingPrintTest, TheLastOfTwentyThousandNumbersPrintWhole) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) SELECT 1, 1, 2, 'Take ' || i FROM n");
    restart();
    open();
    listItems({1, 32});
    const QString file = QDir(catalogue.folder()).filePath("numbers.pdf");
    platform.printAnswers = {true};
    platform.printFile = file;
    click("BtnImprimir");
    ASSERT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    const QStringList records = pdfLines(file).filter(QRegularExpression("^\\d+- /"));
    ASSERT_EQ(records.size(), 20000);
    for (int i : {9998, 9999, 19997, 19998, 19999})
        EXPECT_EQ(records[i], QStringLiteral("%1- / Bach / Take %1 /").arg(i + 1));
}

TEST_F(RecordingPrintTest, ToAPdfFileChosenInThePrintDialog) {
    const QString picture = pictureFile("dg.png", 90, 120);
    sql("UPDATE Soporte SET Imagen = '" + picture + "' WHERE Id = 1");
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
        "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) SELECT 1 + i % 3, 1, 2, 'Take ' || i "
        "FROM n");
    sql("UPDATE Grabacion SET IdSoporte = 1 WHERE IdGrabacion = 7");
    sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) VALUES (7, 2), (7, 1)");
    restart();
    open();
    listItems({1, 4, 20, 22, 32, 33});
    const QString file = QDir(catalogue.folder()).filePath("recordings.pdf");
    platform.printAnswers = {true};
    platform.printFile = file;
    click("BtnImprimir");
    ASSERT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    EXPECT_TRUE(pdfInfo(file).contains(QRegularExpression("Pages:\\s+2\\n")));
    const QStringList lines = pdfLines(file);
    EXPECT_TRUE(lines.contains("'Recording'"));
    EXPECT_TRUE(lines.contains("Selection: / 40 R / 39 F / 0 Fl /"));
    EXPECT_TRUE(lines.contains("Order: / Field / Histórical /"));
    EXPECT_TRUE(
        lines.contains("Print: ( 6 F ) / FOR Image / COM Surname / WOR Work / PER Name / PER Ins-Voice / "
                       "REC Notes /"));
    EXPECT_TRUE(lines.contains("1- / Handel / Messiah / - / Take 1 /"));
    EXPECT_TRUE(lines.contains("7- / Handel / Messiah / Emma, Soprano * Glenn, Piano / Take 7 /"));
    EXPECT_TRUE(lines.contains("40- / Handel / Messiah / - / Take 40 /"));
    const QStringList images = pdfImageRows(file);
    ASSERT_EQ(images.size(), 3);
    EXPECT_TRUE(images[2].simplified().contains(" 90 120 ")) << images[2].toStdString();
}

// A printer chosen in the print setup dialog is handed the Recordings' list under the list's own name.
TEST_F(RecordingPrintTest, ToAPrinterTheJobIsNamedForTheRecordings) {
    sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (1, 1, 2, 'Take 1'), "
        "(1, 1, 2, 'Take 2')");
    restart();
    open();
    listItems({32});
    platform.printAnswers = {true};
    platform.printPrinter = "Office Laser";
    click("BtnImprimir");
    ASSERT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    ASSERT_EQ(platform.printouts.size(), 1u);
    EXPECT_EQ(platform.printouts[0].job.printer, "Office Laser");
    EXPECT_EQ(platform.printouts[0].job.title, "Tavorindela - Recording");
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("handed.pdf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(platform.printouts[0].document);
    out.close();
    const QStringList lines = pdfLines(file);
    EXPECT_TRUE(lines.contains("'Recording'"));
    EXPECT_TRUE(lines.contains("2- / Take 2 /"));
}

// The Recording's printout to a PDF file goes the way of every kind's: a folder gone is the file's failure,
// with its name, and nothing is written to it; a failed read keeps the file only when it holds a record.
TEST_F(RecordingPrintTest, AFolderGoneOrAFailedReadIsToldWithWhatThePdfHolds) {
    PdfWindow w = recordings();
    const PdfCase cases[] = {
        {"the whole printout replaces a file from before", PdfCase::Whole, 0, true, 0, "", 2},
        {"the folder is removed while it prints", PdfCase::FolderGoneWhilePrinting, 10, false, 76, "", 0},
        {"a read fails at the first Recording, a file from before", PdfCase::ReadFails, 1, true,
         SQLITE_IOERR_READ, "", 0},
        {"a read fails at Recording 20", PdfCase::ReadFails, 20, false, SQLITE_IOERR_READ,
         "records 1 to 19 of 30, on page 1", 1},
    };
    for (const PdfCase& c : cases)
        printToPdf(w, c);
}

TEST_F(RecordingPrintTest, AFullDiskOrAFolderThatCannotBeWrittenIsToldAndNothingWritten) {
    if (!mountingAllowed()) GTEST_SKIP() << "this machine does not let the test mount a small disk";
    PdfWindow w = recordings();
    const PdfCase cases[] = {
        {"a full disk, a file from before", PdfCase::FullDisk, 0, true, 61, "", 0},
        {"the disk fills before the printout ends", PdfCase::DiskFills, 0, false, 61, "", 0},
        {"a folder that cannot be written", PdfCase::FolderReadOnly, 0, false, 70, "", 0},
    };
    for (const PdfCase& c : cases)
        printToPdf(w, c);
}

} // namespace
