// The Show - Edit window of Recording: load and browse, Reduce, Modify with trips to the kinds' windows,
// Accept and Cancel, Remove, and the counters after each.
#include "show_recording_fixture.h"
#include "support/hang_watch.h"
#include "support/order_box_checks.h"
#include "support/scroll_arrows.h"

namespace {

TEST_F(ShowRecordingTest, OpensOnTheKeptPositionWithItsDesign) {
    openShow(2);
    EXPECT_EQ(shown(), 21);
    EXPECT_EQ(rec().root()->objectName(), "FormReg1MosGrabacion");
    const std::vector<std::pair<const char*, const char*>> captions = {
        {"Label2", "RECORDS"},
        {"Label3", "Show"},
        {"Label4", "Selection"},
        {"Label6", "39"},
        {"Label14", "39"},
        {"Label11", "Previous   -   Next"},
        {"LabOrden", "Order"},
        {"BtnModificar", "Modify"},
        {"BtnEliminar", "Remove"},
        {"BtnGuardar", "Accept"},
        {"BtnDeshacer", "Cancel"},
        {"BtnRegresar", "Back"},
        {"BtnReducirAmpliar", "Reduce"},
        {"LabNumRegSeleccion", "3"},
        {"LabNumFiltros", "0"},
        {"LabNumRegEliminados", "0"},
        {"LabOrquesta", "Orchestra  -  Ensemble"},
        {"Label23", "Notes"},
        {"Label1", "- Tavorindela -"},
        {"TxtOrden", "2"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(text(name), caption) << name;
    EXPECT_EQ(c("LabSoporte")->toolTip(), "Identifier");
    EXPECT_EQ(c("TxtOrden")->toolTip(), "Order No. of the Record. Insert No.");
    EXPECT_EQ(c<QScrollBar>("HScroll")->maximum(), 3);
    EXPECT_EQ(c<QScrollBar>("HScroll")->value(), 2);
    expectBrowse();

    // Recording 2: no Composer, Work or relation rows; its Format and its notes, quotes as stored.
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
    EXPECT_EQ(backColour("LabSoporte"), 0xE0E0E0u);
    EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "It's O'Neill");
    EXPECT_EQ(state(Kinds::Grabacion).MemoMosGraNotas, "It's O'Neill");
    EXPECT_TRUE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    EXPECT_EQ(placeTw("ImagenObra"), QRectF(2640, 390, 1935, 1935));
    const LinkSet& s = m().EnlacesMostrar;
    EXPECT_EQ(s.IdCompositor, RecordLink::none());
    EXPECT_EQ(s.IdObra, RecordLink::none());
    EXPECT_EQ(s.IdSoporte, 2);
    EXPECT_EQ(s.GrupoDirector[0].link, RecordLink::none());
    EXPECT_EQ(s.GrupoInterprete[0].link, RecordLink::none());
    EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 0);
    EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "");
    // The relation tables and the linked kinds are back on their whole tables.
    EXPECT_EQ(f().Data(Kinds::RelacionDirector).RecordSource(), "SELECT * FROM RelacionDirector");
    EXPECT_EQ(f().Data(Kinds::Soporte).RecordSource(), "SELECT * FROM Soporte");
    EXPECT_EQ(f().Data(Kinds::Grabacion).AbsolutePosition(), 1);
}

TEST_F(ShowRecordingTest, BrowsesByScrollBarAndOrderBox) {
    openShow(1);
    // Recording 1, its groups in the tables' order.
    EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
    EXPECT_EQ(c("LabCompositorApellidos")->toolTip(), "Handel");
    EXPECT_EQ(text("LabObraNombre"), "Messiah");
    EXPECT_EQ(c<QTableWidget>("FlexMovimientos")->rowCount(), 2);
    EXPECT_EQ(text("LabSoporteDiscografica"), "DG");
    EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "Trevor Pinnock"}));
    EXPECT_EQ(gridColumn("FlexOrquesta"), QStringList{"Monteverdi Choir"});
    EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "3");
    EXPECT_EQ(ids(m().EnlacesMostrar.GrupoDirector, 3), (QStringList{"1", "3", "none"}));
    EXPECT_EQ(ids(m().EnlacesMostrar.GrupoInterprete, 4), (QStringList{"1", "2", "3", "none"}));

    // The scroll bar: Recording 3, with fewer performers; the link set holds exactly its own.
    c<QScrollBar>("HScroll")->setValue(3);
    EXPECT_EQ(text("TxtOrden"), "3");
    EXPECT_EQ(state(Kinds::Grabacion).Posicion, 3);
    EXPECT_EQ(text("LabCompositorApellidos"), "Purcell");
    EXPECT_EQ(text("LabObraNombre"), "Dido and Aeneas");
    EXPECT_EQ(c<QTableWidget>("FlexMovimientos")->rowCount(), 0);
    EXPECT_EQ(gridColumn("FlexDirectores"), QStringList{"John Eliot Gardiner"});
    EXPECT_EQ(c<QTableWidget>("FlexOrquesta")->rowCount(), 0);
    EXPECT_TRUE(showsPlaceholder("ImagenOrquesta", "ImagenTontaOrquesta"));
    EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "1");
    EXPECT_EQ(ids(m().EnlacesMostrar.GrupoInterprete, 3), (QStringList{"2", "none", "none"}));
    EXPECT_EQ(ids(m().EnlacesMostrar.GrupoOrquesta, 1), QStringList{"none"});
    EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "");
    expectBrowse();

    // The order box: a number in range shows that Recording; anything else empties the box.
    auto* order = c<QLineEdit>("TxtOrden");
    for (const char* typed : {"0", "x", "12x", "4", "-1", "2.5x"}) {
        order->setText(QString::fromLatin1(typed));
        EXPECT_EQ(order->text(), "") << typed;
        EXPECT_EQ(text("LabCompositorApellidos"), "Purcell") << typed;
    }
    order->setText(QStringLiteral("2"));
    EXPECT_EQ(c<QScrollBar>("HScroll")->value(), 2);
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 0);
    EXPECT_EQ(state(Kinds::Grabacion).Posicion, 2);

    // Browsing, title clicks and picture double-clicks do nothing, and the notes give the focus away.
    click("LabCompositor");
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    doubleClick("ImagenDirector");
    EXPECT_EQ(shown(), 21);
    QWidget* top = rec().root()->window();
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top, HangWatchMs));
    c("TxtNotas")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), c("BtnRegresar"));
}

TEST_F(ShowRecordingTest, AKeptPositionBeyondTheSelectionShowsTheLastRecording) {
    openShow(9);
    EXPECT_EQ(c<QScrollBar>("HScroll")->value(), 3);
    EXPECT_EQ(text("TxtOrden"), "3");
    EXPECT_EQ(state(Kinds::Grabacion).Posicion, 3);
    EXPECT_EQ(text("LabCompositorApellidos"), "Purcell");
}

// The Next arrow held past the time it repeats while the linked Format's picture decodes, and let go before
// the decode ends: it does not repeat during the decode's long work, and the window shows the next Recording,
// as the bar and the order box say.
TEST_F(ShowRecordingTest, AnArrowHeldWhileAPictureDecodesIsOneStep) {
    const QString picture = pictureFile("wide.png", 200, 100);
    sql("UPDATE Soporte SET Imagen = '" + picture + "'");
    restart();
    openShow(1);
    auto* bar = c<QScrollBar>("HScroll");
    PictureReads reads;
    EXPECT_TRUE(pressArrowDuringDecode(bar, QStyle::SC_ScrollBarAddLine, Held::ThroughTheDecode, reads));
    QTest::qWait(ArrowRepeatsAfterMs * 3 / 2);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(text("TxtOrden"), "2");
    EXPECT_EQ(state(Kinds::Grabacion).Posicion, 2);
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
}

TEST_F(ShowRecordingTest, ALinkToARecordThatIsGoneShowsNoOtherRecordingsPicture) {
    const QString picture = pictureFile("wide.png", 200, 100);
    sql("UPDATE Compositor SET Imagen = '" + picture + "' WHERE Id = 2");
    sql("UPDATE Director SET Imagen = '" + picture + "' WHERE IdDirector = 1");
    // Recording 3's Composer and its only conductor removed from their tables.
    sql("DELETE FROM Compositor WHERE Id = 3");
    sql("DELETE FROM Director WHERE IdDirector = 2");
    restart();
    openShow(1);
    EXPECT_FALSE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    EXPECT_FALSE(showsPlaceholder("ImagenDirector", "ImagenTontaDirector"));
    c<QScrollBar>("HScroll")->setValue(3);
    EXPECT_TRUE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    EXPECT_EQ(placeTw("ImagenCompositor"), QRectF(495, 390, 1935, 1935));
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, RecordLink::asStored());
    EXPECT_TRUE(showsPlaceholder("ImagenDirector", "ImagenTontaDirector"));
    EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 0);
    EXPECT_EQ(m().EnlacesMostrar.GrupoDirector[0].link, RecordLink::none());
    EXPECT_EQ(text("LabObraNombre"), "Dido and Aeneas");
}

// The Composer, the Work and the Format are read the same way: a link whose record is gone keeps its marker
// and shows its placeholder, not the picture of the Recording shown before.
TEST_F(ShowRecordingTest, EachSingleLinkToARecordThatIsGoneKeepsItsMarker) {
    const QString picture = pictureFile("wide.png", 200, 100);
    struct {
        QString table;
        int pictured, gone; // the record linked by the Recording shown first, the record removed
        int position;       // of the Recording that links the removed record
        QString kind;       // ImagenCompositor, ImagenTontaCompositor
        QString label;
        RecordLink LinkSet::*id;
    } cases[] = {
        {"Compositor", 2, 3, 3, "Compositor", "LabCompositorApellidos", &LinkSet::IdCompositor},
        {"Obra", 1, 2, 3, "Obra", "LabObraNombre", &LinkSet::IdObra},
        {"Soporte", 1, 2, 2, "Soporte", "LabSoporteDiscografica", &LinkSet::IdSoporte},
    };
    for (const auto& link : cases) {
        SCOPED_TRACE(link.table.toStdString());
        sql(QStringLiteral("UPDATE %1 SET Imagen = '%2' WHERE Id = %3")
                .arg(link.table, picture)
                .arg(link.pictured));
        sql(QStringLiteral("DELETE FROM %1 WHERE Id = %2").arg(link.table).arg(link.gone));
        restart();
        openShow(1);
        EXPECT_FALSE(showsPlaceholder("Imagen" + link.kind, "ImagenTonta" + link.kind));
        c<QScrollBar>("HScroll")->setValue(link.position);
        EXPECT_TRUE(showsPlaceholder("Imagen" + link.kind, "ImagenTonta" + link.kind));
        EXPECT_EQ(text(link.label), "");
        EXPECT_EQ(m().EnlacesMostrar.*link.id, RecordLink::asStored());
    }
}

// A million Recordings: the order box shows every order number whole, as the kinds' windows do; beside the
// counters frame the Orchestra - Ensemble grid (extended) and the notes box (reduced) leave it room for seven
// digits at its own size.
TEST_F(ShowRecordingTest, EveryOrderNumberOfAMillionShowsWhole) {
    sql("DELETE FROM Grabacion");
    sql(millionRows("Grabacion", "IdGrabacion"));
    restart();
    openShow(1);
    expectEveryOrderNumberWhole(
        c<TextBox>("TxtOrden"), c<QScrollBar>("HScroll"), c("Frame1"), [this] { click("BtnReducirAmpliar"); },
        [this] { return state(Kinds::Grabacion).Posicion; }, {});
    EXPECT_TRUE(state(Kinds::Grabacion).MemoRedAmp);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(ShowRecordingTest, ReduceIsKeptAcrossVisits) {
    openShow();
    click("BtnReducirAmpliar");
    EXPECT_EQ(text("BtnReducirAmpliar"), "Extend");
    EXPECT_TRUE(state(Kinds::Grabacion).MemoRedAmp);
    EXPECT_EQ(c("Frame1")->geometry().top() * 15, 4260);
    openTabs(2, 0);
    openTabs(2, 6);
    EXPECT_EQ(text("BtnReducirAmpliar"), "Extend");
    EXPECT_EQ(c("Frame1")->geometry().height() * 15, 2250);
    click("BtnReducirAmpliar");
    EXPECT_EQ(text("BtnReducirAmpliar"), "Reduce");
    EXPECT_FALSE(state(Kinds::Grabacion).MemoRedAmp);
    EXPECT_EQ(c("Frame1")->geometry().top() * 15, 3750);
}

TEST_F(ShowRecordingTest, AnEmptySelectionShowsNothing) {
    sql("DELETE FROM Grabacion");
    restart();
    openShow();
    EXPECT_EQ(text("TxtOrden"), "");
    EXPECT_EQ(text("LabNumRegSeleccion"), "0");
    EXPECT_TRUE(c("BtnModificar")->isEnabled());
    EXPECT_TRUE(c("BtnEliminar")->isEnabled());
    EXPECT_TRUE(showsPlaceholder("ImagenSoporte", "ImagenTontaSoporte"));
    // Modify and Remove have nothing to act on.
    click("BtnModificar");
    click("BtnEliminar");
    EXPECT_FALSE(c("BtnGuardar")->isEnabled());
    EXPECT_FALSE(tabsLocked());
}

TEST_F(ShowRecordingTest, ALinkedKindPutBackOnItsWholeTableGetsItsSelectionReset) {
    // A reduced Work selection is not reported while the Recording shown has no Work.
    KindState& works = state(Kinds::Obra);
    f().Data(Kinds::Obra).setRecordSource(QStringLiteral("SELECT * FROM Obra WHERE Id=2"));
    f().Data(Kinds::Obra).Refresh();
    works.ContSel = 1;
    works.ContFil = 1;
    works.MemoSelLista = QStringLiteral("WOR Name = Dido#");
    f().Data(Kinds::Grabacion).setAbsolutePosition(1);
    openShow(2);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(works.ContSel, 1);
    // Browsing to a Recording with a Work puts the Work's control back on the whole table.
    c<QScrollBar>("HScroll")->setValue(1);
    EXPECT_EQ(text("LabObraNombre"), "Messiah");
    EXPECT_EQ(f().Data(Kinds::Obra).RecordSource(), "SELECT * FROM Obra");
    EXPECT_EQ(works.ContSel, works.Cont);
    EXPECT_EQ(works.ContFil, 0);
    EXPECT_EQ(works.MemoSelLista, "#");
}

TEST_F(ShowRecordingTest, EntersThroughTheCheckAndRestoresOnLeaving) {
    // A Composer selection: Cancel goes to the Composer's Select window.
    auto reduceComposers = [this] {
        f().Data(Kinds::Compositor).setRecordSource(QStringLiteral("SELECT * FROM Compositor WHERE Id=1"));
        f().Data(Kinds::Compositor).Refresh();
        state(Kinds::Compositor).ContSel = 1;
    };
    reduceComposers();
    platform.answers = {MsgAnswer::Cancel};
    openShow(1);
    ASSERT_EQ(takeMessages().size(), 1u);
    EXPECT_EQ(shown(), 8);
    EXPECT_FALSE(rec().isLoaded());
    EXPECT_EQ(state(Kinds::Compositor).ContSel, 1);

    // OK resets it and the window loads, once asked.
    platform.answers = {MsgAnswer::Ok};
    openTabs(2, 6);
    EXPECT_EQ(takeMessages().size(), 1u);
    EXPECT_EQ(shown(), 21);
    EXPECT_EQ(state(Kinds::Compositor).ContSel, 3);
    EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
    reduceComposers();
    c<QScrollBar>("HScroll")->setValue(3);
    EXPECT_TRUE(takeMessages().empty());

    // Leaving puts the linked kinds and the relation tables back on their whole tables.
    f().Data(Kinds::RelacionOrquesta)
        .setRecordSource(QStringLiteral("SELECT * FROM RelacionOrquesta WHERE  IdGrabacion=3"));
    f().Data(Kinds::RelacionOrquesta).Refresh();
    state(Kinds::Compositor).Posicion = 2;
    openTabs(0, 0);
    EXPECT_EQ(f().Data(Kinds::RelacionOrquesta).RecordSource(), "SELECT * FROM RelacionOrquesta");
    EXPECT_EQ(f().Data(Kinds::Compositor).RecordSource(), "SELECT * FROM Compositor");
    EXPECT_EQ(f().Data(Kinds::Compositor).AbsolutePosition(), 1);
    EXPECT_EQ(state(Kinds::Compositor).ContSel, 3);
}

// ---- Modify ----

TEST_F(ShowRecordingTest, ModifyWithTripsToTheKindsWindowsAndAccept) {
    openShow(1);
    click("BtnModificar");
    EXPECT_FALSE(rec().Bloqueado());
    EXPECT_FALSE(c("BtnEliminar")->isEnabled());
    EXPECT_TRUE(c("BtnGuardar")->isEnabled());
    EXPECT_TRUE(c("BtnDeshacer")->isEnabled());
    EXPECT_FALSE(c("HScroll")->isEnabled());
    EXPECT_TRUE(tabsLocked());
    for (const char* name : {"BtnEliImaCompositor", "BtnEliImaObra", "BtnEliImaOrquesta", "BtnEliImaDirector",
                             "BtnEliImaInterprete", "BtnEliImaSoporte"})
        EXPECT_TRUE(visible(name)) << name;
    QTest::keyClick(c("TxtNotas"), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(c("TxtNotas"), " 'take' 2");
    EXPECT_EQ(state(Kinds::Grabacion).MemoMosGraNotas, "First 'take' 2");

    // The Composer: picked in its Show - Edit window, back through Back.
    doubleClick("ImagenCompositor");
    EXPECT_EQ(shown(), 15);
    EXPECT_TRUE(m().EditandoEnlaces);
    EXPECT_TRUE(m().SolapasRetenidas);
    EXPECT_TRUE(tabsLocked());
    EXPECT_TRUE(visible("BtnRegresar"));
    c<QScrollBar>("HScroll")->setValue(3);
    backFromKind();
    EXPECT_EQ(shown(), 21);
    EXPECT_FALSE(rec().Bloqueado());
    EXPECT_TRUE(c("BtnGuardar")->isEnabled());
    EXPECT_FALSE(c("BtnEliminar")->isEnabled());
    EXPECT_TRUE(tabsLocked());
    EXPECT_EQ(text("LabCompositorApellidos"), "Purcell");
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, 3);
    EXPECT_TRUE(visible("BtnEliImaCompositor"));
    // The other links and the notes as they were left.
    EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "Trevor Pinnock"}));
    EXPECT_EQ(text("LabObraNombre"), "Messiah");
    EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "First 'take' 2");

    // The conductors: one more added in the Conductor window's group box.
    doubleClick("ImagenDirector");
    EXPECT_EQ(shown(), 18);
    EXPECT_EQ(c<QTableWidget>("MSFlexGrid1")->rowCount(), 2);
    c<QScrollBar>("HScroll")->setValue(2);
    click("BtnAñadirGrupo");
    backFromKind();
    EXPECT_EQ(gridColumn("FlexDirectores"),
              (QStringList{"Carlos Kleiber", "John Eliot Gardiner", "Trevor Pinnock"}));
    // The Work removed in its panel.
    click("BtnEliImaObra");
    EXPECT_EQ(m().EnlacesMostrar.IdObra, RecordLink::asStored());

    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(stored(), (QStringList{"1:3:-2:1:First 'take' 2", "2:-1:-1:2:It's O'Neill",
                                     "3:3:2:1:", "RelacionDirector: 3-2 1-1 1-2 1-3", "RelacionOrquesta: 1-2",
                                     "RelacionInterprete: 3-2 1-1 1-2 1-3"}));
    expectBrowse();
    // Shown again as stored.
    EXPECT_EQ(text("LabCompositorApellidos"), "Purcell");
    EXPECT_EQ(text("LabObraNombre"), "");
    EXPECT_TRUE(showsPlaceholder("ImagenObra", "ImagenTontaObra"));
    EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 3);
    EXPECT_EQ(text("TxtOrden"), "1");
    EXPECT_EQ(state(Kinds::Grabacion).Cont, 3);
    EXPECT_EQ(state(Kinds::Grabacion).ContSel, 3);
    EXPECT_EQ(text("LabNumRegSeleccion"), "3");
    EXPECT_EQ(text("LabNumRegEliminados"), "0");
}

TEST_F(ShowRecordingTest, AcceptWithoutChangesWritesTheSameRecording) {
    const QStringList before = stored();
    openShow(1);
    click("BtnModificar");
    click("BtnGuardar");
    // The relation rows are written again, after the others, in the order of the lists.
    EXPECT_EQ(stored(), (QStringList{"1:2:1:1:First", "2:-1:-1:2:It's O'Neill",
                                     "3:3:2:1:", "RelacionDirector: 3-2 1-1 1-3", "RelacionOrquesta: 1-2",
                                     "RelacionInterprete: 3-2 1-1 1-2 1-3"}));
    EXPECT_EQ(before.first(), stored().first());
    expectBrowse();
}

TEST_F(ShowRecordingTest, AcceptWithoutAFormatIsRefused) {
    const QStringList before = stored();
    openShow(1);
    click("BtnModificar");
    click("BtnEliImaSoporte");
    EXPECT_EQ(backColour("LabSoporte"), 0xFFFFFFu);
    click("BtnGuardar");
    expectOneMessage("IDENTIFIER must be Introduced.", 48);
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(c("BtnGuardar")->isEnabled());
    EXPECT_TRUE(tabsLocked());
    // A click on the title shows the stored Format again.
    click("LabSoporte");
    EXPECT_EQ(text("LabSoporteDiscografica"), "DG");
    EXPECT_TRUE(visible("BtnEliImaSoporte"));
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(stored().first(), "1:2:1:1:First");
}

TEST_F(ShowRecordingTest, LinksRemovedBeforeATripStayRemovedOnTheReturn) {
    openShow(1);
    click("BtnModificar");
    click("BtnEliImaObra");
    click("BtnEliImaSoporte");
    click("BtnEliImaOrquesta");
    doubleClick("ImagenCompositor");
    ASSERT_EQ(shown(), 15);
    backFromKind();
    ASSERT_EQ(shown(), 21);
    EXPECT_FALSE(rec().Bloqueado());
    // The removed links show their placeholders, no stored record, and no Remove button.
    EXPECT_EQ(m().EnlacesMostrar.IdObra, RecordLink::asStored());
    EXPECT_EQ(m().EnlacesMostrar.IdSoporte, RecordLink::asStored());
    EXPECT_EQ(text("LabObraNombre"), "");
    EXPECT_EQ(text("LabSoporteDiscografica"), "");
    EXPECT_EQ(c<QTableWidget>("FlexOrquesta")->rowCount(), 0);
    EXPECT_TRUE(showsPlaceholder("ImagenObra", "ImagenTontaObra"));
    EXPECT_TRUE(showsPlaceholder("ImagenSoporte", "ImagenTontaSoporte"));
    EXPECT_TRUE(showsPlaceholder("ImagenOrquesta", "ImagenTontaOrquesta"));
    EXPECT_EQ(backColour("LabSoporte"), 0xFFFFFFu);
    for (const char* name : {"BtnEliImaObra", "BtnEliImaSoporte", "BtnEliImaOrquesta"})
        EXPECT_FALSE(visible(name)) << name;
    // The links kept show their records (the Composer the one its window showed) and their Remove buttons.
    EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
    EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "Trevor Pinnock"}));
    for (const char* name : {"BtnEliImaCompositor", "BtnEliImaDirector", "BtnEliImaInterprete"})
        EXPECT_TRUE(visible(name)) << name;
}

TEST_F(ShowRecordingTest, CancelShowsTheRecordingAsStored) {
    const QStringList before = stored();
    openShow(1);
    for (const char* button : {"BtnModificar", "BtnEliminar"}) {
        click(button);
        if (QString::fromLatin1(button) == "BtnModificar") {
            click("BtnEliImaCompositor");
            click("BtnEliImaDirector");
            QTest::keyClicks(c("TxtNotas"), " changed");
            doubleClick("ImagenInterprete");
            EXPECT_EQ(shown(), 19) << button;
            backFromKind();
        }
        click("BtnDeshacer");
        EXPECT_EQ(stored(), before) << button;
        expectBrowse();
        EXPECT_EQ(text("LabCompositorApellidos"), "Handel") << button;
        EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 2) << button;
        EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "First") << button;
        EXPECT_EQ(state(Kinds::Grabacion).MemoMosGraNotas, "First") << button;
        EXPECT_EQ(text("LabNumRegEliminados"), "0") << button;
    }
}

TEST_F(ShowRecordingTest, ARecordingWithoutLinksGetsAWorkAndAGroupOnTrips) {
    // Recording 2 has no Composer, no Work and no relation rows.
    openShow(2);
    click("BtnModificar");
    doubleClick("ImagenObra");
    ASSERT_EQ(shown(), 16);
    c<QScrollBar>("HScroll")->setValue(2);
    backFromKind();
    ASSERT_EQ(shown(), 21);
    EXPECT_EQ(text("LabObraNombre"), "Dido and Aeneas");
    EXPECT_EQ(m().EnlacesMostrar.IdObra, 2);
    EXPECT_TRUE(visible("BtnEliImaObra"));

    // An orchestra group built from nothing: shown in the table's order, whatever order it was built in.
    doubleClick("ImagenOrquesta");
    ASSERT_EQ(shown(), 17);
    c<QScrollBar>("HScroll")->setValue(3);
    click("BtnAñadirGrupo");
    c<QScrollBar>("HScroll")->setValue(1);
    click("BtnAñadirGrupo");
    backFromKind();
    ASSERT_EQ(shown(), 21);
    EXPECT_EQ(gridColumn("FlexOrquesta"), (QStringList{"Berliner Philharmoniker", "The English Concert"}));
    EXPECT_EQ(ids(m().EnlacesMostrar.GrupoOrquesta, 3), (QStringList{"1", "3", "none"}));
    EXPECT_TRUE(visible("BtnEliImaOrquesta"));
    EXPECT_FALSE(visible("BtnEliImaCompositor"));
    EXPECT_TRUE(tabsLocked());

    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(stored(), (QStringList{"1:2:1:1:First", "2:-1:2:2:It's O'Neill", "3:3:2:1:",
                                     "RelacionDirector: 1-3 1-1 3-2", "RelacionOrquesta: 1-2 2-1 2-3",
                                     "RelacionInterprete: 1-1 1-2 1-3 3-2"}));
    expectBrowse();
    EXPECT_EQ(text("TxtOrden"), "2");
    EXPECT_EQ(text("LabNumRegSeleccion"), "3");
    EXPECT_EQ(gridColumn("FlexOrquesta"), (QStringList{"Berliner Philharmoniker", "The English Concert"}));

    // In the remove state the titles and the notes stay inert.
    click("BtnEliminar");
    click("LabCompositor");
    QTest::keyClicks(c("TxtNotas"), "zz");
    EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "It's O'Neill");
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    click("BtnDeshacer");
    expectBrowse();
}

// ---- Remove ----

TEST_F(ShowRecordingTest, RemoveTakesTheRecordingAndItsRelationRows) {
    openShow(1);
    click("BtnEliminar");
    EXPECT_TRUE(takeMessages().empty()); // no question
    EXPECT_FALSE(c("BtnModificar")->isEnabled());
    EXPECT_TRUE(c("BtnGuardar")->isEnabled());
    EXPECT_FALSE(c("TxtOrden")->isEnabled());
    EXPECT_TRUE(rec().Bloqueado());
    EXPECT_TRUE(tabsLocked());
    click("BtnGuardar");
    EXPECT_EQ(stored(), (QStringList{"2:-1:-1:2:It's O'Neill", "3:3:2:1:", "RelacionDirector: 3-2",
                                     "RelacionOrquesta: ", "RelacionInterprete: 3-2"}));
    const KindState& s = state(Kinds::Grabacion);
    // The first removed: the one that followed it is shown at position 1.
    EXPECT_EQ(s.Posicion, 1);
    EXPECT_EQ(s.Cont, 2);
    EXPECT_EQ(s.ContSel, 2);
    EXPECT_EQ(s.ContEli, 1);
    EXPECT_EQ(text("LabNumRegEliminados"), "1");
    EXPECT_EQ(text("LabNumRegSeleccion"), "2");
    EXPECT_EQ(text("TxtOrden"), "1");
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
    expectBrowse();

    // The last: the one before it is shown.
    c<QScrollBar>("HScroll")->setValue(2);
    click("BtnEliminar");
    click("BtnGuardar");
    EXPECT_EQ(s.Posicion, 1);
    EXPECT_EQ(s.Cont, 1);
    EXPECT_EQ(s.ContSel, 1);
    EXPECT_EQ(text("LabNumRegEliminados"), "2");
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RelacionInterprete"), "0");

    // The only one: the window empties its texts; Modify stays disabled.
    click("BtnEliminar");
    click("BtnGuardar");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Grabacion"), "0");
    EXPECT_EQ(s.Posicion, 1);
    EXPECT_EQ(s.Cont, 0);
    EXPECT_EQ(s.ContSel, 0);
    EXPECT_EQ(s.ContEli, 3);
    EXPECT_EQ(text("TxtOrden"), "");
    EXPECT_EQ(text("LabSoporteDiscografica"), "");
    EXPECT_FALSE(c("BtnModificar")->isEnabled());
    EXPECT_TRUE(c("BtnEliminar")->isEnabled());
    EXPECT_FALSE(c("BtnGuardar")->isEnabled());
    EXPECT_FALSE(tabsLocked());
    // The removed counter is kept for the next visit.
    openTabs(2, 0);
    openTabs(2, 6);
    EXPECT_EQ(text("LabNumRegEliminados"), "3");
}

TEST_F(ShowRecordingTest, RemovingTheLastOfAFilteredSelectionCountsOneLess) {
    // The selection of the Recordings on EMI: only Recording 2.
    KindState& s = selectRecordingsWhere("IdSoporte=2", 1);
    s.ContFil = 1;
    openShow(1);
    EXPECT_EQ(text("LabNumFiltros"), "1");
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
    click("BtnEliminar");
    click("BtnGuardar");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Grabacion"), "2");
    EXPECT_EQ(s.Cont, 2);
    EXPECT_EQ(s.ContSel, 0);
    EXPECT_EQ(text("LabNumRegSeleccion"), "0");
    EXPECT_EQ(text("TxtOrden"), "");
}

TEST_F(ShowRecordingTest, AModifiedRecordingThatLeavesItsSelectionIsNoLongerCounted) {
    KindState& s = selectRecordingsWhere("IdSoporte=1", 2);
    s.ContFil = 1;
    openShow(2);
    click("BtnModificar");
    doubleClick("ImagenSoporte");
    c<QScrollBar>("HScroll")->setValue(2); // EMI
    backFromKind();
    click("BtnGuardar");
    EXPECT_EQ(scalar("SELECT IdSoporte FROM Grabacion WHERE IdGrabacion=3"), "2");
    EXPECT_EQ(s.ContSel, 1);
    EXPECT_EQ(s.Posicion, 1);
    EXPECT_EQ(text("LabNumRegSeleccion"), "1");
    EXPECT_EQ(text("TxtOrden"), "1");
    EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
    expectBrowse();
}

// Keys another program wrote: Composers, Conductors and the Recordings themselves negated, the Works and the
// Performers moved down to start at 0, their links and relation rows with them. The relation rows name
// members of any key: every member is shown, an Accept writes every one of them back, and Remove takes the
// Recording shown with its relation rows. A Recording's own Composer and Work fields read 0 or less as no
// link, whatever record has that key now: those panels stay empty, and an Accept stores them as no link.
class ShowRecordingKeysTest : public ShowRecordingTest {
  protected:
    void SetUp() override {
        ShowRecordingTest::SetUp();
        for (const char* change : {
                 "UPDATE Compositor SET Id = -Id",
                 "UPDATE Grabacion SET IdCompositor = -IdCompositor WHERE IdCompositor > 0",
                 "UPDATE Obra SET Id = Id - 1",
                 "UPDATE Grabacion SET IdObra = IdObra - 1 WHERE IdObra > 0",
                 "UPDATE Director SET IdDirector = -IdDirector",
                 "UPDATE RelacionDirector SET IdDirector = -IdDirector",
                 "UPDATE Interprete SET IdInterprete = IdInterprete - 1",
                 "UPDATE RelacionInterprete SET IdInterprete = IdInterprete - 1",
                 "UPDATE Grabacion SET IdGrabacion = -IdGrabacion",
                 "UPDATE RelacionDirector SET IdGrabacion = -IdGrabacion",
                 "UPDATE RelacionOrquesta SET IdGrabacion = -IdGrabacion",
                 "UPDATE RelacionInterprete SET IdGrabacion = -IdGrabacion",
             })
            sql(change);
        restart();
    }
    // The links Recording g stores: its row, then its conductors, orchestras and performers in row order.
    QStringList linksOf(const QString& g) {
        QStringList out =
            column("SELECT IdCompositor || ':' || IdObra || ':' || IdSoporte || ':' || Notas FROM "
                   "Grabacion WHERE IdGrabacion = " +
                   g);
        for (const char* t : {"RelacionDirector|IdDirector", "RelacionOrquesta|IdOrquesta",
                              "RelacionInterprete|IdInterprete"}) {
            const QStringList parts = QString::fromLatin1(t).split('|');
            out << column(QStringLiteral("SELECT %1 FROM %2 WHERE IdGrabacion = %3 ORDER BY rowid")
                              .arg(parts[1], parts[0], g))
                       .join(' ');
        }
        return out;
    }
};

TEST_F(ShowRecordingKeysTest, LinksOfAnyKeyAreShownAcceptedAndRemoved) {
    // In key order: Recording -3 (Composer -3, Dido 1), -2 (no links) and -1 (Composer -2, Work 0).
    openShow(3);
    // Handel is -2 and Messiah 0 now, but a Recording's field of 0 or less links none.
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    EXPECT_TRUE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    EXPECT_EQ(text("LabObraNombre"), "");
    EXPECT_EQ(c<QTableWidget>("FlexMovimientos")->rowCount(), 0);
    EXPECT_EQ(text("LabSoporteDiscografica"), "DG");
    EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Trevor Pinnock", "Carlos Kleiber"}));
    EXPECT_EQ(gridColumn("FlexOrquesta"), QStringList{"Monteverdi Choir"});
    EXPECT_EQ(text("LabInterpreteNumeroInterprete"), "3");
    const LinkSet& s = m().EnlacesMostrar;
    EXPECT_EQ(s.IdCompositor, RecordLink::none());
    EXPECT_EQ(s.IdObra, RecordLink::none());
    EXPECT_EQ(ids(s.GrupoDirector, 3), (QStringList{"-3", "-1", "none"}));
    EXPECT_EQ(ids(s.GrupoInterprete, 4), (QStringList{"0", "1", "2", "none"}));
    EXPECT_EQ(linksOf("-1"), (QStringList{"-2:0:1:First", "-3 -1", "2", "0 1 2"}));

    // Accepted unchanged: every member is written again, the fields that link none as no link.
    click("BtnModificar");
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(linksOf("-1"), (QStringList{"-1:-1:1:First", "-3 -1", "2", "0 1 2"}));
    EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Trevor Pinnock", "Carlos Kleiber"}));

    c<QScrollBar>("HScroll")->setValue(1);
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    EXPECT_EQ(text("LabObraNombre"), "Dido and Aeneas");
    EXPECT_EQ(gridColumn("FlexDirectores"), QStringList{"John Eliot Gardiner"});
    c<QScrollBar>("HScroll")->setValue(2);
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");
    EXPECT_TRUE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    EXPECT_EQ(s.IdCompositor, RecordLink::none());

    // Removed: the Recording shown and its relation rows, nothing else.
    c<QScrollBar>("HScroll")->setValue(3);
    click("BtnEliminar");
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(linksOf("-1"), (QStringList{"", "", ""}));
    EXPECT_EQ(column("SELECT IdGrabacion FROM Grabacion ORDER BY rowid"), (QStringList{"-3", "-2"}));
    EXPECT_EQ(linksOf("-3"), (QStringList{"-3:1:1:", "-2", "", "1"}));
}

// Remove on the Composer's panel, then Accept: the Recording's field stores the marker the window has always
// written there (-2), which reads as no Composer, even where another program gave a Composer that key.
TEST_F(ShowRecordingTest, AComposerRemovedAndAcceptedStoresTheRemovalMarker) {
    sql("INSERT INTO Compositor (Id, Apellidos) VALUES (-2, 'Lully')");
    restart();
    openShow(1);
    click("BtnModificar");
    click("BtnEliImaCompositor");
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, RecordLink::asStored());
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(stored(), (QStringList{"1:-2:1:1:First", "2:-1:-1:2:It's O'Neill",
                                     "3:3:2:1:", "RelacionDirector: 3-2 1-1 1-3", "RelacionOrquesta: 1-2",
                                     "RelacionInterprete: 3-2 1-1 1-2 1-3"}));
    EXPECT_EQ(scalar("SELECT typeof(IdCompositor) FROM Grabacion WHERE IdGrabacion = 1"), "integer");
    expectBrowse();
    // Read again as stored: no Composer; the other links as they were.
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    EXPECT_TRUE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, RecordLink::none());
    EXPECT_EQ(text("LabObraNombre"), "Messiah");
    EXPECT_EQ(text("LabSoporteDiscografica"), "DG");
}

// A Composer of key 0 or less picked on a trip from Modify cannot be stored in the Recording's field: the
// return tells so in one sentence, and the Recording keeps the Composer it had when the trip began.
TEST_F(ShowRecordingTest, AComposerOfKeyZeroOrLessPickedOnATripIsRefused) {
    sql("INSERT INTO Compositor (Id, Apellidos) VALUES (-2, 'Lully')");
    restart();
    openShow(1);
    click("BtnModificar");
    doubleClick("ImagenCompositor");
    ASSERT_EQ(shown(), 15);
    c<QScrollBar>("HScroll")->setValue(1);
    ASSERT_EQ(c<QLineEdit>("TxtApellidos")->text(), "Lully");
    takeMessages();
    backFromKind();
    ASSERT_EQ(shown(), 21);
    expectOneMessage("This Composer cannot be linked to a Recording, whose Composer stays as it was: its "
                     "number in the catalogue is -2, and a Recording reads a number of 0 or less as no "
                     "Composer.",
                     48);
    EXPECT_FALSE(rec().Bloqueado());
    EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, 2);
    EXPECT_TRUE(visible("BtnEliImaCompositor"));
    // Told once: a click on the title shows the same Composer without a word.
    click("LabCompositor");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(text("LabCompositorApellidos"), "Handel");
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(stored().first(), "1:2:1:1:First");
}

} // namespace
