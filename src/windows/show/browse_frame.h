#pragma once

// The counters frame of the Show - Edit windows (Frame1) and the Reduce - Extend label under it: the
// selection counters, the scroll bar and order box that browse the selection, Modify, Remove, Accept and
// Cancel, and the removed-records counter. The Recording Show - Edit window has the same frame as the
// Records I windows.
//
//   buildBrowseFrame(root, recordsOne, fields)   the controls, extended; Accept and Cancel disabled in
//                                                the Records I design, enabled in the Records II one
//   toggleBrowseFrame(frame, texts)              Reduce or Extend by the label's caption; returns whether
//                                                the frame is now reduced (Memo<Abr>RedAmp)

#include <QString>

class ClickLabel;
class FormBasesDatos;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QWidget;
class TextBox;

struct BrowseFrame {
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
    ClickLabel* BtnReducirAmpliar = nullptr;
};

BrowseFrame buildBrowseFrame(QWidget* root, bool recordsOne, const QString& fieldsPerRecord);
bool toggleBrowseFrame(const BrowseFrame& frame, const FormBasesDatos& texts);
