#pragma once

// What the six link panels of the Recording Add and Show - Edit windows have in common: the kind they link,
// a title label whose click fills the panel, the linked record's picture in its bordered box (a double-click
// on it is the trip to the kind's Show - Edit window) and a hidden Remove button. Every title is 1995 x 195
// twips, as wide as the picture's square; every Remove 1215 x 210. SingleLinkPanel (Composer, Work, Format)
// and GroupPanel (conductors, orchestras, performers) build on it.

#include "panel_picture.h"

#include "windows/show/show_kinds.h"

#include <QAbstractItemView>
#include <QString>
#include <cstdint>
#include <vector>

class AppContext;
class ClickLabel;
class DataControl;
class PanelHost;
class QPushButton;
class QTableWidget;
class QWidget;
struct KindDef;
struct LinkSet;

// A place in twips.
struct TwPoint {
    double left = 0, top = 0;
};

struct LinkPanelDef {
    QString table{};     // Compositor: the kind linked
    QString titleName{}; // LabCompositor
    QString title{};     // "Composer"
    TwPoint titleAt{};
    QString pictureName{};        // ImagenCompositor
    QString placeholderName{};    // ImagenTontaCompositor
    TwPoint box{};                // the picture's place once placed, inside its bordered square
    double pictureStartShift = 0; // the Work's picture stands 5 twips right of its box until first placed
    QString pictureToolTip{};     // "Show Composer (Double Click)"
    QString removeName{};         // BtnEliImaCompositor
    TwPoint removeAt{};
    QString removeToolTip{}; // "Remove Composer"
};

class LinkPanel {
  public:
    virtual ~LinkPanel() = default;

    // The title's click, Remove's click and the picture's double-click. LabClick reads the database and
    // throws DbError, leaving the panel and its links as they were: the window's load procedures that call
    // it report the failure of the whole load.
    virtual void LabClick() = 0;
    virtual void BtnEliIma_Click() = 0;
    virtual void Imagen_DblClick() = 0;
    // Whether the window's link set links a record: the single link, or the group's first slot, links one.
    virtual bool linked() const = 0;
    // The panel's controls in the window's tab order: the title (a stop where it is a button), the picture
    // (while it takes clicks), Remove (while shown) and the panel's grid.
    std::vector<QWidget*> tabStops() const;

    ClickLabel* title = nullptr;
    QPushButton* remove = nullptr;
    PanelPicture picture;

  protected:
    LinkPanel(AppContext& ctx, PanelHost& host, const LinkPanelDef& def);

    // The title (black on light grey), the picture (in the Show - Edit window its double-clicks wait until a
    // Recording is modified) and the hidden Remove, each wired to its handler. The picture acts as a button:
    // while it takes clicks, Tab reaches it and Space and Return do what its double-click does.
    void buildFrame(QWidget* root);
    // The grid of the panel, if it has one.
    virtual QTableWidget* panelGrid() const = 0;
    const KindDef& kind() const;
    // The kind's data control.
    DataControl& data() const;
    // The window's link set: EnlacesAnadir in the Add window, EnlacesMostrar in the Show - Edit window.
    LinkSet& links() const;

    // A panel's read-only grid without headers, grey with navy text (a chosen row looks like the others),
    // of no rows and no columns. It is a stop of the window's tab order: Tab leaves it, the arrows move
    // through its rows, and its current row shows while it has the focus.
    static QTableWidget* makeGrid(QWidget* root, const QString& name, TwRect rect, double points,
                                  QAbstractItemView::SelectionMode selection, std::uint32_t lineColour);
    // A grid of no rows and no columns.
    static void clearGrid(QTableWidget* grid);

    AppContext& ctx_;
    PanelHost& host_;

  private:
    // The title clicked: LabClick, and the failure of its reads told.
    void titleClicked();

    const LinkPanelDef& frame_;
};
