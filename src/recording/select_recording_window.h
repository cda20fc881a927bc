#pragma once

// The Select window of Recording (FormReg1SelGrabacion, window 14). The user builds a selection of up to
// 20 filters on the 33 fields of seven tables: the Recording's notes and the fields of the six linked
// kinds, each field in a group marked by its label's prefix (COM, WOR, ORC, CON, PER, FOR, REC). Each
// group gathers its filters in a condition on its own table, each joined by the AND or OR chosen before
// it. Accept selects the filters joined left to right with the user's AND and OR, a filter on a linked
// kind standing for the Recordings that link a record it finds: it runs the conditions on their own
// tables, goes through the relation tables for conductors, orchestras and performers, and makes the
// result the Recording selection (Data(6)); the linked kinds then get their whole tables and saved
// positions back.
//
// The selection being built is kept in the data form (MemoSelGraNT 0, MemoSelGraLista, MemoSelGraValorFiltro
// and the seven MemoSelGraOpcionSQL<Kind>), so that it survives leaving the window. Recordings have no
// order: the two sort lists are shown and do nothing.
//
// A typed value reaches a condition only as a literal with its quotes doubled (or, for a numeric field
// compared with =, < or >, as a plain number; any other value stands as -1). A refused Accept says so
// ("Too Complex." for a query the engine cannot run) and leaves all Recordings selected, the counters,
// labels and kept state saying so, and the linked kinds on their whole tables; should even all Recordings
// fail to be read, the selection in force stays, and so does what describes it (the Select windows' one
// step, FilterEditing::acceptReads).
//
// Entering runs the entry check of the Recording windows; leaving restores nothing.

#include "recording_selection.h"
#include "recording_window.h"
#include "windows/select/filter_editing.h"

class FormBasesDatos;
struct KindState;

class FormReg1SelGrabacion : public RecordingWindow, public FilterEditing {
    Q_OBJECT
  public:
    explicit FormReg1SelGrabacion(AppContext& ctx);
    ~FormReg1SelGrabacion() override;

    void CargaReg() override { CargaReg1SelGrabacion(); }
    void CargaReg1SelGrabacion();
    void ValoresInicio() override;

    // Handlers of its own.
    void BtnAceptar_Click() override;
    void BtnAnadir_Click() override;
    void BtnNueva_Click() override;
    void BtnTodo_Click() override;
    void ComboCampo_Click() override;

    // The window's own variables: they live while the window is loaded.
    int NumElemCampo = 0;
    int NumElemCriterio = 0;
    int NumElemCampoOrden = 0;
    // Condicion<Kind>, the seven groups' conditions, by the data-control index of the group's table.
    RecordingSelection::Conditions Condiciones;
    QString TextoValFiltro;

  protected:
    void build(QWidget* root) override;
    void everyFormLoad() override;
    bool restoresOnClose() const override { return false; }
    void unloadSteps() override;
    int itemsCampo() const override { return NumElemCampo; }
    int itemsCriterio() const override { return NumElemCriterio; }
    const QString& textoValor() const override { return TextoValFiltro; }

  private:
    void buildFrame(QWidget* root);
    void buildWorkingControls(QWidget* root);
    void buildKindColumn(QWidget* root);
    void buildDiagram(QWidget* root);
    void setTabOrder();

    void clearVariables();
    void chooseSortForBuilding();
    void forgetRefusedSelection() override;
    void resetKeptSelection(KindState& s) override;

    FormBasesDatos& f() const;
    KindState& grabacion() const;
};
