#pragma once

#include "add_steps.h"

#include "windows/common/movements.h"

// The Work Add window's own steps: the movements editor on TablaMovimientosAnadir with its kept count
// and total, the layout toggle kept in MemoAnaObraAmpRed, the display name RistraNombre and the four
// movement columns of Save.
class WorkAddSteps : public AddSteps {
  public:
    using AddSteps::AddSteps;

    // The window object's own editor variables (SegundosTotales, FilaSeleccionada): they outlive the
    // controls.
    MovementsEditor::State movements;
    MovementsEditor* editor() const { return editor_; }

    void suma();
    void RistraNombre();
    void DepurarTabla();
    void LabExpandir_Click();

    void build(QWidget* root) override;
    void unload() override { editor_ = nullptr; }
    void Form_Load() override;
    void tabChainAfter(const AddBox& box, std::vector<QWidget*>& chain) override;
    void afterBoxesRestored() override;
    bool displayName() override;
    QString campoValue(const QString& column) override;
    void limpiar() override;

  private:
    MovementsEditor* editor_ = nullptr;
};
