// The Print button of the thirteen List - Print windows, through the real windows: the printout of
// the kind's selection with the items chosen in List, the Select window's accepted filters and
// order in its header, nothing without a chosen item, nothing after Cancel, a real PDF.
#include "list/list_fixture.h"
#include "platform/long_work.h"
#include "printing/printed_list.h"
#include "printing/recording_surface.h"
#include "support/costly_pictures.h"
#include "support/hang_watch.h"
#include "support/pdf_reading.h"
#include "support/peak_checks.h"
#include "support/picture_reads.h"
#include "support/user_close.h"
#include "support/watched_printer.h"
#include "windows/select/select_window.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class PrintWindow : public ListTest {
  protected:
    // Presses Print in window n, printing on the recording printer.
    void print(int n) {
        window(n).printout()->openPrinter = [this] {
            ++dialogs;
            printer = std::make_shared<RecordingSurface>();
            return std::static_pointer_cast<PrintSurface>(printer);
        };
        QTest::mouseClick(c<QPushButton>(n, "BtnImprimir"), Qt::LeftButton);
    }
    // The user's selection in the Select window of the kind: filters typed and added, an order, Accept.
    void acceptInSelectWindow(int n, const QString& field, const QString& value, const QString& sortField,
                              const QString& direction) {
        s().OcultarFormulario();
        s().MostrarFormulario(n);
        ctx->registry().window(n).CargaReg();
        QWidget* area = ctx->clientArea();
        area->show();
        area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
        auto& w = ctx->registry().window(n);
        auto choose = [&](const char* combo, const QString& text) {
            auto* cb = w.control<QComboBox>(combo);
            ASSERT_TRUE(cb);
            cb->setCurrentIndex(cb->findText(text, Qt::MatchExactly));
        };
        QTest::mouseClick(w.control<QPushButton>("BtnNueva"), Qt::LeftButton);
        choose("ComboCampo", field);
        choose("ComboCriterio", "Contains");
        auto* box = w.control<TextBox>("TxtValFiltro");
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(box, value);
        QTest::mouseClick(w.control<QPushButton>("BtnAnadir"), Qt::LeftButton);
        choose("ComboCampoOrden", sortField);
        choose("ComboCriterioOrden", direction);
        QTest::mouseClick(w.control<QPushButton>("BtnAceptar"), Qt::LeftButton);
    }

    std::shared_ptr<RecordingSurface> printer;
    int dialogs = 0;
};

// One record of each kind, named by its first listed field; every item chosen.
TEST_F(PrintWindow, EveryKindsPrintButtonPrintsItsSelection) {
    const int numbers[] = {22, 23, 24, 25, 26, 27, 50, 51, 52, 53, 54, 55, 56};
    for (int n : numbers) {
        const KindDef& k = kind(n);
        const ColumnDef* first = k.listItems().front();
        sql(QStringLiteral("INSERT INTO %1 (%2) VALUES ('First %1')").arg(k.table, first->name));
    }
    restart();
    for (int n : numbers) {
        SCOPED_TRACE(n);
        const KindDef& k = kind(n);
        open(n);
        listAll(n);
        printer.reset();
        print(n);
        ASSERT_TRUE(printer);
        const QStringList lines = printer->lineTexts();
        ASSERT_GE(lines.size(), 6);
        EXPECT_EQ(lines[1], "'" + k.select.title + "'");
        EXPECT_EQ(lines[2], QString("Selection:   / 1 R / %1 F / 0 Fl /").arg(k.fieldsPerRecord));
        EXPECT_EQ(lines[3], "Order:   / FIELD / Historical /");
        QString titles = "/ Image ";
        for (const ColumnDef* c : k.listItems())
            if (c->kind != ValueKind::Picture) titles += "/ " + c->label + " ";
        // The fields line and the record, wrapped where the page ends, blanks run together.
        const QString rest = lines.mid(4).join(' ').simplified();
        const QString fields = QString("Print: ( %1 F ) ").arg(k.chosenFields) + titles + "/";
        EXPECT_TRUE(rest.startsWith(fields.simplified() + " 1- / First " + k.table + " /"))
            << rest.toStdString();
        EXPECT_TRUE(printer->ended);
        EXPECT_EQ(c<QProgressBar>(n, "ProgressBar")->value(), 0);
    }
    EXPECT_TRUE(platform.messages.empty());
    // Titles and order texts came from the kinds' description: no Select window was loaded for them.
    for (int n : {8, 9, 10, 11, 12, 13, 36, 37, 38, 39, 40, 41, 42})
        EXPECT_FALSE(ctx->registry().isCreated(n)) << n;
}

TEST_F(PrintWindow, FiltersAndOrderAcceptedInTheSelectWindow) {
    sql("INSERT INTO Compositor (Nombre, Apellidos, Fecha1) VALUES ('Johann Sebastian', 'Bach', 1685), "
        "('Johannes', 'Brahms', 1833), ('Wolfgang', 'Mozart', 1756), ('Anton', 'Bruckner', 1824)");
    restart();
    acceptInSelectWindow(8, "Surname", "br", "Surname", "Descending");
    ASSERT_EQ(state(22).ContSel, 2);
    open(22);
    listFields(22, {"Surname", "Date 1"});
    print(22);
    ASSERT_TRUE(printer);
    const QStringList lines = printer->lineTexts();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[2], "Selection:   / 2 R / 6 F / 1 Fl /");
    EXPECT_EQ(lines[3], "Filters:   / " + state(22).MemoSelValorFiltro + " /");
    EXPECT_TRUE(lines[3].contains("br")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "Order:   / Surname / Descending /");
    EXPECT_EQ(lines[5], "Print:   ( 2 F ) / Surname / Date 1 /");
    EXPECT_EQ(lines[6], "1- /  Bruckner  /  1824  /");
    EXPECT_EQ(lines[7], "2- /  Brahms  /  1833  /");
    // The printout left the selection on its last record and the Select window as the user left it.
    EXPECT_EQ(data(22).AbsolutePosition(), 1);
    EXPECT_EQ(state(22).MemoSelCampoOrden, 1);
}

TEST_F(PrintWindow, NothingChosenDoesNothingAndCancelSaysNothing) {
    seedComposers(3);
    restart();
    open(22);
    list(22)->clearSelection();
    print(22);
    EXPECT_EQ(dialogs, 0);
    // Cancel in the print setup dialog of the platform: nothing printed, nothing said.
    listFields(22, {"Surname"});
    const QString file = QDir(catalogue.folder()).filePath("cancelled.pdf");
    platform.printAnswers = {false};
    platform.printFile = file;
    window(22).printout()->openPrinter = [this] { return openSystemPrinter(*ctx); };
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    EXPECT_TRUE(platform.printAnswers.empty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(PrintWindow, ToAPdfFileChosenInThePrintDialog) {
    seedComposers(30);
    sql("UPDATE Compositor SET Imagen = '" + pictureFile("bach.png", 90, 120) + "' WHERE Nombre = 'Name3'");
    restart();
    open(22);
    listFields(22, {"Name", "Surname", "Image"});
    const QString file = QDir(catalogue.folder()).filePath("composers.pdf");
    platform.printAnswers = {true};
    platform.printFile = file;
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    ASSERT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    EXPECT_TRUE(pdfInfo(file).contains(QRegularExpression("Pages:\\s+2\\n")));
    const QStringList lines = pdfLines(file);
    EXPECT_TRUE(lines.contains("'Composer'"));
    EXPECT_TRUE(lines.contains("Selection: / 30 R / 6 F / 0 Fl /"));
    EXPECT_TRUE(lines.contains("Print: ( 3 F ) / Image / Name / Surname /"));
    EXPECT_TRUE(lines.contains("1- / Name1 / Surname1 /"));
    EXPECT_TRUE(lines.contains("30- / Name30 / Surname30 /"));
    const QStringList images = pdfImageRows(file);
    ASSERT_EQ(images.size(), 3);
    EXPECT_TRUE(images[2].simplified().contains(" 90 120 ")) << images[2].toStdString();
}

// Thirty Composers whose pictures would take gigabytes decoded (TIFF files of 10000 x 10000 pixels of four
// 32-bit floats and PNG files of 10000 x 10000 at 16 bits a channel, on every other record) print to a PDF
// file as records whose pictures cannot be loaded: every record printed, no picture drawn, nothing told,
// the pictures never decoded and their paths kept. The program holds less than 512 MB more while it
// prints.
TEST_F(PrintWindow, RecordsWhosePicturesWouldTakeGigabytesDecodedPrintWithoutThem) {
    seedComposers(30);
    const QString dir = catalogue.folder();
    const QString floats = costly::floatTiff(dir + "/floats.tif");
    const QString deep = costly::deepPng(dir + "/deep.png");
    sql(QStringLiteral("UPDATE Compositor SET Imagen = CASE WHEN Id % 2 THEN '%1' ELSE '%2' END")
            .arg(floats, deep));
    restart();
    open(22);
    listFields(22, {"Name", "Surname", "Image"});
    waitForThumbnails(22);
    const QString file = QDir(catalogue.folder()).filePath("composers.pdf");
    platform.printAnswers = {true};
    platform.printFile = file;
    PictureReads reads;
    PeakMemory peak;
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    expectPeakBelow(peak, 512'000'000);
    ASSERT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    const QStringList lines = pdfLines(file);
    for (int record = 1; record <= 30; ++record)
        EXPECT_TRUE(lines.contains(QStringLiteral("%1- / Name%1 / Surname%1 /").arg(record))) << record;
    EXPECT_EQ(pdfImageRows(file).size(), 2); // the titles of the list alone
    for (const QString& costly : {floats, deep}) {
        EXPECT_TRUE(reads.read(costly));
        EXPECT_FALSE(reads.decoded(costly));
    }
    EXPECT_EQ(column("SELECT Imagen, COUNT(*) FROM Compositor GROUP BY Imagen ORDER BY Imagen"),
              QStringList({deep, floats}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Compositor WHERE Imagen = '" + floats + "'"), "15");
}

// Thirty Composers whose pictures are GIF files of one pixel on a logical screen of 5000 x 5000 (35 bytes,
// 100 MB each once decoded), a file each, are listed and printed to a PDF file at once, their thumbnails
// still decoding: every picture is shown and printed as its screen, not as its one pixel, and as each decode
// counts what its screen takes in the one allowance, the program holds less than 600 MB more meanwhile.
TEST_F(PrintWindow, APageOfPicturesLargeOnceDecodedHoldsOneAtATime) {
    seedComposers(30);
    const QString dir = catalogue.folder();
    for (int i = 1; i <= 30; ++i)
        costly::gifOnScreen(dir + QStringLiteral("/screen%1.gif").arg(i), 5000, 5000);
    sql(QStringLiteral("UPDATE Compositor SET Imagen = '%1/screen' || Id || '.gif'").arg(dir));
    restart();
    open(22);
    const QString file = QDir(dir).filePath("screens.pdf");
    platform.printAnswers = {true};
    platform.printFile = file;
    PeakMemory peak;
    listFields(22, {"Name", "Surname", "Image"});
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    waitForThumbnails(22);
    expectPeakBelow(peak, 600'000'000);
    ASSERT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    EXPECT_EQ(window(22).Imagen(0)->picture().size(), QSize(19, 19));
    const QStringList lines = pdfLines(file);
    for (int record = 1; record <= 30; ++record)
        EXPECT_TRUE(lines.contains(QStringLiteral("%1- / Name%1 / Surname%1 /").arg(record))) << record;
    // The list's titles, then a picture a record, square and many pixels wide.
    const QStringList images = pdfImageRows(file);
    ASSERT_EQ(images.size(), 2 + 30);
    for (qsizetype i = 2; i < images.size(); ++i) {
        const QStringList row = images[i].simplified().split(' ');
        ASSERT_GT(row.size(), 4) << images[i].toStdString();
        EXPECT_GT(row[3].toInt(), 100) << images[i].toStdString();
        EXPECT_EQ(row[3], row[4]) << images[i].toStdString();
    }
}

// The printed list numbers its records whole past the grid's four digits: each number begins its record's
// line, beside the record's picture or at the margin, and the line's room holds it.
TEST_F(PrintWindow, TheLastOfTwentyThousandNumbersPrintWhole) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO Compositor (Nombre, Apellidos) SELECT 'N' || i, 'S' || i FROM n");
    sql("UPDATE Compositor SET Imagen = '" + pictureFile("last.png", 90, 120) + "' WHERE Nombre = 'N20000'");
    restart();
    open(22);
    listFields(22, {"Name", "Surname", "Image"});
    const QString file = QDir(catalogue.folder()).filePath("numbers.pdf");
    platform.printAnswers = {true};
    platform.printFile = file;
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    ASSERT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    const QStringList records = pdfLines(file).filter(QRegularExpression("^\\d+- /"));
    ASSERT_EQ(records.size(), 20000);
    for (int i : {9998, 9999, 19997, 19998, 19999})
        EXPECT_EQ(records[i], QStringLiteral("%1- / N%1 / S%1 /").arg(i + 1));
    // The last beside its picture.
    EXPECT_EQ(pdfImageRows(file).size(), 3);
}

// The room a record asks for at its start, through the Composer's window: a record with a picture path
// needs room for a picture (the height of the last picture scaled, or its own when it is printed) and two
// lines, whether or not "Image" is chosen; one without needs five lines. Records without a path before it
// take 432 twips each from Y 3368, on a page 16,000 high: after 25 of them 1,832 twips are left, after 26
// 1,400 (more than five lines of 216, less than the 1005 box and two lines), after 27 968.
TEST_F(PrintWindow, TheRoomARecordAsksForAtItsStart) {
    enum Path { None, Loads, DoesNotLoad };
    const struct Case {
        const char* name;
        int before;
        Path path;
        bool image;
        int page; // where the record starts
    } cases[] = {
        {"no path: five lines are enough", 26, None, false, 1},
        {"no path, Image chosen", 26, None, true, 1},
        {"a path, Image not chosen: room for the picture all the same", 26, Loads, false, 2},
        {"a path whose file does not load", 26, DoesNotLoad, true, 2},
        {"a picture printed", 26, Loads, true, 2},
        {"room for the picture", 25, Loads, false, 1},
        {"room for the picture, Image chosen", 25, Loads, true, 1},
        {"less than five lines", 27, None, false, 2},
        {"less than five lines, with a path", 27, Loads, false, 2},
    };
    const QString square = pictureFile("square.png", 100, 100);
    const QString bad = QDir(catalogue.folder()).filePath("bad.png");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM Compositor");
        seedComposers(c.before + 1);
        const QString path = c.path == Loads ? square : c.path == DoesNotLoad ? bad : QString();
        sql(QStringLiteral("UPDATE Compositor SET Imagen = '%1' WHERE Apellidos = 'Surname%2'")
                .arg(path)
                .arg(c.before + 1));
        restart();
        open(22);
        listFields(22, c.image ? QStringList{"Surname", "Image"} : QStringList{"Surname"});
        print(22);
        ASSERT_TRUE(printer);
        const QString number = QString::number(c.before + 1) + "- /";
        const auto lines = printer->lines();
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const RecordingSurface::Line& l) {
            return l.text.startsWith(number);
        });
        ASSERT_NE(line, lines.end());
        EXPECT_EQ(line->page, c.page);
        EXPECT_EQ(line->y, c.page == 1 ? 3368 + 432 * c.before : 800);
        EXPECT_EQ(printer->pictures().size(), c.path == Loads && c.image ? 1u : 0u);
    }
}

// Counts the paint events of a widget.
class PaintCount : public QObject {
  public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Printing 60 records: the part of the window the print dialog covered is painted before the first
// page, the window made wider while it prints is laid out and painted while it prints, and clicks meant for
// the window do nothing while it prints: they are done once the printout ends, and then its close button,
// clicked meanwhile, closes it.
TEST_F(PrintWindow, WhileItPrintsTheWindowIsPaintedAndItsInputIsDoneAfterwards) {
    seedComposers(60);
    restart();
    ctx->clientArea()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctx->clientArea(), HangWatchMs));
    open(22);
    listFields(22, {"Surname"});
    auto* listar = c<QPushButton>(22, "BtnListar");
    QWidget* top = listar->window();
    PaintCount count(listar);
    QSignalSpy listings(listar, &QPushButton::clicked);
    auto watched = std::make_shared<WatchedPrinter>();
    int paintsAtDialog = -1, paintsAtFirstPage = -1, paintsAtRecord10 = -1, paintsAtRecord30 = -1;
    const int width = top->width();
    int widthAtRecord30 = -1;
    bool openAfterClose = false;
    window(22).printout()->openPrinter = [&] {
        // The dialog closes over the window.
        listar->update();
        paintsAtDialog = count.paints;
        return std::static_pointer_cast<PrintSurface>(watched);
    };
    watched->onText = [&](const QString& text) {
        if (paintsAtFirstPage < 0) paintsAtFirstPage = count.paints;
        if (text.startsWith("10- /")) {
            // The user makes the window wider: the window system tells it.
            top->windowHandle()->resize(top->width() + 40, top->height());
            paintsAtRecord10 = count.paints;
            QThread::msleep(LongWork::RepaintEvery + 10);
        }
        if (text.startsWith("30- /")) {
            paintsAtRecord30 = count.paints;
            widthAtRecord30 = top->width();
            QTest::mouseClick(listar, Qt::LeftButton);
            openAfterClose = !closeAsTheUserDoes(top) && top->isVisible();
        }
        if (text.startsWith("60- /")) {
            const QPointF at(5, 5);
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    listar,
                    new QMouseEvent(type, at, listar->mapToGlobal(at), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {}));
        }
    };
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    ASSERT_TRUE(watched->ended);
    EXPECT_GT(paintsAtFirstPage, paintsAtDialog);
    EXPECT_GT(paintsAtRecord30, paintsAtRecord10);
    EXPECT_EQ(widthAtRecord30, width + 40);
    EXPECT_EQ(listings.count(), 0);
    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(data(22).AbsolutePosition(), 59);
    QElapsedTimer since;
    since.start();
    while (top->isVisible() && since.elapsed() < HangWatchMs)
        QTest::qWait(10);
    EXPECT_EQ(listings.count(), 2);
    EXPECT_FALSE(top->isVisible());
    // Afterwards the window takes its clicks at once.
    QTest::mouseClick(listar, Qt::LeftButton);
    EXPECT_EQ(listings.count(), 3);
}

// A scan of many megapixels is read once, at the size it is printed, and the window is painted while it
// is read: the window made wider before the record is laid out again before the record's line.
TEST_F(PrintWindow, AScanIsReadAtItsPrintedSizeWhileTheWindowIsPainted) {
    QImage scan(5000, 5000, QImage::Format_RGB32);
    quint32 noise = 1;
    for (int y = 0; y < scan.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scan.scanLine(y));
        for (int x = 0; x < scan.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            line[x] = noise >> 8;
        }
    }
    const QString path = QDir(catalogue.folder()).filePath("scan.jpg");
    ASSERT_TRUE(scan.save(path, "JPG", 90));
    scan = QImage();
    seedComposers(3);
    sql("UPDATE Compositor SET Imagen = '" + path + "' WHERE Apellidos = 'Surname2'");
    restart();
    ctx->clientArea()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctx->clientArea(), HangWatchMs));
    open(22);
    listFields(22, {"Surname", "Image"});
    QWidget* top = c<QWidget>(22, "BtnListar")->window();
    const int width = top->width();
    int widthAtRecord2 = -1;
    auto watched = std::make_shared<WatchedPrinter>();
    window(22).printout()->openPrinter = [&] { return std::static_pointer_cast<PrintSurface>(watched); };
    watched->onText = [&](const QString& text) {
        if (text.startsWith("1- /")) top->windowHandle()->resize(width + 40, top->height());
        if (text.startsWith("2- /")) widthAtRecord2 = top->width();
    };
    QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton);
    EXPECT_EQ(widthAtRecord2, width + 40);
    const auto pictures = watched->pictures();
    ASSERT_EQ(pictures.size(), 1u);
    // The 1191 twips of the box at six times the screen's 15 twips a pixel.
    EXPECT_EQ(pictures[0]->pixels, QSize(477, 477));
    EXPECT_TRUE(platform.messages.empty());
}

} // namespace
