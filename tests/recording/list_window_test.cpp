// The Recording List - Print window through the navigation strip, offscreen: its 34 items, the page fill
// with each Recording's linked records and the Format's thumbnails, the filler row, the kept choice, zoom
// and page, the entry check and the restore on close, and a selection of 40,000 Recordings.
#include "recording_fixture.h"
#include "support/counter_checks.h"
#include "support/grid_checks.h"
#include "support/grid_keys.h"

#include "recording/recording_list_items.h"
#include "recording/recording_list_window.h"
#include "support/hang_watch.h"
#include "windows/list/list_grid.h"
#include "windows/list/list_paging.h"

#include <QListWidget>
#include <QProgressBar>
#include <numeric>

namespace {

class RecordingListTest : public RecordingTest {
  protected:
    FormReg1LisGrabacion& open() {
        if (shown() == 28) openTabs(2, 0);
        openTabs(3, 6);
        EXPECT_EQ(shown(), 28);
        return list();
    }
    FormReg1LisGrabacion& list() { return dynamic_cast<FormReg1LisGrabacion&>(ctx->registry().window(28)); }
    ListGrid& grid() { return *list().grid(); }
    QListWidget* items() { return c<QListWidget>("List"); }
    // The thumbnails asked for are decoded and shown (they come on other threads).
    void waitForThumbnails() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return list().thumbnails().idle(); }, HangWatchMs));
    }

    // Chooses the items by index (clicking each, as the user does) and presses "List".
    void listItems(const std::vector<int>& chosen) {
        QListWidget* l = items();
        l->clearSelection();
        for (int i : chosen) {
            l->scrollToItem(l->item(i));
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i)).center());
        }
        click("BtnListar");
    }
    QStringList row(int r) {
        QStringList out;
        for (int col = 0; col < grid().Cols(); ++col)
            out << grid().text(r, col);
        return out;
    }
    QStringList numbers() {
        QStringList out;
        for (int r = 1; r < grid().Rows(); ++r)
            out << grid().text(r, 0);
        return out;
    }
    bool hasFiller() {
        const int last = grid().Rows() - 1;
        return last >= 1 && grid().text(last, 0).isEmpty() && grid().cellBackColor(last, 0) == 0x8000000F;
    }
    // n Recordings of the Composer k, the Work and the Format 1, seeded in one statement.
    void seedRecordings(int n, int composer = 1) {
        sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) "
                           "SELECT %2, 1, 1, 'Take ' || i FROM n")
                .arg(n)
                .arg(composer));
    }
};

TEST_F(RecordingListTest, TheItemsAndAnEmptyWindowOnFirstEntry) {
    open();
    QStringList texts;
    for (int i = 0; i < items()->count(); ++i)
        texts << items()->item(i)->text();
    EXPECT_EQ(texts, RecordingList::titles());
    ASSERT_EQ(texts.size(), 34);
    EXPECT_EQ(texts[16], "WOR No. of  Mov");
    EXPECT_EQ(texts[33], "FOR Image");
    EXPECT_EQ(text("LabCampos"), "39");
    EXPECT_EQ(grid().Rows(), 0);
    EXPECT_FALSE(c<QScrollBar>("HScroll")->isEnabled());
    EXPECT_FALSE(list().ComprobacionPendiente);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(RecordingListTest, EachRowShowsItsRecordingsLinkedRecordsAndTheFormatsPicture) {
    const QString picture = pictureFile("dg.png", 40, 20);
    sql("UPDATE Soporte SET Imagen = '" + picture + "' WHERE Id = 1");
    sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (1, 1, 1, 'First'), "
        "(-1, 2, 2, ''), (2, -1, 1, 'Third')");
    sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (1, 2), (1, 1), (3, 3)");
    sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) VALUES (1, 3), (1, 1)");
    restart();
    open();
    listItems({1, 15, 18, 19, 22, 33, 32});
    waitForThumbnails();
    EXPECT_EQ(text("LabNumCampos"), "7");
    EXPECT_EQ(row(0), QStringList({"No.", "COM Surname", "WOR Total Time", "CON Name", "CON Surname",
                                   "PER Ins-Voice", "REC Notes"}));
    EXPECT_EQ(grid().cellForeColor(0, 3), 0x800000u);
    EXPECT_EQ(row(1), QStringList({"1", "Bach", "01:02:05", "John Eliot\rCarlos", "Gardiner\rKleiber",
                                   "\rPiano", "First"}));
    EXPECT_EQ(row(2), QStringList({"2", "", "00:00:00", "", "", "", ""}));
    EXPECT_EQ(row(3), QStringList({"3", "Handel", "00:00:00", "Trevor", "Pinnock", "", "Third"}));
    EXPECT_EQ(grid().Rows(), 4); // no filler: nothing follows
    EXPECT_EQ(grid().cellBackColor(1, 0), 0xC0C0C0u);
    // The picture column: the grid starts right of it; rows 1 and 3 show the Format's picture.
    EXPECT_EQ(grid().Left(), 165 + 300 + 30);
    EXPECT_TRUE(visible("Label16"));
    const QRectF first = placeTw("Imagen(0)");
    EXPECT_EQ(first.width(), 285);
    EXPECT_EQ(first.height(), 142.5);
    EXPECT_EQ(first.left(), 165 + 30);
    EXPECT_EQ(first.top(), 450 + (285 - 142.5) / 2);
    EXPECT_FALSE(c<PictureBox>("Imagen(0)")->picture().isNull());
    EXPECT_TRUE(c<PictureBox>("Imagen(1)")->picture().isNull());
    EXPECT_FALSE(c<PictureBox>("Imagen(2)")->picture().isNull());
    // The page fill leaves the Recording on the page's last row and the linked kinds on their whole tables.
    EXPECT_EQ(f().Data(Kinds::Grabacion).AbsolutePosition(), 2);
    EXPECT_EQ(f().Data(Kinds::Compositor).RecordSource(), "SELECT * FROM Compositor ");
    EXPECT_EQ(f().Data(Kinds::RelacionDirector).RecordSource(), "SELECT * FROM RelacionDirector ");
    EXPECT_EQ(f().Data(Kinds::Soporte).RecordSource(), "SELECT * FROM Soporte");
    EXPECT_EQ(m().CamposElegidos("Grabacion")[33], true);
    EXPECT_EQ(m().CamposElegidos("Grabacion")[0], false);

    // Only the picture: the numbers and the thumbnails.
    listItems({33});
    EXPECT_EQ(list().NumColumnas, 1);
    EXPECT_EQ(text("LabNumCampos"), "1");
    EXPECT_EQ(numbers(), QStringList({"1", "2", "3"}));
    EXPECT_FALSE(c<PictureBox>("Imagen(2)")->picture().isNull());
}

// A Recording's Composer, Work or Format field of 0 or less links none, also where another program gave a
// record that key: the row shows those columns empty.
TEST_F(RecordingListTest, AFieldOfZeroOrLessOrNoValueLinksNoRecord) {
    sql("INSERT INTO Compositor (Id, Apellidos) VALUES (-1, 'Stray'), (0, 'Nought')");
    sql("INSERT INTO Obra (Id, Nombre) VALUES (-2, 'Lost')");
    sql("INSERT INTO Soporte (Id, Discografica) VALUES (0, 'Nobody')");
    sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (-1, -2, 0, 'Old'), "
        "(0, 1, 1, 'New'), (NULL, NULL, NULL, 'Unlinked')");
    restart();
    open();
    listItems({1, 4, 23, 32});
    EXPECT_EQ(row(0), QStringList({"No.", "COM Surname", "WOR Work", "FOR Rec Company", "REC Notes"}));
    EXPECT_EQ(row(1), QStringList({"1", "", "", "", "Old"}));
    EXPECT_EQ(row(2), QStringList({"2", "", "Messiah", "DG", "New"}));
    EXPECT_EQ(row(3), QStringList({"3", "", "", "", "Unlinked"}));
}

// "COM Surname", "CON Surname", "FOR Rec Company", "ORC Orc-Ens-Cho" and the other titles show whole.
TEST_F(RecordingListTest, EveryHeaderShowsItsWholeTitle) {
    seedRecordings(1);
    restart();
    open();
    items()->selectAll();
    click("BtnListar");
    ASSERT_EQ(grid().Cols(), 34);
    for (int col = 0; col < grid().Cols(); ++col)
        expectWholeHeader(grid(), col);
}

TEST_F(RecordingListTest, PagesFillerAndTheKeptChoiceZoomAndPage) {
    seedRecordings(45);
    restart();
    open();
    listItems({1, 32});
    EXPECT_EQ(numbers().size(), 21);
    EXPECT_TRUE(hasFiller());
    EXPECT_EQ(row(20), QStringList({"20", "Bach", "Take 20"}));
    auto* vscroll = c<QScrollBar>("VScroll");
    EXPECT_EQ(vscroll->maximum(), 3);
    vscroll->setValue(3);
    EXPECT_EQ(numbers(), QStringList({"41", "42", "43", "44", "45"}));
    EXPECT_FALSE(hasFiller());
    EXPECT_EQ(state(Kinds::Grabacion).MemoLisPosicion, 3);
    // Zoom 2 keeps record 41 in view: page 5 of 10 records.
    c<QScrollBar>("HScroll")->setValue(2);
    EXPECT_EQ(text("LabZoom"), "2");
    EXPECT_EQ(vscroll->value(), 5);
    EXPECT_EQ(numbers().first(), "41");

    // Away and back: the same items, zoom and page.
    openTabs(2, 0);
    EXPECT_EQ(f().Data(Kinds::Compositor).RecordSource(), "SELECT * FROM Compositor"); // the restore on close
    open();
    QStringList chosen;
    for (QListWidgetItem* i : items()->selectedItems())
        chosen << i->text();
    EXPECT_EQ(chosen, QStringList({"COM Surname", "REC Notes"}));
    EXPECT_EQ(text("LabZoom"), "2");
    EXPECT_EQ(c<QScrollBar>("VScroll")->value(), 5);
    EXPECT_EQ(numbers().first(), "41");
    EXPECT_EQ(grid().text(1, 2), "Take 41");

    // List with nothing chosen forgets the choice: the next entry is empty.
    listItems({});
    EXPECT_EQ(grid().Rows(), 0);
    open();
    EXPECT_TRUE(items()->selectedItems().isEmpty());
    EXPECT_EQ(grid().Rows(), 0);
}

// The grid's keys page as the page bar does, each page's Recordings looked up again; the current row shows.
TEST_F(RecordingListTest, TheGridsKeysMoveThroughTheRecordingsPageByPage) {
    seedRecordings(45);
    restart();
    QWidget* area = ctx->clientArea();
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
    open();
    listItems({1, 32});
    grid().view()->setFocus();
    const GridKeyStep steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 20, 2, 21},    {Qt::Key_PageDown, Qt::NoModifier, 1, 3, 41},
        {Qt::Key_End, Qt::NoModifier, 1, 3, 45},      {Qt::Key_Up, Qt::NoModifier, 5, 2, 40},
        {Qt::Key_PageUp, Qt::NoModifier, 1, 1, 20},   {Qt::Key_Home, Qt::ControlModifier, 1, 1, 1},
        {Qt::Key_End, Qt::ControlModifier, 1, 3, 45},
    };
    expectGridKeys(grid(), *c<QScrollBar>("VScroll"), steps);
    EXPECT_EQ(row(grid().currentRow()), QStringList({"45", "Bach", "Take 45"}));
    EXPECT_EQ(state(Kinds::Grabacion).MemoLisPosicion, 3);
    EXPECT_EQ(text("LabNumRegSeleccion1"), "45");
}

TEST_F(RecordingListTest, TheEntryCheckRunsOnceAndAnEmptySelectionKeepsTheChoice) {
    seedRecordings(3);
    restart();
    open();
    listItems({0});
    openTabs(2, 0);
    // A Composer selection left by its Select window: reported on entry, reset on OK.
    DataControl& d = f().Data(Kinds::Compositor);
    d.setRecordSource("SELECT * FROM Compositor WHERE Id = 2");
    d.Refresh();
    state(Kinds::Compositor).ContSel = 1;
    platform.answers = {MsgAnswer::Ok};
    open();
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].style, 33);
    EXPECT_TRUE(messages[0].text.contains("    - Composer\r"));
    EXPECT_EQ(state(Kinds::Compositor).ContSel, 3);
    EXPECT_FALSE(list().ComprobacionPendiente);
    EXPECT_EQ(row(1), QStringList({"1", "Johann Sebastian"}));
    // A second run of the load procedure in the same visit asks nothing.
    state(Kinds::Compositor).ContSel = 1;
    list().CargaReg1LisGrabacion();
    EXPECT_TRUE(takeMessages().empty());
    state(Kinds::Compositor).ContSel = 3;

    // Cancel goes to the Composer's Select window.
    openTabs(2, 0);
    state(Kinds::Compositor).ContSel = 1;
    platform.answers = {MsgAnswer::Cancel};
    openTabs(3, 6);
    EXPECT_EQ(takeMessages().size(), 1u);
    EXPECT_EQ(shown(), 8);
    state(Kinds::Compositor).ContSel = 3;

    // An empty Recording selection with a kept choice: the choice shows, the grid stays empty.
    selectRecordingsWhere("IdGrabacion < 0", 0);
    open();
    EXPECT_EQ(items()->selectedItems().size(), 1);
    EXPECT_EQ(grid().Rows(), 0);
    EXPECT_FALSE(c<QScrollBar>("VScroll")->isEnabled());
    EXPECT_TRUE(c<QScrollBar>("HScroll")->isEnabled());
}

// A page whose reads fail is told once, with its sentence, and shows no Recording it could not read: a grid
// that showed no page stays empty, one that showed a page keeps it with the bar on it; the next page reads
// again.
TEST_F(RecordingListTest, AFailingReadIsToldOnceAndNoBlankRowIsShown) {
    seedRecordings(30);
    sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (3, 1), (25, 2)");
    restart();
    open();
    const QString conductor = QStringLiteral("SELECT \"Nombre\", \"Apellidos\" FROM \"Director\" WHERE "
                                             "\"IdDirector\"=?");
    const KindState& s = ctx->formBasesDatos.state(Kinds::Grabacion);
    for (int rc : ReadFailures) {
        SCOPED_TRACE(rc);
        ctx->db.faultHook = [&](const QString& sql) { return sql == conductor ? rc : 0; };
        listItems({1, 18});
        ctx->db.faultHook = nullptr;
        expectDatabaseError(rc);
        EXPECT_EQ(numbers(), QStringList());
        EXPECT_EQ(s.MemoLisPosicion, 1);
        // The next page reads again.
        c<QScrollBar>("VScroll")->setValue(2);
        EXPECT_EQ(row(5), QStringList({"25", "Bach", "John Eliot"}));
        EXPECT_TRUE(takeMessages().empty());
        // A page that fails after it keeps it on the screen, with the bar on it.
        ctx->db.faultHook = [&](const QString& sql) { return sql == conductor ? rc : 0; };
        c<QScrollBar>("VScroll")->setValue(1);
        ctx->db.faultHook = nullptr;
        expectDatabaseError(rc);
        EXPECT_EQ(row(5), QStringList({"25", "Bach", "John Eliot"}));
        EXPECT_EQ(c<QScrollBar>("VScroll")->value(), 2);
        EXPECT_EQ(s.MemoLisPosicion, 2);
        c<QScrollBar>("VScroll")->setValue(1);
        EXPECT_EQ(row(3), QStringList({"3", "Bach", "Carlos"}));
    }
}

TEST_F(RecordingListTest, FortyThousandRecordingsListToTheirEnd) {
    seedRecordings(40000, 3);
    restart();
    open();
    listItems({1, 4});
    auto* vscroll = c<QScrollBar>("VScroll");
    EXPECT_EQ(vscroll->maximum(), 2000);
    vscroll->setValue(2000);
    EXPECT_EQ(numbers().last(), "40000");
    EXPECT_EQ(row(20), QStringList({"40000", "Purcell", "Messiah"}));
    EXPECT_EQ(state(Kinds::Grabacion).MemoLisPosicion, 2000);
    EXPECT_EQ(f().Data(Kinds::Grabacion).AbsolutePosition(), 39999);
    openTabs(2, 0);
    open();
    EXPECT_EQ(c<QScrollBar>("VScroll")->value(), 2000);
    EXPECT_EQ(numbers().last(), "40000");
}

// Every page numbers its Recordings whole, to a million and past the design's four digits: the number
// column widens to the page's widest number, and the grid's room counts it (no row under the horizontal
// scroll bar). The Show - Edit and List - Print counters show the count whole, clear of their "R".
TEST_F(RecordingListTest, OrderNumbersShowWholeOnTheLastPageAtEveryZoom) {
    std::vector<int> all(34);
    std::iota(all.begin(), all.end(), 0);
    for (int records : {20000, 1000000}) {
        SCOPED_TRACE(records);
        const QString count = QString::number(records);
        sql("DELETE FROM Grabacion");
        seedRecordings(records);
        restart();
        openTabs(2, 6);
        ASSERT_EQ(text("LabNumRegSeleccion"), count);
        expectCountBesideItsLetter(*c<QLabel>("LabNumRegSeleccion"));
        open();
        for (const char* counter : {"LabNumRegSeleccion", "LabNumRegSeleccion1"}) {
            ASSERT_EQ(text(counter), count);
            expectCountBesideItsLetter(*c<QLabel>(counter));
        }
        for (bool every : {false, true}) {
            SCOPED_TRACE(every ? "every item" : "COM Surname, WOR Work, FOR Image");
            listItems(every ? all : std::vector<int>{1, 4, 33});
            EXPECT_EQ(grid().ColWidth(0), 495);
            EXPECT_EQ(expectWholeNumbers(grid()).first(), "1");
            auto* zoom = c<QScrollBar>("HScroll");
            auto* pages = c<QScrollBar>("VScroll");
            for (int z : {1, 5, 20}) {
                SCOPED_TRACE(z);
                zoom->setValue(z);
                pages->setValue(pages->maximum());
                const QStringList shown = expectWholeNumbers(grid());
                ASSERT_FALSE(shown.isEmpty());
                EXPECT_EQ(shown.last(), count);
                EXPECT_EQ(shown, numbers().mid(0, shown.size()));
                EXPECT_GT(grid().ColWidth(0), 495);
            }
        }
    }
}

} // namespace
