#pragma once

#include "core/app_window.h"
#include "filter_editing.h"
#include "select_kinds.h"

class DataControl;
class DataForm;
class FormBasesDatos;
struct KindState;
class QListWidget;

// The Select window of a kind (FormReg1SelCompositor ... FormReg2SelInternet): builds a selection of
// up to 20 filters joined by AND and OR, strictly from left to right, or All records, with an order,
// and makes it the kind's current selection on Accept. Whatever must outlive the window (the
// selection being built or accepted) is kept in the kind's state on its data form; the load procedure
// rebuilds the window from it.
//
// States of the window: idle (New and All only), first-filter (after New), next-filter (after AND or
// OR), filter-added (after Add...) and all-chosen (after All).
class SelectWindow : public AppWindow, public FilterEditing {
    Q_OBJECT
  public:
    SelectWindow(AppContext& ctx, const SelectKind& kind);
    ~SelectWindow() override;

    const SelectKind& kind() const { return kind_; }

    // The public load procedure (its name is kind().loadProcedure()): rebuilds the window from the
    // kind's selection state.
    void CargaReg() override;

    // Handlers of its own.
    void BtnAceptar_Click() override;
    void BtnAnadir_Click() override;
    void BtnNueva_Click() override;
    void BtnTodo_Click() override;
    void ComboCampo_Click() override;
    void ComboCampoOrden_Click();
    void ComboCriterioOrden_Click();

    // The window's own variables: they live while the window is loaded.
    QString CampoOrden;    // column of the sort field
    QString CriterioOrden; // " ASC", " DESC" or "Nada"
    int TipoOrquesta = 0;  // Orchestra - Ensemble: type of the name field last chosen

  protected:
    void build(QWidget* root) override;
    void Form_Load() override;
    void Form_Unload() override;
    int itemsCampo() const override { return ItemsCampo; }
    int itemsCriterio() const override { return ItemsCriterio; }
    const QString& textoValor() const override { return TextoValor; }

  private:
    void buildCommon(QWidget* root);
    void buildWorkingControls(QWidget* root);
    void buildKindColumn(QWidget* root);
    void buildDiagram(QWidget* root);
    void setTabOrder();

    void ValoresInicio() override;
    void chooseSortForBuilding();
    void restore();
    void forgetRefusedSelection() override;
    void resetKeptSelection(KindState& s) override;
    void clearVariables();
    void forgetChoices();

    DataForm& form() const;
    DataControl& data() const;
    KindState& state() const;
    FormBasesDatos& texts() const;

    const SelectKind& kind_;

    // Design counts and prompt texts, taken at load.
    int ItemsCampo = 0;
    int ItemsCriterio = 0;
    int ItemsCampoOrden = 0;
    QString TextoValor;

    // The drawn list of the design.
    QListWidget* List2 = nullptr;
};
