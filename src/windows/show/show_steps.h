#pragma once

#include <QString>
#include <vector>

class ShowWindow;
struct ShowField;
class QWidget;

// The steps a kind adds to the Show - Edit window design (the Work's movements area, the Orchestra -
// Ensemble's exclusive name boxes), called by ShowWindow at fixed points. The default of each step is
// nothing, or leaves the work to the window.
class ShowSteps {
  public:
    explicit ShowSteps(ShowWindow& window) : w(window) {}
    virtual ~ShowSteps() = default;

    // The kind's own controls, created after the field boxes.
    virtual void build(QWidget* root) {}
    // The load step of a freshly built window.
    virtual void applyKindLayout() {}
    // Load procedure: fills the field boxes from the record; false leaves it to the window.
    virtual bool fillFields() { return false; }
    // Whether the load procedure rebuilds the display name from the boxes.
    virtual bool rebuildsNameOnLoad() const { return true; }
    // The display name, when the kind builds it its own way; false leaves it to the design.
    virtual bool displayName(QString& name) const { return false; }
    // The change handler of a box the kind handles itself; false leaves it to the window.
    virtual bool fieldChanged(int index) { return false; }
    // The identifier check: whether the record lacks its identifier, given whether any identifier box
    // of the design is blank.
    virtual bool identifierMissing(bool anyIdentifierBlank) const { return anyIdentifierBlank; }
    // The value Accept writes for a field the kind handles itself; false leaves it to the window.
    virtual bool campoValue(const ShowField& f, QString& value) const { return false; }
    // The Work's movements: rows of Campos, filling, emptying, locking, and their tab order.
    virtual void movementsCampos(int& row) {}
    virtual void fillMovements() {}
    virtual void emptyMovements() {}
    virtual void lockMovements(bool Valor) {}
    virtual std::vector<QWidget*> movementsTabOrder() const { return {}; }
    // The movements grid, last in the tab order (after the picture's button).
    virtual QWidget* movementsGrid() const { return nullptr; }
    // Load procedure: the last step before the window is back in browse mode.
    virtual void beforeLoadEnds() {}
    // Limpiar: after the boxes are emptied, before the picture is removed.
    virtual void limpiarEnds() {}

  protected:
    ShowWindow& w;
};
