#pragma once

#include "app_window.h"
#include "platform/tab_strip.h"

#include <array>

// The navigation strip: nested tab strips beside the working window, and the two procedures that
// show and close windows by number.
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

    // Handlers; PreviousTab is unused, direct calls pass 0.
    void TabNivel1_Click(int PreviousTab);
    void TabRegistros1_Click(int PreviousTab);
    void TabRegistros2_Click(int PreviousTab);
    void TabAyuda_Click(int PreviousTab);
    void TabReg1Anadir_Click(int PreviousTab) { kindHandler1(TabReg1Anadir, 1); }
    void TabReg1Seleccionar_Click(int PreviousTab) { kindHandler1(TabReg1Seleccionar, 8); }
    void TabReg1Mostrar_Click(int PreviousTab) { kindHandler1(TabReg1Mostrar, 15); }
    void TabReg1Listar_Click(int PreviousTab) { kindHandler1(TabReg1Listar, 22); }
    void TabReg2Anadir_Click(int PreviousTab) { kindHandler2(TabReg2Anadir, 29); }
    void TabReg2Seleccionar_Click(int PreviousTab) { kindHandler2(TabReg2Seleccionar, 36); }
    void TabReg2Mostrar_Click(int PreviousTab) { kindHandler2(TabReg2Mostrar, 43); }
    void TabReg2Listar_Click(int PreviousTab) { kindHandler2(TabReg2Listar, 50); }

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
    void kindHandler1(TabStrip* K, int base);
    void kindHandler2(TabStrip* K, int base);
    TabStrip* kindStrip1(int function) const;
    TabStrip* kindStrip2(int function) const;
    void setStripEnabled(bool enabled);
};
