// The Recording's Save on a disk with no room left: told with its sentence, nothing written, the window kept.
#include "recording_fixture.h"
#include "support/bad_catalogues.h"

namespace {

TEST_F(RecordingTest, ASaveOnARealFullDiskIsToldAndKeepsTheRecording) {
    const auto disk = onASmallDisk(1 << 20);
    if (!disk) GTEST_SKIP() << "this machine does not let the test mount a small disk";
    restart();
    prepareRecording();
    const QString filler = QDir(catalogue.folder()).filePath("filler");
    fillTheDisk(filler);
    const QByteArray before = BadCatalogues::fileHash(catalogue.path());

    click("BtnGuardar");
    expectDatabaseError(SQLITE_FULL, Stopped::Save);
    EXPECT_EQ(BadCatalogues::fileHash(catalogue.path()), before);
    for (const char* t : {"Grabacion", "RelacionDirector", "RelacionInterprete"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)), "0") << t;
    EXPECT_EQ(text("LabCompositorApellidos"), "Bach");
    EXPECT_EQ(c<NotesBox>("TxtNotas")->toPlainText(), "Take 2");
    EXPECT_EQ(m().EnlacesAnadir.GrupoInterprete[2].link, 3);
    EXPECT_EQ(state(Kinds::Grabacion).ContNew, 0);

    // Room made, the same Save stores the Recording and its links.
    ASSERT_TRUE(QFile::remove(filler));
    click("BtnGuardar");
    expectOneMessage("Record SAVED correctly.", 64);
    EXPECT_EQ(scalar("SELECT IdCompositor || ' ' || IdSoporte || ' ' || Notas FROM Grabacion"), "1 2 Take 2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RelacionInterprete"), "3");
}

} // namespace
