#pragma once

#include "show_steps.h"

class TextBox;

// The Orchestra - Ensemble Show - Edit window's own steps (FormReg1MosOrquesta): a record's one name is
// shown and edited in one of three exclusive boxes, one per type (orchestra, ensemble, choir); the type
// code written is that of the box in use.
class OrchestraShowSteps : public ShowSteps {
  public:
    using ShowSteps::ShowSteps;

    // Colours the three name boxes together: grey when a name is present, white (asking for the
    // identifier) when none is.
    void Colorear(bool Gris);

    bool fillFields() override;
    bool rebuildsNameOnLoad() const override { return false; }
    bool fieldChanged(int index) override;
    bool identifierMissing(bool anyIdentifierBlank) const override;
    bool campoValue(const ShowField& f, QString& value) const override;

  private:
    // TxtNombreOrquesta_Change, TxtNombreGrupo_Change, TxtNombreCoro_Change.
    void nameBoxChanged(int which);
    TextBox* nameBox(int which) const; // 0 orchestra, 1 ensemble, 2 choir
    int boxInUse() const;
};
