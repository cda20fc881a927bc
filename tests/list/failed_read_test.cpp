// A page of the List - Print window whose reads fail is told with its sentence and never shown blank: the
// grid goes on showing the page it showed, with the page bar, the zoom and the kept page back on it.
#include "list_fixture.h"
#include "support/bad_catalogues.h"

#include <sqlite3.h>
#include <unistd.h>

namespace {

class ListFailedReadTest : public ListTest {
  protected:
    // Fails the read of the record with this id.
    void failRecord(int id, int rc) {
        ctx->db.faultHook = [this, id, rc](const QString& sql) {
            return sql == "SELECT * FROM \"Compositor\" WHERE rowid=?" && data(22).currentRowId() == id ? rc
                                                                                                        : 0;
        };
    }
    void expectPageOne() {
        EXPECT_EQ(numbers(22).first(), "1");
        EXPECT_EQ(row(22, 3), QStringList({"3", "Surname3"}));
        EXPECT_EQ(vscroll(22)->value(), 1);
        EXPECT_EQ(state(22).MemoLisPosicion, 1);
    }
};

TEST_F(ListFailedReadTest, APageThatCannotBeReadLeavesThePageShown) {
    seedComposers(100);
    restart();
    open(22);
    listFields(22, {"Surname"});
    ASSERT_EQ(numbers(22).size(), 21); // 20 records and the filler
    const int zoom = hscroll(22)->value();

    // While the failure's message waits, the bars already name the page the grid shows.
    int pageBehind = -1, zoomBehind = -1;
    platform.whenShown = [&](const ScriptedPlatform::Message&) {
        pageBehind = vscroll(22)->value();
        zoomBehind = hscroll(22)->value();
    };
    // Paging on.
    failRecord(25, SQLITE_IOERR_READ);
    vscroll(22)->setValue(2);
    ctx->db.faultHook = nullptr;
    expectDatabaseError(SQLITE_IOERR_READ);
    expectPageOne();
    EXPECT_EQ(pageBehind, 1);
    // A zoom whose page cannot be read.
    failRecord(2, SQLITE_CORRUPT);
    hscroll(22)->setValue(10);
    ctx->db.faultHook = nullptr;
    EXPECT_EQ(zoomBehind, zoom);
    platform.whenShown = nullptr;
    expectDatabaseError(SQLITE_CORRUPT);
    expectPageOne();
    EXPECT_EQ(hscroll(22)->value(), zoom);
    EXPECT_EQ(caption(22, "LabZoom"), QString::number(zoom));
    EXPECT_EQ(state(22).MemoLisPosicion2, zoom);
    // Read again, the pages come.
    vscroll(22)->setValue(2);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(row(22, 5), QStringList({"25", "Surname25"}));
    EXPECT_EQ(state(22).MemoLisPosicion, 2);
}

// The first page after List cannot be read: nothing is listed, the window stays usable.
TEST_F(ListFailedReadTest, AFirstPageThatCannotBeReadShowsNoRows) {
    seedComposers(30);
    restart();
    open(22);
    failRecord(3, SQLITE_NOMEM);
    listFields(22, {"Surname"});
    ctx->db.faultHook = nullptr;
    expectDatabaseError(SQLITE_NOMEM);
    EXPECT_EQ(dataRows(22), 0);
    EXPECT_EQ(caption(22, "LabNumRegSeleccion"), "30");
    QTest::mouseClick(c<QPushButton>(22, "BtnListar"), Qt::LeftButton);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(row(22, 3), QStringList({"3", "Surname3"}));
}

// Down past the page's last row turns to a page that cannot be read: told once, the grid stays on the page
// and the row it showed, and the key turns the page once it can be read.
TEST_F(ListFailedReadTest, AKeyThatTurnsToAPageThatCannotBeReadLeavesTheCurrentRow) {
    seedComposers(100);
    restart();
    open(22);
    listFields(22, {"Surname"});
    ListGrid& g = grid(22);
    g.view()->setFocus();
    for (int i = 0; i < 19; ++i)
        QTest::keyClick(g.view(), Qt::Key_Down);
    ASSERT_EQ(g.text(g.currentRow(), 0), "20");
    failRecord(25, SQLITE_IOERR_READ);
    QTest::keyClick(g.view(), Qt::Key_Down);
    ctx->db.faultHook = nullptr;
    expectDatabaseError(SQLITE_IOERR_READ);
    expectPageOne();
    EXPECT_EQ(g.text(g.currentRow(), 0), "20");
    QTest::keyClick(g.view(), Qt::Key_Down);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(vscroll(22)->value(), 2);
    EXPECT_EQ(g.text(g.currentRow(), 0), "21");
}

// Another program cuts the catalogue short while pages are turned.
TEST_F(ListFailedReadTest, AFileCutShortWhilePagingIsToldAndThePageKept) {
    sql(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO Compositor (Apellidos, Notas) SELECT 'Surname' || i, hex(randomblob(1500)) "
        "FROM n"));
    restart();
    open(22);
    listFields(22, {"Surname"});
    ASSERT_EQ(row(22, 3), QStringList({"3", "Surname3"}));
    ASSERT_EQ(::truncate(QFile::encodeName(catalogue.path()).constData(), 1'000'000), 0);
    const QByteArray cut = BadCatalogues::fileHash(catalogue.path());
    vscroll(22)->setValue(140);
    const auto shown = takeMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text == errorText(SQLITE_CORRUPT, true) ||
                shown[0].text == errorText(SQLITE_IOERR_SHORT_READ, true))
        << shown[0].text.toStdString();
    expectPageOne();
    EXPECT_EQ(BadCatalogues::fileHash(catalogue.path()), cut);
}

} // namespace
