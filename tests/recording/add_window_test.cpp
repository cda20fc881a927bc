// The Add window of Recording: its design, Save with its relation rows, the Format required, Undo, the
// links and notes kept across visits.
#include "recording_fixture.h"

#include "recording/recording_rows.h"
#include "support/kept_input.h"
#include "support/picture_reads.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace {

// Each test starts from the recording fixture and works through the window's named controls, then
// checks the result in up to three places: the panels, the link set m().EnlacesAnadir and the
// tables in SQL. The link set outlives the window, so a test may fill it before openAdd() and
// expect the panels to show it.
class AddRecordingTest : public RecordingTest {
  protected:
    // Composer Handel, Work Messiah and Format DG imported through the kinds' windows and the titles.
    void importThree() {
        // The numbers are the kind's tab and the record's position in its table, counted from 1.
        // Position 2 of the Composers is Handel, as Bach stands at 1.
        importRecord(0, 2, "LabCompositor");
        importRecord(1, 1, "LabObra");
        importRecord(5, 1, "LabSoporte");
    }
    // Gives one "recording:member" text per relation row, such as "2:10". Sorting by rowid and not
    // by the member's key lets a test see the order in which Save wrote the rows.
    QStringList rows(const QString& table, const QString& field) {
        return column(
            QStringLiteral("SELECT IdGrabacion || ':' || %1 FROM %2 ORDER BY rowid").arg(field, table));
    }
};

// Records whose keys another program made 0 or negative. A Recording's Composer, Work and Format fields read
// such a number as no link: the import of that record is refused in one sentence, the panel and its link left
// as they were (empty, or the record linked before). The groups' relation rows name members of any key: they
// are gathered on a trip and stored as they are.
TEST_F(AddRecordingTest, RecordsOfKeysOfZeroOrLessJoinGroupsButNotTheRecordingsOwnFields) {
    // Negating the keys turns their order round: -3, -2, -1. Handel stays at position 2, while
    // Purcell and Bach change places.
    sql("UPDATE Compositor SET Id = -Id"); // Purcell -3, Handel -2, Bach -1
    sql("UPDATE Obra SET Id = Id - 1");    // Messiah 0, Dido 1
    sql("UPDATE Soporte SET Id = Id - 1"); // DG 0, EMI 1
    // Keys 1, 2 and 3 become 0, -1 and -2, so in key order Gould moves from first to third and
    // Kirkby stays second.
    sql("UPDATE Interprete SET IdInterprete = 1 - IdInterprete");
    // The SQL above goes straight to the tables, past the program, so the program is started again
    // on the changed keys.
    restart();
    const struct {
        int kindTab;
        int kept;    // position of the record linked first; 0 for none
        int refused; // position of the record of key 0 or less
        const char* title;
        const char* label;
        // A pointer to member lets the one loop read a different link of the same set for each
        // kind.
        RecordLink LinkSet::*link;
        QString shown; // what the panel shows throughout
        RecordLink linked;
        QString kind;
        QString key;
    } cases[] = {
        {0, 0, 2, "LabCompositor", "LabCompositorApellidos", &LinkSet::IdCompositor, "", RecordLink::none(),
         "Composer", "-2"},
        {1, 2, 1, "LabObra", "LabObraNombre", &LinkSet::IdObra, "Dido and Aeneas", RecordLink::to(1), "Work",
         "0"},
        {5, 2, 1, "LabSoporte", "LabSoporteDiscografica", &LinkSet::IdSoporte, "EMI", RecordLink::to(1),
         "Format", "0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.title);
        // For the Work and the Format a valid record is linked first, so the refusal must leave a
        // filled panel alone. The Composer has none, so there the panel must stay empty.
        if (k.kept > 0) importRecord(k.kindTab, k.kept, k.title);
        showRecord(k.kindTab, k.refused);
        openAdd();
        // Drops what the earlier steps reported, so that the one message expected below can only
        // come from the click on the title.
        takeMessages();
        click(k.title);
        expectOneMessage("This " + k.kind + " cannot be linked to a Recording, whose " + k.kind +
                             " stays as it was: its number in the catalogue is " + k.key +
                             ", and a Recording reads a number of 0 or less as no " + k.kind + ".",
                         48);
        EXPECT_EQ(text(k.label), k.shown);
        EXPECT_EQ(m().EnlacesAnadir.*k.link, k.linked);
        // The remove button's name is made from the title's: "LabObra" gives "BtnEliImaObra". It
        // shows only while the panel holds a link, so it stays hidden for the Composer and visible
        // for the other two.
        EXPECT_EQ(visible(QString(k.title).replace("Lab", "BtnEliIma")), k.linked.linked());
    }
    // The Format title is white (FFFFFF) without a link and grey (E0E0E0) with one. EMI is still
    // linked, so the refused DG must not have turned it white.
    EXPECT_EQ(backColour("LabSoporte"), 0xE0E0E0u);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Grabacion"), "0");

    // Performers 0 and -1, in key order Kirkby, Gould.
    doubleClick("ImagenInterprete");
    // The lines below use controls of the performers' window, so the test stops here if the double
    // click did not open it.
    ASSERT_EQ(shown(), 19);
    // Position 3 is key 0, Gould, and position 2 is key -1, Kirkby. They are added in that order,
    // the reverse of the key order in which the panel lists them afterwards.
    for (int p : {3, 2}) {
        c<QScrollBar>("HScroll")->setValue(p);
        click("BtnAñadirGrupo");
    }
    click("BtnRegresar");
    // Objects given to deleteLater() normally go only when control is back in the event loop.
    // Sending the DeferredDelete events here removes them before the Add window's controls are
    // looked up again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(shown(), 7);
    EXPECT_EQ(gridColumn("FlexInterpretes"), (QStringList{"Emma Kirkby, Soprano", "Glenn Gould, Piano"}));
    takeMessages();
    click("BtnGuardar");
    expectOneMessage("Record SAVED correctly.", 64);
    // The -1 is how a missing Composer link is stored. It does not mean Bach, although his key is
    // -1 in this test. Dido and EMI, both now of key 1, give the other two numbers.
    EXPECT_EQ(column("SELECT IdCompositor || ':' || IdObra || ':' || IdSoporte FROM Grabacion"),
              QStringList{"-1:1:1"});
    // Gould's 0 comes before Kirkby's -1: the rows follow the order of adding, not the key order
    // of the panel.
    EXPECT_EQ(rows("RelacionInterprete", "IdInterprete"), (QStringList{"1:0", "1:-1"}));
}

// The Composer's, the Work's and the Format's captions clicked quickly, the second and third clicks coming
// while the picture of the Composer the first one linked decodes (a picture of tens of megapixels takes
// seconds): all three are linked, each panel showing its record, and the Recording saved with them.
TEST_F(AddRecordingTest, ThreeCaptionsClickedQuicklyWhileAPictureDecodesAreAllLinked) {
    const QString picture = pictureFile("portrait.png", 300, 200);
    for (const char* table : {"Compositor", "Obra", "Soporte"})
        sql(QStringLiteral("UPDATE %1 SET Imagen = '%2'").arg(table, picture));
    restart();
    showRecord(0, 2);
    showRecord(1, 1);
    showRecord(5, 1);
    openAdd();
    takeMessages();
    QWidget* top = c("LabCompositor")->window();
    // The clicks below are sent to the native window, so it has to be on the screen before the
    // first of them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top, HangWatchMs));
    // Clicks through the QWindow and not on the widget itself, so that Qt finds the caption under
    // the point as it does for a user's mouse. For that the caption's centre is first mapped to
    // the window's coordinates.
    const auto clickCaption = [&](const char* name) {
        QWidget* caption = c(name);
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          caption->mapTo(top, caption->rect().center()));
    };
    // Both start at the value that fails the checks below, so the test cannot pass if the timer's
    // function never runs.
    bool working = false, linkedMeanwhile = true;
    {
        PictureReads reads;
        // The hold must be in place before the first caption is clicked. Otherwise the picture
        // could be decoded before the other two clicks arrive.
        reads.hold();
        // Told only as the window's event loop turns, while the picture decodes.
        QTimer::singleShot(0, [&] {
            // An override cursor that is set shows that the program is marked as busy at the
            // moment of the two clicks.
            working = QGuiApplication::overrideCursor() != nullptr;
            clickCaption("LabObra");
            clickCaption("LabSoporte");
            // Read after both clicks and before release(): while the picture is still held,
            // neither the Work nor the Format may be linked yet.
            linkedMeanwhile = m().EnlacesAnadir.IdObra.linked() || m().EnlacesAnadir.IdSoporte.linked();
            reads.release();
        });
        // The timer is already set, so its function can run from the event loop that turns during
        // this click's work.
        clickCaption("LabCompositor");
        // The hold has to end through release(). If it ran out by itself, the clicks would not
        // have been tested against a decode still under way.
        EXPECT_FALSE(reads.waitedOut());
    }
    EXPECT_TRUE(working);
    EXPECT_FALSE(linkedMeanwhile);
    // The two clicks made meanwhile were kept and not acted on. They are carried out here, so the
    // links to the Work and the Format can be checked only after this line.
    doKeptInput();
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(m().EnlacesAnadir.IdCompositor, RecordLink::to(2));
    EXPECT_EQ(m().EnlacesAnadir.IdObra, RecordLink::to(1));
    EXPECT_EQ(m().EnlacesAnadir.IdSoporte, RecordLink::to(1));
    EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
    EXPECT_EQ(text("LabObraNombre"), "Messiah");
    EXPECT_EQ(text("LabSoporteDiscografica"), "DG");
    click("BtnGuardar");
    expectOneMessage("Record SAVED correctly.", 64);
    EXPECT_EQ(column("SELECT IdCompositor || ':' || IdObra || ':' || IdSoporte FROM Grabacion"),
              QStringList{"2:1:1"});
}

TEST_F(AddRecordingTest, OpensFromTheStripWithItsDesign) {
    // One Recording already in the table tells the two counters apart: the total starts at 1 and
    // the new ones at 0.
    sql("INSERT INTO Grabacion (IdSoporte) VALUES (1)");
    restart();
    openAdd();
    EXPECT_EQ(shown(), 7);
    EXPECT_EQ(add().root()->objectName(), "FormReg1AnaGrabacion");
    const std::vector<std::pair<const char*, const char*>> captions = {
        {"Label2", "RECORDS"},
        {"Label3", "Add"},
        {"Label4", "New"},
        {"Label5", "39"},
        {"Label8", "Total"},
        {"Label9", "39"},
        {"LabNumRegNuevos", "0"},
        {"LabNumRegTotal", "1"},
        {"BtnGuardar", "Save"},
        {"BtnDeshacer", "Undo"},
        {"LabCompositor", "Composer"},
        {"LabObra", "Work"},
        {"LabOrquesta", "Orchestra  -  Ensemble"},
        {"LabDirector", "Conductor"},
        {"LabInterprete", "Performers"},
        {"LabSoporte", "Format"},
        {"Label23", "Notes"},
        {"Label1", "- Tavorindela -"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(text(name), caption) << name;
    // Nothing has been saved since the window opened, so there is nothing to undo.
    EXPECT_FALSE(c("BtnDeshacer")->isEnabled());
    EXPECT_EQ(c("LabSoporte")->toolTip(), "Import Format. Identifier");
    EXPECT_EQ(c("LabCompositor")->toolTip(), "Import Composer");
    EXPECT_EQ(c("ImagenObra")->toolTip(), "Show Work (Double Click)");
    EXPECT_EQ(c("BtnEliImaOrquesta")->toolTip(), "Remove Orchestra-Ensemble");
    // Of these two empty panels only the Format's title is white, the Format being the link that
    // Save requires.
    EXPECT_EQ(backColour("LabSoporte"), 0xFFFFFFu);
    EXPECT_EQ(backColour("LabCompositor"), 0xE0E0E0u);
    for (const char* name : {"BtnEliImaCompositor", "BtnEliImaObra", "BtnEliImaOrquesta", "BtnEliImaDirector",
                             "BtnEliImaInterprete", "BtnEliImaSoporte"})
        EXPECT_FALSE(visible(name)) << name;
    EXPECT_TRUE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    // The Work's picture stands 5 twips right of its box until a placement puts it in the box.
    EXPECT_EQ(placeTw("ImagenObra"), QRectF(2645, 390, 1935, 1935));
    // A twip is 1/1440 of an inch, 15 to a pixel at 96 dpi, so a side of 1935 twips is 129 pixels.
    EXPECT_EQ(placeTw("ImagenSoporte"), QRectF(8070, 3810, 1935, 1935));
    EXPECT_EQ(c<QTableWidget>("FlexInterpretes")->rowCount(), 0);
}

// A refused Save must cost the user nothing: no row is written, the Composer stays in its panel,
// the total stays at 0 and Undo is not offered.
TEST_F(AddRecordingTest, SaveWithoutAFormatIsRefused) {
    importRecord(0, 1, "LabCompositor");
    click("BtnGuardar");
    expectOneMessage("IDENTIFIER must be Introduced.", 48);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Grabacion"), "0");
    EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
    EXPECT_EQ(text("LabNumRegTotal"), "0");
    EXPECT_FALSE(c("BtnDeshacer")->isEnabled());
}

TEST_F(AddRecordingTest, SaveWritesTheRecordingAndEveryGroupInListOrder) {
    // Groups full: 10 conductors, 10 orchestras, 100 performers, listed against the tables' order.
    QStringList conductors, orchestras, performers;
    // From 4 to 12 makes nine new rows, and the performers' loop from 4 to 102 makes 99. With the
    // rows already in the tables there are enough members for full groups of 10, 10 and 100.
    for (int i = 4; i <= 12; ++i)
        conductors << QStringLiteral("('C%1', 'Conductor %1')").arg(i);
    for (int i = 4; i <= 12; ++i)
        orchestras << QStringLiteral("('1', 'Orchestra %1')").arg(i);
    for (int i = 4; i <= 102; ++i)
        performers << QStringLiteral("('P%1', 'Performer %1', 'Viola')").arg(i);
    sql("INSERT INTO Director (Nombre, Apellidos) VALUES " + conductors.join(','));
    sql("INSERT INTO Orquesta (OrqGrpCor, Nombre) VALUES " + orchestras.join(','));
    sql("INSERT INTO Interprete (Nombre, Apellidos, Instrumento) VALUES " + performers.join(','));
    // This row takes key 1, so the Recording saved below is number 2 and its relation rows can be
    // told from those of any other.
    sql("INSERT INTO Grabacion (IdSoporte) VALUES (2)"); // an earlier Recording
    restart();
    importThree();
    std::vector<int> d, o, p;
    // The first pass puts 10 in d and 1 in o, the last puts 1 in d and 10 in o. Conductors
    // therefore run downwards and orchestras upwards, and the performers below run from 100 to 1.
    for (int i = 10; i >= 1; --i)
        d.push_back(i), o.push_back(11 - i);
    for (int i = 100; i >= 1; --i)
        p.push_back(i);
    // The groups are put straight into the link set, without a trip through the kinds' windows.
    // This comes before openAdd(), which fills the panels from the set.
    setList(m().EnlacesAnadir.GrupoDirector, d);
    setList(m().EnlacesAnadir.GrupoOrquesta, o);
    setList(m().EnlacesAnadir.GrupoInterprete, p);
    openAdd();
    // The panels show the members in the tables' order.
    EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 10);
    // Conductor 10 is first in the list, yet the panel begins with the first conductor of the
    // table.
    EXPECT_EQ(gridColumn("FlexDirectores").first(), "Carlos Kleiber");
    EXPECT_EQ(c<QTableWidget>("FlexOrquesta")->rowCount(), 10);
    EXPECT_EQ(c<QTableWidget>("FlexInterpretes")->rowCount(), 100);
    // Index 2 is the third performer. A performer without an instrument still gets the comma and
    // the space after the name.
    EXPECT_EQ(gridColumn("FlexInterpretes").at(2), "Anner Bylsma, ");
    EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "100");
    EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
    EXPECT_EQ(text("LabObraNombre"), "Messiah");
    EXPECT_EQ(text("LabSoporteDiscografica"), "DG");

    click("BtnGuardar");
    expectOneMessage("Record SAVED correctly.", 64);
    // Reads as Recording 2, Composer 2 (Handel), Work 1 (Messiah), Format 1 (DG).
    EXPECT_EQ(column("SELECT IdGrabacion || ':' || IdCompositor || ':' || IdObra || ':' || IdSoporte FROM "
                     "Grabacion WHERE IdGrabacion = 2"),
              QStringList{"2:2:1:1"});
    // The relation rows are expected in the list's own order, unlike the panels: "2:10" comes
    // first for the conductors, "2:1" for the orchestras and "2:100" for the performers.
    QStringList expectD, expectO, expectP;
    for (int id : d)
        expectD << QStringLiteral("2:%1").arg(id);
    for (int id : o)
        expectO << QStringLiteral("2:%1").arg(id);
    for (int id : p)
        expectP << QStringLiteral("2:%1").arg(id);
    EXPECT_EQ(rows("RelacionDirector", "IdDirector"), expectD);
    EXPECT_EQ(rows("RelacionOrquesta", "IdOrquesta"), expectO);
    EXPECT_EQ(rows("RelacionInterprete", "IdInterprete"), expectP);

    const KindState& s = state(Kinds::Grabacion);
    // The earlier Recording and the new one make a total of 2 with 1 new, and the selection takes
    // in both.
    EXPECT_EQ(s.Cont, 2);
    EXPECT_EQ(s.ContNew, 1);
    EXPECT_EQ(s.ContSel, 2);
    EXPECT_EQ(text("LabNumRegNuevos"), "1");
    EXPECT_EQ(text("LabNumRegTotal"), "2");
    EXPECT_TRUE(c("BtnDeshacer")->isEnabled());
    // The space at the end belongs to the text compared. The other kinds' whole-table queries are
    // expected without one.
    EXPECT_EQ(f().Data(Kinds::Grabacion).RecordSource(), "SELECT * FROM Grabacion ");
    // The window and the link set are empty again.
    EXPECT_EQ(m().EnlacesAnadir.IdCompositor, RecordLink::none());
    EXPECT_EQ(m().EnlacesAnadir.IdSoporte, RecordLink::none());
    EXPECT_EQ(m().EnlacesAnadir.GrupoInterprete[0].link, RecordLink::none());
    EXPECT_EQ(m().EnlacesAnadir.GrupoDirector[10].link, RecordLink::none());
    EXPECT_EQ(c<QTableWidget>("FlexInterpretes")->rowCount(), 0);
    EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "");
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    EXPECT_EQ(backColour("LabSoporte"), 0xFFFFFFu);
    EXPECT_FALSE(visible("BtnEliImaSoporte"));
}

// The Format alone is enough for Save. The links left out are stored as -1 and add no relation
// rows.
TEST_F(AddRecordingTest, OnlyAFormatWritesOneRowWithoutLinks) {
    importRecord(5, 2, "LabSoporte");
    EXPECT_EQ(backColour("LabSoporte"), 0xE0E0E0u);
    click("BtnGuardar");
    // In SQLite joining NULL with || gives NULL for the whole text. The result "-1:-1:2:"
    // therefore also shows that empty notes are stored as an empty text and not as NULL.
    EXPECT_EQ(
        column("SELECT IdCompositor || ':' || IdObra || ':' || IdSoporte || ':' || Notas FROM Grabacion"),
        QStringList{"-1:-1:2:"});
    for (const char* t : {"RelacionDirector", "RelacionOrquesta", "RelacionInterprete"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)), "0");
    EXPECT_EQ(text("LabNumRegTotal"), "1");
}

TEST_F(AddRecordingTest, NotesOfTwentyFiveThousandCharactersRoundTrip) {
    importRecord(5, 1, "LabSoporte");
    QString notes;
    // The sentence is 34 characters with its line break, so the loop stops at 736 copies, 25024
    // characters, and truncate() cuts off the last 24. Its single and doubled quotes would break
    // or change an SQL text that did not escape them.
    while (notes.size() < 25000)
        notes += QStringLiteral("It's \"live\"; O'Neill said ''no''.\n");
    notes.truncate(25000);
    // The clipboard holds more than the box takes, so the paste itself must cut the text at 25000
    // characters.
    QApplication::clipboard()->setText(notes + QStringLiteral("beyond the limit"));
    auto* box = c<NotesBox>("TxtNotas");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QString stored = notes;
    // The box counts and returns a line break as one character, but the stored text has CR LF. The
    // 735 breaks make it 25735 characters long, over the limit of the box.
    stored.replace('\n', QLatin1String("\r\n"));
    // The state already holds the notes before Save and before the window is left. That is what
    // lets them survive the visit below.
    EXPECT_EQ(state(Kinds::Grabacion).MemoAnaGraNotas, stored);

    // Kept while the user visits another window.
    openTabs(2, 0);
    openAdd();
    EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), notes);
    click("BtnGuardar");
    EXPECT_EQ(scalar("SELECT Notas FROM Grabacion"), stored);
    EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "");
    EXPECT_EQ(state(Kinds::Grabacion).MemoAnaGraNotas, "");
}

TEST_F(AddRecordingTest, LinksAndNotesAreKeptAcrossVisits) {
    importThree();
    // Listed as 3, 1 but expected in the panel in the table's order, with the Berliner
    // Philharmoniker before The English Concert.
    setList(m().EnlacesAnadir.GrupoOrquesta, {3, 1});
    QTest::keyClicks(c("TxtNotas"), "First take");
    openTabs(1, 0); // a Select window
    openAdd();
    EXPECT_EQ(text("LabCompositorNombre"), "George Frideric");
    EXPECT_EQ(text("LabCompositorFecha1"), ""); // 0 shows empty
    EXPECT_EQ(text("LabCompositorFecha2"), "1759");
    EXPECT_EQ(text("LabObraTotal"), "01:02:05");
    EXPECT_EQ(text("LabSoporteFormato"), "CD");
    EXPECT_EQ(backColour("LabSoporte"), 0xE0E0E0u);
    EXPECT_EQ(gridColumn("FlexOrquesta"), (QStringList{"Berliner Philharmoniker", "The English Concert"}));
    EXPECT_TRUE(visible("BtnEliImaOrquesta"));
    EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "First take");
    // Each fill leaves the kind's data control on its whole table, the single links at the saved position.
    EXPECT_EQ(f().Data(Kinds::Compositor).RecordSource(), "SELECT * FROM Compositor");
    // Posicion counts from 1 and AbsolutePosition from 0, so a record at Posicion 2 is at
    // AbsolutePosition 1.
    EXPECT_EQ(f().Data(Kinds::Compositor).AbsolutePosition(), state(Kinds::Compositor).Posicion - 1);
    EXPECT_EQ(f().Data(Kinds::Orquesta).RecordSource(), "SELECT * FROM Orquesta");
}

TEST_F(AddRecordingTest, RemoveEmptiesAPanelAndItsLink) {
    importThree();
    setList(m().EnlacesAnadir.GrupoInterprete, {2, 3});
    openAdd();
    EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "2");
    click("BtnEliImaInterprete");
    EXPECT_EQ(c<QTableWidget>("FlexInterpretes")->rowCount(), 0);
    // Removing the group takes away the grid's columns as well as its rows.
    EXPECT_EQ(c<QTableWidget>("FlexInterpretes")->columnCount(), 0);
    EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "");
    EXPECT_FALSE(visible("BtnEliImaInterprete"));
    // Goes over the whole group and not just the two members set above, so no slot may keep an old
    // link.
    for (const LinkSlot& slot : m().EnlacesAnadir.GrupoInterprete)
        EXPECT_EQ(slot.link, RecordLink::none());
    // Its title then finds nothing to show.
    click("LabInterprete");
    EXPECT_EQ(c<QTableWidget>("FlexInterpretes")->rowCount(), 0);

    // Without its Format the title goes back to white, the sign that Save would be refused.
    click("BtnEliImaSoporte");
    EXPECT_EQ(m().EnlacesAnadir.IdSoporte, RecordLink::none());
    EXPECT_EQ(backColour("LabSoporte"), 0xFFFFFFu);
    EXPECT_EQ(text("LabSoporteDiscografica"), "");
    EXPECT_TRUE(showsPlaceholder("ImagenSoporte", "ImagenTontaSoporte"));
    // The Work's panel also holds the grid of movements, their number and the total time, all of
    // which must go with the link.
    click("BtnEliImaObra");
    EXPECT_EQ(m().EnlacesAnadir.IdObra, RecordLink::none());
    EXPECT_EQ(c<QTableWidget>("FlexMovimientos")->rowCount(), 0);
    EXPECT_EQ(text("LabObraTotal"), "");
    EXPECT_EQ(text("LabObraNumeroMovimientos"), "");
}

TEST_F(AddRecordingTest, UndoRemovesTheLastRecordingAndOnlyItsRelationRows) {
    // Recording 1 gets relation rows of its own, 1:3 and 1:1. An Undo that deleted more than the
    // last Recording's rows would lose them.
    sql("INSERT INTO Grabacion (IdSoporte) VALUES (2)");
    sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (1, 3)");
    sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) VALUES (1, 1)");
    restart();
    importRecord(5, 1, "LabSoporte");
    setList(m().EnlacesAnadir.GrupoDirector, {1, 2});
    setList(m().EnlacesAnadir.GrupoInterprete, {3});
    openAdd();
    click("BtnGuardar");
    // One row of Recording 1 and two of the Recording just saved.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RelacionDirector"), "3");
    // Links imported for the next Recording are emptied by Undo too.
    click("LabCompositor");
    EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
    // Takes away Save's own message, so that the check after Undo shows that Undo reports nothing.
    takeMessages();
    click("BtnDeshacer");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(column("SELECT IdGrabacion FROM Grabacion"), QStringList{"1"});
    EXPECT_EQ(rows("RelacionDirector", "IdDirector"), QStringList{"1:3"});
    EXPECT_EQ(rows("RelacionInterprete", "IdInterprete"), QStringList{"1:1"});
    EXPECT_EQ(m().EnlacesAnadir.IdCompositor, RecordLink::none());
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    // Save had brought the counts to 2 in all, 1 new and 2 selected. Undo takes one off each.
    const KindState& s = state(Kinds::Grabacion);
    EXPECT_EQ(s.Cont, 1);
    EXPECT_EQ(s.ContNew, 0);
    EXPECT_EQ(s.ContSel, 1);
    EXPECT_EQ(text("LabNumRegNuevos"), "0");
    EXPECT_EQ(text("LabNumRegTotal"), "1");
    EXPECT_FALSE(c("BtnDeshacer")->isEnabled());
}

// Closing the window ends the offer to undo but not the count of new Recordings, which still shows
// 1 on the next visit.
TEST_F(AddRecordingTest, UndoIsOfferedOnlyUntilTheWindowCloses) {
    importRecord(5, 1, "LabSoporte");
    click("BtnGuardar");
    EXPECT_TRUE(c("BtnDeshacer")->isEnabled());
    openTabs(2, 0);
    openAdd();
    EXPECT_FALSE(c("BtnDeshacer")->isEnabled());
    EXPECT_EQ(text("LabNumRegNuevos"), "1");
}

} // namespace

namespace {

// Adds a filtered selection of Recordings to the Add window's tests, to check what Save does to
// it. Its two helpers belong together: selectRecordings() sets values that differ from the ones
// expectAllRecordings() asks for, so a field that Save did not reset shows up as a failure.
class RecordingSelectionTest : public AddRecordingTest {
  protected:
    // The state the Recording Select window leaves: a query on Data(6) and its filters.
    void selectRecordings() {
        KindState& s = selectRecordingsWhere("IdSoporte = 2", 0);
        s.ContFil = 2;
        s.MemoSelNT = 0;
        s.MemoSelLista = "FOR Format = LP#";
        s.MemoSelValorFiltro = "LP";
        // The Recordings' selection has filters under more than one kind, here the Format's and
        // its own. Both have to be emptied, or one would stay behind with the whole table
        // selected.
        f().MemoSelGraOpcionSQL[Kinds::Soporte] = "Formato = 'LP'";
        f().MemoSelGraOpcionSQL[Kinds::Grabacion] = "Notas LIKE '*x*'";
    }
    void expectAllRecordings(int count) {
        const KindState& s = state(Kinds::Grabacion);
        EXPECT_EQ(f().Data(Kinds::Grabacion).RecordSource(), "SELECT * FROM Grabacion ");
        // The count is read from the data control as well as from ContSel below, so the query in
        // force and the state kept about it must agree.
        EXPECT_EQ(f().Data(Kinds::Grabacion).RecordCount(), count);
        EXPECT_EQ(s.ContSel, count);
        EXPECT_EQ(s.ContFil, 0);
        EXPECT_EQ(s.MemoSelNT, 2);
        EXPECT_EQ(s.MemoSelLista, "#");
        EXPECT_EQ(s.MemoSelValorFiltro, "");
        EXPECT_EQ(s.MemoSelCampoOrden, -1);
        EXPECT_EQ(f().MemoSelGraOpcionSQL[Kinds::Soporte], "");
        EXPECT_EQ(f().MemoSelGraOpcionSQL[Kinds::Grabacion], "");
    }
};

// The Recording saved has Format 1 and the selection asks for Format 2. A count of 1 is therefore
// reached only if the filter has really gone.
TEST_F(RecordingSelectionTest, SaveSetsTheRecordingSelectionBackToAllRecordings) {
    importRecord(5, 1, "LabSoporte");
    selectRecordings();
    click("BtnGuardar");
    expectAllRecordings(1);
}

TEST_F(RecordingSelectionTest, AFailedSaveLeavesTheSelectionThatIsInForce) {
    importRecord(5, 1, "LabSoporte");
    selectRecordings();
    // Makes each statement that begins with INSERT fail as if the disk were full. The 0 is
    // SQLITE_OK, so other statements, reads included, go on as usual.
    ctx->db.faultHook = [](const QString& sql) { return sql.startsWith("INSERT") ? SQLITE_FULL : 0; };
    click("BtnGuardar");
    // The fault ends here, before the checks that follow.
    ctx->db.faultHook = nullptr;
    // The expected text comes from the program's own errorText(), so this checks which error is
    // reported for which action and not the wording.
    EXPECT_EQ(takeMessages().at(0).text, errorText(SQLITE_FULL, false, Stopped::Save));
    // Data(6) reads all the Recordings now, and the selection state says so.
    expectAllRecordings(0);
    // The failed INSERT left no Recording, so the total must not have been raised.
    EXPECT_EQ(state(Kinds::Grabacion).Cont, 0);
}

} // namespace
