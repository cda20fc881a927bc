#pragma once

// The Show - Edit window of Recording (FormReg1MosGrabacion, window 21). It shows the current selection of
// Recordings (the set of Data(6)) one at a time: its order number, its six link panels and its notes. The
// scroll bar and the order box move through the selection; Reduce - Extend folds the counters frame.
//
// Modify opens the Recording shown for editing: the panels' Remove buttons and pictures answer (a
// double-click goes to the kind's Show - Edit window, whose Back button returns here in the modify state,
// with the links held in EnlacesMostrar and the notes in MemoMosGraNotas), the notes box takes input and
// the navigation tabs are locked. Remove marks the Recording for removal. Nothing is written before Accept:
//   - Accept after Modify rewrites the Grabacion row and its relation rows from EnlacesMostrar;
//   - Accept after Remove deletes the relation rows and the Grabacion row, and counts the removal;
// each in one transaction, so that a failure, reported with its number, leaves the Recording and its links
// as they were stored (a failed modify keeps the window in the modify state with the links and notes as
// edited). A Recording is never stored without a Format ("IDENTIFIER must be Introduced."). Cancel reads
// the Recording again as stored.
//
// A Recording that cannot be read is told once, with the sentence of its failure, and never shown as an
// empty one: the window goes back to the Recording it last read whole, or shows none, its order box and
// performers' count empty. What that read showed is kept, so that the Recording is put back without reading
// when the panels no longer show it: after a panel of the Recording asked for had changed, and after Cancel
// (of Modify, of Remove, on the return of a trip, after a refused Accept). A write that was stored, a
// window opened anew and an empty selection leave nothing to put back. Modify, Remove and Accept act only
// on a Recording the window read: otherwise they read it again, and are refused with the same sentence when
// it still cannot be read.
//
// A step that shows another Recording, or reads the one shown again, reads the panels' pictures last: while
// they decode, the counters, the order box, the buttons, the tabs and the focus stand as the step leaves them
// (platform/pictures_last.h).
//
// Entering runs the entry check of the Recording windows; leaving restores the linked kinds' data controls.

#include "linked_recording_window.h"
#include "recording_rows.h"

#include "windows/show/browse_frame.h"

#include <optional>

struct RelationTable;

class QPushButton;

class FormReg1MosGrabacion : public LinkedRecordingWindow, public BrowseFrame {
    Q_OBJECT
  public:
    explicit FormReg1MosGrabacion(AppContext& ctx);
    ~FormReg1MosGrabacion() override;

    void CargaReg() override { CargaReg1MosGrabacion(); }
    void CargaReg1MosGrabacion();
    void Bloquear(bool Valor);
    void ValoresInicio();

    void HScroll_Change();
    void TxtOrden_Change();
    void BtnReducirAmpliar_Click();
    void TxtNotas_Change();
    void BtnModificar_Click();
    void BtnEliminar_Click();
    void BtnGuardar_Click();
    void BtnDeshacer_Click();

    bool isAddWindow() const override { return false; }
    // True in browse mode and in the remove state; false while a Recording loads and while it is modified.
    bool Bloqueado() const override { return bloqueado_; }
    bool acceptEnabled() const override;

    // Controls of the loaded window (besides the counters frame's).
    QPushButton* BtnRegresar = nullptr;

  protected:
    void build(QWidget* root) override;
    void beforeCheck() override;
    void unloadSteps() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void loadRecording();
    void modifyClicked();
    void removeClicked();
    void accept();
    void setTabOrder();
    // The Recording's row as the load reads it, whole, before the panels change.
    struct RecordingRow {
        std::int64_t id = 0;
        QString notes;
    };
    void emptyPanels();
    void showRecordingAtPosition();
    RecordingRow readRecordingRow();
    void showRecording(const RecordingRow& row);
    void markLinksUnread();
    void putBackLastRead(bool panelsShowIt);
    void showLastRead();
    void showNone();
    // The panels' texts and grids emptied, their placeholders shown.
    void blankPanels();
    void showEditedRecording();
    void showEditedLinks();
    bool recordShown();
    void enterModify();
    // The group panel of relation table r filled from the Recording's relation rows (the id of the Recording
    // shown is g); the relation table's data control is left on those rows.
    void readSingleLink(SingleLinkPanel& panel);
    void fillFromRelationRows(GroupPanel& panel, const RelationTable& r, std::int64_t g);
    void showCount();
    void hideRemoveButtons();
    void resetEnlacesMostrar();
    void closingSteps();
    // Accept: each step gives back what its writes did, and showOutcome tells and shows it.
    enum class Step { Modify, Remove };
    bool modifyReady(KeptGroups& keptAsStored);
    WriteOutcome writeModified(std::int64_t g, const KeptGroups& keptAsStored);
    WriteOutcome removeShown(std::int64_t g);
    void showOutcome(Step step, const WriteOutcome& outcome, std::int64_t g);
    void standOnShownRecording();
    // Data(6) back on the Recording shown, after a write that was taken back.
    void backOnShownRecording();

    // The Recording the window last read whole, as its panels showed it.
    struct ReadRecording {
        std::int64_t position = 0;
        std::int64_t id = 0;
        QString notes;
        LinkSet links;
        std::optional<SingleLinkPanel::LinkedRecord> composer, work, format;
        std::array<std::vector<GroupPanel::Member>, 3> groups; // in the order of groupPanels()
    };

    bool bloqueado_ = false;
    // The position (1-based) of the Recording the panels show, 0 when they show none, and its IdGrabacion
    // (any id a row can have; none while the window read none).
    std::int64_t shownPosition_ = 0;
    std::optional<std::int64_t> shownId_;
    std::optional<ReadRecording> lastRead_;
};
