#pragma once

// The Add window of Recording (FormReg1AnaGrabacion, window 7). A Recording is not typed: its six panels
// import the record shown last in the Composer, Work and Format Show - Edit windows and the groups built in
// the Conductor, Orchestra - Ensemble and Performer Show - Edit windows (the link set EnlacesAnadir), and a
// notes box takes free text (kept in MemoAnaGraNotas). Links and notes survive leaving the window.
//
// "Save" writes the Grabacion row and its relation rows in one transaction: all of them or, when any write
// fails, none; a failure is reported with its number and keeps the links and the notes for another try.
// A Recording cannot be saved without a Format ("IDENTIFIER must be Introduced."). "Undo" removes the
// Recording saved last and its relation rows, also all or nothing.
//
// A linked record that cannot be read is told once, with the sentence of its failure; its panel stays as it
// was and its link is kept, and Save reads the links again first, refused with the same sentence while
// they cannot be read.
//
// By keys: Tab goes through the panels as the design joins them (the Composer's, Work's and Format's titles,
// each panel's picture, Remove and grid), the notes, Save and Undo; Space or Return on a picture makes its
// trip, on a title its import.
//
// Entering runs the entry check of the Recording windows; leaving restores the linked kinds' data controls.

#include "linked_recording_window.h"

class QLabel;
class QPushButton;

class FormReg1AnaGrabacion : public LinkedRecordingWindow {
    Q_OBJECT
  public:
    explicit FormReg1AnaGrabacion(AppContext& ctx);
    ~FormReg1AnaGrabacion() override;

    void CargaReg() override { CargaReg1AnaGrabacion(); }
    void CargaReg1AnaGrabacion();
    void Limpiar();
    void BtnGuardar_Click();
    void BtnDeshacer_Click();
    void TxtNotas_Change();

    void FlexDirectores_DblClick(int row) { conductors_.Flex_DblClick(row); }
    void FlexOrquesta_DblClick(int row) { orchestras_.Flex_DblClick(row); }
    void FlexInterpretes_DblClick(int row) { performers_.Flex_DblClick(row); }

    bool isAddWindow() const override { return true; }

    // Controls of the loaded window.
    QPushButton* BtnGuardar = nullptr;
    QPushButton* BtnDeshacer = nullptr;
    QLabel* LabNumRegNuevos = nullptr;
    QLabel* LabNumRegTotal = nullptr;

  protected:
    void build(QWidget* root) override;
    void unloadSteps() override;

  private:
    void loadLinks();
    void buildFrame(QWidget* root);
    void showCounters();
    // Save and Undo: each step gives back what its writes did, and showOutcome tells and shows it.
    enum class Step { Save, Undo };
    WriteOutcome appendRecording();
    WriteOutcome removeLastRecording();
    void showOutcome(Step step, const WriteOutcome& outcome);

    // The load read the records of every link it shows; false after a read that failed.
    bool linksShown_ = true;
};
