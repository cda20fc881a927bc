#pragma once

// The List - Print window of Recording (FormReg1LisGrabacion, window 28): the List - Print window of the
// other kinds, with the 34 items of a Recording's linked Composer, Work, orchestras, conductors,
// performers and Format and its own notes (recording_list_items.h). Each row of a page looks the
// Recording's links up again (recording_links.h); the Format's picture is the row's thumbnail. The Print
// button prints the Recording selection the same way (RecordingPrintout).
//
// Entering runs the entry check of the Recording windows in two phases: the platform's load only sets
// ComprobacionPendiente; the load procedure CargaReg1LisGrabacion runs Form_Load again for the check and
// goes on only while the Records I kind tab still stands on Recording. Leaving restores the linked kinds'
// data controls (recording_window.h).
//
// A page stops at the first row whose links cannot be read: that row and the rows after it stay empty,
// without their numbers, and the failure is told with its sentence (once for the load: the entry check's
// failure stands for the first page's). The next page turn reads again.

#include "recording_links.h"

#include "windows/list/list_window.h"

class FormReg1LisGrabacion : public ListWindow {
    Q_OBJECT
  public:
    explicit FormReg1LisGrabacion(AppContext& ctx);

    // True between the platform's load of the window and the first call of its load procedure.
    bool ComprobacionPendiente = false;

    void CargaReg() override { CargaReg1LisGrabacion(); }
    void CargaReg1LisGrabacion();

    static const ListKind& listKind();

  protected:
    void Form_Load() override;
    void Form_Unload() override;
    ListRow readRow(int row) override;
    std::unique_ptr<PrintedList> makePrintout(QListWidget& list, QProgressBar* bar,
                                              PictureBox& imagenTmp) override;

  private:
    RecordingLinkReader reader_;
};
