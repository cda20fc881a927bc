// The picture of an Add window: chosen by a double-click through the picture dialog, fitted into the
// 3000-twip square, removed by its button, kept while the user visits other windows.
#include "add_fixture.h"

#include "platform/units.h"
#include "support/kept_input.h"
#include "support/odd_files.h"
#include "support/picture_reads.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTimer>
#include <QWindow>
#include <tuple>

namespace {

class AddPictureTest : public AddTest {
  protected:
    PictureArea& area() { return *current().picture(); }
    void doubleClickPicture() { QTest::mouseDClick(area().Imagen, Qt::LeftButton); }
    void expectPlaceholder() {
        const PictureBox* img = area().Imagen;
        EXPECT_EQ(img->LeftTw, 240);
        EXPECT_EQ(img->TopTw, 240);
        EXPECT_EQ(img->WidthTw, 3000);
        EXPECT_EQ(img->HeightTw, 3000);
        EXPECT_EQ(img->picture(), area().ImagenTonta->picture());
        EXPECT_TRUE(img->isVisible());
        EXPECT_EQ(area().labNombreTop, 3265);
        EXPECT_EQ(area().LabNombre->palette().color(QPalette::WindowText), vbColor(0xE0E0E0));
    }
};

TEST_F(AddPictureTest, AChosenPictureIsFittedAndCentred) {
    struct Case {
        const char* what;
        int window;
        const char* memo;
        int widthPx, heightPx;
        double left, top, width, height, nameTop, removeTop;
    };
    const std::vector<Case> cases = {
        {"wide", 1, "MemoCompImagen", 400, 200, 240, 990, 3000, 1500, 2515, 2190},
        {"tall", 35, "MemoIntImagen", 200, 400, 990, 240, 1500, 3000, 3265, 2940},
        {"square and small", 2, "MemoObraImagen", 50, 50, 240, 240, 3000, 3000, 3265, 2940},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddWindow& w = open(c.window);
        const QString file = pictureFile(QString("%1.png").arg(c.what), c.widthPx, c.heightPx);
        platform.files.push_back(file);
        doubleClickPicture();
        ASSERT_EQ(platform.fileDialogTitles.back(), "Insert Image");
        const PictureBox* img = area().Imagen;
        EXPECT_EQ(img->LeftTw, c.left);
        EXPECT_EQ(img->TopTw, c.top);
        EXPECT_EQ(img->WidthTw, c.width);
        EXPECT_EQ(img->HeightTw, c.height);
        EXPECT_TRUE(img->isVisible());
        EXPECT_EQ(area().labNombreTop, c.nameTop);
        EXPECT_EQ(area().removeTop, c.removeTop);
        EXPECT_TRUE(area().BtnImagenEliminar->isVisible());
        EXPECT_EQ(area().LabNombre->palette().color(QPalette::WindowText), QColor(Qt::black));
        const KindState& s = state(w.kind().table);
        EXPECT_EQ(s.Memo(c.memo), file);

        // Cancelling the dialog keeps the picture.
        platform.files.push_back(std::nullopt);
        doubleClickPicture();
        EXPECT_EQ(area().FileName, file);
        EXPECT_EQ(img->WidthTw, c.width);

        // It comes back after a switch of window, and the record keeps its path.
        leaveAndReturn(c.window);
        EXPECT_EQ(area().FileName, file);
        EXPECT_EQ(area().Imagen->WidthTw, c.width);
        EXPECT_TRUE(area().BtnImagenEliminar->isVisible());

        click("BtnImagenEliminar");
        expectPlaceholder();
        EXPECT_FALSE(area().BtnImagenEliminar->isVisible());
        EXPECT_EQ(s.Memo(c.memo), "");
        EXPECT_TRUE(takeMessages().empty());
    }
}

TEST_F(AddPictureTest, AFileThatIsNotAPictureLeavesThePlaceholder) {
    open(32);
    const QString shown = pictureFile("real.png", 100, 100);
    platform.files.push_back(shown);
    doubleClickPicture();
    ASSERT_TRUE(area().hasPicture());

    const QString notPicture = QDir(catalogue.folder()).filePath("notes.jpg");
    QFile f(notPicture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
    f.close();
    platform.files.push_back(notPicture);
    doubleClickPicture();
    expectPlaceholder();
    EXPECT_EQ(area().FileName, "");
    EXPECT_EQ(state("Escenario").Memo("MemoEscImagen"), "");
    EXPECT_FALSE(area().BtnImagenEliminar->isVisible());
    EXPECT_TRUE(takeMessages().empty());

    type("TxtEscenario", "Odeon");
    click("BtnGuardar");
    EXPECT_EQ(scalar("SELECT Imagen FROM Escenario"), "");
}

TEST_F(AddPictureTest, APictureThatNoLongerLoadsKeepsItsPath) {
    open(1);
    const QString file = pictureFile("gone.png", 120, 80);
    platform.files.push_back(file);
    doubleClickPicture();
    type("TxtApellidos", "Rameau");
    QFile::remove(file);

    leaveAndReturn(1);
    expectPlaceholder();
    EXPECT_EQ(state("Compositor").Memo("MemoCompImagen"), file);
    EXPECT_EQ(area().FileName, file);
    EXPECT_TRUE(area().BtnImagenEliminar->isVisible()); // the user can still drop it
    click("BtnGuardar");
    EXPECT_EQ(scalar("SELECT Imagen FROM Compositor"), file);
}

TEST_F(AddPictureTest, SaveWritesThePathOfThePictureShown) {
    open(6);
    const QString file = pictureFile("cover.png", 300, 300);
    platform.files.push_back(file);
    doubleClickPicture();
    type("TxtDiscografica", "Archiv");
    type("TxtNumeroCatalogo", "2533 1");
    click("BtnGuardar");
    EXPECT_EQ(scalar("SELECT Imagen FROM Soporte"), file);
    expectPlaceholder();
    EXPECT_FALSE(area().BtnImagenEliminar->isVisible());
    EXPECT_EQ(state("Soporte").Memo("MemoSopImagen"), "");
}

// A Composer typed, a picture chosen and Save clicked at once, while the picture decodes (a picture of tens
// of megapixels takes seconds): once it is shown the Save is done, the record written with its picture.
TEST_F(AddPictureTest, SaveClickedWhileThePictureDecodesSavesTheRecordWithItsPicture) {
    open(1);
    type("TxtApellidos", "Bach");
    const QString file = pictureFile("portrait.png", 300, 200);
    platform.files.push_back(file);
    auto* save = current().control<QPushButton>("BtnGuardar");
    QWidget* top = save->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top, HangWatchMs));
    bool working = false;
    QString savedMeanwhile;
    {
        PictureReads reads;
        reads.hold();
        // Told only as the window's event loop turns, while the picture decodes.
        QTimer::singleShot(0, [&] {
            working = QGuiApplication::overrideCursor() != nullptr;
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                              save->mapTo(top, save->rect().center()));
            savedMeanwhile = scalar("SELECT COUNT(*) FROM Compositor");
            reads.release();
        });
        doubleClickPicture();
        EXPECT_FALSE(reads.waitedOut());
    }
    EXPECT_TRUE(working);
    EXPECT_EQ(savedMeanwhile, "0");
    doKeptInput();
    EXPECT_EQ(scalar("SELECT Apellidos || ':' || Imagen FROM Compositor"), "Bach:" + file);
    expectPlaceholder();
}

// A chosen file that is a FIFO, a folder or an empty file is not read, and a picture too large to decode
// (20000 x 20000 pixels, or 10001 x 10000 at 16 bits a channel) is not decoded: the placeholder shows,
// nothing waits on the FIFO, and no path is taken. A large picture is decoded at the size it is shown,
// whatever its depth, and kept at 8 bits a channel.
TEST_F(AddPictureTest, OddFilesAreNotReadAndALargePictureIsDecodedAtItsShownSize) {
    const QString dir = catalogue.folder();
    const QString fifo = dir + "/pipe.jpg";
    WatchedFifo watched(fifo);
    const QString folder = dir + "/covers.png";
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString huge16 = headerOnlyPng16(dir + "/huge16.png", 10001, 10000);
    ASSERT_EQ(QImageReader(huge16).size(), QSize(10001, 10000));
    const QString huge = headerOnlyBmp(dir + "/huge.bmp", 20000, 20000);
    const QString empty = emptyFile(dir + "/empty.png");
    // Whether each file's content is read: a picture's size is, then it is not decoded.
    const struct {
        QString path;
        bool read;
    } odd[] = {{fifo, false}, {folder, false}, {huge, true}, {huge16, true}, {empty, false}};
    open(1);
    for (const auto& o : odd) {
        SCOPED_TRACE(o.path.toStdString());
        PictureReads reads;
        platform.files.push_back(o.path);
        doubleClickPicture();
        expectPlaceholder();
        EXPECT_EQ(area().FileName, "");
        EXPECT_EQ(state("Compositor").Memo("MemoCompImagen"), "");
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(reads.read(o.path), o.read);
        EXPECT_FALSE(reads.decoded(o.path));
    }
    EXPECT_EQ(watched.released(), 0);

    // The second, at 16 bits a channel, takes 134 MB decoded whole: more than Qt's reader allows unless
    // told.
    const QString large = pictureFile("large.png", 2000, 4000);
    const QString deep = pictureFile("deep.png", 4100, 4100, QImage::Format_RGBA64);
    for (const auto& [path, width, height] : {std::tuple{large, 1500, 3000}, std::tuple{deep, 3000, 3000}}) {
        SCOPED_TRACE(path.toStdString());
        platform.files.push_back(path);
        doubleClickPicture();
        EXPECT_EQ(area().Imagen->WidthTw, width);
        EXPECT_EQ(area().Imagen->HeightTw, height);
        const QImage shown = area().Imagen->picture();
        EXPECT_EQ(shown.size(), QSize(width / 15, height / 15));
        EXPECT_LE(shown.depth(), 32);
        EXPECT_EQ(shown.pixelColor(10, 10).rgb(), QColor(Qt::darkCyan).rgb());
        EXPECT_EQ(area().FileName, path);
        EXPECT_EQ(state("Compositor").Memo("MemoCompImagen"), path);
    }
    EXPECT_TRUE(takeMessages().empty());
}

// A picture kept by the window whose file has since become a FIFO, a picture too large to decode or
// an empty file: the window comes back with the placeholder without reading the FIFO or the empty file,
// waiting on the FIFO or decoding the picture, and the path is saved.
TEST_F(AddPictureTest, AKeptPictureThatBecameAnOddFileKeepsItsPath) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> spoil;
        bool read; // whether the spoilt file's content is read (then its picture is not decoded)
    };
    std::unique_ptr<WatchedFifo> watched;
    const Case cases[] = {
        {"fifo", [&](const QString& p) { watched = std::make_unique<WatchedFifo>(p); }, false},
        {"huge", [&](const QString& p) { headerOnlyBmp(p, 20000, 20000); }, true},
        {"empty", [&](const QString& p) { emptyFile(p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(1);
        const QString file = pictureFile(QString("%1.png").arg(c.what), 120, 80);
        platform.files.push_back(file);
        doubleClickPicture();
        ASSERT_EQ(area().FileName, file);
        type("TxtApellidos", c.what);
        QFile::remove(file);
        c.spoil(file);

        PictureReads reads;
        leaveAndReturn(1);
        EXPECT_EQ(reads.read(file), c.read);
        EXPECT_FALSE(reads.decoded(file));
        expectPlaceholder();
        EXPECT_EQ(area().FileName, file);
        EXPECT_TRUE(area().BtnImagenEliminar->isVisible());
        click("BtnGuardar");
        EXPECT_EQ(scalar(QStringLiteral("SELECT Imagen FROM Compositor WHERE Apellidos = '%1'").arg(c.what)),
                  file);
    }
    EXPECT_EQ(watched->released(), 0);
}

} // namespace
