// A read that fails in the Recording windows is told once, with its sentence, and never shown as an empty
// Recording: the Show - Edit window keeps the Recording it showed or shows none, the Add window keeps its
// links, and neither writes what it could not read.
#include "show_recording_fixture.h"

#include "support/bad_catalogues.h"

#include <functional>
#include <sqlite3.h>

namespace {

using BadCatalogues::fileHash;

const QString GrabacionRow = QStringLiteral("SELECT * FROM \"Grabacion\" WHERE rowid=?");
const QString DirectorRow = QStringLiteral("SELECT * FROM \"Director\" WHERE rowid=?");
const QString CompositorRow = QStringLiteral("SELECT * FROM \"Compositor\" WHERE rowid=?");
// The conductor of Recording 3 and nobody else's.
const QString ThirdsConductor =
    QStringLiteral("SELECT \"Director\".rowid FROM Director WHERE IdDirector=2 ORDER BY \"Director\".rowid");

class RecordingFailedReadTest : public ShowRecordingTest {
  protected:
    void failOn(const QString& statement, int rc) {
        ctx->db.faultHook = [=](const QString& s) { return s == statement ? rc : 0; };
    }
    QScrollBar* scroll() { return c<QScrollBar>("HScroll"); }
    void scrollTo(int p) { scroll()->setValue(p); }
    // The order box, the scroll bar, Posicion and the selection all stand on position p.
    void expectAt(int p) {
        EXPECT_EQ(text("TxtOrden"), QString::number(p));
        EXPECT_EQ(scroll()->value(), p);
        EXPECT_EQ(state(Kinds::Grabacion).Posicion, p);
        EXPECT_EQ(f().Data(Kinds::Grabacion).AbsolutePosition(), p - 1);
    }
    // The order box, the scroll bar, the counters and the performers' count.
    QStringList browsing() {
        QStringList out{text("TxtOrden"), QString::number(scroll()->value())};
        for (const char* counter :
             {"LabNumRegSeleccion", "LabNumFiltros", "LabNumRegEliminados", "LabInterpreteNumeroInterprete"})
            out << text(counter);
        return out;
    }
    // The window shows Recording 1 at position 1, and the link set holds its links.
    void expectFirstShown() {
        EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
        EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "Trevor Pinnock"}));
        EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "3");
        EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "First");
        expectAt(1);
        EXPECT_EQ(m().EnlacesMostrar.IdSoporte, 1);
        EXPECT_EQ(ids(m().EnlacesMostrar.GrupoDirector, 3), (QStringList{"1", "3", "none"}));
    }
    // Recording 1 and its links as stored (its conductors, rewritten, in the order the window lists them).
    void expectFirstStored() {
        EXPECT_EQ(
            scalar("SELECT IdCompositor || ':' || IdObra || ':' || IdSoporte || ':' || Notas FROM Grabacion "
                   "WHERE IdGrabacion = 1"),
            "2:1:1:First");
        EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector WHERE IdGrabacion = 1 ORDER BY IdDirector"),
                  (QStringList{"1", "3"}));
        EXPECT_EQ(column("SELECT IdInterprete FROM RelacionInterprete WHERE IdGrabacion = 1 ORDER BY rowid"),
                  (QStringList{"1", "2", "3"}));
        EXPECT_EQ(column("SELECT IdOrquesta FROM RelacionOrquesta WHERE IdGrabacion = 1"), QStringList{"2"});
    }
    // The window shows no Recording: empty panels with their placeholders, no notes, no order number.
    void expectNoneShown() {
        for (const char* label : {"LabCompositorApellidos", "LabObraNombre", "LabSoporteDiscografica",
                                  "LabInterpreteNumeroInterprete", "TxtOrden"})
            EXPECT_EQ(text(label), "") << label;
        for (const char* grid : {"FlexDirectores", "FlexOrquesta", "FlexInterpretes"})
            EXPECT_EQ(c<QTableWidget>(grid)->rowCount(), 0) << grid;
        EXPECT_TRUE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
        EXPECT_TRUE(showsPlaceholder("ImagenSoporte", "ImagenTontaSoporte"));
        EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "");
        EXPECT_EQ(backColour("LabSoporte"), Fields::White);
    }
    // Modify and Remove read the Recording again, and are refused with the failure's sentence.
    void expectModifyAndRemoveRefused(int rc) {
        for (const char* button : {"BtnModificar", "BtnEliminar"}) {
            click(button);
            expectDatabaseError(rc);
            expectBrowse();
        }
    }
};

// The Recording asked for cannot be read, its row or a member of a panel: the window stays on the Recording
// it showed, with its links, put back as it was read when a panel had changed (also when the same members
// could no longer be read for it).
TEST_F(RecordingFailedReadTest, ARecordingThatCannotBeReadLeavesTheOneShown) {
    openShow(1);
    const std::pair<QString, int> unread[] = {{GrabacionRow, 2}, {ThirdsConductor, 3}, {DirectorRow, 3}};
    for (const auto& [statement, p] : unread) {
        for (int rc : ReadFailures) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(p).arg(rc).toStdString());
            failOn(statement, rc);
            // Behind the message the window already names the Recording it shows.
            QList<QStringList> behind;
            platform.whenShown = [&](const ScriptedPlatform::Message&) { behind << browsing(); };
            scrollTo(p);
            ctx->db.faultHook = nullptr;
            platform.whenShown = nullptr;
            expectDatabaseError(rc);
            EXPECT_EQ(behind, QList<QStringList>{browsing()});
            expectFirstShown();
            EXPECT_TRUE(visible("ImagenCompositor"));
            expectBrowse();
            EXPECT_EQ(text("LabNumRegSeleccion"), "3");
        }
    }
    // Modify acts on the Recording shown, and Accept stores it as it was read, conductors included.
    click("BtnModificar");
    EXPECT_TRUE(tabsLocked());
    EXPECT_TRUE(visible("BtnEliImaDirector"));
    // The conductors' data control, left on the members asked for, is back on the whole table.
    doubleClick("ImagenDirector");
    ASSERT_EQ(shown(), 18);
    EXPECT_EQ(scroll()->maximum(), 3);
    backFromKind();
    ASSERT_EQ(shown(), 21);
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    expectFirstStored();
    // Read again, the Recording asked for is shown.
    scrollTo(2);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
    EXPECT_EQ(text("TxtOrden"), "2");
}

// A window that has read no Recording and cannot read the one asked for either shows none, names none in
// its order box, and reads the Recording again before Modify or Remove.
TEST_F(RecordingFailedReadTest, WhenNoRecordingCanBeReadTheWindowShowsNoneAndRefusesTheEdit) {
    for (int rc : ReadFailures) {
        SCOPED_TRACE(rc);
        failOn(DirectorRow, rc);
        openShow(3);
        expectDatabaseError(rc);
        expectNoneShown();
        scrollTo(1);
        expectDatabaseError(rc);
        expectNoneShown();
        EXPECT_EQ(scroll()->value(), 1);
        EXPECT_EQ(state(Kinds::Grabacion).Posicion, 1);
        EXPECT_EQ(text("LabNumRegSeleccion"), "3");
        expectBrowse();
        // Never "IDENTIFIER must be Introduced.": the Recording is read again, and the read refused.
        expectModifyAndRemoveRefused(rc);
        EXPECT_FALSE(c("BtnGuardar")->isEnabled());
        // Read again, Modify opens the Recording asked for.
        ctx->db.faultHook = nullptr;
        click("BtnModificar");
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_TRUE(tabsLocked());
        EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
        EXPECT_EQ(text("TxtOrden"), "1");
        click("BtnDeshacer");
        openTabs(2, 0);
    }
}

// The window opens on a Recording that cannot be read: it shows none, and the entry check's read of the
// same Recording, which fails first, is the one failure told.
TEST_F(RecordingFailedReadTest, AWindowOpenedOnARecordingThatCannotBeReadShowsNone) {
    // The Work selection is reduced: the entry check reads the Recording's Work link.
    state(Kinds::Obra).ContSel = 1;
    platform.answers = {MsgAnswer::Ok};
    for (int rc : ReadFailures) {
        SCOPED_TRACE(rc);
        failOn(GrabacionRow, rc);
        openShow(2);
        const auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, errorText(rc));
        EXPECT_EQ(messages[0].style, 16);
        // Unread, the Recording counts as linking a Work: its selection is reset.
        EXPECT_TRUE(messages[1].text.contains("- Work")) << messages[1].text.toStdString();
        EXPECT_EQ(state(Kinds::Obra).ContSel, state(Kinds::Obra).Cont);
        expectNoneShown();
        EXPECT_EQ(scroll()->value(), 2);
        EXPECT_EQ(scroll()->maximum(), 3);
        expectModifyAndRemoveRefused(rc);
        ctx->db.faultHook = nullptr;
        openTabs(2, 0);
        state(Kinds::Obra).ContSel = 1;
        platform.answers = {MsgAnswer::Ok};
        takeMessages();
    }
}

// A panel's title clicked while the Recording is modified reads its records again: when a member cannot
// be read, the panel and the link list keep what they showed, and Accept stores them as they were.
TEST_F(RecordingFailedReadTest, ATitleWhoseMembersCannotBeReadKeepsThePanelAndItsList) {
    openShow(1);
    click("BtnModificar");
    for (int rc : ReadFailures) {
        SCOPED_TRACE(rc);
        for (const auto& [title, statement] :
             {std::pair{"LabDirector", DirectorRow}, std::pair{"LabCompositor", CompositorRow}}) {
            failOn(statement, rc);
            click(title);
            ctx->db.faultHook = nullptr;
            expectDatabaseError(rc);
        }
        EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "Trevor Pinnock"}));
        EXPECT_EQ(ids(m().EnlacesMostrar.GrupoDirector, 3), (QStringList{"1", "3", "none"}));
        EXPECT_TRUE(visible("BtnEliImaDirector"));
        EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
        EXPECT_EQ(m().EnlacesMostrar.IdCompositor, 2);
    }
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    expectFirstStored();
}

// Back from a kind's Show - Edit window while the links are edited: panels that cannot be read show none
// of the links, which stay as edited; Accept reads them again before it writes them.
TEST_F(RecordingFailedReadTest, LinksEditedElsewhereThatCannotBeShownAreReadAgainBeforeAccept) {
    openShow(3);
    click("BtnModificar");
    doubleClick("ImagenDirector");
    ASSERT_EQ(shown(), 18);
    setList(m().EnlacesMostrar.GrupoDirector, {1, 3});
    failOn(DirectorRow, SQLITE_IOERR_READ);
    backFromKind();
    ASSERT_EQ(shown(), 21);
    expectDatabaseError(SQLITE_IOERR_READ);
    EXPECT_TRUE(tabsLocked());
    EXPECT_TRUE(c("BtnGuardar")->isEnabled());
    EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 0);
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    EXPECT_EQ(text("TxtOrden"), "");
    EXPECT_EQ(ids(m().EnlacesMostrar.GrupoDirector, 3), (QStringList{"1", "3", "none"}));
    const QStringList before = stored();
    click("BtnGuardar");
    expectDatabaseError(SQLITE_IOERR_READ);
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(tabsLocked());

    ctx->db.faultHook = nullptr;
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector WHERE IdGrabacion = 3 ORDER BY rowid"),
              (QStringList{"1", "3"}));
    expectBrowse();
    EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "Trevor Pinnock"}));
    EXPECT_EQ(text("TxtOrden"), "3");
}

// The Add window reads its links again at every entry: a link whose record cannot be read is told once,
// its panel stays empty and the link is kept; Save reads the links again first, and an import that cannot
// be read leaves the panel and its link as they were.
TEST_F(RecordingFailedReadTest, AnAddedRecordingsLinksThatCannotBeReadAreKeptAndNotSaved) {
    importRecord(0, 1, "LabCompositor");
    importRecord(5, 2, "LabSoporte");
    setList(m().EnlacesAnadir.GrupoDirector, {2, 1});
    for (int rc : ReadFailures) {
        SCOPED_TRACE(rc);
        failOn(DirectorRow, rc);
        openAdd();
        expectDatabaseError(rc);
        EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
        EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 0);
        EXPECT_EQ(ids(m().EnlacesAnadir.GrupoDirector, 3), (QStringList{"2", "1", "none"}));
        click("BtnGuardar");
        expectDatabaseError(rc);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Grabacion"), "3");
        EXPECT_EQ(text("LabNumRegNuevos"), "0");

        ctx->db.faultHook = nullptr;
        showRecord(0, 3);
        openAdd();
        failOn(CompositorRow, rc);
        click("LabCompositor");
        ctx->db.faultHook = nullptr;
        expectDatabaseError(rc);
        EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
        EXPECT_EQ(m().EnlacesAnadir.IdCompositor, 1);
    }
    // Readable again, Save shows the links and stores them.
    failOn(DirectorRow, SQLITE_IOERR_READ);
    openAdd();
    takeMessages();
    ctx->db.faultHook = nullptr;
    click("BtnGuardar");
    expectOneMessage("Record SAVED correctly.", 64);
    EXPECT_EQ(scalar("SELECT IdCompositor || ':' || IdSoporte FROM Grabacion WHERE IdGrabacion = 4"), "1:2");
    EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector WHERE IdGrabacion = 4 ORDER BY rowid"),
              (QStringList{"2", "1"}));
}

// Another program cuts the catalogue short while the window browses it: Recordings whose rows or
// linked records lay beyond the cut are told, never shown empty, and nothing is written.
class CutCatalogueTest : public RecordingFailedReadTest {
  protected:
    // Recordings 4 to 3003, whose rows lie early in the file, each linking the Composer of its number;
    // those Composers, a page each, most of them far into the file; then Recordings 3004 to 3103, whose
    // rows lie after them. Recording 5 has conductors 3 and 1, orchestra 2 and performers 2 and 3; its
    // Composer and conductor 1 have pictures.
    void SetUp() override {
        RecordingFailedReadTest::SetUp();
        const QString numbers =
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) ");
        sql(numbers.arg(4).arg(3003) + "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) "
                                       "SELECT i, 1, 1, 'Take ' || i FROM n");
        sql(numbers.arg(4).arg(3003) + "INSERT INTO Compositor (Nombre, Apellidos, Notas) "
                                       "SELECT 'Name ' || i, 'Surname ' || i, hex(randomblob(1500)) FROM n");
        sql(numbers.arg(3004).arg(3103) + "INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) "
                                          "SELECT 2, 1, 1, 'Late ' || i FROM n");
        sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (5, 3), (5, 1)");
        sql("INSERT INTO RelacionOrquesta (IdGrabacion, IdOrquesta) VALUES (5, 2)");
        sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) VALUES (5, 2), (5, 3)");
        sql("UPDATE Compositor SET Imagen = '" + pictureFile("tall.png", 50, 100) + "' WHERE Id = 5");
        sql("UPDATE Director SET Imagen = '" + pictureFile("wide.png", 200, 100) + "' WHERE IdDirector = 1");
        restart();
    }
    // Recording 5 at position 5, its panels, notes and links as stored; the counters of the selection.
    void expectFifthShown() {
        EXPECT_EQ(text("LabCompositorApellidos"), "Surname 5");
        EXPECT_EQ(text("LabCompositorNombre"), "Name 5");
        EXPECT_EQ(placeTw("ImagenCompositor"), QRectF(495 + (1935 - 967.5) / 2, 390, 967.5, 1935));
        EXPECT_EQ(text("LabObraNombre"), "Messiah");
        EXPECT_EQ(text("LabObraNumeroMovimientos"), "2");
        EXPECT_EQ(gridColumn("FlexMovimientos"), (QStringList{"Overture", "Comfort ye"}));
        EXPECT_EQ(text("LabSoporteDiscografica"), "DG");
        EXPECT_EQ(backColour("LabSoporte"), Fields::LightGrey);
        EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "Trevor Pinnock"}));
        EXPECT_FALSE(showsPlaceholder("ImagenDirector", "ImagenTontaDirector"));
        EXPECT_EQ(gridColumn("FlexOrquesta"), QStringList{"Monteverdi Choir"});
        EXPECT_EQ(gridColumn("FlexInterpretes"), (QStringList{"Emma Kirkby, Soprano", "Anner Bylsma, "}));
        EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "2");
        EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "Take 5");
        expectAt(5);
        EXPECT_EQ(text("LabNumRegSeleccion"), "3103");
        EXPECT_EQ(text("LabNumRegEliminados"), "0");
        const LinkSet& links = m().EnlacesMostrar;
        EXPECT_EQ(
            QStringList({linkShown(links.IdCompositor), linkShown(links.IdObra), linkShown(links.IdSoporte)}),
            (QStringList{"5", "1", "1"}));
        EXPECT_EQ(ids(links.GrupoDirector, 3), (QStringList{"1", "3", "none"}));
        EXPECT_EQ(ids(links.GrupoOrquesta, 2), (QStringList{"2", "none"}));
        EXPECT_EQ(ids(links.GrupoInterprete, 3), (QStringList{"2", "3", "none"}));
    }
    // The window shows no Recording: no order number, no performers' count, while the counter still counts
    // the selection and the scroll bar stands on position p; Modify and Remove read it again and are refused.
    void expectNoneAndRefused(int p) {
        expectNoneShown();
        EXPECT_EQ(scroll()->maximum(), 3103);
        EXPECT_EQ(scroll()->value(), p);
        EXPECT_EQ(text("LabNumRegSeleccion"), "3103");
        for (const char* button : {"BtnModificar", "BtnEliminar"}) {
            click(button);
            expectFileChangedRead();
            expectBrowse();
        }
    }
};

TEST_F(CutCatalogueTest, BrowsingPastTheCutKeepsTheRecordingShownAndWritesNothing) {
    openShow(5);
    expectFifthShown();
    cutShort(1'000'000);
    const QByteArray cut = fileHash(catalogue.path());

    // A Recording read, whose Composer lies beyond the cut.
    scrollTo(2900);
    expectFileChangedRead();
    expectFifthShown();
    expectBrowse();
    // A Recording whose own row lies beyond the cut.
    scrollTo(3050);
    expectFileChangedRead();
    expectFifthShown();

    // The Recording shown was read: it can be modified, and the write is refused with its sentence.
    click("BtnModificar");
    ASSERT_TRUE(tabsLocked());
    QTest::keyClicks(c("TxtNotas"), "x");
    click("BtnGuardar");
    const auto refused = takeMessages();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].text == errorText(SQLITE_READONLY_DBMOVED, true) ||
                refused[0].text == errorText(SQLITE_CORRUPT, true) ||
                refused[0].text == errorText(SQLITE_IOERR_SHORT_READ, true))
        << refused[0].text.toStdString();
    EXPECT_TRUE(tabsLocked());
    EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "xTake 5");
    click("BtnDeshacer");
    takeMessages();
    EXPECT_EQ(fileHash(catalogue.path()), cut);
}

// Next cannot read the Recording after the one shown; then every way back from Modify or Remove shows the
// Recording read before as it was read, with its order number and counters, and its links for a Modify.
TEST_F(CutCatalogueTest, EveryWayBackFromAnEditPutsBackTheRecordingLastRead) {
    struct Way {
        const char* name;
        std::function<void()> steps;
    };
    const Way ways[] = {
        {"Cancel after Modify",
         [&] {
             click("BtnModificar");
             for (const char* remove : {"BtnEliImaCompositor", "BtnEliImaObra", "BtnEliImaSoporte",
                                        "BtnEliImaDirector", "BtnEliImaOrquesta", "BtnEliImaInterprete"})
                 click(remove);
             QTest::keyClicks(c("TxtNotas"), "x");
             click("BtnDeshacer");
         }},
        {"Cancel after a refused Accept",
         [&] {
             click("BtnModificar");
             click("BtnEliImaDirector");
             QTest::keyClicks(c("TxtNotas"), "x");
             click("BtnGuardar");
             expectFileChangedFailures();
             ASSERT_TRUE(tabsLocked());
             click("BtnDeshacer");
         }},
        {"Cancel after a trip to the Composer's window",
         [&] {
             click("BtnModificar");
             click("BtnEliImaObra");
             doubleClick("ImagenCompositor");
             ASSERT_EQ(shown(), 15);
             backFromKind();
             ASSERT_EQ(shown(), 21);
             expectFileChangedFailures();
             ASSERT_TRUE(c("BtnDeshacer")->isEnabled());
             click("BtnDeshacer");
         }},
        {"Cancel after Remove",
         [&] {
             click("BtnEliminar");
             click("BtnDeshacer");
         }},
    };
    openShow(5);
    expectFifthShown();
    cutShort(1'000'000);
    const QByteArray cut = fileHash(catalogue.path());
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        scroll()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        expectFileChangedRead();
        expectFifthShown();
        way.steps();
        expectFileChangedFailures();
        expectFifthShown();
        expectBrowse();
        // Put back with its links: Modify shows the Remove buttons of the linked panels.
        click("BtnModificar");
        EXPECT_TRUE(takeMessages().empty());
        for (const char* remove : {"BtnEliImaCompositor", "BtnEliImaObra", "BtnEliImaSoporte",
                                   "BtnEliImaDirector", "BtnEliImaOrquesta", "BtnEliImaInterprete"})
            EXPECT_TRUE(visible(remove)) << remove;
        click("BtnDeshacer");
        expectFileChangedRead();
        expectFifthShown();
    }
    EXPECT_EQ(fileHash(catalogue.path()), cut);
}

// A window opened on a Recording beyond the cut shows none; so does one opened again on the Recording it
// showed before the cut, which it cannot read any more.
TEST_F(CutCatalogueTest, AWindowOpenedPastTheCutShowsNoneAndRefusesTheEdit) {
    state(Kinds::Grabacion).Posicion = 3050;
    cutShort(1'000'000);
    const QByteArray cut = fileHash(catalogue.path());
    openShow(3050);
    expectFileChangedRead();
    expectNoneAndRefused(3050);
    // A Recording read, whose Composer lies beyond the cut: with none shown before, none is shown.
    scrollTo(2900);
    expectFileChangedRead();
    expectNoneShown();
    EXPECT_EQ(scroll()->value(), 2900);
    EXPECT_EQ(fileHash(catalogue.path()), cut);
}

TEST_F(CutCatalogueTest, AWindowOpenedAgainAfterTheCutShowsNone) {
    openShow(5);
    cutShort(1'000'000);
    scroll()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    expectFileChangedRead();
    expectFifthShown();
    // Left by a tab and chosen again, with the selection as it was.
    openTabs(2, 0);
    takeMessages();
    openTabs(2, 6);
    expectFileChangedFailures();
    expectNoneAndRefused(5);
}

} // namespace
