#pragma once

#include "core/app_window.h"
#include "select_kinds.h"

class DataControl;
class DataForm;
class FormBasesDatos;
struct KindState;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TextBox;

// The Select window of a kind (FormReg1SelCompositor ... FormReg2SelInternet): builds a selection of
// up to 20 filters joined by AND and OR, strictly from left to right, or All records, with an order,
// and makes it the kind's current selection on Accept. Whatever must outlive the window (the
// selection being built or accepted) is kept in the kind's state on its data form; the load procedure
// rebuilds the window from it.
//
// States of the window: idle (New and All only), first-filter (after New), next-filter (after AND or
// OR), filter-added (after Add...) and all-chosen (after All).
class SelectWindow : public AppWindow {
    Q_OBJECT
  public:
    SelectWindow(AppContext& ctx, const SelectKind& kind);
    ~SelectWindow() override;

    const SelectKind& kind() const { return kind_; }

    // The public load procedure (its name is kind().loadProcedure()): rebuilds the window from the
    // kind's selection state.
    void CargaReg() override;

    // Handlers.
    void BtnAceptar_Click();
    void BtnAnadir_Click();
    void BtnNueva_Click();
    void BtnO_Click();
    void BtnTodo_Click();
    void BtnY_Click();
    void ComboCampo_Click();
    void ComboCampoOrden_Click();
    void ComboCriterio_Click();
    void ComboCriterioOrden_Click();
    void TxtValFiltro_Change();
    void TxtValFiltro_GotFocus();

    // The window's own variables: they live while the window is loaded.
    QString Condicion;     // condition text being built; "Todo" after All
    QString Descripcion;   // readable text being built
    QString Campo;         // column of the field chosen in ComboCampo
    QString Criterio;      // operator of the criterion chosen in ComboCriterio
    QString ValFiltro;     // the value box's text
    QString Union;         // " AND " or " OR "
    QString UnionTexto;    // "AND" or "OR", the caption of the joiner pressed
    QString CampoOrden;    // column of the sort field
    QString CriterioOrden; // " ASC", " DESC" or "Nada"
    int TipoOrquesta = 0;  // Orchestra - Ensemble: type of the name field last chosen

  protected:
    void build(QWidget* root) override;
    void Form_Load() override;
    void Form_Unload() override;

  private:
    void buildCommon(QWidget* root);
    void buildWorkingControls(QWidget* root);
    void buildCounters(QWidget* root);
    void buildKindColumn(QWidget* root);
    void buildDiagram(QWidget* root);
    void setTabOrder();

    void ValoresInicio();
    void chooseSortForBuilding();
    void restore();
    void acceptFailed(int number);
    void clearVariables();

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
    QString TextoCampo;
    QString TextoCriterio;
    QString TextoCampoOrden;

    // Controls of the design.
    QPushButton* BtnNueva = nullptr;
    QPushButton* BtnTodo = nullptr;
    QComboBox* ComboCampo = nullptr;
    QComboBox* ComboCriterio = nullptr;
    TextBox* TxtValFiltro = nullptr;
    QPushButton* BtnY = nullptr;
    QPushButton* BtnO = nullptr;
    QPushButton* BtnAnadir = nullptr;
    QComboBox* ComboCampoOrden = nullptr;
    QComboBox* ComboCriterioOrden = nullptr;
    QPushButton* BtnAceptar = nullptr;
    QListWidget* ListFiltros = nullptr;
    TextBox* LabOpcionSQL = nullptr;
    QLabel* LabNumFiltros = nullptr;
    QLabel* LabNumRegTotal = nullptr;
    QLabel* LabNumReg = nullptr;
    QLabel* LabNumRegFiltros = nullptr;
    QLabel* LabBaseDatos = nullptr;
    QListWidget* List2 = nullptr;
};
