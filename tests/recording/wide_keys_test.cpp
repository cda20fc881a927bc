// Keys past 2^31 and 2^53, as files made by other tools may hold them: linked, stored, shown, edited and
// selected through the Recording windows with every digit kept (keys of 2^53 and 2^53 + 1 are one number
// to a double).
#include "recording_select_fixture.h"

namespace {

const QString Above31 = QStringLiteral("2147483648");
const QString TwoTo53 = QStringLiteral("9007199254740992");
const QString TwoTo53Plus1 = QStringLiteral("9007199254740993");

class WideKeysTest : public RecordingTest {
  protected:
    // Composer 4 Zelenka (key 2^31), Format 3 Supraphon (2^53 + 1), Performers 4 Prohaska (2^53) and 5 Kozena
    // (2^53 + 1), and a Recording whose key 2^53 + 2 makes the next one 2^53 + 3.
    void SetUp() override {
        RecordingTest::SetUp();
        sql("INSERT INTO Compositor (Id, Nombre, Apellidos) VALUES (" + Above31 +
            ", 'Jan Dismas', 'Zelenka')");
        sql("INSERT INTO Soporte (Id, Discografica, NumeroCatalogo) VALUES (" + TwoTo53Plus1 +
            ", 'Supraphon', 'SU 4012')");
        sql("INSERT INTO Interprete (IdInterprete, Nombre, Apellidos, Instrumento) VALUES (" + TwoTo53 +
            ", 'Anna', 'Prohaska', 'Soprano'), (" + TwoTo53Plus1 + ", 'Magdalena', 'Kozena', 'Mezzo')");
        sql("INSERT INTO Grabacion (IdGrabacion, IdCompositor, IdObra, IdSoporte) VALUES (9007199254740994, "
            "-1, "
            "-1, 1)");
        restart();
    }
    QStringList rows(const QString& select) { return column(select); }
};

TEST_F(WideKeysTest, RecordsWithWideKeysAreLinkedStoredShownAndAcceptedAsTheyAre) {
    importRecord(0, 4, "LabCompositor");
    EXPECT_EQ(text("LabCompositorApellidos"), "Zelenka");
    EXPECT_EQ(m().EnlacesAnadir.IdCompositor, 2147483648);
    importRecord(5, 3, "LabSoporte");
    EXPECT_EQ(text("LabSoporteDiscografica"), "Supraphon");
    EXPECT_EQ(linkShown(m().EnlacesAnadir.IdSoporte), TwoTo53Plus1);
    // Both performers go into the group: to a double they are the same performer.
    doubleClick("ImagenInterprete");
    ASSERT_EQ(shown(), 19);
    c<QScrollBar>("HScroll")->setValue(4);
    click("BtnAñadirGrupo");
    c<QScrollBar>("HScroll")->setValue(5);
    click("BtnAñadirGrupo");
    EXPECT_EQ(c<QTableWidget>("MSFlexGrid1")->rowCount(), 2);
    click("BtnRegresar");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(shown(), 7);
    EXPECT_EQ(gridColumn("FlexInterpretes"),
              (QStringList{"Anna Prohaska, Soprano", "Magdalena Kozena, Mezzo"}));

    takeMessages();
    click("BtnGuardar");
    expectOneMessage("Record SAVED correctly.", 64);
    const QStringList stored = {"9007199254740994:-1:-1:1",
                                "9007199254740995:" + Above31 + ":-1:" + TwoTo53Plus1};
    const auto recordings = [this] {
        return rows("SELECT IdGrabacion || ':' || IdCompositor || ':' || IdObra || ':' || IdSoporte FROM "
                    "Grabacion ORDER BY rowid");
    };
    const auto performers = [this] {
        return rows("SELECT IdGrabacion || '-' || IdInterprete FROM RelacionInterprete ORDER BY rowid");
    };
    EXPECT_EQ(recordings(), stored);
    EXPECT_EQ(performers(), (QStringList{"9007199254740995-" + TwoTo53, "9007199254740995-" + TwoTo53Plus1}));

    // The Show - Edit window shows the new Recording with its links, and an Accept writes them again.
    state(Kinds::Grabacion).Posicion = 2;
    openTabs(2, 6);
    EXPECT_EQ(text("TxtOrden"), "2");
    EXPECT_EQ(text("LabCompositorApellidos"), "Zelenka");
    EXPECT_EQ(text("LabSoporteDiscografica"), "Supraphon");
    EXPECT_EQ(gridColumn("FlexInterpretes"),
              (QStringList{"Anna Prohaska, Soprano", "Magdalena Kozena, Mezzo"}));
    click("BtnModificar");
    click("BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(recordings(), stored);
    EXPECT_EQ(performers(), (QStringList{"9007199254740995-" + TwoTo53, "9007199254740995-" + TwoTo53Plus1}));
    EXPECT_EQ(text("LabCompositorApellidos"), "Zelenka");
    EXPECT_EQ(text("TxtOrden"), "2");
}

// The Recording selection turns the records found into id lists with every digit of their keys.
class WideKeysSelectTest : public RecordingSelectTest {
  protected:
    // Composers Biber (2^53) and Zelenka (2^53 + 1); Performers Prohaska (2^53) and Kozena (2^53 + 1);
    // Recordings 2^53 (Biber, Prohaska) and 2^53 + 1 (Zelenka, Kozena).
    void SetUp() override {
        RecordingSelectTest::SetUp();
        sql("INSERT INTO Compositor (Id, Apellidos) VALUES (" + TwoTo53 + ", 'Biber'), (" + TwoTo53Plus1 +
            ", 'Zelenka')");
        sql("INSERT INTO Interprete (IdInterprete, Apellidos) VALUES (" + TwoTo53 + ", 'Prohaska'), (" +
            TwoTo53Plus1 + ", 'Kozena')");
        sql("INSERT INTO Grabacion (IdGrabacion, IdCompositor, IdObra, IdSoporte) VALUES (" + TwoTo53 + ", " +
            TwoTo53 + ", -1, 1), (" + TwoTo53Plus1 + ", " + TwoTo53Plus1 + ", -1, 2)");
        sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) VALUES (" + TwoTo53 + ", " + TwoTo53 +
            "), (" + TwoTo53Plus1 + ", " + TwoTo53Plus1 + ")");
        restart();
    }
};

TEST_F(WideKeysSelectTest, RecordingsAreFoundByTheKeysOfTheirLinks) {
    struct Case {
        QString field, value;
        QStringList found;
    };
    const Case cases[] = {
        {"COM Surname", "Zelenka", {TwoTo53Plus1}},
        {"COM Surname", "Biber", {TwoTo53}},
        {"PER Surname", "Kozena", {TwoTo53Plus1}},
        {"PER Surname", "Prohaska", {TwoTo53}},
    };
    openSelect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        addFilter("New", c.field, "Same as", c.value);
        press("BtnAceptar");
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ(found(), c.found);
    }
}

} // namespace
