#pragma once

#include <QString>
#include <vector>

class AddWindow;
struct AddBox;
class QWidget;

// The steps a kind adds to the Add window design, called by AddWindow at fixed points.
// The default of each step is nothing.
class AddSteps {
  public:
    explicit AddSteps(AddWindow& window) : w(window) {}
    virtual ~AddSteps() = default;

    // The kind's own controls, created after the common ones; gone at unload.
    virtual void build(QWidget* root) {}
    virtual void unload() {}
    virtual void Form_Load() {}
    // Controls that follow a box in the tab order.
    virtual void tabChainAfter(const AddBox& box, std::vector<QWidget*>& chain) {}
    // Change and GotFocus of boxes the kind handles itself (the Orchestra's exclusive name boxes).
    virtual void boxChange(const AddBox& box) {}
    virtual void boxGotFocus(const AddBox& box) {}
    // Load procedure: before and after the boxes are restored from the pending input.
    virtual void beforeBoxesRestored() {}
    virtual void afterBoxesRestored() {}
    // The display name, when the kind builds it its own way; false leaves it to the design.
    virtual bool displayName() { return false; }
    // The identifier check: whether the record lacks its identifier, given whether any identifier box
    // of the design is blank.
    virtual bool identifierMissing(bool anyIdentifierBlank) { return anyIdentifierBlank; }
    // Values of the columns that no box writes.
    virtual QString campoValue(const QString& column) { return QString(); }
    // Limpiar: after the boxes are emptied, before the picture is removed.
    virtual void limpiar() {}

  protected:
    AddWindow& w;
};
