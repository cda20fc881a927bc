#pragma once

#include "browse_frame.h"
#include "core/app_window.h"
#include "core/module1.h"
#include "show_kinds.h"

#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DataControl;
class DataForm;
class FormBasesDatos;
class GroupBox;
struct KindState;
class NotesBox;
class PictureArea;
class PictureBox;
class QLabel;
class QPushButton;
class TextBox;
class ShowSteps;
class OrchestraShowSteps;

// The Show - Edit window of a kind (FormReg1MosCompositor ... FormReg2MosInternet): shows the kind's
// current selection one record at a time, and modifies or removes the record shown.
//
// Modes: browse (Bloqueado true, Modify and Remove enabled), modify (Bloqueado false, Remove
// disabled) and remove (Bloqueado true, Modify disabled); Accept and Cancel are enabled only in the
// last two, and the navigation tabs are locked while they are.
//
// A record that cannot be read is told, never shown as an empty one: the window shows again the record it
// last read, as it was read, whatever was typed since (Cancel of Modify or Remove, a refused Accept), or
// shows none, its order box empty. Once a write of the window is stored, or the window is opened anew,
// there is nothing to put back.
//
// A step that shows another record (a browse, Accept, Cancel, the load) or reads the record shown again
// (Modify, Remove) reads its picture last: while it decodes, the counters, the order box, the buttons, the
// tabs and the focus stand as the step leaves them (platform/pictures_last.h). Remove in a Records I window
// asks the user first: the record read again shows whole, its picture too, behind the question.
class ShowWindow : public AppWindow, public BrowseFrame {
    Q_OBJECT
  public:
    ShowWindow(AppContext& ctx, const ShowKind& kind);
    ~ShowWindow() override;

    const ShowKind& kind() const { return kind_; }

    // The public load procedure CargaReg<group>Mos<Kind> (its name is kind().loadProcedure): shows
    // the record at Posicion<Kind> of the selection, or empties the window, and ends in browse mode.
    void CargaReg() override;
    void Limpiar();
    void ValoresInicio();
    void Bloquear(bool Valor);

    // Handlers.
    void HScroll_Change();
    void TxtOrden_Change();
    void BtnReducirAmpliar_Click();
    void BtnRegresar_Click();
    void BtnModificar_Click();
    void BtnEliminar_Click();
    void BtnGuardar_Click();
    void BtnDeshacer_Click();
    void Imagen_DblClick();
    void BtnImagenEliminar_Click();

    // True in browse and remove mode; false while a record loads and while it is modified.
    bool Bloqueado = false;
    // The field table handed to the record writer.
    TablaCampos Campos;
    // DialogoImagen's file name: the record's picture path, kept also when its file does not load,
    // until the user removes or replaces the picture.
    QString DialogoImagen() const;

    // The text of one of the window's entry boxes ("" when the window is not loaded).
    QString boxText(const QString& name) const;
    GroupBox* groupBox() const { return groupBox_.get(); }
    // Whether the boxes show the record at the selection's position (read again, and a failure told, when
    // its read failed before): Modify, Remove and the group box act only on a record the window read.
    bool recordShown();

    // The steps of the Orchestra - Ensemble window (nullptr for the other kinds).
    OrchestraShowSteps* orchestra() const;

    // What the kind's steps work with.
    AppContext& context() const { return ctx; }
    TextBox* box(int index) const { return index >= 0 ? boxes_[index] : nullptr; }
    TextBox* box(const QString& name) const { return box(kind_.indexOfBox(name)); }
    // The text of a column of the record shown, by its bound box (BDReg1ComNom and the like), as it was
    // read; "" when the window shows none.
    QString shownText(const QString& boundBox) const;
    void setDisplayName(const QString& caption);
    // The display name, by the kind's rule.
    QString displayName() const;
    DataForm& form() const;
    DataControl& data() const;
    KindState& state() const;
    FormBasesDatos& texts() const;

    // Controls of the design (besides the counters frame's).
    PictureArea* area_ = nullptr; // Imagen, ImagenTonta, LabNombre, BtnImagenEliminar
    PictureBox* Imagen = nullptr;
    PictureBox* ImagenTonta = nullptr;
    QLabel* LabNombre = nullptr;
    QPushButton* BtnImagenEliminar = nullptr;
    QPushButton* BtnRegresar = nullptr;
    NotesBox* TxtNotas = nullptr;

  protected:
    void build(QWidget* root) override;
    void Form_Load() override;
    void Form_Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The record the window last read whole: its place in the selection, its key, and the texts of its
    // columns by bound box; what the boxes, the picture and the kind's own controls show of it.
    struct ReadRecord {
        std::int64_t position = 0; // 1-based
        std::int64_t id = 0;
        std::map<QString, QString> texts;
        bool asStored = true; // false once a write of the window stored the record otherwise
    };
    void loadRecord();
    void enterModify();
    void enterRemove();
    void accept();
    ReadRecord readRecord();
    void showRecord();
    void showLastRead(const RecordLink& idShown);
    void emptyBoxes();
    RecordLink idVariable() const;
    void fillFields();
    void fieldChanged(int index);
    std::vector<TextBox*> identifierBoxes() const;
    QString campoValue(const ShowField& f) const;
    void colourIdentifier(TextBox* b);
    void buildFrame(QWidget* root);
    void buildFields(QWidget* root);
    void setTabOrder();
    void setIdVariable(const RecordLink& value);
    // Accept: each step gives back what its write did, and showOutcome tells and shows it.
    enum class Step { Modify, Remove };
    bool modifyReady(std::vector<TextBox*>& zeroed);
    WriteOutcome writeModified();
    WriteOutcome removeShown();
    void showOutcome(Step step, const WriteOutcome& outcome, const std::vector<TextBox*>& zeroed = {});
    void acceptDone();
    void fillCampos(int& n);
    int keepChangedCampos(int n);

    const ShowKind& kind_;
    std::unique_ptr<ShowSteps> steps_;
    std::vector<TextBox*> boxes_; // by field index; nullptr where the field has no entry box
    std::unique_ptr<GroupBox> groupBox_;
    // The record the boxes show, as last read; none when they show none.
    std::optional<ReadRecord> shown_;
    // The rows of Campos (field name, value) of the record as shown when Modify was clicked.
    std::vector<std::pair<QString, QString>> shownCampos_;
};
