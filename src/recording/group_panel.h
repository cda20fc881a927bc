#pragma once

// A group panel of the Recording Add and Show - Edit windows: the Conductors, the Orchestras - Ensembles or
// the Performers of the Recording, shown by a title label, a grid with one row per member (display text,
// and the member's picture path in a hidden column), the first member's picture, a Remove button and, for
// performers, the number of members. The groups are built in the kinds' Show - Edit windows, which write
// them into the link sets; a panel finds the members in the kind's table with one query and shows them in
// the order the table returns them (insertion order).
//
//   LabClick()          the title label's click (LabDirector_Click, LabOrquesta_Click, LabInterprete_Click):
//                       the panel fill. Add window: from the Anadir list, which it leaves unchanged.
//                       Show - Edit window (not while browsing): from the Mostrar list, or, while its slot 0
//                       holds -2, from the relation rows on which the relation data control stands; the list
//                       is then rewritten from what the query found, slot i for grid row i. Every fill that
//                       ran a query ends with the kind's data control on its whole table.
//   BtnEliIma_Click()   Remove: empty grid, placeholder, count emptied, Remove hidden; every slot of the list
//                       marked empty (" -1" in the Add window, "-1" in the Show - Edit window).
//   emptyGrid()         the Show - Edit window's load: grid of no rows and no columns, count emptied,
//                       Remove hidden; the picture and the list stay.
//   Flex_DblClick(row)  the picture of the member on that row.
//   Imagen_DblClick()   the trip to the kind's Show - Edit window, whose group box edits the list.

#include "link_panel.h"

#include <QString>
#include <span>

class QLabel;
struct LinkSlot;

struct GroupPanelDef : LinkPanelDef {
    int relationIndex; // Data(7): the relation rows of the Recording shown (Show - Edit window)
    std::span<LinkSlot> (*list)(LinkSet&);
    QString (*displayText)(DataControl&);
    QString gridName; // FlexDirectores
    TwRect gridRect;
    double gridPoints;
    double rowHeight;
    double nameWidth; // of column 0
    bool countLabel;  // LabInterpreteNumeroInterprete
};

namespace GroupPanels {
const GroupPanelDef& conductors();
const GroupPanelDef& orchestras();
const GroupPanelDef& performers();
} // namespace GroupPanels

class GroupPanel : public LinkPanel {
  public:
    GroupPanel(AppContext& ctx, PanelHost& host, const GroupPanelDef& def);

    void build(QWidget* root);

    void LabClick() override;
    void BtnEliIma_Click() override;
    void emptyGrid();
    void Flex_DblClick(int row);
    void Imagen_DblClick() override;
    bool linked() const override;

    const GroupPanelDef& def() const { return def_; }
    std::span<LinkSlot> list() const;

    QTableWidget* grid = nullptr;
    QLabel* LabInterpreteNumeroInterprete = nullptr;

  private:
    QString conditionFromList() const;
    QString conditionFromRelationRows() const;
    // Lays the grid out with the query's records; false when it returned none.
    bool fillGrid(bool rewriteList);
    void showRowPicture(int row);
    void showCount();

    const GroupPanelDef& def_;
};
