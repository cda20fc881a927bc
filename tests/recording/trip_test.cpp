// The trips from the Add Recording window to a kind's Show - Edit window and back with its Back button,
// for a single link and for a group.
#include "recording_fixture.h"

namespace {

class RecordingTripTest : public RecordingTest {};

TEST_F(RecordingTripTest, ASingleLinkIsPickedInItsKindsWindow) {
    importRecord(0, 1, "LabCompositor");
    doubleClick("ImagenCompositor");
    // The Composer's Show - Edit window, on all its records, with its Back button in sight.
    EXPECT_EQ(shown(), 15);
    EXPECT_TRUE(m().VieneDeAnadirGrabacion);
    EXPECT_EQ(strip().SolapaRegistros1, 0);
    EXPECT_EQ(strip().TabRegistros1->Tab(), 2);
    EXPECT_EQ(f().Data(Kinds::Compositor).RecordSource(), "SELECT * FROM Compositor");
    EXPECT_EQ(f().Data(Kinds::Compositor).RecordCount(), 3);
    EXPECT_EQ(c("BtnRegresar")->geometry().left() * 15, 3390);
    c<QScrollBar>("HScroll")->setValue(3);
    click("BtnRegresar");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(shown(), 7);
    EXPECT_EQ(strip().SolapaRegistros1, 6);
    EXPECT_EQ(strip().TabRegistros1->Tab(), 0);
    EXPECT_FALSE(m().VieneDeAnadirGrabacion);
    // The load shows the link kept; the title imports the record picked.
    EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
    click("LabCompositor");
    EXPECT_EQ(text("LabCompositorApellidos"), "Purcell");
    EXPECT_EQ(text("LabCompositorFecha1"), "1659");
    EXPECT_EQ(m().EnlacesAnadir.IdCompositor, 3);
}

TEST_F(RecordingTripTest, AGroupIsBuiltInItsKindsWindow) {
    openAdd();
    doubleClick("ImagenDirector");
    EXPECT_EQ(shown(), 18);
    EXPECT_EQ(strip().SolapaRegistros1, 3);
    c<QScrollBar>("HScroll")->setValue(3);
    click("BtnAñadirGrupo");
    c<QScrollBar>("HScroll")->setValue(1);
    click("BtnAñadirGrupo");
    EXPECT_EQ(m().EnlacesAnadir.GrupoDirector[0].link, 3);
    click("BtnRegresar");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(shown(), 7);
    // The grid shows the members in the table's order; the list keeps the order they were added in.
    EXPECT_EQ(gridColumn("FlexDirectores"), (QStringList{"Carlos Kleiber", "Trevor Pinnock"}));
    EXPECT_EQ(c<QTableWidget>("FlexDirectores")->columnCount(), 2);
    EXPECT_TRUE(c<QTableWidget>("FlexDirectores")->isColumnHidden(1));
    EXPECT_TRUE(visible("BtnEliImaDirector"));
    EXPECT_EQ(f().Data(Kinds::Director).RecordSource(), "SELECT * FROM Director");

    // The group goes on growing on another trip; Save keeps the order of the list.
    doubleClick("ImagenDirector");
    EXPECT_EQ(shown(), 18);
    EXPECT_EQ(c<QTableWidget>("MSFlexGrid1")->rowCount(), 2);
    c<QScrollBar>("HScroll")->setValue(2);
    click("BtnAñadirGrupo");
    click("BtnRegresar");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(c<QTableWidget>("FlexDirectores")->rowCount(), 3);
    importRecord(5, 1, "LabSoporte");
    click("BtnGuardar");
    EXPECT_EQ(column("SELECT IdDirector FROM RelacionDirector ORDER BY rowid"), (QStringList{"3", "1", "2"}));
}

TEST_F(RecordingTripTest, TheOtherPanelsLeadToTheirKinds) {
    const std::vector<std::pair<const char*, int>> pictures = {
        {"ImagenCompositor", 15}, {"ImagenObra", 16},       {"ImagenOrquesta", 17},
        {"ImagenDirector", 18},   {"ImagenInterprete", 19}, {"ImagenSoporte", 20}};
    for (const auto& [picture, window] : pictures) {
        openAdd();
        doubleClick(picture);
        EXPECT_EQ(shown(), window) << picture;
        EXPECT_TRUE(visible("BtnRegresar")) << picture;
        click("BtnRegresar");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(shown(), 7) << picture;
    }
}

TEST_F(RecordingTripTest, ARowsDoubleClickShowsThatMembersPicture) {
    const QString wide = pictureFile("wide.png", 200, 100);
    sql("UPDATE Interprete SET Imagen = '" + wide + "' WHERE IdInterprete = 2");
    sql("UPDATE Interprete SET Imagen = 'missing.png' WHERE IdInterprete = 3");
    restart();
    setList(m().EnlacesAnadir.GrupoInterprete, {1, 2, 3});
    openAdd();
    // The first member has no picture: the placeholder fills the box.
    EXPECT_TRUE(showsPlaceholder("ImagenInterprete", "ImagenTontaInterprete"));
    EXPECT_EQ(placeTw("ImagenInterprete"), QRectF(5925, 5010, 1935, 1935));
    doubleClickRow("FlexInterpretes", 1);
    // Fitted to 1935 wide and centred in the box.
    EXPECT_EQ(placeTw("ImagenInterprete"), QRectF(5925, 5010 + (1935 - 967.5) / 2, 1935, 967.5));
    EXPECT_EQ(add().DialogoImagen(), wide);
    doubleClickRow("FlexInterpretes", 2);
    EXPECT_TRUE(showsPlaceholder("ImagenInterprete", "ImagenTontaInterprete"));
    EXPECT_EQ(add().DialogoImagen(), "");
    // The grid keeps the stored path.
    EXPECT_EQ(gridColumn("FlexInterpretes", 1).at(2), "missing.png");
    EXPECT_EQ(m().EnlacesAnadir.GrupoInterprete[2].link, 3);
}

} // namespace
