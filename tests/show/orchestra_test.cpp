/*
 * Checks how an orchestra record's single name is spread over three boxes, one for each type, and
 * gathered back into one name and one type on Accept. The fixture seeds four records and restarts,
 * and each test then opens window 17 and reads the boxes' texts, tips and colours through small
 * helpers. On the way in, the stored type picks the box; on the way out, the box that holds the
 * name decides the type. The last test narrows the selection before opening, so that one removal
 * empties it.
 */
#include "show_fixture.h"
#include "windows/show/orchestra_show_steps.h"

namespace {

class OrchestraTest : public ShowTest {
  protected:
    void SetUp() override {
        ShowTest::SetUp();
        // Types 1, 2 and 3 belong to the orchestra, group and choir boxes, while 7 matches none of
        // them. A Fecha of 0 stands for no year.
        sql("INSERT INTO Orquesta (OrqGrpCor, Nombre, Genero, Fecha) VALUES ('1', 'Berliner Philharmoniker', "
            "'Symphonic', 1882), ('2', 'Il Giardino Armonico', 'Baroque', 0), ('3', 'Monteverdi Choir', '', "
            "1964), "
            "('7', 'Unknown Type', '', 0)");
        restart();
    }
    // The order is orchestra, group, choir, the same in tips() and colours(), so a position means
    // the same box in all three lists.
    QStringList names() {
        return {text(17, "TxtNombreOrquesta"), text(17, "TxtNombreGrupo"), text(17, "TxtNombreCoro")};
    }
    QStringList tips() {
        return {box(17, "TxtNombreOrquesta")->toolTip(), box(17, "TxtNombreGrupo")->toolTip(),
                box(17, "TxtNombreCoro")->toolTip()};
    }
    QList<QColor> colours() {
        return {back(17, "TxtNombreOrquesta"), back(17, "TxtNombreGrupo"), back(17, "TxtNombreCoro")};
    }
    const QColor grey{0xE0, 0xE0, 0xE0};
};

TEST_F(OrchestraTest, TheNameShowsInTheBoxOfItsType) {
    open(17);
    EXPECT_EQ(names(), QStringList({"Berliner Philharmoniker", "", ""}));
    scrollTo(17, 2);
    EXPECT_EQ(names(), QStringList({"", "Il Giardino Armonico", ""}));
    EXPECT_EQ(tips(), QStringList({"", "Il Giardino Armonico", ""}));
    EXPECT_EQ(colours(), QList<QColor>({grey, grey, grey}));
    EXPECT_EQ(text(17, "LabNombre"), "Il Giardino Armonico");
    // The stored 0 is shown as an empty box, not as a digit.
    EXPECT_EQ(text(17, "TxtFecha"), "");
    EXPECT_EQ(box(17, "TxtGenero")->toolTip(), "Baroque");
    scrollTo(17, 3);
    EXPECT_EQ(names(), QStringList({"", "", "Monteverdi Choir"}));
    // A type this program never writes is shown as an orchestra, not with the previous name.
    scrollTo(17, 4);
    EXPECT_EQ(names(), QStringList({"Unknown Type", "", ""}));
    EXPECT_EQ(text(17, "LabNombre"), "Unknown Type");
}

TEST_F(OrchestraTest, OnlyOneNameBoxCanHoldAName) {
    open(17);
    auto& w = static_cast<ShowWindow&>(window(17));
    ASSERT_NE(w.orchestra(), nullptr);
    click(17, "BtnModificar");
    // The orchestra box still holds a name, so the key typed here must leave no trace.
    QTest::keyClicks(box(17, "TxtNombreCoro"), "x");
    EXPECT_EQ(names(), QStringList({"Berliner Philharmoniker", "", ""}));
    // Emptying the box in use: all white, the others ask for the identifier, no display name.
    retype(17, "TxtNombreOrquesta", "");
    EXPECT_EQ(colours(), QList<QColor>({Qt::white, Qt::white, Qt::white}));
    EXPECT_EQ(tips(), QStringList({"", "Identifier", "Identifier"}));
    EXPECT_EQ(text(17, "LabNombre"), "");
    // The blanks at both ends are deliberate: they must reach the label and the database
    // untrimmed.
    QTest::keyClicks(box(17, "TxtNombreGrupo"), " Berliner Barock ");
    EXPECT_EQ(colours(), QList<QColor>({grey, grey, grey}));
    EXPECT_EQ(text(17, "LabNombre"), " Berliner Barock ");
    QTest::keyClicks(box(17, "TxtNombreOrquesta"), "y");
    EXPECT_EQ(text(17, "TxtNombreOrquesta"), "");
    click(17, "BtnGuardar");
    EXPECT_TRUE(platform.messages.empty());
    // The record began as type 1; its name now sits in the group box, so Accept rewrites the type
    // as 2 along with the name.
    EXPECT_EQ(scalar("SELECT OrqGrpCor || '|' || Nombre FROM Orquesta WHERE IdOrquesta = 1"),
              "2| Berliner Barock ");
    EXPECT_EQ(names(), QStringList({"", " Berliner Barock ", ""}));
    EXPECT_EQ(w.number(), 17);
}

TEST_F(OrchestraTest, ThreeBlankNameBoxesAreRefusedAndKeepTheirBlanks) {
    open(17);
    click(17, "BtnModificar");
    // Three blanks are text to the box but no name to Accept, which refuses them and leaves the
    // edit open.
    retype(17, "TxtNombreOrquesta", "   ");
    click(17, "BtnGuardar");
    EXPECT_EQ(platform.lastText(), "IDENTIFIER must be Introduced.");
    EXPECT_EQ(text(17, "TxtNombreOrquesta"), "   ");
    EXPECT_TRUE(ownEnabled(17, "BtnGuardar"));
    // A choir with an empty year.
    retype(17, "TxtNombreOrquesta", "");
    QTest::keyClicks(box(17, "TxtNombreCoro"), "Coro");
    retype(17, "TxtFecha", "");
    click(17, "BtnGuardar");
    // The emptied year goes back to 0, and the name typed in the choir box gives type 3.
    EXPECT_EQ(scalar("SELECT OrqGrpCor || '|' || Nombre || '|' || Fecha FROM Orquesta WHERE IdOrquesta = 1"),
              "3|Coro|0");
}

TEST_F(OrchestraTest, RemovingTheLastRecordKeepsTheNameBoxesLook) {
    DataControl& d = data(17);
    d.setRecordSource("SELECT * FROM Orquesta WHERE IdOrquesta = 2");
    d.Refresh();
    open(17);
    click(17, "BtnEliminar");
    click(17, "BtnGuardar");
    EXPECT_EQ(names(), QStringList({"", "", ""}));
    EXPECT_EQ(colours(), QList<QColor>({grey, grey, grey}));
    // The label keeps the removed record's name although the name boxes and the order box are
    // cleared.
    EXPECT_EQ(text(17, "LabNombre"), "Il Giardino Armonico");
    EXPECT_EQ(text(17, "TxtOrden"), "");
}

} // namespace
