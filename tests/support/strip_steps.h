#pragma once

#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

// Windows opened as the user opens them, through the strip's tabs and buttons.

// Opens window n through the strip's tabs and buttons, from another window; then the turns of the event loop
// in which the window takes the focus and a box selects its text.
inline void openThroughStrip(FormSolapas& s, AppContext& ctx, int n) {
    s.TabNivel1->setTab(n == 68 ? 2 : 4); // the About window (the Report for the About window itself)
    KindWindow k;
    if (kindWindow(n, &k)) {
        s.TabNivel1->setTab(k.group - 1);
        (k.group == 1 ? s.TabRegistros1 : s.TabRegistros2)->setTab(k.mode);
        TabStrip* const kinds1[] = {s.TabReg1Anadir, s.TabReg1Seleccionar, s.TabReg1Mostrar, s.TabReg1Listar};
        TabStrip* const kinds2[] = {s.TabReg2Anadir, s.TabReg2Seleccionar, s.TabReg2Mostrar, s.TabReg2Listar};
        (k.group == 1 ? kinds1 : kinds2)[k.mode]->setTab(k.tabIndex);
    } else if (n == 0) { // as the main window starts
        s.OcultarFormulario();
        s.MostrarFormulario(0);
    } else if (n == 57) {
        s.TabNivel1->setTab(2);
    } else if (n == 68) {
        s.TabNivel1->setTab(4);
    } else if (n >= 58 && n <= 67) {
        // A help page: its chapter's tab, then Next to the later pages of the chapter.
        struct Page {
            int chapterTab, first;
        };
        const Page chapters[] = {{0, 58}, {1, 59}, {2, 62}, {3, 63}, {4, 66}};
        const Page* page = &chapters[0];
        for (const Page& p : chapters)
            if (n >= p.first) page = &p;
        s.TabNivel1->setTab(3);
        s.TabAyuda->setTab(page->chapterTab);
        for (int shown = page->first; shown < n; ++shown) {
            QTest::mouseClick(ctx.registry().window(shown).control<QPushButton>("BtnSiguiente"),
                              Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The focus is given on the loop's next turn, and a box selects its text on the turn after.
    for (int turn = 0; turn < 2; ++turn)
        QCoreApplication::processEvents();
}

// The start-up window, then its click: the strip is shown beside the Composer's Show - Edit window.
inline void startThroughStartUp(AppContext& ctx) {
    FormSolapas& s = ctx.formSolapas();
    s.MostrarFormulario(0);
    s.OcultarFormulario();
    s.MostrarFormulario(FirstWindow);
    ctx.registry().window(FirstWindow).CargaReg();
}
