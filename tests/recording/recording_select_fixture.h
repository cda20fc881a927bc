#pragma once

#include "recording_fixture.h"

#include "recording/select_recording_window.h"
#include "support/hang_watch.h"
#include "support/select_steps.h"

#include <QComboBox>
#include <QListWidget>

// The Recording Select window opened through the navigation strip, on the linked records of RecordingTest
// and five Recordings:
//   id composer  work     format  notes                conductors  orchestras  performers
//   1  Bach      -        DG      live in Leipzig      Gardiner    English C.  Gould
//   2  Handel    Messiah  DG      studio               Gardiner,   Monteverdi, Kirkby
//                                                      Pinnock     English C.
//   3  Purcell   Dido     EMI     live                 Pinnock     Monteverdi  Kirkby, Bylsma
//   4  Handel    Messiah  EMI                          -           Berliner    -
//   5  -         -        DG      O'Neil live          Kleiber     -           Gould
// A fourth conductor, Harnoncourt, conducts none of them.
class RecordingSelectTest : public RecordingTest, public SelectSteps {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        seed();
        sql("INSERT INTO Director (Nombre, Apellidos) VALUES ('Nikolaus', 'Harnoncourt')");
        sql("INSERT INTO Grabacion (IdCompositor, IdObra, IdSoporte, Notas) VALUES (1, -1, 1, 'live in "
            "Leipzig'), "
            "(2, 1, 1, 'studio'), (3, 2, 2, 'live'), (2, 1, 2, ''), (-1, -1, 1, 'O''Neil live')");
        sql("INSERT INTO RelacionDirector (IdGrabacion, IdDirector) VALUES (1, 2), (2, 2), (2, 3), (3, 3), "
            "(5, 1)");
        sql("INSERT INTO RelacionOrquesta (IdGrabacion, IdOrquesta) VALUES (1, 3), (2, 2), (2, 3), (3, 2), "
            "(4, 1)");
        sql("INSERT INTO RelacionInterprete (IdGrabacion, IdInterprete) VALUES (1, 1), (2, 2), (3, 2), (3, "
            "3), "
            "(5, 1)");
        restart();
    }

    FormReg1SelGrabacion& window() { return dynamic_cast<FormReg1SelGrabacion&>(ctx->registry().window(14)); }
    AppWindow& selectWindow() override { return window(); }
    // The Recording Select window through the strip's Select mode and Recording tab.
    FormReg1SelGrabacion& openSelect() {
        if (shown() == 14) openTabs(2, 0);
        openTabs(1, 6);
        QWidget* area = ctx->clientArea();
        if (!area->isActiveWindow()) {
            area->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
        }
        return window();
    }
    KindState& recording() { return state(Kinds::Grabacion); }
    // The kept conditions of the seven groups, MemoSelGraOpcionSQL<Kind>: COM, WOR, ORC, CON, PER, FOR, REC.
    QStringList kept() {
        return {f().MemoSelGraOpcionSQL[Kinds::Compositor], f().MemoSelGraOpcionSQL[Kinds::Obra],
                f().MemoSelGraOpcionSQL[Kinds::Orquesta],   f().MemoSelGraOpcionSQL[Kinds::Director],
                f().MemoSelGraOpcionSQL[Kinds::Interprete], f().MemoSelGraOpcionSQL[Kinds::Soporte],
                f().MemoSelGraOpcionSQL[Kinds::Grabacion]};
    }
    DataControl& data(int dataIndex) { return f().Data(dataIndex); }

    QString current(const QString& combo) { return c<QComboBox>(combo)->currentText(); }

    // Field, criterion and value, then Add...; "AND" or "OR" first for a later filter, "" after New.
    void addFilter(const QString& joiner, const QString& field, const QString& criterion,
                   const QString& value) {
        SelectSteps::addFilter(joiner.isEmpty() ? "New" : joiner, field, criterion, value);
    }

    // The IdGrabacion of every Recording of the current selection, in its order.
    QStringList found() { return columnOfSet(data(Kinds::Grabacion), "IdGrabacion"); }
    // Leaves the window for the Composer's Show - Edit window and comes back.
    void leaveAndReturn() {
        openTabs(2, 0);
        openSelect();
    }
};
