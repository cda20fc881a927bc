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
//                       is as stored, from the relation rows on which the relation data control stands; the
//                       list is then rewritten from what the query found, slot i for grid row i. Every fill
//                       that ran a query ends with the kind's data control on its whole table. The members
//                       are read whole first: a read that fails (DbError) leaves the panel and its list as
//                       they were.
//   BtnEliIma_Click()   Remove: empty grid, placeholder, count emptied, Remove hidden; every slot of the list
//                       without a member.
//   emptyGrid()         the Show - Edit window's load: grid of no rows and no columns, count emptied,
//                       Remove hidden; the picture and the list stay.
//   shown()             the members the grid shows, as read (the Show - Edit window keeps them with the
//                       Recording it read)
//   showAgain(members)  the Show - Edit window: the grid, the first member's picture (the placeholder when
//                       none) and the count as they showed those members, without reading; Remove hidden, the
//                       list untouched
//   Flex_DblClick(row)  the picture of the member on that row (a double-click on it, or Space and Return on
//                       the grid's current row).
//   Imagen_DblClick()   the trip to the kind's Show - Edit window, whose group box edits the list.
//
// A Recording may hold more members of a group than the list has slots (files made by other tools). The
// Show - Edit fill from the relation rows then shows them all in the grid, fills the list's slots with the
// first of them and marks the group in the link set (GroupBeyondSlots). Accept leaves such a group's rows
// as they are stored while its list is as it was read (keepsStoredMembers), and refuses a changed one
// (changedBeyondSlots, with beyondSlotsMessage), which could only be written by losing members; Remove
// drops the mark with the members, as the user asked.

#include "link_panel.h"

#include <QString>
#include <span>

#include <cstdint>
#include <vector>

class FormBasesDatos;
class QLabel;
struct GroupBeyondSlots;
struct LinkSlot;

// A group panel's kind: a table of designated fields, one for each of the three groups.
struct GroupPanelDef {
    LinkPanelDef frame{};                            // the title, the picture and Remove
    int group = 0;                                   // its place in LinkSet::beyondSlots
    QString FormBasesDatos::*limitMessage = nullptr; // MensaMax100Interpretes
    QString members{};                               // "performers"
    int relationIndex = 0; // Data(7): the relation rows of the Recording shown (Show - Edit window)
    std::span<LinkSlot> (*list)(LinkSet&) = nullptr;
    QString (*displayText)(DataControl&) = nullptr;
    QString gridName{}; // FlexDirectores
    TwRect gridRect{};
    double gridPoints = 0;
    double rowHeight = 0;
    double nameWidth = 0;    // of column 0
    bool countLabel = false; // LabInterpreteNumeroInterprete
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
    // A member as the kind's query found it: its display text, picture path and key.
    struct Member {
        QString text, picture, key;
    };
    const std::vector<Member>& shown() const { return shown_; }
    void showAgain(std::vector<Member> members);
    void Flex_DblClick(int row);
    void Imagen_DblClick() override;
    bool linked() const override;
    bool keepsStoredMembers() const;
    bool changedBeyondSlots() const;
    QString beyondSlotsMessage() const;

    const GroupPanelDef& def() const { return def_; }
    std::span<LinkSlot> list() const;

    QTableWidget* grid = nullptr;
    QLabel* LabInterpreteNumeroInterprete = nullptr;

  protected:
    QTableWidget* panelGrid() const override { return grid; }

  private:
    QString conditionFromList() const;
    QString conditionFromRelationRows() const;
    // The query's records, read whole before the panel changes.
    std::vector<Member> readMembers();
    // Lays the grid out with the members; rewriteList writes them into the list's slots too.
    void showMembers(const std::vector<Member>& found, bool rewriteList);
    // The keys of the list, up to its first slot without a member.
    std::vector<std::int64_t> listedKeys() const;
    GroupBeyondSlots& beyondSlots() const;
    void showRowPicture(int row);
    void showCount();

    const GroupPanelDef& def_;
    std::vector<Member> shown_;
};
