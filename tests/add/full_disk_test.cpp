// Save on a disk with no room left: told with its sentence, nothing stored, what was typed kept.
#include "add_fixture.h"
#include "support/bad_catalogues.h"

#include <sqlite3.h>

namespace {

TEST_F(AddTest, ASaveOnARealFullDiskIsToldAndKeepsWhatWasTyped) {
    const auto disk = onASmallDisk(1 << 20);
    if (!disk) GTEST_SKIP() << "this machine does not let the test mount a small disk";
    ctx->clientArea()->show();
    ctx->formSolapas().load();
    open(1);
    const QString filler = QDir(catalogue.folder()).filePath("filler");
    fillTheDisk(filler);
    const QByteArray before = BadCatalogues::fileHash(catalogue.path());
    type("TxtApellidos", "Couperin");
    type("TxtNombre", "Louis");
    click("BtnGuardar");
    expectDatabaseError(SQLITE_FULL, Stopped::Save);
    EXPECT_EQ(text("TxtApellidos"), "Couperin");
    EXPECT_EQ(text("TxtNombre"), "Louis");
    EXPECT_EQ(state("Compositor").Memo("MemoCompApellidos"), "Couperin");
    EXPECT_EQ(state("Compositor").ContNew, 0);
    EXPECT_EQ(BadCatalogues::fileHash(catalogue.path()), before);
    EXPECT_FALSE(QFileInfo::exists(catalogue.path() + "-journal"));
    // Room made, the same Save stores it.
    ASSERT_TRUE(QFile::remove(filler));
    click("BtnGuardar");
    expectOneMessage("Record SAVED correctly.", 64);
    EXPECT_EQ(scalar("SELECT Nombre || ' ' || Apellidos FROM Compositor"), "Louis Couperin");
}

} // namespace
