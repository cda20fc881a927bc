#include "list_fixture.h"
#include "support/odd_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <sys/stat.h>

namespace {

TEST_F(ListTest, ThumbnailsAreFittedCentredAndDecodedAtTheirShownSize) {
    const QString wide = pictureFile("wide.png", 400, 300);
    const QString tall = pictureFile("tall.png", 100, 200);
    sql(QStringLiteral("INSERT INTO Compositor (Nombre, Imagen) VALUES ('A', '%1'), ('B', ''), ('C', '%2')")
            .arg(wide, tall));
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
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString huge = headerOnlyBmp(dir + "/huge.bmp", 20000, 20000);
    const QStringList paths = {
        dir + "/missing.png", dir + "/empty.jpg", dir + "/text.png", fifo, "/dev/zero", huge, dir, good};
    sql("BEGIN");
    for (const QString& p : paths)
        sql(QStringLiteral("INSERT INTO Instrumento (Instrumento, Imagen) VALUES ('X', '%1')").arg(p));
    sql("COMMIT");
    restart();
    open(50);
    QElapsedTimer t;
    t.start();
    listFields(50, {"Instrument", "Image"});
    hscroll(50)->setValue(2);
    waitForThumbnails(50);
    EXPECT_LT(t.elapsed(), 5000);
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
