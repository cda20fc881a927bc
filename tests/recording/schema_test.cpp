// The indexes of the Recording's link columns: a new catalogue has them; one made before them still opens
// and saves Recordings, and is not changed behind the user's back.
#include "recording_fixture.h"

namespace {

class RecordingIndexTest : public RecordingTest {
  protected:
    QStringList indexes() {
        return column(
            "SELECT tbl_name || '.' || (SELECT name FROM pragma_index_info(m.name)) FROM sqlite_master m "
            "WHERE type = 'index' AND sql IS NOT NULL ORDER BY 1");
    }
};

TEST_F(RecordingIndexTest, ANewCatalogueIndexesTheLinkColumns) {
    EXPECT_EQ(indexes(), (QStringList{"Grabacion.IdCompositor", "Grabacion.IdObra", "Grabacion.IdSoporte",
                                      "RelacionDirector.IdDirector", "RelacionDirector.IdGrabacion",
                                      "RelacionInterprete.IdGrabacion", "RelacionInterprete.IdInterprete",
                                      "RelacionOrquesta.IdGrabacion", "RelacionOrquesta.IdOrquesta"}));
    // Whole numbers in binary order: the stock shell and the program order them alike.
    EXPECT_EQ(column("SELECT DISTINCT x.coll || ' ' || upper(c.type) FROM sqlite_master m, "
                     "pragma_index_xinfo(m.name) x, pragma_table_info(m.tbl_name) c "
                     "WHERE m.type = 'index' AND x.key = 1 AND c.name = x.name"),
              QStringList{"BINARY INTEGER"});
}

TEST_F(RecordingIndexTest, ACatalogueWithoutThemStillWorks) {
    for (const QString& name :
         column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
        sql("DROP INDEX \"" + name + "\"");
    restart();
    importRecord(5, 1, "LabSoporte");
    setList(m().EnlacesAnadir.GrupoInterprete, {3, 1});
    openAdd();
    EXPECT_EQ(c<QTableWidget>("FlexInterpretes")->rowCount(), 2);
    click("BtnGuardar");
    EXPECT_EQ(takeMessages().at(0).text, "Record SAVED correctly.");
    EXPECT_EQ(column("SELECT IdInterprete FROM RelacionInterprete ORDER BY rowid"), (QStringList{"3", "1"}));
    click("BtnDeshacer");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RelacionInterprete"), "0");
    EXPECT_TRUE(indexes().isEmpty());
}

} // namespace
