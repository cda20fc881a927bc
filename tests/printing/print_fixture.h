#pragma once

#include "data/kinds.h"
#include "platform/controls.h"
#include "printing/printed_list.h"
#include "printing/recording_surface.h"
#include "support/fixture.h"

#include <QImage>
#include <QListWidget>
#include <QProgressBar>
#include <memory>

// A kind's printout on a real catalogue, with the List of the kind's fields as its List - Print
// window lists them, printed on the recording printer (11,000 x 16,000 twips; at 9 points a
// character is 90 twips wide and a line 216 high).
class PrintTest : public ContextTest {
  protected:
    struct Window {
        QListWidget List;
        QProgressBar ProgressBar;
        PictureBox ImagenTmp; // hidden, 1005 x 1005 at design
        QString DialogoImagen;
        std::unique_ptr<PrintedList> printout;
    };

    // The printout of a kind, with the List items of the given indexes chosen (-1: "Image").
    Window& window(const QString& table, std::initializer_list<int> chosen) {
        const KindDef& kind = *Kinds::byTable(table);
        win = std::make_unique<Window>();
        win->List.setSelectionMode(QAbstractItemView::MultiSelection);
        for (const ColumnDef* c : kind.listItems())
            win->List.addItem(c->label);
        for (int i : chosen)
            win->List.item(i < 0 ? win->List.count() + i : i)->setSelected(true);
        win->ImagenTmp.Stretch = true;
        win->ImagenTmp.setSizeTw(1005, 1005);
        win->printout = std::make_unique<PrintedList>(*ctx, kind, win->List, &win->ProgressBar,
                                                      win->ImagenTmp, win->DialogoImagen);
        win->printout->openPrinter = [this] {
            ++dialogs;
            if (cancel) return std::shared_ptr<PrintSurface>();
            printer = std::make_shared<RecordingSurface>();
            printer->scaleWidth = scaleWidth;
            printer->scaleHeight = scaleHeight;
            printer->failAtOutput = failAtOutput;
            return std::static_pointer_cast<PrintSurface>(printer);
        };
        return *win;
    }

    // Prints the kind's current selection and returns the lines printed.
    QStringList print(const QString& table, std::initializer_list<int> chosen) {
        window(table, chosen).printout->BtnImprimir_Click();
        return printer ? printer->lineTexts() : QStringList();
    }

    // The lines from the first record on (the header of page 1 has 5 lines, 6 with filters).
    QStringList records(int headerLines = 5) const { return printer->lineTexts().mid(headerLines); }

    std::unique_ptr<Window> win;
    std::shared_ptr<RecordingSurface> printer;
    int dialogs = 0;
    bool cancel = false;
    double scaleWidth = 11000, scaleHeight = 16000;
    int failAtOutput = 0;
};
