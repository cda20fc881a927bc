#pragma once

#include "show_steps.h"

#include "windows/common/movements.h"

#include <QPointer>

// The Work Show - Edit window's own steps (FormReg1MosObra): the Work's movements area, shared with the
// Work Add window (MovementsEditor on TablaMovimientosMostrar), and a display name built from the title,
// the number and the key.
class WorkShowSteps : public ShowSteps {
  public:
    using ShowSteps::ShowSteps;

    // The display name: "Symphony No. 5 in C minor".
    void RistraNombre();
    // The movements area's procedures.
    void suma();
    void DepurarTabla();
    MovementsEditor* movements() const { return editor_; }

    void build(QWidget* root) override;
    bool displayName(QString& name) const override;
    void fillMovements() override;
    void emptyMovements() override;
    void lockMovements(bool Valor) override;
    void movementsCampos(int& row) override;
    void beforeLoadEnds() override;
    void applyKindLayout() override;
    void limpiarEnds() override;
    std::vector<QWidget*> movementsTabOrder() const override;
    QWidget* movementsGrid() const override;

  private:
    // The area's own variables (SegundosTotales, FilaSeleccionada) live as long as the window object.
    MovementsEditor::State movementsState_;
    QPointer<MovementsEditor> editor_;
};
