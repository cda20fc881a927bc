#pragma once

#include "browse_frame.h"
#include "core/app_window.h"
#include "core/module1.h"
#include "show_kinds.h"

#include <QPointer>
#include <memory>
#include <vector>

class DataControl;
class DataForm;
class FormBasesDatos;
class GroupBox;
struct KindState;
class NotesBox;
class PictureArea;
class PictureBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class TextBox;
class ClickLabel;

// The Show - Edit window of a kind (FormReg1MosCompositor ... FormReg2MosInternet): shows the kind's
// current selection one record at a time, and modifies or removes the record shown.
//
// Modes: browse (Bloqueado true, Modify and Remove enabled), modify (Bloqueado false, Remove
// disabled) and remove (Bloqueado true, Modify disabled); Accept and Cancel are enabled only in the
// last two, and the navigation tabs are locked while they are.
class ShowWindow : public AppWindow {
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

  protected:
    void build(QWidget* root) override;
    void Form_Load() override;
    void Form_Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Steps that kinds with areas of their own (the Work's movements, the Orchestra's name boxes)
    // take over or extend.
    virtual void buildKindArea(QWidget* root) {}
    virtual void fillFields();
    virtual bool rebuildsNameOnLoad() const { return true; }
    virtual QString displayName() const;
    virtual void fieldChanged(int index);
    virtual bool identifierMissing() const;
    virtual QString campoValue(const ShowField& f) const;
    virtual void movementsCampos(int& row) {}
    virtual void fillMovements() {}
    virtual void emptyMovements() {}
    virtual void lockMovements(bool Valor) {}
    virtual void beforeLoadEnds() {}
    virtual void applyKindLayout() {}
    virtual void limpiarEnds() {}
    virtual std::vector<QWidget*> movementsTabOrder() const { return {}; }

    TextBox* box(int index) const { return index >= 0 ? boxes_[index] : nullptr; }
    TextBox* box(const QString& name) const { return box(kind_.indexOfBox(name)); }
    void setDisplayName(const QString& caption);
    void colourIdentifier(TextBox* b);
    DataForm& form() const;
    DataControl& data() const;
    KindState& state() const;
    FormBasesDatos& texts() const;

    // Controls of the design.
    PictureArea* area_ = nullptr; // Imagen, ImagenTonta, LabNombre, BtnImagenEliminar
    PictureBox* Imagen = nullptr;
    PictureBox* ImagenTonta = nullptr;
    QLabel* LabNombre = nullptr;
    QPushButton* BtnImagenEliminar = nullptr;
    QPushButton* BtnRegresar = nullptr;
    ClickLabel* BtnReducirAmpliar = nullptr;
    QFrame* Frame1 = nullptr;
    QLabel* LabNumRegSeleccion = nullptr;
    QLabel* LabNumFiltros = nullptr;
    QLabel* LabNumRegEliminados = nullptr;
    QLabel* LabOrden = nullptr;
    QScrollBar* HScroll = nullptr;
    TextBox* TxtOrden = nullptr;
    QPushButton* BtnModificar = nullptr;
    QPushButton* BtnEliminar = nullptr;
    QPushButton* BtnGuardar = nullptr;
    QPushButton* BtnDeshacer = nullptr;
    NotesBox* TxtNotas = nullptr;

  private:
    void buildFrame(QWidget* root);
    void buildFields(QWidget* root);
    void setTabOrder();
    void setIdVariable(std::int32_t value);
    void reportError(int number);
    bool acceptModify();
    bool acceptRemove();
    void fillCampos(int& n);
    int keepChangedCampos(int n);

    const ShowKind& kind_;
    std::vector<TextBox*> boxes_; // by field index; nullptr where the field has no entry box
    std::unique_ptr<GroupBox> groupBox_;
    BrowseFrame frame_;
    // The rows of Campos (field name, value) of the record as shown when Modify was clicked.
    std::vector<std::pair<QString, QString>> shownCampos_;
};
