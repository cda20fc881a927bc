// Pictures, page breaks, big selections and failures of the printed list, on the recording printer.
#include "print_fixture.h"
#include "support/costly_pictures.h"
#include "support/hang_watch.h"
#include "support/picture_readers.h"
#include "support/picture_reads.h"
#include "support/picture_seams.h"
#include "support/turned_photos.h"
#include "support/watched_printer.h"

#include <QElapsedTimer>
#include <QThread>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace {

class Pages : public PrintTest {
  protected:
    // Records of the Composer kind: (surname, picture path, notes).
    void composers(const std::vector<std::tuple<QString, QString, QString>>& rows) {
        ctx->db.exec("BEGIN");
        for (const auto& [surname, picture, notes] : rows) {
            Statement st =
                ctx->db.prepare("INSERT INTO Compositor (Apellidos, Imagen, Notas) VALUES (?, ?, ?)");
            sqlite3_bind_text(st.get(), 1, surname.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st.get(), 2, picture.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st.get(), 3, notes.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st.get());
        }
        ctx->db.exec("COMMIT");
        openContext();
    }
    std::vector<const RecordingSurface::Entry*> textsOn(int page) const {
        std::vector<const RecordingSurface::Entry*> out;
        for (const auto& e : printer->entries)
            if (e.op == RecordingSurface::Op::Text && e.page == page) out.push_back(&e);
        return out;
    }
};

// The pictures of the coming records are read ahead while the records before them are printed, and each is
// printed with its own record, beside its line: forty records, every other with a picture of a size of its
// own, one of them a file that is no picture and one a file that is not there, which print at the margin
// without a picture as before.
TEST_F(Pages, PicturesReadAheadArePrintedEachWithItsOwnRecord) {
    QFile text(catalogue.dir.filePath("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    std::vector<std::tuple<QString, QString, QString>> rows;
    std::map<int, QSize> sizes; // by record number
    for (int record = 1; record <= 40; ++record) {
        QString path;
        if (record == 11) {
            path = text.fileName();
        } else if (record == 21) {
            path = catalogue.dir.filePath("missing.png");
        } else if (record % 2) {
            sizes[record] = QSize(20 + record, 30);
            path = pictureFile(QStringLiteral("p%1.png").arg(record), 20 + record, 30);
        }
        rows.push_back({QStringLiteral("S%1").arg(record), path, ""});
    }
    composers(rows);
    print("Compositor", {1, -1});
    EXPECT_TRUE(platform.messages.empty());
    // Each record's first text, and the picture printed before it, if any.
    std::map<int, const RecordingSurface::Entry*> pictureOf;
    int records = 0;
    const RecordingSurface::Entry* picture = nullptr;
    for (const auto& e : printer->entries) {
        if (e.op == RecordingSurface::Op::Picture) picture = &e;
        if (e.op != RecordingSurface::Op::Text ||
            !e.text.startsWith(QStringLiteral("%1- /").arg(records + 1)))
            continue;
        ++records;
        SCOPED_TRACE(records);
        if (picture) pictureOf[records] = picture;
        EXPECT_EQ(e.x, picture ? 904 + picture->width + 200 : 904);
        if (picture) {
            EXPECT_EQ(picture->y, e.y);
        }
        picture = nullptr;
    }
    EXPECT_EQ(records, 40);
    ASSERT_EQ(pictureOf.size(), sizes.size());
    for (const auto& [record, size] : sizes) {
        ASSERT_TRUE(pictureOf.count(record)) << record;
        EXPECT_EQ(pictureOf[record]->pixels, size) << record;
        EXPECT_EQ(pictureOf[record]->x, 904) << record;
    }
}

// No more pictures are read ahead than eight: as each record is printed, the pictures read are those printed
// and at most eight more. As the first is printed, the pictures of the records after it are read, off the
// window's thread.
TEST_F(Pages, AtMostEightPicturesAreReadAheadOfTheRecordPrinted) {
    constexpr int Ahead = 8;
    std::vector<std::tuple<QString, QString, QString>> rows;
    QStringList paths;
    for (int record = 1; record <= 30; ++record) {
        paths << pictureFile(QStringLiteral("p%1.png").arg(record), 20 + record, 30);
        rows.push_back({QStringLiteral("S%1").arg(record), paths.back(), ""});
    }
    composers(rows);
    window("Compositor", {1, -1});
    auto watched = std::make_shared<WatchedPrinter>();
    win->printout->openPrinter = [&] {
        printer = watched;
        return std::static_pointer_cast<PrintSurface>(watched);
    };
    PictureReads reads;
    const auto read = [&](qsizetype from = 0, qsizetype to = 30) {
        int n = 0;
        for (qsizetype i = from; i < to; ++i)
            n += reads.read(paths[i]);
        return n;
    };
    int record = 0, mostAhead = 0;
    bool readAhead = false;
    watched->onText = [&](const QString& text) {
        if (!text.startsWith(QStringLiteral("%1- /").arg(record + 1))) return;
        ++record;
        if (record == 1) {
            QElapsedTimer since;
            since.start();
            while (read(1, Ahead) < Ahead - 1 && since.elapsed() < HangWatchMs)
                QThread::msleep(5);
            readAhead = read(1, Ahead) == Ahead - 1;
        }
        mostAhead = std::max(mostAhead, read() - record);
    };
    win->printout->BtnImprimir_Click();
    EXPECT_EQ(record, 30);
    EXPECT_TRUE(readAhead);
    EXPECT_LE(mostAhead, Ahead);
    EXPECT_EQ(read(), 30);
    EXPECT_EQ(reads.onWindowThread(), 0);
    EXPECT_EQ(printer->pictures().size(), 30u);
}

// A printout that fails stops the reads of the pictures it read ahead, their readers killed, and drops the
// pictures read: a picture that takes seconds to decode, under way as the printer fails, is not decoded on,
// and of the pictures read only the one printed last is kept, in the hidden picture control.
TEST_F(Pages, APrintoutThatFailsStopsItsReadsAheadAndDropsThem) {
    const SeamsPutBack seams;
    const QString big =
        costly::png(catalogue.dir.filePath("big.png"), 10000, 10000, 8, 6, QByteArray("\x00\x80\x80\xFF", 4));
    const QString first = pictureFile("first.png", 40, 30), third = pictureFile("third.png", 50, 30);
    composers({{"First", first, ""}, {"Big", big, ""}, {"Third", third, ""}});
    // The decode of the big picture waits, once its reader holds its share, until let go (the state kept by
    // the watch for a read that tells it late).
    struct Held {
        std::mutex m;
        std::condition_variable changed;
        bool decoding = false, letGo = false;
    };
    const auto held = std::make_shared<Held>();
    PictureFile::setWatch([held, big](PictureFile::Step step, const QString& path) {
        if (step != PictureFile::Step::Pixels || path != big) return;
        std::unique_lock lock(held->m);
        held->decoding = true;
        held->changed.notify_all();
        held->changed.wait_for(lock, HangWatch, [&] { return held->letGo; });
    });
    window("Compositor", {1, -1});
    auto watched = std::make_shared<WatchedPrinter>();
    watched->failAtOutput = 12; // the first record's text, after its picture
    win->printout->openPrinter = [&] {
        printer = watched;
        return std::static_pointer_cast<PrintSurface>(watched);
    };
    pid_t reader = 0;
    bool thirdHeld = false;
    watched->onText = [&](const QString& text) {
        if (!text.startsWith("1- /")) return;
        {
            std::unique_lock lock(held->m);
            held->changed.wait_for(lock, HangWatch, [&] { return held->decoding; });
        }
        for (pid_t pid : readers::children())
            if (readers::holds(pid, big)) reader = pid;
        // The first record's picture, in the hidden picture control, and the third's, read ahead.
        thirdHeld = readers::mapsInTime(2);
    };
    win->printout->BtnImprimir_Click();
    PictureFile::setWatch({});
    {
        std::lock_guard lock(held->m);
        held->letGo = true;
    }
    held->changed.notify_all();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(records(), QStringList());
    EXPECT_TRUE(thirdHeld);
    ASSERT_NE(reader, 0);
    EXPECT_TRUE(readers::goneInTime(reader));
    EXPECT_EQ(readers::mappedPictures(), 1);
    EXPECT_EQ(win->ImagenTmp.picture().size(), QSize(40, 30));
}

// A picture of 16 bits a channel (134 MB decoded whole) is printed as any other, read at 8 bits a channel.
TEST_F(Pages, APictureOfSixteenBitsAChannelIsPrinted) {
    const QString deep = pictureFile("deep.png", 4100, 4100, QImage::Format_RGBA64);
    composers({{"Bach", deep, ""}});
    print("Compositor", {1, -1});
    const auto pictures = printer->pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->width, 1191);
    EXPECT_EQ(pictures[0]->height, 1191);
    EXPECT_EQ(win->DialogoImagen, deep);
    EXPECT_LE(win->ImagenTmp.picture().depth(), 32);
    EXPECT_EQ(win->ImagenTmp.picture().pixelColor(10, 10).rgb(), QColor(Qt::darkCyan).rgb());
    EXPECT_TRUE(platform.messages.empty());
}

// A photograph is printed turned as its file says, each of the eight orientations: a picture of 400 x 100
// upright, stored as the sensor saw it (100 x 400 for a quarter turn), is printed upright, 1191 x 297.75
// twips.
TEST_F(Pages, APhotographIsPrintedTurnedAsItsFileSays) {
    const QImage upright = photos::upright();
    std::vector<std::tuple<QString, QString, QString>> rows;
    for (int orientation = 1; orientation <= 8; ++orientation)
        rows.push_back({QStringLiteral("C%1").arg(orientation),
                        photos::jpeg(catalogue.dir.filePath(QStringLiteral("o%1.jpg").arg(orientation)),
                                     upright, orientation),
                        ""});
    composers(rows);
    print("Compositor", {1, -1});
    const auto pictures = printer->pictures();
    ASSERT_EQ(pictures.size(), 8u);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(pictures[i]->width, 1191);
        EXPECT_EQ(pictures[i]->height, 297.75);
        EXPECT_GT(pictures[i]->pixels.width(), 3 * pictures[i]->pixels.height());
        photos::expectShows(pictures[i]->picture, upright);
    }
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(Pages, PictureBesideTheTextAndAFileThatDoesNotLoad) {
    const QString wide = pictureFile("wide.png", 100, 50);
    QFile bad(catalogue.dir.filePath("bad.png"));
    bad.open(QIODevice::WriteOnly);
    bad.write("not a picture");
    bad.close();
    composers({{"Bach", wide, ""}, {"Handel", bad.fileName(), ""}, {"Purcell", "", ""}});
    print("Compositor", {1, -1});
    const auto pictures = printer->pictures();
    ASSERT_EQ(pictures.size(), 1u);
    // 100 x 50 pixels are 1500 x 750 twips, scaled into the 1191 box: 1191 x 595.5.
    EXPECT_EQ(pictures[0]->x, 904);
    EXPECT_EQ(pictures[0]->y, 3368);
    EXPECT_EQ(pictures[0]->width, 1191);
    EXPECT_EQ(pictures[0]->height, 595.5);
    const auto lines = printer->lines();
    ASSERT_EQ(lines.size(), 5u + 3);
    // Beside the picture; the record then ends under it: 3368 + 595.5 rounds to 3964 (half to even),
    // then one line end and one empty line.
    EXPECT_EQ(lines[5].text, "1- /  Bach  /");
    EXPECT_EQ(lines[5].x, 904 + 1191 + 200);
    EXPECT_EQ(lines[5].y, 3368);
    EXPECT_EQ(lines[6].text, "2- /  Handel  /");
    EXPECT_EQ(lines[6].x, 904);
    EXPECT_EQ(lines[6].y, 3964 + 2 * 216);
    EXPECT_EQ(lines[7].y, 3964 + 4 * 216);
    EXPECT_TRUE(platform.messages.empty());
    // The hidden picture control keeps the last picture printed; the path of the last file tried is "".
    EXPECT_EQ(win->ImagenTmp.WidthTw, 1191);
    EXPECT_TRUE(win->DialogoImagen.isEmpty());
}

TEST_F(Pages, NoPictureIsDrawnPastTheBottomOfAPage) {
    // A flat picture (1191 x 119.1) at Y 3368, 24 records of one line (432 twips each from 3919), a
    // flat picture at 14287 and a tall one (595.5 x 1191) at 14838: checked with the flat picture's
    // height the tall one would reach 16029, past the page's 16000; checked with its own it starts
    // page 2.
    const QString flat = pictureFile("flat.png", 200, 20);
    const QString tall = pictureFile("tall.png", 50, 100);
    std::vector<std::tuple<QString, QString, QString>> rows;
    rows.push_back({"First", flat, ""});
    for (int i = 0; i < 24; ++i)
        rows.push_back({QString("C%1").arg(i), "", ""});
    rows.push_back({"Flat", flat, ""});
    rows.push_back({"Tall", tall, ""});
    composers(rows);
    print("Compositor", {1, -1});
    const auto pictures = printer->pictures();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[1]->page, 1);
    EXPECT_EQ(pictures[1]->y, 14287);
    EXPECT_EQ(pictures[2]->page, 2);
    EXPECT_EQ(pictures[2]->y, 800);
    EXPECT_EQ(pictures[2]->height, 1191);
    for (const auto* p : pictures)
        EXPECT_LE(p->y + p->height, printer->scaleHeight);
}

TEST_F(Pages, EveryPageCarriesItsNumberAndNothingIsPrintedBelowIt) {
    std::vector<std::tuple<QString, QString, QString>> rows;
    const QString notes = QString("A long note about this composer and the works. ").repeated(6);
    for (int i = 0; i < 60; ++i)
        rows.push_back({QString("Surname%1").arg(i), "", notes});
    composers(rows);
    print("Compositor", {1, 4});
    const int pages = printer->page();
    ASSERT_GT(pages, 3);
    for (int page = 2; page <= pages; ++page) {
        const auto texts = textsOn(page);
        ASSERT_FALSE(texts.empty());
        const QString number = QString("- %1 -").arg(page);
        EXPECT_EQ(texts[0]->text, number);
        EXPECT_EQ(texts[0]->y, 440);
        EXPECT_EQ(texts[0]->x, 11906 - 800 - number.size() * 90);
        EXPECT_EQ(texts[1]->y, 800);
        EXPECT_EQ(texts[1]->x, 904);
    }
    for (const auto& e : printer->entries) {
        if (e.op == RecordingSurface::Op::Text) {
            EXPECT_LE(e.y + 216, printer->scaleHeight) << e.text.toStdString();
        }
    }
    // Every record is there once, in order.
    int next = 1;
    for (const auto& l : printer->lines())
        if (l.text.startsWith(QString("%1- /").arg(next))) ++next;
    EXPECT_EQ(next, 61);
}

TEST_F(Pages, ASelectionOf40000RecordsPrintsToItsEnd) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        "INSERT INTO Compositor (Apellidos) SELECT 'S' || i FROM n");
    openContext();
    print("Compositor", {1});
    const QStringList lines = printer->lineTexts();
    EXPECT_EQ(lines.last(), "40000- /  S40000  /");
    EXPECT_EQ(lines[2], "Selection:   / 40000 R / 6 F / 0 Fl /");
    EXPECT_EQ(win->ProgressBar.maximum(), 40000);
    EXPECT_EQ(win->ProgressBar.value(), 0);
    EXPECT_TRUE(printer->ended);
}

TEST_F(Pages, ProgressFollowsTheRecordsAndAOneRecordListIsNoBusyBar) {
    composers({{"Bach", "", ""}});
    print("Compositor", {1});
    EXPECT_EQ(win->ProgressBar.minimum(), 0);
    EXPECT_EQ(win->ProgressBar.maximum(), 1);
    EXPECT_EQ(win->ProgressBar.value(), 0);
}

// A printer that fails at its n-th output: in the header, inside a record's text, at a new page,
// at a picture, at the end of the document.
class Failure : public Pages, public ::testing::WithParamInterface<int> {};

TEST_P(Failure, IsReportedOnceAndEndsThePrintout) {
    const QString picture = pictureFile("p.png", 40, 40);
    std::vector<std::tuple<QString, QString, QString>> rows;
    for (int i = 0; i < 80; ++i)
        rows.push_back({QString("S%1").arg(i), i == 3 ? picture : "", "Notes"});
    composers(rows);
    failAtOutput = GetParam();
    print("Compositor", {1, 4, -1});
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, printerErrorText(482));
    EXPECT_EQ(platform.messages[0].style, 16);
    EXPECT_EQ(win->ProgressBar.value(), 0);
    EXPECT_TRUE(printer->abandoned);
    // Nothing was output after the failure.
    ASSERT_EQ(static_cast<int>(printer->entries.size()), GetParam() - 1);
    const std::map<int, RecordingSurface::Op> before = {{11, RecordingSurface::Op::Text},
                                                        {15, RecordingSurface::Op::Picture},
                                                        {37, RecordingSurface::Op::NewPage}};
    if (before.count(GetParam())) {
        EXPECT_EQ(printer->entries.back().op, before.at(GetParam()));
    }
}

// Outputs: 1 the banner ... 10 the field titles (inside ImprimirTexto), 11 the first record, 14 the
// picture of record 4 and 15 its text; page 1 ends after record 24 (36 the new page, 37 its
// number); 60 a record on page 2.
INSTANTIATE_TEST_SUITE_P(Outputs, Failure, ::testing::Values(1, 10, 11, 14, 15, 36, 37, 60));

TEST_F(Pages, AFailureAtTheEndOfTheDocumentIsReportedOnce) {
    composers({{"Bach", "", ""}});
    failAtOutput = 12; // 10 header texts, the record, then the end
    print("Compositor", {1});
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, printerErrorText(482));
    EXPECT_EQ(win->ProgressBar.value(), 0);
}

TEST_F(Pages, AMovementBeyondTheClockEndsThePrintoutWithItsNumber) {
    sql("INSERT INTO Obra (Nombre, Movimientos, TiempoMovimientos) VALUES ('A', 'X#', ' 1#'), "
        "('B', 'X#', ' 99999999999#'), ('C', 'X#', ' 2#')");
    openContext();
    print("Obra", {0, 10});
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, printerErrorText(6));
    EXPECT_TRUE(printer->ended); // what was printed comes out
    EXPECT_EQ(records(), QStringList{"1- /  A  /  X  0:0:1  /"});
    EXPECT_EQ(win->ProgressBar.value(), 0);
}

// A record that cannot be read ends the printout at that record, told with its sentence: no record is
// printed blank, and what was printed before comes out, with its pictures, also when the records after the
// one printed are read ahead for theirs.
TEST_F(Pages, ARecordThatCannotBeReadEndsThePrintoutAndIsTold) {
    const QString picture = pictureFile("p.png", 40, 30);
    composers(
        {{"Bach", picture, ""}, {"Handel", picture, ""}, {"Purcell", picture, ""}, {"Lully", picture, ""}});
    for (const bool pictures : {false, true}) {
        SCOPED_TRACE(pictures);
        int rowReads = 0;
        ctx->db.faultHook = [&](const QString& sql) {
            return sql == "SELECT * FROM \"Compositor\" WHERE rowid=?" && ++rowReads == 3 ? SQLITE_IOERR_READ
                                                                                          : 0;
        };
        if (pictures)
            print("Compositor", {1, -1});
        else
            print("Compositor", {1});
        ctx->db.faultHook = nullptr;
        const auto told = takeMessages();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, databaseErrorText(SQLITE_IOERR_READ, catalogue.path()));
        EXPECT_EQ(told[0].style, 16);
        EXPECT_TRUE(printer->ended);
        EXPECT_EQ(records(), QStringList({"1- /  Bach  /", "2- /  Handel  /"}));
        EXPECT_EQ(printer->pictures().size(), pictures ? 2u : 0u);
        EXPECT_EQ(win->ProgressBar.value(), 0);
    }
}

} // namespace
