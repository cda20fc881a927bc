#pragma once

// A single-link panel of the Recording Add and Show - Edit windows: the one Composer, Work or Format of the
// Recording, shown by a title label, the record's picture, labels with its fields (the Work also its
// movements grid, total time and number of movements) and a Remove button.
//
//   LabClick()          the title label's click (LabCompositor_Click, LabObra_Click, LabSoporte_Click; in the
//                       Add window also Space and Return on the title, a stop of its Tab chain).
//                       Add window: imports the record on which the kind's data control stands and makes it
//                       the link; nothing when the control holds no record. Show - Edit window (not while
//                       browsing): shows the record the link names, or the one the Recording row's id field
//                       names (above 0) while the link is as stored; a record not found leaves the panel as
//                       it was (and no link, none to look for). A record of key 0 or less, which the
//                       Recording's field would read back as no link, is refused with a message: the Add
//                       window's import changes nothing, and the Show - Edit window puts back the link it
//                       held when its trip to the kind's window began. Every fill that
//                       ran ends with the kind's data control on its whole table at the kind's saved
//                       position. The record is read whole first: a read that fails (DbError) leaves the
//                       panel and its link as they were.
//   BtnEliIma_Click()   Remove: placeholder picture, empty labels, Remove hidden; no link (Add window), or
//                       the link as stored (Show - Edit window). The data control is not touched.
//   Imagen_DblClick()   the trip to the kind's Show - Edit window, from which its Back button returns.
//   emptyTexts()        the Show - Edit window's load: value labels (the Work also its grid, total, count
//                       and the subtitle's tool tip) emptied, Remove hidden; the picture stays.
//   shown()             what the panel shows of a linked record: the record as read, none when it shows no
//                       record (the Show - Edit window keeps it with the Recording it read)
//   showAgain(shown)    the Show - Edit window: the panel as it showed that, without reading: labels (the
//                       Work also its grid, total and count), the picture or the placeholder, the Format's
//                       title colour by the link; Remove hidden
//   pointAtLink()       the Add window's load: the kind's data control on the pending link; when the linked
//                       record no longer exists the link is dropped and the control goes back to its
//                       whole table at the saved position. Returns whether the link is still there.
//
// The Format is the identifier of a Recording: its title is white while no Format is linked, light grey
// once one is.

#include "link_panel.h"

#include "core/module1.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
struct ColumnDef;

struct PanelValueLabel {
    QString name{};                 // LabCompositorNombre
    QString column{};               // Nombre
    const ColumnDef* def = nullptr; // the column's description
    TwRect rect{};
    Qt::Alignment align = Qt::AlignLeft;
    bool emptyWhenZero = false;   // years: empty when the numeric value is 0
    bool toolTipIsCaption = true; // Show - Edit window: its tool tip is its caption
    QString designToolTip{};      // "Numerical"
};

struct PanelStaticLabel {
    QString caption{};
    TwRect rect{};
    Qt::Alignment align = Qt::AlignLeft;
    bool boxed = false; // in a square of its own (the Format's "P" and "C", 9 points)
};

// A single link panel's kind: a table of designated fields, one for each of the three kinds.
struct SinglePanelDef {
    LinkPanelDef frame{}; // the title, the picture and Remove
    RecordLink LinkSet::*linkId = nullptr;
    QString recordingBox{};  // the Recording row's id field: BDReg1GraIdComp
    QString importToolTip{}; // Add window: "Import Composer"
    std::vector<PanelValueLabel> values{};
    std::vector<PanelStaticLabel> statics{};
    bool identifier = false;              // the Format
    bool movements = false;               // the Work
    bool removeWaitsWhileBrowsing = true; // Show - Edit window: Remove does nothing in browse mode
    QString toolTipClearedByRemove{};     // Show - Edit window: LabObraSubtitulo
};

namespace SinglePanels {
const SinglePanelDef& composer();
const SinglePanelDef& work();
const SinglePanelDef& format();
} // namespace SinglePanels

class SingleLinkPanel : public LinkPanel {
  public:
    SingleLinkPanel(AppContext& ctx, PanelHost& host, const SinglePanelDef& def);

    void build(QWidget* root);

    void LabClick() override;
    void BtnEliIma_Click() override;
    void Imagen_DblClick() override;
    bool linked() const override { return linkId().linked(); }
    bool pointAtLink();
    void emptyTexts();

    // The linked record's texts that the panel shows, read whole from the kind's data control.
    struct LinkedRecord {
        QString picture;
        std::vector<QString> values;                            // of the value labels, in order
        std::int64_t id = 0;                                    // the record's key
        QString movements, durations, totalTime, movementCount; // the Work's
    };
    const std::optional<LinkedRecord>& shown() const { return shown_; }
    void showAgain(std::optional<LinkedRecord> record);

    const SinglePanelDef& def() const { return def_; }
    RecordLink& linkId() const;
    // The title's colour of the Format: white while no record is linked.
    void colourIdentifier();

    std::vector<QLabel*> values;
    QTableWidget* FlexMovimientos = nullptr;
    QLabel* LabObraTotal = nullptr;
    QLabel* LabObraNumeroMovimientos = nullptr;

  protected:
    QTableWidget* panelGrid() const override { return FlexMovimientos; }

  private:
    QString field(const QString& column) const;
    void importRecord();
    void showLink();
    LinkedRecord readRecord() const;
    void showRecord(const LinkedRecord& r, bool withToolTips);
    void showMovements(const LinkedRecord& r);
    // The value labels (the Work also its grid, total and count) emptied and Remove hidden; clearToolTip
    // also empties the tool tip of toolTipClearedByRemove.
    void emptyLabels(bool clearToolTip);
    void buildMovements(QWidget* root);
    void wholeTableReturn();
    // Tells that the record of that key cannot be this link (its field would read it as no link).
    void refuseKey(std::int64_t key);

    const SinglePanelDef& def_;
    std::optional<LinkedRecord> shown_;
    // Show - Edit window: the link when its trip to the kind's window began, kept when the record chosen
    // there cannot be linked.
    RecordLink beforeTrip_;
};
