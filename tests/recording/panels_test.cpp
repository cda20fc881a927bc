// The link panels: the Work's movements and totals, pictures, a pending link whose record is gone, and the
// panels as the Show - Edit window uses them (a host of that kind, on a bare widget).
#include "recording_fixture.h"

#include "recording/group_panel.h"
#include "recording/panel_host.h"
#include "recording/single_link_panel.h"

#include "platform/units.h"

#include <functional>

namespace {

class PanelTest : public RecordingTest {
  protected:
    // Shows Work id in the Add window.
    void showWork(int id) {
        m().EnlacesAnadir.IdObra = RecordLink::to(id);
        openAdd();
    }
    QStringList movementRow(int row) {
        auto* g = c<QTableWidget>("FlexMovimientos");
        QStringList out;
        for (int col = 0; col < g->columnCount(); ++col)
            out << (g->item(row, col) ? g->item(row, col)->text() : QString());
        return out;
    }
};

TEST_F(PanelTest, TheWorkShowsItsMovementsAndTotal) {
    showWork(1);
    EXPECT_EQ(text("LabObraNombre"), "Messiah");
    EXPECT_EQ(text("LabObraTonalidad"), "D major");
    EXPECT_EQ(text("LabObraCatalogo"), "HWV");
    EXPECT_EQ(text("LabObraFecha1"), "1741");
    EXPECT_EQ(text("LabObraFecha2"), ""); // 0
    EXPECT_EQ(text("LabObraSubtitulo"), "An oratorio");
    EXPECT_EQ(c("LabObraSubtitulo")->toolTip(), ""); // the Add window sets no tool tips
    auto* g = c<QTableWidget>("FlexMovimientos");
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->columnCount(), 4);
    EXPECT_EQ(movementRow(0), (QStringList{"Overture", "0", "2", "5"}));
    EXPECT_EQ(movementRow(1), (QStringList{"Comfort ye", "1", "0", "0"}));
    EXPECT_EQ(g->columnWidth(0) * 15, 3675);
    EXPECT_EQ(text("LabObraTotal"), "01:02:05");
    EXPECT_EQ(text("LabObraNumeroMovimientos"), "2");
    EXPECT_EQ(placeTw("ImagenObra").topLeft(), QPointF(2640, 390));

    // Without movements: empty grid, total and count.
    showWork(2);
    EXPECT_EQ(c<QTableWidget>("FlexMovimientos")->rowCount(), 0);
    EXPECT_EQ(c<QTableWidget>("FlexMovimientos")->columnCount(), 0);
    EXPECT_EQ(text("LabObraTotal"), "");
    EXPECT_EQ(text("LabObraNumeroMovimientos"), "");
}

TEST_F(PanelTest, MovementTextsAsTheWorkWindowsNeverWriteThem) {
    struct Case {
        const char* names;
        const char* times;
        const char* total;
        const char* count;
        QList<QStringList> rows;
        const char* totalText;
        const char* countText;
    };
    const std::vector<Case> cases = {
        // Three names, two durations: the third row's times stay empty; text after the last "#" adds no row.
        {"A#B#C#tail",
         " 59# 60#",
         "59",
         "12",
         {{"A", "0", "0", "59"}, {"B", "0", "1", "0"}, {"C", "", "", ""}},
         "00:00:59",
         "12"},
        // A duration beyond the last row overwrites the last row's times; two "#" give an empty name.
        {"A##",
         " 1# 2# 360000#",
         "360000",
         "2",
         {{"A", "0", "0", "1"}, {"", "100", "0", "0"}},
         "100:00:00",
         "2"},
        // An empty list and texts that are not numbers.
        {"", "", "x", "x", {}, "", ""},
        {"A#", "9x#", "", "", {{"A", "0", "1", "30"}}, "00:00:00", ""},
        // Totals another program wrote past what a whole number holds: brought within it.
        {"A#", " 1#", "1e300", "1", {{"A", "0", "0", "1"}}, "2562047788015215:30:07", "1"},
        {"A#", " 1#", "-1e300", "1", {{"A", "0", "0", "1"}}, "00:00:00", "1"},
    };
    for (const Case& k : cases) {
        sql(QStringLiteral(
                "UPDATE Obra SET Movimientos = '%1', TiempoMovimientos = '%2', TiempoTotal = '%3', "
                "NumeroMovimientos = '%4' WHERE Id = 2")
                .arg(k.names, k.times, k.total, k.count));
        showWork(2);
        auto* g = c<QTableWidget>("FlexMovimientos");
        ASSERT_EQ(g->rowCount(), k.rows.size()) << k.names;
        for (int r = 0; r < k.rows.size(); ++r)
            EXPECT_EQ(movementRow(r), k.rows[r]) << k.names;
        EXPECT_EQ(text("LabObraTotal"), k.totalText) << k.names;
        EXPECT_EQ(text("LabObraNumeroMovimientos"), k.countText) << k.names;
    }
}

TEST_F(PanelTest, PicturesAreFittedAndCentredOrReplacedByThePlaceholder) {
    const QString tall = pictureFile("tall.png", 50, 100);
    sql("UPDATE Compositor SET Imagen = '" + tall + "' WHERE Id = 1");
    sql("UPDATE Soporte SET Imagen = 'no such file.png' WHERE Id = 1");
    restart();
    importRecord(0, 1, "LabCompositor");
    EXPECT_EQ(placeTw("ImagenCompositor"), QRectF(495 + (1935 - 967.5) / 2, 390, 967.5, 1935));
    EXPECT_FALSE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    importRecord(5, 1, "LabSoporte");
    EXPECT_EQ(placeTw("ImagenSoporte"), QRectF(8070, 3810, 1935, 1935));
    EXPECT_TRUE(showsPlaceholder("ImagenSoporte", "ImagenTontaSoporte"));
    EXPECT_TRUE(c("ImagenSoporte")->isVisible());
    EXPECT_EQ(text("LabSoporteDiscografica"), "DG");
    EXPECT_EQ(text("LabSoporteNumeroColeccion"), "A1");
    EXPECT_EQ(text("LabSoporteEmplazamiento"), "Shelf 3");
    // Remove puts the placeholder back in the box.
    click("BtnEliImaCompositor");
    EXPECT_EQ(placeTw("ImagenCompositor"), QRectF(495, 390, 1935, 1935));
    EXPECT_TRUE(showsPlaceholder("ImagenCompositor", "ImagenTontaCompositor"));
    EXPECT_EQ(text("LabCompositorNombre"), "");
}

// A name too long for its place shows its beginning, and the whole of it under the mouse.
TEST_F(PanelTest, LongNamesShowTheirBeginningAndTheirWholeTextAsToolTip) {
    const QString collection = QStringLiteral("Great Recordings of the Century");
    const QString orchestra = QStringLiteral("Orchestra of the Age of Enlightenment and Friends");
    sql("UPDATE Soporte SET Coleccion = '" + collection + "' WHERE Id = 1");
    sql("UPDATE Orquesta SET Nombre = '" + orchestra + "' WHERE rowid = 1");
    restart();
    setList(m().EnlacesAnadir.GrupoOrquesta, {1, 3});
    importRecord(5, 1, "LabSoporte");
    auto* label = c<QLabel>("LabSoporteColeccion");
    EXPECT_EQ(label->text(), collection);
    // Wider than its one line: the name shows from its start at the left edge, cut at the right one, as
    // a label aligned to the left shows it; centred, it lost its first letters.
    QLabel reference(collection);
    reference.setFont(label->font());
    reference.setPalette(label->palette());
    reference.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    reference.resize(label->size());
    EXPECT_EQ(label->grab().toImage().convertToFormat(QImage::Format_RGB32),
              reference.grab().toImage().convertToFormat(QImage::Format_RGB32));

    click("LabOrquesta");
    EXPECT_EQ(gridColumn("FlexOrquesta"), (QStringList{orchestra, "The English Concert"}));
    auto* grid = c<QTableWidget>("FlexOrquesta");
    EXPECT_EQ(grid->item(0, 0)->toolTip(), orchestra);
    EXPECT_EQ(grid->item(1, 0)->toolTip(), "The English Concert");
}

// The panels' grids: rows that fit show whole, without a scroll bar; more rows than fit scroll, the last
// one reachable whole, and never a bar across.
TEST_F(PanelTest, GridRowsThatFitShowWholeWithoutAScrollBar) {
    sql("INSERT INTO Director (Nombre, Apellidos) VALUES ('Nikolaus', 'Harnoncourt'), ('William', "
        "'Christie'), "
        "('Ton', 'Koopman')");
    sql("INSERT INTO Orquesta (OrqGrpCor, Nombre) VALUES ('1', 'Wiener Philharmoniker'), ('2', 'Les Arts "
        "Florissants'), ('3', 'Tallis Scholars')");
    sql("INSERT INTO Interprete (Nombre, Apellidos, Instrumento) VALUES ('Jordi', 'Savall', 'Viol'), "
        "('Andreas', 'Staier', 'Harpsichord'), ('Gustav', 'Leonhardt', 'Organ')");
    restart();
    struct Case {
        const char* grid;
        int fits; // rows of the grid's height
        std::function<void(int rows)> fill;
    };
    const auto group = [this](auto& list, const QString& title) -> std::function<void(int)> {
        return [this, &list, title](int rows) {
            std::vector<int> ids;
            for (int id = 1; id <= rows; ++id)
                ids.push_back(id);
            setList(list, ids);
            openAdd();
            click(title);
        };
    };
    const Case cases[] = {
        {"FlexMovimientos", 3,
         [this](int rows) {
             QString names, times;
             for (int i = 1; i <= rows; ++i) {
                 names += QStringLiteral("Movement %1#").arg(i);
                 times += QStringLiteral(" %1#").arg(60 * i);
             }
             sql(QStringLiteral("UPDATE Obra SET Movimientos = '%1', TiempoMovimientos = '%2' WHERE Id = 2")
                     .arg(names, times));
             showWork(2);
         }},
        {"FlexOrquesta", 2, group(m().EnlacesAnadir.GrupoOrquesta, "LabOrquesta")},
        {"FlexDirectores", 2, group(m().EnlacesAnadir.GrupoDirector, "LabDirector")},
        {"FlexInterpretes", 3, group(m().EnlacesAnadir.GrupoInterprete, "LabInterprete")},
    };
    for (const Case& k : cases) {
        for (const int rows : {1, k.fits, k.fits + 1, 6}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 rows").arg(k.grid).arg(rows).toStdString());
            k.fill(rows);
            auto* g = c<QTableWidget>(k.grid);
            ASSERT_EQ(g->rowCount(), rows);
            QApplication::processEvents();
            const bool scrolls = rows > k.fits;
            EXPECT_EQ(g->verticalScrollBar()->isVisible(), scrolls);
            EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
            // A row with its grid line, inside the viewport.
            const auto whole = [g](int row) {
                const int top = g->rowViewportPosition(row);
                return top >= 0 && top + g->rowHeight(row) <= g->viewport()->height();
            };
            for (int row = 0; row < std::min(rows, k.fits); ++row)
                EXPECT_TRUE(whole(row)) << row;
            if (scrolls) {
                EXPECT_FALSE(whole(rows - 1));
                g->scrollToBottom();
                EXPECT_TRUE(whole(rows - 1));
            }
        }
    }
}

TEST_F(PanelTest, AnEmptyTableImportsNothing) {
    sql("DELETE FROM Compositor");
    restart();
    openAdd();
    click("LabCompositor");
    EXPECT_EQ(m().EnlacesAnadir.IdCompositor, RecordLink::none());
    EXPECT_FALSE(visible("BtnEliImaCompositor"));
    EXPECT_EQ(text("LabCompositorApellidos"), "");
}

TEST_F(PanelTest, APendingLinkWhoseRecordIsGoneIsDropped) {
    importRecord(0, 2, "LabCompositor");
    importRecord(1, 1, "LabObra");
    importRecord(5, 2, "LabSoporte");
    state(Kinds::Compositor).Posicion = 3;
    // Removed in their kinds' windows meanwhile.
    sql("DELETE FROM Compositor WHERE Id = 2");
    sql("DELETE FROM Soporte WHERE Id = 2");
    openAdd();
    EXPECT_EQ(m().EnlacesAnadir.IdCompositor, RecordLink::none());
    EXPECT_EQ(m().EnlacesAnadir.IdSoporte, RecordLink::none());
    EXPECT_EQ(m().EnlacesAnadir.IdObra, 1);
    EXPECT_EQ(text("LabCompositorApellidos"), "");
    EXPECT_FALSE(visible("BtnEliImaCompositor"));
    EXPECT_EQ(text("LabSoporteDiscografica"), "");
    EXPECT_EQ(backColour("LabSoporte"), 0xFFFFFFu);
    EXPECT_EQ(text("LabObraNombre"), "Messiah");
    // The data controls are back on their whole tables at the saved positions.
    DataControl& composers = f().Data(Kinds::Compositor);
    EXPECT_EQ(composers.RecordSource(), "SELECT * FROM Compositor");
    EXPECT_EQ(composers.RecordCount(), 2);
    EXPECT_EQ(composers.AbsolutePosition(), 1);
    EXPECT_EQ(f().Data(Kinds::Soporte).RecordSource(), "SELECT * FROM Soporte");
    // The Recording cannot be saved with the Format that is gone.
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "IDENTIFIER must be Introduced.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Grabacion"), "0");
}

// The Show - Edit window's side of the panels.
class ShowSideHost : public PanelHost {
  public:
    bool isAddWindow() const override { return false; }
    bool Bloqueado() const override { return browsing; }
    bool acceptEnabled() const override { return editing; }
    QString& DialogoImagen() override { return fileName; }
    bool browsing = false;
    bool editing = false;
    QString fileName;
};

class ShowSidePanelTest : public RecordingTest {
  protected:
    void SetUp() override {
        RecordingTest::SetUp();
        sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte) VALUES (2, 1, 1)");
        sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (1, 3), (1, 1)");
        restart();
        root = std::make_unique<QWidget>();
        composerPanel = std::make_unique<SingleLinkPanel>(*ctx, host, SinglePanels::composer());
        formatPanel = std::make_unique<SingleLinkPanel>(*ctx, host, SinglePanels::format());
        conductorsPanel = std::make_unique<GroupPanel>(*ctx, host, GroupPanels::conductors());
        composer().build(root.get());
        format().build(root.get());
        conductors().build(root.get());
        Module1& mod = m();
        mod.EnlacesMostrar.IdCompositor = mod.EnlacesMostrar.IdSoporte = RecordLink::asStored();
        mod.EnlacesMostrar.GrupoDirector[0].link = RecordLink::asStored();
        // As the Show - Edit window's load points the relation control at the Recording's rows.
        DataControl& rel = f().Data(Kinds::RelacionDirector);
        rel.setRecordSource("SELECT * FROM RelacionDirector WHERE  IdGrabacion=1");
        rel.Refresh();
        rel.MoveLast();
    }
    ShowSideHost host;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<SingleLinkPanel> composerPanel, formatPanel;
    std::unique_ptr<GroupPanel> conductorsPanel;
    SingleLinkPanel& composer() { return *composerPanel; }
    SingleLinkPanel& format() { return *formatPanel; }
    GroupPanel& conductors() { return *conductorsPanel; }
};

TEST_F(ShowSidePanelTest, BrowsingTheTitlesDoNothing) {
    host.browsing = true;
    composer().LabClick();
    conductors().LabClick();
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, RecordLink::asStored());
    EXPECT_EQ(composer().values[1]->text(), "");
    EXPECT_EQ(conductors().grid->rowCount(), 0);
}

TEST_F(ShowSidePanelTest, TheStoredLinksAreShownAndTheListRewritten) {
    composer().LabClick();
    format().LabClick();
    conductors().LabClick();
    EXPECT_EQ(composer().values[1]->text(), "Handel");
    EXPECT_EQ(composer().values[1]->toolTip(), "Handel");
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, 2);
    EXPECT_FALSE(composer().remove->isVisibleTo(root.get())); // links not being edited
    EXPECT_EQ(Fields::backColor(format().title), vbColor(Fields::LightGrey));
    EXPECT_EQ(f().Data(Kinds::Compositor).RecordSource(), "SELECT * FROM Compositor");
    // Members in the table's order, and the list as the grid shows it.
    EXPECT_EQ(conductors().grid->rowCount(), 2);
    EXPECT_EQ(conductors().grid->item(0, 0)->text(), "Carlos Kleiber");
    const auto& list = m().EnlacesMostrar.GrupoDirector;
    EXPECT_EQ(list[0].link, 1);
    EXPECT_EQ(list[1].link, 3);
    EXPECT_EQ(list[1].text, "Trevor Pinnock");
    EXPECT_EQ(list[2].link, RecordLink::none());
    EXPECT_EQ(list[10].link, RecordLink::none());
    EXPECT_EQ(f().Data(Kinds::Director).RecordSource(), "SELECT * FROM Director");
}

TEST_F(ShowSidePanelTest, WhileEditingRemoveAndTheTitleBringTheStoredLinkBack) {
    host.editing = true;
    composer().LabClick();
    EXPECT_TRUE(composer().remove->isVisibleTo(root.get()));
    composer().BtnEliIma_Click();
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, RecordLink::asStored());
    EXPECT_EQ(composer().values[1]->text(), "");
    composer().LabClick();
    EXPECT_EQ(composer().values[1]->text(), "Handel");

    // A link to a record removed meanwhile leaves the panel as it was; Remove stays offered.
    m().EnlacesMostrar.IdCompositor = RecordLink::to(9);
    composer().remove->hide();
    composer().LabClick();
    EXPECT_EQ(composer().values[1]->text(), "Handel");
    EXPECT_EQ(m().EnlacesMostrar.IdCompositor, 9);
    EXPECT_TRUE(composer().remove->isVisibleTo(root.get()));

    format().LabClick();
    format().BtnEliIma_Click();
    EXPECT_EQ(Fields::backColor(format().title), vbColor(Fields::White));

    conductors().LabClick();
    EXPECT_TRUE(conductors().remove->isVisibleTo(root.get()));
    conductors().BtnEliIma_Click();
    for (const LinkSlot& slot : m().EnlacesMostrar.GrupoDirector)
        EXPECT_EQ(slot.link, RecordLink::none());
}

} // namespace
