#pragma once

#include "show_window.h"
#include "windows/common/movements.h"

#include <QPointer>

// The Work Show - Edit window (FormReg1MosObra): the family's window with the Work's movements
// area, shared with the Work Add window (MovementsEditor on TablaMovimientosMostrar), and a display
// name built from the title, the number and the key.
class ObraShowWindow : public ShowWindow {
    Q_OBJECT
  public:
    ObraShowWindow(AppContext& ctx, const ShowKind& kind) : ShowWindow(ctx, kind) {}

    // The display name: "Symphony No. 5 in C minor".
    void RistraNombre();
    // The movements area's procedures.
    void suma();
    void DepurarTabla();
    MovementsEditor* movements() const { return editor_; }

  protected:
    void buildKindArea(QWidget* root) override;
    QString displayName() const override;
    void fillMovements() override;
    void emptyMovements() override;
    void lockMovements(bool Valor) override;
    void movementsCampos(int& row) override;
    void beforeLoadEnds() override;
    void applyKindLayout() override;
    void limpiarEnds() override;
    std::vector<QWidget*> movementsTabOrder() const override;

  private:
    // The area's own variables (SegundosTotales, FilaSeleccionada) live as long as the window object.
    MovementsEditor::State movementsState_;
    QPointer<MovementsEditor> editor_;
};
