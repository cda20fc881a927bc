#pragma once

#include "add_kinds.h"
#include "add_steps.h"

#include "core/app_window.h"
#include "core/module1.h"

#include <map>
#include <memory>
#include <vector>

class DataForm;
struct KindState;
class NotesBox;
class PictureArea;
class QLabel;
class QPushButton;
class TextBox;
class WorkAddSteps;
class OrchestraAddSteps;

// The Add window of a non-relational kind (FormReg1AnaCompositor ... FormReg2AnaInternet), configured by
// the kind's descriptor. It enters one new record, keeps what was typed in the kind's pending input while
// the user visits other windows, appends the record, undoes the last save and attaches a picture.
class AddWindow : public AppWindow {
    Q_OBJECT
  public:
    AddWindow(AppContext& ctx, const AddKind& kind);
    ~AddWindow() override;

    const AddKind& kind() const { return kind_; }
    AppContext& context() const { return ctx; }
    DataForm& dataForm() const;
    KindState& state() const;

    // The field table handed to the record writer; the window's own, it lives as long as the window object.
    TablaCampos Campos;

    // The load procedure the strip calls: the kind's CargaReg<group>Ana<Kind>.
    void CargaReg() override;
    void CargaReg1AnaCompositor() { cargaRegAna(1); }
    void CargaReg1AnaObra() { cargaRegAna(2); }
    void CargaReg1AnaOrquesta() { cargaRegAna(3); }
    void CargaReg1AnaDirector() { cargaRegAna(4); }
    void CargaReg1AnaInterprete() { cargaRegAna(5); }
    void CargaReg1AnaSoporte() { cargaRegAna(6); }
    void CargaReg2AnaInstrumento() { cargaRegAna(29); }
    void CargaReg2AnaAgrupacion() { cargaRegAna(30); }
    void CargaReg2AnaEvento() { cargaRegAna(31); }
    void CargaReg2AnaEscenario() { cargaRegAna(32); }
    void CargaReg2AnaPublicacion() { cargaRegAna(33); }
    void CargaReg2AnaEmisora() { cargaRegAna(34); }
    void CargaReg2AnaInternet() { cargaRegAna(35); }

    void Limpiar();
    void BtnGuardar_Click();
    void BtnDeshacer_Click();
    void Imagen_DblClick();
    void BtnImagenEliminar_Click();

    // The steps of the Work and Orchestra - Ensemble windows (nullptr for the other kinds).
    WorkAddSteps* work() const;
    OrchestraAddSteps* orchestra() const;

    // Controls of the loaded window (nullptr while unloaded).
    TextBox* textBox(const QString& name) const;
    NotesBox* notesBox() const { return notes_; }
    PictureArea* picture() const { return picture_; }
    QPushButton* BtnGuardar = nullptr;
    QPushButton* BtnDeshacer = nullptr;
    QLabel* LabNumRegNuevos = nullptr;
    QLabel* LabNumRegTotal = nullptr;

    // The display name under the picture, by the kind's rule.
    void showDisplayName();

  protected:
    void build(QWidget* root) override;
    void Form_Load() override;
    void Form_Unload() override;

  private:
    void cargaRegAna(int number);
    void Txt_Change(const AddBox& box);
    void buildCommon(QWidget* root);
    void buildFrame(QWidget* root);
    void buildBoxes(QWidget* root);
    void setTabOrder();
    bool identifierMissing();
    bool yearsReady(std::vector<TextBox*>& zeroed);
    void fillCampos();
    void showCounters();
    // Save and Undo: each step gives back what its write did, and showOutcome tells and shows it.
    enum class Step { Save, Undo };
    WriteOutcome appendRecord();
    WriteOutcome removeLastRecord();
    void showOutcome(Step step, const WriteOutcome& outcome, const std::vector<TextBox*>& zeroed = {});

    const AddKind& kind_;
    std::unique_ptr<AddSteps> steps_;
    std::map<QString, TextBox*> boxes_;
    NotesBox* notes_ = nullptr;
    PictureArea* picture_ = nullptr;
};
