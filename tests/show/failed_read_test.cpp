// A read that fails in a Show - Edit window is told, never shown as an empty record: the window keeps the
// record it showed, and refuses to modify, remove or link a record it could not read.
#include "show_fixture.h"
#include "support/bad_catalogues.h"

#include <sqlite3.h>

namespace {

using BadCatalogues::fileHash;

class FailedReadTest : public ShowTest {
  protected:
    // Composers whose notes fill a page each, so that most of them lie far into the file.
    void seedLargeComposers(int n) {
        sql(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Notas) "
                "SELECT 'Name ' || i, 'Surname ' || i, 1700 + i % 300, hex(randomblob(1500)) FROM n")
                .arg(n));
        restart();
    }
};

TEST_F(FailedReadTest, AFileCutShortWhileBrowsingKeepsTheRecordShownAndRefusesTheEdit) {
    seedLargeComposers(3000);
    ShowWindow& w = open(15);
    ASSERT_EQ(text(15, "TxtApellidos"), "Surname 1");
    scrollTo(15, 2);
    ASSERT_EQ(text(15, "TxtApellidos"), "Surname 2");
    ASSERT_TRUE(takeMessages().empty());
    cutShort(1'000'000);
    const QByteArray cut = fileHash(catalogue.path());

    // The next record is asked for: the pages that lead to it are gone.
    scrollTo(15, 3);
    expectFileChangedRead();
    EXPECT_EQ(text(15, "TxtApellidos"), "Surname 2");
    EXPECT_EQ(text(15, "TxtNombre"), "Name 2");
    EXPECT_EQ(text(15, "TxtOrden"), "2");
    EXPECT_EQ(c<QScrollBar>(15, "HScroll")->value(), 2);
    EXPECT_EQ(state(15).Posicion, 2);
    EXPECT_EQ(data(15).AbsolutePosition(), 1);
    EXPECT_EQ(text(15, "LabNumRegSeleccion"), "3000");

    // The record shown was read: it can be modified, and the write is refused with the sentence.
    click(15, "BtnModificar");
    ASSERT_TRUE(tabsLocked());
    retype(15, "TxtApellidos", "Changed");
    click(15, "BtnGuardar");
    expectFileChangedMessage(SQLITE_READONLY_DBMOVED);
    EXPECT_EQ(text(15, "TxtApellidos"), "Changed"); // kept for the user
    click(15, "BtnDeshacer");
    EXPECT_EQ(fileHash(catalogue.path()), cut);
    (void)w;
}

TEST_F(FailedReadTest, AWindowOpenedOnARecordThatCannotBeReadShowsNoneAndRefusesModifyAndRemove) {
    seedLargeComposers(3000);
    state(15).Posicion = 2900;
    cutShort(1'000'000);
    const QByteArray cut = fileHash(catalogue.path());
    open(15);
    expectFileChangedRead();
    for (const char* name : {"TxtApellidos", "TxtNombre", "TxtFecha1", "TxtOrden"})
        EXPECT_EQ(text(15, name), "") << name;
    EXPECT_EQ(text(15, "LabNumRegSeleccion"), "3000");
    EXPECT_EQ(c<QScrollBar>(15, "HScroll")->maximum(), 3000);
    EXPECT_EQ(c<QScrollBar>(15, "HScroll")->value(), 2900);

    // Modify and Remove read the record again, and are refused with the same sentence.
    click(15, "BtnModificar");
    expectFileChangedRead();
    EXPECT_FALSE(tabsLocked());
    EXPECT_TRUE(box(15, "TxtApellidos")->isReadOnly());
    click(15, "BtnEliminar");
    expectFileChangedRead();
    EXPECT_FALSE(tabsLocked());
    EXPECT_TRUE(ownEnabled(15, "BtnModificar"));
    EXPECT_FALSE(ownEnabled(15, "BtnGuardar"));
    // The scroll bar still moves through the selection; what cannot be read is told each time.
    scrollTo(15, 1);
    expectFileChangedRead();
    EXPECT_EQ(text(15, "TxtApellidos"), "");
    EXPECT_EQ(text(15, "TxtOrden"), "");
    EXPECT_EQ(fileHash(catalogue.path()), cut);
}

// Every failure of the record's read, in every group, is told with its own sentence.
TEST_F(FailedReadTest, EachReadFailureIsToldWithItsSentence) {
    sql("INSERT INTO Compositor (Nombre, Apellidos) VALUES ('Johann', 'Bach'), ('Georg', 'Handel')");
    sql("INSERT INTO Escenario (Escenario, Ciudad) VALUES ('Hall A', 'Wien'), ('Hall B', 'Graz')");
    restart();
    struct Window {
        int number;
        const char* table;
        const char* box;
        QString first, second;
    };
    const Window windows[] = {{15, "Compositor", "TxtApellidos", "Bach", "Handel"},
                              {46, "Escenario", "TxtEscenario", "Hall A", "Hall B"}};
    for (const Window& win : windows) {
        for (int rc : ReadFailures) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(win.table).arg(rc).toStdString());
            state(win.number).Posicion = 1;
            open(win.number);
            ASSERT_EQ(text(win.number, win.box), win.first);
            const QString row = QStringLiteral("SELECT * FROM \"%1\" WHERE rowid=?").arg(win.table);
            ctx->db.faultHook = [&](const QString& s) { return s == row ? rc : 0; };
            scrollTo(win.number, 2);
            ctx->db.faultHook = nullptr;
            expectDatabaseError(rc);
            EXPECT_EQ(text(win.number, win.box), win.first);
            EXPECT_EQ(text(win.number, "TxtOrden"), "1");
            EXPECT_EQ(state(win.number).Posicion, 1);
            // Read again, the record is shown.
            scrollTo(win.number, 2);
            EXPECT_TRUE(takeMessages().empty());
            EXPECT_EQ(text(win.number, win.box), win.second);
        }
    }
}

} // namespace
