#pragma once

#include "add_steps.h"

class TextBox;

// The Orchestra - Ensemble Add window's own steps: three mutually exclusive name boxes (TxtNombreOrquesta,
// TxtNombreGrupo, TxtNombreCoro), coloured together by Colorear; the box that holds the name gives the
// record's type code OrqGrpCor ("1", "2", "3") and is kept in MemoOrqSelect beside the name in
// MemoOrqOrqGrpCor.
class OrchestraAddSteps : public AddSteps {
  public:
    using AddSteps::AddSteps;

    // Gris: one of the three boxes holds a name.
    void Colorear(bool Gris);

    // TxtNombreOrquesta_Change, TxtNombreGrupo_Change, TxtNombreCoro_Change.
    void boxChange(const AddBox& box) override;
    // TxtNombreOrquesta_GotFocus, TxtNombreGrupo_GotFocus, TxtNombreCoro_GotFocus.
    void boxGotFocus(const AddBox& box) override;
    void beforeBoxesRestored() override;
    bool displayName() override;
    // One of the three boxes must hold the name.
    bool identifierMissing(bool anyIdentifierBlank) override;
    QString campoValue(const QString& column) override;

  private:
    TextBox* nameBox(int typeCode) const;
    // The other two boxes, in the order they are tested.
    std::pair<TextBox*, TextBox*> others(int typeCode) const;
    // Sends the focus to the box that holds the name and empties this one; false when no other holds one.
    bool giveWay(TextBox* box, int typeCode);
};
