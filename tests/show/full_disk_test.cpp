// Accept on a disk with no room left: told with its sentence, the record as stored, the edit kept.
#include "show_fixture.h"
#include "support/bad_catalogues.h"

#include <QClipboard>
#include <QTextEdit>
#include <sqlite3.h>

namespace {

// The edit runs through two Accepts: the first fails for want of room, the second succeeds with
// nothing retyped, so what it stores can only come from boxes the failure left alone.
TEST_F(ShowTest, AnAcceptOnARealFullDiskIsToldAndKeepsTheEdit) {
    sql("INSERT INTO Compositor (Nombre, Apellidos, Notas) VALUES ('Louis', 'Couperin', 'Organist')");
    const auto disk = onASmallDisk(1 << 20);
    if (!disk) GTEST_SKIP() << "this machine does not let the test mount a small disk";
    open(15);
    ASSERT_EQ(text(15, "TxtApellidos"), "Couperin");
    const QString filler = QDir(catalogue.folder()).filePath("filler");
    fillTheDisk(filler);
    // Hashed once the window is open and the disk full, so a later difference could only come from
    // the edit or its failed save.
    const QByteArray before = BadCatalogues::fileHash(catalogue.path());
    click(15, "BtnModificar");
    // A long note pasted in.
    auto* notes = c<QWidget>(15, "TxtNotas");
    notes->setFocus();
    QApplication::clipboard()->setText(QString(20000, 'n'));
    // The caret goes to the end first, so the paste is appended: 8 letters of "Organist" plus
    // 20000 make the 20008 checked last.
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
    retype(15, "TxtApellidos", "Couperin le Grand");
    click(15, "BtnGuardar");
    expectDatabaseError(SQLITE_FULL, Stopped::Save);
    EXPECT_EQ(text(15, "TxtApellidos"), "Couperin le Grand");
    EXPECT_TRUE(tabsLocked());
    EXPECT_TRUE(ownEnabled(15, "BtnGuardar"));
    EXPECT_EQ(BadCatalogues::fileHash(catalogue.path()), before);
    // Still the old surname and the 8-letter note: neither field was written alone.
    EXPECT_EQ(scalar("SELECT Apellidos || ' ' || length(Notas) FROM Compositor"), "Couperin 8");
    // Room made, the same Accept stores it.
    ASSERT_TRUE(QFile::remove(filler));
    click(15, "BtnGuardar");
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_FALSE(tabsLocked());
    EXPECT_EQ(scalar("SELECT Apellidos || ' ' || length(Notas) FROM Compositor"), "Couperin le Grand 20008");
}

} // namespace
