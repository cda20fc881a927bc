#include "show_fixture.h"
#include "support/costly_pictures.h"
#include "support/odd_files.h"
#include "support/peak_checks.h"
#include "support/picture_reads.h"
#include "support/picture_seams.h"
#include "support/subverted_readers.h"
#include "support/turned_photos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

class PictureTest : public ShowTest {
  protected:
    PictureBox* imagen(int n) { return c<PictureBox>(n, "Imagen"); }
    QColor nameColour(int n) { return c<QLabel>(n, "LabNombre")->palette().color(QPalette::WindowText); }
    QString storedPicture() { return scalar("SELECT Imagen FROM Compositor WHERE Id = 1"); }
    // The Composer shown modified without touching its picture: Accept keeps its stored path.
    void expectPathKeptByModify(int record, const QString& path) {
        click(15, "BtnModificar");
        retype(15, "TxtNombre", "N");
        click(15, "BtnGuardar");
        EXPECT_EQ(scalar(QStringLiteral("SELECT Imagen FROM Compositor WHERE Id = %1").arg(record)), path);
    }
    // The Composer browsed to shows as a picture that cannot be loaded: the placeholder, its path kept, also
    // through Modify and Accept.
    void expectNotLoadedAndPathKept(int record, const QString& path) {
        scrollTo(15, record);
        EXPECT_EQ(imagen(15)->picture(), c<PictureBox>(15, "ImagenTonta")->picture());
        EXPECT_EQ(window(15).DialogoImagen(), path);
        expectPathKeptByModify(record, path);
    }
};

TEST_F(PictureTest, APictureIsFittedAndCentredAndAMissingOneShowsThePlaceholder) {
    const QString wide = pictureFile("wide.png", 200, 100);
    const QString tall = pictureFile("tall.png", 50, 100);
    sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('A', '%1'), ('B', '%2'), "
                       "('C', '/no/such/file.png'), ('D', '')")
            .arg(wide, tall));
    restart();
    open(15);
    PictureBox* p = imagen(15);
    EXPECT_EQ(p->WidthTw, 3000);
    EXPECT_EQ(p->HeightTw, 1500);
    EXPECT_EQ(p->LeftTw, 240);
    EXPECT_EQ(p->TopTw, 990);
    EXPECT_TRUE(p->isVisibleTo(p->parentWidget()));
    EXPECT_EQ(nameColour(15), QColor(Qt::black));
    EXPECT_EQ(topTw(15, "LabNombre"), 2520); // 990 + 1500 + 25 twips, to the pixel
    EXPECT_EQ(window(15).DialogoImagen(), wide);
    scrollTo(15, 2);
    EXPECT_EQ(p->WidthTw, 1500);
    EXPECT_EQ(p->HeightTw, 3000);
    EXPECT_EQ(p->LeftTw, 990);
    for (int record : {3, 4}) {
        scrollTo(15, record);
        EXPECT_EQ(p->WidthTw, 3000);
        EXPECT_EQ(p->LeftTw, 240);
        EXPECT_EQ(p->picture(), c<PictureBox>(15, "ImagenTonta")->picture());
        EXPECT_EQ(nameColour(15), QColor(0xE0, 0xE0, 0xE0));
        // A path whose file is missing stays the record's path.
        EXPECT_EQ(window(15).DialogoImagen(), record == 3 ? "/no/such/file.png" : "");
    }
}

TEST_F(PictureTest, AStoredPathWhoseFileIsMissingIsKeptUnlessTheUserReplacesOrRemovesIt) {
    sql("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('Bach', '/gone/bach.jpg')");
    restart();
    open(15);
    EXPECT_FALSE(c<QPushButton>(15, "BtnImagenEliminar")->isVisibleTo(window(15).root()));
    // Modified without touching the picture.
    click(15, "BtnModificar");
    retype(15, "TxtNombre", "Johann Sebastian");
    click(15, "BtnGuardar");
    EXPECT_EQ(storedPicture(), "/gone/bach.jpg");
    // The picture dialog cancelled.
    click(15, "BtnModificar");
    platform.files = {std::nullopt};
    QTest::mouseDClick(imagen(15), Qt::LeftButton);
    EXPECT_EQ(platform.fileDialogTitles.back(), "Insert Image");
    click(15, "BtnGuardar");
    EXPECT_EQ(storedPicture(), "/gone/bach.jpg");
    // Replaced by a picture that loads.
    const QString portrait = pictureFile("portrait.png", 30, 40);
    click(15, "BtnModificar");
    platform.files = {portrait};
    QTest::mouseDClick(imagen(15), Qt::LeftButton);
    EXPECT_TRUE(c<QPushButton>(15, "BtnImagenEliminar")->isVisibleTo(window(15).root()));
    EXPECT_EQ(imagen(15)->HeightTw, 3000);
    click(15, "BtnGuardar");
    EXPECT_EQ(storedPicture(), portrait);
    EXPECT_EQ(nameColour(15), QColor(Qt::black));
    // A missing file's path can be removed like a picture.
    sql("UPDATE Compositor SET Imagen = '/gone/again.jpg'");
    data(15).Refresh();
    open(15);
    EXPECT_EQ(window(15).DialogoImagen(), "/gone/again.jpg");
    click(15, "BtnModificar");
    auto* remove = c<QPushButton>(15, "BtnImagenEliminar");
    EXPECT_TRUE(remove->isVisibleTo(window(15).root()));
    QTest::mouseClick(remove, Qt::LeftButton);
    click(15, "BtnGuardar");
    EXPECT_EQ(storedPicture(), "");
}

TEST_F(PictureTest, ChoosingCancellingAndRemovingWhileModifying) {
    const QString first = pictureFile("first.png", 40, 40);
    const QString second = pictureFile("second.bmp", 80, 40);
    sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('Bach', '%1')").arg(first));
    restart();
    open(15);
    // Browsing, a double-click does nothing.
    QTest::mouseDClick(imagen(15), Qt::LeftButton);
    EXPECT_TRUE(platform.fileDialogTitles.empty());
    // A new picture, then Cancel: the stored one comes back.
    click(15, "BtnModificar");
    platform.files = {second};
    QTest::mouseDClick(imagen(15), Qt::LeftButton);
    EXPECT_EQ(imagen(15)->HeightTw, 1500);
    click(15, "BtnDeshacer");
    EXPECT_EQ(storedPicture(), first);
    EXPECT_EQ(imagen(15)->HeightTw, 3000);
    // A file that is no picture shows the placeholder and is not kept.
    const QString junk = QDir(catalogue.folder()).filePath("junk.png");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    click(15, "BtnModificar");
    platform.files = {junk};
    QTest::mouseDClick(imagen(15), Qt::LeftButton);
    EXPECT_EQ(imagen(15)->picture(), c<PictureBox>(15, "ImagenTonta")->picture());
    EXPECT_FALSE(c<QPushButton>(15, "BtnImagenEliminar")->isVisibleTo(window(15).root()));
    click(15, "BtnGuardar");
    EXPECT_EQ(storedPicture(), "");
    // Removing the picture stores an empty path.
    click(15, "BtnModificar");
    platform.files = {first};
    QTest::mouseDClick(imagen(15), Qt::LeftButton);
    click(15, "BtnGuardar");
    EXPECT_EQ(storedPicture(), first);
    click(15, "BtnModificar");
    click(15, "BtnImagenEliminar");
    EXPECT_EQ(imagen(15)->WidthTw, 3000);
    EXPECT_EQ(topTw(15, "LabNombre"), 3270); // 3265 twips, to the pixel
    click(15, "BtnGuardar");
    EXPECT_EQ(storedPicture(), "");
    // A record without picture: the dialog cancelled leaves the placeholder and an empty path.
    click(15, "BtnModificar");
    platform.files = {std::nullopt};
    QTest::mouseDClick(imagen(15), Qt::LeftButton);
    EXPECT_EQ(window(15).DialogoImagen(), "");
    click(15, "BtnGuardar");
    EXPECT_EQ(storedPicture(), "");
}

// A picture path may name a FIFO, a folder or a device. None is read: each shows as a picture that
// cannot be loaded, its path kept, and the window never waits (opening a FIFO to read it waits for a
// writer; the FIFO's watchdog plays that writer when it finds the window waiting, so a window that waits
// fails instead of hanging).
TEST_F(PictureTest, APathThatIsNoFileShowsAsAPictureThatCannotBeLoadedAndNeverBlocks) {
    const QString fifo = QDir(catalogue.folder()).filePath("cover.jpg");
    WatchedFifo watched(fifo);
    const QString folder = QDir(catalogue.folder()).filePath("covers.png");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QStringList paths = {fifo, folder, "/dev/zero"};
    for (const QString& path : paths)
        sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('A', '%1')").arg(path));
    PictureReads reads;
    restart();
    open(15);
    for (int record = 1; record <= paths.size(); ++record) {
        SCOPED_TRACE(paths[record - 1].toStdString());
        expectNotLoadedAndPathKept(record, paths[record - 1]);
        EXPECT_FALSE(reads.read(paths[record - 1]));
    }
    EXPECT_EQ(watched.released(), 0);
}

// A large picture is decoded at the size it is shown, whatever its depth (at 16 bits a channel this one
// takes 134 MB decoded whole), and kept at 8 bits a channel; one too large to decode at all (a picture
// of 20000 x 20000 pixels, or 10001 x 10000 at 16 bits a channel), an empty file and a FIFO show as
// pictures that cannot be loaded, their paths kept: the pictures too large are never decoded, the empty
// file and the FIFO never read, and nothing waits on the FIFO.
// A photograph is shown turned as its file says, each of the eight orientations: a picture of 100 x 400
// upright, stored as the sensor saw it (400 x 100 for a quarter turn), is fitted into the 3000-twip box as
// 750 x 3000 twips and shown upright, decoded at 50 x 200; one whose orientation lies (a 32-bit number) as
// stored.
TEST_F(PictureTest, APhotographIsShownTurnedAsItsFileSays) {
    const QImage upright = photos::upright(QSize(100, 400));
    const QString dir = catalogue.folder();
    QStringList paths;
    for (int orientation = 1; orientation <= 8; ++orientation)
        paths << photos::jpeg(QStringLiteral("%1/o%2.jpg").arg(dir).arg(orientation), upright, orientation);
    paths << photos::jpeg(dir + "/lies.jpg", photos::stored(upright, 6), 1, photos::orientationExif(6, 4));
    for (const QString& path : paths)
        sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('A', '%1')").arg(path));
    restart();
    open(15);
    for (int record = 1; record <= paths.size(); ++record) {
        SCOPED_TRACE(paths[record - 1].toStdString());
        scrollTo(15, record);
        const PictureBox* p = imagen(15);
        const bool lies = record == paths.size();
        EXPECT_EQ(p->WidthTw, lies ? 3000 : 750);
        EXPECT_EQ(p->HeightTw, lies ? 750 : 3000);
        EXPECT_EQ(p->picture().size(), lies ? QSize(200, 50) : QSize(50, 200));
        photos::expectShows(p->picture(), lies ? photos::stored(upright, 6) : upright);
        EXPECT_EQ(window(15).DialogoImagen(), paths[record - 1]);
    }
}

TEST_F(PictureTest, PicturesAreDecodedAtTheirShownSizeAndHugeOrEmptyFilesAreNotRead) {
    const QString dir = catalogue.folder();
    const QString large = pictureFile("large.png", 4000, 2000);
    const QString deep = pictureFile("deep.png", 4100, 4100, QImage::Format_RGBA64);
    const QString huge = headerOnlyBmp(dir + "/huge.bmp", 20000, 20000);
    const QString huge16 = headerOnlyPng16(dir + "/huge16.png", 10001, 10000);
    const QString empty = emptyFile(dir + "/empty.jpg");
    const QString fifo = dir + "/pipe.png";
    WatchedFifo watched(fifo);
    const QStringList paths = {large, deep, huge, huge16, empty, fifo};
    for (const QString& path : paths)
        sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('A', '%1')").arg(path));
    PictureReads reads;
    restart();
    open(15);
    PictureBox* p = imagen(15);
    EXPECT_EQ(p->WidthTw, 3000);
    EXPECT_EQ(p->HeightTw, 1500);
    EXPECT_EQ(p->picture().size(), QSize(200, 100));
    EXPECT_EQ(window(15).DialogoImagen(), large);
    scrollTo(15, 2);
    EXPECT_EQ(p->WidthTw, 3000);
    EXPECT_EQ(p->HeightTw, 3000);
    EXPECT_EQ(p->picture().size(), QSize(200, 200));
    EXPECT_LE(p->picture().depth(), 32);
    EXPECT_EQ(p->picture().pixelColor(10, 10).rgb(), QColor(Qt::darkCyan).rgb());
    EXPECT_EQ(window(15).DialogoImagen(), deep);
    for (int record = 3; record <= paths.size(); ++record) {
        SCOPED_TRACE(paths[record - 1].toStdString());
        scrollTo(15, record);
        EXPECT_EQ(p->picture(), c<PictureBox>(15, "ImagenTonta")->picture());
        EXPECT_EQ(p->WidthTw, 3000);
        EXPECT_EQ(p->HeightTw, 3000);
        EXPECT_EQ(window(15).DialogoImagen(), paths[record - 1]);
        expectPathKeptByModify(record, paths[record - 1]);
    }
    // Whether each file's content is read and whether its picture is decoded.
    const bool read[] = {true, true, true, true, false, false},
               decoded[] = {true, true, false, false, false, false};
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        EXPECT_EQ(reads.read(paths[i]), read[i]);
        EXPECT_EQ(reads.decoded(paths[i]), decoded[i]);
    }
    EXPECT_EQ(watched.released(), 0);
}

// Pictures small on disk that would take gigabytes decoded: a TIFF file of some 20 KB declaring 10000 x
// 10000 pixels of four 32-bit floats, and a PNG file of 10000 x 10000 pixels at 16 bits a channel. Each shows
// as a picture that cannot be loaded, its path kept, and is never decoded: the window holds less than 512 MB
// more while it opens on them and browses them.
TEST_F(PictureTest, APictureThatWouldTakeGigabytesDecodedShowsAsOneThatCannotBeLoaded) {
    const QString dir = catalogue.folder();
    const QStringList paths = {costly::floatTiff(dir + "/floats.tif"), costly::deepPng(dir + "/deep.png")};
    for (const QString& path : paths)
        sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('A', '%1')").arg(path));
    PictureReads reads;
    PeakMemory peak;
    restart();
    open(15);
    for (int record = 1; record <= paths.size(); ++record) {
        SCOPED_TRACE(paths[record - 1].toStdString());
        expectNotLoadedAndPathKept(record, paths[record - 1]);
        EXPECT_TRUE(reads.read(paths[record - 1]));
        EXPECT_FALSE(reads.decoded(paths[record - 1]));
    }
    expectPeakBelow(peak, 512'000'000);
}

// A picture whose reader fails (here it dies as it is handed the file) shows as a picture that cannot be
// loaded: the placeholder, the record and its path kept, through Modify and Accept. The next picture, read by
// the program's own reader again, is shown.
TEST_F(PictureTest, APictureWhoseReaderFailsShowsAsOneThatCannotBeLoaded) {
    const SeamsPutBack seams;
    const QString first = pictureFile("first.png", 200, 100);
    const QString second = pictureFile("second.png", 50, 100);
    sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('A', '%1'), ('B', '%2')")
            .arg(first, second));
    QTemporaryDir pids;
    PictureFile::setReader(FAKE_PICTURE_READER, {QStringLiteral("crash"), pids.path()});
    restart();
    open(15);
    expectNotLoadedAndPathKept(1, first);
    EXPECT_EQ(text(15, "TxtApellidos"), "A");
    EXPECT_FALSE(QDir(pids.path()).isEmpty());
    PictureFile::setReader();
    scrollTo(15, 2);
    EXPECT_EQ(imagen(15)->WidthTw, 1500);
    EXPECT_EQ(imagen(15)->HeightTw, 3000);
    EXPECT_NE(imagen(15)->picture(), c<PictureBox>(15, "ImagenTonta")->picture());
    EXPECT_EQ(window(15).DialogoImagen(), second);
}

// A picture whose decode takes a little processor time now and then (its processor time would last it hours)
// holds the window no longer than its readers have on the clock to answer it (here made short): the
// placeholder is shown with its record, its path kept, and the window answers afterwards: the next record and
// its picture are shown.
TEST_F(PictureTest, APictureWhoseDecodeDawdlesShowsThePlaceholderAndTheWindowAnswers) {
    const QString dawdling =
        subvertedFile(QDir(catalogue.folder()).filePath(QStringLiteral("dawdling")), "dawdle");
    const QString second = pictureFile("second.png", 50, 100);
    sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('A', '%1'), ('B', '%2')")
            .arg(dawdling, second));
    const ReadsOfFileEnd watch(dawdling);
    {
        const ReadersAnswerWithin shortly(std::chrono::seconds(5));
        restart();
        open(15);
    }
    EXPECT_EQ(text(15, "TxtApellidos"), "A");
    EXPECT_EQ(imagen(15)->picture(), c<PictureBox>(15, "ImagenTonta")->picture());
    EXPECT_EQ(window(15).DialogoImagen(), dawdling);
    EXPECT_FALSE(watch.hung()) << "the dawdling reader was killed by the test";
    scrollTo(15, 2);
    EXPECT_EQ(text(15, "TxtApellidos"), "B");
    EXPECT_EQ(imagen(15)->WidthTw, 1500);
    EXPECT_EQ(imagen(15)->HeightTw, 3000);
    EXPECT_NE(imagen(15)->picture(), c<PictureBox>(15, "ImagenTonta")->picture());
    EXPECT_EQ(window(15).DialogoImagen(), second);
}

// A picture reader that cannot be started is told to the user once, in a message that names it and says why,
// and the pictures are the placeholder: the first picture's, and the next's, read after the reader was tried
// again. Once the program's own reader is back, the picture is shown.
TEST_F(PictureTest, AReaderThatCannotBeStartedIsToldOnceAndPicturesAreThePlaceholder) {
    const SeamsPutBack seams;
    const QString first = pictureFile("first.png", 200, 100);
    const QString second = pictureFile("second.png", 50, 100);
    sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('A', '%1'), ('B', '%2')")
            .arg(first, second));
    const QString missing = QDir(catalogue.folder()).filePath(QStringLiteral("no-reader"));
    PictureFile::setReader(missing);
    restart();
    open(15);
    const auto toldInTime = [&] {
        QElapsedTimer since;
        since.start();
        while (platform.messages.empty() && since.elapsed() < HangWatchMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    toldInTime();
    expectOneMessage(QStringLiteral("The picture reader %1 cannot be started (No such file or directory): "
                                    "pictures are not shown.")
                         .arg(missing),
                     MsgStyle::Exclamation);
    const QImage placeholder = c<PictureBox>(15, "ImagenTonta")->picture();
    EXPECT_EQ(imagen(15)->picture(), placeholder);
    // The reader is tried again a while after it failed.
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 2500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    scrollTo(15, 2);
    EXPECT_EQ(imagen(15)->picture(), placeholder);
    since.restart();
    while (since.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(takeMessages().empty());
    PictureFile::setReader();
    scrollTo(15, 1);
    EXPECT_NE(imagen(15)->picture(), placeholder);
    EXPECT_TRUE(takeMessages().empty());
}

// A picture that takes more than a moment to decode (a scan of tens of megapixels, whatever its file's size)
// leaves the windows repainting: the window shows it decoded on a thread of its own, its event loop turning
// meanwhile. Here the decode waits until the loop has turned; a decode on the window's thread could not.
TEST_F(PictureTest, TheWindowsRepaintWhileAPictureTakesLongToDecode) {
    const SeamsPutBack seams;
    const QString large = pictureFile("large.png", 4000, 2000);
    sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('A', '%1')").arg(large));
    struct State {
        std::mutex mutex;
        std::condition_variable turned;
        bool decoding = false, loopTurned = false, onWindowThread = false;
    };
    auto state = std::make_shared<State>();
    PictureFile::setWatch([state](PictureFile::Step step, const QString&) {
        if (step != PictureFile::Step::Pixels) return;
        std::unique_lock lock(state->mutex);
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            state->onWindowThread = true;
            return;
        }
        state->decoding = true;
        state->turned.wait_for(lock, HangWatch, [&] { return state->loopTurned; });
        state->decoding = false;
    });
    QTimer loop;
    QObject::connect(&loop, &QTimer::timeout, [state] {
        {
            std::lock_guard lock(state->mutex);
            if (state->decoding) state->loopTurned = true;
        }
        state->turned.notify_all();
    });
    loop.start(5);
    restart();
    open(15);
    PictureFile::setWatch({});
    EXPECT_FALSE(state->onWindowThread);
    EXPECT_TRUE(state->loopTurned);
    EXPECT_EQ(imagen(15)->picture().size(), QSize(200, 100));
    EXPECT_EQ(window(15).DialogoImagen(), large);
}

} // namespace
