#include "list_fixture.h"
#include "pictures/picture_file_seam.h"
#include "support/costly_pictures.h"
#include "support/odd_files.h"
#include "support/peak_checks.h"
#include "support/picture_readers.h"
#include "support/picture_reads.h"
#include "support/picture_seams.h"
#include "support/turned_photos.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtEndian>
#include <algorithm>

namespace {

TEST_F(ListTest, ThumbnailsAreFittedCentredAndDecodedAtTheirShownSize) {
    const QString wide = pictureFile("wide.png", 400, 300);
    const QString tall = pictureFile("tall.png", 100, 200);
    // 16 bits a channel: 134 MB decoded whole.
    const QString deep = pictureFile("deep.png", 4100, 4100, QImage::Format_RGBA64);
    sql(QStringLiteral("INSERT INTO Compositor (Nombre, Imagen) VALUES ('A', '%1'), ('B', ''), ('C', '%2'), "
                       "('D', '%3')")
            .arg(wide, tall, deep));
    restart();
    open(22);
    listFields(22, {"Name", "Image"});
    waitForThumbnails(22);
    ListWindow& w = window(22);
    // Zoom 1: a square of 285 twips.
    PictureBox* a = w.Imagen(0);
    EXPECT_FALSE(a->isHidden());
    EXPECT_EQ(a->WidthTw, 285);
    EXPECT_FLOAT_EQ(a->HeightTw, 285.0f * 3 / 4);
    EXPECT_EQ(a->LeftTw, 195);
    EXPECT_DOUBLE_EQ(a->TopTw, 450 + (285 - a->HeightTw) / 2);
    EXPECT_EQ(a->picture().size(), QSize(19, 14));
    EXPECT_TRUE(w.Imagen(1)->picture().isNull()); // no path, no thumbnail
    PictureBox* c3 = w.Imagen(2);
    EXPECT_EQ(c3->HeightTw, 285);
    EXPECT_FLOAT_EQ(c3->WidthTw, 142.5f);
    EXPECT_DOUBLE_EQ(c3->LeftTw, 195 + (285 - 142.5) / 2);
    EXPECT_EQ(c3->TopTw, 450 + 2 * 300);
    const QImage d = w.Imagen(3)->picture();
    EXPECT_EQ(d.size(), QSize(19, 19));
    EXPECT_LE(d.depth(), 32);
    EXPECT_EQ(d.pixelColor(9, 9).rgb(), QColor(Qt::darkCyan).rgb());
    EXPECT_EQ(w.grid()->Left(), 165 + 300 + 30);
    EXPECT_EQ(caption(22, "Label16"), "Image");
    EXPECT_EQ(c<QLabel>(22, "Label16")->width(), 19); // 285 twips

    // Zoom 5: a landscape picture becomes 1485 wide and proportionally lower, centred in its row.
    hscroll(22)->setValue(5);
    waitForThumbnails(22);
    EXPECT_EQ(a->WidthTw, 1485);
    EXPECT_FLOAT_EQ(a->HeightTw, 1485.0f * 3 / 4);
    EXPECT_DOUBLE_EQ(a->TopTw, 450 + (1485 - a->HeightTw) / 2);
    EXPECT_EQ(a->picture().size(), QSize(99, 74));
    EXPECT_EQ(w.grid()->Left(), 165 + 1500 + 30);
    EXPECT_EQ(w.grid()->Width(), 9885 - (165 + 1500 + 30) + 240); // one page: over the page bar's place

    // Back to zoom 1: the thumbnails come from the cache.
    const int decodes = w.thumbnails().decodes();
    hscroll(22)->setValue(1);
    hscroll(22)->setValue(5);
    EXPECT_EQ(w.thumbnails().decodes(), decodes);
    // A replaced file is read again.
    QTest::qWait(1100);
    pictureFile("wide.png", 300, 400);
    vscroll(22)->setValue(1);
    window(22).VScroll_Change();
    waitForThumbnails(22);
    EXPECT_EQ(w.thumbnails().decodes(), decodes + 1);
    EXPECT_EQ(a->HeightTw, 1485);
}

// A photograph's thumbnail is turned as its file says, each of the eight orientations: a picture of 400 x 100
// upright, stored as the sensor saw it (100 x 400 for a quarter turn), is fitted into the square of zoom 2
// (585 twips) as 585 x 146.25 twips and shown upright.
TEST_F(ListTest, AThumbnailIsTurnedAsItsPhotographsFileSays) {
    const QImage upright = photos::upright();
    sql("BEGIN");
    for (int orientation = 1; orientation <= 8; ++orientation)
        sql(QStringLiteral("INSERT INTO Compositor (Nombre, Imagen) VALUES ('N%1', '%2')")
                .arg(orientation)
                .arg(photos::jpeg(QStringLiteral("%1/o%2.jpg").arg(catalogue.folder()).arg(orientation),
                                  upright, orientation)));
    sql("COMMIT");
    restart();
    open(22);
    listFields(22, {"Name", "Image"});
    hscroll(22)->setValue(2);
    waitForThumbnails(22);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i + 1);
        const PictureBox* p = window(22).Imagen(i);
        EXPECT_EQ(p->WidthTw, 585);
        EXPECT_FLOAT_EQ(p->HeightTw, 585.0f / 4);
        EXPECT_EQ(p->picture().size(), QSize(39, 10));
        photos::expectShows(p->picture(), upright);
    }
}

// Large scans take a while to decode: the page is filled without waiting for them, each thumbnail shows
// the placeholder until its picture is decoded, and a picture decoded once is shown at once after that.
TEST_F(ListTest, APageOfLargePicturesIsShownBeforeItsThumbnailsAreDecoded) {
    // A scan with detail in it, so that it takes its time to decode.
    QImage detail(4800, 3200, QImage::Format_RGB32);
    for (int y = 0; y < detail.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(detail.scanLine(y));
        for (int x = 0; x < detail.width(); ++x)
            line[x] = qRgb((x / 7 + y / 13) % 256, (x * 3) % 256, (y * 5) % 256);
    }
    const QString scan = QDir(catalogue.folder()).filePath("scan.jpg");
    ASSERT_TRUE(detail.save(scan, "JPG", 85));
    QStringList scans;
    for (int i = 1; i <= 3; ++i) {
        scans << QDir(catalogue.folder()).filePath(QStringLiteral("scan%1.jpg").arg(i));
        ASSERT_TRUE(QFile::copy(scan, scans.back()));
    }
    // The fourth in a format that is decoded whole before it is scaled.
    scans << QDir(catalogue.folder()).filePath("scan4.bmp");
    ASSERT_TRUE(detail.scaled(1200, 800).save(scans.back()));
    // Records 1 to 4 and 23 have pictures; the page bar's second page holds 21 to 25.
    sql("BEGIN");
    for (int i = 1; i <= 25; ++i)
        sql(QStringLiteral("INSERT INTO Compositor (Nombre, Imagen) VALUES ('N%1', '%2')")
                .arg(i)
                .arg(i <= 4    ? scans[i - 1]
                     : i == 23 ? scans[2]
                               : QString()));
    sql("COMMIT");
    // The scan is a picture the reader decodes.
    ASSERT_TRUE(PictureFile::read(scan, [](QSize) { return QSize(19, 13); }));
    restart();
    open(22);
    ListWindow& w = window(22);
    // The decodes are held back while the page is filled: a window that waited for them would wait out
    // the hold, and one that decoded them itself would do it on its own thread.
    PictureReads reads;
    reads.hold();
    listFields(22, {"Name", "Image"});
    EXPECT_FALSE(reads.waitedOut());
    EXPECT_EQ(reads.onWindowThread(), 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.Imagen(i)->picture(), thumbnailPlaceholder());
        EXPECT_EQ(w.Imagen(i)->WidthTw, 285);
        EXPECT_EQ(w.Imagen(i)->HeightTw, 285);
        EXPECT_EQ(w.Imagen(i)->TopTw, 450 + 300 * i);
        EXPECT_FALSE(w.Imagen(i)->isHidden());
    }
    EXPECT_TRUE(w.Imagen(4)->picture().isNull());
    reads.release();
    waitForThumbnails(22);
    EXPECT_EQ(w.thumbnails().decodes(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.Imagen(i)->picture().size(), QSize(19, 13));
        EXPECT_EQ(w.Imagen(i)->WidthTw, 285);
        EXPECT_EQ(w.Imagen(i)->HeightTw, 190);
        EXPECT_EQ(w.Imagen(i)->TopTw, 450 + 300 * i + (285 - 190) / 2.0);
    }

    // Back on the window after a switch: the thumbnails come from the cache with the page.
    switchAway();
    open(22);
    EXPECT_EQ(window(22).Imagen(3)->picture().size(), QSize(19, 13));
    EXPECT_TRUE(window(22).thumbnails().idle());
    EXPECT_EQ(window(22).thumbnails().decodes(), 4);

    // Decodes still running when the page is turned land only where their picture is wanted: record
    // 23 shows its scan, records 21 and 22, without one, stay empty.
    hscroll(22)->setValue(2);
    vscroll(22)->setValue(3);
    ASSERT_EQ(numbers(22).front(), "21");
    waitForThumbnails(22);
    EXPECT_TRUE(window(22).Imagen(0)->picture().isNull());
    EXPECT_TRUE(window(22).Imagen(1)->picture().isNull());
    EXPECT_EQ(window(22).Imagen(2)->picture().size(), QSize(39, 26));
    EXPECT_EQ(reads.onWindowThread(), 0);
}

// A page of thumbnails asks for all its pictures as it is laid out: readers for as many are started side by
// side (by as many starters as the processor has threads, two at least and eight at most: on a machine of
// one thread, and on one of sixty-four) and, once the page is shown, kept ready for the next page's
// pictures, each a reader that has seen no file.
TEST_F(ListTest, ReadersForAsManyPicturesAsAPageShowsAreKeptReadyForTheNext) {
    const SeamsPutBack seams;
    sql("BEGIN");
    for (int i = 1; i <= 22; ++i)
        sql(QStringLiteral("INSERT INTO Compositor (Nombre, Imagen) VALUES ('N%1', '%2')")
                .arg(i)
                .arg(pictureFile(QStringLiteral("%1.png").arg(i), 40 + i, 30)));
    sql("COMMIT");
    // From the program's start: the starters an earlier test of this process left are ended.
    PictureFile::Seam::setProcessorThreads(1);
    PictureFile::setReader();
    restart();
    struct Machine {
        int threads;
        std::size_t starters;
    };
    const auto starters = [] { return readers::starters().size(); };
    for (const Machine machine : {Machine{1, 2}, Machine{64, 8}}) {
        SCOPED_TRACE(machine.threads);
        PictureFile::Seam::setProcessorThreads(machine.threads);
        if (machine.threads == 1) {
            open(22);
            listFields(22, {"Name", "Image"});
            waitForThumbnails(22);
        }
        std::size_t shown = 0;
        for (int i = 0; i < 22; ++i)
            shown += !window(22).Imagen(i)->picture().isNull();
        EXPECT_EQ(shown, std::size_t(window(22).FilasPagina - 1)); // every record of the page
        QElapsedTimer since;
        since.start();
        std::size_t ready = 0;
        while (((ready = readers::waitingForAPicture().size()) < shown || starters() < machine.starters) &&
               since.elapsed() < HangWatchMs)
            QThread::msleep(50);
        EXPECT_GE(ready, shown);
        // None more a while later.
        QThread::msleep(500);
        EXPECT_EQ(starters(), machine.starters);
    }
    PictureFile::Seam::setProcessorThreads();
}

// A picture that cannot be shown gives an empty thumbnail: a file that is missing, empty, a FIFO, a device
// or a folder is not read (nothing waits on the FIFO), one that is no picture or too large to decode is not
// decoded, and no picture is read on the window's thread.
TEST_F(ListTest, APictureThatCannotBeShownGivesAnEmptyThumbnailAtOnce) {
    const QString dir = catalogue.folder();
    const QString good = pictureFile("good.png", 50, 50);
    QFile(dir + "/empty.jpg").open(QIODevice::WriteOnly);
    {
        QFile f(dir + "/text.png");
        f.open(QIODevice::WriteOnly);
        f.write("not a picture at all");
    }
    const QString fifo = dir + "/fifo.png";
    WatchedFifo watched(fifo);
    const QString huge = headerOnlyBmp(dir + "/huge.bmp", 20000, 20000);
    const QStringList paths = {
        dir + "/missing.png", dir + "/empty.jpg", dir + "/text.png", fifo, "/dev/zero", huge, dir, good};
    sql("BEGIN");
    for (const QString& p : paths)
        sql(QStringLiteral("INSERT INTO Instrumento (Instrumento, Imagen) VALUES ('X', '%1')").arg(p));
    sql("COMMIT");
    restart();
    open(50);
    PictureReads reads;
    listFields(50, {"Instrument", "Image"});
    hscroll(50)->setValue(2);
    waitForThumbnails(50);
    EXPECT_EQ(reads.onWindowThread(), 0);
    EXPECT_EQ(watched.released(), 0);
    // Whether each file's content is read and whether its picture is decoded.
    const bool read[] = {false, false, true, false, false, true, false, true};
    const bool decoded[] = {false, false, false, false, false, false, false, true};
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        EXPECT_EQ(reads.read(paths[i]), read[i]);
        EXPECT_EQ(reads.decoded(paths[i]), decoded[i]);
    }
    ListWindow& w = window(50);
    for (int i = 0; i < paths.size() - 1; ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        EXPECT_TRUE(w.Imagen(i)->picture().isNull());
        EXPECT_FALSE(w.Imagen(i)->isHidden()); // an empty thumbnail, placed and shown
        EXPECT_EQ(w.grid()->text(i + 1, 1), "X");
    }
    EXPECT_FALSE(w.Imagen(paths.size() - 1)->picture().isNull());
    EXPECT_EQ(w.grid()->text(paths.size(), 0), QString::number(paths.size()));
    // The path stays the record's: the data control still reads it.
    data(50).setAbsolutePosition(3);
    EXPECT_EQ(data(50).fieldText("Imagen"), fifo);
}

// A page of Composers whose pictures would take gigabytes decoded (a TIFF file of 10000 x 10000 pixels of
// four 32-bit floats, a PNG file of 10000 x 10000 at 16 bits a channel, the one on every other record) and
// one ordinary picture: the costly ones give empty thumbnails at once, never decoded, their paths kept, the
// ordinary one its thumbnail; the window holds less than 512 MB more while it lists them.
TEST_F(ListTest, PicturesThatWouldTakeGigabytesDecodedGiveEmptyThumbnails) {
    const QString dir = catalogue.folder();
    const QString floats = costly::floatTiff(dir + "/floats.tif");
    const QString deep = costly::deepPng(dir + "/deep.png");
    const QString good = pictureFile("good.png", 50, 50);
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << (i % 2 ? deep : floats);
    paths << good;
    sql("BEGIN");
    for (const QString& p : paths)
        sql(QStringLiteral("INSERT INTO Compositor (Nombre, Imagen) VALUES ('X', '%1')").arg(p));
    sql("COMMIT");
    restart();
    open(22);
    PictureReads reads;
    PeakMemory peak;
    listFields(22, {"Name", "Image"});
    waitForThumbnails(22);
    expectPeakBelow(peak, 512'000'000);
    EXPECT_EQ(reads.onWindowThread(), 0);
    for (const QString& costly : {floats, deep}) {
        EXPECT_TRUE(reads.read(costly));
        EXPECT_FALSE(reads.decoded(costly));
    }
    ListWindow& w = window(22);
    ASSERT_EQ(dataRows(22), paths.size());
    for (int i = 0; i < paths.size() - 1; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(w.Imagen(i)->picture().isNull());
        EXPECT_FALSE(w.Imagen(i)->isHidden());
    }
    EXPECT_EQ(w.Imagen(paths.size() - 1)->picture().size(), QSize(19, 19));
    data(22).setAbsolutePosition(1);
    EXPECT_EQ(data(22).fieldText("Imagen"), deep);
}

// A window that closes while a thumbnail decodes ends the decode and its reader at once, rather than waiting
// for it; back on the window, the picture is decoded again and shown.
TEST_F(ListTest, AWindowThatClosesEndsTheDecodesOfItsThumbnails) {
    const QString big = costly::png(QDir(catalogue.folder()).filePath("big.png"), 10000, 10000, 8, 6,
                                    QByteArray("\x00\x80\x80\xFF", 4));
    sql(QStringLiteral("INSERT INTO Compositor (Nombre, Imagen) VALUES ('A', '%1')").arg(big));
    restart();
    open(22);
    listFields(22, {"Name", "Image"});
    EXPECT_EQ(window(22).Imagen(0)->picture(), thumbnailPlaceholder());
    // The page painted, its thumbnail's decode starts.
    QCoreApplication::processEvents();
    const pid_t decoding = readers::decoding(big);
    ASSERT_NE(decoding, 0);
    switchAway();
    EXPECT_TRUE(readers::goneInTime(decoding));
    EXPECT_TRUE(window(22).thumbnails().idle());
    EXPECT_EQ(window(22).thumbnails().count(), 0u); // nothing kept of the decode cut short
    open(22);
    waitForThumbnails(22);
    const QImage shown = window(22).Imagen(0)->picture();
    EXPECT_EQ(shown.size(), QSize(19, 19));
    EXPECT_EQ(shown.pixelColor(9, 9).rgb(), QColor(Qt::darkCyan).rgb());
}

TEST_F(ListTest, NotesQuotesAndLineBreaksShowAsStored) {
    QString notes = QStringLiteral("He said \"yes\" and 'no'\r\nSecond line\rThird\n");
    notes += QString(25000 - notes.size(), QChar(u'é'));
    sql(QStringLiteral("INSERT INTO Director (Nombre, Apellidos, Notas) VALUES ('O''Neill', 'a\"b', '%1')")
            .arg(QString(notes).replace("'", "''")));
    restart();
    open(25);
    listFields(25, {"Name", "Surname", "Notes"});
    EXPECT_EQ(grid(25).text(1, 1), "O'Neill");
    EXPECT_EQ(grid(25).text(1, 2), "a\"b");
    EXPECT_EQ(grid(25).text(1, 3), notes);
    EXPECT_EQ(grid(25).text(1, 3).size(), 25000);
    // What the cell shows: its first lines, line breaks as lines.
    const QString shown = grid(25).shownText(1, 3);
    EXPECT_TRUE(shown.startsWith("He said \"yes\" and 'no'\nSecond line\nThird"));
    EXPECT_LE(shown.size(), 6000);
}

} // namespace
