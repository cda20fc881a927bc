#pragma once

#include "show_kinds.h"

#include <span>

class AppContext;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;
class ShowWindow;
struct LinkSlot;

// The group box of the Conductor, Orchestra - Ensemble and Performer windows: a two-column grid
// (display text, key) that collects records for a Recording, kept equal to a link list of the
// Recording link sets: the Add side (EnlacesAnadir) in ordinary use, the Show side (EnlacesMostrar)
// while the Show - Edit Recording window edits its links (EditandoEnlaces).
class GroupBox {
  public:
    GroupBox(AppContext& ctx, ShowWindow& window, const ShowGroupDef& def);

    void build(QWidget* root);

    // "Add": appends the record shown, unless it is already in the group.
    void BtnAñadirGrupo_Click();
    // "Remove": takes out the row chosen by the user (the last row when none was chosen since).
    void BtnEliminarGrupo_Click();

    // Steps of the window's procedures.
    void loadFill();      // the load procedure's last step: the grid from the list
    void valoresInicio(); // "Add" disabled when the group is full
    void clearAtAccept(); // a modification or removal accepted: the group and its Add-side list dropped

    QTableWidget* MSFlexGrid1 = nullptr;
    QPushButton* BtnAñadirGrupo = nullptr;
    QPushButton* BtnEliminarGrupo = nullptr;
    QLabel* LabNumeroInterpretes = nullptr;

  private:
    // Appends the record shown; false when it is in the group already, or none is shown.
    bool addShown();
    std::span<LinkSlot> chosenList() const;
    std::span<LinkSlot> addSideList() const;
    void shapeGrid();
    void setRowCount(int rows);
    void rewriteList();
    void showCount();

    AppContext& ctx_;
    ShowWindow& window_;
    const ShowGroupDef& def_;
};
