/*
 * Seeds a small catalogue and drives the window that shows and edits it. SetUp inserts the rows by
 * SQL and then restarts, so each test begins with a program that has them. A test opens the window
 * at a position, acts on it, and compares what the window holds with what the database stores.
 */
#pragma once

#include "recording_fixture.h"

#include "recording/show_recording_window.h"

#include <span>

// The Show - Edit Recording window on three stored Recordings.
class ShowRecordingTest : public RecordingTest {
  protected:
    // Three Recordings: 1 Handel, Messiah, DG, conductors 3 and 1, orchestra 2, performers 1 to 3, notes
    // "First"; 2 without Composer and Work, EMI, no relation rows, notes with quotes; 3 Purcell, Dido, DG,
    // conductor 2, performer 2.
    void SetUp() override {
        RecordingTest::SetUp();
        // The keys are left to the table; the relation rows below count on getting 1, 2 and 3.
        sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (2, 1, 1, 'First'), "
            "(-1, -1, 2, 'It''s O''Neill'), (3, 2, 1, '')");
        sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (1, 3), (1, 1), (3, 2)");
        sql("INSERT INTO RelacionOrquesta (IdGrabacion, IdOrquesta) VALUES (1, 2)");
        sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) VALUES (1, 1), (1, 2), (1, 3), (3, "
            "2)");
        restart();
    }
    FormReg1MosGrabacion& rec() { return dynamic_cast<FormReg1MosGrabacion&>(ctx->registry().window(21)); }
    // The window on the Recording at position p.
    FormReg1MosGrabacion& openShow(int p = 1) {
        // Set before the tabs open, because the window takes its position from here as it loads; 9
        // ends up as 3, the last.
        state(Kinds::Grabacion).Posicion = p;
        openTabs(2, 6);
        return rec();
    }
    // n must not exceed the list's size. Asking for one more than expected proves where the list
    // ends: one performer, 2, read with n = 2 gives "2", "none".
    QStringList ids(std::span<const LinkSlot> list, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << linkShown(list[static_cast<size_t>(i)].link);
        return out;
    }
    // Every stored row of the Recordings and their relation tables.
    QStringList stored() {
        // Row order shows rewriting: accepting Recording 1 unchanged turns conductors "1-3 1-1
        // 3-2" into "3-2 1-1 1-3".
        QStringList out = column("SELECT IdGrabacion || ':' || IdCompositor || ':' || IdObra || ':' || "
                                 "IdSoporte || ':' || Notas FROM Grabacion ORDER BY rowid");
        for (const char* t : {"RelacionDirector|IdDirector", "RelacionOrquesta|IdOrquesta",
                              "RelacionInterprete|IdInterprete"}) {
            const QStringList parts = QString::fromLatin1(t).split('|');
            // An empty table still gives its entry, as "RelacionOrquesta: ".
            out << parts[0] + ": " +
                       column(QStringLiteral("SELECT IdGrabacion || '-' || %1 FROM %2 ORDER BY rowid")
                                  .arg(parts[1], parts[0]))
                           .join(' ');
        }
        return out;
    }
    bool tabsLocked() { return !strip().TabRegistros1->Enabled(); }
    void backFromKind() {
        click("BtnRegresar");
        // Qt holds back deleteLater deletions until control returns to the event loop, so they are
        // asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Needs a Recording on show: after the only one is removed, Modify stays disabled.
    void expectBrowse() {
        EXPECT_TRUE(rec().Bloqueado());
        EXPECT_TRUE(c("BtnModificar")->isEnabled());
        EXPECT_TRUE(c("BtnEliminar")->isEnabled());
        EXPECT_FALSE(c("BtnGuardar")->isEnabled());
        EXPECT_FALSE(c("BtnDeshacer")->isEnabled());
        EXPECT_TRUE(c("HScroll")->isEnabled());
        EXPECT_FALSE(tabsLocked());
        EXPECT_FALSE(m().EditandoEnlaces);
        EXPECT_FALSE(m().SolapasRetenidas);
        for (const char* name : {"BtnEliImaCompositor", "BtnEliImaObra", "BtnEliImaOrquesta",
                                 "BtnEliImaDirector", "BtnEliImaInterprete", "BtnEliImaSoporte"})
            EXPECT_FALSE(visible(name)) << name;
    }
};
