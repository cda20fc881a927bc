// The Recording windows driven by the keyboard alone: each window's Tab chain walked both ways (it comes back
// to its start, and every stop draws a focus the pixels show), no trap in the Work's movements grid, the
// link grids' rows moved by the arrows, and a Recording put together in the Add window and changed in the
// Show - Edit window by keys, the trips to the kinds' windows and back included; what was saved read back
// from the catalogue.
#include "show_recording_fixture.h"

#include "support/hang_watch.h"
#include "support/keys.h"
#include "support/tab_chain.h"
#include "windows/list/list_grid.h"
#include "windows/list/list_window.h"

#include <QApplication>
#include <QListWidget>

namespace {

QString focusName() {
    return stopName(QApplication::focusWidget());
}

// The three Recordings of the Show - Edit tests, in the program's area shown and active as on the desktop.
class RecordingKeysTest : public ShowRecordingTest {
  protected:
    void SetUp() override {
        ShowRecordingTest::SetUp();
        QWidget* area = ctx->clientArea();
        area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
    }
    // The window shown after a key that changes window: the one left goes once the key's handler is done.
    void pressChangingWindow(Qt::Key key, int expected) {
        pressKey(key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        ASSERT_EQ(shown(), expected) << "focus on " << focusName().toStdString();
    }
    // The trip from a picture of a Recording window to its kind's Show - Edit window, which opens with the
    // focus on its first stop.
    void tripFrom(const QString& picture, int kindWindow) {
        tabTo(picture);
        pressChangingWindow(Qt::Key_Return, kindWindow);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && ctx->registry().window(kindWindow).root()->isAncestorOf(focus))
            << picture.toStdString();
    }
    // In the kind's Show - Edit window: the scroll bar moved by steps arrows (Right, or Left when negative).
    void browse(int steps) {
        tabTo(QStringLiteral("HScroll"));
        for (int i = 0; i < std::abs(steps); ++i)
            pressKey(steps > 0 ? Qt::Key_Right : Qt::Key_Left);
    }
    // The record shown added to the group being built in the kind's Show - Edit window.
    void addToGroup() {
        tabTo(QStringLiteral("BtnAñadirGrupo"));
        pressKey(Qt::Key_Return);
    }
    void back(int recordingWindow) {
        tabTo(QStringLiteral("BtnRegresar"));
        pressChangingWindow(Qt::Key_Return, recordingWindow);
    }
    // An arrow on a strip's tabs, which opens the window of the tab it reaches.
    void stripStep(const QString& strip, Qt::Key arrow) {
        tabToStrip(strip);
        pressKey(arrow);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    // A single link of the Add window chosen on a trip, steps records on from the one the kind's window
    // shows, and imported by the panel's title. Back in the Add window, the focus is on its first stop.
    void pickAndImport(const QString& picture, int kindWindow, int steps, const QString& title, Qt::Key key) {
        tripFrom(picture, kindWindow);
        browse(steps);
        back(7);
        EXPECT_EQ(focusName(), "LabCompositor");
        tabTo(title);
        pressKey(key);
    }
    QString kindText(int window, const char* box) {
        return ctx->registry().window(window).control<TextBox>(QLatin1String(box))->text();
    }
};

// A Recording window and what it holds while its chain is walked.
struct ChainCase {
    const char* name;
    std::function<void()> open;
    QStringList firstStops;   // the window's stops in Tab's order, from the one it opens on
    bool opensOnFirst = true; // the focus is still where the window put it when it opened
};

TEST_F(RecordingKeysTest, EveryRecordingWindowsChainGoesRoundBothWaysShowingEachStop) {
    sql("INSERT INTO Interprete (Nombre, Apellidos) VALUES ('Pau', 'Casals')");
    const QStringList linkGrids{"FlexMovimientos", "FlexOrquesta", "FlexDirectores", "FlexInterpretes"};
    const ChainCase cases[] = {
        {"Add, nothing linked", [this] { openAdd(); },
         QStringList{"LabCompositor", "ImagenCompositor", "LabObra", "ImagenObra", "FlexMovimientos",
                     "ImagenOrquesta", "FlexOrquesta", "ImagenDirector", "FlexDirectores", "ImagenInterprete",
                     "FlexInterpretes", "LabSoporte", "ImagenSoporte", "TxtNotas", "BtnGuardar"}},
        {"Add, every panel linked",
         [this] {
             importRecord(0, 2, "LabCompositor");
             importRecord(1, 1, "LabObra");
             importRecord(5, 1, "LabSoporte");
             setList(m().EnlacesAnadir.GrupoDirector, {1, 3});
             setList(m().EnlacesAnadir.GrupoOrquesta, {2});
             setList(m().EnlacesAnadir.GrupoInterprete, {1, 2, 3, 4});
             openAdd();
             takeMessages();
         },
         QStringList{"LabCompositor", "ImagenCompositor", "BtnEliImaCompositor", "LabObra", "ImagenObra",
                     "BtnEliImaObra", "FlexMovimientos", "ImagenOrquesta", "BtnEliImaOrquesta",
                     "FlexOrquesta"}},
        {"Show - Edit, browsing a Recording with movements", [this] { openShow(1); },
         QStringList{"HScroll", "BtnModificar", "BtnEliminar", "FlexMovimientos", "FlexOrquesta",
                     "FlexDirectores", "FlexInterpretes", "BtnReducirAmpliar"}},
        {"Show - Edit, modifying",
         [this] {
             openShow(1);
             tabTo(QStringLiteral("BtnModificar"));
             pressKey(Qt::Key_Return);
         },
         QStringList{"BtnModificar", "ImagenCompositor", "BtnEliImaCompositor", "ImagenObra", "BtnEliImaObra",
                     "FlexMovimientos"}},
        {"Show - Edit, reduced (kept for the window's next visits)",
         [this] {
             openShow(1);
             click("BtnReducirAmpliar");
         },
         QStringList{"HScroll"}},
        {"Select", [this] { openTabs(1, 6); }, QStringList{"BtnNueva"}},
        {"List - Print, listed",
         [this] {
             openTabs(3, 6);
             tabTo(QStringLiteral("List"));
             pressKey(Qt::Key_Home);
             pressKey(Qt::Key_Space);
             tabTo(QStringLiteral("BtnListar"));
             pressKey(Qt::Key_Return);
         },
         QStringList{"List", "BtnListar", "BtnImprimir", "HScroll", "BtnAImagen", "Tabla"}, false},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        openTabs(2, 0); // each case reaches its window from another
        c.open();
        settle();
        // A window reached puts the focus on its first stop.
        if (c.opensOnFirst) {
            EXPECT_EQ(focusName(), c.firstStops.front());
        }
        tabTo(c.firstStops.front());
        const TabChain chain = walkTabChain();
        expectTabChain(chain);
        EXPECT_EQ(chain.forward.mid(0, c.firstStops.size()), c.firstStops);
        // Every link grid, with rows or without, is one stop.
        if (shown() == 7 || shown() == 21) {
            for (const QString& grid : linkGrids)
                EXPECT_EQ(chain.forward.count(grid), 1) << grid.toStdString();
        }
        if (!strip().TabNivel1->Enabled()) {
            tabTo(QStringLiteral("BtnDeshacer"));
            pressKey(Qt::Key_Return);
        }
        takeMessages();
    }
}

// The Work's movements grid, with rows, in the Show - Edit window: Tab and Shift+Tab leave it for the next
// and the previous stops, Ctrl+Tab moves no cell, and the arrows go through its rows.
TEST_F(RecordingKeysTest, TheMovementsGridIsNoTrap) {
    openShow(1);
    settle();
    auto* grid = c<QTableWidget>("FlexMovimientos");
    ASSERT_EQ(grid->rowCount(), 2);
    tabTo(QStringLiteral("FlexMovimientos"));
    const int cell = grid->currentColumn();
    pressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), cell);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 1);
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "FlexOrquesta");
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "FlexMovimientos");
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "BtnEliminar");
}

// A group's grid: the arrows move its current row, which shows while the grid has the focus; Return and Space
// show the picture of that row's member, as a double-click on the row does.
TEST_F(RecordingKeysTest, TheLinkGridsRowsAreMovedAndChosenByKeys) {
    const QString wide = pictureFile("wide.png", 200, 100);
    sql("UPDATE Interprete SET Imagen = '" + wide + "' WHERE IdInterprete = 2");
    restart();
    QWidget* area = ctx->clientArea();
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
    openShow(1);
    settle();
    auto* grid = c<QTableWidget>("FlexInterpretes");
    ASSERT_EQ(gridColumn("FlexInterpretes").size(), 3);
    EXPECT_TRUE(showsPlaceholder("ImagenInterprete", "ImagenTontaInterprete"));
    tabTo(QStringLiteral("FlexInterpretes"));
    pressKey(Qt::Key_Down);
    ASSERT_EQ(grid->currentRow(), 1);
    // The current row, white on navy; the others as the design has them.
    const QImage shot = grid->viewport()->grab().toImage();
    const auto rowColour = [&](int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        return QColor(shot.pixel(r.right() - 2, r.center().y()));
    };
    EXPECT_EQ(rowColour(1), vbColor(Fields::CurrentRowBack));
    EXPECT_EQ(rowColour(0), vbColor(Fields::Grey));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(placeTw("ImagenInterprete"), QRectF(5925, 5010 + (1935 - 967.5) / 2, 1935, 967.5));
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(showsPlaceholder("ImagenInterprete", "ImagenTontaInterprete"));
    // Elsewhere, the row looks like the others.
    pressKey(Qt::Key_Tab);
    const QImage away = grid->viewport()->grab().toImage();
    const QRect r = grid->visualRect(grid->model()->index(2, 0));
    EXPECT_EQ(QColor(away.pixel(r.right() - 2, r.center().y())), vbColor(Fields::Grey));
}

// The Recording task by keys alone: the Recording Add window reached through the strips, each linked record
// chosen in its kind's Show - Edit window on a trip from the panel's picture and imported by the panel's
// title, the groups built in the kinds' windows, notes typed and Save pressed.
TEST_F(RecordingKeysTest, ARecordingIsPutTogetherAndSavedByKeysAlone) {
    // From the Composer's Show - Edit window: Add, then the kinds down to Recording.
    for (int function = 0; function < 2; ++function)
        stripStep(QStringLiteral("TabRegistros1"), Qt::Key_Up);
    for (int kind = 0; kind < 6; ++kind)
        stripStep(QStringLiteral("TabReg1Anadir"), Qt::Key_Down);
    ASSERT_EQ(shown(), 7);
    ASSERT_EQ(focusName(), "LabCompositor");

    // The third Composer, the second Work, the second Format.
    pickAndImport(QStringLiteral("ImagenCompositor"), 15, 2, QStringLiteral("LabCompositor"), Qt::Key_Space);
    EXPECT_EQ(text("LabCompositorApellidos"), "Purcell");
    pickAndImport(QStringLiteral("ImagenObra"), 16, 1, QStringLiteral("LabObra"), Qt::Key_Return);
    EXPECT_EQ(text("LabObraNombre"), "Dido and Aeneas");
    pickAndImport(QStringLiteral("ImagenSoporte"), 20, 1, QStringLiteral("LabSoporte"), Qt::Key_Return);
    EXPECT_EQ(text("LabSoporteDiscografica"), "EMI");

    // The groups: conductors 3 and 1, orchestra 2, performers 1 and 2.
    tripFrom(QStringLiteral("ImagenDirector"), 18);
    browse(2);
    addToGroup();
    browse(-2);
    addToGroup();
    back(7);
    EXPECT_EQ(gridColumn("FlexDirectores"), QStringList({"Carlos Kleiber", "Trevor Pinnock"}));
    tripFrom(QStringLiteral("ImagenOrquesta"), 17);
    browse(1);
    addToGroup();
    back(7);
    tripFrom(QStringLiteral("ImagenInterprete"), 19);
    addToGroup();
    browse(1);
    addToGroup();
    back(7);
    EXPECT_EQ(gridColumn("FlexInterpretes").size(), 2);

    tabTo(QStringLiteral("TxtNotas"));
    typeKeys(QStringLiteral("Live, 1987"));
    takeMessages();
    tabTo(QStringLiteral("BtnGuardar"));
    pressKey(Qt::Key_Return);
    expectOneMessage(f().MensaGrabadoBien, 64);

    EXPECT_EQ(
        scalar("SELECT IdCompositor || '|' || IdObra || '|' || IdSoporte || '|' || Notas FROM Grabacion "
               "WHERE IdGrabacion = 4"),
        "3|2|2|Live, 1987");
    EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector WHERE IdGrabacion = 4 ORDER BY rowid"),
              QStringList({"3", "1"}));
    EXPECT_EQ(column("SELECT IdOrquesta FROM RelacionOrquesta WHERE IdGrabacion = 4 ORDER BY rowid"),
              QStringList({"2"}));
    EXPECT_EQ(column("SELECT IdInterprete FROM RelacionInterprete WHERE IdGrabacion = 4 ORDER BY rowid"),
              QStringList({"1", "2"}));
}

// A stored Recording changed by keys: Modify, its Composer chosen again on a trip and its performers removed,
// Accept; the catalogue holds the change and nothing else changed.
TEST_F(RecordingKeysTest, ARecordingsLinksAreChangedAndAcceptedByKeys) {
    openShow(1);
    settle();
    ASSERT_EQ(focusName(), "HScroll");
    ASSERT_EQ(text("LabCompositorApellidos"), "Handel");
    tabTo(QStringLiteral("BtnModificar"));
    pressKey(Qt::Key_Return);
    tripFrom(QStringLiteral("ImagenCompositor"), 15);
    tabTo(QStringLiteral("HScroll"));
    pressKey(Qt::Key_End);
    const QString chosen = kindText(15, "TxtApellidos");
    ASSERT_EQ(chosen, "Purcell");
    back(21);
    EXPECT_EQ(text("LabCompositorApellidos"), chosen);
    tabTo(QStringLiteral("BtnEliImaInterprete"));
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(gridColumn("FlexInterpretes").isEmpty());
    tabTo(QStringLiteral("BtnGuardar"));
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(takeMessages().empty());
    // The window browses with the focus on its first stop: Modify, where it was, is a control of the window
    // as it was before the trip.
    EXPECT_EQ(focusName().toStdString(), "HScroll");
    // Without a trip, Modify has the focus again after Cancel.
    tabTo(QStringLiteral("BtnModificar"));
    pressKey(Qt::Key_Return);
    tabTo(QStringLiteral("BtnDeshacer"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(focusName().toStdString(), "BtnModificar");

    EXPECT_EQ(
        scalar("SELECT IdGrabacion || ':' || IdCompositor || ':' || IdObra || ':' || IdSoporte || ':' || "
               "Notas FROM Grabacion WHERE IdGrabacion = 1"),
        "1:3:1:1:First");
    const auto members = [this](const char* table, const char* key) {
        return column(QStringLiteral("SELECT IdGrabacion || '-' || %2 FROM %1 ORDER BY IdGrabacion, %2")
                          .arg(QLatin1String(table), QLatin1String(key)))
            .join(' ');
    };
    EXPECT_EQ(members("RelacionDirector", "IdDirector"), "1-1 1-3 3-2");
    EXPECT_EQ(members("RelacionOrquesta", "IdOrquesta"), "1-2");
    EXPECT_EQ(members("RelacionInterprete", "IdInterprete"), "3-2");
    EXPECT_EQ(scalar("SELECT count(*) FROM Grabacion"), "3");
    EXPECT_TRUE(strip().TabNivel1->Enabled());
}

} // namespace
