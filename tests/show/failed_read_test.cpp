// A read that fails in a Show - Edit window is told, never shown as an empty record: the window keeps the
// record it showed, and refuses to modify, remove or link a record it could not read.
#include "show_fixture.h"
#include "support/bad_catalogues.h"

#include <QPlainTextEdit>
#include <QTableWidget>
#include <functional>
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
    // What window n shows: the texts of its boxes, labels, notes (their start and hash) and grids, which
    // boxes and buttons take input, the picture's path and whether it or the placeholder shows, where, the
    // scroll bar, and the keys the Recording windows take from the Composer and Work windows.
    QStringList view(int n) {
        QWidget* root = window(n).root();
        QStringList out;
        for (const QLabel* l : root->findChildren<QLabel*>())
            out << l->objectName() + " " + l->text();
        for (const QLineEdit* b : root->findChildren<QLineEdit*>())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(b->objectName(), b->text())
                       .arg(b->isReadOnly())
                       .arg(b->isEnabled());
        for (const QPlainTextEdit* t : root->findChildren<QPlainTextEdit*>())
            out << QStringLiteral("%1 %2... (%3) %4")
                       .arg(t->objectName(), t->toPlainText().left(20))
                       .arg(qHash(t->toPlainText()))
                       .arg(t->isReadOnly());
        for (const QTableWidget* g : root->findChildren<QTableWidget*>())
            for (int r = 0; r < g->rowCount(); ++r)
                for (int col = 0; col < g->columnCount(); ++col)
                    out << QStringLiteral("%1 %2 %3 %4")
                               .arg(g->objectName())
                               .arg(r)
                               .arg(col)
                               .arg(g->item(r, col) ? g->item(r, col)->text() : "-");
        for (const QPushButton* b : root->findChildren<QPushButton*>())
            out << QStringLiteral("%1 %2 %3")
                       .arg(b->objectName())
                       .arg(b->isEnabled())
                       .arg(b->isVisibleTo(root));
        const auto* p = c<PictureBox>(n, "Imagen");
        const bool placeholder = p->picture() == c<PictureBox>(n, "ImagenTonta")->picture();
        out << QStringLiteral("picture %1 %2 %3 %4 %5 %6")
                   .arg(window(n).DialogoImagen(), placeholder ? "placeholder" : "shown")
                   .arg(p->LeftTw)
                   .arg(p->TopTw)
                   .arg(p->WidthTw)
                   .arg(p->HeightTw);
        const auto* scroll = c<QScrollBar>(n, "HScroll");
        out << QStringLiteral("scroll %1 of %2, Posicion %3, on row %4")
                   .arg(scroll->value())
                   .arg(scroll->maximum())
                   .arg(state(n).Posicion)
                   .arg(data(n).AbsolutePosition());
        const LinkSet& shown = ctx->module1.EnlacesMostrar;
        out << QStringLiteral("keys %1 %2").arg(linkShown(shown.IdCompositor), linkShown(shown.IdObra));
        return out;
    }
    // The order box, the scroll bar and the counters of window n, and the text of one of its boxes.
    QStringList browsing(int n, const QString& box) {
        QStringList out{text(n, box), text(n, "TxtOrden"),
                        QString::number(c<QScrollBar>(n, "HScroll")->value())};
        for (const char* counter : {"LabNumRegSeleccion", "LabNumFiltros", "LabNumRegEliminados"})
            out << text(n, counter);
        return out;
    }
    // From now on, what window n shows of its browsing (browsing()) behind each message as it is shown.
    void watchBehindMessages(int n, const QString& box) {
        behind.clear();
        platform.whenShown = [this, n, box](const ScriptedPlatform::Message&) { behind << browsing(n, box); };
    }
    QList<QStringList> behind;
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

    // The next record is asked for: the pages that lead to it are gone. Behind the message the window
    // already names the record it shows.
    watchBehindMessages(15, "TxtApellidos");
    scrollTo(15, 3);
    expectFileChangedRead();
    EXPECT_EQ(behind, QList<QStringList>{browsing(15, "TxtApellidos")});
    platform.whenShown = nullptr;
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

// A record another program removed while the window browses is told as a file changed under the program,
// never shown as an empty record: the window keeps the record it showed.
TEST_F(FailedReadTest, ARecordAnotherProgramRemovedIsToldNotShownEmpty) {
    sql("INSERT INTO Compositor (Nombre, Apellidos) VALUES ('Johann', 'Bach'), ('Georg', 'Handel'), "
        "('Henry', 'Purcell')");
    restart();
    open(15);
    ASSERT_EQ(text(15, "TxtApellidos"), "Bach");
    BadCatalogues::runSql(catalogue.path(), "DELETE FROM Compositor WHERE Apellidos = 'Handel'");
    scrollTo(15, 2);
    expectFileChangedMessage(SQLITE_READONLY_DBMOVED);
    EXPECT_EQ(text(15, "TxtApellidos"), "Bach");
    EXPECT_EQ(text(15, "TxtNombre"), "Johann");
    EXPECT_EQ(text(15, "TxtOrden"), "1");
    EXPECT_EQ(state(15).Posicion, 1);
    // The records that are still there are shown.
    scrollTo(15, 3);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(text(15, "TxtApellidos"), "Purcell");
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

// Behind the message of a failed read the order box, the scroll bar and the counters name the record the
// window shows, as they do once the message is answered: the record asked for by the scroll bar, by its
// Next key or typed in the order box.
TEST_F(FailedReadTest, BehindTheMessageTheOrderBoxNamesTheRecordShown) {
    sql("INSERT INTO Compositor (Nombre, Apellidos) VALUES ('Johann', 'Bach'), ('Georg', 'Handel'), "
        "('Henry', 'Purcell')");
    sql("INSERT INTO Escenario (Escenario, Ciudad) VALUES ('Hall A', 'Wien'), ('Hall B', 'Graz'), "
        "('Hall C', 'Linz')");
    restart();
    const struct {
        int number;
        const char* table;
        const char* box;
        const char* second;
    } windows[] = {{15, "Compositor", "TxtApellidos", "Handel"}, {46, "Escenario", "TxtEscenario", "Hall B"}};
    enum class Way { Bar, NextKey, Typed };
    for (const auto& win : windows) {
        for (const Way way : {Way::Bar, Way::NextKey, Way::Typed}) {
            SCOPED_TRACE(testing::Message() << win.table << " by way " << static_cast<int>(way));
            state(win.number).Posicion = 2;
            open(win.number);
            ASSERT_EQ(text(win.number, win.box), win.second);
            const QStringList shown = browsing(win.number, win.box);
            EXPECT_EQ(shown.mid(0, 3), (QStringList{win.second, "2", "2"}));
            const QString row = QStringLiteral("SELECT * FROM \"%1\" WHERE rowid=?").arg(win.table);
            ctx->db.faultHook = [&](const QString& s) { return s == row ? SQLITE_IOERR_READ : 0; };
            watchBehindMessages(win.number, win.box);
            switch (way) {
            case Way::Bar:
                scrollTo(win.number, 3);
                break;
            case Way::NextKey:
                QTest::keyClick(c<QScrollBar>(win.number, "HScroll"), Qt::Key_Right);
                break;
            case Way::Typed:
                typeOrder(win.number, "3");
                break;
            }
            ctx->db.faultHook = nullptr;
            platform.whenShown = nullptr;
            expectDatabaseError(SQLITE_IOERR_READ);
            EXPECT_EQ(behind, QList<QStringList>{shown});
            EXPECT_EQ(browsing(win.number, win.box), shown);
            EXPECT_EQ(state(win.number).Posicion, 2);
        }
    }
}

// 3000 Composers, then 3000 Works of two movements each, their notes a page each, so that most of them lie
// far into the file; Composer 2 and Work 2 have pictures.
class CutCatalogueTest : public FailedReadTest {
  protected:
    void SetUp() override {
        FailedReadTest::SetUp();
        seedLargeComposers(3000);
        sql("UPDATE Compositor SET Imagen = '" + pictureFile("tall.png", 50, 100) + "' WHERE Id = 2");
        sql(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO Obra (Nombre, Numero, Movimientos, TiempoMovimientos, TiempoTotal, "
            "NumeroMovimientos, Autor, Notas) SELECT 'Work ' || i, i, 'Allegro ' || i || '#Adagio ' "
            "|| i || '#', ' 125# 3725#', 3850, 2, 'Haydn', hex(randomblob(1500)) FROM n"));
        sql("UPDATE Obra SET Imagen = '" + pictureFile("wide.png", 200, 100) + "' WHERE Id = 2");
        restart();
        whole_ = catalogue.bytes();
    }
    // The program started on the whole catalogue, window n opened on its second record, then the file cut
    // short under the program.
    void showSecondThenCut(int n) {
        ctx.reset();
        BadCatalogues::writeFile(catalogue.path(), whole_);
        restart();
        open(n);
        scrollTo(n, 2);
        ASSERT_TRUE(takeMessages().empty());
        cutShort(1'000'000);
    }

    QByteArray whole_;
};

// The window cannot read the record after the one shown; then every way back from Modify or Remove shows the
// record read before as it was read, never what was typed: boxes, picture, movements, order box, counters
// and scroll bar. Modify then starts on it.
TEST_F(CutCatalogueTest, EveryWayBackFromAnEditPutsBackTheRecordLastRead) {
    struct Window {
        int number;
        const char* box;  // the box typed into
        const char* read; // its text as read
    };
    const Window windows[] = {{15, "TxtApellidos", "Surname 2"}, {16, "TxtNombre", "Work 2"}};
    // Typing, a movement added, the picture removed.
    auto edit = [&](const Window& w) {
        retype(w.number, w.box, "Changed");
        if (w.number == 16) {
            QTest::keyClicks(box(16, "TxtMovimiento"), "Coda");
            click(16, "BtnAMList");
        }
        click(w.number, "BtnImagenEliminar");
        ASSERT_EQ(window(w.number).DialogoImagen(), "");
    };
    // Remove, its question answered Yes.
    auto remove = [&](int n) {
        platform.answers = {MsgAnswer::Yes};
        click(n, "BtnEliminar");
        expectOneMessage(ctx->formBasesDatos.MensaEliRegPosibleGrabacion,
                         MsgStyle::YesNo | MsgStyle::Information);
    };
    struct Way {
        const char* name;
        std::function<void(const Window&)> steps;
    };
    const Way ways[] = {
        {"Cancel after Modify",
         [&](const Window& w) {
             click(w.number, "BtnModificar");
             edit(w);
             click(w.number, "BtnDeshacer");
         }},
        {"Cancel after a refused Accept",
         [&](const Window& w) {
             click(w.number, "BtnModificar");
             edit(w);
             click(w.number, "BtnGuardar");
             expectFileChangedFailures();
             ASSERT_TRUE(tabsLocked());
             ASSERT_EQ(text(w.number, w.box), "Changed");
             click(w.number, "BtnDeshacer");
         }},
        {"Cancel after Remove",
         [&](const Window& w) {
             remove(w.number);
             click(w.number, "BtnDeshacer");
         }},
        {"Remove, its Accept refused",
         [&](const Window& w) {
             remove(w.number);
             click(w.number, "BtnGuardar");
         }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.number);
        showSecondThenCut(w.number);
        const QStringList read = view(w.number);
        ASSERT_EQ(text(w.number, w.box), w.read);
        const QByteArray cut = fileHash(catalogue.path());
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            c<QScrollBar>(w.number, "HScroll")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            expectFileChangedRead();
            EXPECT_EQ(view(w.number), read);
            way.steps(w);
            expectFileChangedFailures();
            EXPECT_EQ(text(w.number, w.box), w.read);
            EXPECT_EQ(text(w.number, "TxtOrden"), "2");
            EXPECT_EQ(text(w.number, "LabNumRegSeleccion"), "3000");
            EXPECT_EQ(text(w.number, "LabNumRegEliminados"), "0");
            EXPECT_FALSE(tabsLocked());
            EXPECT_EQ(view(w.number), read);
            // Modify starts on the record put back, without reading it.
            click(w.number, "BtnModificar");
            EXPECT_TRUE(takeMessages().empty());
            EXPECT_FALSE(box(w.number, w.box)->isReadOnly());
            EXPECT_EQ(text(w.number, w.box), w.read);
            click(w.number, "BtnDeshacer");
            expectFileChangedRead();
            EXPECT_EQ(view(w.number), read);
        }
        EXPECT_EQ(fileHash(catalogue.path()), cut);
    }
}

// Reads that fail on a file left whole: once they succeed again, the record put back is what a later Accept
// starts from, and only what the user typed after it is written.
TEST_F(FailedReadTest, ALaterAcceptWritesOnlyWhatWasTypedAfterTheWayBack) {
    const QString picture = pictureFile("tall.png", 50, 100);
    sql("INSERT INTO Compositor (Nombre, Apellidos, Fecha1, Imagen) VALUES ('Johann', 'Bach', 1685, ''), "
        "('Georg', 'Handel', 1685, '" +
        picture + "'), ('Henry', 'Purcell', 1659, '')");
    restart();
    const QString row = "SELECT * FROM \"Compositor\" WHERE rowid=?";
    auto readsFail = [&](bool writesToo) {
        ctx->db.faultHook = [=](const QString& s) {
            return s == row || (writesToo && s.startsWith("UPDATE")) ? SQLITE_IOERR_READ : 0;
        };
    };
    open(15);
    scrollTo(15, 2);
    const QStringList read = view(15);
    for (bool refusedAccept : {false, true}) {
        SCOPED_TRACE(refusedAccept);
        readsFail(false);
        scrollTo(15, 3);
        expectDatabaseError(SQLITE_IOERR_READ);
        click(15, "BtnModificar");
        retype(15, "TxtApellidos", "Changed");
        click(15, "BtnImagenEliminar");
        if (refusedAccept) {
            readsFail(true);
            click(15, "BtnGuardar");
            expectDatabaseError(SQLITE_IOERR_READ);
            ASSERT_TRUE(tabsLocked());
        }
        click(15, "BtnDeshacer");
        expectDatabaseError(SQLITE_IOERR_READ);
        ctx->db.faultHook = nullptr;
        EXPECT_EQ(text(15, "TxtApellidos"), "Handel");
        EXPECT_EQ(text(15, "TxtOrden"), "2");
        EXPECT_EQ(view(15), read);
    }
    click(15, "BtnModificar");
    retype(15, "TxtNombre", "Georg Friedrich");
    click(15, "BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(scalar("SELECT Nombre || ' ' || Apellidos || ' ' || Imagen FROM Compositor WHERE Id = 2"),
              "Georg Friedrich Handel " + picture);
    EXPECT_EQ(text(15, "TxtApellidos"), "Handel");
    EXPECT_EQ(window(15).DialogoImagen(), picture);
}

// An Accept that stored the record but could not read the selection again leaves no record as last read to
// put back: when the record cannot be read either, Cancel shows none rather than the text the write
// replaced, and Modify reads the record again.
TEST_F(FailedReadTest, AfterAWriteThatWasStoredCancelPutsBackNoOlderText) {
    sql("INSERT INTO Compositor (Nombre, Apellidos) VALUES ('Johann', 'Bach'), ('Georg', 'Handel')");
    restart();
    open(15);
    scrollTo(15, 2);
    click(15, "BtnModificar");
    retype(15, "TxtApellidos", "Stored");
    const QString row = "SELECT * FROM \"Compositor\" WHERE rowid=?";
    ctx->db.faultHook = [=](const QString& s) {
        return s == row || s.startsWith("SELECT max(rowid)") ? SQLITE_IOERR_READ : 0;
    };
    click(15, "BtnGuardar");
    expectDatabaseError(SQLITE_IOERR_READ);
    ASSERT_TRUE(tabsLocked());
    ASSERT_EQ(scalar("SELECT Apellidos FROM Compositor WHERE Id = 2"), "Stored");
    click(15, "BtnDeshacer");
    expectDatabaseError(SQLITE_IOERR_READ);
    ctx->db.faultHook = nullptr;
    for (const char* name : {"TxtNombre", "TxtApellidos", "TxtOrden"})
        EXPECT_EQ(text(15, name), "") << name;
    EXPECT_EQ(c<QScrollBar>(15, "HScroll")->value(), 2);
    EXPECT_EQ(text(15, "LabNumRegSeleccion"), "2");
    click(15, "BtnModificar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(text(15, "TxtApellidos"), "Stored");
    EXPECT_EQ(text(15, "TxtOrden"), "2");
}

} // namespace
