#pragma once

#include "show_window.h"

// The Orchestra - Ensemble Show - Edit window (FormReg1MosOrquesta): a record's one name is shown
// and edited in one of three exclusive boxes, one per type (orchestra, ensemble, choir); the type
// code written is that of the box in use.
class OrquestaShowWindow : public ShowWindow {
    Q_OBJECT
  public:
    OrquestaShowWindow(AppContext& ctx, const ShowKind& kind) : ShowWindow(ctx, kind) {}

    // Colours the three name boxes together: grey when a name is present, white (asking for the
    // identifier) when none is.
    void Colorear(bool Gris);

  protected:
    void fillFields() override;
    bool rebuildsNameOnLoad() const override { return false; }
    void fieldChanged(int index) override;
    bool identifierMissing() const override;
    QString campoValue(const ShowField& f) const override;

  private:
    // TxtNombreOrquesta_Change, TxtNombreGrupo_Change, TxtNombreCoro_Change.
    void nameBoxChanged(int which);
    TextBox* nameBox(int which) const; // 0 orchestra, 1 ensemble, 2 choir
    int boxInUse() const;
};
