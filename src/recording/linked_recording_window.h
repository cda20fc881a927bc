#pragma once

// What the Recording windows that hold a Recording's links have in common: the six panels (Composer, Work
// and Format; the conductors', orchestras' and performers' groups) and the handlers of their controls, the
// notes box, the field table and the picture dialog's file name. The Add and the Show - Edit windows build
// on it; each says what its own state means to the panels.

#include "core/module1.h"
#include "group_panel.h"
#include "panel_host.h"
#include "recording_window.h"
#include "single_link_panel.h"

#include <array>
#include <vector>

class NotesBox;

class LinkedRecordingWindow : public RecordingWindow, public PanelHost {
    Q_OBJECT
  public:
    LinkedRecordingWindow(AppContext& ctx, int number);

    // The panels' handlers.
    void LabCompositor_Click() { composer_.LabClick(); }
    void LabObra_Click() { work_.LabClick(); }
    void LabSoporte_Click() { format_.LabClick(); }
    void LabDirector_Click() { conductors_.LabClick(); }
    void LabOrquesta_Click() { orchestras_.LabClick(); }
    void LabInterprete_Click() { performers_.LabClick(); }
    void BtnEliImaCompositor_Click() { composer_.BtnEliIma_Click(); }
    void BtnEliImaObra_Click() { work_.BtnEliIma_Click(); }
    void BtnEliImaSoporte_Click() { format_.BtnEliIma_Click(); }
    void BtnEliImaDirector_Click() { conductors_.BtnEliIma_Click(); }
    void BtnEliImaOrquesta_Click() { orchestras_.BtnEliIma_Click(); }
    void BtnEliImaInterprete_Click() { performers_.BtnEliIma_Click(); }
    void ImagenCompositor_DblClick() { composer_.Imagen_DblClick(); }
    void ImagenObra_DblClick() { work_.Imagen_DblClick(); }
    void ImagenSoporte_DblClick() { format_.Imagen_DblClick(); }
    void ImagenDirector_DblClick() { conductors_.Imagen_DblClick(); }
    void ImagenOrquesta_DblClick() { orchestras_.Imagen_DblClick(); }
    void ImagenInterprete_DblClick() { performers_.Imagen_DblClick(); }

    // The field table handed to the record writer.
    TablaCampos Campos;
    QString& DialogoImagen() override { return dialogoImagen_; }
    NotesBox* TxtNotas = nullptr;

  protected:
    // The six panels, each over the one built before it.
    void buildPanels(QWidget* root);
    // The panels' stops in the tab order, the panels in the order the design joins them: Composer, Work,
    // orchestras, conductors, performers, Format.
    std::vector<QWidget*> panelTabStops() const;
    // The six panels in the order a load fills them: Composer, conductors, orchestras, performers, Format,
    // Work.
    std::array<LinkPanel*, 6> panels() {
        return {&composer_, &conductors_, &orchestras_, &performers_, &format_, &work_};
    }
    // The three group panels in the order of the relation tables: conductors, orchestras, performers.
    std::array<GroupPanel*, 3> groupPanels() { return {&conductors_, &orchestras_, &performers_}; }
    // After a write that was rolled back: the Recording's and the relation tables' data controls read their
    // sets again.
    void rereadAfterRollback();

    // The panels in the order the design joins them, which is also the order they are built in.
    std::array<const LinkPanel*, 6> joinedPanels() const {
        return {&composer_, &work_, &orchestras_, &conductors_, &performers_, &format_};
    }

    QString dialogoImagen_;
    SingleLinkPanel composer_;
    SingleLinkPanel work_;
    SingleLinkPanel format_;
    GroupPanel conductors_;
    GroupPanel orchestras_;
    GroupPanel performers_;
};
