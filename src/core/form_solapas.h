#pragma once

#include "app_window.h"
#include "navigator.h"
#include "platform/tab_strip.h"

#include <array>
#include <functional>

// The navigation strip: nested tab strips beside the working window, the two procedures that show and
// close windows by number, and the navigator through which the windows move the user elsewhere.
class FormSolapas : public AppWindow {
    Q_OBJECT
  public:
    explicit FormSolapas(AppContext& ctx);

    int SolapaRegistros1 = 0;
    int SolapaRegistros2 = 0;
    int AyudaAnadir = 59;
    int AyudaMostrar = 63;
    int AyudaListar = 66;

    void MostrarFormulario(int NumeroFormulario);
    void OcultarFormulario();

    Navigator& navigator() { return navigator_; }

    // Handlers; PreviousTab is unused, direct calls pass 0.
    void TabNivel1_Click(int PreviousTab);
    void TabRegistros1_Click(int PreviousTab);
    void TabRegistros2_Click(int PreviousTab);
    void TabAyuda_Click(int PreviousTab);
    void TabReg1Anadir_Click(int PreviousTab) { kindHandler(1, Family::Add); }
    void TabReg1Seleccionar_Click(int PreviousTab) { kindHandler(1, Family::Select); }
    void TabReg1Mostrar_Click(int PreviousTab) { kindHandler(1, Family::ShowEdit); }
    void TabReg1Listar_Click(int PreviousTab) { kindHandler(1, Family::ListPrint); }
    void TabReg2Anadir_Click(int PreviousTab) { kindHandler(2, Family::Add); }
    void TabReg2Seleccionar_Click(int PreviousTab) { kindHandler(2, Family::Select); }
    void TabReg2Mostrar_Click(int PreviousTab) { kindHandler(2, Family::ShowEdit); }
    void TabReg2Listar_Click(int PreviousTab) { kindHandler(2, Family::ListPrint); }

    // The twelve tab strips (valid once the strip is loaded; it is never unloaded).
    TabStrip* TabNivel1 = nullptr;
    TabStrip* TabRegistros1 = nullptr;
    TabStrip* TabRegistros2 = nullptr;
    TabStrip* TabAyuda = nullptr;
    TabStrip* TabReg1Anadir = nullptr;
    TabStrip* TabReg1Seleccionar = nullptr;
    TabStrip* TabReg1Mostrar = nullptr;
    TabStrip* TabReg1Listar = nullptr;
    TabStrip* TabReg2Anadir = nullptr;
    TabStrip* TabReg2Seleccionar = nullptr;
    TabStrip* TabReg2Mostrar = nullptr;
    TabStrip* TabReg2Listar = nullptr;

    // The strips BloquearSolapas locks: all but TabAyuda.
    std::array<TabStrip*, 11> lockableStrips() const;

  protected:
    void build(QWidget* root) override;
    void Form_Load() override;

  private:
    // The kind handlers: the window of the kind chosen on the family's kind strip of the group.
    void kindHandler(int group, Family family);
    // The kind strip on page `function` of TabRegistros1 (group 1) or TabRegistros2 (group 2).
    TabStrip* kindStrip(int group, int function) const;
    void setStripEnabled(bool enabled);
    // Runs a handler of the strip with the strip disabled, as one step whose pictures are read last.
    void asStep(const std::function<void()>& handler);

    Navigator navigator_{ctx, *this};
};
