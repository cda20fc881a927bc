#include "recording_list_window.h"

#include "recording_list_items.h"
#include "recording_printout.h"
#include "recording_window.h"

#include "core/app_context.h"
#include "core/failure_report.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "data/kinds.h"

const ListKind& FormReg1LisGrabacion::listKind() {
    static const ListKind kind{
        Kinds::byTable(QStringLiteral("Grabacion")), recordingWindowNumber(Family::ListPrint),
        QStringLiteral("CargaReg1LisGrabacion"), RecordingList::columns(), RecordingList::titles()};
    return kind;
}

FormReg1LisGrabacion::FormReg1LisGrabacion(AppContext& c) : ListWindow(c, listKind()), reader_(c) {}

void FormReg1LisGrabacion::Form_Load() {
    // The counters, Ocupado and PrimerRegistro on every run, then the two phases of the entry check.
    ListWindow::Form_Load();
    if (EntryCheck::due(ComprobacionPendiente)) EntryCheck::run(ctx);
}

void FormReg1LisGrabacion::Form_Unload() {
    ListWindow::Form_Unload();
    EntryCheck::restore(ctx);
}

// The entry check and the first page are one load: a failure is told once.
void FormReg1LisGrabacion::CargaReg1LisGrabacion() {
    const FailureReport load;
    if (EntryCheck::beginLoad(ctx, ComprobacionPendiente, [this] { Form_Load(); })) ListWindow::CargaReg();
}

ListWindow::ListRow FormReg1LisGrabacion::readRow(int row) {
    const RecordingLinks links = reader_.read(RecordingList::groupsFor(CamposListados));
    // The reads leave the linked kinds' data controls where they are: pointed back at the first row of a
    // page, they stand there when the page is done.
    if (row == 1) reader_.pointBack();
    return {RecordingList::listCells(links, CamposListados), links.format.value(QStringLiteral("Imagen"))};
}

std::unique_ptr<PrintedList> FormReg1LisGrabacion::makePrintout(QListWidget& list, QProgressBar* bar,
                                                                PictureBox& imagenTmp) {
    return std::make_unique<RecordingPrintout>(ctx, list, bar, imagenTmp, DialogoImagen);
}
